// zelconfig/trial: the trial run, the boot check and the password reader. Calls store.
//
// The trial run of the X server with the test client: starts both, waits
// until the server accepts clients, judges the client's exit status and ends
// both. Called by the configuration cycle (chk_server); owns the trial's
// children.
#pragma once

#include <sys/types.h>

#include <optional>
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

namespace zelcheck {

// The X server the trial starts (below the root); the report names it.
inline constexpr const char *kServerProgram = "/usr/velora/bin/Xqor";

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

// The trial display number, or nullopt (reported) when ZELCONFIG_DISPLAY
// holds something that is not one.
std::optional<std::string> trial_display();

} // namespace zelcheck
