#include "file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The locks this process holds, by lock file: flock conflicts between two
// descriptions of one file even in one process, so a lock held already is
// counted, not taken twice.
struct Held {
    int fd;
    int depth;
};
std::map<std::string, Held> &held_locks()
{
    static std::map<std::string, Held> locks;
    return locks;
}

} // namespace

std::string FileLock::lock_path(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return dir + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".lock";
}

FileLock::FileLock(const std::string &path) : lock_path_(lock_path(path))
{
    auto &locks = held_locks();
    if (auto it = locks.find(lock_path_); it != locks.end()) {
        ++it->second.depth;
        return;
    }
    // O_NONBLOCK: a FIFO planted in its place does not hang the open.
    int fd = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        lock_path_.clear();
        return;
    }
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    locks[lock_path_] = {fd, 1};
}

FileLock::~FileLock()
{
    auto &locks = held_locks();
    auto it = locks.find(lock_path_);
    if (lock_path_.empty() || it == locks.end() || --it->second.depth > 0)
        return;
    close(it->second.fd); // releases the lock
    locks.erase(it);
}
