#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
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
    return name.rfind("ZELCONFIG_", 0) == 0 || name == "LINES" || name == "COLUMNS";
}

} // namespace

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
