// How long `zelconfig -t` takes on an unchanged, tested system, where the
// boot check finds nothing to show, next to the start of a program that does
// nothing: both started the same way, in turns, in one run.
#include "bench_machine.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 300;

// One run: milliseconds from the start to the end, and of processor time
// the program used (user and system).
struct Timing {
    double wall = -1;
    double cpu = -1;
};

double milliseconds(const timeval &time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; }

// Starts `program` with stdin, stdout and stderr on /dev/null and waits for
// its end; negative times when it did not end with status 0.
Timing timed_run(const std::string &program, const std::vector<std::string> &args,
                 const std::vector<std::string> &env)
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &setting : env)
        envp.push_back(const_cast<char *>(setting.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);

    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = -1;
    rusage usage{};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

struct Runs {
    std::vector<double> wall, cpu;
    bool add(const Timing &timing)
    {
        wall.push_back(timing.wall);
        cpu.push_back(timing.cpu);
        return timing.wall >= 0;
    }
};

} // namespace

int main()
{
    zeltest::Sandbox box;
    bench::install_workstation(box);
    if (!bench::mark_configuration_tested(box)) {
        std::fprintf(stderr, "startup_bench: the boot check did not store the probed configuration\n");
        return 1;
    }
    zeltest::RunResult check = box.run(zeltest::kZelconfig, {"-t"});
    if (!check.exit.exited || check.exit.code != 0 || !check.out.empty()) {
        std::fprintf(stderr, "startup_bench: the boot check found something to show (status %d):\n%s%s\n",
                     check.exit.code, check.out.c_str(), check.err.c_str());
        return 1;
    }

    const std::string zelconfig = box.path(zeltest::kZelconfig);
    Runs boot_check, trivial;
    for (int i = 0; i < kRuns; i++) {
        if (!boot_check.add(timed_run(zelconfig, {"-t"}, box.env())) ||
            !trivial.add(timed_run(TRIVIAL_PROGRAM, {}, box.env()))) {
            std::fprintf(stderr, "startup_bench: a run failed\n");
            return 1;
        }
    }
    double wall = bench::median(boot_check.wall), wall_base = bench::median(trivial.wall);
    double cpu = bench::median(boot_check.cpu), cpu_base = bench::median(trivial.cpu);
    std::printf("boot check: zelconfig -t on an unchanged, tested system %.2f ms (processor %.2f ms); a trivial "
                "C program %.2f ms (processor %.2f ms); medians of %d runs each, in turns; ratio %.2f "
                "(processor %.2f; goal: at most 3)\n",
                wall, cpu, wall_base, cpu_base, kRuns, wall / wall_base, cpu / cpu_base);
}
