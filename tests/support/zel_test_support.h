// Test support for end-to-end and screen tests: sandbox roots built from the
// staged install tree, the real programs run in them, the system-command
// stand-in, and a pseudo-terminal read back through a libvterm screen. A
// display number for one test and the host's X tools: x_display.h.
//
// Link `zel_test_support`; register the test program with
// zel_add_e2e_tests(target) (tests/support/ZelTestSupport.cmake), which makes
// the tests wait for the staged tree (ctest fixture `staged_root`). Nothing
// here sleeps for a fixed time: every wait ends on an event or fails the test
// at its deadline.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace zeltest {

using std::chrono::milliseconds;

// Paths of the installed system that the tests reach (the program's follows
// the install prefix), and the line `zelconfig` prints when nothing needs
// configuring.
inline constexpr const char *kZelconfig = ZEL_INSTALLED_ZELCONFIG;
inline constexpr const char *kVLconfig = "/etc/velora/server/etc/VLconfig";
inline constexpr const char *kProbeModule = "/usr/velora/platform/i386/config/modules/probe/devprober.so";
inline constexpr const char *kCatalogModule = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";
inline constexpr const char *kAllConfigured = "All devices are configured...\n";

// How a program ended. `code` is the exit status (0..255) when it exited;
// `signal` the signal that killed it; `timed_out` when the deadline killed it.
struct ExitStatus {
    bool exited = false;
    int code = -1;
    int signal = 0;
    bool timed_out = false;
};

struct RunResult {
    ExitStatus exit;
    std::string out; // standard output
    std::string err; // standard error
};

struct RunOptions {
    std::vector<std::string> env;       // "NAME=value", added after the sandbox's own settings
    std::optional<uid_t> uid;           // run as this user (and its group 65534) instead of root; tests
                                        // that are not root themselves run it as their own user
    std::string stdin_text;             // written to standard input, which then ends
    milliseconds deadline{20000};       // killed (process group) and timed_out set after this
    std::optional<mode_t> umask;        // the file creation mask it starts with (else the test's)
};

// One call of the command stand-in, read back from the sandbox's log.
struct CommandCall {
    std::string path;              // the fixed path it was invoked as, e.g. "/usr/bin/rm"
    std::vector<std::string> args; // argv[1..]
};

// A temporary root tree: mkdtemp, filled from the staged install tree (unless
// `staged` is false), removed with everything below it at destruction. Mode
// 0755 so that a program run as another user can reach its files. Paths given
// to the methods are the system's fixed paths ("/etc/defaultkb").
class Sandbox {
public:
    explicit Sandbox(bool staged = true);
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    const std::string &root() const { return root_; }
    std::string path(std::string_view fixed) const; // root + fixed

    // File helpers; parent directories are created as needed. write_file
    // replaces the file (never writes through a link into the staged tree).
    void write_file(std::string_view fixed, std::string_view content, mode_t mode = 0644) const;
    std::string read_file(std::string_view fixed) const; // fails the test when unreadable
    bool exists(std::string_view fixed) const;           // lstat: links count too
    void make_dir(std::string_view fixed, mode_t mode = 0755) const;
    void remove(std::string_view fixed) const;           // file or tree; absent is fine
    // Width and height of the PNG file at `fixed`, from its header; (0, 0)
    // when there is none.
    std::pair<int, int> png_size(std::string_view fixed) const;

    // The environment every run gets: ZELCONFIG_ROOT=<root>,
    // ASAN_OPTIONS=detect_leaks=0 (the program keeps its records until exit)
    // and ZELCONFIG_DISPLAY=none, so that a trial run fails instead of
    // reaching display 0 unless the test passes its own free display number
    // (RunOptions::env / PtyOptions::env entries win).
    std::vector<std::string> env() const;

    // Runs the program at the fixed path `program` (e.g. kZelconfig)
    // with args in a new session without controlling terminal; stdout and
    // stderr captured. It runs as root: tests run as an ordinary user run it
    // in a user namespace in which they are root.
    RunResult run(std::string_view program, const std::vector<std::string> &args,
                  const RunOptions &options = {}) const;

    // Command stand-in: install_command copies it to the fixed path (e.g.
    // "/usr/sbin/eeprom"); set_command_status/set_command_output make later
    // calls of that command exit with `status` / print `text`. commands()
    // returns every call so far in order.
    void install_command(std::string_view fixed) const;
    void set_command_status(std::string_view fixed, int status) const;
    void set_command_output(std::string_view fixed, std::string_view text) const;
    std::vector<CommandCall> commands() const;

private:
    std::string root_;
};

// A private terminfo directory (for TERMINFO) holding two test entries
// compiled from xterm-256color: "xterm-nokf4" without kf4, and
// "xterm-nofkeys" without any function key. Made once per test program.
const std::string &test_terminfo_dir();

struct PtyOptions {
    int rows = 24;
    int cols = 80;
    std::string term = "xterm-256color";
    std::vector<std::string> env;       // "NAME=value", e.g. Sandbox::env() and TERMINFO=...
    milliseconds deadline{20000};       // each wait fails the test after this
};

// One screen cell. Colours: -1 the terminal default, 0..255 an indexed
// colour, -2 a direct RGB colour.
struct Cell {
    std::string text; // UTF-8 of the cell, "" for an empty cell
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
};

// A program on the slave side of a pseudo-terminal (its controlling terminal
// and standard input, output and error), its output held by a libvterm screen.
// The program's session counts as one: the processes it starts on the
// terminal (a password reader, a shell) are waited for with it. It runs as
// root, as Sandbox::run's programs do.
class PtyScreen {
public:
    PtyScreen(const std::string &program, const std::vector<std::string> &args, const PtyOptions &options = {});
    ~PtyScreen(); // kills the program's process group if it still runs
    PtyScreen(const PtyScreen &) = delete;
    PtyScreen &operator=(const PtyScreen &) = delete;

    pid_t pid() const { return pid_; }

    // Screen read-back (0-based rows and columns).
    std::string row_text(int row) const;  // the row's characters, trailing blanks removed
    std::string text() const;             // all rows joined with '\n'
    Cell cell(int row, int col) const;
    std::pair<int, int> cursor() const;   // (row, col)
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Sends bytes as typed keys ("\r", "\x1b[12~" for F2, ...); the next
    // wait_for_input waits until the program has read them.
    void send(std::string_view keys);
    // Changes the window size and signals the program (TIOCSWINSZ sends SIGWINCH).
    void resize(int rows, int cols);

    // What a wait ended on.
    enum class Waited { input, exit, deadline };
    // Waits until the program is blocked reading its terminal with all it
    // wrote on the screen, or has ended (output drained), or the deadline
    // passed. Reports nothing itself.
    Waited wait();
    // wait() == Waited::input; otherwise a test failure showing the screen.
    bool wait_for_input();
    // Waits until the screen shows `part`, whatever the program does
    // meanwhile (a trial run); otherwise a test failure showing the screen.
    bool wait_for_text(const std::string &part);
    // Waits for the program to end, draining its output; kills it and sets
    // timed_out at the deadline.
    ExitStatus wait_exit();
    // The terminal reads whole lines with echo (canonical mode), as a shell
    // expects it after the program ended.
    bool line_mode() const;
    // The terminal's modes in the form of `stty -g`: as they are now, and
    // as the terminal had them before the program started.
    std::string modes() const;
    const std::string &modes_at_start() const { return modes_at_start_; }

private:
    bool drain();          // reads what is pending; true when something was read
    bool blocked_on_input() const;
    bool input_consumed();  // the keys sent last have been read (or cannot be yet)
    bool reap(int flags);  // waitpid; true once the status is known

    int master_ = -1;
    int slave_ = -1;           // kept open to see the program's unread input
    std::string modes_at_start_;
    // Read system calls per process of the session when keys were sent and
    // not yet read; empty when nothing is pending.
    std::map<pid_t, long> reads_at_send_;
    bool keys_pending_ = false;
    pid_t pid_ = -1;
    int rows_, cols_;
    milliseconds deadline_;
    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
    std::optional<ExitStatus> status_;
};

} // namespace zeltest
