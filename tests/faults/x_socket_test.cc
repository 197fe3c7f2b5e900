// A hostile X socket directory: at the trial display's socket name
// ("/tmp/.X11-unix/X<n>", outside any sandbox root) a planted symbolic link,
// a hard link to a root-owned file, a FIFO and a directory owned by another
// user. The trial removes what it takes for a crashed server's socket: a
// planted name may go, but nothing is followed or written through, and the
// trial ends.
#include "planted.h"
#include "x_display.h"
#include "trial.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char *const kVictimContent = "root's own file\n";

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path &path, const std::string &content, fs::perms perms = fs::perms::owner_read)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, perms | fs::perms::owner_read | fs::perms::owner_write);
}

// Runs the trial in a child process with the sandbox root and display set;
// false when it has not ended within the deadline (it is then killed).
bool trial_ends(const std::string &root, const std::string &display)
{
    sigset_t child, previous;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &previous);
    pid_t pid = fork();
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        setenv("ZELCONFIG_ROOT", root.c_str(), 1);
        setenv("ZELCONFIG_DISPLAY", display.c_str(), 1);
        zelcheck::TrialTimings timings;
        timings.readiness_attempts = 3;
        timings.attempt_wait_ms = 100;
        timings.client_ms = 1000;
        timings.server_poll_ms = 20;
        timings.grace_ms = 200;
        zelcheck::run_trial(timings);
        _exit(0);
    }
    struct timespec deadline = {20, 0};
    bool ended = sigtimedwait(&child, nullptr, &deadline) == SIGCHLD;
    if (!ended)
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ended;
}

TEST(HostileXSocket, PlantedNamesAreNotFollowed)
{
    if (mkdir("/tmp/.X11-unix", 0) == 0)
        chmod("/tmp/.X11-unix", 01777); // as X servers make it, whatever the umask
    for (const planted::KindName &kind : planted::kKinds) {
        SCOPED_TRACE(kind.name);
        // The victims lie in /tmp, on the socket directory's file system,
        // so that a hard link can reach them.
        char pattern[] = "/tmp/zel-xsocket.XXXXXX";
        if (!mkdtemp(pattern) || access("/tmp/.X11-unix", W_OK) != 0)
            GTEST_SKIP() << "/tmp or its X socket directory cannot be written: " << std::strerror(errno);
        const fs::path root = pattern;
        write_file(root / "victim", kVictimContent);
        fs::create_directories(root / "victim-dir");
        write_file(root / "usr/velora/bin/Xqor", "#!/bin/sh\nexit 1\n", fs::perms::owner_exec);
        zeltest::ReservedDisplay display;
        const std::string socket = display.socket();
        planted::plant(socket, kind.kind, root / "victim", root / "victim");

        EXPECT_TRUE(trial_ends(root, display.number()));
        EXPECT_EQ(read_file(root / "victim"), kVictimContent);
        EXPECT_TRUE(fs::is_empty(root / "victim-dir"));
        // The trial took the name for a crashed server's socket: it went,
        // and a directory stayed empty.
        if (kind.kind == planted::Kind::directory) {
            EXPECT_TRUE(fs::is_empty(socket)) << "something was made in a planted directory";
        } else {
            struct stat st;
            EXPECT_NE(lstat(socket.c_str(), &st), 0) << "the trial never reached the socket name";
        }
        std::error_code ignored;
        fs::remove_all(socket, ignored);
        fs::remove_all(root, ignored);
    }
}

} // namespace
