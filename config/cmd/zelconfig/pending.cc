#include "pending.h"

#include <cstdio>
#include <cstdlib>

void zel_pending(const char *operation)
{
    std::fprintf(stderr, "zelconfig: %s is not built yet\n", operation);
    std::exit(1);
}
