// The installed qorhost on the installed device database and driver, in
// sandbox roots: every board file the database offers shows the test image
// at every depth it offers, at its largest resolution that fits its memory;
// and a configuration that cannot work names its cause.
#include "catalog_fixture.h"
#include "vlconfig.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

namespace {

using namespace catalog_test;

const char *const kCatalogModule = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";
const char *const kQorhost = "/usr/velora/bin/qorhost";
const char *const kVLconfig = "/etc/velora/server/etc/VLconfig";
const char *const kBoards = "/usr/velora/etc/devdata/QVTXaccel/boards/";
// A monitor that has a rate for every resolution the boards offer.
const char *const kMonitor = "generic/crt21";

struct Mode {
    int width = 0, height = 0, depth = 0;
    std::string hz;
    std::string res() const { return std::to_string(width) + "x" + std::to_string(height); }
};

const char *value_of(const ConfigInstance &instance, const char *name)
{
    for (int32_t i = 0; i < instance.count; i++)
        if (!std::strcmp(instance.attrs[i].name, name))
            return instance.attrs[i].value;
    return nullptr;
}

const char *pair_value(const DeviceRecord &record, const char *name)
{
    for (int32_t i = 0; i < record.count; i++)
        if (!std::strcmp(record.attrs[i].name, name))
            return record.attrs[i].value;
    return nullptr;
}

// Width and height of a PNG file, from its header.
std::pair<int, int> png_size(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char *>(header), sizeof header);
    auto word = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    return in && std::memcmp(header + 12, "IHDR", 4) == 0 ? std::pair{word(16), word(20)} : std::pair{0, 0};
}

class InstalledQorhost : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZELCONFIG_ROOT", box.root().c_str(), 1);
        cat = load_module(box.path(kCatalogModule));
        for (int32_t c = 0; c < NUM_CATEGORIES; c++)
            counts[c] = cat.CDModuleGetSupportedDevices(c, &devices[c]);
    }
    void TearDown() override
    {
        for (int32_t c = 0; c < NUM_CATEGORIES; c++)
            free_records(devices[c], counts[c]);
        cat.CDModuleFinish();
    }

    DeviceRecord *device(int32_t category, const std::string &name)
    {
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
        EXPECT_EQ(cat.CDModuleGetDeviceMapping(records, 2, &instances), 5);
        std::vector<ConfigInstance> result(instances, instances + 5);
        free(instances);
        return result;
    }

    static void release(std::vector<ConfigInstance> &instances)
    {
        for (ConfigInstance &instance : instances) {
            free(instance.className);
            free_pairs(instance.attrs, instance.count);
        }
    }

    // The modes the database offers for the board with the monitor, by depth:
    // the largest resolution whose screen fits the board's memory.
    std::map<int, Mode> largest_modes(DeviceRecord &board, const ConfigInstance &screen, long memoryKB)
    {
        ConfigInstance *offered = nullptr;
        int32_t count = cat.CDModuleGetDeviceOptions(const_cast<ConfigInstance *>(&screen), "Resolutions/NumColors",
                                                     &offered);
        std::map<int, Mode> largest;
        for (int32_t i = 0; i < count; i++) {
            Mode mode;
            std::sscanf(value_of(offered[i], "res"), "%dx%d", &mode.width, &mode.height);
            mode.depth = std::atoi(value_of(offered[i], "defdepth"));
            mode.hz = value_of(offered[i], "hz");
            const long bytes = long(mode.width) * mode.height * (mode.depth == 24 ? 4 : mode.depth / 8);
            Mode &best = largest[mode.depth];
            if (bytes <= memoryKB * 1024 && mode.width * mode.height > best.width * best.height)
                best = mode;
        }
        if (count > 0)
            free_instances(offered, count);
        EXPECT_FALSE(largest.empty()) << board.name;
        return largest;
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
            if (instance.className[0] == '_' || instance.count == 0)
                continue;
            std::vector<std::pair<std::string, std::string>> pairs;
            for (int32_t i = 1; i < instance.count; i++)
                pairs.emplace_back(instance.attrs[i].name, instance.attrs[i].value);
            for (auto &[name, value] : pairs) {
                if (std::string(instance.className) == "XSCREENCONFIG") {
                    if (name == "res") value = mode.res();
                    if (name == "defdepth") value = std::to_string(mode.depth);
                    if (name == "hz") value = mode.hz;
                }
                auto changed = change.find(instance.className);
                if (changed != change.end() && changed->second.first == name)
                    value = changed->second.second;
            }
            std::vector<VLconfigAttr> attrs;
            for (auto &[name, value] : pairs)
                attrs.push_back({name.data(), value.data()});
            ASSERT_EQ(VLconfigSetInstance(instance.className, instance.attrs[0].value, attrs.data(),
                                          static_cast<int32_t>(attrs.size())),
                      0);
        }
        ASSERT_EQ(VLconfigClose(path.c_str()), 0) << VLconfigError();
    }

    zeltest::RunResult qorhost(const std::vector<std::string> &args = {})
    {
        zeltest::RunOptions options;
        options.deadline = std::chrono::milliseconds(120000);
        return box.run(kQorhost, args, options);
    }

    zeltest::Sandbox box;
    Module cat;
    DeviceRecord *devices[NUM_CATEGORIES] = {};
    int32_t counts[NUM_CATEGORIES] = {};
};

// The video memory a board file states, in KB.
long memory_kb(Module &cat, DeviceRecord &board)
{
    DbSection *adapter = cat.GetInfoDBSection(&board, "ADAPTER_INFO");
    long kb = 0;
    for (DbEntry *e = adapter ? adapter->entries : nullptr; e; e = e->next)
        if (!std::strcmp(e->key, "VideoMemory") && e->kind == DB_INTEGER)
            kb = e->value.integer;
    if (adapter)
        cat.devinfodb_free_keyvalsec(adapter);
    return kb;
}

TEST_F(InstalledQorhost, EveryBoardShowsTheTestImageAtEveryDepthItOffers)
{
    ASSERT_GT(counts[CAT_DISPLAY], 0);
    for (int32_t b = 0; b < counts[CAT_DISPLAY]; b++) {
        DeviceRecord &board = devices[CAT_DISPLAY][b];
        std::vector<ConfigInstance> instances = mapping(board);
        for (const auto &[depth, mode] : largest_modes(board, instances[REC_XSCREENCONFIG], memory_kb(cat, board))) {
            SCOPED_TRACE(std::string(board.name) + " " + mode.res() + " " + std::to_string(depth) + "-bit at " + mode.hz);
            store(instances, mode);
            zeltest::RunResult run = qorhost();
            EXPECT_EQ(run.exit.code, 0) << run.out << run.err;
            const std::string prefix = mode.res() + " " + std::to_string(depth) + "-bit on ";
            EXPECT_EQ(run.out.rfind(prefix, 0), 0u) << run.out;
            EXPECT_NE(run.out.find(": 0 pixels differ from the software picture\n"), std::string::npos) << run.out;
        }
        release(instances);
    }
}

} // namespace
