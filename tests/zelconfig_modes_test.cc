// zelconfig's command line, run modes and exit statuses, through the
// installed program in a sandbox root.
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace zeltest;

// The Usage tests compare this text with all of standard error and InfoOptions with the start of
// the help, so its odd spacing and closing newline must match the program byte for byte.
const std::string kUsage = "Usage: zelconfig [-v] [-s <hostname> ] -c|-u|-d<filename> [-f]\n";

struct UsageCase {
    const char *name;
    std::vector<std::string> args;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

// The run uses the default user. SuperUser gives the same -c -u pair to uid 65534 and gets 255, so
// status 1 here shows that the user check was passed and the options themselves were rejected.
TEST_P(Usage, PrintsTheUsageOnStandardErrorAndExitsOne)
{
    Sandbox box;
    RunResult r = box.run(kZelconfig, GetParam().args);
    EXPECT_TRUE(r.exit.exited);
    EXPECT_EQ(r.exit.code, 1);
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(r.out, "");
}

// The names become part of the test names, so they must be unique and purely alphanumeric. Among
// the less obvious cases, a mode given twice counts as two modes, and after "--" the word "--help"
// is an operand, no longer a request for help.
INSTANTIATE_TEST_SUITE_P(Options, Usage,
                         ::testing::Values(UsageCase{"TwoModes", {"-c", "-u"}},
                                           UsageCase{"BootCheckAndConfigure", {"-t", "-c"}},
                                           UsageCase{"SameModeTwice", {"-u", "-u"}},
                                           UsageCase{"UnknownOption", {"-x"}},
                                           UsageCase{"UnknownOptionAmongGoodOnes", {"-v", "-c", "-q"}},
                                           UsageCase{"ClientNameMissing", {"-c", "-s"}},
                                           UsageCase{"DumpFileMissing", {"-d"}},
                                           UsageCase{"StrayOperand", {"-c", "extra"}},
                                           UsageCase{"HelpAfterTheEndOfOptions", {"--", "--help"}},
                                           UsageCase{"AbbreviatedHelp", {"--hel"}},
                                           UsageCase{"UnknownLongOption", {"--verbose"}}),
                         [](const auto &info) { return info.param.name; });

// --help and --version only print: status 0, standard output, for any user
// and before anything else (the super-user check, the terminal, the modes).
struct InfoCase {
    const char *name;
    std::vector<std::string> args;
    bool help; // else the version
};

class InfoOptions : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoOptions, PrintOnStandardOutputAndExitZeroForAnyUser)
{
    Sandbox box;
    for (bool as_root : {true, false}) {
        SCOPED_TRACE(as_root ? "super-user" : "other user");
        RunOptions options;
        if (!as_root)
            options.uid = 65534;
        RunResult r = box.run(kZelconfig, GetParam().args, options);
        EXPECT_TRUE(r.exit.exited);
        EXPECT_EQ(r.exit.code, 0);
        EXPECT_EQ(r.err, "");
        if (GetParam().help) {
            // If the output is shorter than the usage, substr returns what there is, so the
            // comparison fails with a message instead of throwing.
            EXPECT_EQ(r.out.substr(0, kUsage.size()), kUsage);
            std::istringstream lines(r.out);
            for (std::string line; std::getline(lines, line);)
                EXPECT_LT(line.size(), 80u) << "wider than a terminal: " << line;
            // The newline and two blanks before the option tie the match to the start of a row in
            // the option list. Without them "-c" or "-v" would already be found in the usage line
            // above it.
            for (const char *option : {"-c", "-u", "-t", "-s <hostname>", "-d <filename>", "-f", "-v", "--help",
                                       "--version"})
                EXPECT_NE(r.out.find(std::string("\n  ") + option + " "), std::string::npos) << option << " in\n"
                                                                                              << r.out;
        } else {
            // regex_match must cover the whole output, so text before the name or after the single
            // newline fails, as does a version such as 1.2 with only two numbers.
            EXPECT_TRUE(std::regex_match(r.out, std::regex("zelconfig [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
        }
        EXPECT_FALSE(box.exists(kVLconfig)) << "an information option ran a mode";
    }
}

// The mixed cases fix the precedence: --help wins over an unknown option that stands before it,
// and of two information options the first one given decides.
INSTANTIATE_TEST_SUITE_P(Options, InfoOptions,
                         ::testing::Values(InfoCase{"Help", {"--help"}, true},
                                           InfoCase{"HelpAfterOptions", {"-v", "-c", "--help"}, true},
                                           InfoCase{"HelpWithAWrongOption", {"-x", "--help"}, true},
                                           InfoCase{"Version", {"--version"}, false},
                                           InfoCase{"VersionBeforeHelp", {"--version", "--help"}, false}),
                         [](const auto &info) { return info.param.name; });

TEST(SuperUser, OthersAreRefusedBeforeAnythingElse)
{
    Sandbox box;
    // The second list would end with the usage and status 1 for the super-user. Getting 255 for
    // both lists shows that the user is checked before the options.
    for (const auto &args : {std::vector<std::string>{}, std::vector<std::string>{"-c", "-u"}}) {
        RunOptions other;
        other.uid = 65534;
        // This is the Return that the closing prompt of the refusal waits for.
        other.stdin_text = "\n";
        RunResult r = box.run(kZelconfig, args, other);
        EXPECT_TRUE(r.exit.exited);
        EXPECT_EQ(r.exit.code, 255);
        EXPECT_EQ(r.out, "\nSorry, zelconfig can only be executed by the super-user.\nPress Return to continue");
        EXPECT_EQ(r.err, "");
    }
}

TEST(SuperUser, RefusalEndsAlsoWhenInputIsClosed)
{
    Sandbox box;
    // stdin_text is left unset, so no Return reaches the prompt. The program has to end by itself
    // with the same 255 rather than wait until the run times out.
    RunOptions other;
    other.uid = 65534;
    RunResult r = box.run(kZelconfig, {}, other);
    EXPECT_FALSE(r.exit.timed_out);
    EXPECT_EQ(r.exit.code, 255);
}

// Watches whether the program opens "/etc/sysidcfg" (inotify queues the
// open as it happens).
class SysidcfgWatch {
public:
    // IN_NONBLOCK lets opened() return at once when nothing happened, where a plain read would
    // wait for ever. IN_CLOEXEC keeps the descriptor out of the program under test.
    explicit SysidcfgWatch(const Sandbox &box) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The file has to exist before a watch can be put on it, and writing it first keeps this
        // open of our own out of the queue.
        box.write_file("/etc/sysidcfg", "display=x\n");
        EXPECT_GE(inotify_add_watch(fd_, box.path("/etc/sysidcfg").c_str(), IN_OPEN), 0);
    }
    ~SysidcfgWatch() { close(fd_); }
    // Reading takes the events out of the queue, so a second call reports only opens that came
    // after the first. An empty queue makes read return -1, which counts as not opened.
    bool opened() const
    {
        // The kernel fills the buffer with inotify_event structures, hence the alignment. A buffer
        // too small for the next event would make read fail and look like "not opened".
        alignas(inotify_event) char events[4096];
        return read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

// On a writable root, "/etc/sysidcfg" is read only when the system was
// unconfigured.
TEST(ConfigureMode, ReadsSysidcfgOnlyWithTheUnconfiguredMarker)
{
    for (bool unconfigured : {false, true}) {
        Sandbox box;
        if (unconfigured)
            box.write_file("/etc/.ZELUNCONFIGURED", "");
        // The watch must be in place before the run, because inotify reports no earlier opens. The
        // run's own result is ignored here, as only the open matters.
        SysidcfgWatch sysidcfg(box);
        box.run(kZelconfig, {"-c"});
        EXPECT_EQ(sysidcfg.opened(), unconfigured) << (unconfigured ? "with" : "without") << " the marker";
    }
}

// The marker is what makes a -c run read "/etc/sysidcfg" at all, so removing it after a failure
// would keep a later run from using a corrected file.
TEST(ConfigureMode, MarkerStaysWhenTheSilentConfigurationFails)
{
    Sandbox box;
    box.write_file("/etc/.ZELUNCONFIGURED", "");
    box.write_file("/etc/sysidcfg", "this is no device description\n");
    RunResult r = box.run(kZelconfig, {"-c"});
    EXPECT_EQ(r.err.find("All devices are configured..."), std::string::npos);
    EXPECT_TRUE(box.exists("/etc/.ZELUNCONFIGURED"));
}

TEST(UnconfigureMode, MovesDefaultKeyboardFileAsideReplacingAnOlderSave)
{
    Sandbox box;
    // Unconfiguring writes its file into this directory. Without it the run ends with 1, as
    // FileThatCannotBeWrittenEndsWithOne shows.
    box.make_dir("/etc/velora/server/etc");
    box.write_file("/etc/defaultkb", "current layout\n");
    box.write_file("/etc/defaultkb.save", "older layout\n");
    RunResult r = box.run(kZelconfig, {"-u"});
    EXPECT_EQ(r.exit.code, 0) << r.err;
    EXPECT_FALSE(box.exists("/etc/defaultkb"));
    EXPECT_EQ(box.read_file("/etc/defaultkb.save"), "current layout\n");
}

// With nothing to move, the older save must survive; clearing it ahead of the move would lose the
// only copy.
TEST(UnconfigureMode, WithoutDefaultKeyboardFileNothingMoves)
{
    Sandbox box;
    box.make_dir("/etc/velora/server/etc");
    box.write_file("/etc/defaultkb.save", "older layout\n");
    RunResult r = box.run(kZelconfig, {"-u"});
    EXPECT_EQ(r.exit.code, 0) << r.err;
    EXPECT_EQ(box.read_file("/etc/defaultkb.save"), "older layout\n");
}

// An unconfigure that could not write its file is no success for the
// start-up scripts.
TEST(UnconfigureMode, FileThatCannotBeWrittenEndsWithOne)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *error;
    } cases[] = {
        {"configuration directory missing", {"-u"}, "zelconfig: the configuration was not written: "},
        {"boot-parameters database in the way", {"-s", "c1", "-u"}, "zelconfig: cannot read "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        // A directory in place of the database makes it unreadable as a file. It is made in both
        // rounds, but only the case with -s expects an error from it; the first case fails because
        // the configuration directory was not created.
        box.make_dir("/etc/bootparams");
        RunResult r = box.run(kZelconfig, c.args);
        EXPECT_EQ(r.exit.code, 1) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// Without a probe module the run ends at once (-1), and the dump follows
// whatever the run's result.
TEST(DumpMode, DumpFileThatDoesNotOpenEndsWithOne)
{
    Sandbox box;
    box.remove("/usr/velora/platform/i386/config/modules/probe/devprober.so");
    box.make_dir("/var/dump-is-a-directory");
    RunResult r = box.run(kZelconfig, {"-c", "-d", box.path("/var/dump-is-a-directory")});
    // The run's own -1 would appear as exit status 255, so 1 can only come from the failed dump.
    EXPECT_EQ(r.exit.code, 1);
    EXPECT_NE(r.err.find("Error opening: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("fopen failed: Is a directory\n"), std::string::npos) << r.err;
}

TEST(DumpMode, DumpThatCannotBeWrittenEndsWithOne)
{
    Sandbox box;
    box.remove("/usr/velora/platform/i386/config/modules/probe/devprober.so");
    // "/dev/full" opens normally and then fails writes with "No space left on device". With
    // buffered output such an error may show only on flush or close, so a check of fopen alone
    // would miss it.
    RunResult r = box.run(kZelconfig, {"-c", "-d", "/dev/full"});
    EXPECT_EQ(r.exit.code, 1);
    EXPECT_NE(r.err.find("zelconfig: cannot write the dump file /dev/full: No space left on device\n"),
              std::string::npos)
        << r.err;
}

} // namespace
