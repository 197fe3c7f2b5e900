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

#include <string>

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
// SIGHUP handler of the password reader: gives up with the terminal restored.
void hangup_reader(int);

namespace zelcheck {

// The trial's log below the root: what the server and the test client
// write; the previous trial's log is kept once as ".old".
inline constexpr const char *kTrialLogDir = "/var/log/zelconfig";
inline constexpr const char *kTrialLog = "/var/log/zelconfig/trial.log";
inline constexpr const char *kTrialLogOld = "/var/log/zelconfig/trial.log.old";

// The trial's fixed timings; tests shorten them through run_trial.
struct TrialTimings {
    int readiness_attempts = 30;
    int attempt_wait_ms = 3000;
    int client_ms = 40000;
    int irregular_extra_ms = 10000; // added to client_ms on a read-only root
    int server_poll_ms = 1000;      // the client child's wait for the socket
    int grace_ms = 5000;            // after SIGTERM, before SIGKILL
    // Called once per whole second with the seconds the trial may still
    // take at most, and once the server accepts clients (before the test
    // client starts).
    void (*on_tick)(int seconds_left) = nullptr;
    void (*on_ready)(void) = nullptr;
};

// How a trial ended.
enum class TrialEnd {
    confirmed,        // the test client exited with 1 to 127
    not_confirmed,    // the test client exited with another status
    client_killed,    // the test client was ended by a signal
    server_running,   // a server already owned the display: nothing started
    bad_display,      // ZELCONFIG_DISPLAY is no display number
    not_started,      // a child could not be created (status: errno)
    server_ended,     // the server ended before it accepted clients
    server_not_ready, // the server accepted no client within the attempts
    server_lost,      // the server ended while the test client ran
    timed_out,        // the test client did not end within its time
    stopped,          // stop_trial ended it
};

// Plain data: tests pass it between processes.
struct TrialOutcome {
    int result = -1;            // what chk_server returns
    TrialEnd end = TrialEnd::not_started;
    int status = 0;             // wait status of the child that ended it (errno for not_started)
    int attempts = 0;           // readiness attempts made
    int client_allowance_ms = 0;
    int log_errno = 0;          // why the log could not be opened, 0 when it was
    pid_t server = -1, client = -1;
};

TrialOutcome run_trial(const TrialTimings &timings);

// What an administrator is told about a trial that did not pass: the
// reason, and where the server's output is. Empty for a confirmed trial
// and for one that stop_trial ended.
std::string trial_failure_text(const TrialOutcome &outcome, const TrialTimings &timings);

// From a signal handler: the running trial (or the next, until
// allow_trial) ends at once: its children get SIGTERM and are collected.
void stop_trial(void);
void allow_trial(void);

// The password prompt's fixed timings, and a hook that runs in zelconfig
// right after the time limit ended an attempt (tests synchronise on it).
struct PasswdTimings {
    int entry_ms = 30000;
    int pause_ms = 4000;
    void (*after_limit)(void) = nullptr;
};

int ask_for_passwd(const PasswdTimings &timings);

} // namespace zelcheck
