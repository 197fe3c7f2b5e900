#include "root_fs.h"

#include "zel_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr const char *kRootMarker = "/.zeltest";

} // namespace

// "/.zeltest" is created exclusively and without following a link; a name
// already there (left by a crashed run, or planted) is removed and the
// creation tried once more, so that only a root that cannot be written
// answers 1.
int not_regular(void)
{
    std::string marker = zel::root_path(kRootMarker);
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(marker.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST && unlink(marker.c_str()) == 0)
        fd = open(marker.c_str(), flags, 0666);
    if (fd < 0)
        return 1;
    close(fd);
    unlink(marker.c_str());
    return 0;
}
