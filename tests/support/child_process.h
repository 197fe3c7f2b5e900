// Pieces shared by the sandbox runner and the pseudo-terminal: the child's
// environment, its argument vector kept alive across fork, and the wait for
// its end with a deadline.
#pragma once

#include "zel_test_support.h"

#include <chrono>
#include <string>
#include <vector>

namespace zeltest::detail {

using Clock = std::chrono::steady_clock;

// The test's own environment without the system's settings (and LINES,
// COLUMNS), plus `settings` ("NAME=value"), later entries winning.
std::vector<std::string> child_environment(const std::vector<std::string> &settings);

// NULL-terminated char* views of strings, built before fork so that the child
// only calls async-signal-safe functions.
struct CStrings {
    explicit CStrings(const std::vector<std::string> &strings);
    std::vector<char *> pointers;

private:
    std::vector<std::string> storage_;
};

// The super-user for the programs a test runs, when the tests run as an
// ordinary user (a package build does): the child enters a user namespace in
// which that user is root, as `unshare --map-root-user` does. The maps are
// written before fork; enter() only makes system calls.
class RootMapping {
public:
    RootMapping();
    // True when the tests do not run as root and the child must enter it.
    bool needed() const { return needed_; }
    // In the child: true once it is root in its namespace.
    bool enter() const;

private:
    bool needed_;
    std::string uid_map_, gid_map_;
};

// Why the programs cannot run as root here ("" when they can): neither are
// the tests root nor can they make a user namespace.
std::string root_unavailable();

// Milliseconds left until `end`, at least 0 (for poll).
int remaining_ms(Clock::time_point end);

// A descriptor that polls readable once the child `pid` has ended.
int open_pidfd(pid_t pid);

// Decodes a waitpid status.
ExitStatus decode_status(int status);

// Waits for the child `pid` until `end`; at the deadline kills its process
// group and reports timed_out.
ExitStatus wait_child(pid_t pid, Clock::time_point end);

} // namespace zeltest::detail
