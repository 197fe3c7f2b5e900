/*
 * Packs the caller's items and starting index into a local MenuValue, runs it as a one-field form
 * and copies the final index back.
 */
#include "ui_forms.h"

#include "except.h"

#include <cstdlib>
#include <string>

FormField radio_field(const ScreenObject *obj, const char *label, MenuValue *value, int flags)
{
    FormField field{};
    field.type = FT_RADIO;
    field.help = get_object_help(obj);
    field.label = const_cast<char *>(label);
    field.value.menu = value;
    field.width = -1;
    field.maxlen = -1;
    field.flags = flags;
    return field;
}

int run_list_form(const ScreenObject *obj, char **items, int nitems, int *selection, int flags)
{
    MenuValue value{items, nullptr, nitems, *selection};
    FormField field = radio_field(obj, get_object_label(obj), &value, flags);
    int key = form_common(get_object_title(obj), get_object_text(obj), &field, 1, nullptr);
    *selection = value.selection;
    return key;
}

void free_items(char **items, int n)
{
    if (!items)
        return;
    for (int i = 0; i < n; ++i)
        std::free(items[i]);
    std::free(items);
}

void notice_msg(ZelMsg msg, const char *arg)
{
    // The argument is put in as text: a "%" in it stays a "%".
    std::string text = zelconfig_text(msg);
    size_t at = text.find("%s");
    // Without a "%s", as in ZMSG_NO_MONITOR, the argument is ignored; a null arg just removes the
    // mark.
    if (at != std::string::npos)
        text.replace(at, 2, arg ? arg : "");
    ui_notice(text.c_str());
}
