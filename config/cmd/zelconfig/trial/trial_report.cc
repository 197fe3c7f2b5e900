// What an administrator is told about a trial that did not pass: the
// reason, the last lines the server wrote, and where its output is kept.
#include "trial.h"

#include "zel_root.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <libintl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelcheck {

namespace {

// "exit status N" or "signal N (name)" of a wait status.
// printf into a string, for the translated texts of the trial's end.
__attribute__((format(printf, 1, 2))) std::string text_of(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *text = nullptr;
    // vasprintf allocates a buffer of the needed size, so a translation may be longer than the
    // English text. The string takes a copy, and if formatting fails the bare format is returned
    // instead.
    int length = vasprintf(&text, format, args);
    va_end(args);
    std::string result = length < 0 ? format : text;
    std::free(text);
    return result;
}

// Takes a raw wait status as waitpid stores it, not an exit code: 256 reads as "exit status 1", 9
// as "signal 9 (Killed)".
std::string how_it_ended(int status)
{
    if (WIFSIGNALED(status))
        return text_of(gettext("signal %d (%s)"), WTERMSIG(status), strsignal(WTERMSIG(status)));
    return text_of(gettext("exit status %d"), WEXITSTATUS(status));
}

// The last few lines the server or the test client wrote in the trial's log
// (the driver's or the stand-in's reason is among them), each cut to about
// two screen rows; "" for none.
std::string last_log_lines()
{
    constexpr size_t kLines = 3, kShown = 160;
    std::ifstream log(zel::root_path(zelcheck::kTrialLog));
    std::vector<std::string> last;
    std::string line;
    while (std::getline(log, line)) {
        // Blank lines are skipped so that they do not use up the three places.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        // Only the text kept for display is cut: a line of 200 bytes becomes its first 160 and
        // "...".
        if (line.size() > kShown)
            line = line.substr(0, kShown) + "...";
        last.push_back(line);
        if (last.size() > kLines)
            last.erase(last.begin());
    }
    // Each line brings its own leading newline and indent, so the caller can append the result
    // straight after a heading. A log that cannot be opened gives "" as well, because the read
    // loop never runs.
    std::string text;
    for (const std::string &l : last)
        text += "\n  " + l;
    return text;
}

} // namespace

// Returns "" where there is no failure to explain. The timings must be those the trial ran with,
// since the readiness time in the text is computed from them.
std::string trial_failure_text(const TrialOutcome &outcome, const TrialTimings &timings)
{
    std::string reason;
    // Set where the log is likely to hold the cause; otherwise its last lines are not quoted.
    bool server_said = false;
    switch (outcome.end) {
    case TrialEnd::confirmed:
    case TrialEnd::stopped:
        return {};
    case TrialEnd::not_confirmed: {
        int s = WEXITSTATUS(outcome.status);
        reason = s == 0     ? gettext("The test image was not confirmed: No was chosen, or a key was pressed on it.")
                 : s == 255 ? gettext("The test client could not use the X server (exit status 255).")
                            : text_of(gettext("The test client ended with exit status %d: the display was not "
                                              "confirmed."),
                                      s);
        // With 255 the log may say why the client failed; with 0 the person's own answer is the
        // whole reason.
        server_said = s == 255;
        break;
    }
    case TrialEnd::client_killed:
        reason = text_of(gettext("The test client was ended by %s."), how_it_ended(outcome.status).c_str());
        break;
    case TrialEnd::server_running:
        reason = text_of(gettext("An X server already runs on display %s; the test needs that display to itself. "
                                 "Stop that server and test again."),
                         zel::display_name().value_or("?").c_str());
        return reason; // nothing was started, no log was written
    case TrialEnd::bad_display:
        return gettext("ZELCONFIG_DISPLAY holds no display number: the test was not started.");
    case TrialEnd::not_started:
        // For this end the status field holds an errno value, not a wait status, so it must not go
        // through how_it_ended.
        reason = text_of(gettext("The test could not start a process: %s."), std::strerror(outcome.status));
        break;
    case TrialEnd::server_ended:
        reason = text_of(gettext("The X server %s ended before it accepted clients (%s)."),
                         zel::root_path(kServerProgram).c_str(), how_it_ended(outcome.status).c_str());
        server_said = true;
        break;
    case TrialEnd::server_not_ready:
        // Multiplying before dividing keeps short attempts from vanishing: 30 attempts of 100 ms
        // give 3 seconds, while 100 / 1000 alone would be 0.
        reason = text_of(gettext("The X server accepted no client within %d seconds."),
                         timings.readiness_attempts * timings.attempt_wait_ms / 1000);
        server_said = true;
        break;
    case TrialEnd::server_lost:
        reason = text_of(gettext("The X server ended while the test image was up (%s)."),
                         how_it_ended(outcome.status).c_str());
        server_said = true;
        break;
    case TrialEnd::timed_out:
        // The allowance comes from the outcome, not the timings, because a trial may grant the
        // client extra time. Part seconds are dropped: 1300 ms reads as 1.
        reason = text_of(gettext("The test image got no answer within %d seconds."),
                         outcome.client_allowance_ms / 1000);
        break;
    }
    std::string said = server_said ? last_log_lines() : "";
    if (!said.empty())
        reason += gettext("\nIt wrote last:") + said;
    // A non-zero log_errno means the output could not be kept, so the text gives that error rather
    // than sending the reader to the log.
    if (outcome.log_errno)
        return reason + text_of(gettext("\nThe X server's output could not be kept in %s: %s."),
                                zel::root_path(kTrialLog).c_str(), std::strerror(outcome.log_errno));
    return reason + text_of(gettext("\nThe X server's output is kept in %s."), zel::root_path(kTrialLog).c_str());
}

} // namespace zelcheck
