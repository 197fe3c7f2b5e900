// Compiled into every end-to-end test program: they run the system as root.
// Run by an ordinary user who cannot make a user namespace mapped to root,
// the program's tests are skipped, each saying why; as root nothing is.
#include "child_process.h"

#include <gtest/gtest.h>

namespace {

class RootEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string reason = zeltest::detail::root_unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
};

[[maybe_unused]] const ::testing::Environment *const registered =
    ::testing::AddGlobalTestEnvironment(new RootEnvironment);

} // namespace
