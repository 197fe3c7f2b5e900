// Waits that SIGALRM ends, and children that end with the tool: shared by
// the trial run and the password reader, whose waits must end at their time
// limits and whose children must not outlive zelconfig.
#pragma once

#include <csignal>
#include <sys/types.h>

// The SIGALRM handler: notes the alarm, so that a wait can tell it apart.
void my_alarm(int);

namespace zelcheck {

// Set by my_alarm: tells the alarm apart from other signals that end a wait.
extern volatile sig_atomic_t alarm_rang;

void arm_alarm(int ms);
void cancel_alarm();
void install_my_alarm();
void sleep_ms(int ms);
// In a child just forked by `tool`: SIGTERM when the tool process ends.
void end_with_tool(pid_t tool);

} // namespace zelcheck
