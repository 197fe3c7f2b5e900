#include "ondemand.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// The entry `name` of the library `soname`, which stays loaded; null when
// either is missing, with the loader's reason on standard error.
template <typename Function> Function *entry(const char *soname, const char *name)
{
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    void *symbol = library ? dlsym(library, name) : nullptr;
    if (!symbol)
        std::fprintf(stderr, "zelconfig: %s\n", dlerror());
    return reinterpret_cast<Function *>(symbol);
}

} // namespace

struct _XDisplay *ondemand::open_display(const char *name)
{
    static auto *const function = entry<struct _XDisplay *(const char *)>("libX11.so.6", "XOpenDisplay");
    return function ? function(name) : nullptr;
}

char *ondemand::crypt_rn(const char *phrase, const char *setting, crypt_data *data, int size)
{
    static auto *const function =
        entry<char *(const char *, const char *, void *, int)>("libcrypt.so.1", "crypt_rn");
    return function ? function(phrase, setting, data, size) : nullptr;
}
