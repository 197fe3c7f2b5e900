// The boot-parameters database: a client's line read into the configuration,
// rewritten and removed with everything else kept; the name-service check;
// and the bounded readers of files and command output.
#include "bootparam.h"

#include "silent_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace silentfixture;
using namespace std::chrono_literals;

// The fixed path as the code under test takes it; root.path and root.write put it below the test's
// own root.
const char *const kBootparams = "/etc/bootparams";

// Fixture whose constructor fills the configuration, so that a commit has four devices to write.
// The tests that read the database start from the same filled records, which shows that old values
// do not survive GetBootparam.
class BootparamTest : public SilentTest {
protected:
    BootparamTest()
    {
        set_instance(REC_KEYBOARD, {{"name", "IKBD"}});
        set_instance(REC_XSCREEN, {{"name", "QVTXnvidia"}});
        set_instance(REC_XSCREENCONFIG, {{"name", "gf2"}, {"res", "1024x768"}});
        set_instance(REC_XINPUT, {{"name", "ps2"}});
    }
    // The four descriptions as a rewritten line holds them.
    std::string devices() const
    {
        std::string h = host();
        // Follows client_line: keyboard, display, monitor, pointer, whatever order the old entries
        // had. An attribute beside the name follows it as ";__res__=1024x768". There is no blank
        // at the end, because client_line trims it, so an expected text can add its newline
        // directly.
        return "keyboard=" + h + ":IKBD display=" + h + ":QVTXnvidia monitor=" + h + ":gf2;__res__=1024x768 pointer=" +
               h + ":ps2";
    }
};

// Each case goes through commit_line once. In the continued line both backslash-newline pairs
// become blanks, display=o:d is dropped, and the remaining tokens are joined by single blanks,
// which gives one physical line.
TEST_F(BootparamTest, CommitRewritesOnlyTheClientsLine)
{
    struct Case {
        const char *name;
        // nullopt means no file at all, the one read failure that commit_line accepts as an empty
        // database.
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"other entries keep their order, descriptions come in a fixed one",
         "a x\nc1 root=s:/r pointer=o:p;__a__=1 swap=s:/s display=o:d\nb y\n",
         "a x\nc1 root=s:/r swap=s:/s " + devices() + "\nb y\n"},
        {"a line continued over three physical lines becomes one",
         "c1 root=s:/r \\\n display=o:d \\\n swap=s:/s\nz\n", "c1 root=s:/r swap=s:/s " + devices() + "\nz\n"},
        {"the first line gets no newline in front", "c1 display=o:d\nb y\n", "c1 " + devices() + "\nb y\n"},
        {"the last line without its newline", "a x\nc1 display=o:d", "a x\nc1 " + devices() + "\n"},
        {"a longer client name is another client", "c10 display=o:d",
         "c10 display=o:d\nc1 " + devices() + "\n"},
        {"no database yet", std::nullopt, "c1 " + devices() + "\n"},
        {"a physical line after a continuation is no line of its own", "a x \\\nc1 display=o:d\nb y\n",
         "a x \\\nc1 display=o:d\nb y\nc1 " + devices() + "\n"},
        // The new line must not become part of the last one.
        {"appended after a last line ending in a continuation", "a x \\\n", "a x \\\n\nc1 " + devices() + "\n"},
        {"appended after a last line ending in a backslash", "a x\\", "a x\\ \nc1 " + devices() + "\n"},
    };
    for (const Case &c : cases) {
        // The previous case's result is still in the file, so each case writes its own text or
        // removes the file.
        if (c.before)
            root.write(kBootparams, *c.before);
        else
            root.remove(kBootparams);
        EXPECT_EQ(CommitBootparam("c1"), 0) << c.name;
        EXPECT_EQ(root.read(kBootparams), c.after) << c.name;
    }
}

// Runs client_line without devices. For "a x\nc1 display=o:d pointer=o:p\nb y\n" only "c1" is
// left, which counts as an empty line; the text after the old newline is then joined to "a x\n",
// so no blank line stays behind.
TEST_F(BootparamTest, RemoveTakesTheDeviceEntriesAndAnEmptiedLine)
{
    struct Case {
        const char *name;
        // A client without a line must leave "a x" without a newline: end_line runs on the old
        // text only when there is a new line to append.
        std::string before;
        std::string after;
    } cases[] = {
        {"a line of devices only goes", "a x\nc1 display=o:d pointer=o:p\nb y\n", "a x\nb y\n"},
        {"continued device entries go too", "c1 display=o:d\\\n pointer=o:p\nb y\n", "b y\n"},
        {"other entries stay", "a x\nc1 root=s:/r display=o:d\nb y\n", "a x\nc1 root=s:/r\nb y\n"},
        {"a client without a line changes nothing", "a x", "a x"},
        // Taking such a line out would join the next line to the one before.
        {"a physical line after a continuation belongs to the line before", "a x \\\nc1 display=o:d\nb y\n",
         "a x \\\nc1 display=o:d\nb y\n"},
        {"so does one after a comment continued", "# c0 retired \\\nc1 display=o:d\nb y\n",
         "# c0 retired \\\nc1 display=o:d\nb y\n"},
        // Its newline must not become a continuation that takes in the next line.
        {"a rewritten line ending in a backslash", "c1 root=s:/r\\ display=o:d\nb y\n", "c1 root=s:/r\\ \nb y\n"},
    };
    for (const Case &c : cases) {
        root.write(kBootparams, c.before);
        EXPECT_EQ(bootparam_remove("c1"), 0) << c.name;
        EXPECT_EQ(root.read(kBootparams), c.after) << c.name;
    }
}

// The name is checked before the database is locked or read, so a refusal must leave the text
// exactly as it was.
TEST_F(BootparamTest, ClientNamesThatCannotStandInTheDatabaseAreRefused)
{
    const std::string before = "a x\nc1 display=o:d\n";
    root.write(kBootparams, before);
    // After the empty name come names that would add an entry or a whole "*" line. The last four
    // each hold a single refused character, so each fails alone if that character leaves the set.
    for (const char *client : {"", "c1 root=evil", "c1\n* display=evil:x", "c\\1", "c\"1", "display=x", "c:1"}) {
        // googletest allows one stderr capture at a time, so each pass must fetch its capture
        // before the next one starts.
        testing::internal::CaptureStderr();
        EXPECT_EQ(CommitBootparam(client), -1) << client;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be a client name in /etc/bootparams"),
                  std::string::npos);
        EXPECT_EQ(root.read(kBootparams), before) << client;
    }
}

// A line whose entries hold an unmatched double quote cannot be written
// next to without changing that entry: it is reported and the database kept.
TEST_F(BootparamTest, LinesWithAnUnmatchedQuoteAreReportedAndKept)
{
    struct Case {
        const char *name;
        std::string before;
        // The expected place, searched for as a part of the message because the root's path stands
        // in front of it. One newline comes before the faulty line in both cases, so the number is
        // 1 + 1 = 2.
        const char *line;
    } cases[] = {
        {"the client's own line", "c2\nc1 root=srv:/r \"odd\nc3 root=srv:/r3\n", "/etc/bootparams:2:"},
        {"a last line ending in a backslash inside the quote", "a x\nb root=\"odd\\", "/etc/bootparams:2:"},
    };
    for (const Case &c : cases) {
        root.write(kBootparams, c.before);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CommitBootparam("c1"), -1) << c.name;
        // Fetching the text ends the capture, so it is kept here for the two checks that follow.
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.line), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find("has an unmatched double quote; it was left as it is."), std::string::npos) << c.name;
        EXPECT_EQ(root.read(kBootparams), c.before) << c.name;
    }
}

TEST_F(BootparamTest, DatabaseThatCannotBeReplacedIsReportedAndKept)
{
    // Readable, but its directory takes no new file.
    root.remove(kBootparams);
    // procfs takes no new files even from root, so the write fails whichever user runs the test,
    // while reading through the link still works.
    ASSERT_EQ(symlink("/proc/version", root.path(kBootparams).c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CommitBootparam("c1"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("zelconfig: cannot write " + root.path(kBootparams)),
              std::string::npos);
}

// A database that is there but cannot be read is not replaced by the
// client's line alone.
TEST_F(BootparamTest, DatabaseThatCannotBeReadIsLeftAlone)
{
    struct Case {
        const char *name;
        // Puts the unreadable object at the path; type is what lstat must still find there after
        // the refused commit.
        int (*make)(const char *path);
        mode_t type;
    } cases[] = {
        {"a FIFO", [](const char *path) { return mkfifo(path, 0600); }, S_IFIFO},
        {"a directory", [](const char *path) { return mkdir(path, 0755); }, S_IFDIR},
    };
    for (const Case &c : cases) {
        // mkdir would fail on the FIFO of the case before.
        root.remove(kBootparams);
        ASSERT_EQ(c.make(root.path(kBootparams).c_str()), 0) << c.name;
        // Both calls run on the same object, so the second also meets whatever the first left
        // behind.
        for (int (*commit)(const char *) : {CommitBootparam, bootparam_remove}) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(commit("c1"), -1) << c.name;
            EXPECT_NE(testing::internal::GetCapturedStderr().find("zelconfig: cannot read " + root.path(kBootparams)),
                      std::string::npos)
                << c.name;
            struct stat st;
            ASSERT_EQ(lstat(root.path(kBootparams).c_str(), &st), 0) << c.name;
            EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
        }
    }
    root.remove(kBootparams);
}

// The client's own line wins over "*": the pointer stays ps2 although "*" names another, and the
// monitor, which c1 lacks, comes from "*". The line of c10 must not match c1.
TEST_F(BootparamTest, ReadingAppliesTheClientAndTheDefaultLine)
{
    root.write(kBootparams, "c10 display=s:ten;__board__=x.xqa\n"
                            "c1 root=s:/r pointer=s:ps2;__ptrfile__=ps2-3.ptr keyboard=s:IKBD\n"
                            "* monitor=s:crt;__monitor__=crt.vda pointer=s:other;__ptrfile__=o.ptr\n");
    EXPECT_EQ(GetBootparam("c1"), CFG_ALL);
    // The line gives only name and ptrfile; the maker and model pairs are added while reading.
    EXPECT_EQ(pairs_of(attrMapping[REC_XINPUT]), (Pairs{{"name", "ps2"},
                                                        {"ptrfile", "ps2-3.ptr"},
                                                        {"MouseManufacturer", "ps2-3.ptr maker"},
                                                        {"MouseModel", "ps2-3.ptr model"}}));
    EXPECT_EQ(pairs_of(attrMapping[REC_XSCREENCONFIG]), (Pairs{{"name", "crt"},
                                                              {"monitor", "crt.vda"},
                                                              {"MonitorManufacturer", "crt.vda maker"},
                                                              {"MonitorModel", "crt.vda model"}}));
    // No line that applies to c1 names a display, and the keyboard has a name but no maker or
    // model, so GetBootparam resets both to Unknown.
    for (int category : {CAT_DISPLAY, CAT_KEYBOARD}) {
        SCOPED_TRACE(catnames[category]);
        EXPECT_EQ(attrMapping[devAttrs[category]].count, 0);
        EXPECT_EQ(pairs_of(AttrDevRec[category]),
                  (Pairs{{"Manufacturer", "Unknown"}, {"Model", "Unknown"}, {extraAttrDev[category], "Unknown"}}));
        EXPECT_STREQ(DevRec[category].model, "Unknown");
    }
    // The keyboard's name from the client's line stays here although its category was reset.
    EXPECT_EQ(pairs_of(attrMapping[REC_XDISPLAY]),
              (Pairs{{"name", "0"}, {"coreKeyboard", "IKBD"}, {"corePointer", "ps2"}, {"listOfScreens", "crt"}}));
}

// A missing database is no error when reading: the text counts as empty and every category is
// still offered to the user.
TEST_F(BootparamTest, WithoutDatabaseEveryCategoryIsUnknown)
{
    EXPECT_EQ(GetBootparam("c1"), CFG_ALL);
    for (int category = 0; category < NUM_CATEGORIES; ++category) {
        EXPECT_EQ(attrMapping[devAttrs[category]].count, 0) << catnames[category];
        EXPECT_STREQ(VLDevRec[category].manufacturer, "Unknown") << catnames[category];
    }
}

class NameService : public SilentTest {};

TEST_F(NameService, LocalFilesFirstPasses)
{
    // The first piece ends after 255 bytes, "# " and 253 x's. The second starts with the other 47
    // x's, so its first token is not "bootparams:" and the rest of the comment is not taken for an
    // entry.
    std::string long_comment = "# " + std::string(300, 'x') + " bootparams: nis\n";
    // A token keeps its newline, so "files" is met both with and without one. No file, or a file
    // without a bootparams entry, passes as well.
    for (std::optional<std::string> file :
         {std::optional<std::string>{}, std::optional<std::string>{"hosts: files nis\nbootparams: files nis\n"},
          std::optional<std::string>{"#bootparams: nis\n\n  bootparams:\tfiles\n"},
          std::optional<std::string>{"bootparams: files"}, std::optional<std::string>{"passwd: files\n"},
          std::optional<std::string>{long_comment}}) {
        if (file)
            root.write("/etc/nsswitch.conf", *file);
        else
            root.remove("/etc/nsswitch.conf");
        check_nsswitch(); // returns
    }
}

TEST_F(NameService, AnotherSourceFirstEndsTheRun)
{
    // In the last text the first line's token is "bootparams:\n", which does not equal the
    // keyword; the line is skipped and the ldap line ends the run.
    for (const char *file : {"bootparams: nis files\n", "hosts: files\nbootparams:  nisplus [NOTFOUND=return] files\n",
                             "bootparams:\n"
                             "bootparams: ldap\n"}) {
        root.write("/etc/nsswitch.conf", file);
        // The check runs in a child process, whose status -1 arrives as 255. googletest matches
        // only the child's stderr, so stdout is sent there too, and input comes from /dev/null so
        // that a prompt cannot wait.
        EXPECT_EXIT(
            {
                (void)std::freopen("/dev/null", "r", stdin);
                dup2(2, 1);
                check_nsswitch();
            },
            testing::ExitedWithCode(255),
            "The /etc/nsswitch.conf file on this machine does not have the /etc/bootparams.*mapped to a local "
            "file. Change this to a local file before running.*zelconfig with the -s <client> option.")
            << file;
    }
}

class Readers : public SilentTest {};

TEST_F(Readers, CommandGetsItsArgumentsAsGivenAndReportsItsStatus)
{
    // Prints the argument count and then each argument, all followed by "|", so a split or
    // expanded argument would show. Status 3 must come back as it is, apart from the -1 of a
    // failure.
    install_script("/bin/tool", "printf '%s|' \"$#\" \"$@\"; exit 3\n");
    std::string output;
    EXPECT_EQ(read_generic({root.path("/bin/tool"), "a b", "x;$(touch " + root.path("/hit") + ")"}, output, 5s), 3);
    EXPECT_EQ(output, "2|a b|x;$(touch " + root.path("/hit") + ")|");
    // The file would exist if a shell had run the $(touch ...) in the argument.
    EXPECT_FALSE(root.exists("/hit"));
}

TEST_F(Readers, CommandThatFailsHangsOrFloodsIsCutOff)
{
    install_script("/bin/hang", "exec sleep 600\n");
    install_script("/bin/flood", "exec yes\n");
    install_script("/bin/killed", "kill -9 $$\n");
    // Closing stdout ends the read loop at once, so this script tests the wait for the exit that
    // follows, which shares the deadline.
    install_script("/bin/linger", "exec >&-\nexec sleep 600\n");
    struct Case {
        const char *name;
        std::string program;
    } cases[] = {
        {"missing", root.path("/bin/none")}, {"hangs", root.path("/bin/hang")},
        {"floods", root.path("/bin/flood")}, {"killed", root.path("/bin/killed")},
        {"closes its output and lingers", root.path("/bin/linger")},
    };
    for (const Case &c : cases) {
        // Output is assigned only after a normal exit, so this text must outlast every failure,
        // even the flood's collected bytes.
        std::string output = "untouched";
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read_generic({c.program}, output, 200ms, 4096), -1) << c.name;
        // Well above the 200 ms limit for slow machines, yet far below the 600 s sleep that a
        // missed kill would wait for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
        EXPECT_EQ(output, "untouched") << c.name;
    }
}

TEST_F(Readers, FileReaderTakesRegularFilesOnly)
{
    std::string text = "untouched";
    EXPECT_EQ(read_generic("/etc/none", text), -1);
    // Written only to create its directory, which serves below as the path that is not a regular
    // file.
    root.write("/etc/fifo-parent/x", "");
    ASSERT_EQ(mkfifo(root.path("/etc/fifo").c_str(), 0600), 0);
    EXPECT_EQ(read_generic("/etc/fifo", text), -1) << "a FIFO is refused without waiting for a writer";
    EXPECT_EQ(read_generic("/etc/fifo-parent", text), -1);
    EXPECT_EQ(text, "untouched");
    // The explicit length keeps the zero byte, which would otherwise end the literal; the reader
    // appends by count and must return all three bytes.
    root.write("/etc/some", std::string("a\0b", 3));
    EXPECT_EQ(read_generic("/etc/some", text), 0);
    EXPECT_EQ(text, std::string("a\0b", 3));
}

} // namespace
