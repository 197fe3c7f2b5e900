// ttylib form definitions: what a caller hands to the forms. HelpRef is the
// help reference of a screen object; MenuValue the value of a radio field;
// FormField one field. The caller owns all of them; a form only reads them
// and writes the values back (selection, yes/no, edited text).
#pragma once

#include <cstdint>

// Help viewer entry of a screen: subject is a title of the topics index.
struct HelpRef {
    int category;      // 0 in every screen object
    char *subject;
    void *reserved;    // always null
};

// Value of a radio field.
struct MenuValue {
    char **items;
    void *reserved;    // not used
    int nitems;
    int selection;     // -1 none; -2 - k none with the cursor on item k
};

// Field types.
enum {
    FT_KEY_ONLY = 0,   // no widget: the form waits for a function key
    FT_TEXT = 1,
    FT_RADIO = 2,
    FT_CONFIRM = 4,    // yes/no list
};

// Field flags.
inline constexpr int FF_DISPLAY_ONLY = 0x1;
inline constexpr int FF_REFRESH = 0x4;       // with FF_DISPLAY_ONLY and a callback: recomputed after every input
inline constexpr int FF_OK = 0x8;            // F2 "OK" instead of "Continue"
inline constexpr int FF_LABEL_RIGHT = 0x20;
inline constexpr int FF_LABEL_CENTER = 0x40;
inline constexpr int FF_LABEL_ALIGN = 0x80;  // indented by 2, padded to the form's common label width
inline constexpr int FF_CANCEL = 0x1000;     // F5 "Cancel" ends the form
inline constexpr int FF_CHANGE = 0x2000;     // F4 "Change" ends the form
inline constexpr int FF_GOBACK = 0x4000;     // F3 "Go Back" ends the form
inline constexpr int FF_BYPASS = 0x8000;     // F4 "Bypass" ends the form
inline constexpr int FF_BLANK_AFTER = 0x20000;
inline constexpr int FF_FRESH = 0x40000;     // a text field starts in replace mode
inline constexpr int FF_EXIT = 0x80000;      // F5 "Exit" ends the form

struct FormField;
// Validation (and, for FF_REFRESH, recomputation) of a field: 0 is valid.
typedef int (*field_callback)(FormField *field);

union FieldValue {
    char *text;        // FT_TEXT: buffer of at least maxlen + 1 bytes
    MenuValue *menu;   // FT_RADIO
    intptr_t yes;      // FT_CONFIRM: 1 yes, 0 no
};

struct FormField {
    intptr_t type;     // FT_*
    void *reserved1;
    HelpRef *help;     // may be null: help opens on the main index
    char *label;       // may be null
    FieldValue value;
    intptr_t width;    // display width of a text value, -1 for no limit
    intptr_t maxlen;   // longest text a text field accepts
    void *reserved7;
    void *reserved8;
    intptr_t flags;    // FF_*
    field_callback callback; // may be null
};
