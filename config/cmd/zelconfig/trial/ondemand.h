// Libraries that only the trial run and the root password check use,
// loaded when those run instead of at every start: the boot check of an
// unchanged system, the common run, starts without the X library's chain
// and libcrypt. Used by the trial and the password reader (trial.cc, passwd.cc).
#pragma once

#include <crypt.h>

struct _XDisplay;

namespace ondemand {

// XOpenDisplay of libX11; null also when the library cannot be loaded
// (reported once on standard error).
struct _XDisplay *open_display(const char *name);

// crypt_rn of libcrypt; null also when the library cannot be loaded
// (reported once on standard error).
char *crypt_rn(const char *phrase, const char *setting, crypt_data *data, int size);

} // namespace ondemand
