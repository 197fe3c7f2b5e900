// The installed qorhost on the installed device database and driver, in
// sandbox roots: every board file the database offers shows the test image
// at every depth it offers, at its largest resolution that fits its memory;
// and a configuration that cannot work names its cause.
#include "catalog_fixture.h"
#include "dmt_modes.h"
#include "vlconfig.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

using namespace catalog_test;

// The paths in these constants are relative to the sandbox root: each use goes through the box,
// either by box.path or by its file and run helpers.
const char *const kCatalogModule = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";
const char *const kQorhost = "/usr/velora/bin/qorhost";
const char *const kVLconfig = "/etc/velora/server/etc/VLconfig";
const char *const kBoards = "/usr/velora/etc/devdata/QVTXaccel/boards/";
// A monitor that has a rate for every resolution the boards offer.
const char *const kMonitor = "generic/crt21";
// The highest pixel clock the chips' RAMDACs take, as the driver states it.
constexpr int kMaxPixelClockKHz = 350000;

// One mode as the catalog offers it. A default Mode is 0x0, the starting value that the first
// fitting mode in largest_modes beats.
struct Mode {
    int width = 0, height = 0, depth = 0;
    std::string hz;
    std::string res() const { return std::to_string(width) + "x" + std::to_string(height); }
    // Depth 24 takes 4 bytes a pixel, the other depths depth / 8. At depth 24, 1600x1200 is
    // 7680000 bytes, which is the 7500 KB that NamesWhyAScreenCannotWork expects in the driver's
    // message.
    long bytes() const { return long(width) * height * (depth == 24 ? 4 : depth / 8); }
};

// Returns the first attribute of that name, or null if the instance has none. The pointer belongs
// to the instance, so it must be copied or parsed before the instance is freed.
const char *value_of(const ConfigInstance &instance, const char *name)
{
    for (int32_t i = 0; i < instance.count; i++)
        if (!std::strcmp(instance.attrs[i].name, name))
            return instance.attrs[i].value;
    return nullptr;
}

// Each test gets its own sandbox, the catalog module loaded from it and the device records of
// every category. The helpers follow the path of a configuration: device finds a record, mapping
// turns it into instances, store writes them as VLconfig and qorhost runs on the result. Instances
// from mapping belong to the test, which hands them back with release; the records stay with the
// fixture.
class InstalledQorhost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root is set before the module is loaded and asked for devices, so that no call into
        // it comes before the variable names the sandbox.
        setenv("ZELCONFIG_ROOT", box.root().c_str(), 1);
        cat = load_module(box.path(kCatalogModule));
        for (int32_t c = 0; c < NUM_CATEGORIES; c++)
            counts[c] = cat.CDModuleGetSupportedDevices(c, &devices[c]);
    }
    void TearDown() override
    {
        for (int32_t c = 0; c < NUM_CATEGORIES; c++)
            free_records(devices[c], counts[c]);
        // The module is finished last, after the records it handed out have been freed.
        cat.CDModuleFinish();
    }

    DeviceRecord *device(int32_t category, const std::string &name)
    {
        // The result points into the fixture's own array: it is valid until TearDown and must not
        // be freed. A name that is not found fails the test and yields null, so tests check the
        // result before they use it.
        for (int32_t i = 0; i < counts[category]; i++)
            if (devices[category][i].name == name)
                return &devices[category][i];
        ADD_FAILURE() << "no device " << name;
        return nullptr;
    }

    // The five instances devcatalog maps the board and the monitor to.
    std::vector<ConfigInstance> mapping(DeviceRecord &board)
    {
        DeviceRecord records[] = {board, *device(CAT_MONITOR, kMonitor)};
        ConfigInstance *instances = nullptr;
        // The count is checked because the next line copies exactly five instances, and tests
        // index the result by constants such as REC_XSCREENCONFIG.
        EXPECT_EQ(cat.CDModuleGetDeviceMapping(records, 2, &instances), 5);
        std::vector<ConfigInstance> result(instances, instances + 5);
        // Only the array is freed here. The copied structs still point at the same class names and
        // attributes, which release frees later.
        free(instances);
        return result;
    }

    static void release(std::vector<ConfigInstance> &instances)
    {
        // Frees what the instances point to but leaves the pointers in the vector, so the vector
        // must not be used or released again afterwards.
        for (ConfigInstance &instance : instances) {
            free(instance.className);
            free_pairs(instance.attrs, instance.count);
        }
    }

    // The modes the database offers for the screen of a mapping.
    std::vector<Mode> offered_modes(const ConfigInstance &screen)
    {
        ConfigInstance *offered = nullptr;
        int32_t count = cat.CDModuleGetDeviceOptions(const_cast<ConfigInstance *>(&screen), "Resolutions/NumColors",
                                                     &offered);
        // A negative count gives an empty list, and the loop below then does not run either.
        std::vector<Mode> modes(static_cast<size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; i++) {
            // "1024x768" is read as width 1024 and height 768.
            std::sscanf(value_of(offered[i], "res"), "%dx%d", &modes[i].width, &modes[i].height);
            modes[i].depth = std::atoi(value_of(offered[i], "defdepth"));
            // The text is copied into the Mode, which therefore outlives the offered instances
            // freed below.
            modes[i].hz = value_of(offered[i], "hz");
        }
        if (count > 0)
            free_instances(offered, count);
        return modes;
    }

    // By depth, the largest resolution the database offers for the board whose
    // screen fits the board's memory.
    std::map<int, Mode> largest_modes(DeviceRecord &board, const ConfigInstance &screen)
    {
        // Board files state KB while Mode::bytes counts bytes: 32768 KB become 33554432 bytes.
        const long memory = memory_kb(board) * 1024;
        std::map<int, Mode> largest;
        for (const Mode &mode : offered_modes(screen)) {
            // Taking the entry before the test for size puts each offered depth in the map. A
            // depth of which no mode fits stays there as 0x0 instead of dropping out unnoticed.
            Mode &best = largest[mode.depth];
            // The comparison is strict, so among fitting modes of equal area, such as one
            // resolution at several rates, the first one offered is kept.
            if (mode.bytes() <= memory && mode.width * mode.height > best.width * best.height)
                best = mode;
        }
        // An empty map would let the caller's loop pass without a single run of qorhost.
        EXPECT_FALSE(largest.empty()) << board.name;
        return largest;
    }

    // The video memory a board file states, in KB.
    long memory_kb(DeviceRecord &board)
    {
        // The section is a linked list owned by the caller. If the section or an integer
        // VideoMemory entry is missing the result is 0, and then no mode fits; if there are
        // several such entries, the last one counts.
        DbSection *adapter = cat.GetInfoDBSection(&board, "ADAPTER_INFO");
        long kb = 0;
        for (DbEntry *e = adapter ? adapter->entries : nullptr; e; e = e->next)
            if (!std::strcmp(e->key, "VideoMemory") && e->kind == DB_INTEGER)
                kb = e->value.integer;
        if (adapter)
            cat.devinfodb_free_keyvalsec(adapter);
        return kb;
    }

    // Stores the mapping as VLconfig, the screen in `mode`, and `change`
    // applied to the attribute pairs of each class.
    void store(std::vector<ConfigInstance> &instances, const Mode &mode,
               const std::map<std::string, std::pair<std::string, std::string>> &change = {})
    {
        const std::string path = box.path(kVLconfig);
        box.make_dir("/etc/velora/server/etc");
        VLconfigInit(path.c_str(), 0, 0, 0, 0);
        for (ConfigInstance &instance : instances) {
            // Classes whose name starts with an underscore, and instances without attributes, are
            // not written to the file.
            if (instance.className[0] == '_' || instance.count == 0)
                continue;
            std::vector<std::pair<std::string, std::string>> pairs;
            // Attribute 0 is left out of the pairs because its value is the instance's name, which
            // is passed separately to VLconfigSetInstance.
            for (int32_t i = 1; i < instance.count; i++)
                pairs.emplace_back(instance.attrs[i].name, instance.attrs[i].value);
            // The changes go to copies of the strings. The instances keep the database's values,
            // so one mapping can be stored many times with different modes. Only attributes that
            // the mapping already has are changed; none are added.
            for (auto &[name, value] : pairs) {
                if (std::string(instance.className) == "XSCREENCONFIG") {
                    if (name == "res") value = mode.res();
                    if (name == "defdepth") value = std::to_string(mode.depth);
                    if (name == "hz") value = mode.hz;
                }
                // This comes after the mode, so a change to res, defdepth or hz would win over it.
                // The map holds one changed attribute per class.
                auto changed = change.find(instance.className);
                if (changed != change.end() && changed->second.first == name)
                    value = changed->second.second;
            }
            // These entries point into the strings of pairs, which must stay unchanged until
            // VLconfigSetInstance has returned.
            std::vector<VLconfigAttr> attrs;
            for (auto &[name, value] : pairs)
                attrs.push_back({name.data(), value.data()});
            ASSERT_EQ(VLconfigSetInstance(instance.className, instance.attrs[0].value, attrs.data(),
                                          static_cast<int32_t>(attrs.size())),
                      0);
        }
        // The ASSERT macros in this function return from store only; the calling test goes on with
        // the failure recorded.
        ASSERT_EQ(VLconfigClose(path.c_str()), 0) << VLconfigError();
    }

    zeltest::RunResult qorhost(const std::vector<std::string> &args = {})
    {
        zeltest::RunOptions options;
        // Two minutes for one run.
        options.deadline = std::chrono::milliseconds(120000);
        return box.run(kQorhost, args, options);
    }

    zeltest::Sandbox box;
    Module cat;
    DeviceRecord *devices[NUM_CATEGORIES] = {};
    int32_t counts[NUM_CATEGORIES] = {};
};

TEST_F(InstalledQorhost, EveryBoardShowsTheTestImageAtEveryDepthItOffers)
{
    // Without this check an empty display category would skip the loop and pass.
    ASSERT_GT(counts[CAT_DISPLAY], 0);
    for (int32_t b = 0; b < counts[CAT_DISPLAY]; b++) {
        DeviceRecord &board = devices[CAT_DISPLAY][b];
        std::vector<ConfigInstance> instances = mapping(board);
        for (const auto &[depth, mode] : largest_modes(board, instances[REC_XSCREENCONFIG])) {
            SCOPED_TRACE(std::string(board.name) + " " + mode.res() + " " + std::to_string(depth) + "-bit at " + mode.hz);
            store(instances, mode);
            zeltest::RunResult run = qorhost();
            EXPECT_EQ(run.exit.code, 0) << run.out << run.err;
            const std::string prefix = mode.res() + " " + std::to_string(depth) + "-bit on ";
            // rfind with position 0 matches only at the start, so the output must begin with the
            // mode, for example "800x600 24-bit on ". The board's name follows in the output and
            // is not checked here.
            EXPECT_EQ(run.out.rfind(prefix, 0), 0u) << run.out;
            EXPECT_NE(run.out.find(": 0 pixels differ from the software picture\n"), std::string::npos) << run.out;
        }
        // Released only after the last depth, since each store reads the same instances.
        release(instances);
    }
}

// What the database offers is what the boards can show: every mode of every
// board with every monitor has standard timings within the chips' clock and
// fits the board's memory.
TEST_F(InstalledQorhost, EveryOfferedModeHasStandardTimingsAndFitsItsBoard)
{
    for (int32_t b = 0; b < counts[CAT_DISPLAY]; b++) {
        DeviceRecord &board = devices[CAT_DISPLAY][b];
        const long memory = memory_kb(board) * 1024;
        for (int32_t m = 0; m < counts[CAT_MONITOR]; m++) {
            // Builds the mapping itself instead of calling mapping, which is tied to the one
            // monitor kMonitor.
            DeviceRecord records[] = {board, devices[CAT_MONITOR][m]};
            ConfigInstance *mapped = nullptr;
            ASSERT_EQ(cat.CDModuleGetDeviceMapping(records, 2, &mapped), 5);
            std::vector<ConfigInstance> instances(mapped, mapped + 5);
            free(mapped);
            for (const Mode &mode : offered_modes(instances[REC_XSCREENCONFIG])) {
                SCOPED_TRACE(std::string(board.name) + " with " + records[1].name + ": " + mode.res() + " " +
                             std::to_string(mode.depth) + "-bit at " + mode.hz);
                auto refresh = qorhost::parse_refresh(mode.hz.c_str());
                // The assertions on refresh and timing stop the test before an empty optional is
                // dereferenced; the two limits below only record a failure, so the remaining modes
                // are still checked.
                ASSERT_TRUE(refresh);
                auto timing = qorhost::dmt_mode(mode.width, mode.height, *refresh);
                ASSERT_TRUE(timing) << "no standard timing";
                EXPECT_LE(timing->clockKHz, kMaxPixelClockKHz);
                EXPECT_LE(mode.bytes(), memory) << "the screen does not fit the board's memory";
            }
            release(instances);
        }
    }
}

// A configuration that cannot work ends qorhost with its status and one line
// that names the cause.
TEST_F(InstalledQorhost, NamesWhyAScreenCannotWork)
{
    const std::string shipped = box.read_file(std::string(kBoards) + "nvidia/geforce2mx.xqa");
    // Cuts the file at the section header, so whatever follows PCI_INFO goes as well.
    const std::string without_pci = shipped.substr(0, shipped.find("[PCI_INFO]"));
    // Replaces the first occurrence. If the text is absent, find gives npos and replace throws
    // std::out_of_range, so a shipped file with other values cannot slip through unaltered.
    auto with = [](std::string text, const std::string &from, const std::string &to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // The altered boards are written under new names beside the shipped file, and the cases select
    // them through the "board" attribute of XSCREENCONFIG.
    box.write_file(std::string(kBoards) + "nvidia/nopci.xqa", without_pci);
    box.write_file(std::string(kBoards) + "nvidia/small.xqa", with(shipped, "VideoMemory = 32768", "VideoMemory = 4096"));
    box.write_file(std::string(kBoards) + "nvidia/riva.xqa", with(shipped, "DeviceID = 0x0110", "DeviceID = 0x0018"));
    // One broken configuration and how qorhost must end. In these cases status 2 goes with a board
    // file or rate that cannot be used, 3 with a handler or entry that cannot be loaded, and 4
    // with a driver that declines the board or the mode.
    struct Case {
        const char *name;
        std::map<std::string, std::pair<std::string, std::string>> change;
        Mode mode;
        int status;
        // Matched as a part of the error output; causes that end in ": " leave the loader's own
        // text open.
        std::string cause;
    } cases[] = {
        {"a missing handler", {{"XSCREEN", {"ddxHandler", "ddxQVTXmissing.so.1"}}}, {1024, 768, 8, "85"}, 3,
         "qorhost: cannot load the handler ddxQVTXmissing.so.1: "},
        {"a missing entry", {{"XSCREEN", {"ddxInitFunc", "QVTXmissingInit"}}}, {1024, 768, 8, "85"}, 3,
         "qorhost: the handler ddxQVTXnvidia.so.1 has no entry QVTXmissingInit: "},
        {"a board file without PCI_INFO", {{"XSCREENCONFIG", {"board", "nvidia/nopci.xqa"}}}, {1024, 768, 8, "85"}, 2,
         "qorhost: board file nvidia/nopci.xqa has no PCI_INFO"},
        {"a board not in the database", {{"XSCREENCONFIG", {"board", "nvidia/absent.xqa"}}}, {1024, 768, 8, "85"}, 2,
         "qorhost: board file nvidia/absent.xqa is not in the device database"},
        {"a rate the standard does not have", {}, {1024, 768, 8, "61"}, 2,
         "qorhost: no standard timing for 1024x768 at 61 Hz"},
        {"a board the driver declines", {{"XSCREENCONFIG", {"board", "nvidia/riva.xqa"}}}, {1024, 768, 8, "85"}, 4,
         "qorhost: the driver declined the board of nvidia/riva.xqa: NVidia: board RIVA128 is not supported"},
        {"a mode that does not fit", {{"XSCREENCONFIG", {"board", "nvidia/small.xqa"}}}, {1600, 1200, 24, "85"}, 4,
         "qorhost: the driver declined 1600x1200 24-bit at 85 Hz: NVidia: a 1600x1200 screen at 32 bits per pixel "
         "needs 7500 KB of video memory; the board has 4096 KB"},
    };
    DeviceRecord *board = device(CAT_DISPLAY, "nvidia/geforce2mx");
    ASSERT_TRUE(board);
    std::vector<ConfigInstance> instances = mapping(*board);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the unmodified mapping, so the change of one case does not carry
        // over into the next.
        store(instances, c.mode, c.change);
        zeltest::RunResult run = qorhost();
        EXPECT_EQ(run.exit.code, c.status) << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "no picture was compared";
    }
    release(instances);
}

TEST_F(InstalledQorhost, WritesBothPictures)
{
    DeviceRecord *board = device(CAT_DISPLAY, "nvidia/rivatnt2");
    ASSERT_TRUE(board);
    std::vector<ConfigInstance> instances = mapping(*board);
    store(instances, {800, 600, 24, "75"});
    // The instances can go before the run because store has already written their values to
    // VLconfig.
    release(instances);
    zeltest::RunResult run = qorhost({"-o", box.path("/scan.png"), "-r", box.path("/reference.png")});
    EXPECT_EQ(run.exit.code, 0) << run.err;
    EXPECT_EQ(run.out, "800x600 24-bit on RIVATNT2: 0 pixels differ from the software picture\n");
    EXPECT_EQ(box.png_size("/scan.png"), std::pair(800, 600));
    EXPECT_EQ(box.png_size("/reference.png"), std::pair(800, 600));
    // A directory under the output's name cannot be opened as a file for writing, which brings
    // about the write error whatever the user's permissions are.
    box.make_dir("/unwritable.png");
    run = qorhost({"-o", box.path("/unwritable.png")});
    EXPECT_EQ(run.exit.code, 5);
    EXPECT_NE(run.err.find("qorhost: cannot write " + box.path("/unwritable.png")), std::string::npos) << run.err;
}

} // namespace
