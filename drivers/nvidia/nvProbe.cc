// PCI probe, chip table and the set-up of the hardware record.
#include "nvRegs.h"
#include "nvState.h"

// Finds a supported board on the PCI bus, maps its register windows and fills the records that the
// other driver entry points work from. The device ID leads to a chip number, which selects both
// the name and the family set-up function. Order matters: the windows must be mapped before
// pointers are derived from them, and the family set-up must store arch before the text state is
// saved, since arch decides which engine registers are read.
const int32_t nvPCIdevices[NV_CHIP_COUNT + 1] = {
    0x0018, 0x0020, 0x0028, 0x002E, 0x002F, 0x0029, 0x002C, 0x002D, 0x00A0, 0x0100, 0x0101, 0x0103,
    0x0150, 0x0151, 0x0152, 0x0153, 0x0110, 0x0111, 0x0113, 0x0112, 0x0200, 0x0201, 0x0202, 0x0203, -1};
// Gives the chip number for the same row of nvPCIdevices. That number indexes nvChips and is
// tested against the ranges in setupFor, so the tables and ranges must change together.
const int32_t nvPCIids[NV_CHIP_COUNT + 1] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                             13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, -1};
const char *const nvChips[NV_CHIP_COUNT + 1] = {
    "RIVA128",          "RIVATNT",       "RIVATNT2",          "RIVATNT2 (A)",
    "RIVATNT2 (B)",     "RIVATNT2 (Ultra)", "RIVATNT2 (Vanta)", "RIVATNT2 M64",
    "RIVATNT2 (Integrated)", "GeForce 256", "GeForce DDR",   "Quadro",
    "GeForce2 GTS",     "GeForce2 GTS (rev 1)", "GeForce2 ultra", "Quadro 2 Pro",
    "GeForce2 MX",      "GeForce2 MX DDR", "Quadro 2 MXR",    "GeForce 2 Go",
    "GeForce3",         "GeForce3 (rev 1)", "GeForce3 (rev 2)", "GeForce3 (rev 3)", nullptr};

namespace {

constexpr uint32_t kNvidiaVendor = 0x10DE;
constexpr uint32_t kKitInterface = 12;      // kit interface 12xx
// Keeps the top nine address bits, which drops the flag bits at the bottom of the register and
// aligns the base to 8 MB.
constexpr uint32_t kBarMask = 0xFF800000;
constexpr uint32_t kPciCommand = 0x04, kPciBar0 = 0x10, kPciBar1 = 0x14;
constexpr uint32_t kDecodeIoAndMemory = 0x3;
constexpr uint32_t kMaxVClockKHz = 350000;

struct WindowLayout {
    // A pointer to member lets one loop map, and another check, windows held in differently named
    // fields.
    NvWindow NvHwRec::*window;
    uint32_t offset, size;
};
// Windows the probe maps; PRAMIN and crtcRegs are mapped by the family set-up.
constexpr WindowLayout kProbeWindows[] = {
    {&NvHwRec::ramdacRegs, 0x680000, 0x1000}, {&NvHwRec::fbRegs, 0x100000, 0x1000},
    {&NvHwRec::PFIFO, 0x2000, 0x2000},        {&NvHwRec::PGRAPH, 0x400000, 0x2000},
    {&NvHwRec::strapRegs, 0x101000, 0x1000},  {&NvHwRec::PTIMER, 0x9000, 0x1000},
    {&NvHwRec::PMC, 0x0, 0x9000},             {&NvHwRec::FIFO, 0x800000, 0x10000},
};
constexpr WindowLayout kFamilyWindows[] = {
    {&NvHwRec::PRAMIN, 0x710000, 0x10000}, {&NvHwRec::crtcRegs, 0x600000, 0x1000},
};

// A failed mapping is stored as null and not reported here; allWindowsMapped finds it later.
void mapWindow(NvHwRec *hw, const WindowLayout &layout, uint32_t bar0)
{
    void *address = nullptr;
    hw->*layout.window = OSsvc(OSSVC_MAP_PHYSICAL, &address, bar0 + layout.offset, layout.size)
                           ? static_cast<NvWindow>(address) : nullptr;
}

void familySetup(NvHwRec *hw, uint32_t bar0, int32_t arch)
{
    hw->arch = arch;
    for (const WindowLayout &layout : kFamilyWindows) mapWindow(hw, layout, bar0);
}

using SetupProc = void (*)(NvHwRec *, uint32_t);
// The RIVA128 (row 0) has no family set-up.
SetupProc setupFor(int chip)
{
    // The ranges follow the order of the chip table: 8 is device 0x00A0, 9 is 0x0100, 19 is 0x0112
    // and 20 is 0x0200.
    if (chip >= 1 && chip <= 8) return NV4Setup;
    if (chip >= 9 && chip <= 19) return NV10Setup;
    if (chip >= 20 && chip <= 23) return NV20Setup;
    return nullptr;
}

// Returns -1 for a device that is not listed. The end marker is tested before the comparison, so
// it cannot match an ID itself.
int chipIndexOf(uint32_t deviceId)
{
    for (int row = 0; nvPCIdevices[row] != -1; ++row)
        if (static_cast<uint32_t>(nvPCIdevices[row]) == deviceId) return nvPCIids[row];
    return -1;
}

bool allWindowsMapped(const NvHwRec *hw)
{
    for (const WindowLayout &layout : kProbeWindows)
        if (!(hw->*layout.window)) return false;
    for (const WindowLayout &layout : kFamilyWindows)
        if (!(hw->*layout.window)) return false;
    return true;
}

// Runs before the search for a board, so the entry points stay set in info even when the probe
// then returns 0. Flags are added with OR to keep those already there.
void installEntryPoints(ddxScreenInfoPtr info)
{
    info->count = 1;
    info->name = "NVidia";
    info->screenInit = nvScreenInit;
    info->screenSave = pgcScreenSave;
    info->screenRestore = pgcScreenRestore;
    info->dcInit = pgcDCInitialize;
    info->setText = nvSetText;
    info->setGraphics = nvSetGraphics;
    info->setOrigin = nvSetOrigin;
    info->spare1 = NoopDDA;
    info->setColor = nvSetColor;
    info->spare2 = NoopDDA;
    info->ownershipHook = NoopDDA;
    info->flags |= DDX_FLAG_DRIVER_PALETTE;
}

// Must run after allWindowsMapped has succeeded, because it reads registers and builds pointers
// from the window bases.
void fillHardwareRecord(NvHwRec *hw)
{
    // Takes bits 3 and 4 of the first frame buffer word; a word of 0x18 gives 3 and selects the
    // lower bandwidth.
    uint32_t memoryType = (nvRd32(hw->fbRegs, 0) >> 3) & 0x3;
    hw->ramBandwidthKBps = memoryType == 0x3 ? 800000 : 1000000;
    hw->recordVersion = 0x10000;
    hw->crystalKHz = (nvRd32(hw->strapRegs, 0) & 0x40) ? 14318 : 13500;
    hw->cursorImage = hw->PRAMIN + 0xF800;
    hw->cursorPos = hw->ramdacRegs + 0x300;
    hw->crtcIntrEnable = hw->crtcRegs + 0x140;
    hw->crtcIntrStatus = hw->crtcRegs + 0x100;
    hw->vblankBit = 1;
    hw->maxVClockKHz = kMaxVClockKHz;
    hw->crtcIndexPort = 0x3D4;
    hw->crtcUnlockIndex = 0x1F;
    // The objects sit 0x2000 apart in the FIFO window, one subchannel each. The clip object is at
    // 0x2000 and the pattern at 0x4000, so the order of these lines is not that of the
    // subchannels.
    hw->ropObj = hw->FIFO + 0x0000;
    hw->pattObj = hw->FIFO + 0x4000;
    hw->clipObj = hw->FIFO + 0x2000;
    hw->pixmapObj = hw->FIFO + 0x6000;
    hw->bltObj = hw->FIFO + 0x8000;
    hw->bitmapObj = hw->FIFO + 0xA000;
    hw->triObj = hw->FIFO + 0xE000;
}

void fillKitRecord(ddxScreenInfoPtr info, int chip)
{
    info->maxPixelClockKHz = kMaxVClockKHz;
    info->capabilities = 7;
    info->virtualWidth = info->displayWidth = info->layoutWidth;
    // Copies fbPhysBase, so the probe must have stored the frame buffer address before calling
    // this.
    info->fbMapBase = info->fbPhysBase;
    info->fbReserved = 0;
    info->chipName = nvChips[chip];
    info->flags |= DDX_FLAG_FB_UNINIT;
}

// The registers the text console needs back when the server leaves graphics.
void saveTextState(NvHwRec *hw)
{
    // The extended CRTC registers are read between unlock and lock, and the lock is closed again
    // before the memory-mapped registers are read.
    nvUnlockExtended(hw);
    hw->savedCR19 = nvRdExtCrtc(hw, 0x19);
    hw->savedCR1A = nvRdExtCrtc(hw, 0x1A);
    hw->savedCR25 = nvRdExtCrtc(hw, 0x25);
    hw->savedCR28 = nvRdExtCrtc(hw, 0x28);
    hw->savedCR2D = nvRdExtCrtc(hw, 0x2D);
    hw->savedCR1B = nvRdExtCrtc(hw, 0x1B);
    hw->savedCR20 = nvRdExtCrtc(hw, 0x20);
    hw->savedCR30 = nvRdExtCrtc(hw, 0x30);
    hw->cursorCtrl = nvRdExtCrtc(hw, 0x31);
    nvLockExtended(hw);
    hw->savedVPLL = nvRd32(hw->ramdacRegs, 0x508);
    hw->savedPLLSel = nvRd32(hw->ramdacRegs, 0x50C);
    hw->savedGenCtrl = nvRd32(hw->ramdacRegs, 0x600);
    hw->savedFbConfig = nvRd32(hw->fbRegs, 0x200);
    hw->savedCursorPos = nvRd32(hw->ramdacRegs, 0x300);
    if (hw->arch == NV_ARCH_04 || hw->arch == NV_ARCH_10 || hw->arch == NV_ARCH_20) {
        // The GeForce3 keeps its surface offsets and pitches at 0x820 and 0x850.
        uint32_t offsets = hw->arch == NV_ARCH_20 ? 0x820 : 0x640;
        uint32_t pitches = hw->arch == NV_ARCH_20 ? 0x850 : 0x670;
        // Four offsets and four pitches are kept for each family, although some chips have more
        // pitch registers.
        for (uint32_t i = 0; i < 4; ++i) {
            hw->savedOffset[i] = nvRd32(hw->PGRAPH, offsets + 4 * i);
            hw->savedPitch[i] = nvRd32(hw->PGRAPH, pitches + 4 * i);
        }
    }
}

// Clears hwRec before freeing the record, so info is not left pointing at released memory. The 0
// is passed on as the probe's result.
int decline(ddxScreenInfoPtr info, NvHwRec *hw)
{
    info->hwRec = nullptr;
    Xfree(hw);
    return 0;
}

} // namespace

void NV4Setup(NvHwRec *hw, uint32_t bar0) { familySetup(hw, bar0, NV_ARCH_04); }
void NV10Setup(NvHwRec *hw, uint32_t bar0) { familySetup(hw, bar0, NV_ARCH_10); }
void NV20Setup(NvHwRec *hw, uint32_t bar0) { familySetup(hw, bar0, NV_ARCH_20); }

// Returns 0 when the board cannot be driven, and otherwise the result of XcfgSetupScreen.
int nvidiaProbe(ddxScreenInfoPtr info, uint32_t version)
{
    // The upper 16 bits hold the interface number, and the division drops its last two digits:
    // 1200 to 1299 all give 12.
    if ((version >> 16) / 100 != kKitInterface) return 0;
    installEntryPoints(info);

    uint32_t handle = PCIFindDevice(nvModule.pciHandle, kNvidiaVendor, nvPCIdevices);
    if (handle == PCI_HANDLE_NONE) return 0;
    // The handle is kept in nvModule and passed to PCIFindDevice on the next probe.
    nvModule.pciHandle = handle;

    // The driver reaches the board through both its ports and its memory windows.
    PCIWriteConfig(handle, kPciCommand, PCIReadConfig(handle, kPciCommand) | kDecodeIoAndMemory);

    // Configuration word 0 has the vendor in its low half and the device in its high half:
    // 0x011010DE gives 0x0110, which is chip 16.
    int chip = chipIndexOf(PCIReadConfig(handle, 0) >> 16);
    // No set-up function means either an unlisted device or the RIVA128, and the message below
    // tells the two apart.
    SetupProc setup = chip < 0 ? nullptr : setupFor(chip);
    if (!setup) {
        ErrorF("NVidia: board %s is not supported\n", chip < 0 ? "of unknown type" : nvChips[chip]);
        return 0;
    }
    uint32_t bar0 = PCIReadConfig(handle, kPciBar0) & kBarMask;
    uint32_t bar1 = PCIReadConfig(handle, kPciBar1) & kBarMask;
    // A base that is zero after masking counts as unassigned, and the probe gives up before
    // anything is allocated.
    if (!bar0 || !bar1) return 0;

    auto *hw = static_cast<NvHwRec *>(Xcalloc(sizeof(NvHwRec)));
    if (!hw) return 0;
    info->hwRec = hw;
    for (const WindowLayout &layout : kProbeWindows) mapWindow(hw, layout, bar0);
    PCIRegisterInstance(info, handle);
    info->fbPhysBase = bar1;

    hw->chip = static_cast<uint8_t>(chip);
    setup(hw, bar0);
    // One check after both groups are mapped covers every window, so mapping need not stop at the
    // first failure.
    if (!allWindowsMapped(hw)) {
        ErrorF("NVidia: cannot map the registers of %s at 0x%08X\n", nvChips[chip], bar0);
        return decline(info, hw);
    }
    fillHardwareRecord(hw);
    fillKitRecord(info, chip);
    // Has to happen before any mode is set, while the registers still hold the console's values.
    saveTextState(hw);
    return XcfgSetupScreen(info, 0, 0);
}
