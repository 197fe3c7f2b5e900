// Colour pairs of the toolkit and their monochrome fallbacks.
#include "tty_color.h"

#include "curses_ondemand.h"
#include "tty_state.h"

int wcolor_enabled(void)
{
    return tty.colour;
}

// The pairs must exist before the second step, which paints the standard screen with one of them.
void wcolor_init(void)
{
    wcolor_init_pairs();
    wcolor_init_colors();
}

void wcolor_init_pairs(void)
{
    init_pair(1, COLOR_WHITE, COLOR_RED);
    init_pair(2, COLOR_BLACK, COLOR_GREEN);
    init_pair(3, COLOR_WHITE, COLOR_BLUE);
    init_pair(4, COLOR_BLACK, COLOR_CYAN);
    init_pair(5, COLOR_BLACK, COLOR_WHITE);
    init_pair(6, COLOR_WHITE, COLOR_BLACK);
}

void wcolor_init_colors(void)
{
    // Maps a CLR_ index to a pair number: CLR_BACKGROUND (2) gives pair 3, white on blue, and
    // CLR_DEFAULT (5) gives pair 0, the terminal's own.
    static const int pairs[6] = {1, 2, 3, 4, 5, 0};
    for (int i = 0; i < 6; ++i)
        tty.std_colors[i] = pairs[i];
    // Must follow the loop, because it looks its pair up in std_colors.
    wcolor_set_bkgd(stdscr, CLR_BACKGROUND);
}

void wcolor_on(WINDOW *win, int index)
{
    if (tty.colour)
        wattron(win, COLOR_PAIR(tty.std_colors[index]));
    else if (index == CLR_FOCUS || index == CLR_SPARE)
        wattron(win, A_STANDOUT);
}

void wcolor_off(WINDOW *win, int index)
{
    // The index must match the one given to wcolor_on, so that the same pair is removed.
    if (tty.colour)
        wattroff(win, COLOR_PAIR(tty.std_colors[index]));
    else
        wattroff(win, A_STANDOUT);
}

void wcolor_set_bkgd(WINDOW *win, int index)
{
    if (!tty.colour)
        return;
    chtype blank = ' ' | COLOR_PAIR(tty.std_colors[index]);
    wbkgdset(win, blank);
    wbkgd(win, blank);
}

void wfocus_on(WINDOW *win, int row, int col, const char *text)
{
    if (tty.colour) {
        wcolor_on(win, CLR_FOCUS);
        mvwaddstr(win, row, col, text);
        wcolor_off(win, CLR_FOCUS);
        return;
    }
    mvwaddstr(win, row, col, text);
    // Empty text has no second character, and text + 1 would point past its end. With "*Disk" at
    // column 4, "Disk" is redrawn in standout from column 5.
    if (*text) {
        wattron(win, A_STANDOUT);
        mvwaddstr(win, row, col + 1, text + 1);
        wattroff(win, A_STANDOUT);
    }
}
