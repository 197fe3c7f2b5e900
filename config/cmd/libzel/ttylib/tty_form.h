// ttylib forms: one full screen with a header, a wrapped instruction text, a
// column of fields and the footer; the user moves between the fields that
// take input and leaves with a function key that the caller interprets.
// Every screen of zelconfig is a form. Also the installation introduction
// (wintro) and the toolkit's help entry point for fields (field_help).
#pragma once

#include "tty_formtypes.h"
#include "tty_utils.h"

// Turns a validation code into a message: errmsg(code, 1, value).
typedef const char *(*form_errmsg_fn)(int code, int verbose, const char *value);

// Layout of one field, built by form_create; the layouts form a ring.
struct FieldLayout {
    int row;
    int col;              // always 2
    int label_width;      // common label width of the form
    uint32_t mask;        // footer mask of the field
    FormField *def;
    FieldLayout *next;
    FieldLayout *prev;
};

struct Form {
    int msg_row;          // row of validation messages
    FieldLayout *layouts; // one per field
    FieldLayout *refresh; // the FF_REFRESH field, or null
};

// form_exec(form_create(...), errmsg): returns the key that ended the form.
int form_common(const char *title, const char *text, FormField *fields, int n,
                form_errmsg_fn errmsg);
// Key-only forms: intro (F2 266, F4 Bypass 268) and error (F2 OK 266).
int form_intro(const char *title, const char *text, HelpRef *help);
int form_error(const char *title, const char *text, HelpRef *help);
// The installation introduction with field_help on help: 266, or -1 when not due.
int form_wintro(HelpRef *help);

// form_create draws the screen and returns the form; form_exec runs it,
// frees it and returns the ending key. The screen is not cleared afterwards.
// When the fields run so low that a list would keep fewer than a few item
// rows above the footer, the body gives up rows: blank rows after fields,
// empty lines of the text, the list's rows down to one (it scrolls), and
// last the text's lines after its first paragraph; its opening stays.
Form *form_create(const char *title, const char *text, FormField *fields, int n);
int form_exec(Form *form, form_errmsg_fn errmsg);

// Next or previous layout in the ring that takes input; layout itself when none.
FieldLayout *next_field(FieldLayout *layout);
FieldLayout *prev_field(FieldLayout *layout);

// Draw or run one field; return the key that left it.
int field_text(FieldLayout *layout);
int field_radio(FieldLayout *layout, int height);
int field_confirm(FieldLayout *layout, int height);

// Draws a label; *outrow and *outcol receive the row of its last line and the
// column after it (where the value starts).
void field_label(int row, int col, const char *label, int width, int flags,
                 int *outrow, int *outcol);

// Help callback of the fields: opens the help viewer on the topics subject of
// help (a HelpRef *), or on the main index when help or its subject is null.
// Returns 1.
int field_help(void *help, int unused);

// Draws the footer for the layout's mask; returns LINES - 3, the row above
// which the form's lists and messages end.
int field_instructions(FieldLayout *layout);

// The field's validation code (0 valid); a failure is shown at row unless quiet.
int field_validate(FormField *def, int row, int maxrow, int quiet, form_errmsg_fn errmsg);

// label cut at its last ":" (static buffer, at most 255 characters); null for null.
const char *menu_title(const char *label);

// The installation introduction, shown once when "/tmp/.run_install_intro"
// exists: 266 on F2, -1 when it is not due.
int wintro(tty_callback help_fn, void *help_arg);
