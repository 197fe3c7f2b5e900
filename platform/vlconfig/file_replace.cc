// Replacing a configuration file without a moment at which it is missing or
// half written; see zel_file_replace.h.
#include "zel_file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Failure {
    std::string what;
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
        ssize_t written = write(fd, content, size);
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
    } else if (fsync(fd) != 0) {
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
        if (link(target.c_str(), staging.c_str()) == 0)
            break;
        if (errno != EEXIST || attempt == 1000) {
            failure.what = describe("cannot link the backup", staging);
            return false;
        }
    }
    if (rename(staging.c_str(), backup.c_str()) != 0) {
        failure.what = describe("cannot rename the backup to", backup);
        unlink(staging.c_str());
        return false;
    }
    return true;
}

bool flush_directory(const std::string &dir, Failure &failure)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && (fsync(fd) == 0 || errno == EINVAL);
    if (!ok)
        failure.what = describe("the file was replaced, but cannot flush the directory", dir);
    if (fd >= 0)
        close(fd);
    return ok;
}

bool replace(const std::string &path, const char *content, size_t size, const char *backup_suffix,
             Failure &failure)
{
    bool via_link = false;
    auto target = final_target(path, via_link, failure);
    if (!target)
        return false;

    struct stat old;
    bool exists = stat(target->c_str(), &old) == 0;
    std::string dir = dir_of(*target);
    std::string base = target->substr(target->rfind('/') + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        failure.what = describe("cannot create a temporary file in", dir);
        return false;
    }
    bool ok = fill_temporary(fd, temp, exists ? &old : nullptr, content, size, failure);
    if (ok && exists && !via_link && backup_suffix && *backup_suffix)
        ok = keep_backup(*target, *target + backup_suffix, failure);
    if (ok && rename(temp.c_str(), target->c_str()) != 0) {
        failure.what = describe("cannot rename the new file over", *target);
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    return flush_directory(dir, failure);
}

} // namespace

extern "C" int zel_replace_file(const char *path, const char *content, size_t size, const char *backup_suffix,
                                char *error, size_t error_size)
{
    Failure failure;
    bool ok = path && *path && (content || size == 0);
    if (!ok)
        failure.what = "no file to replace";
    else
        ok = replace(path, content ? content : "", size, backup_suffix, failure);
    if (error && error_size > 0)
        std::snprintf(error, error_size, "%s", ok ? "" : failure.what.c_str());
    return ok ? 0 : -1;
}
