// The trial display's socket: a connection to it, a probe of whether the
// server accepts clients or answers an X connection setup, and the removal
// of a socket an earlier server left. Used by the trial run and its children.
#pragma once

#include <string>

namespace zelcheck {

// Removes a socket left behind by an earlier server. /tmp/.X11-unix is
// world-writable, so the directory is opened without following a planted
// link and must belong to root (or to us, in a test) before anything in it
// is removed. Runs in the server child: system calls only.
void remove_stale_socket(const char *socket_path);

// A stream socket connected to the socket path, or -1. Also used by the
// client child, so it allocates nothing. Non-blocking: a wedged server's
// full backlog (connections it never accepts pile up there) refuses the
// connection at once instead of holding the tool in connect for ever.
int connect_to(const std::string &socket_path);

bool accepts_connections(const std::string &socket_path);

// A connection to the server with an X connection setup sent (least
// significant byte first, protocol 11.0, no authorization), or -1.
int send_setup(const std::string &socket_path);

} // namespace zelcheck
