// The installation introduction: shown once, when the installation program
// asked for it by creating its marker file.
#include "curses_ondemand.h"
#include "tty_form.h"

#include "tty_state.h"
#include "ttylib_msgs.h"
#include "zel_root.h"

#include <unistd.h>

int wintro(tty_callback help_fn, void *help_arg)
{
    // Removing the marker both tests for it and makes the introduction a
    // one-time screen.
    if (unlink(zel::root_path("/tmp/.run_install_intro").c_str()) != 0)
        return -1;
    tty_start_screen();
    werase(stdscr);
    wheader(stdscr, ttylib_text(TTYLIB_INTRO_TITLE));
    mvwfmtw(stdscr, 2, 2, 75, "%s", ttylib_text(TTYLIB_INTRO_TEXT));
    const uint32_t mask = help_fn ? (FK_HELP | FK_CONTINUE) : FK_CONTINUE;
    wfooter(stdscr, mask);
    wcursor_hide(stdscr);
    for (;;) {
        const int key = wzgetch(stdscr, mask);
        if (key == TK_F2)
            return TK_F2;
        if (help_fn && (key == TK_F1 || key == TK_F6 || key == '?'))
            help_fn(help_arg, 0);
        else
            tty_bell();
    }
}
