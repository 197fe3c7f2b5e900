#include "zel_file_replace.h"

#include "vlconfig.h"

#include "test_dir.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string replace(const std::string &path, const std::string &content, const char *backup, int *status)
{
    char error[512] = "untouched";
    *status = zel_replace_file(path.c_str(), content.data(), content.size(), backup, error, sizeof error);
    return error;
}

// Runs `body` in a child process (for limits and identities that must not
// touch the test process); true when it returned true.
bool in_child(const std::function<bool()> &body)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

mode_t mode_of(const std::string &path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ReplaceFile, NewFileGetsMode0644AndNoBackup)
{
    TestDir dir;
    int status = -1;
    EXPECT_EQ(replace(dir / "conf", "new\n", ".BAK", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("conf"), "new\n");
    EXPECT_EQ(mode_of(dir / "conf"), 0644u);
    EXPECT_EQ(dir.listing(), "conf ");
}

TEST(ReplaceFile, KeepsModeAndPreviousContentAsBackup)
{
    TestDir dir;
    dir.write("conf", "old\n");
    dir.write("conf.BAK", "older\n");
    chmod((dir / "conf").c_str(), 0600);
    int status = -1;
    replace(dir / "conf", "new\n", ".BAK", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(dir.read("conf"), "new\n");
    EXPECT_EQ(dir.read("conf.BAK"), "old\n");
    EXPECT_EQ(mode_of(dir / "conf"), 0600u);
    EXPECT_EQ(dir.listing(), "conf conf.BAK ");

    replace(dir / "conf", "newer\n", nullptr, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(dir.read("conf.BAK"), "old\n") << "no backup asked, none made";
}

// A commit that failed after keeping the backup leaves the backup a hard
// link of the file; the next commit's backup link then names the same file,
// and renaming it over the backup does nothing.
TEST(ReplaceFile, BackupThatIsAlreadyTheFilesLinkLeavesNoStagingName)
{
    TestDir dir;
    dir.write("conf", "old\n");
    ASSERT_EQ(link((dir / "conf").c_str(), (dir / "conf.BAK").c_str()), 0);
    int status = -1;
    EXPECT_EQ(replace(dir / "conf", "new\n", ".BAK", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("conf"), "new\n");
    EXPECT_EQ(dir.read("conf.BAK"), "old\n");
    EXPECT_EQ(dir.listing(), "conf conf.BAK ");
}

TEST(ReplaceFile, ThroughLinksTheTargetIsReplacedWithoutBackup)
{
    TestDir dir;
    mkdir((dir / "real").c_str(), 0755);
    dir.write("real/conf", "old\n");
    ASSERT_EQ(symlink("real/conf", (dir / "hop").c_str()), 0);
    ASSERT_EQ(symlink((dir / "hop").c_str(), (dir / "conf").c_str()), 0);
    int status = -1;
    replace(dir / "conf", "new\n", ".BAK", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(dir.read("real/conf"), "new\n");
    EXPECT_EQ(dir.listing(), "conf hop real ");
    struct stat st;
    ASSERT_EQ(lstat((dir / "conf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ReplaceFile, FailuresLeaveTheOldFileAndNoTemporaryFile)
{
    TestDir dir;
    mkdir((dir / "etc").c_str(), 0755);
    dir.write("etc/conf", "old\n");
    chmod((dir / "etc/conf").c_str(), 0644);
    const std::string path = dir / "etc/conf";
    struct Case {
        const char *name;
        std::function<bool()> attempt; // runs in a child; true when the replace failed as it should
    };
    const Case cases[] = {
        {"read-only directory",
         [&] {
             chmod(dir.path().c_str(), 0755);
             chmod((dir / "etc").c_str(), 0555);
             // Root ignores directory modes: drop to an unprivileged user.
             if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                 return false;
             int status = 0;
             std::string error = replace(path, "new\n", ".BAK", &status);
             return status == -1 && error.find("cannot create a temporary file in " + (dir / "etc")) == 0;
         }},
        {"failing write",
         [&] {
             signal(SIGXFSZ, SIG_IGN);
             struct rlimit limit = {2, 2};
             setrlimit(RLIMIT_FSIZE, &limit);
             int status = 0;
             std::string error = replace(path, "new content\n", ".BAK", &status);
             return status == -1 && error.find("cannot write") == 0;
         }},
        {"a directory in the file's place",
         [&] {
             int status = 0;
             std::string error = replace(dir / "etc", "new\n", ".BAK", &status);
             return status == -1 && error == (dir / "etc") + " is not a regular file";
         }},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(in_child(c.attempt)) << c.name;
        chmod((dir / "etc").c_str(), 0755);
        EXPECT_EQ(dir.read("etc/conf"), "old\n") << c.name;
        EXPECT_EQ(dir.listing("etc"), "conf ") << c.name;
    }
}

// The directory is flushed after the rename: when that fails, the file was
// replaced all the same, and the result says so.
TEST(ReplaceFile, DirectoryThatCannotBeFlushedStillHoldsTheNewFile)
{
    TestDir dir;
    mkdir((dir / "etc").c_str(), 0755);
    const std::string path = dir / "etc/conf";
    EXPECT_TRUE(in_child([&] {
        // Write and search but no read: the directory does not open for its
        // flush. Root opens it anyway: an unprivileged owner.
        chmod(dir.path().c_str(), 0755);
        if (chown((dir / "etc").c_str(), 65534, 65534) != 0 || chmod((dir / "etc").c_str(), 0300) != 0)
            return false;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return false;
        int status = 0;
        std::string error = replace(path, "new\n", ".BAK", &status);
        const std::string flush = "the file was replaced, but cannot flush the directory " + (dir / "etc");
        // The library's commit passes the outcome on.
        return status == 1 && error.find(flush) == 0 && VLconfigCommit((dir / "etc/VLconfig").c_str(), ".BAK") == 1 &&
               std::string(VLconfigError()).find(flush) == 0;
    }));
    chmod((dir / "etc").c_str(), 0755);
    EXPECT_EQ(dir.read("etc/conf"), "new\n");
    EXPECT_EQ(dir.listing("etc"), "VLconfig conf ");
}

// A pid that no process has: a child's, once it has been reaped.
pid_t ended_pid()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A writer killed in the middle of a replacement leaves its temporary file
// (and its backup link): the next replacement removes them. Those of a
// writer still at work, and other names, stay.
TEST(ReplaceFile, LeftoversOfWritersThatEndedAreRemoved)
{
    TestDir dir;
    dir.write("conf", "old\n");
    const std::string gone = std::to_string(ended_pid());
    const std::string alive = std::to_string(getppid());
    const std::string leftovers[] = {".conf." + gone + ".a1B2c3", "conf.BAK.new" + gone + "-0"};
    const std::string kept[] = {".conf." + alive + ".a1B2c3", "conf.BAK.new" + alive + "-3", ".conf.notes",
                                ".conf." + gone + ".toolong", "conf.BAK.new" + gone, "conf.OLD.new" + gone + "-0",
                                ".other." + gone + ".a1B2c3"};
    for (const std::string &name : leftovers)
        dir.write(name, "old\n");
    for (const std::string &name : kept)
        dir.write(name, "other\n");
    int status = -1;
    replace(dir / "conf", "new\n", ".BAK", &status);
    ASSERT_EQ(status, 0);
    for (const std::string &name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const std::string &name : kept)
        EXPECT_EQ(dir.read(name), "other\n") << name;
}

// A signal that arrives while the temporary file stands is handled only once
// it is renamed into place: a handler that ends the program leaves nothing
// behind. The signal is sent, from another thread, as soon as the temporary
// file appears; the content is large enough for its writing to take longer.
volatile sig_atomic_t temporary_seen_by_handler = -1;
char temporary_path[4096];

TEST(ReplaceFile, SignalsWaitUntilTheTemporaryFileIsGone)
{
    TestDir dir;
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    struct sigaction note {}, previous {};
    note.sa_handler = [](int) { temporary_seen_by_handler = access(temporary_path, F_OK) == 0; };
    sigemptyset(&note.sa_mask);
    sigaction(SIGUSR1, &note, &previous);

    temporary_seen_by_handler = -1;
    pthread_t writer = pthread_self();
    std::thread signaller([&] {
        alignas(inotify_event) char events[4096];
        ssize_t got = read(watch, events, sizeof events);
        const auto *event = reinterpret_cast<const inotify_event *>(events);
        if (got > 0 && event->len > 0)
            std::snprintf(temporary_path, sizeof temporary_path, "%s/%s", dir.path().c_str(), event->name);
        pthread_kill(writer, SIGUSR1);
    });
    int status = -1;
    replace(dir / "conf", std::string(64 << 20, 'x'), nullptr, &status);
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
    close(watch);

    EXPECT_EQ(status, 0);
    EXPECT_NE(std::string(temporary_path).find("/.conf."), std::string::npos) << temporary_path;
    EXPECT_EQ(temporary_seen_by_handler, 0) << "the handler ran while " << temporary_path << " stood";
    EXPECT_EQ(dir.listing(), "conf ");
}

} // namespace
