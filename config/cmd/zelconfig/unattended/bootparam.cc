#include "bootparam.h"

#include "devdesc.h"
#include "except.h"
#include "file_lock.h"
#include "records.h"
#include "run_options.h"
#include "zel_file_replace.h"
#include "zel_root.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <libintl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char *const kBootparams = "/etc/bootparams";
const char *const kNsswitch = "/etc/nsswitch.conf";
const char *const kDevNull = "/dev/null";
// The name-service file is read in pieces of this size; a longer line counts
// as several.
constexpr size_t kNsswitchPiece = 255;
const char *const kDeviceKeywords[] = {"display=", "pointer=", "keyboard=", "monitor="};

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The child's status once it ended; -1 unless it exited.
int reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int kill_and_reap(pid_t pid)
{
    kill(-pid, SIGKILL);
    reap(pid);
    return -1;
}

pid_t spawn(const std::vector<std::string> &argv, int output_fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, kDevNull, O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that a command that hangs goes with
    // everything it started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

bool is_device_entry(const std::string &token)
{
    for (const char *keyword : kDeviceKeywords)
        if (token.rfind(keyword, 0) == 0)
            return true;
    return false;
}

// A client name that stands in the database as one token of its line (a
// double quote would take the rest of the line into the name's token, and
// the old descriptions would stay in front of the new ones; an "=" or ":"
// makes the name read as an entry, "display=x", or as a server).
bool usable_client_name(const std::string &client)
{
    return !client.empty() && client.find_first_of(" \t\r\n\\\"=:") == std::string::npos;
}

void refuse_client_name(const std::string &client)
{
    std::string message = "zelconfig: \"" + client +
                          "\" cannot be a client name in /etc/bootparams: it is empty or holds white space, a "
                          "backslash, a double quote, \"=\" or \":\".";
    ui_error(message.c_str(), 1);
}

std::string joined_continuations(std::string line)
{
    for (size_t at = 0; (at = line.find("\\\n", at)) != std::string::npos; at += 2)
        line.replace(at, 2, "  ");
    return line;
}

// Whether the backslashes that end text[0, end) are odd in number: the last
// one escapes what follows.
bool escapes_next(const std::string &text, size_t end)
{
    size_t first = end;
    while (first > 0 && text[first - 1] == '\\')
        --first;
    return (end - first) % 2 != 0;
}

// Ends text with a complete line: a newline that no backslash escapes. A
// lone backslash at the end keeps its character and gets a space to escape
// instead; a continuation at the end joins an empty line.
void end_line(std::string &text)
{
    if (text.empty() || (text.back() == '\n' && !escapes_next(text, text.size() - 1)))
        return;
    if (text.back() != '\n' && escapes_next(text, text.size()))
        text += ' ';
    text += '\n';
}

// Where the line that ends the text begins: after the last newline that no
// backslash escapes.
size_t last_line_start(const std::string &text)
{
    for (size_t at = text.size(); at > 0;) {
        size_t newline = text.rfind('\n', at - 1);
        if (newline == std::string::npos)
            return 0;
        if (!escapes_next(text, newline))
            return newline + 1;
        at = newline;
    }
    return 0;
}

// An unmatched double quote in text[start, end) takes whatever the writer
// puts after it into that entry (the new descriptions, or the blank that
// completes a lone backslash): such a line is left for the administrator to
// mend. Reports it and answers true.
bool refuse_unmatched_quote(const std::string &text, size_t start, size_t end)
{
    if (std::count(text.begin() + start, text.begin() + end, '"') % 2 == 0)
        return false;
    std::string where =
        zel::root_path(kBootparams) + ":" + std::to_string(std::count(text.begin(), text.begin() + start, '\n') + 1);
    std::string owner = text.substr(start, text.find_first_of(" \t\n", start) - start);
    ui_error((where + ": the line of " + owner + " has an unmatched double quote; it was left as it is.").c_str(), 1);
    return true;
}

// The client's new line: its other entries (or its name alone), then the
// device descriptions; empty when only the name would be left.
std::string client_line(const std::string &client, const std::string *old_line, bool with_devices)
{
    std::string line;
    if (old_line) {
        for (const std::string &token : zel::_find_space(joined_continuations(*old_line)))
            if (!is_device_entry(token))
                line += token + " ";
    } else {
        line = client + " ";
    }
    for (int category : {CAT_KEYBOARD, CAT_DISPLAY, CAT_MONITOR, CAT_POINTER})
        line += (with_devices ? BuildString(category) : std::string()) + (category == CAT_POINTER ? "" : " ");
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (line == client)
        return "";
    end_line(line);
    return line;
}

int commit_line(const char *client_name, bool with_devices)
{
    std::string client = client_name ? client_name : "";
    if (!usable_client_name(client)) {
        refuse_client_name(client);
        return -1;
    }
    // Another run's change between this read and the rename would be lost.
    FileLock lock(zel::root_path(kBootparams));
    std::string text;
    if (read_generic(kBootparams, text) != 0) {
        // Only a database that is not there starts empty: one that cannot be
        // read would be replaced by the client's line alone.
        std::string path = zel::root_path(kBootparams);
        struct stat st;
        if (stat(path.c_str(), &st) == 0 || errno != ENOENT) {
            ui_error(("zelconfig: cannot read " + path + ": not a readable regular file; it was left as it is.").c_str(),
                     1);
            return -1;
        }
        text.clear();
    }

    size_t start = FindClientLine(text, client);
    std::string updated;
    if (start == std::string::npos) {
        std::string line = client_line(client, nullptr, with_devices);
        // A last line ending in a lone backslash is completed with a blank.
        if (!line.empty() && !text.empty() && text.back() != '\n' && escapes_next(text, text.size()) &&
            refuse_unmatched_quote(text, last_line_start(text), text.size()))
            return -1;
        updated = text;
        if (!line.empty())
            end_line(updated);
        updated += line;
    } else {
        size_t end = DescriptionLineEnd(text, start);
        std::string old_line = text.substr(start, end - start);
        // The readers would find the old descriptions first, and every
        // later rewrite keep the new ones inside the quoted entry.
        if (refuse_unmatched_quote(text, start, end))
            return -1;
        std::string after = end < text.size() ? text.substr(end + 1) : "";
        updated = text.substr(0, start) + client_line(client, &old_line, with_devices) + after;
    }
    return write_generic(kBootparams, updated);
}

// The pieces of the name-service file as a line reader of 256 bytes gives
// them: up to and including a newline, at most kNsswitchPiece bytes.
std::vector<std::string> nsswitch_pieces(const std::string &text)
{
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size();) {
        size_t newline = text.find('\n', at);
        size_t length = std::min(newline == std::string::npos ? text.size() - at : newline + 1 - at, kNsswitchPiece);
        pieces.push_back(text.substr(at, length));
        at += length;
    }
    return pieces;
}

std::vector<std::string> split_blanks(const std::string &piece)
{
    std::vector<std::string> tokens;
    for (size_t at = piece.find_first_not_of(" \t"); at != std::string::npos;
         at = piece.find_first_not_of(" \t", at)) {
        size_t end = std::min(piece.find_first_of(" \t", at), piece.size());
        tokens.push_back(piece.substr(at, end - at));
        at = end;
    }
    return tokens;
}

} // namespace

int read_generic(const char *fixed_path, std::string &text)
{
    Descriptor fd(open(zel::root_path(fixed_path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    std::string content;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd.get(), chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        content.append(chunk, static_cast<size_t>(n));
    }
    text = std::move(content);
    return 0;
}

int read_generic(const std::vector<std::string> &argv, std::string &output, std::chrono::milliseconds time_limit,
                 size_t size_limit)
{
    if (argv.empty())
        return -1;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    Descriptor reader(ends[0]);
    Descriptor writer(ends[1]);
    pid_t pid = spawn(argv, writer.get());
    writer.reset();
    if (pid < 0)
        return -1;

    std::string collected;
    auto deadline = std::chrono::steady_clock::now() + time_limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return kill_and_reap(pid);
        struct pollfd ready = {reader.get(), POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR)
            return kill_and_reap(pid);
        if (polled <= 0)
            continue;
        char chunk[4096];
        ssize_t n = read(reader.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        collected.append(chunk, static_cast<size_t>(n));
        if (collected.size() > size_limit)
            return kill_and_reap(pid);
    }
    // The output ended: the command is about to exit; a command that closed
    // its output and lingers is given the same deadline.
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (!WIFEXITED(status))
                return -1;
            output = std::move(collected);
            return WEXITSTATUS(status);
        }
        if (ended < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline)
            return kill_and_reap(pid);
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

int write_generic(const char *fixed_path, const std::string &text)
{
    std::string path = zel::root_path(fixed_path);
    char error[512] = "";
    int replaced = zel_replace_file(path.c_str(), text.data(), text.size(), nullptr, error, sizeof error);
    if (replaced < 0) {
        ui_error((std::string("zelconfig: cannot write ") + path + ": " + error).c_str(), 1);
        return -1;
    }
    // The new file is in place; only its directory entry may not be on disk.
    if (replaced > 0)
        ui_error((std::string("zelconfig: ") + path + " was written, but " + error +
                  "; a crash may still bring the previous file back.").c_str(),
                 1);
    return 0;
}

void check_nsswitch(void)
{
    std::string text;
    if (read_generic(kNsswitch, text) != 0)
        return; // no name-service file: the database is the local one
    for (const std::string &piece : nsswitch_pieces(text)) {
        if (piece[0] == '\n')
            continue;
        std::vector<std::string> tokens = split_blanks(piece);
        if (tokens.empty() || tokens[0][0] == '#' || tokens[0] != "bootparams:")
            continue;
        if (tokens.size() > 1 && (tokens[1] == "files" || tokens[1] == "files\n"))
            return;
        ui_error_and_exit(gettext("The /etc/nsswitch.conf file on this machine does not have the /etc/bootparams "
                                  "database mapped to a local file. Change this to a local file before running "
                                  "zelconfig with the -s <client> option."),
                          -1);
    }
}

int GetBootparam(const char *client)
{
    std::string text;
    if (read_generic(kBootparams, text) != 0)
        text.clear();
    ApplyClientDescriptions(text, client ? client : "");
    for (int category = 0; category < NUM_CATEGORIES; ++category)
        if (GetSelectedDevice(category) == -1)
            MarkCategoryUnknown(category);
    for (int category = 0; category < NUM_CATEGORIES; ++category)
        if (!DevRec[category].manufacturer || !DevRec[category].model ||
            attrMapping[devAttrs[category]].count == 0)
            ResetCategoryToUnknown(category);
    SetDisplayInstance();
    return CFG_ALL;
}

int CommitBootparam(const char *client)
{
    return commit_line(client, true);
}

int bootparam_remove(const char *client)
{
    return commit_line(client, false);
}

int network_client_flags(void)
{
    std::string client = get_client();
    if (!usable_client_name(client)) {
        refuse_client_name(client);
        std::exit(1);
    }
    check_nsswitch();
    return GetBootparam(client.c_str());
}
