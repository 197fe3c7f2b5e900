// The installed probe module, loaded as zelconfig loads it, on a sandbox
// root: what it exports, what it reports on this machine, and the devices
// it finds on fixture trees, named as devcatalog lists them.
#include "devinfodb.h"
#include "dvc.h"
#include "pci_fixture.h"
#include "program_output.h"
#include "sample_edids.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <set>
#include <sstream>

namespace devprober {
namespace {

namespace fs = std::filesystem;

const char *const kProbePath = "/usr/velora/platform/i386/config/modules/probe/devprober.so";
const char *const kCatalogPath = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";
const char *const kBoards = "/usr/velora/etc/devdata/QVTXaccel/boards";
const char *const kGenerated = "/usr/velora/etc/devdata/QVTXaccel/monitors/pnp/edidgen.vda";

// Indexed by category: the name of the pair that holds the database file in a record of that
// category.
const char *const kFileKeys[4] = {"board", "ptrfile", "kbdfile", "monitor"};

// An owning copy of a module's record, so that a test can still compare it after ProbeFinish has
// freed the original.
struct Record {
    int32_t category;
    std::string name, device;
    std::vector<std::pair<std::string, std::string>> pairs;

    // The first pair of that name wins. A missing key gives "(none)" rather than a failure, so a
    // comparison against a real value fails and shows what was absent.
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

// Null names and devices become readable text, since building a std::string from null is
// undefined. Pair names and values get no such treatment: they must not be null.
Record copy_record(const DeviceRecord &r)
{
    Record record{r.category, r.name ? r.name : "(null)", r.device ? r.device : "(null)", {}};
    for (int32_t i = 0; i < r.count; ++i)
        record.pairs.emplace_back(r.attrs[i].name, r.attrs[i].value);
    return record;
}

// One sandbox root per test process: devcatalog keeps the device lists it
// has read for the rest of the process.
class ProbeModule : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sandbox_ = new zeltest::Sandbox();
        // Set before either module is loaded or called, so that their lookups below the root land
        // in the sandbox and not in the machine's own directories.
        setenv("ZELCONFIG_ROOT", sandbox_->root().c_str(), 1);
        void *probe = dlopen(sandbox_->path(kProbePath).c_str(), RTLD_NOW);
        // An ASSERT returns from this function only, so the pointers bound further down stay null
        // when loading fails. The handle is never closed: the function pointers must stay valid
        // for every test of the suite.
        ASSERT_TRUE(probe) << dlerror();
        init_ = reinterpret_cast<ProbeInitFn>(dlsym(probe, "ProbeInit"));
        probe_ = reinterpret_cast<ProbeFn>(dlsym(probe, "Probe"));
        finish_ = reinterpret_cast<ProbeFinishFn>(dlsym(probe, "ProbeFinish"));
        monitor_ = reinterpret_cast<ProbeMonitorFn>(dlsym(probe, "ProbeMonitor"));
        ASSERT_TRUE(init_ && probe_ && finish_ && monitor_);
        // Loading a file that is already loaded gives the same copy, so the lists read through
        // this handle and the probe's own queries share devcatalog's state.
        catalog_ = dlopen(sandbox_->path(kCatalogPath).c_str(), RTLD_NOW);
        ASSERT_TRUE(catalog_) << dlerror();
        supported_ = reinterpret_cast<CDModuleGetSupportedDevicesFn>(dlsym(catalog_, "CDModuleGetSupportedDevices"));
        ASSERT_TRUE(supported_);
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
        // The sandbox is shared by the whole suite, so what an earlier test wrote must go first,
        // including the monitor file that a probe generates as a side effect.
        for (const char *fixture : {"/sys", "/proc", "/etc/default/keyboard", "/usr/share/hwdata", kGenerated})
            sandbox_->remove(fixture);
        // An empty PCI directory stands for a machine without cards, and it gives ProbeInit the
        // /sys it insists on.
        sandbox_->make_dir("/sys/bus/pci/devices");
    }

    // Probe's records by category, after checking the contract zelconfig relies on.
    std::vector<Record> probe() const
    {
        // Starts as null because Probe leaves it alone on failure; the loop and ProbeFinish then
        // both accept the null.
        DeviceRecord *records = nullptr;
        int32_t count = probe_(&records);
        EXPECT_EQ(count, 4);
        // Category -1 marks a slot as not yet filled. With four records, none out of range and
        // none repeated, each category must have appeared exactly once.
        std::vector<Record> by_category(4, Record{-1, "", "", {}});
        for (int32_t i = 0; records && i < count; ++i) {
            Record r = copy_record(records[i]);
            EXPECT_TRUE(r.category >= 0 && r.category < 4);
            // The EXPECT above records the failure but goes on, so this guard keeps a bad category
            // from indexing outside the vector.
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
        // ProbeFinish also frees the array it is given, so the record moves into a malloc'ed array
        // of one; passing the address of a caller's local variable would free memory that malloc
        // never returned.
        auto *array = static_cast<DeviceRecord *>(malloc(sizeof record));
        *array = record;
        finish_(array, 1);
        // The strings and pairs are gone now; clearing the caller's copy keeps it from pointing at
        // freed memory.
        record = DeviceRecord{};
    }

    // The devices devcatalog lists for a category.
    static std::vector<Record> listed(int32_t category)
    {
        DeviceRecord *devices = nullptr;
        int32_t count = supported_(category, &devices);
        std::vector<Record> records;
        for (int32_t i = 0; i < count; ++i)
            records.push_back(copy_record(devices[i]));
        // devcatalog's lists are released by the probe's function: both modules hand out the same
        // record layout.
        finish_(devices, count);
        return records;
    }

    // The listed device whose database file is `file`.
    static Record listed(int32_t category, const std::string &file)
    {
        // The temporary vector lives until the loop ends, and the match is returned by value, so
        // nothing refers to it afterwards.
        for (Record &r : listed(category))
            if (r.value(kFileKeys[category]) == file)
                return r;
        // Fails the test but still returns a record, with empty fields, so that the caller's
        // comparisons can run and report as well.
        ADD_FAILURE() << "devcatalog lists no " << file;
        return Record{category, "", "", {}};
    }

    static zeltest::Sandbox *sandbox_;
    static void *catalog_;
    static CDModuleGetSupportedDevicesFn supported_;
    static ProbeInitFn init_;
    static ProbeFn probe_;
    static ProbeFinishFn finish_;
    static ProbeMonitorFn monitor_;
};

zeltest::Sandbox *ProbeModule::sandbox_ = nullptr;
void *ProbeModule::catalog_ = nullptr;
CDModuleGetSupportedDevicesFn ProbeModule::supported_ = nullptr;
ProbeInitFn ProbeModule::init_ = nullptr;
ProbeFn ProbeModule::probe_ = nullptr;
ProbeFinishFn ProbeModule::finish_ = nullptr;
ProbeMonitorFn ProbeModule::monitor_ = nullptr;

// Three pairs mean that no device was found. With `with_checksum` a fourth is expected: the device
// is there and has an identity to hash, but the database has no file for it.
void expect_unknown(const Record &r, bool with_checksum = false)
{
    EXPECT_EQ(r.value("Manufacturer"), "Unknown") << "category " << r.category;
    EXPECT_EQ(r.value("Model"), "Unknown") << "category " << r.category;
    EXPECT_EQ(r.value(kFileKeys[r.category]), "Unknown") << "category " << r.category;
    EXPECT_EQ(r.pairs.size(), with_checksum ? 4u : 3u) << "category " << r.category;
}

TEST_F(ProbeModule, ExportsOnlyItsFourEntryPoints)
{
    // Asks for the dynamic symbols that the module defines; those it merely imports would drown
    // the four names.
    std::istringstream lines(test::program_output({"nm", "-D", "--defined-only", sandbox_->path(kProbePath)}));
    std::vector<std::string> symbols;
    for (std::string line; std::getline(lines, line);)
        symbols.push_back(line.substr(line.rfind(' ') + 1));
    // Sorted so that the comparison does not depend on the order in which nm lists the symbols.
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"Probe", "ProbeFinish", "ProbeInit", "ProbeMonitor"}));
}

// What the machine itself has, read directly, to know which of its
// categories must come out "Unknown".
std::vector<std::string> machine_files(const char *pattern)
{
    glob_t found{};
    std::vector<std::string> paths;
    // glob returns non-zero when nothing matches, which leaves the list empty. The paths are
    // copied before globfree releases them.
    if (glob(pattern, 0, nullptr, &found) == 0)
        paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    return paths;
}

// A file that is missing or unreadable gives "", which the callers treat as a machine without that
// device.
std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool machine_has_display_controller()
{
    // The top byte of a PCI class code is the base class, and 03 is the display controllers:
    // "0x030000" (VGA) matches, "0x020000" (Ethernet) does not.
    for (const std::string &path : machine_files("/sys/bus/pci/devices/*/class"))
        if (file_text(path).rfind("0x03", 0) == 0)
            return true;
    return false;
}

TEST_F(ProbeModule, ReportsFourRecordsOnThisMachine)
{
    // SetUp made /sys a real directory, and a symlink cannot be created over an existing path.
    sandbox_->remove("/sys");
    fs::create_directory_symlink("/sys", sandbox_->path("/sys"));
    fs::create_directory_symlink("/proc", sandbox_->path("/proc"));
    if (fs::exists("/etc/default/keyboard"))
        sandbox_->write_file("/etc/default/keyboard", file_text("/etc/default/keyboard"));
    char *message = nullptr;
    EXPECT_TRUE(init_(&message)) << (message ? message : "");
    free(message);

    // What the machine holds is not known beforehand, so only absence is checked: a category
    // without hardware must be "Unknown". Hardware that is present proves nothing here, as the
    // database may have no file for it.
    std::vector<Record> records = probe();
    if (!machine_has_display_controller())
        expect_unknown(records[CAT_DISPLAY]);
    // A coarse search over the whole text. A match anywhere merely skips the check, so it cannot
    // cause a false failure.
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
    // Success must leave the caller's pointer alone; the null set above shows that nothing was
    // stored.
    EXPECT_EQ(message, nullptr);

    sandbox_->remove("/sys");
    EXPECT_FALSE(init_(&message));
    ASSERT_TRUE(message);
    EXPECT_EQ(std::string(message), "cannot read " + sandbox_->path("/sys") + ": No such file or directory");
    free(message);
    EXPECT_FALSE(init_(nullptr)) << "a null message address is allowed";
}

// SetUp leaves no cards, input devices, keyboard settings or EDID, so nothing is detected and no
// record may carry a checksum.
TEST_F(ProbeModule, EmptyMachineGivesFourUnknownRecords)
{
    std::vector<Record> records = probe();
    for (const Record &r : records)
        expect_unknown(r);
}

TEST_F(ProbeModule, MonitorComesFromTheEdidAndReadsBackThroughDevcatalog)
{
    // The EDID holds only a three-letter maker code; this line is where the full name expected
    // below comes from.
    sandbox_->write_file("/usr/share/hwdata/pnp.ids", "SAM\tSamsung Electric Company\n");
    sandbox_->write_file("/sys/class/drm/card0-VGA-1/status", "connected\n");
    std::vector<uint8_t> edid = test::samsung_crt().bytes();
    sandbox_->write_file("/sys/class/drm/card0-VGA-1/edid", std::string(edid.begin(), edid.end()));

    // Probing writes the generated file, so it has to come before the listing below: devcatalog
    // keeps a list once read, and one taken earlier would lack this monitor for the rest of the
    // process.
    Record monitor = probe()[CAT_MONITOR];
    EXPECT_EQ(monitor.name, "pnp/edidgen");
    EXPECT_EQ(monitor.pairs, (std::vector<std::pair<std::string, std::string>>{
                                 {"Manufacturer", "Samsung Electric Company"},
                                 {"Model", "SyncMaster"},
                                 {"monitor", "pnp/edidgen.vda"}}))
        << "the monitor shares the display's checksum and has none of its own";
    ASSERT_TRUE(sandbox_->exists(kGenerated));

    // devcatalog lists the generated file under the same names.
    Record generated = listed(CAT_MONITOR, "pnp/edidgen.vda");
    EXPECT_EQ(generated.name, monitor.name);
    EXPECT_EQ(generated.device, monitor.device);
    EXPECT_EQ(generated.pairs, monitor.pairs);

    // With a board, the description gives the modes both support, at the
    // monitor's rates: the EDID lists 1152x870, not the board's 1152x864.
    auto mode_list = reinterpret_cast<decltype(&devinfodb_resdepthhzlist)>(dlsym(catalog_, "devinfodb_resdepthhzlist"));
    ASSERT_TRUE(mode_list);
    std::string board = sandbox_->path(std::string(kBoards) + "/nvidia/geforce2mx.xqa");
    std::set<std::string> modes;
    // Each node is freed inside the loop, so its successor is read first.
    for (DisplayMode *mode = mode_list(board.c_str(), sandbox_->path(kGenerated).c_str()), *next; mode; mode = next) {
        next = mode->next;
        modes.insert(std::to_string(mode->width) + "x" + std::to_string(mode->height) + "@" +
                     std::to_string(mode->hz) + "/" + std::to_string(mode->colors));
        free(mode);
    }
    // Five modes at three colour counts make 15 entries such as "640x480@60/256". As both sides
    // are sets, the order of the list and repeated modes do not matter.
    std::set<std::string> expected;
    for (const char *colors : {"256", "65536", "16777216"})
        for (const char *mode : {"640x480@60", "800x600@60", "1024x768@60", "1280x1024@60", "1600x1200@75"})
            expected.insert(std::string(mode) + "/" + colors);
    EXPECT_EQ(modes, expected);
}

TEST_F(ProbeModule, ProbeMonitorRegeneratesTheDescription)
{
    sandbox_->write_file("/sys/class/drm/card0-DP-1/status", "connected\n");
    std::vector<uint8_t> edid = test::flat_panel().bytes();
    sandbox_->write_file("/sys/class/drm/card0-DP-1/edid", std::string(edid.begin(), edid.end()));
    char unknown[] = "Unknown";
    // Only has to be a valid pointer: ProbeMonitor ignores its first and third arguments and reads
    // the EDID afresh.
    DeviceRecord in{0, nullptr, unknown, nullptr, 0};
    DeviceRecord out{};
    EXPECT_EQ(monitor_(&in, &out, 0), 0);
    EXPECT_EQ(copy_record(out).value("Model"), "DELL P1917S");
    EXPECT_NE(sandbox_->read_file(kGenerated).find("ModelNumber = \"DELL P1917S\""), std::string::npos);
    release(out);

    // Byte 127 is the checksum that makes the 128 bytes of an EDID block add up to 0 modulo 256.
    // Inverting its bits always changes its value, so the sum no longer fits.
    edid[127] ^= 0xff;
    sandbox_->write_file("/sys/class/drm/card0-DP-1/edid", std::string(edid.begin(), edid.end()));
    out = DeviceRecord{};
    EXPECT_EQ(monitor_(&in, &out, 0), -1) << "a bad checksum";
    // The failed call still filled in an "Unknown" record, without a checksum, which is why it is
    // released like the first one.
    expect_unknown(copy_record(out));
    release(out);
}

// The shipped database's files for the devices of the fixtures.
const char *const kGeForce2MxBoard = "nvidia/geforce2mx.xqa";
const char *const kTnt2Board = "nvidia/rivatnt2.xqa";
const char *const kPs2MouseFile = "ps2-3.ptr";
const char *const kUsbMouseFile = "usb.ptr";

// The probe's record is devcatalog's record of `file` plus the checksum pair.
void expect_listed_with_checksum(const Record &probed, const Record &listed, const char *checksum_name)
{
    EXPECT_EQ(probed.name, listed.name);
    EXPECT_EQ(probed.device, listed.device);
    // Must be an ASSERT: the slice and the index below would run past the end of a shorter vector.
    // It leaves this helper only, not the calling test.
    ASSERT_EQ(probed.pairs.size(), 4u);
    EXPECT_EQ(std::vector(probed.pairs.begin(), probed.pairs.begin() + 3), listed.pairs);
    EXPECT_EQ(probed.pairs[3].first, checksum_name);
}

TEST_F(ProbeModule, DisplayIsTheBoardOfItsPciIdsWithASlotDependentChecksum)
{
    // Each case changes one thing against the first (card, slot, or a second controller), so that
    // the checksum comparisons after the loop can tell which change matters. Their indexes follow
    // the order of this table.
    struct Case {
        const char *what;
        std::vector<test::PciCard> cards;
        const char *board; // nullptr: "Unknown"
    } cases[] = {
        {"GeForce2 MX", {test::kGeForce2Mx}, kGeForce2MxBoard},
        {"replaced by a TNT2", {test::kTnt2}, kTnt2Board},
        {"GeForce2 MX in another slot", {test::in_slot(test::kGeForce2Mx, "0000:02:00.0")}, kGeForce2MxBoard},
        {"two controllers, the boot one in the later slot",
         {test::in_slot(test::kTnt2, "0000:00:02.0", "0"), test::in_slot(test::kGeForce2Mx, "0000:01:00.0")},
         kGeForce2MxBoard},
        {"a card the database lacks",
         {test::PciCard{"0000:01:00.0", "0x030000", "0x1234", "0x5678", "0x0000", "0x0000", "0x01", "1"}},
         nullptr},
    };
    std::vector<std::string> checksums;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cards are added to the tree, so those of the previous case would otherwise still be
        // plugged in.
        sandbox_->remove("/sys");
        sandbox_->make_dir("/sys/bus/pci/devices");
        for (const test::PciCard &card : c.cards)
            test::add_card(*sandbox_, card);
        Record display = probe()[CAT_DISPLAY];
        if (c.board)
            expect_listed_with_checksum(display, listed(CAT_DISPLAY, c.board), "DisplayChksum");
        else
            expect_unknown(display, true);
        // The unlisted card's checksum is not compared with the others; that it exists was checked
        // by expect_unknown just above.
        checksums.push_back(display.checksum());
    }
    EXPECT_NE(checksums[0], checksums[1]) << "another card";
    EXPECT_NE(checksums[0], checksums[2]) << "another slot";
    EXPECT_EQ(checksums[0], checksums[3]) << "the same boot card, a second controller beside it";

    // The last case left another card behind, so the first machine is built anew. An equal
    // checksum shows that it depends on the hardware alone and not on earlier probes.
    sandbox_->remove("/sys");
    sandbox_->make_dir("/sys/bus/pci/devices");
    test::add_card(*sandbox_, test::kGeForce2Mx);
    EXPECT_EQ(probe()[CAT_DISPLAY].checksum(), checksums[0]) << "the same machine probed again";
}

TEST_F(ProbeModule, AmongBoardsOfTheSameIdsTheFirstListedFileNameWins)
{
    // The same IDs as the shipped GeForce2 MX file, so every board built from this text competes
    // with it for the card added below.
    const std::string pci = "[PCI_INFO]\nVendorID = 0x10DE\nDeviceID = 0x0110\n";
    // This section puts a board on devcatalog's list. Its memory size becomes part of the model:
    // 16384 / 1024 = 16, hence "MX Clone (16MB)".
    const std::string adapter = "[ADAPTER_INFO]\nVendor = \"Clone Works\"\nBoard = \"MX Clone\"\nVideoMemory = 16384\n";
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> boards; // file below the boards directory, text
        const char *file, *name, *manufacturer, *model;
    } cases[] = {
        {"a later file of the same IDs", {{"zzz/later.xqa", adapter + pci}},
         kGeForce2MxBoard, "nvidia/geforce2mx", "NVIDIA", "GeForce2 MX (32MB)"},
        {"an earlier file without an adapter section is not listed", {{"aaa/clone.xqa", pci}},
         kGeForce2MxBoard, "nvidia/geforce2mx", "NVIDIA", "GeForce2 MX (32MB)"},
        {"an earlier listed file", {{"aaa/clone.xqa", adapter + pci}, {"zzz/later.xqa", adapter + pci}},
         "aaa/clone.xqa", "aaa/clone", "Clone Works", "MX Clone (16MB)"},
    };
    // One card serves all the cases; only the database around it changes. File names sort as
    // "aaa/clone.xqa", "nvidia/geforce2mx.xqa", "zzz/later.xqa", and an ID match that is not
    // listed passes the search on to the next file.
    test::add_card(*sandbox_, test::kGeForce2Mx);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears both extra directories, also those the case does not use, or a board of the
        // previous case would still take part.
        for (const char *vendor : {"/aaa", "/zzz"})
            sandbox_->remove(std::string(kBoards) + vendor);
        for (const auto &[file, text] : c.boards)
            sandbox_->write_file(std::string(kBoards) + "/" + file, text);
        Record display = probe()[CAT_DISPLAY];
        // Compared with literal values and not with listed(): devcatalog may already hold a
        // display list read before these boards were written.
        EXPECT_EQ(display.value("board"), c.file);
        EXPECT_EQ(display.name, c.name);
        EXPECT_EQ(display.device, "/dev/chanmux");
        EXPECT_EQ(display.value("Manufacturer"), c.manufacturer);
        EXPECT_EQ(display.value("Model"), c.model);
    }
}

TEST_F(ProbeModule, PointerIsTheFileOfItsBus)
{
    // Bus numbers are hexadecimal: 0011 is PS/2, 0003 USB and 0005 Bluetooth. The handler "mouseN"
    // marks an entry as a pointing device.
    const std::string ps2 = "I: Bus=0011 Vendor=0002 Product=0013 Version=0006\n"
                            "N: Name=\"ImPS/2 Generic Wheel Mouse\"\nH: Handlers=mouse0 event2 \n\n";
    const std::string usb = "I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
                            "N: Name=\"Logitech USB Optical Mouse\"\nH: Handlers=mouse1 event3 \n\n";
    const std::string bluetooth = "I: Bus=0005 Vendor=046d Product=b016 Version=0001\nN: Name=\"BT Mouse\"\n"
                                  "H: Handlers=mouse2 event4 \n\n";
    // Shares the PS/2 bus with the first mouse but has no mouse handler, so a probe that went by
    // the bus alone would take it for the pointer.
    const std::string keyboard = "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\nN: Name=\"AT keyboard\"\n"
                                 "H: Handlers=sysrq kbd event1 leds \n\n";

    sandbox_->write_file("/proc/bus/input/devices", keyboard + ps2 + usb);
    Record first = probe()[CAT_POINTER];
    expect_listed_with_checksum(first, listed(CAT_POINTER, kPs2MouseFile), "PtrChksum");

    // The same devices with the mice swapped: the first mouse in the file decides, whatever its
    // bus.
    sandbox_->write_file("/proc/bus/input/devices", keyboard + usb + ps2);
    Record second = probe()[CAT_POINTER];
    expect_listed_with_checksum(second, listed(CAT_POINTER, kUsbMouseFile), "PtrChksum");
    EXPECT_NE(first.checksum(), second.checksum());

    // A mouse is found but its bus has no pointer file, so the record is "Unknown" with a
    // checksum. The keyboard alone, below, is no pointer at all and gives none.
    sandbox_->write_file("/proc/bus/input/devices", keyboard + bluetooth);
    expect_unknown(probe()[CAT_POINTER], true);
    sandbox_->write_file("/proc/bus/input/devices", keyboard);
    expect_unknown(probe()[CAT_POINTER]);
}

TEST_F(ProbeModule, KeyboardIsTheFileOfItsLayoutAndModel)
{
    // The cases cover an exact match of layout and model, a list of layouts of which the first
    // counts ("de,us" gives "de"), a model the layout lacks ("jp106" falls back to the first "jp"
    // file), and a layout without any file.
    struct Case {
        const char *settings;
        const char *file; // nullptr: "Unknown"
    } cases[] = {
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\n", "pc105-de.kbd"},
        {"XKBMODEL=\"pc102\"\nXKBLAYOUT=\"de,us\"\n", "pc102-de.kbd"},
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"us\"\n", "pc104-us.kbd"}, // no 105-key US keyboard: the usual one
        {"XKBMODEL=\"pc101\"\nXKBLAYOUT=\"us\"\n", "pc101-us.kbd"},
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"gb\"\n", "pc105-uk.kbd"},
        {"XKBMODEL=\"jp106\"\nXKBLAYOUT=\"jp\"\n", "pc104-jp.kbd"},
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"ch\"\n", "pc105-sg.kbd"},
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"tlh\"\n", nullptr},
    };
    std::set<std::string> checksums;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        sandbox_->write_file("/etc/default/keyboard", c.settings);
        Record keyboard = probe()[CAT_KEYBOARD];
        if (c.file)
            expect_listed_with_checksum(keyboard, listed(CAT_KEYBOARD, c.file), "KbdChksum");
        else
            expect_unknown(keyboard, true);
        // The unknown layout takes part too: its settings are hashed although no file stands for
        // them.
        checksums.insert(keyboard.checksum());
    }
    // A set drops duplicates, so eight entries for eight cases mean that no two settings share a
    // checksum.
    EXPECT_EQ(checksums.size(), std::size(cases)) << "each setting has its own checksum";
}

} // namespace
} // namespace devprober
