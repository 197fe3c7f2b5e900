// The boot server's boot-parameters database "/etc/bootparams": a network
// client's window-system entries (the device descriptions of devdesc.h on
// the client's line), read into the configuration of records.h for the
// network-client mode (-s) and written back after it, or removed (-u -s).
// Every other entry and line of the database is kept. Also the readers of
// files and of command output that the silent paths share.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The whole file at a fixed path (below the root) into text: 0, or -1 when
// it does not open as a regular file or cannot be read (text untouched).
int read_generic(const char *fixed_path, std::string &text);
// Runs argv (argv[0] a program path, started directly, no command
// interpreter, standard input from /dev/null) and collects its standard
// output. -1 when it could not be started, did not end within `time_limit`,
// wrote more than `size_limit` bytes (it is then killed) or was killed;
// otherwise its exit status.
int read_generic(const std::vector<std::string> &argv, std::string &output, std::chrono::milliseconds time_limit,
                 size_t size_limit = 64 * 1024);
// Replaces the file at a fixed path by text; 0, or -1 with the failure on
// standard error (the old file then stays).
int write_generic(const char *fixed_path, const std::string &text);

// Returns only when the boot parameters are served from local files
// ("/etc/nsswitch.conf"); otherwise shows why and ends with status -1.
void check_nsswitch(void);
// Applies the client's descriptions to a fresh configuration; 15: every
// category is shown to the user.
int GetBootparam(const char *client);
// Writes the current configuration into the client's line: its other
// entries kept, then the keyboard, display, monitor and pointer
// descriptions. 0, or -1 when nothing was written (reported).
int CommitBootparam(const char *client);
// CommitBootparam without a configuration: the client's device entries go,
// and its line when nothing else is left on it.
int bootparam_remove(const char *client);
// The network-client mode's start of the configuration cycle: the
// name-service check, then GetBootparam of the client of -s. Ends the run
// with status 1 when the client name cannot stand in the database.
int network_client_flags(void);
