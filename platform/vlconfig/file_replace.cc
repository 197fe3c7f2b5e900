// Replacing a configuration file without a moment at which it is missing or
// half written; see zel_file_replace.h.
#include "zel_file_replace.h"

#include "file_replace_faults.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using zel_replace::Step;

namespace {

// Set by tests only (file_replace_faults.h).
zel_replace::FaultHook fault_hook = nullptr;

// Whether the test seam fails `step`; errno then holds the step's error.
bool injected(Step step)
{
    int error = fault_hook ? fault_hook(step) : 0;
    if (error)
        errno = error;
    return error != 0;
}

struct Failure {
    std::string what;
};

// What a replacement came to: done; nothing changed; or the file replaced
// but its directory not flushed (a crash may still bring the old one back).
enum class Outcome { replaced, failed, not_flushed };

// The signals that could end the program are held while a temporary file
// stands: their handlers run once it is renamed into place or removed, so
// that ending the program there leaves nothing behind. The faults the
// routine itself could raise stay deliverable.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&all, fault);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t previous_;
};

std::string describe(const std::string &step, const std::string &file)
{
    return step + " " + file + ": " + std::strerror(errno);
}

std::string dir_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` finally names, following symbolic links (a dangling
// link names the file to create). `via_link` tells whether a link was met.
std::optional<std::string> final_target(const std::string &path, bool &via_link, Failure &failure)
{
    std::string target = path;
    via_link = false;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return target;
            failure.what = describe("cannot examine", target);
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode)) {
                failure.what = target + " is not a regular file";
                return std::nullopt;
            }
            return target;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
        if (length < 0) {
            failure.what = describe("cannot read the link", target);
            return std::nullopt;
        }
        link[length] = '\0';
        target = link[0] == '/' ? std::string(link) : dir_of(target) + "/" + link;
        via_link = true;
    }
    failure.what = path + ": too many levels of symbolic links";
    return std::nullopt;
}

bool write_all(int fd, const char *content, size_t size)
{
    while (size > 0) {
        ssize_t written = injected(Step::write) ? -1 : write(fd, content, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Fills the temporary file `fd`: owner and mode of the old file, the content,
// flushed to disk. Closes `fd`.
bool fill_temporary(int fd, const std::string &temp, const struct stat *old, const char *content, size_t size,
                    Failure &failure)
{
    bool ok = true;
    struct stat mine;
    if (old && fstat(fd, &mine) == 0 && (mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0) {
        failure.what = describe("cannot give the old file's owner to", temp);
        ok = false;
    } else if (fchmod(fd, old ? (old->st_mode & 07777) : 0644) != 0) {
        failure.what = describe("cannot set the mode of", temp);
        ok = false;
    } else if (!write_all(fd, content, size)) {
        failure.what = describe("cannot write", temp);
        ok = false;
    } else if (injected(Step::fsync) || fsync(fd) != 0) {
        failure.what = describe("cannot flush", temp);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        failure.what = describe("cannot close", temp);
        ok = false;
    }
    return ok;
}

// Keeps the current content of `target` as `backup`: a hard link under a
// fresh name (link never follows or overwrites), renamed over the backup.
bool keep_backup(const std::string &target, const std::string &backup, Failure &failure)
{
    std::string staging;
    for (unsigned attempt = 0;; ++attempt) {
        staging = backup + ".new" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        if (!injected(Step::link) && link(target.c_str(), staging.c_str()) == 0)
            break;
        if (errno != EEXIST || attempt == 1000) {
            failure.what = describe("cannot link the backup", staging);
            return false;
        }
    }
    bool renamed = !injected(Step::rename_backup) && rename(staging.c_str(), backup.c_str()) == 0;
    if (!renamed)
        failure.what = describe("cannot rename the backup to", backup);
    // A backup that already is a link of the file (left by a commit that
    // failed after keeping it) makes the rename do nothing: the staging name
    // would stay.
    unlink(staging.c_str());
    return renamed;
}

bool all_digits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The writer's pid in the name of a temporary file (".conf.<pid>.XXXXXX")
// or of a backup link in the making ("conf.BAK.new<pid>-<n>"); 0 for any
// other name.
pid_t writer_of(const std::string &name, const std::string &temporary, const std::string &staging)
{
    std::string rest;
    char separator = '.';
    if (name.compare(0, temporary.size(), temporary) == 0) {
        rest = name.substr(temporary.size());
    } else if (!staging.empty() && name.compare(0, staging.size(), staging) == 0) {
        rest = name.substr(staging.size());
        separator = '-';
    } else {
        return 0;
    }
    size_t at = rest.find(separator);
    if (at == std::string::npos || !all_digits(rest.substr(0, at)))
        return 0;
    std::string tail = rest.substr(at + 1);
    bool tail_fits = separator == '-' ? all_digits(tail)
                                      : tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](char c) {
                                            return std::isalnum(static_cast<unsigned char>(c));
                                        });
    return tail_fits ? static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10)) : 0;
}

// Removes the temporary files and backup links that writers of this file
// left when they were killed in the middle (their pid is gone); those of a
// writer still at work stay.
void remove_leftovers(const std::string &dir, const std::string &base, const char *backup_suffix)
{
    DIR *entries = opendir(dir.c_str());
    if (!entries)
        return;
    const std::string temporary = "." + base + ".";
    const std::string staging = backup_suffix && *backup_suffix ? base + backup_suffix + ".new" : "";
    while (const dirent *entry = readdir(entries)) {
        pid_t writer = writer_of(entry->d_name, temporary, staging);
        struct stat st;
        if (writer > 0 && kill(writer, 0) != 0 && errno == ESRCH &&
            fstatat(dirfd(entries), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirfd(entries), entry->d_name, 0);
    }
    closedir(entries);
}

bool flush_directory(const std::string &dir, Failure &failure)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && !injected(Step::dirsync) && (fsync(fd) == 0 || errno == EINVAL);
    if (!ok)
        failure.what = describe("the file was replaced, but cannot flush the directory", dir);
    if (fd >= 0)
        close(fd);
    return ok;
}

Outcome replace(const std::string &path, const char *content, size_t size, const char *backup_suffix,
                Failure &failure)
{
    bool via_link = false;
    auto target = final_target(path, via_link, failure);
    if (!target)
        return Outcome::failed;

    struct stat old;
    bool exists = stat(target->c_str(), &old) == 0;
    std::string dir = dir_of(*target);
    std::string base = target->substr(target->rfind('/') + 1);
    remove_leftovers(dir, base, via_link ? nullptr : backup_suffix);
    {
        SignalsHeld held;
        std::string temp = dir + "/." + base + "." + std::to_string(getpid()) + ".XXXXXX";
        int fd = injected(Step::open) ? -1 : mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            failure.what = describe("cannot create a temporary file in", dir);
            return Outcome::failed;
        }
        bool ok = fill_temporary(fd, temp, exists ? &old : nullptr, content, size, failure);
        if (ok && exists && !via_link && backup_suffix && *backup_suffix)
            ok = keep_backup(*target, *target + backup_suffix, failure);
        if (ok && (injected(Step::rename) || rename(temp.c_str(), target->c_str()) != 0)) {
            failure.what = describe("cannot rename the new file over", *target);
            ok = false;
        }
        if (!ok) {
            unlink(temp.c_str());
            return Outcome::failed;
        }
    }
    return flush_directory(dir, failure) ? Outcome::replaced : Outcome::not_flushed;
}

} // namespace

void zel_replace::set_fault_hook(FaultHook hook)
{
    fault_hook = hook;
}

extern "C" int zel_replace_file(const char *path, const char *content, size_t size, const char *backup_suffix,
                                char *error, size_t error_size)
{
    Failure failure;
    Outcome outcome = Outcome::failed;
    if (!path || !*path || (!content && size != 0))
        failure.what = "no file to replace";
    else
        outcome = replace(path, content ? content : "", size, backup_suffix, failure);
    if (error && error_size > 0)
        std::snprintf(error, error_size, "%s", outcome == Outcome::replaced ? "" : failure.what.c_str());
    return outcome == Outcome::replaced ? 0 : outcome == Outcome::failed ? -1 : 1;
}
