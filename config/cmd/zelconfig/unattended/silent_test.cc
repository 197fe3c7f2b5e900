// The silent fill through the boot-parameter lookup command, the
// plug-and-play monitor of an applied answer file.
#include "silent.h"

#include "bootparam.h"
#include "silent_fixture.h"
#include "sysidcfg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

using namespace silentfixture;

const char *const kLookup = "/sbin/bpgetfile";

class SilentRun : public SilentTest {
protected:
    // The lookup command prints, per category word, the given output and
    // exits with the given status; it logs each call.
    void lookup(const std::map<std::string, std::pair<std::string, int>> &answers) const
    {
        // The command is called as "-R 0 <category>", so the script's third argument selects the
        // answer; appending to the log keeps the order of the calls.
        std::string body = "echo \"$*\" >> \"" + root.path("/lookups") + "\"\ncase \"$3\" in\n";
        // The output sits between single quotes in the script and so must not contain one; printf
        // '%s' adds no newline, which lets a case test output with or without it.
        for (const auto &[word, answer] : answers)
            body += word + ") printf '%s' '" + answer.first + "'; exit " + std::to_string(answer.second) + ";;\n";
        // A category without an entry prints nothing and exits with 1, which reads as not found.
        body += "esac\nexit 1\n";
        install_script(kLookup, body);
    }
    // No log file means the command did not run at all.
    std::string lookups() const { return root.exists("/lookups") ? root.read("/lookups") : ""; }
};

TEST_F(SilentRun, AllFoundFillsTheConfigurationWithoutTheUser)
{
    // The keyboard's "Unknown" takes the SetUnknownInstance path and still counts as found, which
    // is why 0 is expected below.
    lookup({{"display", {"srv display srv:QVTXnvidia;__ddxHandler__=ddxQVTXnvidia.so.1\n", 0}},
            {"monitor", {"srv monitor srv:gf2;__board__=nv/gf2.xqa;__monitor__=generic/crt17.vda;__res__=\"1024x768\"\n", 0}},
            {"pointer", {"a b ps2;__ptrfile__=ps2-3.ptr", 0}},
            {"keyboard", {"a b Unknown\n", 0}}});
    EXPECT_EQ(do_silent(), 0);
    // The order is that of the step table, not of the category numbers, where the monitor comes
    // last.
    EXPECT_EQ(lookups(), "-R 0 display\n-R 0 monitor\n-R 0 pointer\n-R 0 keyboard\n");
    // The monitor's node names the board: the screen gains its names then.
    EXPECT_EQ(pairs_of(attrMapping[REC_XSCREEN]),
              (Pairs{{"name", "QVTXnvidia"}, {"ddxHandler", "ddxQVTXnvidia.so.1"},
                     {"AdapterManufacturer", "nv/gf2.xqa maker"}, {"AdapterModel", "nv/gf2.xqa model"}}));
    // The quotes round 1024x768 in the node are gone from the stored value.
    EXPECT_EQ(pairs_of(attrMapping[REC_XSCREENCONFIG]),
              (Pairs{{"name", "gf2"}, {"board", "nv/gf2.xqa"}, {"monitor", "generic/crt17.vda"}, {"res", "1024x768"},
                     {"MonitorManufacturer", "generic/crt17.vda maker"}, {"MonitorModel", "generic/crt17.vda model"}}));
    EXPECT_STREQ(DevRec[CAT_DISPLAY].model, "nv/gf2.xqa model");
    EXPECT_STREQ(DevRec[CAT_MONITOR].manufacturer, "generic/crt17.vda maker");
    EXPECT_EQ(pairs_of(attrMapping[REC_KEYBOARD]), Pairs{}) << "a keyboard without database names is reset";
    EXPECT_EQ(pairs_of(AttrDevRec[CAT_KEYBOARD]),
              (Pairs{{"Manufacturer", "Unknown"}, {"Model", "Unknown"}, {"kbdfile", "Unknown"}}));
    // The display instance is derived from the others: its pointer is the name in the pointer's
    // node, its screen list the name in the monitor's node.
    EXPECT_EQ(pairs_of(attrMapping[REC_XDISPLAY]), (Pairs{{"name", "0"},
                                                          {"coreKeyboard", "IKBD"},
                                                          {"corePointer", "ps2"},
                                                          {"listOfScreens", "gf2"}}));
}

TEST_F(SilentRun, OneMissingCategoryMakesEveryCategoryInteractive)
{
    // The pointer's text is well formed, but its exit status 2 decides: the output of a failed
    // command is ignored.
    lookup({{"display", {"a b d;__x__=1", 0}},
            {"monitor", {"a b m;__x__=1", 0}},
            {"pointer", {"a b p;__x__=1", 2}},
            {"keyboard", {"a b k;__x__=1", 0}}});
    EXPECT_EQ(do_silent(), CFG_ALL);
}

// The cases share one instance and depend on their order: a failing case expects the pairs that
// the last successful one left, so "a b" with its two words still shows ps2.
TEST_F(SilentRun, NodeOutcomes)
{
    set_instance(REC_XINPUT, {{"name", "before"}});
    struct Case {
        const char *name;
        std::string output;
        int status;
        bool found;
        Pairs pairs;
    } cases[] = {
        {"unknown device", "a b Unknown\n", 0, true, {{"name", "Unknown"}}},
        {"name without attributes is applied", "a b ps2\n", 0, true, {{"name", "ps2"}}},
        {"fewer than three words", "a b\n", 0, false, {{"name", "ps2"}}},
        {"not found", "", 1, false, {{"name", "ps2"}}},
        {"very long node", "a b n;__x__=" + std::string(5000, 'v'), 0, true, {{"name", "n"}, {"x", std::string(5000, 'v')}}},
    };
    for (const Case &c : cases) {
        lookup({{"pointer", {c.output, c.status}}});
        // Only zero against non-zero is compared, because a failure may carry the status of
        // read_generic instead of 1.
        EXPECT_EQ(SilentFillNode(CAT_POINTER) == 0, c.found) << c.name;
        EXPECT_EQ(pairs_of(attrMapping[REC_XINPUT]), c.pairs) << c.name;
    }
    // The lookup itself succeeds here with a valid third word, so the failure has to come from
    // applying the node. The long value of the last successful case must survive it.
    manufModel.fail = true;
    lookup({{"pointer", {"a b other;__x__=1", 0}}});
    EXPECT_NE(SilentFillNode(CAT_POINTER), 0);
    EXPECT_EQ(pairs_of(attrMapping[REC_XINPUT]), (Pairs{{"name", "n"}, {"x", std::string(5000, 'v')}}))
        << "a node the module rejects leaves the instance";
}

TEST_F(SilentRun, MissingLookupCommandIsNotFound)
{
    // The progress messages must reach standard output for the capture below. No lookup script is
    // installed in this test.
    silent_output = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(do_silent(), CFG_ALL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Looking for Display configuration data ...(Not Found).\n"
              "Looking for Monitor configuration data ...(Not Found).\n"
              "Looking for Pointer configuration data ...(Not Found).\n"
              "Looking for Keyboard configuration data ...(Not Found).\n");
}

TEST_F(SilentRun, ForcedPromptingAsksNothing)
{
    // The display would be found if it were asked for, so the empty log below shows that forced
    // prompting, not a failed lookup, gives the result.
    lookup({{"display", {"a b d;__x__=1", 0}}});
    // This instance has no manufacturer or model; it survives because do_silent returns before its
    // reset loop when prompting is forced.
    set_instance(REC_XSCREEN, {{"name", "kept"}});
    force_prompt = 1;
    silent_output = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(do_silent(), CFG_ALL);
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lookups(), "");
    EXPECT_EQ(shown.find("(Found)."), std::string::npos);
    EXPECT_NE(shown.find("Looking for Keyboard configuration data ...(Not Found).\n"), std::string::npos);
    EXPECT_EQ(pairs_of(attrMapping[REC_XSCREEN]), (Pairs{{"name", "kept"}}));
}

// What the probe module's monitor entry points were asked.
struct ProbeCalls {
    int inits = 0;
    // What the fake initialisation returns; 0 makes checkpnpmonitor stop before it probes.
    unsigned char ready = 1;
    std::vector<std::string> devices;
    std::vector<int32_t> flags;
} probeCalls;

unsigned char fake_probe_init(char **)
{
    ++probeCalls.inits;
    return probeCalls.ready;
}

int32_t fake_probe_monitor(DeviceRecord *in, DeviceRecord *, int32_t flags)
{
    // A std::string must not be built from a null pointer, so a null device is recorded as a
    // visible marker.
    probeCalls.devices.push_back(in->device ? in->device : "(null)");
    probeCalls.flags.push_back(flags);
    return 1;
}

TEST_F(SilentRun, PlugAndPlayMonitorIsProbed)
{
    // Both slots must be filled, since checkpnpmonitor returns without calling either when one is
    // null. The table holds untyped pointers, hence the casts.
    ProbeModule[PM_INIT] = reinterpret_cast<void *>(fake_probe_init);
    ProbeModule[PM_MONITOR] = reinterpret_cast<void *>(fake_probe_monitor);
    // Initialisation is expected only for the generated description: the first row initialises and
    // probes once with device "Unknown", the second initialises but does not probe, and the third
    // does neither.
    struct Case {
        const char *name;
        Pairs screen;
        unsigned char ready;
        int inits;
        std::vector<std::string> devices;
    } cases[] = {
        {"generated monitor description", {{"name", "s"}, {"board", "b"}, {"monitor", "pnp/edidgen.vda"}}, 1, 1,
         {"Unknown"}},
        {"probe not ready", {{"name", "s"}, {"monitor", "pnp/edidgen.vda"}}, 0, 1, {}},
        {"a database monitor", {{"name", "s"}, {"monitor", "generic/crt17.vda"}}, 1, 0, {}},
    };
    for (const Case &c : cases) {
        // The record is global and would add up over the cases. It is cleared before ready is set,
        // because clearing puts ready back to 1.
        probeCalls = {};
        probeCalls.ready = c.ready;
        set_instance(REC_XSCREENCONFIG, c.screen);
        checkpnpmonitor();
        EXPECT_EQ(probeCalls.inits, c.inits) << c.name;
        EXPECT_EQ(probeCalls.devices, c.devices) << c.name;
        // The loop checks nothing in the cases that do not probe; there the empty device list is
        // the proof.
        for (int32_t flags : probeCalls.flags)
            EXPECT_EQ(flags, 0) << c.name;
    }
}

} // namespace
