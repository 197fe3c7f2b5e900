// Display reservation and the host's X tools for tests.
#include "x_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zeltest {

namespace {

// The zeroed address leaves sun_path[0] as NUL, which puts the name in Linux's abstract namespace,
// so no file appears. The name is copied without a length check and must fit in sun_path after
// that NUL.
bool bind_abstract(int fd, const std::string &name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length is part of an abstract name: "/tmp/.X11-unix/X20" gives 2 + 1 + 18 = 21. Passing
    // sizeof address would bind a different name, padded with NULs.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

ReservedDisplay::ReservedDisplay()
{
    for (int n = 20; n < 3000 && fd_ < 0; ++n) {
        const std::string number = std::to_string(n);
        const std::string socket_file = "/tmp/.X11-unix/X" + number;
        if (exists("/tmp/.X" + number + "-lock") || exists(socket_file))
            continue;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The bind decides who owns the number: it fails if another process holds the name, even
        // when both saw no files above.
        if (fd >= 0 && bind_abstract(fd, socket_file)) {
            fd_ = fd;
            number_ = number;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    if (fd_ < 0)
        ADD_FAILURE() << "no free display number";
}

ReservedDisplay::~ReservedDisplay()
{
    if (fd_ < 0)
        return;
    // Unlinked while the name is still held, so the file cannot belong to the number's next owner.
    unlink(socket().c_str());
    close(fd_);
}

std::optional<std::string> x_tool(const std::string &display, const std::vector<std::string> &argv)
{
    // Everything the child uses is built before fork.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    std::string display_setting = "DISPLAY=:" + display;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the program; the copy dup2 makes on descriptor 1
    // lacks the flag and survives.
    if (argv.empty() || pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        putenv(display_setting.data());
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers inherited from the test process.
        _exit(127);
    }
    // While the parent held this end open, the read loop below would never see end of file.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    // Reading comes before waitpid, since a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

std::optional<std::string> wait_for_window(const std::string &display, const std::string &name)
{
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        auto found = x_tool(display, {"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"});
        // With several matches, only the first line's id is returned.
        if (found && !found->empty())
            return found->substr(0, found->find('\n'));
        std::this_thread::sleep_for(50ms); // polling for the window, not waiting for time
    }
    return std::nullopt;
}

} // namespace zeltest
