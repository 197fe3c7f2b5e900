// Trial run: start the X server, wait until it accepts clients, start the
// test client, judge its exit status, end both.
#include "trial.h"

#include "ondemand.h"
#include "root_fs.h"
#include "timed_wait.h"
#include "x_socket.h"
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

Display *xd = nullptr;

// The timed waits of timed_wait.h.
using namespace zelcheck;

namespace {

constexpr const char *kClientProgram = "/usr/velora/lib/Xcheck";
constexpr const char *kFrameBuffer = "/dev/fb";

// ---------------------------------------------------------------- trial

using Clock = std::chrono::steady_clock;

int ms_until(Clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// Set (from a signal handler) to end the running trial at once.
volatile sig_atomic_t stop_requested = 0;

enum ChildBit { SERVER = 1, CLIENT = 2 };

struct Trial {
    pid_t server = -1, client = -1;
    int server_fd = -1, client_fd = -1; // pidfds: readable once the child ended; -1 when not had
    int pending = 0; // children started and not yet collected
    pid_t last_pid = 0;
    int last_status = 0;
    const zelcheck::TrialTimings *timings = nullptr;
    int last_tick = -1;

    // Clears the bit of the child that ended, if it is one of ours.
    void collected(pid_t pid, int status)
    {
        last_pid = pid;
        last_status = status;
        if (pid == server)
            pending &= ~SERVER;
        else if (pid == client)
            pending &= ~CLIENT;
    }
    // Collects whichever of the two children has ended; true when one had.
    bool collect_ended()
    {
        bool any = false;
        for (auto [bit, pid] : {std::pair{SERVER, server}, std::pair{CLIENT, client}}) {
            int status;
            if ((pending & bit) && waitpid(pid, &status, WNOHANG) == pid) {
                collected(pid, status);
                any = true;
            }
        }
        return any;
    }
    // The countdown the user sees, once per whole second.
    void tick(int ms_left)
    {
        int seconds = (ms_left + 999) / 1000;
        if (timings->on_tick && seconds != last_tick)
            timings->on_tick(seconds);
        last_tick = seconds;
    }
    ~Trial()
    {
        for (int fd : {server_fd, client_fd})
            if (fd >= 0)
                close(fd);
    }
};

int pidfd_of(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

enum class Woke { child, probe, timeout, stop };

// Waits up to `ms` for one of the trial's children to end (it is
// collected), for `probe` to become readable, or for a stop request. The
// wait sleeps on the children's pidfds, so a child's end is seen at once;
// without pidfds it looks again every few milliseconds.
Woke wait_step(Trial &trial, int probe, int ms)
{
    constexpr int kLookAgainMs = 20;
    pollfd fds[3];
    nfds_t n = 0;
    if (probe >= 0)
        fds[n++] = {probe, POLLIN, 0};
    bool all_pidfds = true;
    for (auto [bit, fd] : {std::pair{SERVER, trial.server_fd}, std::pair{CLIENT, trial.client_fd}}) {
        if (!(trial.pending & bit))
            continue;
        if (fd >= 0)
            fds[n++] = {fd, POLLIN, 0};
        else
            all_pidfds = false;
    }
    if (stop_requested)
        return Woke::stop;
    int ready = poll(fds, n, all_pidfds ? ms : std::min(ms, kLookAgainMs));
    if (stop_requested)
        return Woke::stop;
    if (trial.collect_ended())
        return Woke::child;
    if (ready > 0 && probe >= 0 && fds[0].revents)
        return Woke::probe;
    return Woke::timeout;
}

// The countdown's steps: a wait never sleeps past the next whole second.
int until_next_second(int ms_left)
{
    return ms_left % 1000 + 1;
}

// The Linux console request for text mode, on the frame-buffer console when
// it is a device; anything else there (no node, a plain file) is left alone.
void console_to_text_mode()
{
    int fd = open(zel::root_path(kFrameBuffer).c_str(),
                  O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode))
        ioctl(fd, KDSETMODE, KD_TEXT);
    close(fd);
}

void signal_children(const Trial &trial, int sig)
{
    if (trial.pending & CLIENT)
        kill(trial.client, sig);
    if (trial.pending & SERVER)
        kill(trial.server, sig);
}

// Ends a trial: SIGTERM to the children still there, collect them, and
// SIGKILL whoever has not ended after the grace period, so that a wedged
// server cannot hold the tool (and the boot) forever. A stop request
// does not shorten the grace: the children get their chance to clean up.
void end_trial(Trial &trial, int grace_ms)
{
    signal_children(trial, SIGTERM);
    auto grace_end = Clock::now() + std::chrono::milliseconds(grace_ms);
    bool killed = false;
    while (trial.pending) {
        int left = ms_until(grace_end);
        if (left == 0 && !killed) {
            signal_children(trial, SIGKILL);
            killed = true;
        }
        stop_requested = 0; // a second termination: still wait for the children
        wait_step(trial, -1, killed ? 1000 : left);
    }
    console_to_text_mode();
}

const char *const kServerArgv[] = {"zetest_Xqor", "-nobanner", nullptr};
const char *const kClientArgv[] = {"zetest_Xcheck", nullptr};

// The children run system calls only between fork and exec. Their output
// goes to the trial's log when it is open.
[[noreturn]] void exec_program(const std::string &path, const char *const argv[], int log_fd)
{
    if (log_fd >= 0) {
        dup2(log_fd, STDOUT_FILENO);
        dup2(log_fd, STDERR_FILENO);
    }
    execv(path.c_str(), const_cast<char *const *>(argv));
    _exit(255);
}

// The readiness loop: up to `attempts` attempts of `attempt_wait_ms` each.
// Within an attempt the socket is tried every few milliseconds until a
// connection is made; a connection gets an X connection setup, and the
// server's first answer byte is awaited for the rest of the attempt.
// XOpenDisplay waits for the server's answer without a time limit, so a
// server that accepts connections but never answers (wedged while
// starting) would hold the tool, and the boot, for ever: it is asked only
// once the probe got an answer. The probe stays open until XOpenDisplay
// returned, so the server never loses its last client (and resets) in
// between. The server's end, and a stop request, end the loop at once.
bool wait_until_ready(Trial &trial, const std::string &socket_path, int &attempts, Clock::time_point trial_end)
{
    constexpr int kProbeEveryMs = 20;
    const zelcheck::TrialTimings &timings = *trial.timings;
    attempts = 0;
    while (attempts < timings.readiness_attempts) {
        ++attempts;
        auto attempt_end = Clock::now() + std::chrono::milliseconds(timings.attempt_wait_ms);
        int probe = -1;
        bool answered = false;
        int left;
        while (!answered && (left = ms_until(attempt_end)) > 0) {
            if (probe < 0)
                probe = send_setup(socket_path);
            trial.tick(ms_until(trial_end));
            int step = std::min(left, until_next_second(ms_until(trial_end)));
            Woke woke = wait_step(trial, probe, probe >= 0 ? step : std::min(step, kProbeEveryMs));
            if (woke == Woke::stop || (woke == Woke::child && !(trial.pending & SERVER))) {
                if (probe >= 0)
                    close(probe);
                return false;
            }
            answered = woke == Woke::probe;
        }
        bool ready = answered && waitforserver();
        if (probe >= 0)
            close(probe);
        if (ready)
            return true;
        // An answer that was no welcome: the rest of the attempt goes by.
        while ((left = ms_until(attempt_end)) > 0) {
            Woke woke = wait_step(trial, -1, left);
            if (woke == Woke::stop || (woke == Woke::child && !(trial.pending & SERVER)))
                return false;
        }
    }
    return false;
}

// Waits for the first of the two children to end, for the time allowed, or
// for a stop request.
void wait_for_client(Trial &trial, int allowance_ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(allowance_ms);
    while (trial.pending == (SERVER | CLIENT)) {
        int left = ms_until(end);
        trial.tick(left);
        if (left == 0 || wait_step(trial, -1, until_next_second(left)) == Woke::stop) {
            trial.last_pid = -1;
            return;
        }
    }
}

// The result of a trial from the last child that ended.
int judge(const Trial &trial)
{
    if (trial.last_pid != trial.client || !WIFEXITED(trial.last_status))
        return -1;
    int s = WEXITSTATUS(trial.last_status);
    return s > 127 ? 128 - s : s;
}

// How the trial ended, after wait_for_client.
zelcheck::TrialEnd ending(const Trial &trial, int result)
{
    using zelcheck::TrialEnd;
    if (stop_requested)
        return TrialEnd::stopped;
    if (trial.last_pid == trial.server)
        return TrialEnd::server_lost;
    if (trial.last_pid != trial.client)
        return TrialEnd::timed_out;
    if (!WIFEXITED(trial.last_status))
        return TrialEnd::client_killed;
    return result > 0 ? TrialEnd::confirmed : TrialEnd::not_confirmed;
}

// The trial running now, for a program that ends with exit in its middle
// (a terminal made smaller, a fatal error): its children are ended and
// collected on the way out, so that no server is left on the display.
struct RunningTrial {
    Trial *trial = nullptr;
    int grace_ms = 0;
    pid_t owner = -1;
} running;

void end_running_trial_at_exit()
{
    if (running.trial && getpid() == running.owner)
        end_trial(*running.trial, running.grace_ms);
    running.trial = nullptr;
}

// Marks `trial` as the running one while it lives.
class TrialRunning {
public:
    TrialRunning(Trial &trial, int grace_ms)
    {
        static const bool registered = std::atexit(end_running_trial_at_exit) == 0;
        (void)registered;
        running = {&trial, grace_ms, getpid()};
    }
    ~TrialRunning() { running.trial = nullptr; }
    TrialRunning(const TrialRunning &) = delete;
    TrialRunning &operator=(const TrialRunning &) = delete;
};

// The trial's log below the root: the previous trial's is kept once as
// ".old". An open descriptor, or -1 with errno set.
int open_trial_log()
{
    std::string dir = zel::root_path(zelcheck::kTrialLogDir);
    std::string log = zel::root_path(zelcheck::kTrialLog);
    // The directory and any parent missing (a fresh root) are made.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
        mkdir(dir.substr(0, slash).c_str(), 0755);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        return -1;
    if (rename(log.c_str(), zel::root_path(zelcheck::kTrialLogOld).c_str()) != 0 && errno != ENOENT)
        return -1;
    return open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
}

} // namespace

// ---------------------------------------------------------------- trial operations

int server_ready(void)
{
    auto socket_path = zel::display_socket();
    return socket_path && accepts_connections(*socket_path);
}

int waitforserver(void)
{
    auto name = zel::display_name();
    if (!name)
        return 0;
    xd = ondemand::open_display(name->c_str());
    return xd != nullptr;
}

namespace zelcheck {

// The trial display number, or nullopt (reported) when ZELCONFIG_DISPLAY
// holds something that is not one.
std::optional<std::string> trial_display()
{
    auto number = zel::display_number();
    if (!number)
        std::fprintf(stderr, "zelconfig: ZELCONFIG_DISPLAY=\"%s\" is not a display number\n",
                     std::getenv("ZELCONFIG_DISPLAY"));
    return number;
}

void stop_trial(void)
{
    stop_requested = 1;
}

void allow_trial(void)
{
    stop_requested = 0;
}

TrialOutcome run_trial(const TrialTimings &timings)
{
    TrialOutcome outcome;
    auto display = trial_display();
    if (!display) {
        outcome.end = TrialEnd::bad_display;
        return outcome;
    }
    if (server_ready()) {
        outcome.result = -100;
        outcome.end = TrialEnd::server_running;
        return outcome;
    }
    outcome.client_allowance_ms = timings.client_ms + (not_regular() ? timings.irregular_extra_ms : 0);

    std::string socket_path = *zel::display_socket();
    std::string server_program = zel::root_path(kServerProgram);
    std::string client_program = zel::root_path(kClientProgram);
    int log_fd = open_trial_log();
    outcome.log_errno = log_fd < 0 ? errno : 0;
    // Both children see the trial display: the stand-in server takes its
    // number from DISPLAY, which otherwise could be the administrator's own
    // X session while the tool watches the trial display's socket.
    setenv("DISPLAY", zel::display_name()->c_str(), 1);
    Trial trial;
    trial.timings = &timings;
    const TrialRunning marked(trial, timings.grace_ms);
    auto trial_end = Clock::now() + std::chrono::milliseconds(
                                        static_cast<long long>(timings.readiness_attempts) * timings.attempt_wait_ms +
                                        outcome.client_allowance_ms);
    pid_t tool = getpid();
    trial.server = fork();
    if (trial.server == 0) {
        end_with_tool(tool);
        remove_stale_socket(socket_path.c_str());
        exec_program(server_program, kServerArgv, log_fd);
    }
    outcome.server = trial.server;
    if (trial.server < 0) {
        outcome.end = TrialEnd::not_started;
        outcome.status = errno;
        if (log_fd >= 0)
            close(log_fd);
        return outcome;
    }
    trial.server_fd = pidfd_of(trial.server);
    trial.pending = SERVER;

    bool ready = wait_until_ready(trial, socket_path, outcome.attempts, trial_end);
    if (!ready || !server_ready()) {
        outcome.end = stop_requested              ? TrialEnd::stopped
                      : !(trial.pending & SERVER) ? TrialEnd::server_ended
                                                  : TrialEnd::server_not_ready;
        outcome.status = trial.last_status;
        end_trial(trial, timings.grace_ms);
        if (log_fd >= 0)
            close(log_fd);
        return outcome;
    }
    if (timings.on_ready)
        timings.on_ready();

    trial.client = fork();
    if (trial.client == 0) {
        end_with_tool(tool);
        while (!accepts_connections(socket_path))
            sleep_ms(timings.server_poll_ms);
        exec_program(client_program, kClientArgv, log_fd);
    }
    outcome.client = trial.client;
    if (log_fd >= 0)
        close(log_fd);
    if (trial.client < 0) {
        outcome.end = TrialEnd::not_started;
        outcome.status = errno;
        end_trial(trial, timings.grace_ms);
        return outcome;
    }
    trial.client_fd = pidfd_of(trial.client);
    trial.pending |= CLIENT;

    wait_for_client(trial, outcome.client_allowance_ms);
    outcome.result = judge(trial);
    outcome.end = ending(trial, outcome.result);
    outcome.status = trial.last_status;
    end_trial(trial, timings.grace_ms);
    return outcome;
}

} // namespace zelcheck

int chk_server(int, int)
{
    return zelcheck::run_trial(zelcheck::TrialTimings{}).result;
}
