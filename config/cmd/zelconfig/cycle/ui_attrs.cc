// Attribute selection: the per-category pass over the device screen and the
// attribute screens, its undo, and the attribute lines of the confirmation
// screen.
#include "ui.h"

#include "ui_forms.h"
#include "vlconfig_store.h"
#include "xmalloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

namespace {

using records::same_text;

// What a pass may change, saved when it starts: the mapping records its
// device affects (slots of the other record types stay empty), and the
// category's device, with the monitor's for the display pass.
struct SavedConfiguration {
    std::vector<ConfigInstance> attrMapStored;
    int32_t attrMapCountStored = 0;
    DeviceRecord storedAttrDevRec{};
    DeviceListEntry storedDevRec{};
    DeviceRecord storedMonAttrDevRec{};
    DeviceListEntry storedMonRec{};
} saved;

const char *value_of(ConfigInstance *instance, const char *name)
{
    return GetAttributeValue(instance, 1, name);
}

// The record types the category's device affects, in mapRecsEffByDev order.
template <typename Fn> void for_affected(int category, Fn fn)
{
    for (int32_t type : mapRecsEffByDev[category]) {
        if (type < 0)
            break;
        if (type < saved.attrMapCountStored)
            fn(type);
    }
}

// One confirmation line: the object's label and the value's description.
struct AttrLine {
    char *label;
    char *description;
};

std::vector<AttrLine> attr_lines(ConfigInstance *instances, int ndefs, int category)
{
    std::vector<AttrLine> lines;
    for (int i = 0; i < ndefs && i < numAttrDef; ++i) {
        const AttrDefinition &def = attrDefinition[i];
        if (def.category != category || !def.option || genMapIdx[i] < 0 || !def.describe)
            continue;
        ConfigInstance *instance = &instances[genMapIdx[i]];
        const char *value = value_of(instance, def.attribute);
        std::string rescol; // keeps the depth text alive for describe
        if (std::strcmp(def.attribute, "desktop") == 0) {
            if (!value || same_text(value, value_of(instance, "res")))
                continue;
        } else if (std::strcmp(def.attribute, "defdepth") == 0) {
            char *text = mkrescolhzstr(instance, value ? value : "8");
            if (!text)
                continue;
            rescol = text;
            std::free(text);
            value = rescol.c_str();
        }
        char *description = def.describe(def.attribute, value, 1);
        if (description)
            lines.push_back({get_object_confirm(ui_get_object(def.object)), description});
    }
    return lines;
}

// ---- The pass ---------------------------------------------------------------

enum class Step { Forward, Back, NoScreen, Fault };

// A device list of the category: the user's choice (or entry 0 when there is
// nothing to choose) and the number of entries. F3 gives Back.
struct DeviceChoice {
    Step step;
    int choice;
    int count;
};

DeviceChoice choose_device(int category, const ScreenObject *obj, int old)
{
    char **items = nullptr;
    int count = SetDeviceMenu(category, &items);
    DeviceChoice result{Step::NoScreen, count ? 0 : old, count};
    if (count > 1) {
        int selection = old;
        int key = run_list_form(obj, items, count, &selection, FF_GOBACK);
        result.step = key == TK_F3 ? Step::Back : Step::Forward;
        // Without a mark (the device is not in the list) F2 keeps the device.
        result.choice = selection >= 0 ? selection : old;
    }
    free_items(items, count);
    return result;
}

// One option screen: Forward with the chosen pairs written when the choice
// changed (*changed set), Back on F3, NoScreen when there is nothing to
// choose.
Step option_step(const AttrDefinition &def, int index, const ScreenObject *obj, bool *changed)
{
    ConfigInstance *instance = &attrMapping[genMapIdx[index]];
    ConfigInstance *options = nullptr;
    int count = bound::CDModuleGetDeviceOptions ? bound::CDModuleGetDeviceOptions(instance, def.option, &options)
                                                 : 0;
    Step step = Step::NoScreen;
    if (count > 1) {
        int old = GetSelectedAttribute(instance, def.attribute, options, count);
        char **items = nullptr;
        int nitems = SetAttributeMenu(options, count, &def, &items);
        int selection = old;
        int key = run_list_form(obj, items, nitems, &selection, FF_LABEL_ALIGN | FF_GOBACK);
        free_items(items, nitems);
        step = key == TK_F3 ? Step::Back : Step::Forward;
        if (step == Step::Forward && selection >= 0 && selection < count && selection != old) {
            for (int j = 0; j < options[selection].count; ++j)
                SetAttributeValue(instance, 1, options[selection].attrs[j].name, options[selection].attrs[j].value);
            *changed = true;
        }
    }
    for (int j = 0; j < count; ++j)
        FreeMappingRec(&options[j]);
    std::free(options);
    return step;
}

// The monitor screen inside the display pass.
Step monitor_step(bool *changed)
{
    const ScreenObject *obj = ui_get_object(catnames[CAT_MONITOR]);
    if (!obj) {
        notice_msg(ZMSG_NO_MONITOR, nullptr);
        return Step::Fault;
    }
    int old = GetSelectedDevice(CAT_MONITOR);
    DeviceChoice chosen = choose_device(CAT_MONITOR, obj, old);
    if (chosen.step != Step::Back && chosen.choice != old) {
        SetSelectedDevice(CAT_MONITOR, chosen.choice);
        *changed = true;
    }
    return chosen.step;
}

// One entry of the attribute definitions as a step of the pass.
Step attribute_step(int index, bool *changed)
{
    const AttrDefinition &def = attrDefinition[index];
    if (!def.option)
        return def.object && std::strcmp(def.object, catnames[CAT_MONITOR]) == 0 ? monitor_step(changed)
                                                                                 : Step::NoScreen;
    const ScreenObject *obj = ui_get_object(def.object);
    if (!obj) {
        notice_msg(ZMSG_NO_ATTR_OBJECT, def.object);
        return Step::Fault;
    }
    return option_step(def, index, obj, changed);
}

} // namespace

// ---- Saving and restoring ---------------------------------------------------

void PushConfiguration(int category)
{
    saved = SavedConfiguration{};
    saved.attrMapCountStored = attrMapCount;
    saved.attrMapStored.assign(attrMapCount, ConfigInstance{});
    for_affected(category, [](int type) { CopyMappingRec(&saved.attrMapStored[type], &attrMapping[type]); });
    saved.storedAttrDevRec = AttrDevRec[category];
    saved.storedDevRec = DevRec[category];
    if (category == CAT_DISPLAY) {
        saved.storedMonAttrDevRec = AttrDevRec[CAT_MONITOR];
        saved.storedMonRec = DevRec[CAT_MONITOR];
    }
}

void FreeConfiguration(int category)
{
    for_affected(category, [](int type) { FreeMappingRec(&saved.attrMapStored[type]); });
}

void PopConfiguration(int category)
{
    // The device records replaced during the pass are not freed: the lists
    // and the mapping may still point into them.
    for_affected(category, [](int type) {
        FreeMappingRec(&attrMapping[type]);
        CopyMappingRec(&attrMapping[type], &saved.attrMapStored[type]);
    });
    FreeConfiguration(category);
    AttrDevRec[category] = saved.storedAttrDevRec;
    DevRec[category] = saved.storedDevRec;
    if (category == CAT_DISPLAY) {
        AttrDevRec[CAT_MONITOR] = saved.storedMonAttrDevRec;
        DevRec[CAT_MONITOR] = saved.storedMonRec;
    }
}

// ---- Options and their texts ------------------------------------------------

int GetSelectedAttribute(ConfigInstance *instance, const char *name, ConfigInstance *options, int count)
{
    const char *current = value_of(instance, name);
    if (!current)
        return -1;
    if (std::strcmp(name, "desktop") == 0)
        current = VLconfigDesktop ? VLconfigDesktop : value_of(instance, "res");
    // A colour depth belongs to its resolution; an absent "res" never matches.
    bool depth = std::strcmp(name, "defdepth") == 0;
    const char *res = value_of(instance, "res");
    for (int i = 0; i < count; ++i) {
        if (!same_text(value_of(&options[i], name), current))
            continue;
        if (depth && !same_text(value_of(&options[i], "res"), res))
            continue;
        return i;
    }
    return -1;
}

int SetAttributeMenu(ConfigInstance *options, int count, const AttrDefinition *def, char ***items)
{
    *items = nullptr;
    if (!def->describe || count <= 0)
        return 0;
    char **list = static_cast<char **>(xmalloc(count * sizeof(char *)));
    bool depth = std::strcmp(def->attribute, "defdepth") == 0;
    for (int i = 0; i < count; ++i) {
        const char *value = value_of(&options[i], def->attribute);
        char *rescol = depth && value ? mkrescolhzstr(&options[i], value) : nullptr;
        char *item = def->describe(def->attribute, depth ? rescol : value, 0);
        std::free(rescol);
        // An option without the attribute still needs a line in the menu.
        list[i] = item ? item : xstrdup("");
    }
    *items = list;
    return count;
}

char *mkrescolhzstr(ConfigInstance *instance, const char *depth)
{
    const char *res = value_of(instance, "res");
    if (!res)
        return nullptr;
    std::string text = res;
    char *end = nullptr;
    long bits = std::strtol(depth ? depth : "", &end, 10);
    if (depth && end != depth && *end == '\0' && bits >= 0 && bits < 64)
        text += " - " + std::to_string(uint64_t{1} << bits) + " colors";
    else
        text += " - 2^" + std::string(depth ? depth : "?") + " colors"; // no count fits
    if (const char *hz = value_of(instance, "hz"))
        text += std::strcmp(hz, "Interlaced") == 0 ? std::string(" Interlaced") : " @ " + std::string(hz) + "Hz";
    return xstrdup(text.c_str());
}

int GetAttrNum(ConfigInstance *instances, int ndefs, int category)
{
    std::vector<AttrLine> lines = attr_lines(instances, ndefs, category);
    for (AttrLine &line : lines)
        std::free(line.description);
    return static_cast<int>(lines.size());
}

char **GetAttrNameList(ConfigInstance *instances, int ndefs, int category, int n, char ***labels)
{
    std::vector<AttrLine> lines = attr_lines(instances, ndefs, category);
    size_t slots = std::max<size_t>(n, 1);
    char **descriptions = static_cast<char **>(xmalloc(slots * sizeof(char *)));
    *labels = static_cast<char **>(xmalloc(slots * sizeof(char *)));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i < static_cast<size_t>(n)) {
            descriptions[i] = lines[i].description;
            (*labels)[i] = lines[i].label;
        } else {
            std::free(lines[i].description);
        }
    }
    for (size_t i = lines.size(); i < static_cast<size_t>(n); ++i)
        descriptions[i] = (*labels)[i] = nullptr;
    return descriptions;
}

// ---- The passes -------------------------------------------------------------

int get_attributes(int category, int)
{
    PushConfiguration(category);
    const ScreenObject *obj = ui_get_object(catnames[category]);
    if (!obj) {
        notice_msg(ZMSG_NO_OBJECT, catnames[category]);
        FreeConfiguration(category);
        return 0;
    }
    std::vector<int> steps; // the attribute definitions of this category
    for (int i = 0; i < numAttrDef; ++i)
        if (attrDefinition[i].category == category)
            steps.push_back(i);

    bool changed = false;
    for (;;) { // the device screen
        int old = GetSelectedDevice(category);
        DeviceChoice device = choose_device(category, obj, old);
        if (device.step == Step::Back) {
            PopConfiguration(category);
            return 1;
        }
        if (device.choice != old) {
            SetSelectedDevice(category, device.choice);
            changed = true;
        }

        bool backwards = false;
        size_t pos = 0;
        while (pos < steps.size()) {
            Step step = attribute_step(steps[pos], &changed);
            if (step == Step::Fault) {
                FreeConfiguration(category);
                return 0;
            }
            if (step == Step::Forward || (step == Step::NoScreen && !backwards)) {
                backwards = false;
                ++pos;
                continue;
            }
            backwards = true;
            size_t earlier = pos;
            while (earlier > 0 && !attrDefinition[steps[earlier - 1]].object)
                --earlier;
            if (earlier > 0) {
                pos = earlier - 1;
                continue;
            }
            // Back from the first step: to the device screen, if it was shown.
            if (device.count == 1) {
                if (changed)
                    PopConfiguration(category);
                else
                    FreeConfiguration(category);
                return 1;
            }
            if (device.count == 0) {
                backwards = false;
                pos = 0;
                continue;
            }
            break;
        }
        if (pos >= steps.size()) {
            FreeConfiguration(category);
            return 0;
        }
    }
}

int get_display_interactive(int prev) { return get_attributes(CAT_DISPLAY, prev); }
int get_pointer_interactive(int prev) { return get_attributes(CAT_POINTER, prev); }
int get_keyboard_interactive(int prev) { return get_attributes(CAT_KEYBOARD, prev); }
int get_monitor_interactive(int prev) { return get_attributes(CAT_MONITOR, prev); }
