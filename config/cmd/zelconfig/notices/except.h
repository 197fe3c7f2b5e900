// zelconfig/notices: errors and notices. Calls nothing of the program.
//
// How zelconfig reports problems: the error screen, notices, and the fatal
// error that ends the program. Every part of the program calls these.
//
// Notices are logged to "/tmp/install_log" while the run is unattended
// (exception mode 0) and shown otherwise (mode 1). Errors appear on the
// curses error form while curses is on, else as text: on standard error
// when fatal, otherwise through werror on the plain terminal, waiting for
// Return. Messages are shown as text ("%" is printed, not interpreted).
//
// The curses error form belongs to the screen layer: it sets ui_error_form,
// which receives the message as given (it removes trailing line breaks and
// adds the dismissal text). Until it is set, errors while curses is on go
// through werror's curses form.
#pragma once

// Exception mode: 0 unattended (notices go to the log file), 1 interactive.
void set_except_mode(int mode);
int get_except_mode(void);

// Shows an error; does not end the program. `fatal`: curses is ended first
// and the message goes to standard error.
void ui_error(const char *message, int fatal);
// A non-fatal problem: logged in mode 0, shown in mode 1 or when the log
// cannot be written.
void ui_notice(const char *message);
// A fatal problem: shown (mode 1) or written to standard error (mode 0);
// exit status 1. Also the memory operations' out-of-memory ending.
[[noreturn]] void ui_error_exit(const char *message);
// The error screen (not fatal: waits for dismissal), then curses is ended and
// the program exits with `status`. For start-up refusals and the SIGWINCH end.
[[noreturn]] void ui_error_and_exit(const char *message, int status);

// Set by the screen layer: shows a non-fatal error on the curses form.
extern void (*ui_error_form)(const char *message);
