/*
 * Loads a handler from the module directory below the root and resolves its entry by name, leaving
 * the module open so the returned pointer stays valid.
 */
#include "driver_module.h"

#include "zel_root.h"

#include <dlfcn.h>

namespace qorhost {

ddxScreenInitProc load_driver_entry(const std::string &handler, const std::string &entry, std::string &error)
{
    const std::string path = zel::root_path(std::string(kModuleDir) + "/" + handler);
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = "cannot load the handler " + handler + ": " + dlerror();
        return nullptr;
    }
    // Clears older loader errors, so the text read after dlsym belongs to this lookup.
    dlerror();
    void *address = dlsym(module, entry.c_str());
    if (!address) {
        const char *why = dlerror();
        error = "the handler " + handler + " has no entry " + entry + ": " + (why ? why : "it is null");
        return nullptr;
    }
    return reinterpret_cast<ddxScreenInitProc>(address);
}

} // namespace qorhost
