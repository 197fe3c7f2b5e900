// zelconfig -c with this probe on fixture machines: a configuration stored
// from the probe's own findings is recognised as unchanged, and a moved or
// replaced card or another mouse counts as changed hardware.
#include "dvc.h"
#include "pci_fixture.h"
#include "sample_edids.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sstream>

namespace devprober {
namespace {

using zeltest::kAllConfigured;
using zeltest::kCatalogModule;
using zeltest::kProbeModule;
using zeltest::kVLconfig;
using zeltest::kZelconfig;

const std::string kPs2Mouse = "I: Bus=0011 Vendor=0002 Product=0013 Version=0006\n"
                              "N: Name=\"ImPS/2 Generic Wheel Mouse\"\nH: Handlers=mouse0 event2 \n\n";
const std::string kUsbMouse = "I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
                              "N: Name=\"Logitech USB Optical Mouse\"\nH: Handlers=mouse1 event3 \n\n";

// What varies between the test cases; the keyboard and the monitor are the same on every machine
// and are written by install().
struct Machine {
    std::vector<test::PciCard> cards;
    std::string input_devices;
};

// Turns the sandbox into the given machine. It can be called again on the same box, and the second
// machine then replaces the first, which is how the test swaps hardware under a stored
// configuration.
void install(const zeltest::Sandbox &box, const Machine &machine)
{
    // Cards are directories named by bus address, so without this the card at 0000:01:00.0 would
    // still be there beside the one moved to 0000:02:00.0.
    box.remove("/sys");
    box.make_dir("/sys/bus/pci/devices");
    for (const test::PciCard &card : machine.cards)
        test::add_card(box, card);
    box.write_file("/proc/bus/input/devices", machine.input_devices);
    box.write_file("/etc/default/keyboard", "XKBMODEL=\"pc104\"\nXKBLAYOUT=\"us\"\n");
    // The same monitor goes into every machine, so a changed result can only come from the card or
    // the mouse.
    std::vector<uint8_t> edid = test::samsung_crt().bytes();
    box.write_file("/sys/class/drm/card0-VGA-1/status", "connected\n");
    box.write_file("/sys/class/drm/card0-VGA-1/edid", std::string(edid.begin(), edid.end()));
}

// Puts the text in double quotes with a backslash before each quote or backslash inside it, so 19"
// becomes "19\"".
std::string quoted(const char *text)
{
    std::string out = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// The configuration zelconfig would store for what the probe finds now: the
// probe's records mapped by devcatalog, in VLconfig's file format.
std::string stored_configuration(const zeltest::Sandbox &box, bool tested)
{
    void *probe_module = dlopen(box.path(kProbeModule).c_str(), RTLD_NOW);
    void *catalog = dlopen(box.path(kCatalogModule).c_str(), RTLD_NOW);
    // EXPECT, not ASSERT, because ASSERT_* needs a function returning void; the early return below
    // keeps dlsym and the calls away from a null handle.
    EXPECT_TRUE(probe_module && catalog) << dlerror();
    if (!probe_module || !catalog)
        return {};
    auto probe = reinterpret_cast<ProbeFn>(dlsym(probe_module, "Probe"));
    auto finish = reinterpret_cast<ProbeFinishFn>(dlsym(probe_module, "ProbeFinish"));
    auto mapping = reinterpret_cast<CDModuleGetDeviceMappingFn>(dlsym(catalog, "CDModuleGetDeviceMapping"));

    // The modules run inside this process, so the sandbox root is handed to them through the
    // environment. It has to be set before the probe call and is cleared again after the mapping,
    // so it doesn't linger into the next case.
    setenv("ZELCONFIG_ROOT", box.root().c_str(), 1);
    DeviceRecord *records = nullptr;
    int32_t count = probe(&records);
    ConfigInstance *instances = nullptr;
    int32_t instance_count = mapping(records, count, &instances);
    unsetenv("ZELCONFIG_ROOT");
    EXPECT_EQ(instance_count, 5);

    std::ostringstream text;
    for (int32_t i = 0; i < instance_count; ++i) {
        ConfigInstance &instance = instances[i];
        if (instance.count > 0) {
            // The first attribute's value goes into the section header, which is why the loop over
            // the remaining attributes starts at 1. An instance without attributes writes no
            // section, but its memory is still released below.
            text << "[" << instance.className << " " << quoted(instance.attrs[0].value) << "]\n";
            for (int32_t j = 1; j < instance.count; ++j)
                text << instance.attrs[j].name << " = " << quoted(instance.attrs[j].value) << "\n";
            text << "\n";
        }
        // The mapping's result belongs to the caller: the strings go first, then the arrays that
        // point to them. The probe's records are different and go back to the probe module through
        // finish(), with the count that Probe returned.
        for (int32_t j = 0; j < instance.count; ++j) {
            free(instance.attrs[j].name);
            free(instance.attrs[j].value);
        }
        free(instance.attrs);
        free(instance.className);
    }
    free(instances);
    finish(records, count);
    // The section that marks the configuration as tested; leaving it out is the only difference
    // between the "unchanged" and "never tested" cases.
    if (tested)
        text << "[TESTEDOK \"TestedOK\"]\nTestedByUser = \"1\"\n";
    return text.str();
}

TEST(ZelconfigWithThisProbe, TellsUnchangedFromChangedHardware)
{
    const Machine stored{{test::kGeForce2Mx}, kPs2Mouse};
    // Each case is the hardware present when zelconfig -c runs, against a configuration always
    // made from the stored machine. A moved, replaced or unknown card is expected to exit with
    // 255, a different mouse alone with 254.
    struct Case {
        const char *what;
        Machine now;
        bool tested;
        int status;
    } cases[] = {
        {"unchanged", stored, true, 1},
        {"the card in another slot", {{test::in_slot(test::kGeForce2Mx, "0000:02:00.0")}, kPs2Mouse}, true, 255},
        {"a TNT2 instead", {{test::kTnt2}, kPs2Mouse}, true, 255},
        {"a card the database lacks",
         {{test::PciCard{"0000:01:00.0", "0x030000", "0x1234", "0x5678", "0x0000", "0x0000", "0x01", "1"}}, kPs2Mouse},
         true,
         255},
        {"a USB mouse instead", {{test::kGeForce2Mx}, kUsbMouse}, true, 254},
        {"never tested", stored, false, 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        zeltest::Sandbox box;
        install(box, stored);
        // The configuration must be generated while the box still holds the stored machine. After
        // the next install() the probe would describe the new hardware, and no case would show a
        // change.
        box.write_file(kVLconfig, stored_configuration(box, c.tested));
        install(box, c.now);
        zeltest::RunResult r = box.run(kZelconfig, {"-c"});
        EXPECT_TRUE(r.exit.exited);
        EXPECT_EQ(r.exit.code, c.status) << r.err;
        // The message is checked for every status except that of the untested configuration, where
        // only the exit code counts.
        if (c.status != 128) {
            EXPECT_EQ(r.err, kAllConfigured);
        }
    }
}

} // namespace
} // namespace devprober
