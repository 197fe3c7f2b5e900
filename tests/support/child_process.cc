/*
 * Prepares and ends the child processes that the tests start. One part finds out whether a process
 * can become root in a user namespace of its own, by trying it in a throwaway child. Another
 * builds the environment and the null-terminated string arrays that an exec call takes. The last
 * waits for a child up to a deadline, kills its process group when that passes, and turns the wait
 * status into an ExitStatus.
 */
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zeltest::detail {

namespace {

std::string variable_name(const std::string &entry)
{
    return entry.substr(0, entry.find('='));
}

bool dropped_from_parent(const std::string &name)
{
    // Settings from the caller's shell must not steer the program under test; LINES and COLUMNS
    // would override the terminal size that curses finds.
    return name.rfind("ZELCONFIG_", 0) == 0 || name == "LINES" || name == "COLUMNS";
}

} // namespace

namespace {

bool write_proc_file(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel accepts an id map only as a single write, so a short write counts as failure and
    // is not continued.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

} // namespace

// The ids are read here, before enter(), because inside a new namespace without a map geteuid() no
// longer gives the caller's id. User 1000 gets "0 1000 1": root inside is 1000 outside, for one
// id.
RootMapping::RootMapping()
    : needed_(geteuid() != 0), uid_map_("0 " + std::to_string(geteuid()) + " 1\n"),
      gid_map_("0 " + std::to_string(getegid()) + " 1\n")
{
}

bool RootMapping::enter() const
{
    // A process that may not call setgroups may map its group.
    return unshare(CLONE_NEWUSER) == 0 && write_proc_file("/proc/self/setgroups", "deny") &&
           write_proc_file("/proc/self/uid_map", uid_map_) && write_proc_file("/proc/self/gid_map", gid_map_);
}

std::string root_unavailable()
{
    // Entering a namespace cannot be undone, so a child tries it, once per process; an empty
    // reason means root is available.
    static const std::string reason = [] {
        RootMapping mapping;
        if (!mapping.needed())
            return std::string();
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return std::string("pipe: ") + std::strerror(errno);
        pid_t pid = fork();
        if (pid == 0) {
            int error = mapping.enter() ? 0 : errno;
            if (write(report[1], &error, sizeof error) != sizeof error)
                _exit(1);
            _exit(0);
        }
        // With the parent's write end closed, read() returns 0 instead of blocking when the child
        // dies without reporting.
        close(report[1]);
        int error = -1;
        bool reported = pid > 0 && read(report[0], &error, sizeof error) == sizeof error;
        close(report[0]);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        if (reported && error == 0)
            return std::string();
        return std::string("the tests run as an ordinary user and cannot make a user namespace mapped to root "
                           "(unshare --map-root-user): ") +
               (reported ? std::strerror(error) : "no answer from the child");
    }();
    return reason;
}

std::vector<std::string> child_environment(const std::vector<std::string> &settings)
{
    std::vector<std::string> env;
    auto is_set = [&](const std::string &name) {
        return std::any_of(settings.begin(), settings.end(),
                           [&](const std::string &s) { return variable_name(s) == name; });
    };
    for (char **entry = environ; *entry; ++entry) {
        std::string name = variable_name(*entry);
        if (!dropped_from_parent(name) && !is_set(name))
            env.emplace_back(*entry);
    }
    for (const std::string &setting : settings) {
        std::string name = variable_name(setting);
        // Inherited entries of this name are already left out; this drops an earlier setting, so
        // of "A=1" and "A=2" the last wins.
        std::erase_if(env, [&](const std::string &e) { return variable_name(e) == name; });
        env.push_back(setting);
    }
    return env;
}

CStrings::CStrings(const std::vector<std::string> &strings) : storage_(strings)
{
    for (std::string &s : storage_)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
}

int remaining_ms(Clock::time_point end)
{
    // Never negative, since poll() would take that as no time limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int open_pidfd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

ExitStatus decode_status(int status)
{
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

ExitStatus wait_child(pid_t pid, Clock::time_point end)
{
    int pidfd = open_pidfd(pid);
    if (pidfd < 0)
        throw std::runtime_error("pidfd_open failed");
    pollfd exit_event{pidfd, POLLIN, 0};
    int ready;
    do
        ready = poll(&exit_event, 1, remaining_ms(end));
    while (ready < 0 && errno == EINTR);
    close(pidfd);
    bool timed_out = ready == 0;
    // The negative pid addresses the whole group, so the child must lead its own. It is not yet
    // reaped, so its pid cannot have been reused.
    if (timed_out)
        kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ExitStatus result = decode_status(status);
    result.timed_out = timed_out;
    return result;
}

} // namespace zeltest::detail
