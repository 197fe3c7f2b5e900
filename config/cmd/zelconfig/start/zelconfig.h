// zelconfig/start: start-up and run modes (main, options, dump, unconfigure). Calls every room below.
//
// zelconfig's entry: start-up checks, options, run modes, unconfigure and
// the exit status. The options' state lives in run_options.h.
#pragma once

#include <sys/ioctl.h>

extern int ttyfd;          // "/dev/tty", -1 when it did not open
extern struct winsize ttyws; // the terminal size at start

// The whole program; main() only calls this.
int zelconfig_main(int argc, char **argv);

[[noreturn]] void do_usage(void);


// Start-up pieces, in the order zelconfig_main runs them. The terminal check
// opens "/dev/tty" into ttyfd, keeps its size in ttyws and ends the program
// with status 1 below 80x24; a size of 0 or an unreadable size passes.
void check_terminal_size(void);
// SIGWINCH: the program ends with status 1 when the terminal got smaller
// than at start.
void winch_signal(int sig);
void install_winch_handler(void);

// Unconfigure (-u): empties the device classes of VLconfig and moves
// "/etc/defaultkb" aside, or removes a network client's entries. 0, or 1
// when the file could not be written (reported).
int do_unconfig(void);

namespace zel {
// Names with a leading underscore are reserved at global scope.
void _check_superuser(void);
// Renames the fixed path to "<path>.save" (replacing an older one); the
// rename's result, or the failed stat's when the path does not exist.
int _preserve_remove(const char *fixed_path);
} // namespace zel
