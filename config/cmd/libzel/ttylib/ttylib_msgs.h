// The toolkit's message table: the untranslated texts of the forms and the
// installation introduction, translated where they are shown in the text
// domain "QVTX_INSTALL_TTYLIB".
#pragma once

inline constexpr const char *TTYLIB_DOMAIN = "QVTX_INSTALL_TTYLIB";

enum TtylibMsg {
    TTYLIB_YES,
    TTYLIB_NO,
    TTYLIB_NEXT_SCREEN,
    TTYLIB_INTRO_TITLE,
    TTYLIB_INTRO_TEXT,
    TTYLIB_NO_TERMINAL, // "%s": the terminal type
    TTYLIB_MSG_COUNT
};

extern const char *const ttylib_msgs[TTYLIB_MSG_COUNT];

// The translation of ttylib_msgs[msg] in the toolkit's text domain.
const char *ttylib_text(TtylibMsg msg);
