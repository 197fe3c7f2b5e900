// The installed probe module, loaded as zelconfig loads it, on a sandbox
// root: what it exports, what it reports on this machine, and the devices
// it finds on fixture trees, named as devcatalog lists them.
#include "dvc.h"
#include "devinfodb.h"
#include "edid_builder.h"
#include "pci_fixture.h"
#include "program_output.h"
#include "sample_edids.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <glob.h>

namespace devprober {
namespace {

namespace fs = std::filesystem;

const char *const kProbePath = "/usr/velora/platform/i386/config/modules/probe/devprober.so";
const char *const kCatalogPath = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";
const char *const kMonitors = "/usr/velora/etc/devdata/QVTXaccel/monitors";
const char *const kBoards = "/usr/velora/etc/devdata/QVTXaccel/boards";
const char *const kGenerated = "/usr/velora/etc/devdata/QVTXaccel/monitors/pnp/edidgen.vda";

struct Record {
    int32_t category;
    std::string name, device;
    std::vector<std::pair<std::string, std::string>> pairs;

    std::string value(const std::string &key) const
    {
        for (const auto &[name, value] : pairs)
            if (name == key)
                return value;
        return "(none)";
    }
    // The checksum, read by position as zelconfig reads it.
    std::string checksum() const { return pairs.size() > 3 ? pairs[3].second : "(none)"; }
};

Record copy_record(const DeviceRecord &r)
{
    Record record{r.category, r.name ? r.name : "(null)", r.device ? r.device : "(null)", {}};
    for (int32_t i = 0; i < r.count; ++i)
        record.pairs.emplace_back(r.attrs[i].name, r.attrs[i].value);
    return record;
}

// One sandbox root per test process: devcatalog fixes its root when first used.
class ProbeModule : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sandbox_ = new zeltest::Sandbox();
        setenv("ZELCONFIG_ROOT", sandbox_->root().c_str(), 1);
        void *probe = dlopen(sandbox_->path(kProbePath).c_str(), RTLD_NOW);
        ASSERT_TRUE(probe) << dlerror();
        init_ = reinterpret_cast<ProbeInitFn>(dlsym(probe, "ProbeInit"));
        probe_ = reinterpret_cast<ProbeFn>(dlsym(probe, "Probe"));
        finish_ = reinterpret_cast<ProbeFinishFn>(dlsym(probe, "ProbeFinish"));
        monitor_ = reinterpret_cast<ProbeMonitorFn>(dlsym(probe, "ProbeMonitor"));
        ASSERT_TRUE(init_ && probe_ && finish_ && monitor_);
    }
    static void TearDownTestSuite()
    {
        unsetenv("ZELCONFIG_ROOT");
        delete sandbox_;
        sandbox_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sandbox_);
        for (const char *fixture : {"/sys", "/proc", "/etc/default/keyboard", "/usr/share/hwdata", kGenerated})
            sandbox_->remove(fixture);
        sandbox_->make_dir("/sys/bus/pci/devices");
    }

    // Probe's records by category, after checking the contract zelconfig relies on.
    std::vector<Record> probe() const
    {
        DeviceRecord *records = nullptr;
        int32_t count = probe_(&records);
        EXPECT_EQ(count, 4);
        std::vector<Record> by_category(4, Record{-1, "", "", {}});
        for (int32_t i = 0; records && i < count; ++i) {
            Record r = copy_record(records[i]);
            EXPECT_TRUE(r.category >= 0 && r.category < 4);
            if (r.category < 0 || r.category >= 4)
                continue;
            EXPECT_EQ(by_category[r.category].category, -1) << "two records of category " << r.category;
            by_category[r.category] = r;
        }
        finish_(records, count);
        return by_category;
    }

    // Frees a single record that ProbeMonitor filled in (ProbeFinish frees arrays).
    static void release(DeviceRecord &record)
    {
        auto *array = static_cast<DeviceRecord *>(malloc(sizeof record));
        *array = record;
        finish_(array, 1);
        record = DeviceRecord{};
    }

    static zeltest::Sandbox *sandbox_;
    static ProbeInitFn init_;
    static ProbeFn probe_;
    static ProbeFinishFn finish_;
    static ProbeMonitorFn monitor_;
};

zeltest::Sandbox *ProbeModule::sandbox_ = nullptr;
ProbeInitFn ProbeModule::init_ = nullptr;
ProbeFn ProbeModule::probe_ = nullptr;
ProbeFinishFn ProbeModule::finish_ = nullptr;
ProbeMonitorFn ProbeModule::monitor_ = nullptr;

const char *const kFileKeys[4] = {"board", "ptrfile", "kbdfile", "monitor"};

void expect_unknown(const Record &r, bool with_checksum = false)
{
    EXPECT_EQ(r.value("Manufacturer"), "Unknown") << "category " << r.category;
    EXPECT_EQ(r.value("Model"), "Unknown") << "category " << r.category;
    EXPECT_EQ(r.value(kFileKeys[r.category]), "Unknown") << "category " << r.category;
    EXPECT_EQ(r.pairs.size(), with_checksum ? 4u : 3u) << "category " << r.category;
}

TEST_F(ProbeModule, ExportsOnlyItsFourEntryPoints)
{
    std::istringstream lines(test::program_output({"nm", "-D", "--defined-only", sandbox_->path(kProbePath)}));
    std::vector<std::string> symbols;
    for (std::string line; std::getline(lines, line);)
        symbols.push_back(line.substr(line.rfind(' ') + 1));
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"Probe", "ProbeFinish", "ProbeInit", "ProbeMonitor"}));
}

// What the machine itself has, read directly, to know which of its
// categories must come out "Unknown".
std::vector<std::string> machine_files(const char *pattern)
{
    glob_t found{};
    std::vector<std::string> paths;
    if (glob(pattern, 0, nullptr, &found) == 0)
        paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    return paths;
}

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool machine_has_display_controller()
{
    for (const std::string &path : machine_files("/sys/bus/pci/devices/*/class"))
        if (file_text(path).rfind("0x03", 0) == 0)
            return true;
    return false;
}

TEST_F(ProbeModule, ReportsFourRecordsOnThisMachine)
{
    sandbox_->remove("/sys");
    fs::create_directory_symlink("/sys", sandbox_->path("/sys"));
    fs::create_directory_symlink("/proc", sandbox_->path("/proc"));
    if (fs::exists("/etc/default/keyboard"))
        sandbox_->write_file("/etc/default/keyboard", file_text("/etc/default/keyboard"));
    char *message = nullptr;
    EXPECT_TRUE(init_(&message)) << (message ? message : "");
    free(message);

    std::vector<Record> records = probe();
    if (!machine_has_display_controller())
        expect_unknown(records[CAT_DISPLAY]);
    if (file_text("/proc/bus/input/devices").find("mouse") == std::string::npos)
        expect_unknown(records[CAT_POINTER]);
    if (!fs::exists("/etc/default/keyboard"))
        expect_unknown(records[CAT_KEYBOARD]);
    if (machine_files("/sys/class/drm/card*-*/edid").empty())
        expect_unknown(records[CAT_MONITOR]);
}

TEST_F(ProbeModule, InitNeedsSysAndTheDatabase)
{
    char *message = nullptr;
    EXPECT_TRUE(init_(&message));
    EXPECT_EQ(message, nullptr);

    sandbox_->remove("/sys");
    EXPECT_FALSE(init_(&message));
    ASSERT_TRUE(message);
    EXPECT_EQ(std::string(message), "cannot read " + sandbox_->path("/sys") + ": No such file or directory");
    free(message);
    EXPECT_FALSE(init_(nullptr)) << "a null message address is allowed";
}

TEST_F(ProbeModule, EmptyMachineGivesFourUnknownRecords)
{
    std::vector<Record> records = probe();
    for (const Record &r : records)
        expect_unknown(r);
}

TEST_F(ProbeModule, MonitorComesFromTheEdidAndReadsBackThroughDevcatalog)
{
    sandbox_->write_file("/usr/share/hwdata/pnp.ids", "SAM\tSamsung Electric Company\n");
    sandbox_->write_file("/sys/class/drm/card0-VGA-1/status", "connected\n");
    std::vector<uint8_t> edid = test::samsung_crt().bytes();
    sandbox_->write_file("/sys/class/drm/card0-VGA-1/edid", std::string(edid.begin(), edid.end()));

    Record monitor = probe()[CAT_MONITOR];
    EXPECT_EQ(monitor.name, "pnp/edidgen");
    EXPECT_EQ(monitor.pairs, (std::vector<std::pair<std::string, std::string>>{
                                 {"Manufacturer", "Samsung Electric Company"},
                                 {"Model", "SyncMaster"},
                                 {"monitor", "pnp/edidgen.vda"}}))
        << "the monitor shares the display's checksum and has none of its own";
    ASSERT_TRUE(sandbox_->exists(kGenerated));

    // devcatalog lists the generated file under the same names.
    void *catalog = dlopen(sandbox_->path(kCatalogPath).c_str(), RTLD_NOW);
    ASSERT_TRUE(catalog) << dlerror();
    auto supported = reinterpret_cast<CDModuleGetSupportedDevicesFn>(dlsym(catalog, "CDModuleGetSupportedDevices"));
    ASSERT_TRUE(supported);
    DeviceRecord *monitors = nullptr;
    int32_t count = supported(CAT_MONITOR, &monitors);
    bool listed = false;
    for (int32_t i = 0; i < count; ++i) {
        Record r = copy_record(monitors[i]);
        if (r.value("monitor") == "pnp/edidgen.vda") {
            listed = true;
            EXPECT_EQ(r.value("Manufacturer"), monitor.value("Manufacturer"));
            EXPECT_EQ(r.value("Model"), monitor.value("Model"));
            EXPECT_EQ(r.name, monitor.name);
            EXPECT_EQ(r.device, monitor.device);
        }
    }
    EXPECT_TRUE(listed);
    finish_(monitors, count);
}

TEST_F(ProbeModule, ProbeMonitorRegeneratesTheDescription)
{
    sandbox_->write_file("/sys/class/drm/card0-DP-1/status", "connected\n");
    std::vector<uint8_t> edid = test::flat_panel().bytes();
    sandbox_->write_file("/sys/class/drm/card0-DP-1/edid", std::string(edid.begin(), edid.end()));
    char unknown[] = "Unknown";
    DeviceRecord in{0, nullptr, unknown, nullptr, 0};
    DeviceRecord out{};
    EXPECT_EQ(monitor_(&in, &out, 0), 0);
    EXPECT_EQ(copy_record(out).value("Model"), "DELL P1917S");
    EXPECT_NE(sandbox_->read_file(kGenerated).find("ModelNumber = \"DELL P1917S\""), std::string::npos);
    release(out);

    edid[127] ^= 0xff;
    sandbox_->write_file("/sys/class/drm/card0-DP-1/edid", std::string(edid.begin(), edid.end()));
    out = DeviceRecord{};
    EXPECT_EQ(monitor_(&in, &out, 0), -1) << "a bad checksum";
    expect_unknown(copy_record(out));
    release(out);
}

} // namespace
} // namespace devprober
