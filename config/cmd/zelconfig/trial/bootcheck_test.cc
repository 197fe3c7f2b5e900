// The boot-time console check on roots whose marker, console and root file
// system vary.
#include "trial_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace {

using zelcheck::testing::in_tool_process;
using zelcheck::testing::TempRoot;
using zelcheck::testing::ToolReport;

// The marker cases rest on one contrast: a marker that goes unseen makes check_popup_on_boot()
// return early, while one that is seen leads on to the display and console checks, which end the
// process with 255.
TEST(CheckPopupOnBoot, UsesTheConsoleOnlyWhereItMay)
{
    auto start_up = [](const TempRoot &root) { root.write_file("/tmp/.zelboot", ""); };
    auto real_file = [](const TempRoot &root) { root.write_file("/tmp/real", ""); };
    struct Case {
        const char *name;
        std::function<void(const TempRoot &)> prepare;
        bool ends; // with status 255; else it returns, leaving TERM unset
    } cases[] = {
        {"not at start-up", [](const TempRoot &) {}, false},
        {"read-only root", [](const TempRoot &root) { root.make_dir("/.zeltest"); }, true},
        {"no console", start_up, true},
        {"console is a plain file",
         [&](const TempRoot &root) {
             // Without the marker the check would return before it ever looked at the console.
             start_up(root);
             // A plain file can be opened but does not answer KDGKBTYPE, so console_is_wscons()
             // yields 0.
             root.write_file("/dev/console", "");
         },
         true},
        // Whatever stands at the marker's name means start-up, never less.
        {"marker is a symbolic link",
         [&](const TempRoot &root) {
             real_file(root);
             symlink(root.path("/tmp/real").c_str(), root.path("/tmp/.zelboot").c_str());
         },
         true},
        {"marker is a hard link",
         [&](const TempRoot &root) {
             real_file(root);
             link(root.path("/tmp/real").c_str(), root.path("/tmp/.zelboot").c_str());
         },
         true},
        {"marker is a FIFO",
         [](const TempRoot &root) {
             // mkfifo() creates no parent directories, so /tmp has to exist first.
             root.make_dir("/tmp");
             mkfifo(root.path("/tmp/.zelboot").c_str(), 0600);
         },
         true},
        {"marker is a dangling link",
         [](const TempRoot &root) {
             root.make_dir("/tmp");
             // lstat() succeeds on the link itself, where stat() would fail for the absent target.
             symlink("/nonexistent", root.path("/tmp/.zelboot").c_str());
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case keeps one case's marker from reaching the next.
        TempRoot root;
        c.prepare(root);
        ToolReport r = in_tool_process(root.root(), "0", [](ToolReport &report) {
            // An inherited TERM would otherwise look like one set by the check.
            unsetenv("TERM");
            check_popup_on_boot();
            // Reached only when the check returns; an exit gives 255 instead.
            report.value = std::getenv("TERM") ? 1 : 0;
        });
        EXPECT_EQ(r.exited, c.ends);
        EXPECT_EQ(r.value, c.ends ? 255 : 0);
    }
}

} // namespace
