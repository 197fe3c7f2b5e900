// The terminal given back when a signal ends the program in the middle of
// its screens: curses sets the terminal to read keys one by one without
// echo, and a hang-up, Ctrl-C, Ctrl-\ or a termination would leave it so.
#include "tty_state.h"
#include "tty_utils.h"

#include <csignal>
#include <cstddef>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// What each signal did before the screens took it.
struct sigaction before[std::size(kEnding)];

// Ends curses (in the process that drew the screens; a child shares the
// terminal and leaves it alone), then lets the signal do what it would have
// done: it is delivered again, once this handler returns, under the
// disposition from before the screens (the default ends the program).
void give_terminal_back(int sig)
{
    if (tty.curses_on && getpid() == tty.owner)
        end_curses(0, 1);
    for (size_t i = 0; i < std::size(kEnding); ++i)
        if (kEnding[i] == sig)
            sigaction(sig, &before[i], nullptr);
    raise(sig);
}

} // namespace

void tty_hold_terminal_on_signals(void)
{
    struct sigaction hold {};
    hold.sa_handler = give_terminal_back;
    sigemptyset(&hold.sa_mask);
    for (int sig : kEnding)
        sigaddset(&hold.sa_mask, sig);
    hold.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEnding); ++i) {
        sigaction(kEnding[i], nullptr, &before[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (before[i].sa_handler != SIG_IGN)
            sigaction(kEnding[i], &hold, nullptr);
    }
}
