#include "zel_file_replace.h"

#include "test_dir.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

} // namespace
