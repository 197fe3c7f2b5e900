// Pieces the screens share: list forms of one radio field, the item arrays
// they show, and the screens' notices. Internal to the screen files.
#pragma once

#include "tty_form.h"
#include "ui_objects.h"
#include "zelconfig_msgs.h"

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
// The rows a category takes on the confirmation or mismatch screen: its
// device line, and its attribute lines when the device is in the database.
int confirm_line_count(ConfigInstance *instances, int category);
// A zeroed array of n fields (xmalloc), and its release: the value strings
// of the display-only lines and the array.
FormField *new_fields(int n);
void free_confirm_fields(FormField *fields, int n);
