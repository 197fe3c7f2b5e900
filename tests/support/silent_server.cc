// A server that listens on the Unix socket named by its argument and never
// answers: the kernel accepts connections into the backlog, nothing reads
// them. It plays an X server wedged while starting, for as long as it lives.
// The backlog is small, so that a client's retries fill it: connecting then
// blocks unless the client's socket is non-blocking.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (argc != 2 || std::strlen(argv[1]) >= sizeof address.sun_path) {
        std::fprintf(stderr, "usage: %s SOCKET-PATH\n", argv[0]);
        return 2;
    }
    std::strcpy(address.sun_path, argv[1]);
    // The socket's directory is made as X servers make it.
    std::string dir(argv[1], std::strrchr(argv[1], '/') ? std::strrchr(argv[1], '/') - argv[1] : 0);
    if (!dir.empty() && mkdir(dir.c_str(), 0) == 0)
        chmod(dir.c_str(), 01777);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
        return 1;
    }
    for (;;)
        pause();
}
