// The help index reader: entries in file order, comments, the syntax
// messages with their line numbers, and a missing index.
#include "tty_help.h"
#include "tty_help_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the index and text readers on real files: each fixture test gets a temporary directory,
// makes it the help directory, writes an index with write and reads it with load, which also
// captures standard error. The results are compared as "title=file" strings and exact messages.
// The help directory is process-wide state, so SetUp sets it anew for each test. A separate test
// without files covers the length limit of set_helpdir.
class HelpIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ttyhelp.XXXXXX").string();
        // mkdtemp replaces the X's in place, so dir_ can take the name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(set_helpdir(dir_.c_str()), 0);
    }

    void TearDown() override
    {
        // load_index hands its list over to the caller. A null list, from a test that loaded
        // nothing, is fine here.
        release_help_list(list_);
        fs::remove_all(dir_);
    }

    void write(const std::string &relative, const std::string &content)
    {
        fs::create_directories((dir_ / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before load reads it.
        std::ofstream(dir_ / relative) << content;
    }

    // Loads topics/Topics; returns what it reported on standard error.
    std::string load()
    {
        ::testing::internal::CaptureStderr();
        list_ = load_index("topics", "Topics");
        return ::testing::internal::GetCapturedStderr();
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        for (HelpEntry *e = list_; e; e = e->next)
            out.push_back(std::string(e->title) + "=" + e->file);
        return out;
    }

    std::string syntax(int line, const char *message) const
    {
        // Expects the untranslated messages, which gettext returns when no catalogue applies.
        return "syntax error, file=" + (dir_ / "topics/Topics").string() + "\n\tline number=" +
               std::to_string(line) + ", \t=" + message + "=\n";
    }

    fs::path dir_;
    HelpEntry *list_ = nullptr;
};

TEST_F(HelpIndex, EntriesInFileOrderWithCommentsIgnored)
{
    // "ignored text" has no leading tab, so it is skipped while a file line is awaited. The blanks
    // after monitor.txt add no second word.
    write("topics/Topics", "! comment\nVideo Device\n! between title and file\nignored text\n\tvideo.txt\n"
                           "Monitor Type\n\tmonitor.txt   \n");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"Video Device=video.txt", "Monitor Type=monitor.txt"}));
    EXPECT_EQ(count_items(list_), 2);
}

TEST_F(HelpIndex, SyntaxErrorsAreReportedAndReadingGoesOn)
{
    write("topics/Topics", "\tstray.txt\n\nFirst\n\tfirst.txt extra\nSecond\n\tsecond.txt\nLast Title\n");
    EXPECT_EQ(load(), syntax(1, "unexpected leading tab") + syntax(2, "blank line") +
                          syntax(4, "too many tokens") + syntax(8, "unexpected end-of-file"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"First=first.txt", "Second=second.txt"}));
}

TEST_F(HelpIndex, MissingIndexIsReportedAndEmpty)
{
    EXPECT_EQ(load(), "Can't open " + (dir_ / "topics/Topics").string() + "\n");
    EXPECT_EQ(list_, nullptr);
    EXPECT_EQ(count_items(list_), 0);
}

TEST_F(HelpIndex, TextIsLoadedOnceAndMissingTextFails)
{
    write("topics/Topics", "Navigation\n\tnav.txt\nGone\n\tgone.txt\n");
    write("topics/nav.txt", "keys\n");
    load();
    // An assertion that stops the test, as the lines below dereference both entries.
    ASSERT_EQ(count_items(list_), 2);
    ASSERT_EQ(read_help_text("topics", list_), 0);
    EXPECT_STREQ(list_->text, "keys\n");
    // The changed file must not show up, since read_help_text returns at once when text is set.
    write("topics/nav.txt", "changed\n");
    ASSERT_EQ(read_help_text("topics", list_), 0);
    EXPECT_STREQ(list_->text, "keys\n") << "kept for the rest of the run";
    // The open itself fails, so die is not reached and the test needs no curses screen.
    EXPECT_EQ(read_help_text("topics", list_->next), -1);
    EXPECT_EQ(list_->next->text, nullptr);
}

TEST(HelpDir, OverlongDirectoryIsRefused)
{
    ASSERT_EQ(set_helpdir("/usr/velora/lib/locale/C/help/zelconfig.help"), 0);
    // 2000 characters exceed the limit of 1023; the directory set before must remain.
    EXPECT_EQ(set_helpdir(std::string(2000, 'd').c_str()), -1);
    EXPECT_STREQ(get_helpdir(), "/usr/velora/lib/locale/C/help/zelconfig.help");
}

} // namespace
