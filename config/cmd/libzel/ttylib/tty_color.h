// ttylib colour scheme: colour indices, their pairs, and the monochrome
// fallbacks (standout) used when the terminal has no colour. Used by every
// drawing routine of the toolkit; wcolor_init runs from start_curses.
#pragma once

typedef struct _win_st WINDOW;

enum {
    CLR_HEADER = 0,     // white on red: header line
    CLR_FOOTER = 1,     // black on green: footer line
    CLR_BACKGROUND = 2, // white on blue: standard screen and help viewer
    CLR_FOCUS = 3,      // black on cyan: field being edited, highlighted item
    CLR_SPARE = 4,      // black on white: not used by any screen
    CLR_DEFAULT = 5,    // the terminal's default colours
};

// 1 when colours are in use (the terminal has them and they started).
int wcolor_enabled(void);

void wcolor_init(void);
void wcolor_init_pairs(void);
void wcolor_init_colors(void);

// Colour of later output in win; on a monochrome terminal standout for
// CLR_FOCUS and CLR_SPARE only.
void wcolor_on(WINDOW *win, int index);
void wcolor_off(WINDOW *win, int index);
// Window background and the background of new characters (colour only).
void wcolor_set_bkgd(WINDOW *win, int index);
// text highlighted at (row, col); on a monochrome terminal the first
// character (a marker column) stays plain.
void wfocus_on(WINDOW *win, int row, int col, const char *text);
