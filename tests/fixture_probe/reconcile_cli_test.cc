// What `zelconfig -c`, `-t` and `-u` decide on a sandbox root with the
// shipped database, a stored VLconfig and the test probe module, through
// the installed program.
#include "sample_vlconfig.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>


namespace {

using namespace zeltest;


using zelsample::file_content;
using zelsample::kNeverTested;
using zelsample::stored;

// The probe finds the sample's devices; the display's checksum is given.
std::string probe_records(const std::string &display_checksum)
{
    return "0\tnvidia/geforce2mx\t/dev/chanmux\tManufacturer=NVIDIA\tModel=GeForce2 MX (32MB)\t"
           "board=nvidia/geforce2mx.xqa\tDisplayChksum=" + display_checksum + "\n"
           "1\tps2-3\t-\tManufacturer=Generic\tModel=PS/2 Mouse (3 buttons)\tptrfile=ps2-3.ptr\tPtrChksum=ps2-3\n"
           "2\tpc104-us\t/dev/vt00\tManufacturer=Generic\tModel=US-English (PC 104)\tkbdfile=pc104-us.kbd\n"
           "3\tgeneric/crt17\t-\tManufacturer=Generic\tModel=17-inch CRT (70 kHz)\tmonitor=generic/crt17.vda\n";
}

// A sandbox whose probe module is the test probe.
class Workstation {
public:
    Workstation() { box.write_file(kProbeModule, file_content(ZEL_FIXTURE_PROBE_MODULE), 0755); }

    RunResult run(const std::vector<std::string> &args, const std::string &stored_file,
                  const std::string &display_checksum = "10de0110", const RunOptions &options = {})
    {
        if (!stored_file.empty())
            box.write_file(kVLconfig, stored_file);
        box.write_file("/probe-fixture", probe_records(display_checksum));
        return box.run(kZelconfig, args, options);
    }

    Sandbox box;
};

TEST(ConfigureCheck, EveryDeviceDefinedEndsWithTheTestState)
{
    struct Case {
        const char *name;
        std::string stored;
        std::string display_checksum;
        int status;
    };
    const Case cases[] = {
        {"tested and unchanged", stored(), "10de0110", 1},
        {"never tested", stored({kNeverTested}), "10de0110", 128},
        {"display checksum changed", stored(), "10de0111", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workstation station;
        RunResult r = station.run({"-c"}, c.stored, c.display_checksum);
        ASSERT_TRUE(r.exit.exited) << r.err;
        EXPECT_EQ(r.err, kAllConfigured);
        EXPECT_EQ(r.exit.code, c.status);
        EXPECT_EQ(station.box.read_file(kVLconfig), c.stored) << "nothing is written";
    }
}

TEST(ConfigureCheck, StoredDeviceOutsideTheDatabaseGoesOnTowardsTheScreens)
{
    Workstation station;
    RunResult r = station.run(
        {"-c"}, stored({{"AdapterModel = \"GeForce2 MX (32MB)\"", "AdapterModel = \"Imaginary Board\""}}));
    EXPECT_EQ(r.err.find(kAllConfigured), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("zelconfig - Introduction"), std::string::npos) << "the introduction screen is drawn";
}

TEST(BootCheck, TestedUnchangedConfigurationEndsQuietly)
{
    Workstation station;
    RunResult r = station.run({"-t"}, stored());
    ASSERT_TRUE(r.exit.exited) << r.err;
    EXPECT_EQ(r.exit.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

// The boot check runs at every start of the machine: when it finds nothing
// to show it draws no screen and runs no trial, and so loads neither curses
// nor the X library nor libcrypt (the loader names each object it maps).
TEST(BootCheck, TestedUnchangedConfigurationLoadsNoScreenOrTrialLibrary)
{
    Workstation station;
    RunOptions options;
    options.env = {"LD_DEBUG=files"};
    RunResult r = station.run({"-t"}, stored(), "10de0110", options);
    ASSERT_TRUE(r.exit.exited && r.exit.code == 0) << r.err;
    ASSERT_NE(r.err.find("devprober.so"), std::string::npos) << "the loader reports what it maps:\n" << r.err;
    for (const char *library : {"libncursesw", "libtinfo", "libX11", "libcrypt"})
        EXPECT_EQ(r.err.find(library), std::string::npos) << library << " is loaded:\n" << r.err;
}

TEST(BootCheck, ChangedDisplayGoesOnTowardsTheScreens)
{
    Workstation station;
    RunResult r = station.run({"-t"}, stored(), "10de0111");
    EXPECT_EQ(r.err.find(kAllConfigured), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("zelconfig Mismatch Detected"), std::string::npos) << "the mismatch warning is drawn";
}

TEST(Unconfigure, EmptiesTheDeviceClassesAndKeepsTheRest)
{
    Workstation station;
    const std::string before = "# site notes stay\n" + stored() + "\n[LOCAL \"site\"]\nnote = \"kept\"\n";
    station.box.write_file("/etc/defaultkb", "us\n");
    RunResult r = station.run({"-u"}, before);
    ASSERT_TRUE(r.exit.exited) << r.err;
    EXPECT_EQ(r.exit.code, 0) << r.err;
    const std::string top_comments = before.substr(0, before.find('['));
    EXPECT_EQ(station.box.read_file(kVLconfig), top_comments + "[LOCAL \"site\"]\nnote = \"kept\"\n");
    EXPECT_EQ(station.box.read_file(std::string(kVLconfig) + ".BAK"), before);
    EXPECT_FALSE(station.box.exists("/etc/defaultkb"));
    EXPECT_EQ(station.box.read_file("/etc/defaultkb.save"), "us\n");
}

// Unconfiguring twice over a malformed file must not leave it and its
// backup empty: it is reported and left as it is, and the run ends with 1.
TEST(Unconfigure, MalformedFileIsReportedAndLeftAsItIs)
{
    Workstation station;
    const std::string broken = stored({{"res = \"1024x768\"", "res = 1024x768"}});
    for (int run = 0; run < 2; ++run) {
        RunResult r = station.run({"-u"}, run == 0 ? broken : station.box.read_file(kVLconfig));
        const std::string line =
            std::to_string(std::count(broken.begin(), broken.begin() + broken.find("res = "), '\n') + 1);
        EXPECT_NE(r.err.find(station.box.path(kVLconfig) + ":" + line + ": value of res: expected a double-quoted string"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.exit.code, 1) << r.err;
        EXPECT_EQ(station.box.read_file(kVLconfig), broken);
        EXPECT_FALSE(station.box.exists(std::string(kVLconfig) + ".BAK"));
    }
}

std::string host()
{
    char name[257] = {};
    gethostname(name, 256);
    return name;
}

// Every device defined, tested and unchanged: the run ends at once (1) and
// appends the configuration to the dump, one description per run: the stored
// devices, and the keyboard the probe found (the file holds none).
TEST(DumpMode, AppendsTheDescriptionOfTheConfigurationEachRun)
{
    Workstation station;
    station.box.write_file("/var/dump", "earlier\n");
    const std::string h = host();
    const std::string description =
        "keyboard=" + h + ":IKBD {\n\tkeymap=us\n\tlayout=US-English\n\ttype=104\n\tdev=/dev/vt00\n"
        "\tkbdfile=pc104-us.kbd\n}\n\n"
        "display=" + h + ":QVTXnvidia {\n\tddxHandler=ddxQVTXnvidia.so.1\n\tddxInitFunc=QVTXnvidiaInit\n}\n\n"
        "pointer=" + h + ":ps2mouse {\n\tprotocol=PS/2\n\tbuttons=3\n\tdev=/dev/kdmouse\n\tptrfile=ps2-3.ptr\n"
        "\tPtrChksum=ps2-3\n}\n\n"
        "monitor=" + h + ":geforce2mx {\n\tdevice=QVTXnvidia\n\tres=1024x768\n\tdefdepth=8\n"
        "\tsize=\"17-inch (43cm)\"\n\tboard=nvidia/geforce2mx.xqa\n\tmonitor=generic/crt17.vda\n\tdpix=75\n"
        "\tdpiy=75\n\tdesktop=1024x768\n\thz=85\n\tdcm=Adapter\n\tBus=AGP\n\tDisplayChksum=10de0110\n}\n\n";
    for (int run = 1; run <= 2; ++run) {
        RunResult r = station.run({"-c", "-d", station.box.path("/var/dump")}, stored());
        EXPECT_EQ(r.exit.code, 1) << r.err;
        std::string expected = "earlier\n";
        for (int i = 0; i < run; ++i)
            expected += description;
        EXPECT_EQ(station.box.read_file("/var/dump"), expected) << "run " << run;
    }
}

// The program's files get the mode its own creation mask (022) gives,
// whatever mask it was started with: here the dump file it creates.
TEST(StartUp, FileCreationMaskIs022)
{
    for (mode_t inherited : {0000, 0077}) {
        SCOPED_TRACE(inherited);
        Workstation station;
        station.box.make_dir("/var");
        station.box.write_file(kVLconfig, stored());
        station.box.write_file("/probe-fixture", probe_records("10de0110"));
        RunOptions options;
        options.umask = inherited;
        station.box.run(kZelconfig, {"-c", "-d", station.box.path("/var/dump")}, options);
        struct stat st {};
        ASSERT_EQ(stat(station.box.path("/var/dump").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
}

TEST(Modules, MissingModuleIsNamedOnceAndEndsWith255)
{
    for (const char *module : {kProbeModule, kCatalogModule}) {
        SCOPED_TRACE(module);
        Workstation station;
        station.box.remove(module);
        RunResult r = station.run({"-c"}, stored());
        ASSERT_TRUE(r.exit.exited) << r.err;
        EXPECT_EQ(r.exit.code, 255);
        std::string expected = "Error opening: " + station.box.path(module) + "  --  ";
        EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(Modules, DevcatalogWithoutItsEntryPointsIsRefusedWith255)
{
    Workstation station;
    station.box.write_file(kCatalogModule, file_content(ZEL_FIXTURE_PROBE_MODULE), 0755);
    RunResult r = station.run({"-c"}, stored());
    ASSERT_TRUE(r.exit.exited) << r.err;
    EXPECT_EQ(r.exit.code, 255);
    EXPECT_EQ(r.err, "Error opening: " + station.box.path(kCatalogModule) +
                         "  --  the module lacks the entry point CDModuleGetSupportedDevices\n");
}

} // namespace
