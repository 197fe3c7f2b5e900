// The module as the X server meets it: loaded by file and entry name, probing
// boards on the simulated bus, and its exported names.
#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

#include "nv_test_support.h"

namespace {

using namespace nvtest;

// The names the device database writes into the configuration.
constexpr const char *kModuleFile = "ddxQVTXnvidia.so.1";
constexpr const char *kEntryName = "QVTXnvidiaInit";
const std::string kModulePath = std::string(NV_MODULE_DIR) + "/" + kModuleFile;

using EntryProc = Bool (*)(int, ScreenPtr, int, char **);

// Returns what the command prints on standard output. A pipe that cannot be opened gives an empty
// string and the exit status is dropped, so a failed tool shows up in the caller's comparisons.
std::string runCommand(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    return output;
}

// Opens the module for each test and, as RTLD_LOCAL keeps its names out of the global scope,
// reaches it through dlsym. init runs the whole entry, which in the first server generation also
// probes; probe calls nvidiaProbe alone, so a test can look at the board before a mode is
// programmed.
class LoadedDriver : public BoardTest {
protected:
    void SetUp() override
    {
        kithost::reset();
        module = dlopen(kModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        entry = reinterpret_cast<EntryProc>(dlsym(module, kEntryName));
        probeProc = reinterpret_cast<ddxProbeProc>(dlsym(module, "nvidiaProbe"));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(probeProc, nullptr);
    }

    void TearDown() override
    {
        BoardTest::TearDown(); // the kit is reset before the module's entry points go away
        // gtest runs TearDown even after a fatal failure in SetUp, so the handle may still be
        // null.
        if (module) dlclose(module);
    }

    Bool init(int scrnNum) { return entry(scrnNum, kithost::screen(scrnNum), 0, nullptr); }
    int probe(int scrnNum, uint32_t version = DDX_KIT_INTERFACE(1210)) { return probeProc(ddxInfo[scrnNum], version); }
    NvHwRec *hwOf(int scrnNum) { return static_cast<NvHwRec *>(ddxInfo[scrnNum]->hwRec); }

    void *module = nullptr;
    EntryProc entry = nullptr;
    ddxProbeProc probeProc = nullptr;
};

// ---- The module file ----

TEST(ModuleFile, ExportsExactlyItsEntryPointsAndNamesItself)
{
    std::set<std::string> exported;
    std::string symbols = runCommand("nm -D --defined-only " + kModulePath);
    char type, name[256];
    for (const char *line = symbols.c_str(); *line; line = strchr(line, '\n') + 1) {
        // A line holds address, type letter and name; the address is skipped, and 255 characters
        // leave room for the terminator in name. Names that begin with an underscore, mangled C++
        // ones among them, stay out of the comparison.
        if (sscanf(line, "%*s %c %255s", &type, name) == 2 && name[0] != '_') exported.insert(name);
        // Must come before the loop's step: on a last line without a newline strchr gives null,
        // and the step would add 1 to it.
        if (!strchr(line, '\n')) break;
    }
    const std::set<std::string> expected = {
        "QVTXnvidiaInit", "nvidiaProbe", "NV4Setup", "NV10Setup", "NV20Setup", "nvSetColor", "nvSetExtRegs",
        "nv4UpdateArbitrationSettings", "RivaSetRopSolid", "RivaSetRopPattern", "RivaSetClippingRectangle",
        "RivaSetPattern", "nv4Busy", "nvCopyArea", "nvDrawSolidBox", "nvSolidFillBox", "nvSolidFillSpan",
        "nvScreenInit", "nvValidateGC", "nvScreenIndex", "nvGeneration", "nvImageGlyphBltNonTE",
        "nvPolyGlyphBltNonTE", "nvPolyGlyphBltTE", "nvImageGlyphBltTE", "nvCursorInitialize", "ShowHideCursor"};
    EXPECT_EQ(exported, expected);

    std::string dynamic = runCommand("readelf -d " + kModulePath);
    EXPECT_NE(dynamic.find("Library soname: [ddxQVTXnvidia.so.1]"), std::string::npos) << dynamic;
    // Only the kit, apart from the sanitizers' runtimes in instrumented builds.
    std::set<std::string> needed;
    for (size_t at = dynamic.find("Shared library: ["); at != std::string::npos;
         at = dynamic.find("Shared library: [", at + 1)) {
        size_t start = at + 17;
        std::string library = dynamic.substr(start, dynamic.find(']', start) - start);
        // rfind(prefix, 0) looks at position 0 alone: it gives 0, which is false here, when the
        // name starts with the prefix, and npos otherwise. A library is therefore kept when it
        // matches none of them. The dots in "libm." and "libc." keep longer names such as libmount
        // from matching.
        if (library.rfind("libasan", 0) && library.rfind("libubsan", 0) && library.rfind("libstdc++", 0) &&
            library.rfind("libm.", 0) && library.rfind("libgcc_s", 0) && library.rfind("libc.", 0))
            needed.insert(library);
    }
    EXPECT_EQ(needed, std::set<std::string>{"libaccel.so.1"});
}

// ---- The probe ----

TEST_F(LoadedDriver, ClaimsAGeForce2MX)
{
    simhw::Board &board = kithost::plugBoard(2);
    ASSERT_EQ(init(0), 1);
    NvHwRec *hw = hwOf(0);
    ASSERT_NE(hw, nullptr);
    ddxScreenInfoPtr info = ddxInfo[0];

    EXPECT_EQ(hw->chip, 16);
    EXPECT_EQ(hw->arch, 16);
    EXPECT_STREQ(info->chipName, "GeForce2 MX");
    EXPECT_STREQ(info->name, "NVidia");
    EXPECT_EQ(info->count, 1);
    EXPECT_EQ(info->pciHandle, PCI_HANDLE_START | 2u << 11);
    EXPECT_EQ(info->fbPhysBase, 0xD8000000u) << "BAR1 without its prefetchable flag";
    EXPECT_EQ(info->fbMapBase, 0xD8000000u);
    EXPECT_EQ(info->maxPixelClockKHz, 350000u);
    EXPECT_EQ(info->capabilities, 7u);
    EXPECT_EQ(info->virtualWidth, info->layoutWidth);
    EXPECT_EQ(info->displayWidth, info->layoutWidth);
    EXPECT_TRUE(info->flags & DDX_FLAG_DRIVER_PALETTE);
    EXPECT_EQ(hw->recordVersion, 0x10000u);
    EXPECT_EQ(hw->maxVClockKHz, 350000u);
    EXPECT_EQ(hw->crtcIndexPort, 0x3D4u);
    EXPECT_EQ(hw->crtcUnlockIndex, 0x1Fu);
    EXPECT_EQ(hw->vblankBit, 1u);

    // Offsets from the start of BAR0. Some windows lie inside others: cursorImage is 0xF800 into
    // PRAMIN and cursorPos 0x300 into ramdacRegs. The drawing objects follow each other 0x2000
    // apart from the start of FIFO, so ropObj equals FIFO and bitmapObj, the sixth, is at
    // 0x80A000.
    const struct { NvWindow window; uint32_t offset; } windows[] = {
        {hw->PMC, 0x0},           {hw->PFIFO, 0x2000},     {hw->PTIMER, 0x9000},      {hw->fbRegs, 0x100000},
        {hw->strapRegs, 0x101000}, {hw->PGRAPH, 0x400000}, {hw->crtcRegs, 0x600000},  {hw->ramdacRegs, 0x680000},
        {hw->PRAMIN, 0x710000},   {hw->FIFO, 0x800000},    {hw->cursorImage, 0x71F800}, {hw->cursorPos, 0x680300},
        {hw->crtcIntrEnable, 0x600140}, {hw->crtcIntrStatus, 0x600100}, {hw->ropObj, 0x800000},
        {hw->clipObj, 0x802000},  {hw->pattObj, 0x804000}, {hw->pixmapObj, 0x806000}, {hw->bltObj, 0x808000},
        {hw->bitmapObj, 0x80A000}};
    for (const auto &w : windows)
        EXPECT_EQ(w.window, board.aperture() + w.offset) << std::hex << "window at BAR0 + 0x" << w.offset;
    EXPECT_EQ(hw->triObj, nullptr) << "mode programming clears it";

    // The module's own functions have to be looked up with dlsym, while the pgc functions come
    // from the kit and can be named directly.
    EXPECT_EQ(reinterpret_cast<void *>(info->screenInit), dlsym(module, "nvScreenInit"));
    EXPECT_EQ(reinterpret_cast<void *>(info->setColor), dlsym(module, "nvSetColor"));
    EXPECT_EQ(info->screenSave, pgcScreenSave);
    EXPECT_EQ(info->screenRestore, pgcScreenRestore);
    EXPECT_EQ(info->dcInit, pgcDCInitialize);
    // takeDisplay calls ownershipHook without a null check, so the probe has to leave a callable
    // function there.
    EXPECT_EQ(info->ownershipHook, NoopDDA);
    EXPECT_EQ(info->spare1, NoopDDA);
    EXPECT_EQ(info->spare2, NoopDDA);
    EXPECT_NE(info->setText, nullptr);
    EXPECT_NE(info->setGraphics, nullptr);
    EXPECT_NE(info->setOrigin, nullptr);
}

TEST_F(LoadedDriver, ScreenInitLaysOutTheFrameBufferAndSetsTheMode)
{
    simhw::Board &board = kithost::plugBoard(2);
    ASSERT_EQ(init(0), 1);
    ddxScreenInfoPtr info = ddxInfo[0];
    EXPECT_FALSE(info->flags & DDX_FLAG_FB_UNINIT);
    EXPECT_EQ(info->fbMemory, board.vram());
    EXPECT_EQ(info->bytesPerLine, 1024);
    EXPECT_EQ(info->scanLines, 32768);
    EXPECT_NE(kithost::spriteFuncs(0), nullptr) << "the hardware cursor is set up";
    EXPECT_EQ(kithost::steps(0).screenInitSetup, 1);
    EXPECT_EQ(kithost::steps(0).screenInitFinish, 1);
    EXPECT_EQ(kithost::steps(0).createScreenResources, 1);
    // The configured 1024x768 mode at 65 MHz is on the board, shown from the top left.
    EXPECT_EQ(board.reg(0x680508), 0x0001760Du);
    // The VGA horizontal display end counts characters of 8 pixels, less one: 1024 / 8 - 1 = 127 =
    // 0x7F.
    EXPECT_EQ(board.crtc(0x01), 0x7F);
    // Registers 0x0C and 0x0D are the high and low bytes of the display start address; both zero
    // is the top left corner.
    EXPECT_EQ(board.crtc(0x0C), 0);
    EXPECT_EQ(board.crtc(0x0D), 0);
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(board.misuse().empty()) << board.misuse().front();
    EXPECT_TRUE(kithost::bus().misuse().empty()) << kithost::bus().misuse().front();
}

TEST_F(LoadedDriver, ClosingTheScreenReturnsTheBoardToText)
{
    simhw::Board &board = kithost::plugBoard(2);
    const uint8_t textPllSelect = board.crtc(0x1A);
    const uint32_t textClock = board.reg(0x680508);
    ASSERT_EQ(init(0), 1);
    // Without a changed clock the comparison after CloseScreen would pass even if nothing were
    // restored.
    ASSERT_NE(board.reg(0x680508), textClock);
    ScreenPtr screen = kithost::screen(0);
    EXPECT_EQ(screen->CloseScreen(0, screen), 1);
    EXPECT_EQ(kithost::steps(0).setText, 1);
    EXPECT_EQ(board.reg(0x680508), textClock);
    EXPECT_EQ(board.crtc(0x1A), textPllSelect);
    EXPECT_EQ(board.misc(), 0x67);
    EXPECT_FALSE(board.extendedUnlocked());
    EXPECT_TRUE(board.misuse().empty()) << board.misuse().front();
}

// Calls the probe alone: no mode is programmed afterwards, so the board's registers still hold the
// values the probe should have saved and can be compared with the record directly.
TEST_F(LoadedDriver, ProbeSavesTheTextModeState)
{
    simhw::BoardConfig config;
    config.command = 0; // firmware left the board's decoding off
    simhw::Board &board = kithost::plugBoard(4, config);
    ASSERT_EQ(probe(0), 1);
    EXPECT_EQ(board.command() & 0x3, 0x3) << "I/O and memory decoding enabled";
    NvHwRec *hw = hwOf(0);
    EXPECT_EQ(hw->savedCR19, 0x00u);
    EXPECT_EQ(hw->savedCR1A, 0x3Cu);
    EXPECT_EQ(hw->savedCR25, 0x00u);
    EXPECT_EQ(hw->savedCR28, 0x80u);
    EXPECT_EQ(hw->savedCR2D, 0x00u);
    EXPECT_EQ(hw->savedCR1B, 0x24u);
    EXPECT_EQ(hw->savedCR20, 0x30u);
    EXPECT_EQ(hw->savedCR30, 0x00u);
    EXPECT_EQ(hw->cursorCtrl, 0x02u);
    EXPECT_EQ(hw->savedVPLL, board.reg(0x680508));
    EXPECT_EQ(hw->savedPLLSel, board.reg(0x68050C));
    EXPECT_EQ(hw->savedGenCtrl, board.reg(0x680600));
    EXPECT_EQ(hw->savedCursorPos, board.reg(0x680300));
    EXPECT_EQ(hw->savedFbConfig, board.reg(0x100200));
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hw->savedOffset[i], board.reg(0x400640 + 4 * i));
        EXPECT_EQ(hw->savedPitch[i], board.reg(0x400670 + 4 * i));
    }
    EXPECT_TRUE(board.misuse().empty()) << board.misuse().front();
}

TEST_F(LoadedDriver, GeForce3SavesItsOwnSurfaceRegisters)
{
    simhw::BoardConfig config;
    config.deviceId = 0x0201;
    simhw::Board &board = kithost::plugBoard(2, config);
    ASSERT_EQ(probe(0), 1);
    // Four offsets from 0x400820 and four pitches from 0x400850, 4 bytes apart; the test above
    // finds them at 0x400640 and 0x400670 on its board.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hwOf(0)->savedOffset[i], board.reg(0x400820 + 4 * i));
        EXPECT_EQ(hwOf(0)->savedPitch[i], board.reg(0x400850 + 4 * i));
    }
}

struct CrystalCase {
    uint32_t strap, fbBoot, crystalKHz, bandwidthKBps;
};

void PrintTo(const CrystalCase &c, std::ostream *os) { *os << std::hex << "strap 0x" << c.strap << " memory 0x" << c.fbBoot; }

class Straps : public LoadedDriver, public testing::WithParamInterface<CrystalCase> {};

TEST_P(Straps, GiveCrystalAndMemoryBandwidth)
{
    simhw::BoardConfig config;
    config.strap0 = GetParam().strap;
    config.fbBoot0 = GetParam().fbBoot;
    kithost::plugBoard(2, config);
    ASSERT_EQ(probe(0), 1);
    EXPECT_EQ(hwOf(0)->crystalKHz, GetParam().crystalKHz);
    EXPECT_EQ(hwOf(0)->ramBandwidthKBps, GetParam().bandwidthKBps);
}

// Bit 6 of the strap picks the crystal: 0x40 and 0x50 give 14318 kHz, while 0xFFFFFFBF, with every
// other bit set, gives 13500. The lower bandwidth needs bits 3 and 4 of the memory word together:
// 0x18 gives 800000, but 0x08 or 0x10 alone, and 0xE7 with the low byte's other bits, give
// 1000000.
INSTANTIATE_TEST_SUITE_P(Cases, Straps, testing::Values(
    CrystalCase{0x40, 0x18, 14318, 800000},
    CrystalCase{0x00, 0x08, 13500, 1000000},
    CrystalCase{0x10, 0x10, 13500, 1000000},
    CrystalCase{0xFFFFFFBF, 0x00, 13500, 1000000},
    CrystalCase{0x50, 0xE7, 14318, 1000000}));

struct VersionCase {
    uint32_t interface;
    int claimed;
};

void PrintTo(const VersionCase &c, std::ostream *os) { *os << "interface " << c.interface; }

class KitVersions : public LoadedDriver, public testing::WithParamInterface<VersionCase> {};

TEST_P(KitVersions, OnlyInterface12xxIsAccepted)
{
    simhw::Board &board = kithost::plugBoard(2);
    // The 0x1234 ORed into the version must not change the answer: 1299 is still accepted and 1300
    // still refused.
    EXPECT_EQ(probe(0, DDX_KIT_INTERFACE(GetParam().interface) | 0x1234), GetParam().claimed);
    // Checks both ways: a refused kit causes no write at all, an accepted one at least one.
    EXPECT_EQ(board.writes().empty(), !GetParam().claimed) << "a declined kit leaves the board alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, KitVersions, testing::Values(
    VersionCase{1199, 0}, VersionCase{1200, 1}, VersionCase{1250, 1}, VersionCase{1299, 1}, VersionCase{1300, 0}));

struct ChipCase {
    uint16_t deviceId;
    int chip, arch;
    const char *name;
};

void PrintTo(const ChipCase &c, std::ostream *os) { *os << c.name; }

class Chips : public LoadedDriver, public testing::WithParamInterface<ChipCase> {};

TEST_P(Chips, AreClassifiedByTheChipTable)
{
    simhw::BoardConfig config;
    config.deviceId = GetParam().deviceId;
    simhw::Board &board = kithost::plugBoard(2, config);
    ASSERT_EQ(probe(0), 1);
    EXPECT_EQ(hwOf(0)->chip, GetParam().chip);
    EXPECT_EQ(hwOf(0)->arch, GetParam().arch);
    EXPECT_STREQ(ddxInfo[0]->chipName, GetParam().name);
    EXPECT_EQ(hwOf(0)->PRAMIN, board.aperture() + 0x710000);
    EXPECT_EQ(hwOf(0)->crtcRegs, board.aperture() + 0x600000);
}

// chip and arch are separate numbers: device 0x0100 is chip 9 of arch 16, and 0x0200 is chip 20 of
// arch 32. Device 0x0110 has 16 for both, so the other rows are what would show the two being
// swapped.
INSTANTIATE_TEST_SUITE_P(Cases, Chips, testing::Values(
    ChipCase{0x0020, 1, 4, "RIVATNT"}, ChipCase{0x002D, 7, 4, "RIVATNT2 M64"},
    ChipCase{0x00A0, 8, 4, "RIVATNT2 (Integrated)"}, ChipCase{0x0100, 9, 16, "GeForce 256"},
    ChipCase{0x0110, 16, 16, "GeForce2 MX"}, ChipCase{0x0112, 19, 16, "GeForce 2 Go"},
    ChipCase{0x0200, 20, 32, "GeForce3"}, ChipCase{0x0203, 23, 32, "GeForce3 (rev 3)"}));

// A chip the driver knows by name but refuses, unlike the unlisted device among the Declines
// cases: the probe logs the name and leaves hwRec null, which is what the entry checks before it
// sets up a screen.
TEST_F(LoadedDriver, Riva128IsDeclined)
{
    simhw::BoardConfig config;
    config.deviceId = 0x0018;
    kithost::plugBoard(2, config);
    EXPECT_EQ(probe(0), 0);
    EXPECT_EQ(ddxInfo[0]->hwRec, nullptr);
    ASSERT_FALSE(kithost::errorLog().empty());
    EXPECT_EQ(kithost::errorLog().back(), "NVidia: board RIVA128 is not supported\n");
}

TEST_F(LoadedDriver, SecondProbeFindsTheSecondBoard)
{
    // The second board gets its own device id and BAR addresses, so the record shows which board
    // was claimed. Slots 3 and 5 give handle bits 3 << 11 = 0x1800 and 5 << 11 = 0x2800.
    simhw::BoardConfig second;
    second.deviceId = 0x0200;
    second.bar0 = 0xE2000000;
    second.bar1 = 0xC0000000;
    kithost::plugBoard(3);
    simhw::Board &board5 = kithost::plugBoard(5, second);
    ASSERT_EQ(probe(0), 1);
    ASSERT_EQ(probe(1), 1);
    EXPECT_EQ(ddxInfo[0]->pciHandle, PCI_HANDLE_START | 3u << 11);
    EXPECT_EQ(ddxInfo[1]->pciHandle, PCI_HANDLE_START | 5u << 11);
    EXPECT_EQ(hwOf(1)->arch, 32);
    EXPECT_EQ(hwOf(1)->PMC, board5.aperture());
    EXPECT_EQ(ddxInfo[1]->fbPhysBase, 0xC0000000u);
    EXPECT_EQ(probe(2), 0) << "no third board";
}

struct EmptyBusCase {
    const char *name;
    bool plugged;
    uint16_t deviceId;
    uint32_t bar0, bar1;
};

void PrintTo(const EmptyBusCase &c, std::ostream *os) { *os << c.name; }

class Declines : public LoadedDriver, public testing::WithParamInterface<EmptyBusCase> {};

TEST_P(Declines, WithoutAUsableListedBoard)
{
    simhw::BoardConfig config;
    config.deviceId = GetParam().deviceId;
    config.bar0 = GetParam().bar0;
    config.bar1 = GetParam().bar1;
    if (GetParam().plugged) kithost::plugBoard(2, config);
    EXPECT_EQ(probe(0), 0);
    EXPECT_EQ(ddxInfo[0]->hwRec, nullptr);
}

// Apart from the empty bus, each row spoils one value of a board that would otherwise be claimed.
// The names become test name suffixes, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Declines, testing::Values(
    EmptyBusCase{"empty_bus", false, 0x0110, 0xE0000000, 0xD8000000},
    EmptyBusCase{"unlisted_device", true, 0x0171, 0xE0000000, 0xD8000000},
    EmptyBusCase{"zero_bar0", true, 0x0110, 0x00000000, 0xD8000000},
    EmptyBusCase{"zero_bar1", true, 0x0110, 0xE0000000, 0x00000000}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The entry ----

TEST_F(LoadedDriver, EntryWithoutConfiguredGraphicsDeclinesInTheFirstGeneration)
{
    simhw::Board &board = kithost::plugBoard(2);
    kithost::ScreenConfig unconfigured;
    unconfigured.configured = false;
    kithost::configureScreen(0, unconfigured);
    // QVTXnvidiaInit asks XcfgGraphics before ddxSetup, and the && stops at the first refusal, so
    // the probe does not run and the board sees no write.
    EXPECT_EQ(init(0), 0);
    EXPECT_TRUE(board.writes().empty());
}

TEST_F(LoadedDriver, LaterGenerationsDeclineAScreenTheProbeNeverClaimed)
{
    kithost::ScreenConfig unconfigured;
    unconfigured.configured = false;
    kithost::configureScreen(0, unconfigured);
    simhw::Board &board = kithost::plugBoard(2);
    // The refusal here leaves hwRec null. The next generation skips the probe step and is stopped
    // by the hwRec check, before the screen's private slot is filled or the display taken.
    ASSERT_EQ(init(0), 0);
    kithost::newGeneration();
    EXPECT_EQ(init(0), 0);
    EXPECT_TRUE(board.writes().empty());
    EXPECT_EQ(kithost::steps(0).screenInitSetup, 0);
}

TEST_F(LoadedDriver, LaterGenerationsReuseTheProbe)
{
    simhw::Board &board = kithost::plugBoard(2);
    ASSERT_EQ(init(0), 1);
    board.clearWrites();
    kithost::newGeneration();
    // The entry probes when serverGeneration is 1 and afterwards relies on the hwRec left in
    // ddxInfo; the private indexes are allocated again. The writes were cleared above, so those
    // examined below belong to this generation.
    ASSERT_EQ(init(0), 1);
    EXPECT_TRUE(writesIn(board, Space::Config).empty()) << "no second probe";
    EXPECT_EQ(ddxGeneration, serverGeneration);
    EXPECT_EQ(kithost::screen(0)->devPrivates[ddxScreenIndex], ddxInfo[0]);
    EXPECT_TRUE(lastWrite(board, Space::Mmio, 0x680508).has_value()) << "the mode is set again";
}

TEST_F(LoadedDriver, EntryFillsTheScreenPrivatesAndFormats)
{
    kithost::plugBoard(2);
    ASSERT_EQ(init(0), 1);
    ScreenPtr screen = kithost::screen(0);
    EXPECT_EQ(ddxScreenIndex, 0);
    EXPECT_EQ(qorScreenIndex, 1);
    EXPECT_EQ(screen->devPrivates[ddxScreenIndex], ddxInfo[0]);
    auto *server = static_cast<qorScreenRec *>(screen->devPrivates[qorScreenIndex]);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->releaseDisplay, ddxReleaseDisplay);
    EXPECT_EQ(server->acquireDisplay, ddxAcquireDisplay);
    EXPECT_EQ(sizeof(qorScreenRec), 212u);
    // Each triple is depth, bits per pixel and scanline pad, in X's order, so depth 24 takes 32
    // bits per pixel. The entry walks its table three bytes at a time until it meets a depth of 0.
    const std::vector<std::vector<uint8_t>> formats = {{1, 1, 32}, {8, 8, 32}, {16, 16, 32}, {24, 32, 32}};
    EXPECT_EQ(kithost::pixmapFormats(), formats);
    EXPECT_EQ(kithost::steps(0).initBanner, 1);
}

struct DdkCase {
    uint32_t version;
    bool displayOperations;
};

void PrintTo(const DdkCase &c, std::ostream *os) { *os << "version " << (c.version >> 16) << "." << (c.version & 0xFFFF); }

class DdkVersions : public LoadedDriver, public testing::WithParamInterface<DdkCase> {};

TEST_P(DdkVersions, AboveOnePointTwoGetTheDisplayOperations)
{
    kithost::config().ddkVersion = GetParam().version;
    noBanner = 1;
    kithost::plugBoard(2);
    ASSERT_EQ(init(0), 1);
    auto *server = static_cast<qorScreenRec *>(kithost::screen(0)->devPrivates[qorScreenIndex]);
    EXPECT_EQ(server->releaseDisplay != nullptr, GetParam().displayOperations);
    EXPECT_EQ(server->acquireDisplay != nullptr, GetParam().displayOperations);
    EXPECT_EQ(kithost::steps(0).initBanner, 0);
}

// The major version is the upper 16 bits and outranks the minor: 0.9 is below 1.2 although 9 > 2,
// and 2.0 is above it although 0 < 2. Version 1.2 itself does not count as above.
INSTANTIATE_TEST_SUITE_P(Cases, DdkVersions, testing::Values(
    DdkCase{(1u << 16) | 2, false}, DdkCase{(1u << 16) | 3, true}, DdkCase{(0u << 16) | 9, false},
    DdkCase{(2u << 16) | 0, true}));

struct PrivateCase {
    int limit;
    std::vector<std::string> messages;
};

void PrintTo(const PrivateCase &c, std::ostream *os) { *os << c.limit << " slots"; }

class PrivateFailures : public LoadedDriver, public testing::WithParamInterface<PrivateCase> {};

TEST_P(PrivateFailures, AreReportedAndLeaveTheScreenUnset)
{
    kithost::config().privateIndexLimit = GetParam().limit;
    kithost::plugBoard(2);
    EXPECT_EQ(init(0), 0);
    EXPECT_EQ(kithost::errorLog(), GetParam().messages);
    // The entry tests the indexes after the probe but before it stores anything in devPrivates, so
    // the slots stay null although the board has been probed.
    for (void *slot : kithost::screen(0)->devPrivates) EXPECT_EQ(slot, nullptr);
}

// A failed first allocation does not stop the second, so a limit of 0 gives both messages in
// order. With 1 the ddx index gets the single slot and just the qor index fails.
INSTANTIATE_TEST_SUITE_P(Cases, PrivateFailures, testing::Values(
    PrivateCase{0, {"Cannot allocate ddxScreenPrivateIndex\n", "Cannot allocate qorScreenPrivateIndex\n"}},
    PrivateCase{1, {"Cannot allocate qorScreenPrivateIndex\n"}}));

TEST_F(LoadedDriver, ScreenRecordAllocationFailureEndsTheEntry)
{
    // Picks the failing allocation by its size, so the probe's own allocations succeed and the
    // entry gets as far as the qorScreenRec; it then returns before calling screenInit.
    kithost::config().failAllocationsOfSize = sizeof(qorScreenRec);
    kithost::plugBoard(2);
    EXPECT_EQ(init(0), 0);
    EXPECT_EQ(kithost::errorLog(), std::vector<std::string>{"Cannot allocate qorScreenRec\n"});
    EXPECT_EQ(kithost::steps(0).screenInitSetup, 0);
}

void recordRelease(ScreenPtr pScreen, int on, void *data);
struct HookCall {
    ScreenPtr screen;
    int on;
    void *data;
};
// ownershipHook is a plain function pointer and cannot carry captures, so the calls gather in a
// global that the test clears before init.
std::vector<HookCall> hookCalls;
void recordRelease(ScreenPtr pScreen, int on, void *data) { hookCalls.push_back({pScreen, on, data}); }

TEST_F(LoadedDriver, TakesTheDisplayFromTheActiveRecord)
{
    kithost::plugBoard(2);
    int activeData = 0;
    ddxInfo[1]->flags = DDX_FLAG_OWNS_DISPLAY;
    ddxInfo[1]->ownershipHook = recordRelease;
    ddxInfo[1]->hookData = &activeData;
    // takeDisplay finds the holder through this pointer and not by the flag, so both are set to
    // make screen 1 the holder.
    ddxScreenInstance = ddxInfo[1];
    hookCalls.clear();
    ASSERT_EQ(init(0), 1);
    EXPECT_EQ(ddxScreenInstance, ddxInfo[0]);
    EXPECT_FALSE(ddxInfo[1]->flags & DDX_FLAG_OWNS_DISPLAY);
    EXPECT_TRUE(ddxInfo[0]->flags & DDX_FLAG_OWNS_DISPLAY);
    // The taking call with on = 1 goes to screen 0's own hook, which the probe sets to NoopDDA, so
    // the one recorded call is the release.
    ASSERT_EQ(hookCalls.size(), 1u) << "the active record releases the display through its own hook";
    EXPECT_EQ(hookCalls[0].screen, nullptr);
    EXPECT_EQ(hookCalls[0].on, 0);
    EXPECT_EQ(hookCalls[0].data, &activeData);
}

TEST_F(LoadedDriver, WithoutAnActiveRecordNoneIsMade)
{
    kithost::plugBoard(2);
    ASSERT_EQ(init(0), 1);
    // takeDisplay replaces ddxScreenInstance only where one was set, so null stays null, while the
    // ownership flag is set either way.
    EXPECT_EQ(ddxScreenInstance, nullptr);
    EXPECT_TRUE(ddxInfo[0]->flags & DDX_FLAG_OWNS_DISPLAY);
}

} // namespace
