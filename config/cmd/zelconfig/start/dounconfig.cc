// Unconfigure (-u): the stored window-system configuration is emptied, or a
// network client's boot-parameter entries are removed.
#include "zelconfig.h"

#include "run_options.h"

#include "bootparam.h"
#include "except.h"
#include "vlconfig_store.h"
#include "zel_root.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kDefaultKeyboard = "/etc/defaultkb";

} // namespace

int zel::_preserve_remove(const char *fixed_path)
{
    std::string path = zel::root_path(fixed_path);
    struct stat st;
    if (int missing = stat(path.c_str(), &st))
        return missing;
    std::string backup = path + ".save";
    unlink(backup.c_str());
    int renamed = rename(path.c_str(), backup.c_str());
    if (renamed != 0) {
        std::string problem = "cannot rename " + path + " to " + backup + ": " + std::strerror(errno);
        ui_notice(problem.c_str());
    }
    return renamed;
}

int do_unconfig(void)
{
    // A configuration that could not be emptied (the error was shown) ends
    // the run with 1: the start-up scripts must not take it as done.
    if (!get_server_mode()) {
        SaveConfiguration(nullptr, 0);
        int committed = CommitConfigFile();
        zel::_preserve_remove(kDefaultKeyboard);
        return committed != 0 ? 1 : 0;
    }
    return bootparam_remove(get_client()) != 0 ? 1 : 0;
}
