// Failures at every step of the replacement of a configuration file, through
// the routine's fault seam: the routine itself, zelconfig's VLconfig commit
// and its boot-parameters commit. After each failure the previous file is
// intact (or, past the rename, the new one complete), the backup holds a
// configuration that was in force, no temporary file is left, the status says
// it failed (zelconfig's commits succeed, with a warning, once the new file
// is in place) and the message names the step. Also a really full disk.
#include "bootparam.h"
#include "file_replace_faults.h"
#include "vlconfig_store.h"
#include "zel_file_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// zelconfig keeps the records it read until it ends, by design: the leak
// checker of sanitized builds looks away from the VLconfig commit's.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

using zel_replace::Step;
namespace fs = std::filesystem;

// The step the seam fails, and with which error.
struct Fault {
    Step step;
    int error;
} fault;

int fail_one_step(Step step)
{
    return step == fault.step ? fault.error : 0;
}

class FaultScope {
public:
    FaultScope(Step step, int error)
    {
        fault = {step, error};
        zel_replace::set_fault_hook(fail_one_step);
    }
    ~FaultScope() { zel_replace::set_fault_hook(nullptr); }
};

struct StepCase {
    Step step;
    const char *name;
    const char *message;  // how the routine's message starts
    bool replaced;        // the new file is in place (the failure came after the rename)
    bool backup_renewed;  // the backup already holds the previous file
};

const StepCase kSteps[] = {
    {Step::open, "open", "cannot create a temporary file in ", false, false},
    {Step::write, "write", "cannot write ", false, false},
    {Step::fsync, "fsync", "cannot flush ", false, false},
    {Step::link, "link", "cannot link the backup ", false, false},
    {Step::rename_backup, "rename of the backup", "cannot rename the backup to ", false, false},
    {Step::rename, "rename", "cannot rename the new file over ", false, true},
    {Step::dirsync, "directory fsync", "the file was replaced, but cannot flush the directory ", true, true},
};

const int kErrors[] = {ENOSPC, EIO, EDQUOT, EROFS};

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A new file at `path` (never written through a link that an earlier row
// left between the file and its backup).
void write_file(const fs::path &path, const std::string &content)
{
    fs::create_directories(path.parent_path());
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << content;
}

// Names in `dir` that the routine makes for a moment: ".NAME.XXXXXX" (the
// new content) and "NAME.BAK.new..." (the backup's link).
std::string temporaries(const fs::path &dir)
{
    std::string found;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename();
        size_t dot = name.rfind('.');
        bool temp = name.size() > 1 && name[0] == '.' && dot != std::string::npos && name.size() - dot == 7 &&
                    dot > 1;
        if (temp || name.find(".BAK.new") != std::string::npos)
            found += name + " ";
    }
    return found;
}

// A temporary directory, also the sandbox root (ZELCONFIG_ROOT) while it lives.
class TempRoot {
public:
    TempRoot()
    {
        std::string pattern = (fs::temp_directory_path() / "zel-faults.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        root_ = pattern;
        setenv("ZELCONFIG_ROOT", root_.c_str(), 1);
    }
    ~TempRoot()
    {
        unsetenv("ZELCONFIG_ROOT");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path path(const std::string &fixed) const { return root_ + fixed; }

private:
    std::string root_;
};

std::string row(const StepCase &c, int error)
{
    return std::string(c.name) + " failing with " + std::strerror(error);
}

// What a commit of the program reports: a failure before the rename fails
// the commit; after it the file is written, and the commit says so and that
// its directory entry may not be on disk, but succeeds. Either way the
// message names the step.
void expect_commit_outcome(const StepCase &c, int error, int status, const std::string &said)
{
    EXPECT_NE(said.find(c.message), std::string::npos) << row(c, error) << ": " << said;
    if (c.replaced) {
        EXPECT_EQ(status, 0) << row(c, error);
        EXPECT_NE(said.find(" written"), std::string::npos) << row(c, error) << ": " << said;
        EXPECT_EQ(said.find("not written"), std::string::npos) << row(c, error) << ": " << said;
    } else {
        EXPECT_NE(status, 0) << row(c, error);
    }
}

TEST(ReplaceFaults, EveryStepOfTheRoutine)
{
    TempRoot dir;
    const fs::path conf = dir.path("/conf");
    for (const StepCase &c : kSteps) {
        for (int error : kErrors) {
            write_file(conf, "old\n");
            write_file(dir.path("/conf.BAK"), "older\n");
            char message[512] = "";
            int status = 0;
            {
                FaultScope scope(c.step, error);
                status = zel_replace_file(conf.c_str(), "new\n", 4, ".BAK", message, sizeof message);
            }
            EXPECT_NE(status, 0) << row(c, error);
            EXPECT_EQ(std::string(message).rfind(c.message, 0), 0u) << row(c, error) << ": " << message;
            EXPECT_NE(std::string(message).find(std::strerror(error)), std::string::npos) << row(c, error);
            EXPECT_EQ(read_file(conf), c.replaced ? "new\n" : "old\n") << row(c, error);
            EXPECT_EQ(read_file(dir.path("/conf.BAK")), c.backup_renewed ? "old\n" : "older\n") << row(c, error);
            EXPECT_EQ(temporaries(dir.path("/")), "") << row(c, error);
        }
    }
}

// zelconfig's commit of VLconfig: the library writes through the routine.
TEST(ReplaceFaults, EveryStepOfTheVLconfigCommit)
{
    TempRoot root;
    const fs::path file = root.path(VLconfigFileName);
    const std::string old_text = "[XDISPLAY \"0\"]\ncorePointer = \"ps2mouse\"\nlistOfScreens = \"geforce2mx\"\n";
    for (const StepCase &c : kSteps) {
        for (int error : kErrors) {
            write_file(file, old_text);
            write_file(file.string() + ".BAK", "# older\n");
            if (__lsan_disable)
                __lsan_disable();
            ASSERT_EQ(ReadVLconfigFile(), 0);
            if (__lsan_enable)
                __lsan_enable();
            AttrPair pairs[] = {{const_cast<char *>("name"), const_cast<char *>("ps2mouse")},
                                {const_cast<char *>("buttons"), const_cast<char *>("3")}};
            ConfigInstance pointer = {const_cast<char *>("XINPUT"), pairs, 2};
            SaveConfiguration(&pointer, 1);

            testing::internal::CaptureStderr();
            int status = 0;
            {
                FaultScope scope(c.step, error);
                status = CommitConfigFile();
            }
            std::string said = testing::internal::GetCapturedStderr();
            expect_commit_outcome(c, error, status, said);
            std::string now = read_file(file);
            EXPECT_EQ(now == old_text, !c.replaced) << row(c, error);
            EXPECT_EQ(now.find("buttons") != std::string::npos, c.replaced) << row(c, error);
            EXPECT_EQ(read_file(file.string() + ".BAK"), c.backup_renewed ? old_text : "# older\n") << row(c, error);
            EXPECT_EQ(temporaries(file.parent_path()), "") << row(c, error);
        }
    }
}

// The boot-parameters commit (here the removal of a client's entries, which
// needs no configuration): the database keeps its lines unless replaced
// whole, and gets no backup.
TEST(ReplaceFaults, EveryStepOfTheBootparamsCommit)
{
    TempRoot root;
    const fs::path file = root.path("/etc/bootparams");
    const std::string old_text = "c1 root=srv:/r1 display=srv:QVTXnvidia;__defdepth__=8\nc2 root=srv:/r2\n";
    const std::string new_text = "c1 root=srv:/r1\nc2 root=srv:/r2\n";
    for (const StepCase &c : kSteps) {
        if (c.step == Step::link || c.step == Step::rename_backup)
            continue; // the database has no backup
        for (int error : kErrors) {
            write_file(file, old_text);
            testing::internal::CaptureStderr();
            int status = 0;
            {
                FaultScope scope(c.step, error);
                status = bootparam_remove("c1");
            }
            std::string said = testing::internal::GetCapturedStderr();
            expect_commit_outcome(c, error, status, said);
            EXPECT_EQ(read_file(file), c.replaced ? new_text : old_text) << row(c, error);
            EXPECT_FALSE(fs::exists(file.string() + ".BAK")) << row(c, error);
            EXPECT_EQ(temporaries(file.parent_path()), "") << row(c, error);
        }
    }
}

// A disk that really is full: a small tmpfs of our own, in a private mount
// namespace of a child process, filled to the last block.
TEST(ReplaceFaults, FullDisk)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(report[0]);
        auto say = [&](const std::string &text) {
            (void)!write(report[1], text.data(), text.size());
            _exit(0);
        };
        char pattern[] = "/tmp/zel-full.XXXXXX";
        if (!mkdtemp(pattern))
            say("skip: no directory for the mount point");
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            say(std::string("skip: no private mount namespace: ") + std::strerror(errno));
        if (mount("zel-full", pattern, "tmpfs", 0, "size=64k,mode=0755") != 0)
            say(std::string("skip: cannot mount a small tmpfs: ") + std::strerror(errno));
        std::string dir = pattern;
        write_file(dir + "/conf", "old\n");
        {
            std::ofstream filler(dir + "/filler", std::ios::binary);
            std::string block(4096, 'x');
            while (filler.write(block.data(), block.size()))
                filler.flush();
        }
        std::string content(16384, 'n');
        char message[512] = "";
        int status = zel_replace_file((dir + "/conf").c_str(), content.data(), content.size(), ".BAK", message,
                                      sizeof message);
        std::string outcome = "status " + std::to_string(status) + "\nmessage " + message + "\nconf " +
                              read_file(dir + "/conf") + "temporaries " + temporaries(dir) + "\n";
        umount(pattern);
        rmdir(pattern);
        say(outcome);
    }
    close(report[1]);
    std::string outcome;
    char chunk[512];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;)
        outcome.append(chunk, static_cast<size_t>(n));
    close(report[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (outcome.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_NE(outcome.find("status -1\n"), std::string::npos) << outcome;
    EXPECT_NE(outcome.find(std::strerror(ENOSPC)), std::string::npos) << outcome;
    EXPECT_NE(outcome.find("conf old\n"), std::string::npos) << outcome;
    EXPECT_NE(outcome.find("temporaries \n"), std::string::npos) << outcome;
}

} // namespace
