/*
 * Drives the reading, saving and committing of the stored VLconfig against real files below a
 * temporary root. Most cases follow one road: put a file in place, let ReadVLconfigFile fill the
 * process-wide records, hand instances to SaveConfiguration, then let CommitConfigFile write, and
 * compare the resulting file. The order matters because CommitConfigFile takes no arguments and
 * works from what the earlier calls left in the process. Steps that wait, change limits or drop
 * privileges run in forked children, which inherit that state. The later cases cover the check for
 * unknown devices, the frame buffer check and two small helpers.
 */
#include "records.h"
#include "vlconfig_store.h"

#include "reconcile_fixture.h"
#include "ui.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zelfixture::ConfigRoot;
using zelfixture::KeptUntilExit;
using zelfixture::kStoredFile;

// XINPUT stands before XSCREENCONFIG here, so a reader that kept file order would fail the class
// order test. The comment line and the LOCAL section are foreign content that has to survive a
// save.
const char kStored[] = "# kept at the top\n"
                       "[XDISPLAY \"0\"]\n"
                       "coreKeyboard = \"IKBD\"\n"
                       "corePointer = \"mouse\"\n"
                       "listOfScreens = \"screen\"\n"
                       "\n"
                       "[LOCAL \"site\"]\n"
                       "note = \"not zelconfig's\"\n"
                       "\n"
                       "[XINPUT \"mouse\"]\n"
                       "buttons = \"3\"\n"
                       "dev = \"/dev/kdmouse\"\n"
                       "\n"
                       "[XSCREENCONFIG \"screen\"]\n"
                       "device = \"QVTXnvidia\"\n"
                       "desktop = \"1280x1024\"\n"
                       "\n"
                       "[TESTEDOK \"TestedOK\"]\n"
                       "TestedByUser = \"1\"\n";

// Flattens an instance into one comparable line, attributes in stored order: the mouse section
// gives "XINPUT: name=mouse buttons=3 dev=/dev/kdmouse". The section's quoted name appears as a
// leading name attribute.
std::string pair_list(const ConfigInstance &instance)
{
    std::string text = std::string(instance.className) + ":";
    for (int i = 0; i < instance.count; ++i)
        text += std::string(" ") + instance.attrs[i].name + "=" + instance.attrs[i].value;
    return text;
}

// Copies the current records into strings, so a list taken before another ReadVLconfigFile can
// still be compared after it.
std::vector<std::string> stored_records()
{
    std::vector<std::string> records;
    for (int i = 0; i < VLConfigRec_cnt; ++i)
        records.push_back(pair_list(VLConfigRec[i]));
    return records;
}

// Runs body in a child process (limits and identities stay out of the test);
// true when it returned true. Its standard error goes to *error.
bool in_child(const std::function<bool()> &body, std::string *error)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        // Messages of the body, and of whatever it calls, go into the pipe from here on.
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        // _exit skips destructors: the child's copy of the fixture would otherwise remove the
        // temporary root that the parent still uses.
        _exit(body() ? 0 : 1);
    }
    // While the parent holds a write end, the read loop below would not see the end of the output.
    close(pipe_fds[1]);
    char buffer[4096];
    ssize_t got;
    // The pipe is drained before waitpid, so a child that writes more than the pipe holds cannot
    // block while the parent waits for it.
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        error->append(buffer, static_cast<size_t>(got));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal and any nonzero status, such as the 2 of a failed arrangement, count as
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Store : public testing::Test {
protected:
    // suppress is process-wide and one case sets it, so it is cleared on both sides of each case.
    void SetUp() override { suppress = 0; }
    void TearDown() override { suppress = 0; }
    // Declared before root, hence constructed first and destroyed last: the leak checker stays off
    // for the whole life of the root and its working sets.
    KeptUntilExit kept;
    ConfigRoot root;
};

// The TESTEDOK section yields no record; it shows up as wasTestedOK, and the screen's desktop
// value as VLconfigDesktop.
TEST_F(Store, ReadsTheDeviceClassesInClassOrderAndTheTestMark)
{
    root.stored(kStored);
    ASSERT_EQ(ReadVLconfigFile(), 0);
    EXPECT_EQ(stored_records(), (std::vector<std::string>{
                                    "XDISPLAY: name=0 coreKeyboard=IKBD corePointer=mouse listOfScreens=screen",
                                    "XSCREENCONFIG: name=screen device=QVTXnvidia desktop=1280x1024",
                                    "XINPUT: name=mouse buttons=3 dev=/dev/kdmouse",
                                }));
    EXPECT_EQ(wasTestedOK, 1);
    ASSERT_NE(VLconfigDesktop, nullptr);
    EXPECT_STREQ(VLconfigDesktop, "1280x1024");
}

TEST_F(Store, RoundTripKeepsForeignClassesAndBacksUpThePreviousFile)
{
    root.stored(kStored);
    ASSERT_EQ(ReadVLconfigFile(), 0);
    // The mapping as a run holds it: a private record, an empty one, the rest.
    static char kbd[] = "_keyboard", name[] = "name", ikbd[] = "IKBD", empty[] = "XSCREEN";
    AttrPair keyboard_pairs[] = {{name, ikbd}};
    // The stored records are handed over in reverse (XINPUT, XSCREENCONFIG, XDISPLAY) with the two
    // extra ones between them, so the equal lists at the end also show that the order given to the
    // save does not matter.
    std::vector<ConfigInstance> mapping = {VLConfigRec[2], {kbd, keyboard_pairs, 1}, {empty, nullptr, 0},
                                           VLConfigRec[1], VLConfigRec[0]};
    wasTestedOK = 1;
    SaveConfiguration(mapping.data(), static_cast<int>(mapping.size()));
    ASSERT_EQ(CommitConfigFile(), 0);
    EXPECT_EQ(root.read(std::string(kStoredFile) + ".BAK"), kStored);
    std::string written = root.read(kStoredFile);
    // rfind with position 0 matches at the very start of the text only, which makes this a "starts
    // with" test.
    EXPECT_EQ(written.rfind("# kept at the top\n", 0), 0u) << written;
    EXPECT_NE(written.find("[LOCAL \"site\"]\nnote = \"not zelconfig's\"\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("_keyboard"), std::string::npos) << written;

    std::vector<std::string> before = stored_records();
    // Cleared so that the 1 expected below can come only from the mark in the written file.
    wasTestedOK = 0;
    ASSERT_EQ(ReadVLconfigFile(), 0);
    EXPECT_EQ(stored_records(), before);
    EXPECT_EQ(wasTestedOK, 1);
}

// The read has set the test mark, yet saving no instances drops it along with the device classes.
// The expected text is exact, so it also fixes which blank lines disappear with the removed
// sections.
TEST_F(Store, SavingNothingEmptiesTheDeviceClassesAndTheTestMark)
{
    root.stored(kStored);
    ASSERT_EQ(ReadVLconfigFile(), 0);
    SaveConfiguration(nullptr, 0);
    ASSERT_EQ(CommitConfigFile(), 0);
    EXPECT_EQ(root.read(kStoredFile), "# kept at the top\n[LOCAL \"site\"]\nnote = \"not zelconfig's\"\n");
}

// The stored inputs a save replaces are the pointer's: those with the
// pointer's keys, and the one the display names as its core pointer. Other
// input devices (a tablet) stay.
TEST_F(Store, SaveReplacesThePointersInputsAndKeepsTheOthers)
{
    struct Case {
        const char *name;
        std::string input; // a stored XINPUT section besides the pointer "mouse"
        bool kept;
    } cases[] = {
        {"another input device", "[XINPUT \"tablet\"]\ndev = \"/dev/tablet\"\n", true},
        {"the unknown pointer the tool wrote",
         "[XINPUT \"Unknown\"]\nMouseManufacturer = \"Unknown\"\nMouseModel = \"Unknown\"\n", false},
        {"a pointer named by its database file", "[XINPUT \"serial\"]\nptrfile = \"ms-2.ptr\"\n", false},
        {"the display's core pointer", "[XINPUT \"core\"]\ndev = \"/dev/kdmouse\"\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string stored = kStored;
        // Renames the core pointer in the display section; 21 is the length of corePointer =
        // "mouse". The "core" input then has just a dev key, like the tablet that is kept, so only
        // the display's reference makes it go. "mouse" is no longer referenced, but its buttons
        // key still marks it as a pointer.
        if (std::string(c.name) == "the display's core pointer")
            stored.replace(stored.find("corePointer = \"mouse\""), 21, "corePointer = \"core\"");
        root.stored(stored + "\n" + c.input);
        ASSERT_EQ(ReadVLconfigFile(), 0);
        // The new name differs from the stored "mouse", so the file shows whether the old section
        // was replaced or merely joined by another.
        static char cls[] = "XINPUT", name[] = "name", mouse[] = "mouse2", buttons[] = "buttons", three[] = "3";
        AttrPair pairs[] = {{name, mouse}, {buttons, three}};
        ConfigInstance pointer = {cls, pairs, 2};
        SaveConfiguration(&pointer, 1);
        ASSERT_EQ(CommitConfigFile(), 0);
        std::string written = root.read(kStoredFile);
        EXPECT_EQ(written.find(c.input) != std::string::npos, c.kept) << written;
        EXPECT_NE(written.find("[XINPUT \"mouse2\"]"), std::string::npos) << written;
        EXPECT_EQ(written.find("[XINPUT \"mouse\"]"), std::string::npos) << "the replaced pointer goes";

        // With no instances at all the rule changes: even the tablet, kept by the save above, is
        // removed.
        SaveConfiguration(nullptr, 0);
        ASSERT_EQ(CommitConfigFile(), 0);
        EXPECT_EQ(root.read(kStoredFile).find("XINPUT"), std::string::npos) << "unconfiguring removes every input";
    }
}

TEST_F(Store, SuppressedWarningWithoutFileWritesOnlyTheTestMark)
{
    root.stored("");
    // -1 means there is no file, as opposed to the -2 of a file that cannot be used.
    EXPECT_EQ(ReadVLconfigFile(), -1);
    EXPECT_EQ(VLConfigRec_cnt, 0);
    static char cls[] = "XINPUT", name[] = "name", mouse[] = "mouse";
    AttrPair pairs[] = {{name, mouse}};
    ConfigInstance pointer = {cls, pairs, 1};
    suppress = 1;
    SaveConfiguration(&pointer, 1);
    ASSERT_EQ(CommitConfigFile(), 0);
    // With suppress set, the pointer passed to the save is left out and the mark is stored as "2"
    // instead of "1". There was no previous file, so no backup appears either.
    EXPECT_EQ(root.read(kStoredFile), "[TESTEDOK \"TestedOK\"]\nTestedByUser = \"2\"\n");
    EXPECT_FALSE(root.exists(std::string(kStoredFile) + ".BAK"));
}

// A file that is there but cannot be read or parsed is reported with its
// name and line and never written over: neither by the read's caller nor by
// a commit, also when it went bad only after the read.
TEST_F(Store, FileThatCannotBeReadIsNeverWrittenOver)
{
    // The quote opened on the second line is never closed, hence the ":2:" expected in the
    // message.
    const std::string broken = "[XSCREEN \"a\"]\nAdapterModel = \"x\n";
    struct Case {
        const char *name;
        bool bad_at_read;
        std::function<void()> spoil;
        const char *error; // after the store's path
    } cases[] = {
        {"malformed", true, [&] { root.stored(broken); }, ":2: value of AdapterModel"},
        {"a directory in its place", true, [&] { root.make_dir(kStoredFile); }, ": not a regular file"},
        {"malformed after the read", false, [&] { root.stored(broken); }, ":2: value of AdapterModel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        root.remove(kStoredFile);
        // An empty string removes the file. The directory case needs that, since a directory
        // cannot be created where the previous case's file still stands.
        root.stored(c.bad_at_read ? "" : kStored);
        if (c.bad_at_read)
            c.spoil();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadVLconfigFile(), c.bad_at_read ? -2 : 0);
        EXPECT_EQ(VLconfig_unusable(), c.bad_at_read);
        if (!c.bad_at_read)
            c.spoil();
        SaveConfiguration(nullptr, 0);
        EXPECT_EQ(CommitConfigFile(), -1);
        // Expected for the third case too, although its file was still good when ReadVLconfigFile
        // ran.
        EXPECT_EQ(CheckVLconfigforUnknowns(), -1);
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(root.path(kStoredFile) + c.error), std::string::npos) << error;
        EXPECT_NE(error.find("zelconfig: the configuration was not written: "), std::string::npos) << error;
        if (c.bad_at_read) {
            EXPECT_NE(error.find("zelconfig: " + root.path(kStoredFile) +
                                 " cannot be read as a configuration file; it was left as it is.\n"),
                      std::string::npos)
                << error;
        }
        // A directory has no text to compare; the other two cases must still hold the malformed
        // content byte for byte.
        if (std::string(c.name) != "a directory in its place") {
            EXPECT_EQ(root.read(kStoredFile), broken);
        }
        EXPECT_FALSE(root.exists(std::string(kStoredFile) + ".BAK"));
    }
}

// An instance the file cannot hold fails the commit: a configuration
// without it would be reported as written.
TEST_F(Store, InstanceTheFileCannotHoldFailsTheCommit)
{
    root.stored(kStored);
    ASSERT_EQ(ReadVLconfigFile(), 0);
    // The space in "two words" is what makes the attribute impossible to store.
    static char cls[] = "XSCREEN", name[] = "name", screen[] = "s", bad[] = "two words", value[] = "v";
    AttrPair pairs[] = {{name, screen}, {bad, value}};
    ConfigInstance refused = {cls, pairs, 2};
    testing::internal::CaptureStderr();
    SaveConfiguration(&refused, 1);
    // The refusal has to surface here, as the commit's result; the whole configuration is then
    // withheld and the old file stays.
    EXPECT_EQ(CommitConfigFile(), -1);
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "zelconfig: the configuration was not written: cannot store [XSCREEN \"s\"]: the attribute "
                     "name \"two words\" is not a word\n");
    EXPECT_EQ(root.read(kStoredFile), kStored);
}

// The commit reads the file again under its lock: what was written into it
// since the run read it stays. A commit waits while another holds the lock
// (here the test, until it has changed the file).
TEST_F(Store, CommitWaitsForTheLockAndKeepsWhatWasWrittenMeanwhile)
{
    root.stored(kStored);
    ASSERT_EQ(ReadVLconfigFile(), 0);
    SaveConfiguration(nullptr, 0);
    const std::string lock = root.path("/etc/velora/server/etc/.VLconfig.lock");
    int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    int watch = inotify_init1(IN_CLOEXEC);
    // Added after the test's own open and before the fork, so the first event can only stem from
    // the committer.
    ASSERT_GE(inotify_add_watch(watch, lock.c_str(), IN_OPEN), 0);

    pid_t committer = fork();
    if (committer == 0) {
        close(held); // the lock belongs to the open file, which the parent's close must release
        _exit(CommitConfigFile() == 0 ? 0 : 1);
    }
    struct pollfd opened = {watch, POLLIN, 0};
    // Up to ten seconds for the committer to reach the lock file. Its open shows that it got
    // there, while the lock itself is still held here.
    bool waits = poll(&opened, 1, 10000) == 1;
    if (!waits)
        kill(committer, SIGKILL);
    // Changed while the lock is held. A commit that did not wait would have its result overwritten
    // here, and the device sections would still be in the final file.
    root.stored(std::string(kStored) + "\n[LOCAL \"late\"]\nnote = \"written meanwhile\"\n");
    // Closes the last descriptor of the locked open file, which releases the lock and lets the
    // commit go on.
    close(held);
    int status = 0;
    waitpid(committer, &status, 0);
    close(watch);
    // Asserted after the child is collected and the descriptors are closed, so a failure leaves
    // nothing behind.
    ASSERT_TRUE(waits) << "the commit never opened the lock file";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(root.read(kStoredFile), "# kept at the top\n[LOCAL \"site\"]\nnote = \"not zelconfig's\"\n\n"
                                      "[LOCAL \"late\"]\nnote = \"written meanwhile\"\n");
}

TEST_F(Store, ThroughASymbolicLinkTheTargetIsRewrittenWithoutBackup)
{
    root.write("/etc/velora/real/VLconfig", kStored);
    // The relative target is resolved from the link's own directory:
    // /etc/velora/server/etc/../../real is /etc/velora/real.
    ASSERT_EQ(symlink("../../real/VLconfig", root.path(kStoredFile).c_str()), 0);
    ASSERT_EQ(ReadVLconfigFile(), 0);
    SaveConfiguration(nullptr, 0);
    ASSERT_EQ(CommitConfigFile(), 0);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(lstat(root.path(kStoredFile).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(root.read("/etc/velora/real/VLconfig").find("XDISPLAY"), std::string::npos);
    EXPECT_FALSE(root.exists(std::string(kStoredFile) + ".BAK"));
    EXPECT_FALSE(root.exists("/etc/velora/real/VLconfig.BAK"));
}

TEST_F(Store, FailedCommitLeavesThePreviousFileAndSaysWhy)
{
    root.stored(kStored);
    ASSERT_EQ(ReadVLconfigFile(), 0);
    // Saved once in the parent; each child commits its inherited copy, so the first case does not
    // use up the state for the second.
    SaveConfiguration(nullptr, 0);
    const std::string dir = root.path("/etc/velora/server/etc");
    struct Case {
        const char *name;
        std::function<void()> arrange; // in the child, before the commit
    };
    const Case cases[] = {
        {"read-only directory",
         [&] {
             chmod(dir.c_str(), 0555);
             if (geteuid() == 0) { // root ignores directory modes
                 std::filesystem::path up = dir;
                 while (up != up.root_path()) {
                     chmod(up.c_str(), 0755);
                     up = up.parent_path();
                 }
                 // Needed again because the loop started at this directory and made it writable
                 // for its owner.
                 chmod(dir.c_str(), 0555);
                 // The group goes first: after setuid the process no longer has the right to
                 // change it.
                 if (setgid(65534) != 0 || setuid(65534) != 0)
                     _exit(2);
             }
         }},
        {"failing write",
         [] {
             // Exceeding the file size limit raises SIGXFSZ, which would kill the child; ignored,
             // the write fails with an error that the commit can report.
             signal(SIGXFSZ, SIG_IGN);
             // Four bytes are fewer than the configuration needs. The limit applies to regular
             // files, so the message still gets through the pipe.
             struct rlimit limit = {4, 4};
             setrlimit(RLIMIT_FSIZE, &limit);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_TRUE(in_child(
            [&] {
                c.arrange();
                return CommitConfigFile() == -1;
            },
            &error));
        EXPECT_EQ(error.rfind("zelconfig: the configuration was not written: ", 0), 0u) << error;
        // Identity and limits end with the child, but the directory mode stays changed on disk and
        // would hinder the next case.
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(root.read(kStoredFile), kStored);
        std::vector<std::string> left;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename() != ".VLconfig.lock")
                left.push_back(entry.path().filename());
        // A leftover temporary file or a backup would show up as a further entry.
        EXPECT_EQ(left, std::vector<std::string>{"VLconfig"}) << "nothing but the file itself (and its lock file)";
    }
}

// "Unknown" in either attribute gives 1, but a display without listOfScreens gives 0 even with an
// unknown pointer. The XSCREEN section in front ensures that a file exists when the display
// section is empty, so the read returns 0.
TEST_F(Store, FinalCheckFindsUnknownPointerOrScreens)
{
    struct Case {
        const char *display; // the XDISPLAY section, "" none
        int result;
    };
    const Case cases[] = {
        {"[XDISPLAY \"0\"]\ncorePointer = \"Unknown\"\nlistOfScreens = \"s\"\n", 1},
        {"[XDISPLAY \"0\"]\ncorePointer = \"m\"\nlistOfScreens = \"Unknown\"\n", 1},
        {"[XDISPLAY \"0\"]\ncorePointer = \"m\"\nlistOfScreens = \"s\"\n", 0},
        {"[XDISPLAY \"0\"]\ncorePointer = \"Unknown\"\n", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.display);
        root.stored(std::string("[XSCREEN \"s\"]\nddxHandler = \"x\"\n") + c.display);
        ASSERT_EQ(ReadVLconfigFile(), 0);
        EXPECT_EQ(CheckVLconfigforUnknowns(), c.result);
    }
}

TEST_F(Store, NoGuiMarkerOnAReadOnlyRootLeavesPlantedFilesAlone)
{
    // A directory where the root's write test creates its file: the root
    // counts as not writable.
    std::filesystem::create_directories(root.path("/.zeltest"));
    std::filesystem::create_directories(root.path("/tmp/root/var/tmp"));
    root.stored("[XDISPLAY \"0\"]\ncorePointer = \"Unknown\"\nlistOfScreens = \"s\"\n");
    ASSERT_EQ(ReadVLconfigFile(), 0);

    root.write("/victim", "precious\n");
    // Opening the marker through this link would create or truncate the victim, so its content
    // shows whether the link was followed.
    ASSERT_EQ(symlink(root.path("/victim").c_str(), root.path("/tmp/root/var/tmp/zelconfig.nogui").c_str()), 0);
    EXPECT_EQ(CheckVLconfigforUnknowns(), 1);
    EXPECT_EQ(root.read("/victim"), "precious\n");

    root.remove("/tmp/root/var/tmp/zelconfig.nogui");
    // A plain open for writing blocks on a FIFO until a reader comes, which would hang the check.
    ASSERT_EQ(mkfifo(root.path("/tmp/root/var/tmp/zelconfig.nogui").c_str(), 0600), 0);
    EXPECT_EQ(CheckVLconfigforUnknowns(), 1) << "a FIFO without reader does not hold the check up";

    root.remove("/tmp/root/var/tmp/zelconfig.nogui");
    // With nothing in the way the marker does appear, as an empty file. This shows that the marker
    // is really attempted in this setting, which gives the refusals their meaning.
    EXPECT_EQ(CheckVLconfigforUnknowns(), 1);
    EXPECT_TRUE(root.exists("/tmp/root/var/tmp/zelconfig.nogui"));
    EXPECT_EQ(root.read("/tmp/root/var/tmp/zelconfig.nogui"), "");

    // Nor a link planted on the way to it: the marker would be made in the
    // link's target.
    for (const std::string planted : {"/tmp/root", "/tmp/root/var", "/tmp/root/var/tmp"}) {
        SCOPED_TRACE(planted);
        // Removing a link leaves its target alone, so the tree below /elsewhere is cleared
        // separately.
        root.remove("/tmp/root");
        root.remove("/elsewhere");
        root.make_dir("/elsewhere/root/var/tmp");
        root.make_dir(std::filesystem::path(planted).parent_path());
        // substr(4) cuts off "/tmp": "/tmp/root/var" links to "/elsewhere/root/var". The full tree
        // exists there, so following the link would succeed and leave a marker behind.
        ASSERT_EQ(symlink(root.path("/elsewhere" + planted.substr(4)).c_str(), root.path(planted).c_str()), 0);
        EXPECT_EQ(CheckVLconfigforUnknowns(), 1);
        EXPECT_FALSE(root.exists("/elsewhere/root/var/tmp/zelconfig.nogui"));
    }
}

// QVTXp9000 and QVTXp9100 count when the first XSCREENCONFIG names them; on the second one they
// are ignored. A file without such a section gives 0, a missing file -1. No ReadVLconfigFile comes
// before the call, so the function has to obtain the stored content itself.
TEST_F(Store, FrameBufferDeviceOfTheFirstScreenOnly)
{
    struct Case {
        const char *stored;
        int result;
    };
    const Case cases[] = {
        {"[XSCREENCONFIG \"a\"]\ndevice = \"QVTXp9000\"\n", 1},
        {"[XSCREENCONFIG \"a\"]\ndevice = \"QVTXp9100\"\n[XSCREENCONFIG \"b\"]\ndevice = \"QVTXnvidia\"\n", 1},
        {"[XSCREENCONFIG \"a\"]\ndevice = \"QVTXnvidia\"\n[XSCREENCONFIG \"b\"]\ndevice = \"QVTXp9000\"\n", 0},
        {"[XSCREEN \"a\"]\n", 0},
        {"", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        root.stored(c.stored);
        EXPECT_EQ(checkforfbdevice(), c.result);
    }
}

// Count stops at the terminating null pointer and takes a null list as empty. The file test needs
// a root of its own, as this case runs outside the fixture.
TEST(StoreHelpers, CountAndFileExistence)
{
    char a[] = "a", b[] = "b";
    char *names[] = {a, b, nullptr};
    EXPECT_EQ(Count(names), 2);
    EXPECT_EQ(Count(nullptr), 0);
    ConfigRoot root;
    root.stored("");
    EXPECT_EQ(VLconfig_exists(), 0);
    root.stored("[A \"1\"]\n");
    EXPECT_EQ(VLconfig_exists(), 1);
}

} // namespace
