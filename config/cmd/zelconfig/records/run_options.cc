/*
 * Keeps the options of the run as plain globals, with the client name private behind its
 * accessors, so start-up can store them once and later stages can ask without passing them along.
 * FirstReboot looks at the disk anew on each call.
 */
#include "run_options.h"

#include "zel_root.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <sys/stat.h>

int silent_output = 1;
int force_prompt;
int test_only_mode;
int no_arg_mode;
int server_mode;
int dump_mode;
int bypass_zel;

namespace {

const char *const kFirstRebootMarker = "/etc/.UNCONFIGURED";

// The network client's name (-s).
std::string client;

} // namespace

void verb_msg(const char *format, ...)
{
    if (silent_output != 0)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void set_server_mode(const char *host)
{
    ++server_mode;
    client = host;
}

int get_server_mode(void)
{
    return server_mode;
}

const char *get_client(void)
{
    // Points into the stored name, so it holds only until the next set_server_mode; without -s it
    // is an empty string, not null.
    return client.c_str();
}

void set_dump_mode(void)
{
    dump_mode = 1;
}

int get_dump_mode(void)
{
    return dump_mode;
}

int FirstReboot(void)
{
    struct stat st;
    return stat(zel::root_path(kFirstRebootMarker).c_str(), &st) == 0;
}
