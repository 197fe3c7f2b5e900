// The memory operations end the program on exhausted memory, through the
// handler the program installed, and never hand out null.
#include "xmalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// An impossible request must come back as null from the allocator, not as a
// sanitizer report, for the fatal path to be seen.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

constexpr size_t kImpossible = SIZE_MAX / 2;

[[noreturn]] void exit_with_own_status(const char *message)
{
    std::fprintf(stderr, "handler: %s", message);
    std::exit(42);
}

TEST(Xmalloc, ExhaustedMemoryEndsWithTheMessageAndStatusOne)
{
    EXPECT_EXIT(xmalloc(kImpossible), testing::ExitedWithCode(1), "Fatal Error -- Out of Memory!!\n");
    void *block = xmalloc(8);
    EXPECT_EXIT(xrealloc(block, kImpossible), testing::ExitedWithCode(1), "Fatal Error -- Out of Memory!!");
    xfree(block);
}

TEST(Xmalloc, ExhaustedMemoryGoesThroughTheInstalledHandler)
{
    dvc_fatal_handler previous = dvc_set_fatal_handler(exit_with_own_status);
    EXPECT_EXIT(xmalloc(kImpossible), testing::ExitedWithCode(42), "handler: Fatal Error -- Out of Memory!!");
    EXPECT_EQ(dvc_set_fatal_handler(previous), exit_with_own_status);
}

TEST(Xmalloc, AllocatesCopiesAndGrows)
{
    void *empty = xmalloc(0);
    EXPECT_NE(empty, nullptr) << "null must only ever mean exhausted memory";
    xfree(empty);
    char *grown = static_cast<char *>(xrealloc(nullptr, 4));
    std::memcpy(grown, "abc", 4);
    grown = static_cast<char *>(xrealloc(grown, 4096));
    EXPECT_STREQ(grown, "abc");
    char *copy = xstrdup(grown);
    EXPECT_NE(copy, grown);
    EXPECT_STREQ(copy, "abc");
    xfree(copy);
    xfree(grown);
}

} // namespace
