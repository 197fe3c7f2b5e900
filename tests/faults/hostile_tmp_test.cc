// Hostile trees below /tmp: at each fixed name the program uses there, and at
// "/tmp/root" that holds the read-only root's marker, a planted symbolic
// link, a hard link to a root-owned file, a FIFO and a directory (owned by
// another user where the kind allows), then each mode that runs without a
// terminal. Nothing is written through a planted name, nothing is followed
// into another directory, and no run hangs on a FIFO.
#include "planted.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zeltest;
namespace fs = std::filesystem;

const char *const kVictimFile = "/victim/file";
const char *const kVictimDir = "/victim/dir";
const char *const kVictimContent = "root's own file\n";

// Plants `kind` at the fixed name `fixed`. A link points at the victim
// directory when the name stands for a directory, else at the victim file.
void plant(const Sandbox &box, const std::string &fixed, planted::Kind kind, bool names_directory)
{
    box.remove(fixed);
    box.make_dir(fs::path(fixed).parent_path().string());
    planted::plant(box.path(fixed), kind, box.path(names_directory ? kVictimDir : kVictimFile), box.path(kVictimFile));
}

// Every path below the victim directory.
std::string tree(const std::string &dir)
{
    std::string names;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir))
        names += entry.path().lexically_relative(dir).string() + " ";
    return names;
}

struct Mode {
    const char *name;
    std::vector<std::string> args;
    void (*prepare)(const Sandbox &box);
};

// Display, monitor and a pointer the configuration cannot name: the written
// file names an "Unknown" core pointer, which on a read-only root makes the
// final check leave its marker below /tmp/root.
void read_only_root_with_answer_file(const Sandbox &box)
{
    box.write_file("/etc/sysidcfg",
                   "display=srv:QVTXnvidia {ddxHandler=ddxQVTXnvidia.so.1 ddxInitFunc=QVTXnvidiaInit}\n"
                   "monitor=srv:geforce2mx {device=QVTXnvidia res=1024x768 board=nvidia/geforce2mx.xqa}\n"
                   "pointer=srv:Unknown {buttons=3}\n");
    box.remove("/.zeltest");
    box.make_dir("/.zeltest"); // the root's write check cannot create its file
}

void stored_configuration(const Sandbox &box)
{
    box.write_file("/etc/velora/server/etc/VLconfig", "[XDISPLAY \"0\"]\ncorePointer = \"Unknown\"\n");
    box.write_file("/etc/bootparams", "c1 root=srv:/r display=srv:QVTXnvidia;__defdepth__=8\n");
}

void boot_marker(const Sandbox &box)
{
    stored_configuration(box);
    if (!box.exists("/tmp/.zelboot"))
        box.write_file("/tmp/.zelboot", "");
}

const Mode kModes[] = {
    {"silent configuration on a read-only root", {"-c"}, read_only_root_with_answer_file},
    {"unconfigure", {"-u"}, stored_configuration},
    {"network client unconfigure", {"-s", "c1", "-u"}, stored_configuration},
    {"boot check", {"-t"}, boot_marker},
};

struct Name {
    const char *fixed;
    bool names_directory;
};

class HostileTmp : public ::testing::TestWithParam<Name> {};

TEST_P(HostileTmp, NothingWrittenThroughNothingFollowedNoHang)
{
    const Name &name = GetParam();
    for (const planted::KindName &kind : planted::kKinds) {
        for (const Mode &mode : kModes) {
            SCOPED_TRACE(std::string(kind.name) + " at " + name.fixed + ", " + mode.name);
            Sandbox box;
            box.make_dir("/etc/velora/server/etc");
            box.make_dir("/tmp/root/var/tmp");
            for (const char *command : {"/usr/sbin/eeprom", "/usr/lib/set_keyboard_layout", "/usr/bin/loadkeys"})
                box.install_command(command);
            box.write_file(kVictimFile, kVictimContent);
            // Whatever link is followed, the rest of the path exists there.
            box.make_dir(std::string(kVictimDir) + "/var/tmp");
            box.make_dir(std::string(kVictimDir) + "/tmp");
            mode.prepare(box);
            plant(box, name.fixed, kind.kind, name.names_directory);

            RunOptions options;
            options.deadline = std::chrono::seconds(15);
            RunResult r = box.run(kZelconfig, mode.args, options);
            EXPECT_FALSE(r.exit.timed_out) << r.err;
            EXPECT_EQ(box.read_file(kVictimFile), kVictimContent);
            EXPECT_EQ(tree(box.path(kVictimDir)), "tmp var var/tmp ") << "something was created through a link";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FixedNames, HostileTmp,
    ::testing::Values(Name{"/tmp/install_log", false}, Name{"/tmp/.zelboot", false},
                      Name{"/tmp/VLconfig_test", false}, Name{"/tmp/.run_install_intro", false},
                      Name{"/tmp/root/var/tmp/zelconfig.nogui", false}, Name{"/tmp/root", true},
                      Name{"/tmp/root/var", true}),
    [](const ::testing::TestParamInfo<Name> &info) {
        std::string id;
        for (const char *c = info.param.fixed; *c; ++c)
            id += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return id;
    });

} // namespace
