// The driver kit's services, data and host state.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit_host.h"
#include "vga_text_mode.h"

// ---- Data shared with drivers ----

ddxScreenInfoPtr ddxInfo[MAXSCREENS];
// A negative index means no private slot is assigned. reset restores -1, and the clean-up code
// checks qorScreenIndex for it before it looks into devPrivates.
int ddxScreenIndex = -1;
int qorScreenIndex = -1;
ddxScreenInfoPtr ddxScreenInstance;
unsigned long ddxGeneration;
unsigned long serverGeneration = 1;
// Each row is depth, bits per pixel and scan line pad, the three bytes qorSetPixmapFormat copies.
// Depth 24 is stored in 32-bit pixels, and the zero row ends the table.
uint8_t ddxPixmapFormats[][3] = {{1, 1, 32}, {8, 8, 32}, {16, 16, 32}, {24, 32, 32}, {0, 0, 0}};
Bool noBanner;
int pgcGCIndex = 0;
// Indexed directly by depth, hence the extra element; entry 0 is not filled in. This table and the
// next hold zeros until reset runs.
uint32_t pgcAllPlanes[MAX_DEPTH + 1];
PaddingInfo PixmapWidthPaddingInfo[MAX_DEPTH + 1];

namespace {

// Everything the host side of the kit keeps, in one place.
struct KitState {
    kithost::HostConfig config;
    ScreenRec screens[MAXSCREENS];
    // ddxInfo points into this array, and XcfgSetupScreen recovers the screen number from a
    // record's position in it, so records must stay in place.
    ddxScreenInfoRec infos[MAXSCREENS];
    kithost::ScreenConfig screenConfigs[MAXSCREENS];
    kithost::ScreenSteps steps[MAXSCREENS];
    pgcSpriteFuncPtr sprites[MAXSCREENS] = {};
    bool open[MAXSCREENS] = {}; // set up and not yet closed
    int nextPrivate = 0;
    std::vector<std::string> errors;
    std::vector<std::vector<uint8_t>> formats;
};

KitState &kit()
{
    // Built on first use and then kept at one address. reset assigns new contents to it, so
    // pointers to its screens and records stay valid.
    static KitState state;
    return state;
}

constexpr int kSlotShift = 11;
constexpr uint32_t kBusMask = 0x00FF0000;

// The slot sits in bits 11 to 15 of a handle: 0x80001800 shifted right by 11 and masked with 0x1F
// gives slot 3.
int slotOf(uint32_t handle)
{
    return static_cast<int>((handle >> kSlotShift) & 0x1F);
}

// The list must end with -1; an empty list holds just that entry and matches nothing.
bool idListed(const int32_t *ids, uint32_t device)
{
    for (; *ids != -1; ++ids)
        if (static_cast<uint32_t>(*ids) == device) return true;
    return false;
}

void initPlaneAndPadTables()
{
    for (int depth = 1; depth <= MAX_DEPTH; ++depth) {
        // Shifting a 32-bit value by 32 is undefined in C++, so depth 32 gets its full mask as a
        // constant. Depth 8 gives 0xFF.
        pgcAllPlanes[depth] = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
        // Scan lines are padded to 32 bits; pixels are 1, 8, 16 or 32 bits wide.
        int bpp = depth == 1 ? 1 : depth <= 8 ? 8 : depth <= 16 ? 16 : 32;
        // Counts the power of two of pixels in a 32-bit unit. Depth 8 stops at 2 because 32 >> 2
        // is 8, giving {3, 2, 2, 0, 1}; depth 1 stops at 5, and its bytes per pixel come out as 0.
        int pixelsLog2 = 0;
        while ((32 >> pixelsLog2) > bpp) ++pixelsLog2;
        PixmapWidthPaddingInfo[depth] = {(32 / bpp) - 1, pixelsLog2, 2, 0, bpp / 8};
    }
}

// A null screen or a number out of range counts as screen 0, so callers can index the per-screen
// arrays with the result unchecked.
int screenNumberOf(ScreenPtr pScreen)
{
    return pScreen && pScreen->myNum >= 0 && pScreen->myNum < MAXSCREENS ? pScreen->myNum : 0;
}

void writeIndexed(uint16_t port, uint8_t index, uint8_t value)
{
    qorOutw(port, static_cast<uint16_t>(index | value << 8));
}

// The server closes every open screen through its close operation (the
// driver's, which ends in pgcCloseScreen) before a new generation or exit.
void closeOpenScreens()
{
    KitState &state = kit();
    // pgcCloseScreen clears the open flag, so a driver's close operation has to reach it;
    // otherwise the same screen would be closed again next time.
    for (int n = 0; n < MAXSCREENS; ++n)
        if (state.open[n]) state.screens[n].CloseScreen(n, &state.screens[n]);
}

} // namespace

// ---- Host control ----

namespace kithost {

void reset(const HostConfig &config)
{
    // Must come first: closing runs driver code that may still need its records, its private slots
    // and the boards on the bus, all of which are discarded below.
    closeOpenScreens();
    KitState &state = kit();
    for (int n = 0; n < MAXSCREENS; ++n) {
        // Freed before the state is overwritten, which would lose the pointers. The blocks must
        // come from Xalloc or Xcalloc; a null pointer is harmless.
        Xfree(state.infos[n].hwRec);
        if (qorScreenIndex >= 0) Xfree(state.screens[n].devPrivates[qorScreenIndex]);
    }
    state = KitState{};
    state.config = config;
    simhw::bus().clear();
    for (int n = 0; n < MAXSCREENS; ++n) {
        state.screens[n].myNum = n;
        // The default close operation, for a screen whose driver installs none of its own.
        state.screens[n].CloseScreen = pgcCloseScreen;
        ddxInfo[n] = &state.infos[n];
        configureScreen(n, ScreenConfig{});
    }
    ddxScreenIndex = qorScreenIndex = -1;
    pgcGCIndex = 0;
    ddxScreenInstance = nullptr;
    ddxGeneration = 0;
    serverGeneration = 1;
    noBanner = 0;
    initPlaneAndPadTables();
}

HostConfig &config() { return kit().config; }

// Boards, configuration, the message log and the hardware records in hwRec survive. ddxGeneration
// is left alone, so it no longer equals serverGeneration if it did before.
void newGeneration()
{
    closeOpenScreens();
    ++serverGeneration;
    kit().nextPrivate = 0;
    for (ScreenRec &screen : kit().screens) {
        // The old index still names the slot here, and the record must be freed before the memset
        // erases the last pointer to it.
        if (qorScreenIndex >= 0) Xfree(screen.devPrivates[qorScreenIndex]);
        std::memset(screen.devPrivates, 0, sizeof screen.devPrivates);
    }
}

simhw::Bus &bus() { return simhw::bus(); }

simhw::Board &plugBoard(int slot, const simhw::BoardConfig &board)
{
    return simhw::bus().plug(slot, board);
}

// The number is not checked and must lie in 0 to MAXSCREENS - 1. Of the kit record just the layout
// width is set here; XcfgSetupScreen copies the rest when it is called.
void configureScreen(int scrnNum, const ScreenConfig &screen)
{
    kit().screenConfigs[scrnNum] = screen;
    kit().infos[scrnNum].layoutWidth = screen.width;
    kit().screens[scrnNum].width = screen.width;
    kit().screens[scrnNum].height = screen.height;
    kit().screens[scrnNum].rootDepth = screen.bitsPerPixel;
}

ScreenPtr screen(int scrnNum) { return &kit().screens[scrnNum]; }
const std::vector<std::string> &errorLog() { return kit().errors; }
const std::vector<std::vector<uint8_t>> &pixmapFormats() { return kit().formats; }
const ScreenSteps &steps(int scrnNum) { return kit().steps[scrnNum]; }
pgcSpriteFuncPtr spriteFuncs(int scrnNum) { return kit().sprites[scrnNum]; }

} // namespace kithost

// ---- Memory, messages, privates ----

int AllocateScreenPrivateIndex(void)
{
    KitState &state = kit();
    // With a limit of 2 the calls return 0, 1 and then -1 until a reset or a new generation starts
    // the count again.
    if (state.nextPrivate >= state.config.privateIndexLimit) return -1;
    return state.nextPrivate++;
}

namespace {
bool allocationFails(unsigned long size)
{
    const kithost::HostConfig &config = kit().config;
    // A size of 0 in the configuration turns the size test off. The comparison uses the size the
    // caller asked for, exactly.
    return config.failAllocations || (config.failAllocationsOfSize && size == config.failAllocationsOfSize);
}
} // namespace

void *Xalloc(unsigned long size)
{
    // A request for 0 bytes still gets a block, because malloc(0) may return NULL and the caller
    // would take that for a failure.
    return allocationFails(size) ? nullptr : std::malloc(size ? size : 1);
}

void *Xcalloc(unsigned long size)
{
    return allocationFails(size) ? nullptr : std::calloc(1, size ? size : 1);
}

void Xfree(void *block)
{
    std::free(block);
}

void ErrorF(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char buffer[1024];
    // Longer messages are cut to 1023 characters, both on stderr and in the log.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fputs(buffer, stderr);
    kit().errors.emplace_back(buffer);
}

// ---- Mapping and hardware access ----

int OSsvc(int service, void *address, uint32_t physical, uint32_t length)
{
    // The caller passes the address of its pointer. It is cleared before the lookup, so a failed
    // mapping leaves it null.
    auto *out = static_cast<void **>(address);
    if (service != OSSVC_MAP_PHYSICAL || !out) return 0;
    *out = nullptr;
    bool frameBuffer = false;
    simhw::Board *board = simhw::bus().boardForRange(physical, length, &frameBuffer);
    if (!board) {
        char what[96];
        std::snprintf(what, sizeof what, "map of 0x%X bytes at 0x%X outside every board", length, physical);
        simhw::bus().noteMisuse(what);
        return 0;
    }
    // Configuration offsets 0x10 and 0x14 hold BAR0 and BAR1, whose low four bits are flags rather
    // than address. With BAR1 at 0xD8000000, physical 0xD8001000 maps to video memory plus 0x1000.
    uint32_t base = board->configRead(frameBuffer ? 0x14 : 0x10) & ~0xFu;
    // Video memory is ordinary host memory a driver can use directly. The register aperture has no
    // access rights, so its addresses work just through the qorMmio functions.
    uint8_t *window = frameBuffer ? board->vram() : board->aperture();
    if (!window) return 0;
    *out = window + (physical - base);
    return 1;
}

uint8_t qorInb(uint16_t port) { return simhw::bus().portRead(port); }
void qorOutb(uint16_t port, uint8_t value) { simhw::bus().portWrite(port, value); }

void qorOutw(uint16_t port, uint16_t value)
{
    // The low byte goes first: on an indexed VGA port pair it selects the register that the high
    // byte, sent to the next port, then fills.
    qorOutb(port, value & 0xFF);
    qorOutb(port + 1, value >> 8);
}

namespace {

// Turns an aperture address into a board and a BAR0 offset and runs the access there. An address
// no board owns is noted as misuse and yields the given fallback, all ones for reads.
template <typename Access>
auto withRegister(const volatile void *address, Access access, uint32_t unmapped)
{
    uint32_t offset = 0;
    if (simhw::Board *board = simhw::bus().boardForAddress(address, &offset)) return access(*board, offset);
    char what[64];
    std::snprintf(what, sizeof what, "register access at unmapped address %p", const_cast<const void *>(address));
    simhw::bus().noteMisuse(what);
    return unmapped;
}

} // namespace

uint32_t qorMmioRead32(const volatile void *address)
{
    return withRegister(address, [](simhw::Board &b, uint32_t off) { return b.mmioRead(off, 4); }, 0xFFFFFFFF);
}

uint16_t qorMmioRead16(const volatile void *address)
{
    return static_cast<uint16_t>(
        withRegister(address, [](simhw::Board &b, uint32_t off) { return b.mmioRead(off, 2); }, 0xFFFF));
}

void qorMmioWrite32(volatile void *address, uint32_t value)
{
    // The lambda returns 0u because both return statements of withRegister must deduce the same
    // type.
    withRegister(address, [value](simhw::Board &b, uint32_t off) { b.mmioWrite(off, value); return 0u; }, 0);
}

// ---- PCI ----

uint32_t PCIFindDevice(uint32_t lastHandle, uint32_t vendor, const int32_t *ids)
{
    if (lastHandle & kBusMask) return PCI_HANDLE_NONE; // only bus 0 exists
    // The search resumes one slot after the last handle's, so passing each result back in walks
    // all matches. Slot 0, the host bridge, is never reported.
    for (int slot = slotOf(lastHandle) + 1; slot < simhw::Bus::kSlots; ++slot) {
        uint32_t id = simhw::bus().configRead(slot, 0);
        // Configuration word 0 carries the vendor in its low half and the device in its high half.
        if ((id & 0xFFFF) == vendor && idListed(ids, id >> 16))
            return PCI_HANDLE_START | static_cast<uint32_t>(slot) << kSlotShift;
    }
    return PCI_HANDLE_NONE;
}

uint32_t PCIReadConfig(uint32_t handle, uint32_t offset)
{
    if (handle & kBusMask) return 0xFFFFFFFF;
    return simhw::bus().configRead(slotOf(handle), offset);
}

void PCIWriteConfig(uint32_t handle, uint32_t offset, uint32_t value)
{
    if (handle & kBusMask) return;
    simhw::bus().configWrite(slotOf(handle), offset, value);
}

void PCIRegisterInstance(ddxScreenInfoPtr info, uint32_t handle)
{
    if (info) info->pciHandle = handle;
}

// ---- Configuration and set-up ----

int XcfgGraphics(int scrnNum)
{
    return scrnNum >= 0 && scrnNum < MAXSCREENS && kit().screenConfigs[scrnNum].configured;
}

int ddxSetup(int scrnNum, ddxProbeProc probe)
{
    if (scrnNum < 0 || scrnNum >= MAXSCREENS || !probe) return 0;
    return probe(ddxInfo[scrnNum], kit().config.probeVersion);
}

int XcfgSetupScreen(ddxScreenInfoPtr info, int, int)
{
    // The record must be an element of the kit's own array; the third element gives screen 2.
    int scrnNum = static_cast<int>(info - kit().infos);
    if (scrnNum < 0 || scrnNum >= MAXSCREENS) return 0;
    const kithost::ScreenConfig &config = kit().screenConfigs[scrnNum];
    info->width = config.width;
    info->height = config.height;
    info->bitsPerPixel = config.bitsPerPixel;
    info->videoRamKB = config.videoRamKB;
    info->mode = config.mode;
    return 1;
}

const char *ddxGetServerHome(void) { return "/usr/velora"; }
uint32_t qorGetDDKVersion(void) { return kit().config.ddkVersion; }

void qorSetPixmapFormat(const uint8_t *format)
{
    kit().formats.emplace_back(format, format + 3);
}

void qorInitBanner(ScreenPtr pScreen)
{
    ddxScreenInfoPtr info = ddxInfoOfScreen(pScreen);
    ++kit().steps[screenNumberOf(pScreen)].initBanner;
    ErrorF("(--) screen %d: %s driver, %s\n", screenNumberOf(pScreen), info->name ? info->name : "?",
           info->chipName ? info->chipName : "unknown chip");
}

ddxScreenInfoPtr ddxInfoOfScreen(ScreenPtr pScreen)
{
    return ddxInfo[screenNumberOf(pScreen)];
}

// ---- Generic screen steps ----

Bool pgcScreenInitSetup(ScreenPtr pScreen, uint32_t, int width, int height, ddxValidateDrawableProc validator, int)
{
    ddxScreenInfoPtr info = ddxInfoOfScreen(pScreen);
    ++kit().steps[screenNumberOf(pScreen)].screenInitSetup;
    // The driver must have set videoRamKB and fbMapBase by now. 32768 KB becomes 0x2000000 bytes,
    // and the whole range must lie inside one board's window or the step fails.
    uint32_t bytes = static_cast<uint32_t>(info->videoRamKB) * 1024;
    void *frameBuffer = nullptr;
    if (width <= 0 || height <= 0 || !OSsvc(OSSVC_MAP_PHYSICAL, &frameBuffer, info->fbMapBase, bytes)) return 0;
    info->fbMemory = static_cast<uint8_t *>(frameBuffer);
    info->validateDrawable = validator;
    return 1;
}

Bool memScreenInitSetup(ScreenPtr pScreen)
{
    ++kit().steps[screenNumberOf(pScreen)].memScreenInitSetup;
    return 1;
}

// The screen is ready: its hardware cursor is set up (a screen whose cursor
// initialisation fails keeps none), and the board switches to its mode.
Bool pgcScreenInitFinish(ScreenPtr pScreen)
{
    ++kit().steps[screenNumberOf(pScreen)].screenInitFinish;
    ddxScreenInfoPtr info = ddxInfoOfScreen(pScreen);
    if (info->cursorInit && !info->cursorInit(pScreen)) ErrorF("screen %d: no hardware cursor\n", screenNumberOf(pScreen));
    ddxAcquireDisplay(pScreen);
    // Marked last, so closeOpenScreens skips a screen that did not get this far.
    kit().open[screenNumberOf(pScreen)] = true;
    return 1;
}

Bool pgcCreateScreenResources(ScreenPtr pScreen)
{
    ++kit().steps[screenNumberOf(pScreen)].createScreenResources;
    return 1;
}

Bool pgcCloseScreen(int, ScreenPtr pScreen)
{
    ++kit().steps[screenNumberOf(pScreen)].closeScreen;
    kit().open[screenNumberOf(pScreen)] = false;
    ddxReleaseDisplay(pScreen);
    return 1;
}

void ddxAcquireDisplay(ScreenPtr pScreen)
{
    ddxScreenInfoPtr info = ddxInfoOfScreen(pScreen);
    if (info->setGraphics) info->setGraphics(pScreen, &info->mode);
    // Runs after the mode switch so that the origin has the last word on where the display starts.
    // Either hook may be absent.
    if (info->setOrigin) info->setOrigin(pScreen, info->originX, info->originY);
}

void ddxReleaseDisplay(ScreenPtr pScreen)
{
    ddxScreenInfoPtr info = ddxInfoOfScreen(pScreen);
    // Counts the request even when the driver has no setText hook.
    ++kit().steps[screenNumberOf(pScreen)].setText;
    if (info->setText) info->setText(pScreen);
}

// The simulated console keeps no screen contents of its own to save.
void pgcScreenSave(ScreenPtr) {}
void pgcScreenRestore(ScreenPtr) {}
void pgcDCInitialize(ScreenPtr) {}
void NoopDDA(ScreenPtr, int, void *) {}

// The sprite layer keeps the driver's operations; the host moves and sets the pointer through them.
Bool pgcCursorInitialize(ScreenPtr pScreen, pgcSpriteFuncPtr funcs)
{
    ++kit().steps[screenNumberOf(pScreen)].cursorInitialize;
    // The call is counted before the simulated failure, which leaves the stored operations
    // unchanged.
    if (kit().config.failCursorInitialize) return 0;
    kit().sprites[screenNumberOf(pScreen)] = funcs;
    return funcs != nullptr;
}

GCOps *pgcCreateOps(const GCOps *ops)
{
    // The copy belongs to the caller and is released with Xfree. It is NULL when the host makes
    // allocations fail.
    auto *copy = static_cast<GCOps *>(Xalloc(sizeof(GCOps)));
    if (copy) *copy = *ops;
    return copy;
}

void vgaSetText(ScreenPtr)
{
    // Goes first because bit 0 of this register decides whether the CRTC answers at 0x3D4, the
    // address used below, or at 0x3B4.
    qorOutb(0x3C2, vgatext::kMisc);
    // Holds the sequencer in synchronous reset while its other registers change; register 0 gets
    // its table value once they are loaded.
    writeIndexed(0x3C4, 0, 0x01);
    for (uint8_t i = 1; i < sizeof vgatext::kSeq; ++i) writeIndexed(0x3C4, i, vgatext::kSeq[i]);
    writeIndexed(0x3C4, 0, vgatext::kSeq[0]);
    // Bit 7 of CRTC register 0x11 write-protects registers 0 to 7. It is cleared first so that the
    // loop can load them, and the loop then writes the full table value.
    writeIndexed(0x3D4, 0x11, vgatext::kCrtc[0x11] & 0x7F);
    for (uint8_t i = 0; i < sizeof vgatext::kCrtc; ++i) writeIndexed(0x3D4, i, vgatext::kCrtc[i]);
    for (uint8_t i = 0; i < sizeof vgatext::kGfx; ++i) writeIndexed(0x3CE, i, vgatext::kGfx[i]);
    for (uint8_t i = 0; i < sizeof vgatext::kAttr; ++i) {
        // Port 0x3C0 takes index and data in turn. Reading 0x3DA resets that alternation, so the
        // next write counts as an index.
        qorInb(0x3DA);
        qorOutb(0x3C0, i);
        qorOutb(0x3C0, vgatext::kAttr[i]);
    }
    qorInb(0x3DA);
    // Loading the attribute registers with bit 5 of the index clear blanks the display; setting
    // the bit turns the video back on.
    qorOutb(0x3C0, 0x20);
}
