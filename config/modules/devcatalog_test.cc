// The CDModule interface on small database trees: supported devices, the
// mapping onto configuration instances, manufacturer and model of stored
// devices, and the end of the module's use.
#include "catalog_fixture.h"

#include <algorithm>

using namespace catalog_test;

namespace {

// Writes small database files below a sandbox root, hands the module records that name them, and
// compares what comes back pair by pair. The functions board and monitor build input records, and
// the helpers of MappingTest copy the results into standard containers and free the module's
// memory, so the tests hold plain values. The text of a file decides the expected pairs, so a
// change to a shared text constant reaches several tests. The list of supported devices is cached
// until CDModuleFinish, while the mapping tests rewrite a file and map again without that call.
const char *const kBoards = "/usr/velora/etc/devdata/QVTXaccel/boards";
const char *const kMonitors = "/usr/velora/etc/devdata/QVTXaccel/monitors";
const char *const kPointers = "/usr/velora/etc/devdata/pointers";
const char *const kKeyboards = "/usr/velora/etc/devdata/keyboards";

// The 16384 of VideoMemory becomes the "(16MB)" of the model, Module gives the driver names, and
// the three CONFIG_INFO entries end up in the screen configuration. 1280x1024 is there to be
// passed over when the default mode is chosen.
const char *const kTnt = "[ADAPTER_INFO]\nVendor = \"NVIDIA\"\nBoard = \"RIVA TNT\"\nVideoMemory = 16384\n"
                         "Module = \"nvidia.ddx\"\nDesktops = Enabled\n"
                         "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n640x480\n800x600\n1024x768\n1280x1024\n"
                         "[CONFIG_INFO]\ndcm = \"Board\"\nBus = \"AGP\"\nIrq = 11\n";
// 1024x768 has two rates, so the expected "hz" of 75 shows which one is taken. There is no
// CRTSize, which leads to the default size.
const char *const kMonitor = "[MONITOR_DESCRIPTION]\nManufacturer = \"MultiFrequency\"\nModelNumber = \"64 kHz\"\n"
                             "[ESTABLISHED_TIMINGS]\n\"640x480 @ 60Hz\"\n\"800x600 @ 60Hz\"\n\"1024x768 @ 60Hz\"\n"
                             "\"1024x768 @ 75Hz\"\n\"1280x1024 @ 60Hz\"\n";
// The "dev" here is tty01, while the supported record and the full mapping have tty00, so a test
// can tell whether a device came from the file or from the record.
const char *const kSerial = "[MOUSE_INFO]\nManufacturer = \"Generic\"\nModel = \"Serial Mouse\"\n"
                            "[CONFIG_INFO]\nname = \"serialmouse\"\ndev = \"/dev/tty01\"\nbuttons = 3\n"
                            "protocol = \"MouseSystems\"\n";
// There is no Model line: Layout is what shows up as the model of a keyboard. There is no "dev"
// either, so an expected /dev/vt00 does not come from this text.
const char *const kKeyboard = "[KEYBOARD_INFO]\nManufacturer = \"Generic\"\nLayout = \"US-English\"\n"
                              "[CONFIG_INFO]\nname = \"IKBD\"\ntype = 101\n";

// Builds a display record for a file named relative to kBoards. Manufacturer and model are the
// same whatever the file says, so a test can write a file without Vendor and still expect "NVIDIA"
// in the mapping. The extra pairs go last.
OwnedRecord board(const std::string &file, PairList extra = {})
{
    PairList pairs{{"Manufacturer", "NVIDIA"}, {"Model", "RIVA TNT (16MB)"}, {"board", file}};
    pairs.insert(pairs.end(), extra.begin(), extra.end());
    return OwnedRecord(CAT_DISPLAY, pairs, "/dev/chanmux");
}

OwnedRecord monitor(const std::string &file)
{
    return OwnedRecord(CAT_MONITOR, {{"Manufacturer", "MultiFrequency"}, {"Model", "64 kHz"}, {"monitor", file}},
                       "Unknown");
}

// Works on the module in cat and the sandbox tree in root, both from CatalogTest.
class MappingTest : public CatalogTest {
protected:
    // The five instances of a mapping, as class name and pairs.
    std::vector<std::pair<std::string, PairList>> map(std::vector<OwnedRecord> records)
    {
        // The plain records are taken from the owned ones, which stay alive in the parameter until
        // the module has returned.
        std::vector<DeviceRecord> plain;
        for (OwnedRecord &record : records)
            plain.push_back(record.get());
        ConfigInstance *mapping = nullptr;
        int32_t count = cat.CDModuleGetDeviceMapping(plain.data(), plain.size(), &mapping);
        EXPECT_EQ(count, 5);
        std::vector<std::pair<std::string, PairList>> result;
        for (int32_t i = 0; i < count; i++)
            result.emplace_back(mapping[i].className, pairs_of(mapping[i].attrs, mapping[i].count));
        // The result holds copies as strings by now, so the whole mapping can go, names and pairs
        // included.
        free_instances(mapping, count);
        return result;
    }

    // Writes both files under the same two names on each call, so a loop over cases replaces the
    // previous text. Pointer and keyboard are left out of the mapping, and the pairs of the
    // XSCREENCONFIG instance are returned.
    PairList screen_config(const std::string &board_text, const std::string &monitor_text)
    {
        root.write(std::string(kBoards) + "/v/b.xqa", board_text);
        root.write(std::string(kMonitors) + "/m/m.vda", monitor_text);
        return map({board("v/b.xqa"), monitor("m/m.vda")})[REC_XSCREENCONFIG].second;
    }

    // Makes one row per record: name, device, then "name=value" for each pair. With Manufacturer
    // as the first pair, the model is at index 3. A count of -1 or 0 gives no rows.
    std::vector<std::vector<std::string>> supported(int32_t category)
    {
        DeviceRecord *records = nullptr;
        int32_t count = cat.CDModuleGetSupportedDevices(category, &records);
        std::vector<std::vector<std::string>> result;
        for (int32_t i = 0; i < count; i++) {
            std::vector<std::string> row{records[i].name, records[i].device};
            EXPECT_EQ(records[i].category, category);
            for (auto &[name, value] : pairs_of(records[i].attrs, records[i].count))
                row.push_back(name + "=" + value);
            result.push_back(row);
        }
        free_records(records, count);
        return result;
    }
};

// "(none)" stands for a missing pair, which keeps it apart from an empty value and from the
// module's own "Unknown". With repeated names the first one counts.
std::string value(const PairList &pairs, const std::string &name)
{
    for (auto &[key, text] : pairs)
        if (key == name)
            return text;
    return "(none)";
}

// A device is named by its path below the category's directory, without the suffix, while the file
// pair keeps the suffix. broken.xqa has no ADAPTER_INFO section and yields no row. The serial
// mouse is listed at /dev/tty00 although its file says tty01.
TEST_F(MappingTest, SupportedDevicesNameTheirFiles)
{
    root.write(std::string(kBoards) + "/nvidia/tnt.xqa", kTnt);
    root.write(std::string(kBoards) + "/nvidia/broken.xqa", "[OTHER]\nA = 1\n");
    root.write(std::string(kPointers) + "/serial.ptr", kSerial);
    root.write(std::string(kPointers) + "/ps2.ptr", "[MOUSE_INFO]\nManufacturer = \"Generic\"\nModel = \"PS/2\"\n");
    root.write(std::string(kKeyboards) + "/us.kbd", kKeyboard);
    root.write(std::string(kMonitors) + "/mf/mf64.vda", kMonitor);

    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(supported(CAT_DISPLAY), (Rows{{"nvidia/tnt", "/dev/chanmux", "Manufacturer=NVIDIA",
                                             "Model=RIVA TNT (16MB)", "board=nvidia/tnt.xqa"}}));
    Rows pointers = supported(CAT_POINTER);
    // Sorted because the order of the rows follows the file listing, which this test does not fix.
    std::sort(pointers.begin(), pointers.end());
    EXPECT_EQ(pointers, (Rows{{"ps2", "Unknown", "Manufacturer=Generic", "Model=PS/2", "ptrfile=ps2.ptr"},
                              {"serial", "/dev/tty00", "Manufacturer=Generic", "Model=Serial Mouse",
                               "ptrfile=serial.ptr"}}));
    EXPECT_EQ(supported(CAT_KEYBOARD),
              (Rows{{"us", "/dev/vt00", "Manufacturer=Generic", "Model=US-English", "kbdfile=us.kbd"}}));
    EXPECT_EQ(supported(CAT_MONITOR), (Rows{{"mf/mf64", "Unknown", "Manufacturer=MultiFrequency",
                                             "Model=64 kHz", "monitor=mf/mf64.vda"}}));
}

// Takes the file order from the module's own listing, so the test holds whatever order the
// directory is read in.
TEST_F(MappingTest, SupportedDevicesComeInReverseFileOrder)
{
    for (const char *name : {"a", "b", "c", "d"})
        root.write(std::string(kKeyboards) + "/" + name + ".kbd",
                   std::string("[KEYBOARD_INFO]\nManufacturer = \"G\"\nLayout = \"") + name + "\"\n");
    // The path leaves out /usr/velora, which the files were written below: the call adds that part
    // itself.
    char **files = cat.devinfodb_filelist("/etc/devdata/keyboards", ".kbd");
    std::vector<std::string> expected;
    // The list ends with a null pointer. Its strings and the array are separate allocations, and
    // the caller frees both.
    for (char **file = files; *file; file++) {
        // ".kbd" is four characters, so the fifth from the end is the one-letter name: "b" in
        // ".../b.kbd". Inserting at the front reverses the order.
        expected.insert(expected.begin(), std::string(*file).substr(std::string(*file).size() - 5, 1));
        free(*file);
    }
    free(files);
    std::vector<std::string> names;
    for (auto &row : supported(CAT_KEYBOARD))
        names.push_back(row[0]);
    EXPECT_EQ(names, expected);
}

// The address 0x1 is a marker that must not be read or freed. Finding it unchanged at the end
// shows that none of the three calls stored a pointer. A category outside the table gives -1, but
// an empty directory is no error and gives 0.
TEST_F(MappingTest, CategoriesOutsideTheTableAndEmptyOnesStoreNothing)
{
    DeviceRecord *untouched = reinterpret_cast<DeviceRecord *>(0x1);
    EXPECT_EQ(cat.CDModuleGetSupportedDevices(4, &untouched), -1);
    EXPECT_EQ(cat.CDModuleGetSupportedDevices(-1, &untouched), -1);
    root.mkdir(std::string(kKeyboards));
    EXPECT_EQ(cat.CDModuleGetSupportedDevices(CAT_KEYBOARD, &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<DeviceRecord *>(0x1));
}

// The lines go into ADAPTER_INFO after the vendor, and the model is what the record should show
// for them.
struct DecorationCase {
    const char *lines;
    const char *model;
};

// Below 1024 the size is shown in K, from there on in whole megabytes: 1536 / 1024 is cut to 1, so
// "(1MB)". No size is added when there is no VideoMemory or when the name already ends in the same
// one, as with 4096 and "(4MB)". A different size is appended, as with 512 after "(2MB)". Of two
// VideoMemory lines the last counts, so 2048 then 8192 gives "(8MB)".
TEST_F(MappingTest, BoardModelsShowTheirMemory)
{
    const DecorationCase cases[] = {
        {"Board = \"Riva\"\nVideoMemory = 512\n", "Riva (512K)"},
        {"Board = \"Riva\"\nVideoMemory = 1024\n", "Riva (1MB)"},
        {"Board = \"Riva TNT2\"\nVideoMemory = 32768\n", "Riva TNT2 (32MB)"},
        {"Board = \"Riva\"\nVideoMemory = 1536\n", "Riva (1MB)"},
        {"Board = \"Riva\"\n", "Riva"},
        {"Board = \"Riva (4MB)\"\nVideoMemory = 4096\n", "Riva (4MB)"},
        {"Board = \"Riva (2MB)\"\nVideoMemory = 512\n", "Riva (2MB) (512K)"},
        {"VideoMemory = 2048\nBoard = \"Riva\"\nVideoMemory = 8192\n", "Riva (8MB)"},
    };
    for (const DecorationCase &c : cases) {
        root.write(std::string(kBoards) + "/v/b.xqa", std::string("[ADAPTER_INFO]\nVendor = \"V\"\n") + c.lines);
        auto rows = supported(CAT_DISPLAY);
        // Fatal, because the next line reads the first row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][3], std::string("Model=") + c.model) << c.lines;
        cat.CDModuleFinish(); // the list is cached until then
    }
}

// Follows one device of each category through the mapping. The pointer's "dev" is the record's
// tty00 and not the file's tty01, and the two checksum pairs are carried over from the records,
// since no file has them.
TEST_F(MappingTest, AllFourDevicesMapOntoFiveInstances)
{
    root.write(std::string(kBoards) + "/nvidia/tnt.xqa", kTnt);
    root.write(std::string(kMonitors) + "/mf/mf64.vda", kMonitor);
    root.write(std::string(kPointers) + "/serial.ptr", kSerial);
    root.write(std::string(kKeyboards) + "/us.kbd", kKeyboard);
    auto mapping = map({
        board("nvidia/tnt.xqa", {{"DisplayChksum", "abc"}}),
        OwnedRecord(CAT_POINTER, {{"Manufacturer", "Generic"}, {"Model", "Serial Mouse"}, {"ptrfile", "serial.ptr"},
                                  {"PtrChksum", "77"}},
                    "/dev/tty00"),
        OwnedRecord(CAT_KEYBOARD, {{"Manufacturer", "Generic"}, {"Model", "US-English"}, {"kbdfile", "us.kbd"}}),
        monitor("mf/mf64.vda"),
    });
    using Instances = std::vector<std::pair<std::string, PairList>>;
    // Vectors compare in order, so the sequence of the instances and of their pairs is checked
    // too. In the screen configuration, "tnt" is the file name without directory and suffix,
    // 1024x768 is the widest shared mode up to 1024, and 256 colours make a depth of 8. The
    // display refers to keyboard, pointer and screen by the "name" pairs of their instances.
    EXPECT_EQ(mapping, (Instances{
                           {"XINPUT",
                            {{"name", "serialmouse"}, {"protocol", "MouseSystems"}, {"buttons", "3"},
                             {"dev", "/dev/tty00"}, {"ptrfile", "serial.ptr"}, {"MouseManufacturer", "Generic"},
                             {"MouseModel", "Serial Mouse"}, {"PtrChksum", "77"}}},
                           {"_keyboard",
                            {{"name", "IKBD"}, {"type", "101"}, {"dev", "/dev/vt00"}, {"kbdfile", "us.kbd"},
                             {"KbdManufacturer", "Generic"}, {"KbdModel", "US-English"}}},
                           {"XSCREEN",
                            {{"name", "QVTXnvidia"}, {"ddxHandler", "ddxQVTXnvidia.so.1"},
                             {"ddxInitFunc", "QVTXnvidiaInit"}, {"AdapterManufacturer", "NVIDIA"},
                             {"AdapterModel", "RIVA TNT (16MB)"}}},
                           {"XSCREENCONFIG",
                            {{"name", "tnt"}, {"device", "QVTXnvidia"}, {"res", "1024x768"}, {"defdepth", "8"},
                             {"size", "17-inch (43cm)"}, {"board", "nvidia/tnt.xqa"}, {"monitor", "mf/mf64.vda"},
                             {"dpix", "75"}, {"dpiy", "75"}, {"desktop", "1024x768"}, {"DisplayChksum", "abc"},
                             {"hz", "75"}, {"MonitorManufacturer", "MultiFrequency"}, {"MonitorModel", "64 kHz"},
                             {"dcm", "Board"}, {"Irq", "11"}, {"Bus", "AGP"}}},
                           {"XDISPLAY",
                            {{"name", "0"}, {"coreKeyboard", "IKBD"}, {"corePointer", "serialmouse"},
                             {"listOfScreens", "tnt"}}},
                       }));
}

TEST_F(MappingTest, DevicesWithoutTheirFilesFallBackToUnknown)
{
    root.write(std::string(kPointers) + "/serial.ptr", kSerial);
    // A pointer without a device of its own takes its file's "dev".
    auto pointer = map({OwnedRecord(CAT_POINTER, {{"ptrfile", "serial.ptr"}}, "Unknown")})[REC_XINPUT].second;
    EXPECT_EQ(value(pointer, "dev"), "/dev/tty01");
    // The names come from the record, which has no Model here, and not from the file, which does
    // have one.
    EXPECT_EQ(value(pointer, "MouseModel"), "Unknown");

    // Three ways to have no file: the name "Unknown" for the keyboard, and paths that do not exist
    // for board and monitor.
    auto mapping = map({OwnedRecord(CAT_KEYBOARD, {{"kbdfile", "Unknown"}}), board("none/none.xqa"),
                        monitor("none/none.vda")});
    EXPECT_EQ(mapping[REC_KEYBOARD].second,
              (PairList{{"name", "Unknown"}, {"KbdManufacturer", "Unknown"}, {"KbdModel", "Unknown"}}));
    // The record says "NVIDIA", yet the result is "Unknown": without a readable board file the
    // record's names are not used.
    EXPECT_EQ(mapping[REC_XSCREEN].second,
              (PairList{{"name", "Unknown"}, {"AdapterManufacturer", "Unknown"}, {"AdapterModel", "Unknown"}}));
    EXPECT_EQ(mapping[REC_XSCREENCONFIG].second,
              (PairList{{"name", "Unknown"}, {"MonitorManufacturer", "Unknown"}, {"MonitorModel", "Unknown"}}));
}

// A category without a record still gets its instance and class name, but no pairs. That differs
// from a record whose file is missing, which gets "Unknown" values.
TEST_F(MappingTest, AKeyboardAloneMapsOnlyTheKeyboard)
{
    root.write(std::string(kKeyboards) + "/us.kbd", kKeyboard);
    auto mapping = map({OwnedRecord(CAT_KEYBOARD, {{"kbdfile", "us.kbd"}}, "/dev/vt01")});
    // The class names in the order of the instances, which is the order the REC_ constants index.
    const char *classes[] = {"XINPUT", "_keyboard", "XSCREEN", "XSCREENCONFIG", "XDISPLAY"};
    for (int type = 0; type < 5; type++)
        EXPECT_EQ(mapping[type].first, classes[type]);
    EXPECT_TRUE(mapping[REC_XINPUT].second.empty());
    EXPECT_EQ(value(mapping[REC_KEYBOARD].second, "dev"), "/dev/vt01");
    EXPECT_TRUE(mapping[REC_XSCREEN].second.empty());
    EXPECT_TRUE(mapping[REC_XSCREENCONFIG].second.empty());
    // The display has its pairs even so, with "Unknown" in place of the names that the missing
    // pointer and screen would have given.
    EXPECT_EQ(mapping[REC_XDISPLAY].second, (PairList{{"name", "0"},
                                                      {"coreKeyboard", "IKBD"},
                                                      {"corePointer", "Unknown"},
                                                      {"listOfScreens", "Unknown"}}));
}

// Neither a record of category 7 nor an empty list gives a mapping. The marker 0x1 is still in
// place afterwards, so on -1 the caller has nothing to free.
TEST_F(MappingTest, RecordsOfNoCategoryMapToNothing)
{
    OwnedRecord stray(7, {{"board", "x"}});
    ConfigInstance *mapping = reinterpret_cast<ConfigInstance *>(0x1);
    EXPECT_EQ(cat.CDModuleGetDeviceMapping(&stray.get(), 1, &mapping), -1);
    EXPECT_EQ(cat.CDModuleGetDeviceMapping(nullptr, 0, &mapping), -1);
    EXPECT_EQ(mapping, reinterpret_cast<ConfigInstance *>(0x1));
}

struct DriverCase {
    const char *module;
    PairList names; // name, ddxHandler, ddxInitFunc; empty: no pairs at all
};

// The name is what stands before ".ddx", in lower case, behind a prefix: "s3.ddx.v2" gives
// "QVTXs3". A module written with a small "xf86" gets the prefix TBZ, while "XF86" gets QVTX, so
// the prefix depends on the spelling before the case is changed. The init function stops at the
// first dot: "xf86.mga" gives "TBZxf86Init". Of two Module lines the last counts.
TEST_F(MappingTest, DriverNamesFollowTheModule)
{
    const DriverCase cases[] = {
        {"Module = \"nvidia.ddx\"\n",
         {{"name", "QVTXnvidia"}, {"ddxHandler", "ddxQVTXnvidia.so.1"}, {"ddxInitFunc", "QVTXnvidiaInit"}}},
        {"Module = \"XF86.mga.ddx\"\n",
         {{"name", "QVTXxf86.mga"}, {"ddxHandler", "ddxQVTXxf86.mga.so.1"}, {"ddxInitFunc", "QVTXxf86Init"}}},
        {"Module = \"xf86.mga.ddx\"\n",
         {{"name", "TBZxf86.mga"}, {"ddxHandler", "ddxTBZxf86.mga.so.1"}, {"ddxInitFunc", "TBZxf86Init"}}},
        {"Module = \"old.ddx\"\nModule = \"s3.ddx.v2\"\n",
         {{"name", "QVTXs3"}, {"ddxHandler", "ddxQVTXs3.so.1"}, {"ddxInitFunc", "QVTXs3Init"}}},
        {"Vendor = \"V\"\n", {}},
    };
    for (const DriverCase &c : cases) {
        root.write(std::string(kBoards) + "/v/b.xqa", std::string("[ADAPTER_INFO]\n") + c.module);
        PairList screen = map({board("v/b.xqa")})[REC_XSCREEN].second;
        PairList expected = c.names;
        // The adapter pairs follow the driver names and come from the record that board builds.
        // Without a driver module the instance has no pairs, so they are not expected either.
        if (!expected.empty()) {
            expected.emplace_back("AdapterManufacturer", "NVIDIA");
            expected.emplace_back("AdapterModel", "RIVA TNT (16MB)");
        }
        EXPECT_EQ(screen, expected) << c.module;
    }
}

// The adapter lines go into ADAPTER_INFO and the monitor lines into MONITOR_DESCRIPTION.
struct SizeCase {
    const char *adapter_lines;
    const char *monitor_lines;
    const char *size;
};

// A CRTSize of the monitor goes before the board's kind, and the last one counts. Without one, or
// with 0, a laptop has 10 inches and other boards 17. The largest value taken is 2147483647. One
// more no longer fits a signed 32-bit integer and falls back to 17. The centimetres outgrow 32
// bits before that: 2147483647 x 2.54 is about 5454608463, so they need a wider type than the
// inches.
TEST_F(MappingTest, ScreenSizesComeFromTheMonitorOrTheBoardKind)
{
    const SizeCase cases[] = {
        {"Laptop = True\n", "", "10-inch (25cm)"},
        {"", "", "17-inch (43cm)"},
        {"Laptop = True\n", "CRTSize = 21\n", "21-inch (53cm)"},
        {"", "CRTSize = 14\nCRTSize = 19\n", "19-inch (48cm)"},
        {"", "CRTSize = 0\n", "17-inch (43cm)"},
        {"", "CRTSize = 1000000000\n", "1000000000-inch (2540000000cm)"},
        {"", "CRTSize = 2147483647\n", "2147483647-inch (5454608463cm)"},
        {"", "CRTSize = 2147483648\n", "17-inch (43cm)"},
    };
    for (const SizeCase &c : cases) {
        PairList pairs = screen_config(
            std::string("[ADAPTER_INFO]\nModule = \"nvidia.ddx\"\n") + c.adapter_lines +
                "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n640x480\n",
            std::string("[MONITOR_DESCRIPTION]\n") + c.monitor_lines +
                "[ESTABLISHED_TIMINGS]\n\"640x480 @ 60Hz\"\n");
        EXPECT_EQ(value(pairs, "size"), c.size) << c.adapter_lines << c.monitor_lines;
    }
}

struct DefaultModeCase {
    const char *what;
    const char *visuals;
    const char *timings;
    const char *res, *defdepth, *hz;
};

// Among the modes that board and monitor share, the colour count is settled first: 256 wins over
// 16, although each has a mode of its own. The depth is the number of bits, so 16777216 colours
// give 24. If nothing is 1024 wide or less, 1280x1024 is taken rather than 1600x1200. If nothing
// is shared, the result is 640x480 at depth 4. A timing without a rate still matches its mode and
// shows as "Interlaced".
TEST_F(MappingTest, TheDefaultModeIsTheWidestUpTo1024AtTheMostColoursUpTo256)
{
    // Leaves out 1152x864, which the case without a shared mode relies on. It names 1024x768
    // before 1024x600, so in the case of equal widths the later one is the later in the board's
    // list.
    const char *all60 = "\"640x480 @ 60Hz\"\n\"800x600 @ 60Hz\"\n\"1024x768 @ 60Hz\"\n\"1024x600 @ 60Hz\"\n"
                        "\"1280x1024 @ 60Hz\"\n\"1600x1200 @ 60Hz\"\n";
    const DefaultModeCase cases[] = {
        {"640 to 1280 at 256 colours",
         "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n640x480\n800x600\n1024x768\n1280x1024\n", all60,
         "1024x768", "8", "60"},
        {"16 and 256 colours",
         "[VISUAL]\nNumberOfColors = 16\n[RESOLUTIONS]\n640x480\n[VISUAL]\nNumberOfColors = 256\n"
         "[RESOLUTIONS]\n800x600\n",
         all60, "800x600", "8", "60"},
        {"nothing up to 1024 wide", "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n1280x1024\n1600x1200\n", all60,
         "1280x1024", "8", "60"},
        {"equal widths: the later one", "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n1024x600\n1024x768\n",
         all60, "1024x768", "8", "60"},
        {"true colour only", "[VISUAL]\nNumberOfColors = 16777216\n[RESOLUTIONS]\n800x600\n1024x768\n", all60,
         "1024x768", "24", "60"},
        {"no shared mode", "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n1152x864\n", all60, "640x480", "4",
         "60"},
        {"a timing without a rate", "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n800x600\n", "\"800x600\"\n",
         "800x600", "8", "Interlaced"},
    };
    for (const DefaultModeCase &c : cases) {
        PairList pairs = screen_config(std::string("[ADAPTER_INFO]\nModule = \"nvidia.ddx\"\n") + c.visuals,
                                       std::string("[MONITOR_DESCRIPTION]\n[ESTABLISHED_TIMINGS]\n") + c.timings);
        EXPECT_EQ(value(pairs, "res"), c.res) << c.what;
        EXPECT_EQ(value(pairs, "defdepth"), c.defdepth) << c.what;
        EXPECT_EQ(value(pairs, "hz"), c.hz) << c.what;
    }
}

// With a PMIFile the screen carries the full path of that file, sandbox root included, and has no
// "hz" pair although the monitor's timing has a rate.
TEST_F(MappingTest, PmiBoardsNameTheirFileInsteadOfARate)
{
    PairList pairs = screen_config("[ADAPTER_INFO]\nModule = \"nvidia.ddx\"\nPMIFile = \"tnt.pmi\"\n"
                                   "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n640x480\n",
                                   "[MONITOR_DESCRIPTION]\n[ESTABLISHED_TIMINGS]\n\"640x480 @ 60Hz\"\n");
    EXPECT_EQ(value(pairs, "pmifile"), root.path() + "/usr/velora/etc/devdata/svpmi/tnt.pmi");
    EXPECT_EQ(value(pairs, "hz"), "(none)");
    // The board text sets no "dcm" of its own, as kTnt does, but the pair is there all the same.
    EXPECT_EQ(value(pairs, "dcm"), "Adapter");
    EXPECT_EQ(value(pairs, "desktop"), "(none)");
}

// "nvidia.so" has no ".ddx" in it, so no driver name can be made from it. Both files can be read,
// and the result is an empty instance, not the "Unknown" values of a missing file.
TEST_F(MappingTest, AScreenNeedsADriverModule)
{
    PairList pairs = screen_config("[ADAPTER_INFO]\nModule = \"nvidia.so\"\n",
                                   "[MONITOR_DESCRIPTION]\n[ESTABLISHED_TIMINGS]\n\"640x480 @ 60Hz\"\n");
    EXPECT_TRUE(pairs.empty());
}

// Stored instances carry file names but no manufacturer or model, and the call returns copies with
// those pairs added at the end.
TEST_F(MappingTest, ManufacturerAndModelComeFromTheNamedFiles)
{
    root.write(std::string(kBoards) + "/nvidia/tnt.xqa", kTnt);
    root.write(std::string(kMonitors) + "/mf/mf64.vda", kMonitor);
    root.write(std::string(kPointers) + "/serial.ptr", kSerial);
    root.write(std::string(kKeyboards) + "/us.kbd", kKeyboard);
    // The screen configuration naming the board comes before the XSCREEN
    // instance that receives the board's names.
    std::vector<std::pair<std::string, PairList>> input = {
        {"XINPUT", {{"name", "serialmouse"}, {"ptrfile", "serial.ptr"}}},
        {"_keyboard", {{"name", "IKBD"}, {"kbdfile", "us.kbd"}}},
        {"XSCREENCONFIG", {{"name", "tnt"}, {"board", "nvidia/tnt.xqa"}, {"monitor", "mf/mf64.vda"}}},
        {"XSCREEN", {{"name", "QVTXnvidia"}}},
        {"XDISPLAY", {}},
        {"TESTEDOK", {{"name", "x"}, {"ptrfile", "missing.ptr"}}},
    };
    std::vector<std::vector<AttrPair>> attrs;
    std::vector<ConfigInstance> instances;
    // Bound by reference, because the attribute pairs point straight into the strings of input. A
    // copy would be gone before the module is called.
    for (auto &[name, pairs] : input) {
        attrs.emplace_back();
        for (auto &pair : pairs)
            attrs.back().push_back({pair.first.data(), pair.second.data()});
    }
    // A separate loop, run once the attribute vectors have their final size, so the pointers taken
    // from them stay valid.
    for (size_t i = 0; i < input.size(); i++)
        instances.push_back({input[i].first.data(), attrs[i].data(), static_cast<int32_t>(attrs[i].size())});

    ConfigInstance *copies = nullptr;
    EXPECT_NE(cat.CDModuleGetManufModel(instances.data(), &copies, instances.size()), 0);
    // The board's names go to XSCREEN and the monitor's to XSCREENCONFIG, although the latter
    // names both files. The display has no file and gains nothing. The last instance names a file
    // that does not exist and comes back unchanged.
    std::vector<PairList> expected = {
        {{"name", "serialmouse"}, {"ptrfile", "serial.ptr"}, {"MouseManufacturer", "Generic"},
         {"MouseModel", "Serial Mouse"}},
        {{"name", "IKBD"}, {"kbdfile", "us.kbd"}, {"KbdManufacturer", "Generic"}, {"KbdModel", "US-English"}},
        {{"name", "tnt"}, {"board", "nvidia/tnt.xqa"}, {"monitor", "mf/mf64.vda"},
         {"MonitorManufacturer", "MultiFrequency"}, {"MonitorModel", "64 kHz"}},
        {{"name", "QVTXnvidia"}, {"AdapterManufacturer", "NVIDIA"}, {"AdapterModel", "RIVA TNT (16MB)"}},
        {},
        {{"name", "x"}, {"ptrfile", "missing.ptr"}},
    };
    for (size_t i = 0; i < input.size(); i++) {
        EXPECT_STREQ(copies[i].className, input[i].first.c_str());
        EXPECT_EQ(pairs_of(copies[i].attrs, copies[i].count), expected[i]) << input[i].first;
    }
    // Frees the copies alone. The input instances point into the vectors above and must not be
    // freed.
    free_instances(copies, instances.size());
}

// Of two "board" pairs the second decides. It finds tnt.xqa behind a missing file, and in the
// reverse order "Unknown" hides a file that exists.
TEST_F(MappingTest, InfoSectionsAreFoundThroughTheLastFilePair)
{
    root.write(std::string(kBoards) + "/nvidia/tnt.xqa", kTnt);
    OwnedRecord record(CAT_DISPLAY, {{"board", "none/none.xqa"}, {"board", "nvidia/tnt.xqa"}});
    DbSection *section = cat.GetInfoDBSection(&record.get(), "CONFIG_INFO");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(std::string(section->path), root.path() + kBoards + "/nvidia/tnt.xqa");
    // The three entries are dcm, Bus and Irq from kTnt.
    EXPECT_EQ(section->count, 3);
    cat.devinfodb_free_keyvalsec(section);
    // The file has no such section, so the result is null and there is nothing to free.
    EXPECT_EQ(cat.GetInfoDBSection(&record.get(), "PMI_INFO"), nullptr);
    OwnedRecord unknown(CAT_DISPLAY, {{"board", "nvidia/tnt.xqa"}, {"board", "Unknown"}});
    EXPECT_EQ(cat.GetInfoDBSection(&unknown.get(), "CONFIG_INFO"), nullptr);
}

// Success is 1, and the message pointer is left null.
TEST_F(MappingTest, InitAlwaysSucceeds)
{
    char *error = nullptr;
    EXPECT_EQ(cat.CDModuleInit(&error), 1);
    EXPECT_EQ(error, nullptr);
}

} // namespace
