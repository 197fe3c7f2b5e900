// ttylib menus: a list of items in a region of a window, with a cursor,
// marks, type-ahead search, help, and the function keys of the footer mask
// that end it. The radio and yes/no fields of the forms and the lists of the
// help viewer run on wmenu.
#pragma once

#include "tty_utils.h"

inline constexpr int MF_DISPLAY_ONLY = 0x1;   // draw once, return Return (10) at once
inline constexpr int MF_SINGLE = 0x2;         // single choice: selection is an int
inline constexpr int MF_NO_DESELECT = 0x4;    // Return on the selected item keeps it (bell)
inline constexpr int MF_REQUIRED = 0x8;       // F2 refused while nothing is selected
inline constexpr int MF_SELECT_RETURNS = 0x10; // choosing an item also ends with F2

// Runs the menu; returns 266 (F2), 267 (F3), 269 (F5), or 10 for
// MF_DISPLAY_ONLY. selection: with MF_SINGLE an int (the selected index, -1
// none, -2 - k none with the cursor on item k); otherwise an array of
// uint32_t words, bit i % 32 of word i / 32 marking item i. An empty list
// shows nothing to choose, but still ends on the keys of the mask.
int wmenu(WINDOW *win, int row, int col, int height, int width,
          tty_callback help_fn, void *help_arg,
          tty_callback select_fn, void *select_arg,
          tty_callback deselect_fn, void *deselect_arg,
          const char *title, const char *const *items, int nitems,
          void *selection, int flags, uint32_t mask);

// Index of the first item from start onward (wrapping to 0) whose text begins
// with prefix ignoring case; -1 when none does.
int find_item(const char *const *items, int nitems, int start, const char *prefix);

// First visible item of a page of `page` rows showing `item`; pages are
// counted back from the end of the list.
int find_first(int nitems, int page, int item);

// Draws items top .. min(top + page, nitems) - 1 from row, with the cursor
// item's mark highlighted; typed is the type-ahead text.
void show_items(WINDOW *win, int row, int col, int page, int linewidth,
                const char *const *items, int nitems, int top, int cursor,
                const void *selection, const char *typed, int single);
