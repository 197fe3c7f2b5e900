// Sandbox roots and runs of the real programs in them.
#include "child_process.h"
#include "zel_test_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zeltest {

using namespace detail;

namespace {

const char *const kCommandLog = "/var/log/zel-commands.log";
const char *const kCommandSettings = "/var/log/zel-commands.d/";

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : std::string()));
}

// Programs and modules are hard-linked from the stage (they are large and
// never written); everything else is copied so that a test may change it.
bool link_from_stage(const fs::directory_entry &entry)
{
    auto perms = entry.status().permissions();
    bool executable = (perms & fs::perms::owner_exec) != fs::perms::none;
    return executable || entry.path().filename().string().find(".so") != std::string::npos;
}

void populate_from_stage(const fs::path &root)
{
    fs::path stage = ZEL_STAGE_DIR;
    if (!fs::is_directory(stage))
        throw std::runtime_error("no staged tree at " + stage.string() + " (run the tests through ctest)");
    for (const auto &entry : fs::recursive_directory_iterator(stage)) {
        fs::path target = root / entry.path().lexically_relative(stage);
        // Asked before is_directory(), which follows links and would turn a link to a directory
        // into a real one.
        if (entry.is_symlink()) {
            fs::copy_symlink(entry.path(), target);
        } else if (entry.is_directory()) {
            fs::create_directories(target);
        } else {
            // Linking fails when the temporary directory is on another file system than the stage;
            // the error code keeps that from throwing, and the file is copied instead.
            std::error_code linked;
            if (link_from_stage(entry))
                fs::create_hard_link(entry.path(), target, linked);
            if (!link_from_stage(entry) || linked)
                fs::copy_file(entry.path(), target);
        }
    }
}

// Undoes the log's escaping: backslash-t is a tab, backslash-n a newline, and a backslash before
// another character gives that character. A lone backslash at the end stays.
std::string unescape(const std::string &field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            char next = field[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Flattens the path into one file name: /usr/sbin/eeprom becomes
// /var/log/zel-commands.d/_usr_sbin_eeprom, to which the callers add .status or .stdout.
std::string settings_name(std::string_view fixed)
{
    std::string name(fixed);
    for (char &c : name)
        if (c == '/')
            c = '_';
    return kCommandSettings + name;
}

void set_nonblocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what the pipe has now; false once it is closed.
bool read_available(int fd, std::string &into)
{
    char buffer[4096];
    // Loops until the pipe is empty, so the descriptor must be non-blocking; otherwise the read
    // after the last data could hang past the deadline.
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            into.append(buffer, n);
        else if (n == 0)
            return false;
        else
            return errno == EAGAIN || errno == EINTR;
    }
}

} // namespace

Sandbox::Sandbox(bool staged)
{
    std::string pattern = (fs::temp_directory_path() / "zelroot.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fail("mkdtemp");
    root_ = pattern;
    // mkdtemp makes the directory 0700; a program run under another uid has to get through it.
    chmod(root_.c_str(), 0755);
    if (staged)
        populate_from_stage(root_);
}

Sandbox::~Sandbox()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string Sandbox::path(std::string_view fixed) const
{
    std::string result = root_;
    if (fixed.empty() || fixed.front() != '/')
        result += '/';
    result += fixed;
    return result;
}

void Sandbox::write_file(std::string_view fixed, std::string_view content, mode_t mode) const
{
    fs::path file = path(fixed);
    fs::create_directories(file.parent_path());
    // Removing first matters for hard-linked files: writing in place would change the staged file
    // and with it other sandboxes. O_EXCL then insists on a new file.
    fs::remove(file);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        fail("cannot write " + file.string());
    fchmod(fd, mode);
    close(fd);
}

// Needs only the first 24 bytes: the width is the big-endian word at byte 16, the height the one
// at 20, so 00 00 02 80 gives 640. A missing, short or non-PNG file gives {0, 0}.
std::pair<int, int> Sandbox::png_size(std::string_view fixed) const
{
    std::ifstream in(path(fixed), std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char *>(header), sizeof header);
    auto word = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    if (!in || std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return {0, 0};
    return {word(16), word(20)};
}

std::string Sandbox::read_file(std::string_view fixed) const
{
    std::ifstream in(path(fixed), std::ios::binary);
    if (!in)
        fail("cannot read " + path(fixed));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Sandbox::exists(std::string_view fixed) const
{
    struct stat st;
    return lstat(path(fixed).c_str(), &st) == 0;
}

void Sandbox::make_dir(std::string_view fixed, mode_t mode) const
{
    fs::create_directories(path(fixed));
    chmod(path(fixed).c_str(), mode);
}

void Sandbox::remove(std::string_view fixed) const
{
    fs::remove_all(path(fixed));
}

std::vector<std::string> Sandbox::env() const
{
    return {"ZELCONFIG_ROOT=" + root_, "ASAN_OPTIONS=detect_leaks=0", "ZELCONFIG_DISPLAY=none"};
}

RunResult Sandbox::run(std::string_view program, const std::vector<std::string> &args,
                       const RunOptions &options) const
{
    std::vector<std::string> settings = env();
    settings.insert(settings.end(), options.env.begin(), options.env.end());
    CStrings envp(child_environment(settings));
    std::string executable = path(program);
    std::vector<std::string> argv_strings{executable};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    CStrings argv(argv_strings);

    int in[2], out[2], err[2];
    // dup2 in the child clears close-on-exec on the copies only. The original ends vanish at
    // execve; otherwise the program would hold its own stdin's write end and never see end of
    // input.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        fail("pipe");
    auto end = Clock::now() + options.deadline;
    RootMapping root;
    pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        // A session of its own makes the child a process group leader, so the group kill in
        // wait_child reaches its descendants but not the tests.
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Another user than root: this one, or the tests' own when they are
        // not root themselves.
        if (options.uid && !root.needed() && (setgroups(0, nullptr) || setgid(65534) || setuid(*options.uid)))
            _exit(126);
        if (!options.uid && root.needed() && !root.enter())
            _exit(126);
        if (options.umask)
            umask(*options.umask);
        execve(executable.c_str(), argv.pointers.data(), envp.pointers.data());
        _exit(127);
    }
    // The parent must drop its copies: while it held a write end, the output pipes would never
    // report end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A blocking write of a long stdin_text could stall while the program is itself stuck writing
    // output that nobody reads.
    set_nonblocking(in[1]);
    set_nonblocking(out[0]);
    set_nonblocking(err[0]);
    // Writing to a program that has closed its stdin then fails with EPIPE instead of killing the
    // tests.
    signal(SIGPIPE, SIG_IGN);

    RunResult result;
    size_t written = 0;
    int input = in[1];
    if (options.stdin_text.empty()) {
        close(input);
        input = -1;
    }
    bool out_open = true, err_open = true;
    // Watched because a descendant may keep the output pipes open after the program has ended;
    // waiting for end of file alone would then last until the deadline.
    int pidfd = open_pidfd(pid);
    bool exited = false;
    while ((out_open || err_open) && !exited && remaining_ms(end) > 0) {
        // poll skips a negative descriptor and sets its revents to 0, so closed pipes drop out
        // while the indexes stay put.
        pollfd fds[4] = {{out_open ? out[0] : -1, POLLIN, 0},
                         {err_open ? err[0] : -1, POLLIN, 0},
                         {pidfd, POLLIN, 0},
                         {input, POLLOUT, 0}};
        if (poll(fds, 4, remaining_ms(end)) < 0 && errno != EINTR)
            break;
        exited = fds[2].revents != 0;
        // Any event counts, not only POLLIN: a hang-up without data must also lead to the read
        // that finds end of file.
        if (fds[0].revents)
            out_open = read_available(out[0], result.out);
        if (fds[1].revents)
            err_open = read_available(err[0], result.err);
        if (input >= 0 && fds[3].revents) {
            ssize_t n = write(input, options.stdin_text.data() + written, options.stdin_text.size() - written);
            if (n > 0)
                written += n;
            // A failure such as EPIPE counts as everything written, so that the pipe is closed
            // below and not polled again.
            if (n < 0 && errno != EAGAIN)
                written = options.stdin_text.size();
            if (written == options.stdin_text.size()) {
                close(input);
                input = -1;
            }
        }
    }
    // What the program wrote just before it ended is still in the pipes.
    if (out_open)
        read_available(out[0], result.out);
    if (err_open)
        read_available(err[0], result.err);
    for (int fd : {input, out[0], err[0], pidfd})
        if (fd >= 0)
            close(fd);
    // Reaps the child, which polling pidfd did not do. A program that closed both outputs but
    // still runs gets what is left of the same deadline.
    result.exit = wait_child(pid, end);
    return result;
}

void Sandbox::install_command(std::string_view fixed) const
{
    fs::path target = path(fixed);
    fs::create_directories(target.parent_path());
    fs::remove(target);
    fs::copy_file(ZEL_COMMAND_STANDIN, target);
    fs::permissions(target, fs::perms(0755));
    fs::create_directories(path(kCommandSettings));
    // A second installation keeps the calls logged so far. Mode 0666 lets a program run under
    // another uid add its own.
    if (!exists(kCommandLog))
        write_file(kCommandLog, "", 0666);
}

void Sandbox::set_command_status(std::string_view fixed, int status) const
{
    write_file(settings_name(fixed) + ".status", std::to_string(status) + "\n");
}

void Sandbox::set_command_output(std::string_view fixed, std::string_view text) const
{
    write_file(settings_name(fixed) + ".stdout", text);
}

std::vector<CommandCall> Sandbox::commands() const
{
    std::vector<CommandCall> calls;
    if (!exists(kCommandLog))
        return calls;
    std::istringstream log(read_file(kCommandLog));
    std::string line;
    while (std::getline(log, line)) {
        CommandCall call;
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, '\t');
        call.path = unescape(field);
        while (std::getline(fields, field, '\t'))
            call.args.push_back(unescape(field));
        // getline reports no field after a final tab, so an empty last argument is added here: for
        // path, tab, a, tab the loop sees only path and a.
        if (!line.empty() && line.back() == '\t')
            call.args.emplace_back();
        calls.push_back(std::move(call));
    }
    return calls;
}

} // namespace zeltest
