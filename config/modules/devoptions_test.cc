// Display mode lists, dots per inch and the option lists of configured
// devices.
#include "catalog_fixture.h"

#include <cstdint>
#include <cstring>

using namespace catalog_test;

namespace {

// The options tests name these files by the part below the category directories, "v/b.xqa" and
// "m/m.vda", and the module puts the directory in front. Moving a file here means changing those
// attribute values too.
const char *const kBoard = "/usr/velora/etc/devdata/QVTXaccel/boards/v/b.xqa";
const char *const kMonitor = "/usr/velora/etc/devdata/QVTXaccel/monitors/m/m.vda";
const char *const kOptions = "/usr/velora/etc/devdata/misc/configopts";

// One screen and the dots per inch expected of it. The diagonal is in whole inches, and 0 stands
// for an unknown size, as diagonal_of returns for a text without one.
struct DpiCase {
    int32_t diagonal, width, height, dpix, dpiy;
};

TEST_F(CatalogTest, DotsPerInchOfA4To3Screen)
{
    // The results fit a 4:3 screen, 0.8 of the diagonal wide and 0.6 high, cut to whole numbers
    // and held to at most 90. 19 inches at 1280x1024 gives 1280 / 15.2 = 84.2 and 1024 / 11.4 =
    // 89.8, hence 84 and 89, not 90. 14 inches at 1280x1024 would give 114 and 121, so both become
    // 90. An unknown diagonal with a usable resolution also gives 90.
    const DpiCase cases[] = {
        {17, 1024, 768, 75, 75}, {14, 1280, 1024, 90, 90}, {21, 1600, 1200, 90, 90},
        {19, 1280, 1024, 84, 89}, {10, 640, 480, 80, 80},   {0, 640, 480, 90, 90},
        // Sizes and resolutions that are not positive: no dots rather than a
        // float that does not fit the integer.
        {17, 0, 0, 0, 0}, {17, -1024, -768, 0, 0}, {-17, 1024, 768, 0, 0},
        {1, INT32_MIN, INT32_MIN, 0, 0}, {-1, INT32_MAX, INT32_MAX, 0, 0},
    };
    for (const DpiCase &c : cases) {
        // Starting from -1 tells a 0 that was really stored from a result that was left unset.
        int32_t dpix = -1, dpiy = -1;
        cat.GetDpiXY(c.diagonal, c.width, c.height, &dpix, &dpiy);
        EXPECT_EQ(dpix, c.dpix) << c.diagonal << " " << c.width;
        EXPECT_EQ(dpiy, c.dpiy) << c.diagonal << " " << c.width;
    }
}

// A board and monitor file, given as text, with the modes and the exact error output expected of
// the pair.
struct ModeListCase {
    const char *what;
    std::string board;
    std::string monitor;
    std::vector<std::string> modes; // "WxH/colours/hz" in list order
    std::string err;                // <board> and <monitor> stand for the files' paths
};

// The resolutions go in as they are, one to a line, and need their final newline: the next visual
// is appended directly and its section header must start a line of its own.
std::string visual(int colors, const char *resolutions)
{
    return "[VISUAL]\nNumberOfColors = " + std::to_string(colors) + "\n[RESOLUTIONS]\n" + resolutions;
}

std::string established(const char *timings) { return "[MONITOR_DESCRIPTION]\n[ESTABLISHED_TIMINGS]\n" + std::string(timings); }

TEST_F(CatalogTest, ModeListsKeepWhatBoardAndMonitorShare)
{
    const std::string both60 = established("\"640x480 @ 60Hz\"\n\"800x600 @ 60Hz\"\n");
    const std::string depth16 = "[ADAPTER_INFO]\nDepth16Visual = Enabled\n";
    // Order matters in the failing cases. Established timings are expected to be taken from the
    // last line up: with 640x480, huge, 800x600 the last is already accepted when huge stops the
    // reading, so 800x600 survives and 640x480 is lost. With "800x600 @ fast" as the last line
    // nothing is accepted at all. A bad preadjusted timing is reported too, but those after it
    // still count. A rate of -1 marks a timing that gives none.
    const ModeListCase cases[] = {
        {"16-colour modes go when 256 colours are there",
         "[ADAPTER_INFO]\n" + visual(16, "640x480\n800x600\n") + visual(256, "640x480\n800x600\n"), both60,
         {"640x480/256/60", "800x600/256/60"}, ""},
        {"16 colours alone stay", "[ADAPTER_INFO]\n" + visual(16, "640x480\n"), both60, {"640x480/16/60"}, ""},
        {"65536 only with Depth16Visual, true colour always, 32768 never",
         "[ADAPTER_INFO]\n" + visual(65536, "640x480\n") + visual(32768, "640x480\n") +
             visual(16777216, "800x600\n"),
         both60, {"800x600/16777216/60"}, ""},
        {"later visuals first, file order within one",
         depth16 + visual(256, "640x480\n800x600\n") + visual(65536, "640x480\n800x600\n"), both60,
         {"640x480/65536/60", "800x600/65536/60", "640x480/256/60", "800x600/256/60"}, ""},
        {"the highest rate wins; a timing without a rate fills a gap",
         "[ADAPTER_INFO]\n" + visual(256, "640x480\n800x600\n1024x768\n"),
         "[PREADJUSTED_TIMING]\nPreadjustedTimingName = \"1024x768 @ 85Hz\"\n"
         "[PREADJUSTED_TIMING]\nPreadjustedTimingName = \"no rate here\"\n" +
             established("\"640x480 @ 60Hz\"\n\"640x480 @ 72Hz\"\n\"800x600\"\n\"1024x768 @ 60Hz\"\n"),
         {"640x480/256/72", "800x600/256/-1", "1024x768/256/85"}, ""},
        {"a resolution the monitor never names is absent", "[ADAPTER_INFO]\n" + visual(256, "640x480\n1600x1200\n"),
         both60, {"640x480/256/60"}, ""},
        {"an adapter without ADAPTER_INFO offers nothing", visual(256, "640x480\n"), both60, {}, ""},
        {"a visual without colours", "[ADAPTER_INFO]\n[VISUAL]\nDepth = 8\n", both60, {},
         "Device info file <board> missing NumberOfColors\n"},
        {"a visual without resolutions", "[ADAPTER_INFO]\n[VISUAL]\nNumberOfColors = 256\n", both60, {},
         "Badly formed device info file <board>\n"},
        {"a bad resolution", "[ADAPTER_INFO]\n" + visual(256, "640x480\nbig\n"), both60, {},
         "Device info file <board> bad resolution big\n"},
        {"a bad established timing stops the list", "[ADAPTER_INFO]\n" + visual(256, "640x480\n800x600\n"),
         established("\"640x480 @ 60Hz\"\n\"huge\"\n\"800x600 @ 60Hz\"\n"), {"800x600/256/60"},
         "Device info file <monitor> bad timing\n"},
        {"a rate without Hz stops the list", "[ADAPTER_INFO]\n" + visual(256, "640x480\n800x600\n"),
         established("\"640x480 @ 60Hz\"\n\"800x600 @ fast\"\n"), {}, "Device info file <monitor> no Hz\n"},
        {"a bad preadjusted timing is passed over", "[ADAPTER_INFO]\n" + visual(256, "640x480\n800x600\n"),
         "[PREADJUSTED_TIMING]\nPreadjustedTimingName = \"x @ 60Hz\"\n"
         "[PREADJUSTED_TIMING]\nPreadjustedTimingName = \"800x600 @ 75Hz\"\n",
         {"800x600/256/75"}, "Device info file <monitor> bad timing\n"},
    };
    for (const ModeListCase &c : cases) {
        std::string board = root.write(kBoard, c.board);
        std::string monitor = root.write(kMonitor, c.monitor);
        std::vector<std::string> modes;
        // The list is walked inside the capture, so the modes and the messages compared below come
        // from one and the same call.
        std::string err = capture_stderr([&] {
            // The list is requested once, in the initialiser. The step is left empty because the
            // body moves on itself after releasing the node.
            for (DisplayMode *mode = cat.devinfodb_resdepthhzlist(board.c_str(), monitor.c_str()); mode;) {
                modes.push_back(std::to_string(mode->width) + "x" + std::to_string(mode->height) + "/" +
                                std::to_string(mode->colors) + "/" + std::to_string(mode->hz));
                // The link must be read before the node is freed. The caller owns every node and
                // releases them one at a time.
                DisplayMode *next = mode->next;
                free(mode);
                mode = next;
            }
        });
        EXPECT_EQ(modes, c.modes) << c.what;
        std::string expected_err = c.err;
        // The real paths are known only once the files are written, so the table holds tokens. One
        // occurrence of each is replaced, which is enough as no message names a path twice.
        for (auto [token, path] : {std::pair{"<board>", board}, std::pair{"<monitor>", monitor}})
            if (size_t at = expected_err.find(token); at != std::string::npos)
                expected_err.replace(at, std::strlen(token), path);
        // Cases with an empty text also check that nothing is printed, such as for the preadjusted
        // name without a rate.
        EXPECT_EQ(err, expected_err) << c.what;
    }
}

TEST_F(CatalogTest, ModeListsNeedBothFiles)
{
    std::string board = root.write(kBoard, "[ADAPTER_INFO]\n" + visual(256, "640x480\n"));
    // Nothing is written at this path, and it stands in first for the monitor and then for the
    // board. Either gap must give a null list.
    std::string missing = root.at("/missing.vda");
    EXPECT_EQ(cat.devinfodb_resdepthhzlist(board.c_str(), missing.c_str()), nullptr);
    std::string monitor = root.write(kMonitor, established("\"640x480 @ 60Hz\"\n"));
    EXPECT_EQ(cat.devinfodb_resdepthhzlist(missing.c_str(), monitor.c_str()), nullptr);
}

// Runs CDModuleGetDeviceOptions on an instance built from pairs and turns the answer into plain
// lists that can be compared in one step.
class OptionsTest : public CatalogTest {
protected:
    // The offered instances as their pairs; {"count N"} when none is stored.
    std::vector<PairList> offers(const char *class_name, PairList pairs, const char *option)
    {
        std::vector<AttrPair> attrs;
        // The attributes point into the strings of the by-value parameter, which lives until the
        // function returns. Iterating by reference is essential: a copied pair would leave the
        // pointers dangling.
        for (auto &pair : pairs)
            attrs.push_back({pair.first.data(), pair.second.data()});
        ConfigInstance instance{const_cast<char *>(class_name), attrs.data(), static_cast<int32_t>(attrs.size())};
        // A marker that is compared but not dereferenced. When the count is 0 or -1 the module
        // must leave the output pointer untouched, and a null start could not tell that from a
        // stored null.
        ConfigInstance *options = reinterpret_cast<ConfigInstance *>(0x1);
        int32_t count = cat.CDModuleGetDeviceOptions(&instance, option, &options);
        if (count <= 0) {
            EXPECT_EQ(options, reinterpret_cast<ConfigInstance *>(0x1));
            return {{{"count", std::to_string(count)}}};
        }
        std::vector<PairList> result;
        for (int32_t i = 0; i < count; i++) {
            EXPECT_STREQ(options[i].className, class_name);
            result.push_back(pairs_of(options[i].attrs, options[i].count));
        }
        // The array belongs to the caller and is released after the loop has read its last
        // instance.
        free_instances(options, count);
        return result;
    }

    // A count of 0 means the class has the option but there is no value to offer, also when a
    // needed attribute or file is absent. A count of -1 means the class does not have the option.
    const std::vector<PairList> nothing{{{"count", "0"}}};
    const std::vector<PairList> unknown{{{"count", "-1"}}};
};

TEST_F(OptionsTest, SerialMiceAreOfferedThePorts)
{
    EXPECT_EQ(offers("XINPUT", {{"dev", "/dev/tty00"}}, "MouseDev"), nothing); // no option file
    root.write(kOptions, "[MonitorSize]\n\"17-inch (43cm)\"\n[MouseDev]\n\"/dev/ttyb\"\n/dev/ttya\n");
    // Of repeated "dev" pairs the first decides, so the tty counts here, and the reversed pairs
    // below offer nothing. The ports come back in the opposite order to the file's.
    EXPECT_EQ(offers("XINPUT", {{"dev", "/dev/tty00"}, {"dev", "/dev/kdmouse"}}, "MouseDev"),
              (std::vector<PairList>{{{"dev", "/dev/ttya"}}, {{"dev", "/dev/ttyb"}}}));
    EXPECT_EQ(offers("XINPUT", {{"dev", "/dev/kdmouse"}, {"dev", "/dev/tty00"}}, "MouseDev"), nothing);
    EXPECT_EQ(offers("XINPUT", {{"name", "m"}}, "MouseDev"), nothing);
}

TEST_F(OptionsTest, MonitorsOfUnknownSizeAreOfferedSizes)
{
    root.write(kOptions, "[MonitorSize]\n\"21-inch (53cm)\"\n\"17-inch (43cm)\"\n");
    root.write(kMonitor, "[MONITOR_DESCRIPTION]\nManufacturer = \"M\"\n");
    // The last "res" counts, unlike "dev" of a mouse. At 1024x768 a 17-inch screen has 1024 / 13.6
    // = 75 dots and a 21-inch one 1024 / 16.8 = 60; with 1600x1200 both would reach the limit of
    // 90.
    PairList instance{{"monitor", "m/m.vda"}, {"res", "1600x1200"}, {"res", "1024x768"}};
    EXPECT_EQ(offers("XSCREENCONFIG", instance, "MonitorSize"),
              (std::vector<PairList>{{{"size", "17-inch (43cm)"}, {"dpix", "75"}, {"dpiy", "75"}},
                                     {{"size", "21-inch (53cm)"}, {"dpix", "60"}, {"dpiy", "60"}}}));
    EXPECT_EQ(offers("XSCREENCONFIG", {{"monitor", "m/m.vda"}}, "MonitorSize"), nothing);
    // A CRTSize other than 0 means the monitor's size is known, so there is nothing left to
    // choose.
    root.write(kMonitor, "[MONITOR_DESCRIPTION]\nCRTSize = 19\n");
    EXPECT_EQ(offers("XSCREENCONFIG", instance, "MonitorSize"), nothing);
}

TEST_F(OptionsTest, DisplayModesAreOfferedWithDepthDpiAndRate)
{
    // 256 colours show up as defdepth 8 below. The timing without a rate becomes the text
    // "Interlaced".
    root.write(kBoard, "[ADAPTER_INFO]\n" + visual(256, "640x480\n1024x768\n"));
    root.write(kMonitor, established("\"640x480\"\n\"1024x768 @ 75Hz\"\n"));
    PairList instance{{"board", "v/b.xqa"}, {"monitor", "m/m.vda"}, {"size", "17-inch (43cm)"}};
    EXPECT_EQ(offers("XSCREENCONFIG", instance, "Resolutions/NumColors"),
              (std::vector<PairList>{
                  {{"res", "640x480"}, {"defdepth", "8"}, {"dpix", "47"}, {"dpiy", "47"}, {"hz", "Interlaced"}},
                  {{"res", "1024x768"}, {"defdepth", "8"}, {"dpix", "75"}, {"dpiy", "75"}, {"hz", "75"}}}));
    // The mere presence of "pmifile" drops "hz" from each offer; its value is not looked at.
    instance.emplace_back("pmifile", "/x.pmi");
    EXPECT_EQ(offers("XSCREENCONFIG", instance, "Resolutions/NumColors")[1],
              (PairList{{"res", "1024x768"}, {"defdepth", "8"}, {"dpix", "75"}, {"dpiy", "75"}}));
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"monitor", "m/m.vda"}}, "Resolutions/NumColors"),
              nothing);
    // All attributes are present and "17-inch" parses without the centimetres, so it is the absent
    // monitor file that empties the list.
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"monitor", "m/none.vda"}, {"size", "17-inch"}},
                     "Resolutions/NumColors"),
              nothing);
}

TEST_F(OptionsTest, DesktopsFollowTheVisualOfTheChosenMode)
{
    std::string visuals = "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n640x480\n[DESKTOPS]\n800x600\n"
                          "[VISUAL]\nNumberOfColors = 65536\n[RESOLUTIONS]\n640x480\n[DESKTOPS]\n1024x768\n"
                          "[VISUAL]\nNumberOfColors = 256\n[RESOLUTIONS]\n1024x768\n1280x1024\n"
                          "[DESKTOPS]\n1600x1200\n1280x1024\n";
    root.write(kBoard, "[ADAPTER_INFO]\nDesktops = Enabled\n" + visuals);
    // Depth 8 asks for 256 colours. The first visual has them but lacks 1280x1024, the second has
    // 65536 and is skipped, and the third matches, so its desktops are the ones offered.
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"res", "1280x1024"}, {"defdepth", "8"}}, "Desktops"),
              (std::vector<PairList>{{{"desktop", "1280x1024"}}, {{"desktop", "1600x1200"}}}));
    // The first visual lists 640x480 too, but with 256 colours. Depth 16 passes over it and takes
    // the desktops of the second.
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"res", "640x480"}, {"defdepth", "16"}}, "Desktops"),
              (std::vector<PairList>{{{"desktop", "1024x768"}}}));
    // No visual lists this resolution, so the search runs to the end of the file and must stop
    // there.
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"res", "1152x864"}, {"defdepth", "8"}}, "Desktops"),
              nothing);
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"res", "640x480"}}, "Desktops"), nothing);
    // The visuals are unchanged and the first would match, so the adapter's switch alone withholds
    // the desktops.
    root.write(kBoard, "[ADAPTER_INFO]\nDesktops = Disabled\n" + visuals);
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"res", "640x480"}, {"defdepth", "8"}}, "Desktops"),
              nothing);
}

struct DesktopDepthCase {
    int colors;
    const char *defdepth;
    bool offered;
};

TEST_F(OptionsTest, DesktopsNeedTheColourCountOfTheDepth)
{
    // The count must equal 2 to the power of the depth: 768 contains the bit for 256 but is no
    // match for 8. Depth 24 also accepts 16777215, the largest 24-bit value. Depth 40 is refused
    // before any shift; it is 32 more than 8, so a shift count taken modulo 32 would wrongly match
    // 256.
    const DesktopDepthCase cases[] = {
        {256, "8", true},        {768, "8", false},       {65536, "16", true},     {32768, "16", false},
        {16777216, "24", true},  {16777215, "24", true},  {16777217, "24", false}, {256, "40", false},
    };
    for (const DesktopDepthCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.colors) + " colours, defdepth " + c.defdepth);
        root.write(kBoard, "[ADAPTER_INFO]\nDesktops = Enabled\n[VISUAL]\nNumberOfColors = " + std::to_string(c.colors) +
                               "\n[RESOLUTIONS]\n640x480\n[DESKTOPS]\n800x600\n");
        const std::vector<PairList> offered{{{"desktop", "800x600"}}};
        EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}, {"res", "640x480"}, {"defdepth", c.defdepth}},
                         "Desktops"),
                  c.offered ? offered : nothing);
    }
}

TEST_F(OptionsTest, UnknownCombinationsAreRefused)
{
    // These are refused from class and option alone, before any file is read, so no files are
    // written. "MonitorSize" and "Desktops" do exist, but for another class than the one asked.
    EXPECT_EQ(offers("XSCREENCONFIG", {{"board", "v/b.xqa"}}, "Depth"), unknown);
    EXPECT_EQ(offers("XDISPLAY", {{"name", "0"}}, "MonitorSize"), unknown);
    EXPECT_EQ(offers("XINPUT", {{"dev", "/dev/tty00"}}, "Desktops"), unknown);
    EXPECT_EQ(offers("_keyboard", {{"dev", "/dev/vt00"}}, "MouseDev"), unknown);
}

} // namespace
