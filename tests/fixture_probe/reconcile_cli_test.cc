// What `zelconfig -c`, `-t` and `-u` decide on a sandbox root with the
// shipped database, a stored VLconfig and the test probe module, through
// the installed program.
#include "sample_vlconfig.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>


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
                  const std::string &display_checksum = "10de0110")
    {
        if (!stored_file.empty())
            box.write_file(kVLconfig, stored_file);
        box.write_file("/probe-fixture", probe_records(display_checksum));
        return box.run(kZelconfig, args);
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
