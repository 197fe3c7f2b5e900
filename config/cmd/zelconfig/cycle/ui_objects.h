// The screen object table: every interactive screen takes its title, list
// heading, confirmation label, instruction text and help reference from the
// object found by a short key ("__intro__", "monitor", ...). The texts are
// translated once, on the first lookup, and owned by the table for the rest
// of the process. Used by every screen of the program.
#pragma once

#include "tty_formtypes.h"

struct ScreenObject {
    const char *key;
    char *title;
    char *label;   // heading of the screen's list
    char *confirm; // label of this item's line on the confirmation screen
    char *text;    // instruction text above the list
    HelpRef *help;
};

// The object with exactly this key (case-sensitive), or null; runs obj_init.
ScreenObject *ui_get_object(const char *key);

// The field of obj, or null for a null obj, so that lookups can be chained.
char *get_object_title(const ScreenObject *obj);
char *get_object_label(const ScreenObject *obj);
char *get_object_confirm(const ScreenObject *obj);
char *get_object_text(const ScreenObject *obj);
HelpRef *get_object_help(const ScreenObject *obj);

// Fills the texts of every object once per process; returns 0.
int obj_init(void);
// Index of the object with that key in the table, or -1.
int obj_get_index(const char *key);
