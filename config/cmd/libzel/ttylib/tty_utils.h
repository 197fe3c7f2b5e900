// ttylib, bottom layer: curses set-up, key input with Esc-digit substitutes
// for missing function keys, the one-line text field, word-wrapped output,
// the header line, the function-key footer, the parked cursor and the scroll
// marks of a list. Menus, forms and the help viewer are built on it; every
// screen draws on the standard screen. The toolkit's own words are translated
// with gettext in the program's current text domain.
//
// The toolkit's `index` collides with index(3); it is `index_` here and
// everywhere. Headers do not include <curses.h> (its macros break ordinary
// C++ such as s.clear()); the library and its users build with
// NCURSES_NOMACROS.
#pragma once

#include <cstdarg>
#include <cstdint>

typedef struct _win_st WINDOW;

// Footer mask: each bit asks for one footer item and, in menus, forms and
// text fields, makes the matching function key active. A screen sets at most
// one bit per key.
inline constexpr uint32_t FK_OK = 0x1;                // F2 "OK"
inline constexpr uint32_t FK_SPARE2 = 0x2;            // F2 "Spare-2"
inline constexpr uint32_t FK_SPARE1 = 0x4;            // F2 "Spare-1"
inline constexpr uint32_t FK_CONTINUE = 0x8;          // F2 "Continue"
inline constexpr uint32_t FK_BEGIN_INSTALL = 0x10;    // F2 "Begin Installation"
inline constexpr uint32_t FK_EXIT_INSTALL = 0x20;     // F2 "Exit Installation"
inline constexpr uint32_t FK_UPGRADE = 0x40;          // F2 "Upgrade System"
inline constexpr uint32_t FK_GOBACK = 0x80;           // F3 "Go Back"
inline constexpr uint32_t FK_TEST_MOUNT = 0x100;      // F3 "Test Mount"
inline constexpr uint32_t FK_DELETE = 0x200;          // F3 "Delete"
inline constexpr uint32_t FK_PRESERVE = 0x400;        // F4 "Preserve"
inline constexpr uint32_t FK_BYPASS = 0x800;          // F4 "Bypass"
inline constexpr uint32_t FK_SHOW_EXPORTS = 0x1000;   // F4 "Show Exports"
inline constexpr uint32_t FK_CHANGE = 0x2000;         // F4 "Change"
inline constexpr uint32_t FK_CHANGE_TYPE = 0x4000;    // F4 "Change Type"
inline constexpr uint32_t FK_REMOTE_MOUNTS = 0x8000;  // F4 "Remote Mounts"
inline constexpr uint32_t FK_CUSTOMIZE = 0x10000;     // F4 "Customize"
inline constexpr uint32_t FK_EDIT = 0x20000;          // F4 "Edit"
inline constexpr uint32_t FK_CREATE = 0x40000;        // F4 "Create"
inline constexpr uint32_t FK_MORE = 0x80000;          // F4 "More"
inline constexpr uint32_t FK_NEW_INSTALL = 0x100000;  // F4 "New Install"
inline constexpr uint32_t FK_NEW = 0x200000;          // F5 "New"
inline constexpr uint32_t FK_SPARE = 0x400000;        // F5 "Spare"
inline constexpr uint32_t FK_CANCEL = 0x800000;       // F5 "Cancel"
inline constexpr uint32_t FK_EXIT = 0x1000000;        // F5 "Exit"
inline constexpr uint32_t FK_HELP = 0x2000000;        // F6 "Help"
inline constexpr uint32_t FK_GOTO = 0x4000000;        // F2 "Goto"
inline constexpr uint32_t FK_MAIN_INDEX = 0x8000000;  // F3 "Main Index"
inline constexpr uint32_t FK_TOPICS = 0x10000000;     // F3 "Topics"
inline constexpr uint32_t FK_REFERENCE = 0x20000000;  // F3 "Reference"
inline constexpr uint32_t FK_HOWTO = 0x40000000;      // F3 "How To"
inline constexpr uint32_t FK_EXIT_HELP = 0x80000000u; // F5 "Exit Help"

// Key codes as wzgetch returns them (curses codes with the keypad on).
inline constexpr int TK_CTRL_B = 2;
inline constexpr int TK_CTRL_F = 6;
inline constexpr int TK_BACKSPACE = 8;
inline constexpr int TK_TAB = 9;
inline constexpr int TK_RETURN = 10;
inline constexpr int TK_CTRL_L = 12; // redraw; never returned
inline constexpr int TK_CTRL_N = 14;
inline constexpr int TK_CTRL_P = 16;
inline constexpr int TK_ESC = 27;    // only returned as the result of Esc F
inline constexpr int TK_DOWN = 258;
inline constexpr int TK_UP = 259;
inline constexpr int TK_LEFT = 260;
inline constexpr int TK_RIGHT = 261;
inline constexpr int TK_KEY_BACKSPACE = 263; // the terminal's backspace key (kbs), an erase too
inline constexpr int TK_F1 = 265;    // function key n is 264 + n
inline constexpr int TK_F2 = 266;
inline constexpr int TK_F3 = 267;
inline constexpr int TK_F4 = 268;
inline constexpr int TK_F5 = 269;
inline constexpr int TK_F6 = 270;
inline constexpr int TK_F9 = 273;
inline constexpr int TK_BACKTAB = 353;

// The keys that move to the next or the previous item, field or line.
inline bool tty_is_next_key(int key)
{
    return key == TK_RIGHT || key == TK_DOWN || key == TK_CTRL_F || key == TK_CTRL_N || key == TK_TAB;
}
inline bool tty_is_prev_key(int key)
{
    return key == TK_LEFT || key == TK_UP || key == TK_CTRL_B || key == TK_CTRL_P || key == TK_BACKTAB;
}

// Callback of menus and fields: help is called as fn(arg, 0); the veto
// callbacks of a menu as fn(arg, item), where 0 refuses.
typedef int (*tty_callback)(void *arg, int item);

// Screen set-up. start_curses returns 0 (also when already on), -1 when the
// terminal cannot be initialised. end_curses does nothing while curses is off.
int start_curses(void);
void end_curses(int clear, int to_bottom);
// 1 while curses is on; key input and word-wrapped output fall back to plain
// standard input and output while it is 0.
int curses_active(void);

// The next key; mask is the screen's footer mask, redrawn when Esc switches
// the legend. With curses off: the next byte of standard input, -1 at its end.
int wzgetch(WINDOW *win, uint32_t mask);

// Edits buf (at most maxlen characters, buf holds maxlen + 1; maxlen -1:
// no longer than the value given) in a field of width columns at (row, col);
// returns the key that ended the edit. buf may be null for a field nothing
// can be typed into. fresh: the first character typed replaces the shown
// value.
int mvwgets(WINDOW *win, int row, int col, int width, tty_callback help_fn, void *help_arg,
            char *buf, int maxlen, int fresh, uint32_t mask);

// printf-formats the message and prints it wrapped to width columns from
// (row, col), one line per row; returns the number of lines (0 for a null
// format). With curses off the lines go to standard output.
int mvwfmtw(WINDOW *win, int row, int col, int width, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
int vmvwfmtw(WINDOW *win, int row, int col, int width, const char *format, va_list args)
    __attribute__((format(printf, 5, 0)));

// Header line (row 0) with the title.
void wheader(WINDOW *win, const char *title);

// Footer: wfooter_init builds the 32 legend items (Esc forms when use_esc is
// set, or for keys the terminal lacks); wfooter draws the items of mask in
// the last row. A flex list (one string per set bit, not copied, cleared by
// its setter with null) replaces the action words of the next footers.
void wfooter_init(int use_esc);
void wfooter_set_flex(const char *const *list);
const char *const *wfooter_get_flex(void);
void wfooter(WINDOW *win, uint32_t mask);

// Parks the cursor in the bottom-left corner.
void wcursor_hide(WINDOW *win);

// Scroll marks of a list of total items showing visible rows from item first,
// in column col from row top; nothing unless total > visible.
void scroll_prompts(WINDOW *win, int top, int col, int first, int total, int visible);

// The bit number (0 to 31) of a one-bit mask; 0 for 0; 32 otherwise.
int index_(uint32_t bit);

// Rings the terminal bell (BEL on standard output).
void tty_bell(void);

#include "tty_werror.h"
