// Test fixtures of the trial run and the boot check: a temporary root tree,
// a separately started X server, and a "tool process" that runs one
// operation the way zelconfig would (its own process, so that the trial's
// wait() sees only the trial's children).
#pragma once

#include "bootcheck.h"
#include "passwd.h"
#include "root_fs.h"
#include "trial.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace zelcheck::testing {

// The test's own root tree: the test support's sandbox without the staged
// install tree.
class TempRoot : public zeltest::Sandbox {
public:
    TempRoot() : Sandbox(false) {}
};

// Xvfb on a display it picked free itself (-displayfd), for a test that
// needs a server already running.
class RunningXvfb {
public:
    RunningXvfb()
    {
        // Close-on-exec, so that no other child of this process holds the
        // write end and keeps the read below from seeing Xvfb's end.
        int pipe_fds[2];
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            if (pipe_fds[1] == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(pipe_fds[1], 3);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            // -noreset: another test's Xvfb looking for a free number
            // connects to this one to see that it is taken; its leaving as
            // the last client would reset the server and drop the test's
            // own client in the middle of its connection set-up.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
                   "640x480x8", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(pipe_fds[1]);
        // Xvfb writes the number and the newline separately, and takes a
        // write that fails as fatal: the read end stays open until the
        // whole line is in.
        std::string line;
        char c;
        for (;;) {
            ssize_t n = read(pipe_fds[0], &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                break;
            line += c;
        }
        close(pipe_fds[0]);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            number_ = line;
        else
            ADD_FAILURE() << "Xvfb -displayfd reported no display";
    }
    ~RunningXvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningXvfb(const RunningXvfb &) = delete;
    RunningXvfb &operator=(const RunningXvfb &) = delete;

    const std::string &number() const { return number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// What the tool process reports back.
struct ToolReport {
    int value = -999;            // what the operation returned (or the exit status)
    TrialOutcome outcome;        // for trials
    bool children_left = false;  // children not collected when it returned
    long elapsed_ms = 0;
    bool exited = false;         // the operation ended the process itself
};

// Runs `operation` in a child process with ZELCONFIG_ROOT and
// ZELCONFIG_DISPLAY set, the way zelconfig's own process runs it; the test
// goes on meanwhile (playing the user) until finish().
class ToolProcess {
public:
    ToolProcess(const std::string &root, const std::string &display,
                const std::function<void(ToolReport &)> &operation)
    {
        // Close-on-exec: the programs the operation starts must not hold
        // the report open after the tool process ended.
        int pipe_fds[2];
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(pipe_fds[0]);
            setenv("ZELCONFIG_ROOT", root.c_str(), 1);
            setenv("ZELCONFIG_DISPLAY", display.c_str(), 1);
            ToolReport report;
            auto start = std::chrono::steady_clock::now();
            operation(report);
            report.elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start).count();
            report.children_left = !(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
            if (write(pipe_fds[1], &report, sizeof report) != sizeof report)
                _exit(2);
            _exit(0);
        }
        close(pipe_fds[1]);
        report_fd_ = pipe_fds[0];
    }
    ~ToolProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (report_fd_ >= 0)
            close(report_fd_);
    }
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    // The report once the operation returned; `exited` when it ended the
    // process itself instead, with its exit status as the value.
    ToolReport finish()
    {
        ToolReport report;
        ssize_t n = read(report_fd_, &report, sizeof report);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (n != sizeof report) {
            report = ToolReport{};
            report.exited = true;
            report.value = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        return report;
    }

private:
    pid_t pid_ = -1;
    int report_fd_ = -1;
};

inline ToolReport in_tool_process(const std::string &root, const std::string &display,
                                  const std::function<void(ToolReport &)> &operation)
{
    return ToolProcess(root, display, operation).finish();
}

} // namespace zelcheck::testing
