// The program's message table: the untranslated texts of the screen objects
// and of the screens' menu items and notices. Every text is shown translated
// in the text domain "QVTX_INSTALL_TTYLIB"; without a catalogue the English
// text is shown. Read by the screen objects and the screens.
#pragma once

inline constexpr const char *ZEL_TEXT_DOMAIN = "QVTX_INSTALL_TTYLIB";

// The texts of one screen object, in the order of the object table; null
// where the screen has no such text.
struct ObjectMessages {
    const char *title;
    const char *label;
    const char *confirm;
    const char *text;
    const char *help;
};

inline constexpr int NUM_OBJECT_MESSAGES = 22;
extern const ObjectMessages object_msgs[NUM_OBJECT_MESSAGES];

enum ZelMsg {
    ZMSG_NO_CHANGES,      // item 0 of the confirmation screen
    ZMSG_CHANGE_DISPLAY,
    ZMSG_CHANGE_KEYBOARD,
    ZMSG_CHANGE_POINTER,
    ZMSG_NO_OBJECT,       // a screen object missing for a device step ("%s": its key)
    ZMSG_NO_MONITOR,      // the monitor object missing
    ZMSG_NO_ATTR_OBJECT,  // an attribute step's object missing ("%s": its key)
    ZMSG_COUNT
};

extern const char *const zelconfig_msgs[ZMSG_COUNT];

// The translation of zelconfig_msgs[msg] (or of any table text).
const char *zelconfig_text(ZelMsg msg);
const char *zelconfig_translate(const char *text);
