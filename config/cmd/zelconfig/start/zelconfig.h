// zelconfig's entry: start-up checks, options, run modes and their state,
// unconfigure, the dump of the chosen configuration and the exit status.
// The run-mode state is set while the options are read and only read
// afterwards, except bypass_zel, which the configuration cycle sets.
#pragma once

#include <sys/ioctl.h>

extern int silent_output;  // 1 until -v: verb_msg prints only when 0
extern int force_prompt;   // -f, -t and a run without mode option: offer every category
extern int test_only_mode; // -t: boot-time check
extern int no_arg_mode;    // started without a mode option
extern int server_mode;    // -s: network-client configuration (count of -s)
extern int dump_mode;      // -d: append the chosen configuration to the dump file
extern int bypass_zel;     // the user skipped configuration: no dump
extern int ttyfd;          // "/dev/tty", -1 when it did not open
extern struct winsize ttyws; // the terminal size at start

// The whole program; main() only calls this.
int zelconfig_main(int argc, char **argv);

// Progress message, printed and flushed only in verbose mode.
void verb_msg(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void do_usage(void);

void set_server_mode(const char *host);
int get_server_mode(void);
const char *get_client(void);
void set_dump_mode(void);
int get_dump_mode(void);

// 1 when "/etc/.UNCONFIGURED" exists: the first reboot after unconfiguring.
int FirstReboot(void);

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

// From the screens: the boot-time check shows the mismatch warning as its
// introduction.
void ui_set_mismatch_intro(void);
