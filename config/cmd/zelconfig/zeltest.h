// The trial run of the X server with the test client, and the boot-time
// check with its root password prompt. Called by the modes (-t), by the
// configuration run (ask_for_passwd) and by the configuration cycle
// (chk_server). Owns the trial's children and the password reader process.
//
// Two names of this component cannot stand in C++ as they are: the SIGINT
// handler of the password reader is `catch_` (catch is a keyword) and the
// reader itself is `getpass_` (names beginning with "__" are reserved).
#pragma once

#include <sys/types.h>

struct _XDisplay;

// The connection the readiness test opened to the trial server; kept open
// for the whole trial (the server must not reset before the test client
// connects) and never closed: it ends with the server.
extern struct _XDisplay *xd;

// Trial run: >0 the user confirmed the display, -100 a server already ran on
// the trial display, otherwise failed. The arguments are not used.
int chk_server(int, int);
int server_ready(void);
int waitforserver(void);
// 1 when the root file system cannot be written ("/.zeltest" not creatable).
int not_regular(void);
void my_alarm(int);

// Boot-time check of mode t: ends the program with status 255 on a
// read-only root, or at start-up on a console that is not the workstation's.
void check_popup_on_boot(void);
int console_is_wscons(void);
// 0 not at start-up or password right, -1 gave up, -2 no local password,
// -3 account data unreadable.
int ask_for_passwd(void);
char *getpass_(const char *prompt);
void catch_(int);
void catchParent(int);

namespace zelcheck {

// The trial's fixed timings; tests shorten them through run_trial.
struct TrialTimings {
    int readiness_attempts = 30;
    int attempt_wait_ms = 3000;
    int client_ms = 40000;
    int irregular_extra_ms = 10000; // added to client_ms on a read-only root
    int server_poll_ms = 1000;      // the client child's wait for the socket
    int grace_ms = 5000;            // after SIGTERM, before SIGKILL
};

struct TrialOutcome {
    int result = -1;            // what chk_server returns
    int attempts = 0;           // readiness attempts made
    int client_allowance_ms = 0;
    pid_t server = -1, client = -1;
};

TrialOutcome run_trial(const TrialTimings &timings);

// The password prompt's fixed timings, and a hook that runs in zelconfig
// right after the time limit ended an attempt (tests synchronise on it).
struct PasswdTimings {
    int entry_ms = 30000;
    int pause_ms = 4000;
    void (*after_limit)(void) = nullptr;
};

int ask_for_passwd(const PasswdTimings &timings);

} // namespace zelcheck
