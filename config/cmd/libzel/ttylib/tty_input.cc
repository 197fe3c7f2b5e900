// Key input: the wait for the terminal, Esc-digit substitutes, Ctrl-L and
// a terminal whose size changed.
#include "curses_ondemand.h"
#include "tty_utils.h"

#include "tty_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Curses takes a new terminal size: the old footer rows are cleared, the
// screen takes the size, and the header and footer of the standard screen
// and of `win` are drawn again at the new edges; everything is repainted.
void take_new_size(WINDOW *win, int rows, int cols)
{
    for (WINDOW *w : {stdscr, win}) {
        if (!tty_decoration(w).footer)
            continue;
        for (int r = LINES - 2; r < LINES; ++r) {
            wmove(w, r, 0);
            wclrtoeol(w);
        }
    }
    resizeterm(rows, cols);
    // The windows' rows count as changed, or the cleared ones would not
    // reach the screen.
    touchwin(stdscr);
    tty_redraw_decorations(stdscr);
    if (win != stdscr) {
        touchwin(win);
        tty_redraw_decorations(win);
    }
    clearok(curscr, TRUE);
    wnoutrefresh(win);
}

// Follows the terminal's size; true when it changed.
bool follow_terminal_size(WINDOW *win)
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return false;
    if (size.ws_row == LINES && size.ws_col == COLS)
        return false;
    take_new_size(win, size.ws_row, size.ws_col);
    return true;
}

// Waits until the terminal has input, or a signal came (look again). A
// terminal that hung up, fails or is at its end closes the input for good:
// the program ends rather than spin in a screen loop. A signal (an alarm,
// a new size) is no end of input.
void wait_for_terminal_input()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, -1);
    if (ready < 0 && errno == EINTR)
        return;
    int pending = 0;
    bool closed = ready <= 0 || (input.revents & (POLLHUP | POLLERR | POLLNVAL)) ||
                  ((input.revents & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0);
    if (!closed)
        return;
    end_curses(1, 1);
    std::fputs("Terminal input closed.\n", stderr);
    std::exit(1);
}

// One key. Curses is asked without waiting, so that keys it holds already
// (the rest of an Esc sequence that matched no key) come first; the wait
// itself is on the descriptor, which tells a closed terminal from an
// interrupted wait.
int read_terminal_key(WINDOW *win, int row, int col)
{
    for (;;) {
        if (follow_terminal_size(win)) {
            wmove(win, row, col);
            wnoutrefresh(win);
            doupdate();
        }
        nodelay(win, TRUE);
        int key = wgetch(win);
        nodelay(win, FALSE);
        if (key == KEY_RESIZE)
            continue; // curses saw the new size itself; it is followed above
        if (key != ERR)
            return key;
        wait_for_terminal_input();
    }
}

} // namespace

int wzgetch(WINDOW *win, uint32_t mask)
{
    if (!tty.curses_on) {
        std::fflush(stdout);
        std::fflush(stderr);
        return std::getchar();
    }
    int row, col;
    getyx(win, row, col);
    wnoutrefresh(win);
    int key;
    for (;;) {
        doupdate();
        key = read_terminal_key(win, row, col);
        if (key == TK_CTRL_L) {
            touchwin(win);
            wnoutrefresh(win);
            wrefresh(curscr);
            wmove(win, row, col);
            wnoutrefresh(win);
            continue;
        }
        if (key == TK_ESC) {
            if (!tty.esc_mode) {
                wfooter_init(1);
                wfooter(win, mask);
                wmove(win, row, col);
                wnoutrefresh(win);
                tty.esc_mode = 1;
            }
            continue;
        }
        if (!tty.esc_mode)
            break;
        tty.esc_mode = 0;
        if (key >= '1' && key <= '9') {
            key = TK_F1 + (key - '1');
        } else if (key == 'F' || key == 'f') {
            wfooter_init(0);
            wfooter(win, mask);
            key = TK_ESC;
        }
        break;
    }
    wmove(win, row, col);
    return key;
}
