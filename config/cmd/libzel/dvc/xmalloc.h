// Memory operations that never return without memory: when an allocation
// fails the program ends through the fatal handler with the translated
// "Fatal Error -- Out of Memory!!\n". Used by the terminal toolkit and the
// program. The default handler writes the message on standard error and
// exits with status 1; zelconfig installs its fatal-error routine at start
// (dvc must not depend on the program, which depends on it).
#pragma once

#include <cstddef>

void *xmalloc(size_t size);
void *xrealloc(void *ptr, size_t size); // xmalloc(size) when ptr is null
void xfree(void *ptr);
char *xstrdup(const char *str);

// Ends the program with a message; must not return.
using dvc_fatal_handler = void (*)(const char *message);
// Installs `handler` (null restores the default); returns the previous one.
dvc_fatal_handler dvc_set_fatal_handler(dvc_fatal_handler handler);
