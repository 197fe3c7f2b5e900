/*
 * Clears the window, draws the message and the prompt, blocks until Return and clears again, so
 * the next screen starts without leftovers.
 */
#include "tty_werror.h"

#include "curses_ondemand.h"
#include "tty_utils.h"

#include <libintl.h>

#include <cstdarg>

namespace {

void clear_window(WINDOW *win)
{
    if (curses_active()) {
        wclear(win);
        wrefresh(win);
    }
}

} // namespace

void werror(WINDOW *win, int row, int col, int width, const char *format, ...)
{
    clear_window(win);
    // Stays at row when format is null, so the prompt then takes the message's place.
    int prompt_row = row;
    if (format) {
        va_list args;
        va_start(args, format);
        prompt_row = row + vmvwfmtw(win, row, col, width, format, args) + 2;
        va_end(args);
    }
    mvwfmtw(win, prompt_row, col, width, "%s", gettext("Press Return to continue"));
    // The end of input counts as Return, so a closed input never loops.
    int key;
    do
        key = wzgetch(win, 0);
    while (key != TK_RETURN && key != -1);
    clear_window(win);
}
