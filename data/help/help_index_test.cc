// The installed help: the topics index holds every subject the screen
// objects open help on, and every entry of the three indexes names a text
// file that is there, reads without syntax errors and fits the viewer's 72
// columns.
#include "tty_help.h"
#include "tty_help_testing.h"
#include "zelconfig_msgs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

struct Index {
    const char *subdir;
    const char *file;
};

const Index kIndexes[] = {{"topics", "Topics"}, {"howto", "Howto"}, {"reference", "Reference"}};

class InstalledHelp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(set_helpdir(ZEL_STAGED_HELP_DIR), 0); }

    // Loads an index; syntax errors and missing files would show on stderr.
    HelpEntry *load(const Index &index, std::string &errors)
    {
        ::testing::internal::CaptureStderr();
        HelpEntry *list = load_index(index.subdir, index.file);
        errors = ::testing::internal::GetCapturedStderr();
        return list;
    }
};

TEST_F(InstalledHelp, EveryScreenSubjectHasATopic)
{
    std::string errors;
    HelpEntry *topics = load(kIndexes[0], errors);
    EXPECT_EQ(errors, "");
    std::set<std::string> titles;
    for (HelpEntry *e = topics; e; e = e->next)
        titles.insert(e->title);
    for (const ObjectMessages &object : object_msgs) {
        if (object.help) {
            EXPECT_TRUE(titles.count(object.help)) << "no topic \"" << object.help << "\"";
        }
    }
    release_help_list(topics);
}

TEST_F(InstalledHelp, EveryEntryNamesAReadableTextThatFits)
{
    for (const Index &index : kIndexes) {
        std::string errors;
        HelpEntry *list = load(index, errors);
        EXPECT_EQ(errors, "") << index.file;
        EXPECT_GT(count_items(list), 2) << index.file;
        for (HelpEntry *e = list; e; e = e->next) {
            ASSERT_EQ(read_help_text(index.subdir, e), 0) << index.subdir << "/" << e->file;
            std::istringstream text(e->text);
            std::string line;
            int lines = 0;
            while (std::getline(text, line)) {
                ++lines;
                EXPECT_LE(line.size(), 72u) << e->file << ": " << line;
                EXPECT_EQ(line.find('\t'), std::string::npos) << e->file << ": " << line;
            }
            EXPECT_GT(lines, 3) << e->file << " says too little";
        }
        release_help_list(list);
    }
}

} // namespace
