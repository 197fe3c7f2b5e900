// The root file system test: its marker is created and removed, never through a link.
#include "trial_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using zelcheck::testing::in_tool_process;
using zelcheck::testing::TempRoot;
using zelcheck::testing::ToolReport;

TEST(NotRegular, WritableRootLeavesNoMarker)
{
    TempRoot root;
    ToolReport r = in_tool_process(root.root(), "0", [](ToolReport &report) { report.value = not_regular(); });
    EXPECT_EQ(r.value, 0);
    EXPECT_FALSE(root.exists("/.zeltest"));
}

TEST(NotRegular, LinkPlantedAtTheMarkerIsNotFollowed)
{
    TempRoot root;
    ASSERT_EQ(symlink(root.path("/etc/target").c_str(), root.path("/.zeltest").c_str()), 0);
    // With /etc present, an open that followed the link could create the target, so its absence
    // proves that the link was not followed. The exclusive create fails on the link, which is
    // unlinked itself before the second try.
    root.make_dir("/etc");
    ToolReport r = in_tool_process(root.root(), "0", [](ToolReport &report) { report.value = not_regular(); });
    EXPECT_EQ(r.value, 0);
    EXPECT_FALSE(root.exists("/etc/target"));
    EXPECT_FALSE(root.exists("/.zeltest"));
}

TEST(NotRegular, UnwritableRootIsIrregular)
{
    TempRoot root;
    // A root directory that does not exist fails the open for every user, whereas permission bits
    // would not stop a test run as root.
    std::string missing = root.path("/gone");
    ToolReport r = in_tool_process(missing, "0", [](ToolReport &report) { report.value = not_regular(); });
    EXPECT_EQ(r.value, 1);
}

} // namespace
