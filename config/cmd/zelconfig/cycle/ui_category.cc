// The confirmation screen, the device lists and the exit check.
#include "ui.h"

#include "ui_forms.h"
#include "xmalloc.h"
#include "zel_text.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using records::same_text;

// The current device's text: "manufacturer model" from the database list,
// the manufacturer alone when the model is not there, else "Unknown".
std::string device_text(int category, int selected)
{
    // The selected value is a code: -1 for no match, 0 or more for a list index, and -2 or less
    // for a known manufacturer with an unknown model. The last kind decodes as -(selected + 2), so
    // -2 means entry 0 and -5 entry 3. The -1 case must be handled first, as it would decode to
    // index -1.
    if (selected == -1)
        return ZEL_UNKNOWN;
    const DeviceListEntry *entry;
    if (cntDevList[category] == 0) // no list to point into: the device as it stands, or as stored
        entry = genMapIdx == curMapIdx ? &DevRec[category] : &VLDevRec[category];
    else if (selected >= 0)
        entry = &(*DevList[category])[selected];
    else
        return std::string((*DevList[category])[-(selected + 2)].manufacturer) + "; Model: Unknown";
    // Either name may be null in a device record, and each is replaced on its own.
    return std::string(entry->manufacturer ? entry->manufacturer : ZEL_UNKNOWN) + " " +
           (entry->model ? entry->model : ZEL_UNKNOWN);
}

// The field takes over value, which must be heap memory because free_confirm_fields frees it. The
// label is only borrowed. The last line of a category is followed by a blank one to set the groups
// apart.
FormField confirm_line(const char *label, char *value, bool last)
{
    FormField field{};
    field.type = FT_TEXT;
    field.label = const_cast<char *>(label);
    field.value.text = value;
    field.width = -1;
    field.maxlen = -1;
    field.flags = FF_DISPLAY_ONLY | FF_LABEL_RIGHT | FF_LABEL_ALIGN | FF_GOBACK | (last ? FF_BLANK_AFTER : 0);
    return field;
}

// Unknown in the stored configuration: not a known database entry.
bool stored_unknown(int category)
{
    // Null names are replaced first, so a device without a name goes through the same tests as one
    // stored as unknown.
    const char *manufacturer = VLDevRec[category].manufacturer ? VLDevRec[category].manufacturer : ZEL_UNKNOWN;
    const char *model = VLDevRec[category].model ? VLDevRec[category].model : ZEL_UNKNOWN;
    if (cntDevList[category] == 0)
        return !records::determined(manufacturer) || !records::determined(model);
    const DeviceListEntry *list = *DevList[category];
    // Both names must match in the same entry: a listed manufacturer with an unlisted model is
    // still unknown.
    for (int i = 0; i < cntDevList[category]; ++i)
        if (same_text(list[i].manufacturer, manufacturer) && same_text(list[i].model, model))
            return false;
    return true;
}

// Unknown in the current choice.
bool current_unknown(int category)
{
    if (cntDevList[category] == 0)
        return !records::determined(DevRec[category].manufacturer) || !records::determined(DevRec[category].model);
    // Negative covers both the device without a match and the one whose manufacturer alone is
    // listed.
    return GetSelectedDevice(category) < 0;
}

// The rows a category takes: its device line, and its attribute lines when
// the device is in the database.
int confirm_line_count(ConfigInstance *instances, int category)
{
    // This must agree with what AddConfirmDevice writes, because the field array is allocated from
    // this count. A row more there would run past its end.
    return 1 + (GetSelectedDevice(category) >= 0 ? GetAttrNum(instances, numAttrDef, category) : 0);
}

// The value strings of the display-only lines, and the array.
void free_confirm_fields(FormField *fields, int n)
{
    // The list field is left out, as its value is the caller's menu and not a heap string.
    for (int i = 0; i < n; ++i)
        if (fields[i].type == FT_TEXT)
            std::free(fields[i].value.text);
    std::free(fields);
}

} // namespace

// Writes the category's rows from field onwards and returns the next free slot, so calls can be
// chained. The caller must have made room for every row.
FormField *AddConfirmDevice(ConfigInstance *instances, int ndefs, int category, FormField *field)
{
    const char *label = get_object_confirm(ui_get_object(catnames[category]));
    int selected = GetSelectedDevice(category);
    int n = selected >= 0 ? GetAttrNum(instances, ndefs, category) : 0;
    *field++ = confirm_line(label, xstrdup(device_text(category, selected).c_str()), n == 0);
    if (n > 0) {
        char **labels = nullptr;
        char **descriptions = GetAttrNameList(instances, ndefs, category, n, &labels);
        for (int i = 0; i < n; ++i)
            *field++ = confirm_line(labels[i], descriptions[i], i == n - 1);
        // Only the arrays go. The description strings now belong to the fields, and the labels
        // were borrowed.
        std::free(descriptions);
        std::free(labels);
    }
    return field;
}

// Hands over an array of heap strings, one per device in list order, so a menu position is also a
// device index. An empty list gives 0 and a null array.
int SetDeviceMenu(int category, char ***items)
{
    int n = cntDevList[category];
    *items = nullptr;
    if (n <= 0)
        return 0;
    char **list = static_cast<char **>(xmalloc(n * sizeof(char *)));
    const DeviceListEntry *entries = *DevList[category];
    for (int i = 0; i < n; ++i) {
        std::string item = std::string(entries[i].manufacturer ? entries[i].manufacturer : "") + " " +
                           (entries[i].model ? entries[i].model : "");
        list[i] = xstrdup(item.c_str());
    }
    *items = list;
    return n;
}

// Goes over the items twice: first to count the rows and find the preselected item, then to fill
// an array of exactly that size. The list comes last, after the device rows.
int run_confirm_form(ConfigInstance *instances, const std::vector<ConfirmItem> &items, const ScreenObject *obj,
                     int flags, const char *const *legend, int *selection)
{
    std::vector<char *> texts;
    int preselect = -1;
    int lines = 1; // the list
    for (const ConfirmItem &item : items) {
        for (int category : item.categories) {
            if (category < 0)
                continue;
            // The first item with an unknown device is preselected. Its text is not added yet, so
            // the current size is its own index: with a known display and an unknown keyboard
            // behind "no changes", that is 2.
            if (preselect < 0 && GetSelectedDevice(category) < 0)
                preselect = static_cast<int>(texts.size());
            lines += confirm_line_count(instances, category);
        }
        texts.push_back(const_cast<char *>(item.text));
    }

    auto *fields = static_cast<FormField *>(xmalloc(lines * sizeof(FormField)));
    // The memory comes uninitialised, so each field is cleared before it is filled.
    for (int i = 0; i < lines; ++i)
        fields[i] = FormField{};
    FormField *next = fields;
    for (const ConfirmItem &item : items)
        for (int category : item.categories)
            if (category >= 0)
                next = AddConfirmDevice(instances, numAttrDef, category, next);
    // The menu points into texts, so both must stay unchanged until the form has returned.
    MenuValue menu{texts.data(), nullptr, static_cast<int>(texts.size()), preselect < 0 ? 0 : preselect};
    *next = radio_field(obj, get_object_label(obj), &menu, flags);

    wfooter_set_flex(legend);
    int key = form_common(get_object_title(obj), get_object_text(obj), fields, lines, nullptr);
    wfooter_set_flex(nullptr);
    // The selection is kept in menu, not in the fields, and can still be read after this.
    free_confirm_fields(fields, lines);
    *selection = menu.selection;
    return key;
}

int get_category(int mask, int, int *state)
{
    std::vector<ConfirmItem> items = {{zelconfig_text(ZMSG_NO_CHANGES), {-1, -1}}};
    // Runs parallel to items: each item added below needs its code at the same position, since the
    // selection is used as an index here.
    std::vector<int> codes = {CHOICE_NO_CHANGE};
    // Display and monitor share one item, so either bit brings in the rows of both.
    if (mask & (CFG_DISPLAY | CFG_MONITOR)) {
        items.push_back({zelconfig_text(ZMSG_CHANGE_DISPLAY), {CAT_DISPLAY, CAT_MONITOR}});
        codes.push_back(CHOICE_DISPLAY);
    }
    if (mask & CFG_KEYBOARD) {
        items.push_back({zelconfig_text(ZMSG_CHANGE_KEYBOARD), {CAT_KEYBOARD, -1}});
        codes.push_back(CHOICE_KEYBOARD);
    }
    if (mask & CFG_POINTER) {
        items.push_back({zelconfig_text(ZMSG_CHANGE_POINTER), {CAT_POINTER, -1}});
        codes.push_back(CHOICE_POINTER);
    }
    static const char *const legend[] = {N_("Continue"), N_("Quit Without Save"), N_("Help")};
    int selection = -1;
    int key = run_confirm_form(attrMapping, items, ui_get_object("__confirm__"), FF_LABEL_ALIGN | FF_GOBACK, legend,
                               &selection);
    // Without a valid selection *state keeps the caller's value. It is set on F3 as well, so the
    // return value has to be checked first.
    if (selection >= 0 && selection < static_cast<int>(codes.size()))
        *state = codes[selection];
    return key == TK_F3 ? 0 : 1;
}

// Mode 1 judges the current choice, any other mode the stored configuration. The result is 0 when
// nothing is unknown or the user presses F4 on the notice, else 1. The mask stays filled in either
// case.
int CheckUnknownsOnExit(int mode, int show, int *mask)
{
    *mask = 0;
    for (int category : {CAT_DISPLAY, CAT_POINTER, CAT_MONITOR})
        if (mode == 1 ? current_unknown(category) : stored_unknown(category))
            *mask |= DevMasks[category];
    if (*mask == 0)
        return 0;
    // Without show the caller gets the answer and the mask with no screen being opened.
    if (!show)
        return 1;
    const ScreenObject *concl = ui_get_object("__concl__");
    int key = form_intro(get_object_title(concl), get_object_text(concl), get_object_help(concl));
    return key == TK_F4 ? 0 : 1;
}
