// The root password prompt of the boot check: each attempt runs in a reader
// child process, so that the password text never reaches zelconfig itself.
#include "passwd.h"

#include "bootcheck.h"
#include "ondemand.h"
#include "timed_wait.h"
#include "zel_root.h"

#include <crypt.h>
#include <fcntl.h>
#include <libintl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <pwd.h>
#include <shadow.h>
#include <string>
#include <vector>

// The timed waits of timed_wait.h.
using namespace zelcheck;

namespace {

// Process-wide state of the password reader, in the reader process only.
struct Reader {
    termios saved{}, modified{};
    bool saved_ok = false;
    int fd = 0;
    volatile sig_atomic_t d = 0; // the last character read, as the handler sees it
    volatile sig_atomic_t inputNotStarted = 0;
    volatile sig_atomic_t intrupt = 0, intruptParent = 0;
    // The whole password goes to the hash function, up to its own limit;
    // anything typed beyond it is read and dropped.
    char text[CRYPT_MAX_PASSPHRASE_SIZE + 1] = {};
};
Reader reader;

void restore_terminal()
{
    if (reader.saved_ok)
        tcsetattr(reader.fd, TCSANOW, &reader.saved);
}

void write_stderr(const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Reads the entry's line into reader.text; false when nothing was entered
// (Ctrl-d first, or the terminal went away: never loop on a closed input).
bool read_password_line()
{
    size_t length = 0;
    bool first = true;
    for (;;) {
        unsigned char ch;
        ssize_t n = read(reader.fd, &ch, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        reader.d = ch;
        if (first && ch == 4)
            return false;
        first = false;
        if (ch == '\n' || ch == '\r' || ch == 0xFF)
            return true;
        if (length < sizeof reader.text - 1)
            reader.text[length++] = static_cast<char>(ch);
    }
}

// The same time whatever the contents differ in; the length of a hash is no
// secret.
bool equal_in_constant_time(const char *a, const char *b)
{
    size_t length = std::strlen(a);
    if (length != std::strlen(b))
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool password_matches(const char *answer, const std::string &stored)
{
    auto data = std::make_unique<crypt_data>();
    const char *hash = ondemand::crypt_rn(answer, stored.c_str(), data.get(), sizeof *data);
    bool matches = hash && hash[0] != '*' && equal_in_constant_time(hash, stored.c_str());
    explicit_bzero(data.get(), sizeof *data);
    return matches;
}

// The reader process: prompt, read, compare; only its exit status leaves it.
[[noreturn]] void run_reader(const char *prompt, const std::string &stored)
{
    char *answer = getpass_(prompt);
    if (!answer)
        _exit(255);
    bool matches = password_matches(answer, stored);
    explicit_bzero(reader.text, sizeof reader.text);
    _exit(matches ? 0 : 1);
}

// One ':'-separated field of the line for `name` in a file of the root tree.
std::optional<std::string> account_field(const char *fixed_path, const char *name, size_t field)
{
    std::ifstream file(zel::root_path(fixed_path));
    std::string line, prefix = std::string(name) + ":";
    while (std::getline(file, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        size_t start = 0;
        for (size_t i = 0; i < field; ++i) {
            start = line.find(':', start);
            if (start == std::string::npos)
                return std::nullopt;
            ++start;
        }
        return line.substr(start, line.find(':', start) - start);
    }
    return std::nullopt;
}

// root's stored password hash; nullopt when its password or shadow entry
// cannot be read. Below a sandbox root the files are read directly, else
// the system's databases are asked.
std::optional<std::string> root_password_hash()
{
    if (!zel::root_dir().empty()) {
        if (!account_field("/etc/passwd", "root", 0))
            return std::nullopt;
        return account_field("/etc/shadow", "root", 1);
    }
    std::vector<char> buffer(1024);
    passwd pw, *pw_found = nullptr;
    while (getpwnam_r("root", &pw, buffer.data(), buffer.size(), &pw_found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!pw_found)
        return std::nullopt;
    spwd sp, *sp_found = nullptr;
    while (getspnam_r("root", &sp, buffer.data(), buffer.size(), &sp_found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!sp_found || !sp_found->sp_pwdp)
        return std::nullopt;
    return std::string(sp_found->sp_pwdp);
}

// The prompt's own state in zelconfig: the reader running now, and the
// terminal's modes from before the first prompt.
struct PromptState {
    volatile pid_t reader = -1;
    int fd = -1;
    termios saved{};
    bool saved_ok = false;
} prompt_state;

void restore_prompt_terminal()
{
    if (prompt_state.saved_ok)
        tcsetattr(prompt_state.fd, TCSANOW, &prompt_state.saved);
}

enum class Attempt { matched, retry, give_up };

// One prompt in its own reader process, limited to timings.entry_ms before
// the first key.
Attempt password_attempt(const char *prompt, const std::string &stored,
                         const zelcheck::PasswdTimings &timings)
{
    pid_t tool = getpid();
    pid_t child = fork();
    if (child == 0) {
        end_with_tool(tool); // SIGTERM: catchParent, as at the time limit
        run_reader(prompt, stored);
    }
    if (child < 0)
        return Attempt::give_up;
    prompt_state.reader = child;
    install_my_alarm();
    arm_alarm(timings.entry_ms);
    int status;
    pid_t got;
    while ((got = waitpid(child, &status, 0)) == -1 && errno == EINTR && !alarm_rang) {
    }
    cancel_alarm();
    if (got != child) {
        kill(child, SIGTERM);
        if (timings.after_limit)
            timings.after_limit();
        while ((got = waitpid(child, &status, 0)) == -1 && errno == EINTR) {
        }
        if (got != child) {
            prompt_state.reader = -1;
            return Attempt::give_up;
        }
    }
    prompt_state.reader = -1;
    // A reader ended by a signal could not give the terminal back itself.
    if (!WIFEXITED(status)) {
        restore_prompt_terminal();
        return Attempt::give_up;
    }
    auto s = static_cast<signed char>(WEXITSTATUS(status));
    return s == 0 ? Attempt::matched : s < 0 ? Attempt::give_up : Attempt::retry;
}

// While zelconfig asks for the password, keyboard interrupts (they go to the
// whole foreground process group) are ignored, as the reader ignores them,
// so that Ctrl-C neither ends the prompt nor leaves the reader behind. A
// hang-up or a termination of zelconfig ends the reader (it may be in the
// middle of a line, where it would wait on), gives the terminal its modes
// back and then does what it would have done.
class PromptSignals {
public:
    PromptSignals()
    {
        prompt_state.fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
        if (prompt_state.fd < 0)
            prompt_state.fd = 0;
        prompt_state.saved_ok = tcgetattr(prompt_state.fd, &prompt_state.saved) == 0;
        struct sigaction ignore {}, end {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        end.sa_handler = end_prompt;
        sigfillset(&end.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], kSignals[i] == SIGINT || kSignals[i] == SIGQUIT ? &ignore : &end, &before[i]);
    }
    ~PromptSignals()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &before[i], nullptr);
        if (prompt_state.fd > 0)
            close(prompt_state.fd);
        prompt_state.fd = -1;
    }
    PromptSignals(const PromptSignals &) = delete;
    PromptSignals &operator=(const PromptSignals &) = delete;

private:
    static void end_prompt(int sig)
    {
        if (prompt_state.reader > 0) {
            kill(prompt_state.reader, SIGKILL);
            while (waitpid(prompt_state.reader, nullptr, 0) == -1 && errno == EINTR) {
            }
        }
        restore_prompt_terminal();
        for (size_t i = 0; i < std::size(kSignals); ++i)
            if (kSignals[i] == sig)
                sigaction(sig, &before[i], nullptr);
        raise(sig);
    }

    static constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
    static inline struct sigaction before[std::size(kSignals)];
};

} // namespace

void catch_(int)
{
    reader.intrupt = reader.intrupt + 1;
}

namespace {

// The reader gives up: the terminal's modes back, a newline after the
// prompt, status 255.
[[noreturn]] void reader_gives_up()
{
    restore_terminal();
    write_stderr("\n");
    if (reader.fd != 0)
        close(reader.fd);
    _exit(255);
}

} // namespace

void catchParent(int)
{
    reader.intruptParent = reader.intruptParent + 1;
    if (reader.d == 0)
        reader.inputNotStarted = 1;
    if (!reader.inputNotStarted)
        return;
    reader_gives_up();
}

void hangup_reader(int)
{
    reader_gives_up();
}

char *getpass_(const char *prompt)
{
    reader.fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (reader.fd < 0)
        reader.fd = 0;
    reader.saved_ok = tcgetattr(reader.fd, &reader.saved) == 0;
    if (reader.saved_ok) {
        reader.modified = reader.saved;
        reader.modified.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL);
        reader.modified.c_cc[VMIN] = 1;
        reader.modified.c_cc[VTIME] = 0;
        tcsetattr(reader.fd, TCSANOW, &reader.modified);
    }

    // Ctrl-C and Ctrl-\ are counted and ignored: they must not end the
    // prompt, nor leave the terminal without echo. A hang-up gives up, with
    // the terminal's modes back.
    struct sigaction on_interrupt {}, on_term {}, on_hangup {}, old_int, old_quit, old_term, old_hup;
    on_interrupt.sa_handler = catch_;
    on_term.sa_handler = catchParent;
    on_hangup.sa_handler = hangup_reader;
    sigemptyset(&on_interrupt.sa_mask);
    sigemptyset(&on_term.sa_mask);
    sigemptyset(&on_hangup.sa_mask);
    sigaction(SIGINT, &on_interrupt, &old_int);
    sigaction(SIGQUIT, &on_interrupt, &old_quit);
    sigaction(SIGTERM, &on_term, &old_term);
    sigaction(SIGHUP, &on_hangup, &old_hup);
    reader.intrupt = 0;
    reader.intruptParent = 0;
    reader.inputNotStarted = 0;

    write_stderr(prompt);
    reader.d = 0;
    explicit_bzero(reader.text, sizeof reader.text);
    bool entered = read_password_line() && !reader.inputNotStarted;

    write_stderr("\n");
    restore_terminal();
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    if (reader.fd != 0)
        close(reader.fd);
    if (!entered) {
        explicit_bzero(reader.text, sizeof reader.text);
        return nullptr;
    }
    return reader.text;
}

namespace zelcheck {

int ask_for_passwd(const PasswdTimings &timings)
{
    if (!zelcheck::boot_marker_present())
        return 0;
    auto stored = root_password_hash();
    if (!stored)
        return -3;
    if (*stored == "*NP*")
        return -2;
    const char *prompt = dgettext("QVTX_INSTALL_TTYLIB",
        "\nWARNING!\n\nThe window system device configuration may be incomplete or incorrect.\n"
        "Enter the root password to run zelconfig, which will allow you to update\n"
        "and test the window system configuration.  If you enter Ctrl-d or do not\n"
        "know the root passwd, the startup process will proceed but the window\n"
        "system may not function properly.\n\nEnter root password: ");
    PromptSignals prompt_signals;
    for (;;) {
        switch (password_attempt(prompt, *stored, timings)) {
        case Attempt::matched:
            return 0;
        case Attempt::give_up:
            return -1;
        case Attempt::retry:
            sleep_ms(timings.pause_ms);
            break;
        }
    }
}

} // namespace zelcheck

int ask_for_passwd(void)
{
    return zelcheck::ask_for_passwd(zelcheck::PasswdTimings{});
}
