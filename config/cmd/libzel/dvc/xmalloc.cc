#include "xmalloc.h"

#include "dvc_msgs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void default_fatal(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

dvc_fatal_handler fatal_handler = default_fatal;

[[noreturn]] void out_of_memory()
{
    fatal_handler(dvc_msg(DVC_MSG_OUT_OF_MEMORY));
    std::abort(); // a handler that returns leaves no way to go on
}

} // namespace

dvc_fatal_handler dvc_set_fatal_handler(dvc_fatal_handler handler)
{
    dvc_fatal_handler previous = fatal_handler;
    fatal_handler = handler ? handler : default_fatal;
    return previous;
}

void *xmalloc(size_t size)
{
    // A zero-size request may legitimately give null; ask for one byte so
    // that null always means exhausted memory.
    void *block = std::malloc(size ? size : 1);
    if (!block)
        out_of_memory();
    return block;
}

void *xrealloc(void *ptr, size_t size)
{
    if (!ptr)
        return xmalloc(size);
    void *block = std::realloc(ptr, size ? size : 1);
    if (!block)
        out_of_memory();
    return block;
}

void xfree(void *ptr)
{
    std::free(ptr);
}

char *xstrdup(const char *str)
{
    size_t length = std::strlen(str);
    char *copy = static_cast<char *>(xmalloc(length + 1));
    std::memcpy(copy, str, length + 1);
    return copy;
}
