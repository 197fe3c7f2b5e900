// Test helper: the standard output of a program run with an argument vector
// (no shell), after it ended.
#pragma once

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace devprober::test {

inline std::string program_output(const std::vector<std::string> &args)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    // The spawn call finds the end of the vector by this null pointer; the other pointers borrow
    // from `args`.
    argv.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading, or read() would never report end of file.
    close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(out[0]);
    // Waiting comes after draining the pipe, since a child blocked on a full pipe could not exit.
    // A failed spawn leaves no child to wait for.
    if (spawned == 0)
        waitpid(pid, nullptr, 0);
    return output;
}

} // namespace devprober::test
