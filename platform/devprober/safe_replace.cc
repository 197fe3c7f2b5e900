#include "safe_replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devprober {
namespace {

std::string failure(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string &content)
{
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool sync_directory(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

bool replace_file(const std::string &path, const std::string &content, std::string &error)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = failure("cannot create directory", dir);
        return false;
    }

    // A leading dot and a random suffix keep the temporary file out of the
    // database's listings while it exists.
    std::string temp = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = failure("cannot create a temporary file in", dir);
        return false;
    }
    bool ok = true;
    if (!write_all(fd, content) || fchmod(fd, 0644) != 0 || fsync(fd) != 0) {
        error = failure("cannot write", temp);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        error = failure("cannot write", temp);
        ok = false;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        error = failure("cannot replace", path);
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    if (!sync_directory(dir)) {
        error = failure("cannot flush directory", dir);
        return false;
    }
    return true;
}

} // namespace devprober
