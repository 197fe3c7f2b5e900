// The root password prompt of the boot-time check. Called by the
// configuration run (ask_for_passwd); owns the password reader process,
// the only one that ever holds the text.
//
// Two names of this component cannot stand in C++ as they are: the SIGINT
// handler of the password reader is `catch_` (catch is a keyword) and the
// reader itself is `getpass_` (names beginning with "__" are reserved).
#pragma once

// 0 not at start-up or password right, -1 gave up, -2 no local password,
// -3 account data unreadable.
int ask_for_passwd(void);

namespace zelcheck {

// The password prompt's fixed timings, and a hook that runs in zelconfig
// right after the time limit ended an attempt (tests synchronise on it).
struct PasswdTimings {
    int entry_ms = 30000;
    int pause_ms = 4000;
    void (*after_limit)(void) = nullptr;
};

int ask_for_passwd(const PasswdTimings &timings);

} // namespace zelcheck

// The reader child's prompt and its signal handlers.
char *getpass_(const char *prompt);
void catch_(int);
void catchParent(int);
// SIGHUP handler of the password reader: gives up with the terminal restored.
void hangup_reader(int);
