// How soon the trial run notices that its X server accepts clients: from
// the moment the server first answers a connection (seen by this
// benchmark's own probe, which tries every millisecond) to the trial's
// finding it ready, and to the start of the test client, which the trial
// forks right after. Real Xvfb servers on a reserved display, the trial's
// own timings (30 attempts of 3 seconds); prints the median and the largest
// of the runs. It measures, it never fails.
#include "x_display.h"
#include "zel_test_support.h"
#include "trial.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 20;

long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Connects and sends an X connection setup; true once the server answered
// within `ms`.
bool server_answers(const std::string &socket_path, int ms)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answered = false;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        pollfd answer{fd, POLLIN, 0};
        answered = send(fd, setup, sizeof setup, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof setup) &&
                   poll(&answer, 1, ms) == 1;
    }
    if (fd >= 0)
        close(fd);
    return answered;
}

long long read_ns(const std::string &path)
{
    std::ifstream in(path);
    long long value = -1;
    in >> value;
    return value;
}

// One trial in a child process, as zelconfig runs it; the times (ns since
// the epoch) when the server first answered, when the trial found it ready
// and when the test client started.
struct Run {
    long long answered = -1, noticed = -1, client = -1;
};

Run one_trial(const zeltest::Sandbox &root, const std::string &display, const std::string &socket_path)
{
    Run run;
    pid_t tool = fork();
    if (tool == 0) {
        setenv("ZELCONFIG_ROOT", root.root().c_str(), 1);
        setenv("ZELCONFIG_DISPLAY", display.c_str(), 1);
        zelcheck::TrialTimings timings;
        timings.on_ready = [] {
            std::ofstream(std::string(std::getenv("ZELCONFIG_ROOT")) + "/noticed") << now_ns() << "\n";
        };
        _exit(zelcheck::run_trial(timings).result == 1 ? 0 : 1);
    }
    // The benchmark's own probe: every millisecond until the server answers.
    while (run.answered < 0) {
        if (server_answers(socket_path, 1))
            run.answered = now_ns();
        else if (waitpid(tool, nullptr, WNOHANG) == tool)
            return run; // the trial ended first: no figure
        else
            usleep(1000);
    }
    waitpid(tool, nullptr, 0);
    run.noticed = read_ns(root.path("/noticed"));
    run.client = read_ns(root.path("/client-start"));
    root.remove("/noticed");
    root.remove("/client-start");
    return run;
}

void report(const char *what, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%-44s no runs\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   largest %7.1f ms   (%zu runs)\n", what, ms[ms.size() / 2], ms.back(),
                ms.size());
}

} // namespace

int main()
{
    zeltest::Sandbox root(false);
    zeltest::ReservedDisplay display;
    root.write_file("/usr/velora/bin/Xqor",
                    "#!/bin/sh\nexec Xvfb \":$ZELCONFIG_DISPLAY\" -noreset -nolisten tcp -nolisten local "
                    "-screen 0 320x240x8 2>/dev/null\n",
                    0755);
    root.write_file("/usr/velora/lib/Xcheck",
                    "#!/bin/sh\ndate +%s%N > \"$ZELCONFIG_ROOT/client-start\"\nexit 1\n", 0755);
    std::vector<double> noticed, client;
    for (int i = 0; i < kRuns; ++i) {
        Run run = one_trial(root, display.number(), display.socket());
        if (run.answered < 0 || run.noticed < 0 || run.client < 0)
            continue;
        noticed.push_back((run.noticed - run.answered) / 1e6);
        client.push_back((run.client - run.answered) / 1e6);
    }
    std::printf("Trial readiness on Xvfb (30 attempts of 3 s each):\n");
    report("server answering -> trial finds it ready", noticed);
    report("server answering -> test client started", client);
    return 0;
}
