// The keyboard commands: each is started below the root with its own
// argument vector, so a value reaches the command as exactly one argument,
// and a failing layout command is reported without stopping the other.
#include "win_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A temporary root with scripts at the commands' fixed paths; each records
// its arguments, one per line after their count, in "<script>.args".
class CommandRoot : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override
    {
        std::string dir = (fs::temp_directory_path() / "winops.XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        root = dir;
        setenv("ZELCONFIG_ROOT", dir.c_str(), 1);
        notices.clear();
        dvc_set_notice_handler([](const char *message) { notices.emplace_back(message); });
    }
    void TearDown() override
    {
        dvc_set_notice_handler(nullptr);
        unsetenv("ZELCONFIG_ROOT");
        fs::remove_all(root);
    }
    void command(const std::string &fixed, int status)
    {
        fs::path path = root / fixed.substr(1);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\nexit " << status << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    std::vector<std::string> args_of(const std::string &fixed)
    {
        std::ifstream in(root / (fixed.substr(1) + ".args"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static std::vector<std::string> notices;
};

std::vector<std::string> CommandRoot::notices;

TEST_F(CommandRoot, KeyboardTypeIsOneArgumentWhateverItHolds)
{
    command("/usr/sbin/eeprom", 0);
    for (std::string model : {"pc104", "US\"; touch /tmp/owned; echo \"", "a b $(id) `id` * ?"}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(SetFirmwareKbdType(model.c_str()), 0);
        EXPECT_EQ(args_of("/usr/sbin/eeprom"), (std::vector<std::string>{"1", "kbd-type=" + model}));
    }
    EXPECT_FALSE(fs::exists("/tmp/owned"));
}

TEST_F(CommandRoot, LayoutCommandsBothRunAndFailuresAreNoticed)
{
    struct Case {
        int layout, loadkeys;
        size_t notices;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 3, 1}, {2, 2, 2}};
    for (const Case &c : cases) {
        command("/usr/lib/set_keyboard_layout", c.layout);
        command("/usr/bin/loadkeys", c.loadkeys);
        notices.clear();
        SetKeyboardMapping();
        EXPECT_EQ(args_of("/usr/lib/set_keyboard_layout"), std::vector<std::string>{"0"});
        EXPECT_EQ(args_of("/usr/bin/loadkeys"), std::vector<std::string>{"0"});
        ASSERT_EQ(notices.size(), c.notices);
        for (const std::string &notice : notices)
            EXPECT_EQ(notice, "Error while executing loadkeys command.\n");
    }
}

TEST_F(CommandRoot, MissingCommandCountsAsFailed)
{
    EXPECT_EQ(win_run_command("/usr/sbin/eeprom", nullptr), -1);
    SetKeyboardMapping();
    EXPECT_EQ(notices.size(), 2u);
}

} // namespace
