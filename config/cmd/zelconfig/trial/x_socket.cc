#include "x_socket.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <libintl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelcheck {

// Removes a socket left behind by an earlier server. /tmp/.X11-unix is
// world-writable, so the directory is opened without following a planted
// link and must belong to root (or to us, in a test) before anything in it
// is removed. Runs in the server child: system calls only.
void remove_stale_socket(const char *socket_path)
{
    const char *slash = std::strrchr(socket_path, '/');
    char dir[sizeof(sockaddr_un::sun_path)];
    size_t dir_len = static_cast<size_t>(slash - socket_path);
    if (dir_len >= sizeof dir)
        return;
    std::memcpy(dir, socket_path, dir_len);
    dir[dir_len] = '\0';
    int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0)
        return;
    struct stat st;
    if (fstat(dir_fd, &st) == 0 && (st.st_uid == 0 || st.st_uid == geteuid()))
        unlinkat(dir_fd, slash + 1, 0);
    close(dir_fd);
}

// A stream socket connected to the socket path, or -1. Also used by the
// client child, so it allocates nothing. Non-blocking: a wedged server's
// full backlog (connections it never accepts pile up there) refuses the
// connection at once instead of holding the tool in connect for ever.
int connect_to(const std::string &socket_path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // The address covers the family and the path without its terminator.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_path.size());
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool accepts_connections(const std::string &socket_path)
{
    int fd = connect_to(socket_path);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// A connection to the server with an X connection setup sent (least
// significant byte first, protocol 11.0, no authorization), or -1.
int send_setup(const std::string &socket_path)
{
    int fd = connect_to(socket_path);
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (fd >= 0 && send(fd, setup, sizeof setup, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof setup)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

} // namespace zelcheck
