#include "timed_wait.h"

#include <sys/prctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace zelcheck {

// Set by my_alarm: tells the alarm apart from other signals that end a wait.
volatile sig_atomic_t alarm_rang = 0;

// Arms SIGALRM after `ms`. The timer repeats every few milliseconds after
// that, so an expiry that lands just before the caller blocks in wait() is
// followed by another one instead of being lost; every armed wait is
// followed by cancel_alarm().
void arm_alarm(int ms)
{
    itimerval timer{};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = (ms % 1000) * 1000 + (ms <= 0 ? 1 : 0);
    timer.it_interval.tv_usec = 10000;
    alarm_rang = 0;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void cancel_alarm()
{
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
}

// my_alarm must stay installed after delivery and must not restart the
// interrupted wait: the timeouts rely on wait() failing with EINTR.
void install_my_alarm()
{
    struct sigaction action {};
    action.sa_handler = my_alarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, nullptr);
}

void sleep_ms(int ms)
{
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

// In a child just forked by `tool`: SIGTERM when the tool process ends, so
// that a tool ended in the middle (a hang-up, a start-up script's time limit)
// leaves no X server holding the display, nor a password reader on the
// console, behind it. A tool already gone before the request took hold ends
// the child at once.
void end_with_tool(pid_t tool)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != tool)
        _exit(255);
}

} // namespace zelcheck

void my_alarm(int)
{
    zelcheck::alarm_rang = 1;
}
