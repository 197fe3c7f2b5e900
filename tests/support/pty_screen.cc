// A program on a pseudo-terminal, its output held by a libvterm screen.
//
// "Blocked for input" is read from /proc: the process sleeps (state 'S') in a
// read of a descriptor that is the terminal's slave side, in a poll whose
// descriptors include it, or in select, or, where the system call is not
// readable, its wait channel is the terminal read. Once it blocks, a
// non-blocking read of the master that finds nothing has flushed the
// terminal's pending buffers, so the screen is complete. After keys were
// sent, the program must also have read since (its read-call count in
// /proc/<pid>/io grew) and left no complete input unread, unless the keys
// cannot wake it (a partial line on a terminal in canonical mode).
#include "child_process.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

namespace zeltest {

using namespace detail;

namespace {

std::string read_proc(pid_t pid, const char *what)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProcessStat {
    char state = '?';
    pid_t session = -1;
};

ProcessStat process_stat(pid_t pid)
{
    std::string stat = read_proc(pid, "stat");
    size_t paren = stat.rfind(')'); // the command name may hold spaces
    ProcessStat result;
    if (paren == std::string::npos)
        return result;
    std::istringstream fields(stat.substr(paren + 2));
    pid_t parent, group;
    fields >> result.state >> parent >> group >> result.session;
    return result;
}

// The live processes of the session `leader` leads.
std::vector<pid_t> session_processes(pid_t leader)
{
    std::vector<pid_t> members;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = std::stoi(name);
        ProcessStat stat = process_stat(pid);
        if (stat.session == leader && stat.state != 'Z' && stat.state != 'X')
            members.push_back(pid);
    }
    return members;
}

long read_calls(pid_t pid)
{
    std::istringstream io(read_proc(pid, "io"));
    std::string key;
    long value;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

bool is_terminal_fd(pid_t pid, long fd)
{
    char target[256];
    std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strncmp(target, "/dev/pts/", 9) == 0 || std::strcmp(target, "/dev/tty") == 0;
}

std::string utf8(uint32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

int colour_index(const VTermColor &colour, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return colour.indexed.idx;
    return -2;
}

// Answers of the emulator (cursor position reports, ...) go back to the program.
void write_to_program(const char *bytes, size_t len, void *user)
{
    int master = *static_cast<int *>(user);
    while (len > 0) {
        ssize_t n = write(master, bytes, len);
        if (n <= 0)
            return;
        bytes += n;
        len -= n;
    }
}

} // namespace

PtyScreen::PtyScreen(const std::string &program, const std::vector<std::string> &args, const PtyOptions &options)
    : rows_(options.rows), cols_(options.cols), deadline_(options.deadline)
{
    std::vector<std::string> settings{"TERM=" + options.term};
    settings.insert(settings.end(), options.env.begin(), options.env.end());
    CStrings envp(child_environment(settings));
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    CStrings argv(argv_strings);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    modes_at_start_ = modes();
    RootMapping root;
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        close(master_);
        if (login_tty(slave_) != 0)
            _exit(127);
        if (root.needed() && !root.enter())
            _exit(126);
        execve(program.c_str(), argv.pointers.data(), envp.pointers.data());
        _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);

    // The emulator is at least 1x1 even for a terminal that reports 0x0.
    vt_ = vterm_new(rows_ > 0 ? rows_ : 1, cols_ > 0 ? cols_ : 1);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, write_to_program, &master_);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

PtyScreen::~PtyScreen()
{
    if (!status_) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        reap(0);
    }
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
    if (vt_)
        vterm_free(vt_);
}

bool PtyScreen::drain()
{
    bool got = false;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            vterm_input_write(vt_, buffer, n);
            got = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return got; // EAGAIN: nothing pending; EIO: the slave side is closed
        }
    }
}

// Whether the poll array of `count` entries at `address` in the process
// holds the terminal. A process whose memory cannot be read counts as
// polling it.
bool polls_terminal(pid_t pid, unsigned long address, unsigned long count)
{
    constexpr unsigned long kMost = 64;
    std::vector<pollfd> fds(std::min(count, kMost));
    int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return true;
    ssize_t size = static_cast<ssize_t>(fds.size() * sizeof(pollfd));
    bool got = pread(mem, fds.data(), static_cast<size_t>(size), static_cast<off_t>(address)) == size;
    close(mem);
    if (!got)
        return true;
    for (const pollfd &p : fds)
        if (p.fd >= 0 && is_terminal_fd(pid, p.fd))
            return true;
    return false;
}

// A process sleeping in a read of the terminal, in a poll that includes it
// (a program that polls only its children or sockets, as during a trial
// run, does not wait for keys), or in select.
bool waits_on_terminal(pid_t pid)
{
    std::istringstream syscall_line(read_proc(pid, "syscall"));
    long number = -1;
    std::string first_hex, second_hex;
    if (syscall_line >> number >> first_hex >> second_hex) {
        unsigned long first = std::strtoul(first_hex.c_str(), nullptr, 16);
        switch (number) {
        case SYS_read:
        case SYS_readv:
            return is_terminal_fd(pid, static_cast<long>(first));
        case SYS_poll:
        case SYS_ppoll:
            return polls_terminal(pid, first, std::strtoul(second_hex.c_str(), nullptr, 16));
        case SYS_select:
        case SYS_pselect6:
            return true;
        default:
            return false;
        }
    }
    std::string wchan = read_proc(pid, "wchan");
    return wchan == "n_tty_read" || wchan == "wait_woken" || wchan == "do_select" ||
           wchan == "poll_schedule_timeout" || wchan == "do_sys_poll";
}

// Every process of the session sleeps and one of them waits on the terminal.
bool PtyScreen::blocked_on_input() const
{
    bool reader = false;
    for (pid_t pid : session_processes(pid_)) {
        if (process_stat(pid).state != 'S')
            return false;
        reader = reader || waits_on_terminal(pid);
    }
    return reader;
}

// A read completed since the keys were sent, so they had reached the
// terminal's input queue; checked before that queue, so that a key still on
// its way to the queue is not taken for one already read.
bool PtyScreen::input_consumed()
{
    if (!keys_pending_)
        return true;
    bool read_since_send = false;
    for (pid_t pid : session_processes(pid_)) {
        auto before = reads_at_send_.find(pid);
        read_since_send = read_since_send ||
                          read_calls(pid) > (before == reads_at_send_.end() ? 0 : before->second);
    }
    if (!read_since_send)
        return false;
    int unread = 0;
    if (ioctl(slave_, FIONREAD, &unread) == 0 && unread > 0)
        return false;
    keys_pending_ = false;
    return true;
}

bool PtyScreen::reap(int flags)
{
    if (status_)
        return true;
    int status = 0;
    pid_t done = waitpid(pid_, &status, flags);
    if (done == pid_)
        status_ = decode_status(status);
    return status_.has_value();
}

PtyScreen::Waited PtyScreen::wait()
{
    auto end = Clock::now() + deadline_;
    while (remaining_ms(end) > 0) {
        drain();
        if (reap(WNOHANG)) {
            drain();
            return Waited::exit;
        }
        // The program is seen blocked only after it has taken the keys; what
        // it wrote before blocking is then all in the terminal, and a drain
        // that finds nothing proves the screen is complete.
        if (input_consumed() && blocked_on_input() && !drain())
            return Waited::input;
        pollfd output{master_, POLLIN, 0};
        poll(&output, 1, std::min(remaining_ms(end), 20));
    }
    drain();
    return Waited::deadline;
}

bool PtyScreen::wait_for_text(const std::string &part)
{
    auto end = Clock::now() + deadline_;
    for (;;) {
        drain();
        if (text().find(part) != std::string::npos)
            return true;
        if (reap(WNOHANG) || remaining_ms(end) <= 0) {
            drain();
            ADD_FAILURE() << "the screen never showed \"" << part << "\"; screen:\n" << text();
            return false;
        }
        pollfd output{master_, POLLIN, 0};
        poll(&output, 1, std::min(remaining_ms(end), 20));
    }
}

bool PtyScreen::wait_for_input()
{
    Waited waited = wait();
    if (waited == Waited::exit)
        ADD_FAILURE() << "the program ended instead of waiting for input; screen:\n" << text();
    if (waited == Waited::deadline)
        ADD_FAILURE() << "the program did not wait for input within " << deadline_.count() << " ms; screen:\n"
                      << text();
    return waited == Waited::input;
}

ExitStatus PtyScreen::wait_exit()
{
    auto end = Clock::now() + deadline_;
    while (!reap(WNOHANG) && remaining_ms(end) > 0) {
        drain();
        pollfd output{master_, POLLIN, 0};
        poll(&output, 1, std::min(remaining_ms(end), 20));
    }
    if (!status_) {
        ExitStatus killed = wait_child(pid_, Clock::now());
        killed.timed_out = true;
        status_ = killed;
    }
    drain();
    return *status_;
}

bool PtyScreen::line_mode() const
{
    termios modes{};
    return tcgetattr(slave_, &modes) == 0 && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
}

std::string PtyScreen::modes() const
{
    termios now{};
    if (tcgetattr(slave_, &now) != 0)
        return "unreadable: " + std::string(std::strerror(errno));
    char text[64];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", now.c_iflag, now.c_oflag, now.c_cflag, now.c_lflag);
    std::string all = text;
    for (cc_t c : now.c_cc) {
        std::snprintf(text, sizeof text, ":%x", c);
        all += text;
    }
    return all;
}

void PtyScreen::send(std::string_view keys)
{
    termios modes{};
    bool partial_line = tcgetattr(slave_, &modes) == 0 && (modes.c_lflag & ICANON) &&
                        keys.find_first_of("\r\n\x04") == std::string_view::npos;
    if (!partial_line && !keys_pending_) {
        reads_at_send_.clear();
        for (pid_t pid : session_processes(pid_))
            reads_at_send_[pid] = read_calls(pid);
        keys_pending_ = true;
    }
    write_to_program(keys.data(), keys.size(), &master_);
}

void PtyScreen::resize(int rows, int cols)
{
    drain();
    rows_ = rows;
    cols_ = cols;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
    vterm_set_size(vt_, rows > 0 ? rows : 1, cols > 0 ? cols : 1);
}

Cell PtyScreen::cell(int row, int col) const
{
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw);
    Cell result;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i]; ++i)
        result.text += utf8(raw.chars[i]);
    result.fg = colour_index(raw.fg, true);
    result.bg = colour_index(raw.bg, false);
    result.bold = raw.attrs.bold;
    result.underline = raw.attrs.underline != 0;
    result.reverse = raw.attrs.reverse;
    result.blink = raw.attrs.blink;
    return result;
}

std::string PtyScreen::row_text(int row) const
{
    std::string line;
    int emulated_cols = cols_ > 0 ? cols_ : 1;
    for (int col = 0; col < emulated_cols; ++col) {
        std::string c = cell(row, col).text;
        line += c.empty() ? " " : c;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string PtyScreen::text() const
{
    std::string all;
    int emulated_rows = rows_ > 0 ? rows_ : 1;
    for (int row = 0; row < emulated_rows; ++row)
        all += row_text(row) + (row + 1 < emulated_rows ? "\n" : "");
    return all;
}

std::pair<int, int> PtyScreen::cursor() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row, pos.col};
}

} // namespace zeltest
