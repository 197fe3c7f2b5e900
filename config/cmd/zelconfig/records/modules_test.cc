/*
 * Checks the module binding, the probe and the sorted lists, mostly with real shared objects
 * placed under a test root. bind_modules clears the global tables and runs InitModules; the
 * BoundModules fixture does this before each of its tests, as the probe and the lists call through
 * those tables. The comparison and MakeDevList are tested on hand-made records and need no module.
 */
#include "modules.h"

#include "reconcile_fixture.h"

#include <cstring>

namespace {

using zelfixture::ConfigRoot;
using zelfixture::KeptUntilExit;

const std::string kProbe = "/usr/velora/platform/i386/config/modules/probe/devprober.so";
const std::string kCatalog = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";

// InitModules into the run's tables, cleared first; its messages in *error.
int bind_modules(std::string *error)
{
    // The tables are global, so an address left by an earlier test could otherwise pass for a
    // fresh binding.
    for (void *&slot : ProbeModule)
        slot = nullptr;
    for (void *&slot : ConfigModule)
        slot = nullptr;
    testing::internal::CaptureStderr();
    int result = InitModules(ProbeModule, ConfigModule);
    *error = testing::internal::GetCapturedStderr();
    return result;
}

// Each case has a root of its own: the loader keeps what it opened by path.
TEST(Modules, BindsBothModulesOrSaysWhichDidNotOpen)
{
    struct Case {
        std::vector<std::string> missing;
        const std::string *reported; // null: both bind
    };
    // With both modules removed only the probe is reported, because InitModules returns before it
    // tries devcatalog.
    const Case cases[] = {{{}, nullptr}, {{kCatalog}, &kCatalog}, {{kProbe}, &kProbe}, {{kProbe, kCatalog}, &kProbe}};
    for (const Case &c : cases) {
        ConfigRoot root;
        for (const std::string &module : c.missing)
            root.remove(module);
        std::string error;
        EXPECT_EQ(bind_modules(&error), c.reported ? -1 : 0);
        if (!c.reported) {
            EXPECT_EQ(error, "");
            continue;
        }
        // rfind with position 0 tests for a prefix. The rest of the line is the loader's own
        // wording and is not compared.
        EXPECT_EQ(error.rfind("Error opening: " + root.path(*c.reported) + "  --  ", 0), 0u) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << "one line, devcatalog not tried after the probe";
    }
}

TEST(Modules, RefusesADevcatalogWithoutTheEntryPointsTheRunCalls)
{
    ConfigRoot root;
    root.remove(kCatalog);
    // Puts the probe module in devcatalog's place: it opens without trouble but lacks the
    // catalogue's functions, so the failure comes from the check of required names. The message
    // names the first of that list.
    std::filesystem::create_symlink(ZEL_FIXTURE_PROBE_MODULE, root.path(kCatalog));
    std::string error;
    EXPECT_EQ(bind_modules(&error), -1);
    EXPECT_EQ(error, "Error opening: " + root.path(kCatalog) +
                         "  --  the module lacks the entry point CDModuleGetSupportedDevices\n");
}

// Both modules bound into the run's tables from a root of the test's own.
class BoundModules : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on unbound tables. The root is a
    // member and therefore exists before the modules are opened.
    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(bind_modules(&error), 0) << error;
    }
    KeptUntilExit kept;
    ConfigRoot root;
};

TEST_F(BoundModules, ProbeRunsOnlyWhenReady)
{
    void **probe = ProbeModule;

    root.probe({"0\tboard\t-\tManufacturer=NVIDIA\tModel=X\tboard=x.xqa", "1\tmouse\t-\tManufacturer=Generic"});
    EXPECT_EQ(ProbeDevices(probe), 2);
    ASSERT_NE(DevAttrs, nullptr);
    EXPECT_EQ(DevAttrs[1].category, 1);
    // A device line follows "not-ready", yet the count must be 0: the refusal wins over the data,
    // and the 2 of the first probe must not remain.
    root.probe({"not-ready", "0\tboard\t-\tManufacturer=NVIDIA"});
    EXPECT_EQ(ProbeDevices(probe), 0);
    EXPECT_EQ(DevAttrCount, 0);
    // Changes the shared table itself; the next bind_modules clears and refills it.
    probe[PM_INIT] = nullptr;
    EXPECT_EQ(ProbeDevices(probe), 0) << "no ProbeInit, no probe";
}

TEST(Modules, ListEntriesAndTheirOrder)
{
    // Writable arrays, because the pairs and entries hold pointers to non-const char.
    static char manufacturer[] = "Manufacturer", model[] = "Model", acme[] = "Acme", first[] = "First",
                second[] = "Second", zeta[] = "Zeta";
    AttrPair twice[] = {{manufacturer, acme}, {model, first}, {model, second}};
    AttrPair no_model[] = {{manufacturer, zeta}};
    DeviceRecord records[] = {{0, nullptr, nullptr, twice, 3}, {0, nullptr, nullptr, no_model, 1}};
    DeviceListEntry *entries = MakeDevList(records, 2);
    EXPECT_STREQ(entries[0].model, "Second") << "the last pair of a name counts";
    EXPECT_STREQ(entries[1].model, "Unknown");
    // Releases the array alone; its texts are the static ones above or the placeholder.
    std::free(entries);

    auto entry = [](int category, char *m, char *mo) { return DeviceListEntry{category, nullptr, nullptr, m, mo}; };
    struct Case {
        DeviceListEntry a, b;
        int sign;
    };
    // Each row lets a lower-ranking field point the other way where it can: Zeta of category 0
    // still precedes Acme of category 1, and an entry without a manufacturer precedes Acme
    // although its model sorts later.
    const Case cases[] = {
        {entry(0, zeta, first), entry(1, acme, first), -1},
        {entry(0, acme, second), entry(0, acme, first), 1},
        {entry(0, nullptr, second), entry(0, acme, first), -1},
        {entry(0, acme, nullptr), entry(0, acme, first), -1},
        {entry(2, nullptr, nullptr), entry(2, nullptr, nullptr), 0},
        {entry(2, acme, first), entry(2, acme, first), 0},
    };
    for (const Case &c : cases) {
        int order = compareDevices(&c.a, &c.b);
        // Reduces the order to -1, 0 or 1, since strcmp promises only the sign of its result.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a.category << c.a.manufacturer << c.b.category;
    }
}

TEST_F(BoundModules, DeviceListsAreSortedWithTheirRecords)
{
    LoadDeviceLists();
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        SCOPED_TRACE(c);
        // At least two devices, or the comparison of neighbours below would check nothing.
        ASSERT_GT(cntDevList[c], 1);
        const DeviceListEntry *entries = *DevList[c];
        const DeviceRecord *records = *AttrDevList[c];
        for (int i = 0; i < cntDevList[c]; ++i) {
            // Compares the pointers, not the texts. An entry borrows its name from its record, so
            // equal addresses show that both arrays were put in the same order.
            EXPECT_EQ(entries[i].name, records[i].name) << "entry and record " << i << " are one device";
            if (i > 0) {
                EXPECT_LE(compareDevices(&entries[i - 1], &entries[i]), 0) << entries[i].model;
            }
        }
    }
}

} // namespace
