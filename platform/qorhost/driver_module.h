// The display driver a configuration names, loaded as the X server loads it:
// its file from the server's module directory below the root, its entry
// bound by name. Used by qorhost's main.
#pragma once

#include <string>

#include "ddxkit.h"

namespace qorhost {

constexpr const char *kModuleDir = "/usr/velora/lib/modules";

// The entry `entry` of the module file `handler`; null and a one-line
// `error` with the loader's own text when either cannot be found. The
// module stays loaded until the process ends.
ddxScreenInitProc load_driver_entry(const std::string &handler, const std::string &entry, std::string &error);

} // namespace qorhost
