// Mode programming: switching the board between VGA text and a graphics mode,
// panning and the palette.
#include <algorithm>

#include "nvRegs.h"
#include "nvState.h"
#include "nvTables.h"

namespace {

constexpr uint8_t kCrtcProtect = 0x80; // bit 7 of CRTC 0x11: registers 0-7 write-protected
constexpr uint8_t kScreenOff = 0x20;   // sequencer 1

// Ports of the CRTC and the input status register, which follow bit 0 of the
// miscellaneous output register (colour at 0x3D0, monochrome at 0x3B0).
struct CrtcPorts {
    uint16_t base, index, status;
};

CrtcPorts crtcPorts()
{
    uint16_t base = (vgaRd(VGA_MISC_READ) & 1) ? 0x3D0 : 0x3B0;
    return {base, static_cast<uint16_t>(base + 4), static_cast<uint16_t>(base + 0xA)};
}

// CRTC timing values of a mode, in character clocks and lines.
struct CrtcTiming {
    int ht, hd, hss, hse, vt, vd, vss, vse;
};

CrtcTiming crtcTiming(const ddxModeRec &mode, int screenWidth)
{
    CrtcTiming t;
    t.ht = mode.hTotal / 8 - 1;
    t.hd = mode.hDisplay / 8 - 1;
    t.hss = screenWidth == 640 ? mode.hSyncStart / 8 + 3 : mode.hSyncStart / 8 - 1;
    t.hse = mode.hSyncEnd / 8 - 1;
    t.vt = mode.vTotal - 2;
    t.vd = mode.vDisplay - 1;
    t.vss = mode.vSyncStart - 1;
    t.vse = mode.vSyncEnd - 1;
    return t;
}

constexpr uint8_t bit(int value, int n) { return static_cast<uint8_t>((value >> n) & 1); }

void videoOff(const CrtcPorts &ports)
{
    vgaRd(ports.status);
    vgaWr(VGA_ATTR, 0);
}

void videoOn(const CrtcPorts &ports)
{
    vgaRd(ports.status);
    vgaWr(VGA_ATTR, VGA_ATTR_VIDEO_ON);
}

// Opens the registers and blanks the board for programming; returns the
// sequencer register 1 to restore afterwards.
uint8_t beginProgramming(const NvHwRec *hw, const CrtcPorts &ports)
{
    vgaWrIndexed(ports.index, 0x11, vgaRdIndexed(ports.index, 0x11) & ~kCrtcProtect);
    nvUnlockExtended(hw);
    uint8_t seq1 = vgaRdIndexed(VGA_SEQ, 1);
    vgaWrIndexed(VGA_SEQ, 0, 0x01); // synchronous reset
    vgaWrIndexed(VGA_SEQ, 1, seq1 | kScreenOff);
    videoOff(ports);
    return seq1;
}

void protectAndLock(const NvHwRec *hw, const CrtcPorts &ports)
{
    vgaWrIndexed(ports.index, 0x11, vgaRdIndexed(ports.index, 0x11) | kCrtcProtect);
    nvLockExtended(hw);
}

void screenOn(const CrtcPorts &ports, uint8_t seq1)
{
    vgaWrIndexed(VGA_SEQ, 1, seq1 & ~kScreenOff);
    vgaWrIndexed(VGA_SEQ, 0, 0x03);
    videoOn(ports);
}

// Where a family keeps its four surface offsets and its pitches.
struct SurfaceLayout {
    uint32_t offsets, pitches, pitchCount;
};

SurfaceLayout surfaceLayout(int32_t arch)
{
    if (arch == NV_ARCH_20) return {0x820, 0x850, 6};
    return {0x640, 0x670, arch == NV_ARCH_10 ? 5u : 4u};
}

// Writes the surface offsets and pitches; pitches beyond the fourth repeat it.
void writeSurfaces(NvHwRec *hw, const uint32_t (&offsets)[4], const uint32_t (&pitches)[4])
{
    SurfaceLayout layout = surfaceLayout(hw->arch);
    for (uint32_t i = 0; i < 4; ++i) nvWr32(hw->PGRAPH, layout.offsets + 4 * i, offsets[i]);
    for (uint32_t i = 0; i < layout.pitchCount; ++i)
        nvWr32(hw->PGRAPH, layout.pitches + 4 * i, pitches[std::min(i, 3u)]);
    if (hw->arch == NV_ARCH_20) {
        nvWr32(hw->PGRAPH, 0x9A4, nvRd32(hw->fbRegs, 0x200));
        nvWr32(hw->PGRAPH, 0x9A8, nvRd32(hw->fbRegs, 0x204));
    }
}

bool isTntClass(const NvHwRec *hw) { return hw->arch == NV_ARCH_04; }
bool isGeForceClass(const NvHwRec *hw) { return hw->arch == NV_ARCH_10 || hw->arch == NV_ARCH_20; }

template <size_t A, size_t B, size_t C>
void applyByDepth(NvWindow window, int depth, const RivaTableEntry (&eight)[A], const RivaTableEntry (&sixteen)[B],
                  const RivaTableEntry (&deep)[C])
{
    if (depth == 24 || depth == 32) nvApplyTable(window, deep);
    else if (depth == 16) nvApplyTable(window, sixteen);
    else nvApplyTable(window, eight);
}

// The engine's register tables for the family, with the colour formats of
// the depth. They reset the engine, so the raster operation (and whether a
// pattern was loaded) that the driver remembers no longer holds, and a stalled
// engine is waited for again.
void applyEngineTables(NvHwRec *hw, int depth)
{
    nvModule.currentRop = -1;
    nvModule.engineStalled = 0;
    nvApplyTable(hw->PMC, RivaTablePMC);
    nvApplyTable(hw->PTIMER, RivaTablePTIMER);
    if (isTntClass(hw)) {
        nvApplyTable(hw->PFIFO, nv4TablePFIFO);
        nvApplyTable(hw->PRAMIN, nv4TablePRAMIN);
        nvApplyTable(hw->PGRAPH, nv4TablePGRAPH);
        applyByDepth(hw->PRAMIN, depth, nv4TablePRAMIN_8BPP, nv4TablePRAMIN_16BPP, nv4TablePRAMIN_32BPP);
        applyByDepth(hw->PGRAPH, depth, nv4TablePGRAPH_8BPP, nv4TablePGRAPH_16BPP, nv4TablePGRAPH_32BPP);
    } else if (isGeForceClass(hw)) {
        nvApplyTable(hw->PFIFO, nv10TablePFIFO);
        nvApplyTable(hw->PRAMIN, nv10TablePRAMIN);
        nvApplyTable(hw->PGRAPH, nv10TablePGRAPH);
        applyByDepth(hw->PRAMIN, depth, nv10TablePRAMIN_8BPP, nv10TablePRAMIN_16BPP, nv10TablePRAMIN_32BPP);
        applyByDepth(hw->PGRAPH, depth, nv10TablePGRAPH_8BPP, nv10TablePGRAPH_16BPP, nv10TablePGRAPH_32BPP);
    }
    hw->triObj = nullptr;
}

// Clears the engine's internal tables through its select, address and data registers.
void clearEngineTables(NvHwRec *hw)
{
    auto select = [hw](uint32_t what, uint32_t which) {
        nvWr32(hw->PGRAPH, 0xF40, what);
        nvWr32(hw->PGRAPH, 0xF44, which);
    };
    auto fill = [hw](uint32_t address, uint32_t count, uint32_t value) {
        nvWr32(hw->PGRAPH, 0xF50, address);
        for (uint32_t i = 0; i < count; ++i) nvWr32(hw->PGRAPH, 0xF54, value);
    };
    select(0x10000000, 0);
    fill(0x40, 1, 8);
    fill(0x200, 48, 0);
    fill(0x40, 1, 0);
    fill(0x800, 256, 0);
    select(0x30000000, 4);
    static constexpr uint32_t kZeroRuns[][2] = {{0x6400, 236}, {0x6800, 188}, {0x6C00, 12}, {0x7000, 76}, {0x7400, 48},
                                                {0x7800, 48},  {0x4400, 32},  {0x0000, 16}, {0x0040, 4}};
    for (const auto &run : kZeroRuns) fill(run[0], run[1], 0);
}

// Memory controller and tiling state of the GeForce classes.
void setupGeForceMemory(NvHwRec *hw)
{
    nvWr32(hw->PMC, 0x8704, 1);
    nvWr32(hw->PMC, 0x8140, 0);
    nvWr32(hw->PMC, 0x8920, 0);
    nvWr32(hw->PMC, 0x8924, 0);
    nvWr32(hw->PMC, 0x8908, 0x1FFFFFF);
    nvWr32(hw->PMC, 0x890C, 0x1FFFFFF);
    for (uint32_t i = 0; i < 32; ++i) nvWr32(hw->PGRAPH, 0xB00 + 4 * i, nvRd32(hw->fbRegs, 0x240 + 4 * i));
    clearEngineTables(hw);
}

// Bytes per pixel of a depth: 1, 2 or 4 (3 for a packed depth 24).
int bytesPerPixelOf(int depth) { return (depth + 1) / 8; }

// The one line pitch that the CRTC, the engine's surfaces and the kit's frame
// buffer layout all use: the screen's width in pixels of the depth.
uint32_t linePitch(int depth, int screenWidth) { return static_cast<uint32_t>(bytesPerPixelOf(depth) * screenWidth); }

} // namespace

void nvSetExtRegs(ScreenPtr pScreen, int depth, int screenWidth, int displayWidth, int /*hd*/, int vd, int ht,
                  int vss, int vt, int m, int n, int p, int burst, int lowWater)
{
    NvHwRec *hw = nvHwOf(pScreen);
    const int bytesPerPixel = bytesPerPixelOf(depth);
    const uint32_t pitch = linePitch(depth, screenWidth);

    applyEngineTables(hw, depth);
    writeSurfaces(hw, {0, 0, 0, 0}, {pitch, pitch, pitch, pitch});
    if (isGeForceClass(hw)) setupGeForceMemory(hw);
    nvApplyTable(hw->FIFO, RivaTableFIFO);

    // The pitch's bits 8-10 (in 8-byte units); CR13 holds the low bits.
    nvWrExtCrtc(hw, 0x19, ((pitch / 8) & 0x700) >> 3);

    hw->cursorCtrl = 0xFC;
    nvWr32(hw->ramdacRegs, 0x300, 0);
    nvWr32(hw->ramdacRegs, 0x50C, 0x10000700);
    if (isTntClass(hw)) nvWr32(hw->fbRegs, 0x200, 0x1114);
    nvWr32(hw->ramdacRegs, 0x600, depth == 16 ? 0x101100 : 0x100100);
    nvWrExtCrtc(hw, 0x30, 0);
    nvWrExtCrtc(hw, 0x31, hw->cursorCtrl);
    nvWrExtCrtc(hw, 0x1A, displayWidth <= 1279 ? 4 : 0);

    nvWrExtCrtc(hw, 0x25, bit(vt, 10) | bit(vd, 10) << 1 | bit(vss, 10) << 2 | bit(vd, 10) << 3 | bit(ht, 6) << 4);
    nvWrExtCrtc(hw, 0x28, bytesPerPixel <= 2 ? bytesPerPixel : 3);
    nvWrExtCrtc(hw, 0x2D, ht > 259 ? 1 : 0);
    nvWrExtCrtc(hw, 0x1B, burst);
    nvWrExtCrtc(hw, 0x20, lowWater);

    nvWr32(hw->ramdacRegs, 0x508, static_cast<uint32_t>(p) << 16 | static_cast<uint32_t>(n) << 8 | static_cast<uint32_t>(m));

    nvWr32(hw->crtcIntrEnable, 0, 0);
    nvWr32(hw->crtcIntrStatus, 0, hw->vblankBit);
    hw->curState = 0;
    nvWr32(hw->PMC, 0x140, 0);
    hw->fifoFree = 0;
}

void nvSetGraphics(ScreenPtr pScreen, ddxModePtr mode)
{
    NvHwRec *hw = nvHwOf(pScreen);
    ddxScreenInfoPtr info = nvInfoOf(pScreen);
    const CrtcTiming t = crtcTiming(*mode, info->width);
    const CrtcPorts ports = crtcPorts();
    const uint8_t seq1 = beginProgramming(hw, ports);

    // 8-bit screens use the palette, 16-bit ones are 5:6:5 and 32-bit ones 8:8:8.
    const int depth = info->bitsPerPixel;
    rivaOpaqueMonochrome = depth == 8 ? 0xFFFFFF00 : 0xFF000000;
    const int bytesPerPixel = bytesPerPixelOf(depth);

    // Without a fitting setting the text mode's clock and arbitration stay.
    uint32_t clock = static_cast<uint32_t>(mode->clockKHz);
    uint32_t m = hw->savedVPLL & 0xFF, n = (hw->savedVPLL >> 8) & 0xFF, p = (hw->savedVPLL >> 16) & 0x0F;
    CalcVClock(hw, static_cast<uint32_t>(mode->clockKHz), 0, &clock, &m, &n, &p);
    uint8_t burst = static_cast<uint8_t>(hw->savedCR1B), lowWater = static_cast<uint8_t>(hw->savedCR20);
    if (isTntClass(hw))
        nv4UpdateArbitrationSettings(pScreen, static_cast<int>(clock), 8 * bytesPerPixel, &burst, &lowWater);
    else if (isGeForceClass(hw))
        nv10UpdateArbitrationSettings(pScreen, static_cast<int>(clock), 8 * bytesPerPixel, &burst, &lowWater);

    nvSetExtRegs(pScreen, depth, info->width, (t.hd + 1) * 8, t.hd, t.vd, t.ht, t.vss, t.vt, static_cast<int>(m),
                 static_cast<int>(n), static_cast<int>(p), burst, lowWater);
    videoOff(ports);

    uint8_t misc = mode->hSyncPositive ? 0x23 : 0x63;
    if (!mode->vSyncPositive) misc |= 0x80;
    if (ports.base == 0x3B0) misc &= ~0x01;
    else misc |= 0x0C;
    vgaWr(VGA_MISC_WRITE, misc);

    static constexpr uint8_t kSeq[5] = {0x00, 0x01, 0x0F, 0x00, 0x0E};
    for (uint8_t i = 0; i < 5; ++i) vgaWrIndexed(VGA_SEQ, i, kSeq[i]);

    const uint8_t cr11 = static_cast<uint8_t>((t.vse & 0x0F) | 0x20);
    vgaWrIndexed(ports.index, 0x11, cr11);
    const uint8_t crtc[0x19] = {
        static_cast<uint8_t>(t.ht - 4),
        static_cast<uint8_t>(t.hd),
        static_cast<uint8_t>(t.hd),
        static_cast<uint8_t>((t.ht & 0x1F) | 0x80),
        static_cast<uint8_t>(t.hss),
        static_cast<uint8_t>(((t.ht & 0x20) << 2) | (t.hse & 0x1F)),
        static_cast<uint8_t>(t.vt),
        static_cast<uint8_t>(bit(t.vt, 8) | bit(t.vd, 8) << 1 | bit(t.vss, 8) << 2 | bit(t.vd, 8) << 3 | 0x10 |
                             bit(t.vt, 9) << 5 | bit(t.vd, 9) << 6 | bit(t.vss, 9) << 7),
        0,
        static_cast<uint8_t>((bit(t.vd, 9) << 5) | 0x40),
        0, 0, 0, 0, 0, 0, // display start and cursor: set by nvSetOrigin
        static_cast<uint8_t>(t.vss),
        cr11,
        static_cast<uint8_t>(t.vd),
        static_cast<uint8_t>(linePitch(depth, info->width) / 8),
        0,
        static_cast<uint8_t>(t.vd),
        static_cast<uint8_t>(t.vt + 1),
        0xC3,
        0xFF,
    };
    for (uint8_t i = 0; i < sizeof crtc; ++i) vgaWrIndexed(ports.index, i, crtc[i]);

    static constexpr uint8_t kGfx[9] = {0, 0, 0, 0, 0, 0x40, 0x05, 0x0F, 0xFF};
    for (uint8_t i = 0; i < 9; ++i) vgaWrIndexed(VGA_GFX, i, kGfx[i]);

    for (uint8_t i = 0; i < 0x10; ++i) vgaWrAttr(ports.status, i, i);
    static constexpr uint8_t kAttr[][2] = {{0x10, 0x41}, {0x12, 0x0F}, {0x13, 0x00}, {0x14, 0x00}};
    for (const auto &reg : kAttr) vgaWrAttr(ports.status, reg[0], reg[1]);
    vgaWr(VGA_DAC_MASK, 0xFF);
    vgaWr(VGA_DAC_WRITE, 0);

    protectAndLock(hw, ports);
    screenOn(ports, seq1);
}

void nvSetText(ScreenPtr pScreen)
{
    NvHwRec *hw = nvHwOf(pScreen);
    const uint8_t seq1 = beginProgramming(hw, crtcPorts());

    applyEngineTables(hw, 8);
    writeSurfaces(hw, {hw->savedOffset[0], hw->savedOffset[1], hw->savedOffset[2], hw->savedOffset[3]},
                  {hw->savedPitch[0], hw->savedPitch[1], hw->savedPitch[2], hw->savedPitch[3]});
    nvApplyTable(hw->FIFO, RivaTableFIFO);
    // Graphics mode changed the memory configuration of the TNT class.
    if (isTntClass(hw)) nvWr32(hw->fbRegs, 0x200, hw->savedFbConfig);
    // The pointer's image has no place on the console: the cursor goes back hidden.
    hw->cursorCtrl &= ~1u;

    const uint32_t saved[][2] = {{0x19, hw->savedCR19}, {0x1A, hw->savedCR1A}, {0x25, hw->savedCR25},
                                 {0x28, hw->savedCR28}, {0x2D, hw->savedCR2D}, {0x1B, hw->savedCR1B},
                                 {0x20, hw->savedCR20}, {0x30, hw->savedCR30}, {0x31, hw->cursorCtrl}};
    for (const auto &reg : saved) nvWrExtCrtc(hw, static_cast<uint8_t>(reg[0]), reg[1]);
    nvWr32(hw->ramdacRegs, 0x300, hw->savedCursorPos);
    nvWr32(hw->ramdacRegs, 0x508, hw->savedVPLL);
    nvWr32(hw->ramdacRegs, 0x50C, hw->savedPLLSel);
    nvWr32(hw->ramdacRegs, 0x600, hw->savedGenCtrl);
    nvWr32(hw->PMC, 0x140, hw->curState & 1);

    vgaSetText(pScreen);
    RivaSetRopSolid(pScreen, GXcopy);
    RivaSetClippingRectangle(pScreen, 0, 0, 0x3FFF, 0x3FFF);
    RivaSetPattern(pScreen, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);

    // The text restore may have moved the CRTC; take its ports anew.
    const CrtcPorts ports = crtcPorts();
    screenOn(ports, seq1);
    protectAndLock(hw, ports);
}

void nvSetOrigin(ScreenPtr pScreen, int x, int y)
{
    NvHwRec *hw = nvHwOf(pScreen);
    ddxScreenInfoPtr info = nvInfoOf(pScreen);
    const uint32_t offset = static_cast<uint32_t>(y * info->bytesPerLine + info->fbOffset + (info->bitsPerPixel * x) / 8);
    const uint32_t start = offset >> 2;
    const uint8_t pan = static_cast<uint8_t>((offset & 3) * 2);

    nvUnlockExtended(hw);
    const CrtcPorts ports = crtcPorts();
    vgaWrIndexed(ports.index, 0x0C, static_cast<uint8_t>((start >> 8) & 0xFF));
    vgaWrIndexed(ports.index, 0x0D, static_cast<uint8_t>(start & 0xFF));
    vgaWrIndexed(ports.index, 0x19, static_cast<uint8_t>((vgaRdIndexed(ports.index, 0x19) & 0xF0) | ((start >> 16) & 0x0F)));
    nvLockExtended(hw);
    // The index keeps the video-on bit, or the write would blank the screen.
    vgaWrAttr(ports.status, 0x13 | VGA_ATTR_VIDEO_ON, pan);
}

void nvSetColor(ScreenPtr, int index, uint16_t red, uint16_t green, uint16_t blue)
{
    vgaWr(VGA_DAC_WRITE, static_cast<uint8_t>(index));
    vgaWr(VGA_DAC_DATA, static_cast<uint8_t>(red & 0xFF));
    vgaWr(VGA_DAC_DATA, static_cast<uint8_t>(green & 0xFF));
    vgaWr(VGA_DAC_DATA, static_cast<uint8_t>(blue & 0xFF));
}
