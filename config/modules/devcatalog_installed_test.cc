// The installed module on the installed device database, in sandbox roots
// built from the staged tree: every shipped file loads, every board maps
// with every monitor, the option lists come out as shipped, and the end of
// the module's use runs the device commands below the root.
#include "catalog_fixture.h"
#include "zel_test_support.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>

using namespace catalog_test;

namespace {

// Loads the shipped module from a sandbox copy of its own tree and feeds the records it reports
// back into its mapping, option and section calls. Many checks ask for properties, such as a pair
// being present, since one loop covers many different files. load_all fills the fixture's arrays,
// and TearDown frees them after the test body. Mapped instances belong to the test, which hands
// them to release.
const char *const kInstalledModule = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";

// The arrays start out null and the counts zero, so TearDown can run over them for a test that
// never calls load_all.
class InstalledCatalog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Overwrites the root left in the environment by an earlier test, and does so before the
        // module is loaded.
        setenv("ZELCONFIG_ROOT", sandbox.root().c_str(), 1);
        cat = load_module(sandbox.path(kInstalledModule));
    }
    void TearDown() override
    {
        for (int32_t c = 0; c < NUM_CATEGORIES; c++)
            free_records(devices[c], counts[c]);
    }

    // Call it once in a test: a second call would overwrite the pointers that TearDown frees.
    void load_all()
    {
        for (int32_t c = 0; c < NUM_CATEGORIES; c++)
            counts[c] = cat.CDModuleGetSupportedDevices(c, &devices[c]);
    }

    // The five instances of a board, a monitor, a pointer and a keyboard.
    std::vector<ConfigInstance> map(std::vector<DeviceRecord> records)
    {
        ConfigInstance *mapping = nullptr;
        EXPECT_EQ(cat.CDModuleGetDeviceMapping(records.data(), records.size(), &mapping), 5);
        // Copies the structs with their className and attrs pointers, then frees the array alone.
        // The strings and pairs live on in the result until release.
        std::vector<ConfigInstance> result(mapping, mapping + 5);
        free(mapping);
        return result;
    }

    std::vector<PairList> options(const ConfigInstance &instance, const char *option)
    {
        ConfigInstance *offered = nullptr;
        int32_t count = cat.CDModuleGetDeviceOptions(const_cast<ConfigInstance *>(&instance), option, &offered);
        std::vector<PairList> result;
        for (int32_t i = 0; i < count; i++)
            result.push_back(pairs_of(offered[i].attrs, offered[i].count));
        // A count of zero or below leaves the list empty, and there is nothing to free.
        if (count > 0)
            free_instances(offered, count);
        return result;
    }

    // Ends the life of what map returned: the structs stay in the vector but their pointers
    // dangle, so it goes after the last check.
    static void release(std::vector<ConfigInstance> &instances)
    {
        for (ConfigInstance &instance : instances) {
            free(instance.className);
            free_pairs(instance.attrs, instance.count);
        }
    }

    // Declared before cat, so it is destroyed after it: the tree outlives the module loaded from
    // it.
    zeltest::Sandbox sandbox;
    Module cat;
    DeviceRecord *devices[NUM_CATEGORIES] = {};
    int32_t counts[NUM_CATEGORIES] = {};
};

const char *pair_value(const DeviceRecord &record, const char *name)
{
    for (int32_t i = 0; i < record.count; i++)
        if (!std::strcmp(record.attrs[i].name, name))
            return record.attrs[i].value;
    return nullptr;
}

// The maximum horizontal frequency in the model of a MultiFrequency monitor.
double multifrequency_khz(const DeviceRecord &monitor)
{
    if (std::strcmp(pair_value(monitor, "Manufacturer"), "MultiFrequency") != 0)
        return 0;
    // atof reads the leading number and stops at the unit: "64 kHz" gives 64.
    return std::atof(pair_value(monitor, "Model"));
}

// Pointer and keyboard stay fixed at the first record while boards and monitors are crossed, which
// makes at least 23 x 20 = 460 mappings.
TEST_F(InstalledCatalog, EveryBoardMapsWithEveryMonitor)
{
    load_all();
    EXPECT_EQ(counts[CAT_DISPLAY], 23);
    EXPECT_EQ(counts[CAT_POINTER], 6);
    EXPECT_EQ(counts[CAT_KEYBOARD], 18);
    EXPECT_GE(counts[CAT_MONITOR], 20);
    ASSERT_GT(counts[CAT_POINTER], 0);
    ASSERT_GT(counts[CAT_KEYBOARD], 0);

    int fast_nvidia_pairs = 0;
    for (int32_t b = 0; b < counts[CAT_DISPLAY]; b++)
        for (int32_t m = 0; m < counts[CAT_MONITOR]; m++) {
            const DeviceRecord &board = devices[CAT_DISPLAY][b];
            const DeviceRecord &monitor = devices[CAT_MONITOR][m];
            std::vector<ConfigInstance> mapping =
                map({board, devices[CAT_POINTER][0], devices[CAT_KEYBOARD][0], monitor});
            const ConfigInstance &screen = mapping[REC_XSCREENCONFIG];
            // The Unknown fallback for missing files has a name but none of the other four pairs,
            // so these show that the files were read.
            for (const char *name : {"res", "defdepth", "size", "board", "monitor"})
                EXPECT_NE(value_of(screen, name), nullptr) << board.name << " " << monitor.name << " " << name;
            EXPECT_STREQ(value_of(mapping[REC_XDISPLAY], "listOfScreens"), value_of(screen, "name"));

            bool nvidia = std::strcmp(pair_value(board, "Manufacturer"), "NVIDIA") == 0;
            if (nvidia) {
                EXPECT_STREQ(value_of(mapping[REC_XSCREEN], "ddxHandler"), "ddxQVTXnvidia.so.1");
                EXPECT_STREQ(value_of(mapping[REC_XSCREEN], "ddxInitFunc"), "QVTXnvidiaInit");
            }
            if (nvidia && multifrequency_khz(monitor) >= 48) {
                fast_nvidia_pairs++;
                std::set<std::string> resolutions;
                // The resolution is the first pair of an offer. One that is offered several times
                // is kept once by the set.
                for (const PairList &offer : options(screen, "Resolutions/NumColors"))
                    resolutions.insert(offer[0].second);
                EXPECT_TRUE(resolutions.count("800x600")) << board.name << " " << monitor.name;
                EXPECT_TRUE(resolutions.count("1024x768")) << board.name << " " << monitor.name;
            }
            release(mapping);
        }
    // Keeps the resolution checks from passing just because no pair reached them. With 23 NVIDIA
    // boards, five fast monitors give 115 pairs, so it takes a sixth, which gives 138.
    EXPECT_GT(fast_nvidia_pairs, 23 * 5);
}

// The ids are gathered in a multiset, so the order of the boards does not matter, but a missing id
// or one that two boards share fails the comparison.
TEST_F(InstalledCatalog, NvidiaBoardsCoverTheDriversChips)
{
    load_all();
    std::multiset<long> device_ids;
    for (int32_t b = 0; b < counts[CAT_DISPLAY]; b++) {
        DeviceRecord &board = devices[CAT_DISPLAY][b];
        DbSection *pci = cat.GetInfoDBSection(&board, "PCI_INFO");
        if (std::strcmp(pair_value(board, "Manufacturer"), "NVIDIA") != 0) {
            EXPECT_EQ(pci, nullptr) << board.name;
            continue;
        }
        ASSERT_NE(pci, nullptr) << board.name;
        // A missing key reads as 0 through operator[], which then fails the comparison with the
        // expected ids.
        std::map<std::string, long> ids;
        for (DbEntry *entry = pci->entries; entry; entry = entry->next) {
            EXPECT_EQ(entry->kind, DB_INTEGER) << board.name;
            ids[entry->key] = entry->value.integer;
        }
        EXPECT_EQ(ids["VendorID"], 0x10DE) << board.name;
        device_ids.insert(ids["DeviceID"]);
        cat.devinfodb_free_keyvalsec(pci);
    }
    EXPECT_EQ(device_ids, (std::multiset<long>{0x0020, 0x0028, 0x002E, 0x002F, 0x0029, 0x002C, 0x002D,
                                               0x00A0, 0x0100, 0x0101, 0x0103, 0x0150, 0x0151, 0x0152, 0x0153,
                                               0x0110, 0x0111, 0x0113, 0x0112, 0x0200, 0x0201, 0x0202, 0x0203}));
}

TEST_F(InstalledCatalog, DevicesMapWithTheirConfigInfo)
{
    load_all();
    for (int32_t p = 0; p < counts[CAT_POINTER]; p++) {
        const DeviceRecord &pointer = devices[CAT_POINTER][p];
        std::vector<ConfigInstance> mapping = map({pointer});
        const ConfigInstance &input = mapping[REC_XINPUT];
        EXPECT_NE(value_of(input, "buttons"), nullptr) << pointer.name;
        EXPECT_STREQ(value_of(mapping[REC_XDISPLAY], "corePointer"), value_of(input, "name"));
        // The word "Serial" in the model decides what is expected: the first port for a serial
        // mouse, "Unknown" for the rest.
        bool serial = std::strstr(pair_value(pointer, "Model"), "Serial") != nullptr;
        EXPECT_STREQ(pointer.device, serial ? "/dev/tty00" : "Unknown") << pointer.name;
        if (serial) {
            EXPECT_STREQ(value_of(input, "dev"), "/dev/tty00");
            EXPECT_EQ(options(input, "MouseDev"),
                      (std::vector<PairList>{{{"dev", "/dev/tty00"}}, {{"dev", "/dev/tty01"}},
                                             {{"dev", "/dev/tty02"}}, {{"dev", "/dev/tty03"}}}));
        }
        release(mapping);
    }
    for (int32_t k = 0; k < counts[CAT_KEYBOARD]; k++) {
        std::vector<ConfigInstance> mapping = map({devices[CAT_KEYBOARD][k]});
        for (const char *name : {"name", "type", "layout", "dev", "kbdfile", "KbdManufacturer", "KbdModel"})
            EXPECT_NE(value_of(mapping[REC_KEYBOARD], name), nullptr) << devices[CAT_KEYBOARD][k].name << name;
        release(mapping);
    }
}

TEST_F(InstalledCatalog, MonitorsOfUnknownSizeAreOfferedTheShippedSizes)
{
    load_all();
    int offered = 0;
    for (int32_t m = 0; m < counts[CAT_MONITOR]; m++) {
        const DeviceRecord &monitor = devices[CAT_MONITOR][m];
        std::vector<ConfigInstance> mapping = map({devices[CAT_DISPLAY][0], monitor});
        std::vector<PairList> sizes = options(mapping[REC_XSCREENCONFIG], "MonitorSize");
        bool fixed = std::strcmp(pair_value(monitor, "Manufacturer"), "Generic") == 0;
        if (fixed) {
            EXPECT_TRUE(sizes.empty()) << monitor.name;
        } else {
            ASSERT_EQ(sizes.size(), 13u) << monitor.name;
            // Centimetres are rounded by adding 0.5 and cutting: entry 2 is 14 inches, 35.56 + 0.5
            // = 36.06, so "14-inch (36cm)".
            for (int inch = 12; inch <= 24; inch++)
                EXPECT_EQ(sizes[inch - 12][0].second, std::to_string(inch) + "-inch (" +
                                                          std::to_string(static_cast<int>(inch * 2.54 + 0.5)) +
                                                          "cm)");
            offered++;
        }
        release(mapping);
    }
    EXPECT_GT(offered, 10);
}

TEST_F(InstalledCatalog, FinishRunsTheDeviceCommandsBelowTheRoot)
{
    for (const char *command : {"/usr/bin/rm", "/usr/sbin/drvconfig", "/usr/sbin/devlinks"})
        sandbox.install_command(command);
    // devlinks runs last, and its status 3 is what CDModuleFinish hands back.
    sandbox.set_command_status("/usr/sbin/devlinks", 3);
    EXPECT_EQ(cat.CDModuleFinish(), 3);
    std::vector<zeltest::CommandCall> calls = sandbox.commands();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].path, "/usr/bin/rm");
    // The file to delete carries the sandbox root, so the machine's own /dev/fb0 is not the one
    // named.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-f", sandbox.path("/dev/fb0")}));
    EXPECT_EQ(calls[1].path, "/usr/sbin/drvconfig");
    EXPECT_TRUE(calls[1].args.empty());
    EXPECT_EQ(calls[2].path, "/usr/sbin/devlinks");

    // A command that is missing gives the status a shell would, and the
    // others still run.
    sandbox.remove("/usr/sbin/devlinks");
    EXPECT_EQ(cat.CDModuleFinish(), 127);
    // The call log carries on from the first finish: 3 calls, then rm and drvconfig again, make 5.
    EXPECT_EQ(sandbox.commands().size(), 5u);
}

} // namespace
