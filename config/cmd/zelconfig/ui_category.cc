// The confirmation screen, the device lists and the exit check.
#include "ui.h"

#include "ui_forms.h"
#include "xmalloc.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using records::same_text;

// The current device's text: "manufacturer model" from the database list,
// the manufacturer alone when the model is not there, else "Unknown".
std::string device_text(int category, int selected)
{
    // A selection of 0 or more is an index into the list, -1 means nothing is known, and -2 or
    // less means only the manufacturer is known. In that last case -(selected + 2) is the index of
    // an entry by that manufacturer: -2 gives 0, -5 gives 3.
    if (selected == -1)
        return ZEL_UNKNOWN;
    const DeviceListEntry *entry;
    if (cntDevList[category] == 0)
        entry = &DevRec[category]; // no list to point into: the device as it stands
    else if (selected >= 0)
        entry = &(*DevList[category])[selected];
    else
        return std::string((*DevList[category])[-(selected + 2)].manufacturer) + "; Model: Unknown";
    // Either name may be null, and a std::string must not be built from a null pointer.
    return std::string(entry->manufacturer ? entry->manufacturer : ZEL_UNKNOWN) + " " +
           (entry->model ? entry->model : ZEL_UNKNOWN);
}

// The field keeps the value pointer itself, so the text must come from malloc: free_confirm_fields
// frees it later. The label is only borrowed.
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
    // Null names become the unknown text first, so the comparisons below have a string to work on.
    const char *manufacturer = VLDevRec[category].manufacturer ? VLDevRec[category].manufacturer : ZEL_UNKNOWN;
    const char *model = VLDevRec[category].model ? VLDevRec[category].model : ZEL_UNKNOWN;
    if (cntDevList[category] == 0)
        return !records::determined(manufacturer) || !records::determined(model);
    const DeviceListEntry *list = *DevList[category];
    // Manufacturer and model must match in the same entry; a known manufacturer with an unlisted
    // model still counts as unknown.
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
    // Negative covers both -1 and the codes for a manufacturer without a model.
    return GetSelectedDevice(category) < 0;
}

} // namespace

// Must agree with what AddConfirmDevice writes, since get_category sizes its array from this sum.
// A selected device with 3 attributes needs 4 lines, an undetermined one needs 1.
int confirm_line_count(ConfigInstance *instances, int category)
{
    return 1 + (GetSelectedDevice(category) >= 0 ? GetAttrNum(instances, numAttrDef, category) : 0);
}

// xmalloc leaves the memory unset, so each field is cleared; free_confirm_fields relies on the
// type being valid.
FormField *new_fields(int n)
{
    auto *fields = static_cast<FormField *>(xmalloc(n * sizeof(FormField)));
    for (int i = 0; i < n; ++i)
        fields[i] = FormField{};
    return fields;
}

// Only text lines own their value. The menu field's value belongs to the caller and must not be
// freed here.
void free_confirm_fields(FormField *fields, int n)
{
    for (int i = 0; i < n; ++i)
        if (fields[i].type == FT_TEXT)
            std::free(fields[i].value.text);
    std::free(fields);
}

// Writes the device line and then one line per attribute, and returns the position after the last
// one, so calls can be chained over one array. The caller must have made room as counted by
// confirm_line_count.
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
        // Only the two arrays are released. The description strings now belong to the fields, and
        // freeing them here would leave the form with dangling pointers.
        std::free(descriptions);
        std::free(labels);
    }
    return field;
}

// Gives the caller a malloc'ed array of malloc'ed strings and returns its length; there is no null
// entry at the end. An empty list gives 0 and a null array.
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

// Returns 0 when the form is left with F3, else 1. The mask decides which items are offered.
int get_category(int mask, int, int *state)
{
    // The categories of each item, in screen order.
    struct Item {
        ZelMsg text;
        int code;
        int categories[2];
    };
    const Item all[] = {
        {ZMSG_CHANGE_DISPLAY, CHOICE_DISPLAY, {CAT_DISPLAY, CAT_MONITOR}},
        {ZMSG_CHANGE_KEYBOARD, CHOICE_KEYBOARD, {CAT_KEYBOARD, -1}},
        {ZMSG_CHANGE_POINTER, CHOICE_POINTER, {CAT_POINTER, -1}},
    };
    // Runs parallel to the items above. Either the display or the monitor bit brings up the shared
    // item, and then the lines of both devices.
    const bool shown[] = {(mask & (CFG_DISPLAY | CFG_MONITOR)) != 0, (mask & CFG_KEYBOARD) != 0,
                          (mask & CFG_POINTER) != 0};

    char *items[4] = {const_cast<char *>(zelconfig_text(ZMSG_NO_CHANGES))};
    int codes[4] = {CHOICE_NO_CHANGE};
    int nitems = 1;
    int preselect = -1;
    int lines = 1; // the menu
    for (int k = 0; k < 3; ++k) {
        if (!shown[k])
            continue;
        for (int category : all[k].categories) {
            if (category < 0)
                continue;
            // The menu starts on the first item with an undetermined device. nitems is still the
            // index this item is about to get: with all three shown and only the keyboard unknown,
            // that is 2.
            if (preselect < 0 && GetSelectedDevice(category) < 0)
                preselect = nitems;
            lines += confirm_line_count(attrMapping, category);
        }
        items[nitems] = const_cast<char *>(zelconfig_text(all[k].text));
        codes[nitems++] = all[k].code;
    }

    // The second pass uses the same conditions and order as the counting pass, so it fills all but
    // the last field, which is left for the menu.
    FormField *fields = new_fields(lines);
    FormField *next = fields;
    for (int k = 0; k < 3; ++k)
        if (shown[k])
            for (int category : all[k].categories)
                if (category >= 0)
                    next = AddConfirmDevice(attrMapping, numAttrDef, category, next);
    const ScreenObject *confirm = ui_get_object("__confirm__");
    MenuValue menu{items, nullptr, nitems, preselect < 0 ? 0 : preselect};
    *next = radio_field(confirm, get_object_label(confirm), &menu, FF_LABEL_ALIGN | FF_GOBACK);

    static const char *const legend[] = {"Continue", "Quit Without Save", "Help"};
    wfooter_set_flex(legend);
    int key = form_common(get_object_title(confirm), get_object_text(confirm), fields, lines, nullptr);
    wfooter_set_flex(nullptr);

    // A selection out of range leaves *state as the caller set it. The choice is stored on F3 too,
    // so the return value has to be checked first.
    if (menu.selection >= 0 && menu.selection < nitems)
        *state = codes[menu.selection];
    free_confirm_fields(fields, lines);
    return key == TK_F3 ? 0 : 1;
}

// Mode 1 checks the current choice, other modes the stored configuration. Returns 1 while unknown
// devices stand in the way of leaving, 0 when the exit may go on; the keyboard is not checked.
int CheckUnknownsOnExit(int mode, int show, int *mask)
{
    *mask = 0;
    for (int category : {CAT_DISPLAY, CAT_POINTER, CAT_MONITOR})
        if (mode == 1 ? current_unknown(category) : stored_unknown(category))
            *mask |= DevMasks[category];
    if (*mask == 0)
        return 0;
    if (!show)
        return 1;
    const ScreenObject *concl = ui_get_object("__concl__");
    int key = form_intro(get_object_title(concl), get_object_text(concl), get_object_help(concl));
    // F4 accepts the unknown devices, so 0 can come back with *mask still naming them.
    return key == TK_F4 ? 0 : 1;
}
