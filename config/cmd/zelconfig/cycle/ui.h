// The interactive screens of the configuration: the confirmation screen with
// its device and attribute lines, the device lists and the per-category
// passes over the device and attribute screens (with undo when a pass is
// left backwards), the exit check, the introduction and the mismatch warning
// of the boot-time check, and the curses form of the error screen. Every
// screen is built anew from the working sets (records.h) on each call. The
// configuration cycle (doconfig.cc) calls them.
#pragma once

#include "attrdefs.h"
#include "records.h"
#include "ui_objects.h"

// Choice codes of the confirmation screen; the cycle takes them as its next
// state.
enum { CHOICE_DISPLAY = 1, CHOICE_KEYBOARD = 2, CHOICE_POINTER = 3, CHOICE_NO_CHANGE = 4 };

// ---- Confirmation screen, device lists and exit check ----------------------

// The confirmation screen for the categories of mask (CFG_* flags); writes
// the chosen code into *state. 0 for F3 ("Quit Without Save"), else 1. prev
// has no effect.
int get_category(int mask, int prev, int *state);
// Fills the device line of category at field and its attribute lines after
// it (from instances through genMapIdx); returns the next free field.
FormField *AddConfirmDevice(ConfigInstance *instances, int ndefs, int category, FormField *field);
// The category's database list as "manufacturer model" items (a new array
// of new strings, the caller frees both); returns their number.
int SetDeviceMenu(int category, char ***items);
// Stores in *mask the DevMasks bits of the display, pointer and monitor when
// unknown (mode 1: the current choice; otherwise the stored configuration).
// 0 when nothing is unknown; else 1 without show; with show the exit
// warning: 0 when the user leaves anyway (F4), 1 to go back and configure.
int CheckUnknownsOnExit(int mode, int show, int *mask);

// The per-category passes: 0 went through forwards, 1 left backwards (the
// pass's changes undone). The argument has no effect.
int get_display_interactive(int prev);
int get_pointer_interactive(int prev);
int get_keyboard_interactive(int prev);
int get_monitor_interactive(int prev);

// ---- Attribute selection ---------------------------------------------------

// The pass of one category: its device screen, then its attribute screens.
int get_attributes(int category, int prev);
// Save, restore and drop the state a pass of the category may change: the
// mapping records its device affects, its device (and, for the display, the
// monitor's). Restoring returns exactly the state saved.
void PushConfiguration(int category);
void PopConfiguration(int category);
void FreeConfiguration(int category);
// Index of the option whose value of name is the instance's current one
// ("desktop": the stored virtual screen, else the resolution; "defdepth":
// also the same "res"); -1 when none matches.
int GetSelectedAttribute(ConfigInstance *instance, const char *name, ConfigInstance *options, int count);
// The menu items of the options for def (new array of new strings in
// *items); count, or 0 when def has no description function.
int SetAttributeMenu(ConfigInstance *options, int count, const AttrDefinition *def, char ***items);
// "1024x768 - 256 colors @ 75Hz" for an instance with "res" (and "hz"), depth
// a decimal colour depth; a new string, null without "res".
char *mkrescolhzstr(ConfigInstance *instance, const char *depth);
// The attribute lines of category on the confirmation screen: their number,
// and their descriptions (a new array of n new strings) with their labels in
// *labels (a new array of the objects' strings). instances is indexed
// through genMapIdx; ndefs definitions are walked.
int GetAttrNum(ConfigInstance *instances, int ndefs, int category);
char **GetAttrNameList(ConfigInstance *instances, int ndefs, int category, int n, char ***labels);

// ---- Introduction, mismatch warning, error form ----------------------------

extern int ui_intro_type; // 1: the introduction is the mismatch warning

// The installation introduction when due: 266, or -1.
int ui_wintro(void);
// 1 when the user chose to bypass viewing and editing, 0 to go on.
int ui_intro(void);
// The boot-time check shows the mismatch warning as its introduction.
void ui_set_mismatch_intro(void);
// The mismatch warning for the DevMasks bits of mask: 0 to edit and test,
// 1 to bypass (F5 also sets suppress).
int mismatch_form(int mask);
// The curses form of the error screen (installed as ui_error_form).
void ui_show_error_form(const char *message);
// While a trial runs: under the test screen's text, the seconds it may
// still take and what to do when no test image appears; the legend, whose
// keys do nothing meanwhile, is cleared.
void ui_trial_progress(int seconds_left);
