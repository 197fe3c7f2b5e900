// Pieces the screens share: list forms of one radio field, the item arrays
// they show, and the screens' notices. Internal to the screen files.
#pragma once

#include "tty_form.h"
#include "ui_objects.h"
#include "zelconfig_msgs.h"

#include <vector>

// A radio field over value, with the label and help of obj.
FormField radio_field(const ScreenObject *obj, const char *label, MenuValue *value, int flags);
// A form of one radio list with the title, text, label and help of obj;
// *selection starts the list and receives the user's choice. Returns the key
// that ended the form.
int run_list_form(const ScreenObject *obj, char **items, int nitems, int *selection, int flags);
// Frees an item array and its n strings.
void free_items(char **items, int n);
// ui_notice of a message of the table, "%s" replaced by arg.
void notice_msg(ZelMsg msg, const char *arg);

struct ConfigInstance;
// One item of the confirmation or mismatch list and the categories whose
// lines it stands for (-1 for none).
struct ConfirmItem {
    const char *text;
    int categories[2];
};
// The confirmation or mismatch screen: each item's device and attribute
// lines (from instances through genMapIdx), then the radio list of the items
// with the label, help, title and text of obj and the footer's flex legend.
// The first item whose device is not in its database list is preselected,
// else item 0. Returns the key that ended the form; *selection receives the
// list's selection.
int run_confirm_form(ConfigInstance *instances, const std::vector<ConfirmItem> &items, const ScreenObject *obj,
                     int flags, const char *const *legend, int *selection);
