/*
 * Simulates PCI display boards and the bus they sit on, so that driver code can run without
 * hardware. Bus picks a board by slot, by I/O decoding or by address range, and Board then applies
 * the access to its configuration words, VGA registers or BAR0 register file. An access the board
 * would refuse is noted as misuse and answered with a harmless value instead of stopping the
 * program. Register writes are logged before they are checked, so refused ones appear in the log
 * too. Drivers must keep an order: unlock the extended CRTC registers before using them, and read
 * the FIFO's free space before spending it on method words.
 */
#include "sim_board.h"

#include "vga_text_mode.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace simhw {

namespace {

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Writable bits of the configuration words (by word index).
uint32_t configWritable(uint32_t word, uint32_t bar1Size)
{
    // Words not listed are read-only. A base address keeps only the bits above its size, so a
    // driver that writes all ones can read the size back: 0xFF000000 for the 16 MB of BAR0. This
    // needs sizes that are powers of two.
    switch (word) {
    case 1: return 0x00000007;              // command: I/O, memory, bus master
    case 4: return ~(bar0::SIZE - 1);       // BAR0
    case 5: return ~(bar1Size - 1);         // BAR1
    case 15: return 0x000000FF;             // interrupt line
    default: return 0;
    }
}

// The address window stays 128 MB whatever memory the board has; Bus::boardForRange limits frame
// buffer mappings to the real size.
constexpr uint32_t kBar1Size = 128u << 20;

// Writable bits of the standard VGA registers.
constexpr std::array<uint8_t, 5> kSeqWritable = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};
constexpr std::array<uint8_t, 9> kGfxWritable = {0x0F, 0x0F, 0x0F, 0x1F, 0x03, 0x7B, 0x0F, 0x0F, 0xFF};
uint8_t attrWritable(uint8_t index)
{
    // Valid up to index 0x14, where the table ends; attrWrite checks the index before calling.
    if (index < 0x10) return 0x3F;
    static constexpr uint8_t rest[] = {0xEF, 0xFF, 0x3F, 0x0F, 0x0F};
    return rest[index - 0x10];
}

// The lock register lies inside the extended range it guards, so crtcRead and crtcWrite must
// handle it before they test the lock.
constexpr uint8_t kCrtcExtLock = 0x1F;
constexpr uint8_t kUnlockKey = 0x57, kLockKey = 0x99;
constexpr uint8_t kFirstExtendedCrtc = 0x19;

// The register windows of BAR0, held in one flat file of words, window
// after window.
struct Window { uint32_t base, size; };
// The order fixes where each window starts in the flat file: PTIMER follows the 0x9000 bytes of
// PMC and so begins at word 0x2400. Windows must not overlap, as registerSlot takes the first
// match.
constexpr Window kWindows[] = {
    {bar0::PMC, 0x9000},   {bar0::PTIMER, 0x1000}, {bar0::FB, 0x1000},
    {bar0::STRAPS, 0x1000}, {bar0::PGRAPH, 0x2000}, {bar0::CRTC, 0x1000},
    {bar0::RAMDAC, 0x1000}, {0x700000, 0x100000},   {bar0::FIFO, 0x10000},
};
// Sums the same table registerSlot walks, so that the file has room for every window: 0x120000
// bytes, or 0x48000 words.
constexpr uint32_t registerFileWords()
{
    uint32_t words = 0;
    for (const Window &window : kWindows) words += window.size / 4;
    return words;
}

// Master control's engine enable word: a bit written 0 holds its engine in reset.
constexpr uint32_t kPmcEnable = bar0::PMC + 0x200;
constexpr uint32_t kEnableFifo = 0x100, kEnableGraph = 0x1000;

// Status and identification registers the driver may read but not change.
constexpr uint32_t kReadOnly[] = {
    bar0::PMC, bar0::STRAPS, bar0::FB, bar0::PFIFO + 0x1214, bar0::PGRAPH + 0x700,
};

// Each of the 8 subchannels spans 0x2000 bytes and repeats the register at 0x10. Offset 0xA010
// into the FIFO window is subchannel 5, and masking with 0x1FFF leaves 0x10.
bool isFifoFreeRegister(uint32_t offset)
{
    return offset >= bar0::FIFO && offset < bar0::FIFO + 0x10000 && (offset & 0x1FFF) == 0x10;
}

} // namespace

// Sets the state a driver finds after the text console. The FIFO credit is counted in words, hence
// the division of the free bytes by 4.
Board::Board(const BoardConfig &config)
    : config_(config), regs_(registerFileWords()), vram_(config.vramBytes), fifo_credit_(config.fifoFreeBytes / 4)
{
    config_space_[0] = (uint32_t{config.deviceId} << 16) | 0x10DE;
    config_space_[1] = config.command;
    config_space_[2] = 0x030000A1;             // VGA-compatible display controller
    config_space_[4] = config.bar0 & ~(bar0::SIZE - 1);
    config_space_[5] = (config.bar1 & ~(kBar1Size - 1)) | 0x8; // prefetchable
    config_space_[11] = (uint32_t{config.deviceId} << 16) | 0x10DE;
    config_space_[15] = 0x0100010B;

    *registerSlot(bar0::PMC) = config.pmcBoot;
    *registerSlot(bar0::STRAPS) = config.strap0;
    *registerSlot(bar0::FB) = config.fbBoot0;
    *registerSlot(bar0::FB + 0x200) = config.fbConfig0;
    *registerSlot(bar0::FB + 0x204) = config.fbConfig1;
    // Writing through registerSlot passes by the log, the read-only check and the engine. It
    // returns null outside kWindows, so a register preset here needs a window there.
    for (uint32_t i = 0; i < 32; ++i) // memory tiling words the engine copies
        *registerSlot(bar0::FB + 0x240 + 4 * i) = 0xA0000000 | i;
    *registerSlot(bar0::RAMDAC + 0x500) = config.nvpll;
    *registerSlot(bar0::RAMDAC + 0x504) = config.mpll;
    *registerSlot(bar0::RAMDAC + 0x508) = 0x00011A0D; // text-mode pixel clock
    *registerSlot(bar0::RAMDAC + 0x50C) = 0x00000500;
    *registerSlot(bar0::RAMDAC + 0x600) = 0x00100000;
    *registerSlot(bar0::RAMDAC + 0x300) = 0x00200030;
    *registerSlot(bar0::PFIFO + 0x1214) = 0x10;       // FIFO empty
    *registerSlot(bar0::PGRAPH + 0x700) = 0;          // engine idle
    for (uint32_t i = 0; i < 6; ++i) {        // text-mode surface offsets and pitches
        *registerSlot(bar0::PGRAPH + 0x640 + 4 * i) = 0x1000 * (i + 1);
        *registerSlot(bar0::PGRAPH + 0x670 + 4 * i) = 0x100 * (i + 1);
        *registerSlot(bar0::PGRAPH + 0x820 + 4 * i) = 0x2000 * (i + 1);
        *registerSlot(bar0::PGRAPH + 0x850 + 4 * i) = 0x200 * (i + 1);
    }

    misc_ = vgatext::kMisc;
    // The table sets bit 7 of register 0x11, so registers 0 to 7 start out write-protected. The
    // extended values below must come after this copy.
    std::copy(std::begin(vgatext::kCrtc), std::end(vgatext::kCrtc), crtc_.begin());
    std::copy(std::begin(vgatext::kSeq), std::end(vgatext::kSeq), seq_.begin());
    std::copy(std::begin(vgatext::kGfx), std::end(vgatext::kGfx), gfx_.begin());
    std::copy(std::begin(vgatext::kAttr), std::end(vgatext::kAttr), attr_.begin());
    // Extended CRTC registers as the text console leaves them.
    crtc_[0x19] = 0x00; crtc_[0x1A] = 0x3C; crtc_[0x25] = 0x00; crtc_[0x28] = 0x80;
    crtc_[0x2D] = 0x00; crtc_[0x1B] = 0x24; crtc_[0x20] = 0x30; crtc_[0x30] = 0x00;
    crtc_[0x31] = 0x02;

    // Only addresses are reserved. They identify the board and the register offset in
    // boardForAddress; with PROT_NONE, a direct load or store through them faults.
    void *reserved = mmap(nullptr, bar0::SIZE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    aperture_ = reserved == MAP_FAILED ? nullptr : static_cast<uint8_t *>(reserved);
}

Board::~Board()
{
    if (aperture_)
        munmap(aperture_, bar0::SIZE);
}

// ---- PCI configuration space ----

uint32_t Board::configRead(uint32_t offset)
{
    if (offset % 4 || offset >= sizeof config_space_) {
        noteMisuse("configuration read at " + hex(offset));
        return 0xFFFFFFFF;
    }
    return config_space_[offset / 4];
}

void Board::configWrite(uint32_t offset, uint32_t value)
{
    // Logged with the value as sent, before alignment, range and writable bits are looked at.
    log(Space::Config, offset, value);
    if (offset % 4 || offset >= sizeof config_space_) {
        noteMisuse("configuration write at " + hex(offset));
        return;
    }
    uint32_t &word = config_space_[offset / 4];
    uint32_t writable = configWritable(offset / 4, kBar1Size);
    // Read-only bits keep their old value: all ones written to BAR1 give 0xF8000008, where the 8
    // is the prefetchable flag set by the constructor.
    word = (word & ~writable) | (value & writable);
}

// ---- Legacy VGA ports ----

uint8_t Board::portRead(uint16_t port)
{
    // The CRTC and status ports move with the miscellaneous output register, so they are compared
    // at run time and cannot be case labels.
    uint16_t base = crtcPortBase();
    if (port == base + 0xA) { // input status 1: resets the attribute flip-flop
        attr_flipflop_data_ = false;
        return 0x00;
    }
    if (port == base + 4) return crtc_index_;
    if (port == base + 5) return crtcRead(crtc_index_);
    switch (port) {
    case 0x3C0: return attr_index_ | (attr_video_on_ ? 0x20 : 0);
    case 0x3C1: return attr_index_ < attr_.size() ? attr_[attr_index_] : 0;
    case 0x3C2: return 0x00; // input status 0
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_index_ < seq_.size() ? seq_[seq_index_] : 0;
    case 0x3C6: return dac_mask_;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
        // Reading has its own index and component, so it does not disturb a palette write in
        // progress. After the third component the index moves to the next colour.
        uint8_t value = palette_[(dac_read_index_ * 3 + dac_read_component_) % 768];
        if (++dac_read_component_ == 3) { dac_read_component_ = 0; ++dac_read_index_; }
        return value;
    }
    case 0x3CC: return misc_;
    case 0x3CE: return gfx_index_;
    case 0x3CF: return gfx_index_ < gfx_.size() ? gfx_[gfx_index_] : 0;
    default:
        noteMisuse("read of port " + hex(port));
        return 0xFF;
    }
}

void Board::portWrite(uint16_t port, uint8_t value)
{
    uint16_t base = crtcPortBase();
    // Selecting an index is not logged here; crtcWrite logs the index together with the value.
    if (port == base + 4) { crtc_index_ = value; return; }
    if (port == base + 5) { crtcWrite(crtc_index_, value); return; }
    switch (port) {
    case 0x3C0: attrWrite(value); return;
    // This can move the CRTC ports, which takes effect from the next port access.
    case 0x3C2: log(Space::Misc, 0, value); misc_ = value; return;
    case 0x3C4: seq_index_ = value; return;
    case 0x3C5: indexedWrite(Space::Seq, "sequencer", seq_, kSeqWritable.data(), seq_index_, value); return;
    case 0x3C6: log(Space::DacMask, 0, value); dac_mask_ = value; return;
    case 0x3C7: dac_read_index_ = value; dac_read_component_ = 0; return;
    case 0x3C8: log(Space::DacWriteIndex, 0, value); dac_write_index_ = value; dac_component_ = 0; return;
    case 0x3C9:
        log(Space::DacData, dac_write_index_ * 3 + dac_component_, value);
        // Three bytes per colour: index 10 fills bytes 30, 31 and 32, then the index becomes 11.
        palette_[dac_write_index_ * 3 + dac_component_] = value;
        if (++dac_component_ == 3) { dac_component_ = 0; ++dac_write_index_; }
        return;
    case 0x3CE: gfx_index_ = value; return;
    case 0x3CF: indexedWrite(Space::Gfx, "graphics controller", gfx_, kGfxWritable.data(), gfx_index_, value); return;
    default:
        noteMisuse("write of " + hex(value) + " to port " + hex(port));
    }
}

// Shared by the sequencer and the graphics controller. The writable table must be at least as long
// as regs, since only the length of regs is checked. The log gets the raw value, the register the
// masked one.
void Board::indexedWrite(Space space, const char *name, std::vector<uint8_t> &regs, const uint8_t *writable,
                         uint8_t index, uint8_t value)
{
    log(space, index, value);
    if (index >= regs.size()) { noteMisuse(std::string(name) + " write to index " + hex(index)); return; }
    regs[index] = value & writable[index];
}

void Board::crtcWrite(uint8_t index, uint8_t value)
{
    log(Space::Crtc, index, value);
    if (index == kCrtcExtLock) {
        if (value == kUnlockKey) ext_unlocked_ = true;
        else if (value == kLockKey) ext_unlocked_ = false;
        else noteMisuse("CRTC lock register written with " + hex(value));
        return;
    }
    if (index >= kFirstExtendedCrtc) {
        if (!ext_unlocked_) { noteMisuse("extended CRTC " + hex(index) + " written while locked"); return; }
        // With the lock open any index up to 0xFF gets here, so crtc_ needs an entry for every
        // byte value.
        crtc_[index] = value;
        return;
    }
    // Bit 7 of register 0x11 protects registers 0 to 7 (except the line compare bit of 7).
    if (index <= 7 && (crtc_[0x11] & 0x80)) {
        noteMisuse("CRTC " + hex(index) + " written while write-protected");
        // Still noted as misuse, though one bit goes through: 0xFF written to a protected register
        // 7 changes only 0x10.
        if (index == 7) crtc_[7] = (crtc_[7] & ~0x10) | (value & 0x10);
        return;
    }
    crtc_[index] = value;
}

uint8_t Board::crtcRead(uint8_t index)
{
    // Readable in either state, so a driver can find out whether the lock is open without causing
    // a note.
    if (index == kCrtcExtLock) return ext_unlocked_ ? 0x03 : 0x01;
    if (index >= kFirstExtendedCrtc && !ext_unlocked_) {
        noteMisuse("extended CRTC " + hex(index) + " read while locked");
        return 0;
    }
    return crtc_[index];
}

void Board::attrWrite(uint8_t value)
{
    // One port takes index and data in turn. A driver that doesn't know the phase must read input
    // status 1 first, or its index may be stored as data. 0x33 in the index phase selects 0x13 and
    // turns the video on.
    if (!attr_flipflop_data_) {
        log(Space::AttrIndex, 0, value);
        attr_index_ = value & 0x1F;
        attr_video_on_ = value & 0x20;
    } else {
        log(Space::Attr, attr_index_, value);
        if (attr_index_ < attr_.size()) attr_[attr_index_] = value & attrWritable(attr_index_);
        else noteMisuse("attribute write to index " + hex(attr_index_));
    }
    attr_flipflop_data_ = !attr_flipflop_data_;
}

// ---- BAR0 registers ----

const uint32_t *Board::registerSlot(uint32_t offset) const
{
    uint32_t first = 0;
    for (const Window &window : kWindows) {
        // Adds the sizes of the windows passed so far to the distance into this one. PTIMER + 4
        // gives 0x2400 + 1. An unaligned offset yields the word that contains it, so callers check
        // alignment themselves.
        if (offset >= window.base && offset - window.base < window.size) return &regs_[first + (offset - window.base) / 4];
        first += window.size / 4;
    }
    return nullptr;
}

uint32_t *Board::registerSlot(uint32_t offset)
{
    // Casting const away is allowed because this overload runs only on a Board that is not const.
    return const_cast<uint32_t *>(static_cast<const Board *>(this)->registerSlot(offset));
}

bool Board::isReadOnly(uint32_t offset) const
{
    for (uint32_t readOnly : kReadOnly)
        if (offset == readOnly) return true;
    return false;
}

// Looks at a register without the effects of mmioRead: no misuse note, no scripted value used up.
// Offsets outside the windows give 0.
uint32_t Board::reg(uint32_t offset) const
{
    const uint32_t *slot = registerSlot(offset & ~3u);
    return slot ? *slot : 0;
}

uint16_t Board::cursorPixel(int x, int y) const
{
    // Rows hold 32 pixels of 2 bytes, two to a word. Pixel (3, 2) is at byte 134, so reg returns
    // the word at 132 and the shift by 16 picks its upper half.
    const uint32_t at = static_cast<uint32_t>((y * 32 + x) * 2);
    return static_cast<uint16_t>(reg(bar0::PRAMIN + 0xF800 + at) >> (8 * (at & 2)));
}

void Board::scriptFifoFree(std::vector<uint16_t> values)
{
    // Stored in reverse, so that mmioRead can take the next value off the back.
    fifo_free_script_.assign(values.rbegin(), values.rend());
}

uint32_t Board::mmioRead(uint32_t offset, int width)
{
    if (!decodesMemory()) { noteMisuse("register read at " + hex(offset) + " with memory decoding off"); return 0xFFFFFFFF; }
    if (offset % width || !registerSlot(offset)) { noteMisuse("register read at " + hex(offset)); return 0; }
    if (width == 2 && isFifoFreeRegister(offset)) {
        // Records how many writes had been logged by then, which shows where among the writes the
        // driver polled.
        fifo_free_reads_.push_back(writes_.size());
        uint16_t value = config_.fifoFreeBytes;
        if (!fifo_free_script_.empty()) {
            value = fifo_free_script_.back();
            fifo_free_script_.pop_back();
        }
        // What the driver may now write without reading again.
        fifo_credit_ = value / 4u;
        // Allows one overrun note for each free-space read, however many words go too far.
        fifo_overrun_noted_ = false;
        return value;
    }
    // Each read uses up one scripted busy answer; after that the stored status word shows through.
    if (offset == bar0::PGRAPH + 0x700 && busy_reads_ > 0) {
        --busy_reads_;
        return 1;
    }
    uint32_t word = reg(offset);
    return width == 4 ? word : (word >> (8 * (offset & 2))) & 0xFFFF;
}

void Board::mmioWrite(uint32_t offset, uint32_t value)
{
    log(Space::Mmio, offset, value);
    if (!decodesMemory()) { noteMisuse("register write at " + hex(offset) + " with memory decoding off"); return; }
    // An unaligned offset is treated like one outside the windows.
    uint32_t *slot = offset % 4 ? nullptr : registerSlot(offset);
    if (!slot) { noteMisuse("register write at " + hex(offset)); return; }
    if (isReadOnly(offset)) { noteMisuse("write to read-only register " + hex(offset)); return; }
    *slot = value;
    if (offset >= bar0::FIFO && offset < bar0::FIFO + 0x10000) {
        fifoWrite(offset - bar0::FIFO, value);
    } else if (offset == kPmcEnable) {
        // The two enable bits are tested separately, so one write can reset both. The FIFO reset
        // restores the full credit without a free-space read.
        if (!(value & kEnableFifo)) { // an empty FIFO, its subchannels unbound
            fifo_credit_ = config_.fifoFreeBytes / 4u;
            engine_.unbindAll();
        }
        if (!(value & kEnableGraph)) engine_.reset();
    } else if (offset >= bar0::PGRAPH && offset < bar0::PGRAPH + 0x2000) {
        engine_.graphRegister(offset - bar0::PGRAPH, value);
    }
}

// A method word into the command FIFO: the driver may write only as many as
// the free space it last read allows.
void Board::fifoWrite(uint32_t offset, uint32_t value)
{
    if (fifo_credit_ == 0) {
        if (!fifo_overrun_noted_) noteMisuse("FIFO written at " + hex(bar0::FIFO + offset) + " beyond the free space last read");
        fifo_overrun_noted_ = true;
    } else {
        --fifo_credit_;
    }
    // The method reaches the engine even when the credit is spent; the overrun is only noted.
    // Offset 0x5300 is subchannel 2, method 0x1300.
    engine_.method(offset / 0x2000, offset % 0x2000, value);
}

// ---- Bus ----

Board &Bus::plug(int slot, const BoardConfig &config)
{
    // Replaces and destroys a board already in the slot, so references to it end here. The slot
    // must be below kSlots.
    slots_[slot] = std::make_unique<Board>(config);
    return *slots_[slot];
}

void Bus::clear()
{
    for (auto &slot : slots_) slot.reset();
    misuse_.clear();
}

Board *Bus::boardAt(int slot) const
{
    return slot >= 0 && slot < kSlots ? slots_[slot].get() : nullptr;
}

uint32_t Bus::configRead(int slot, uint32_t offset)
{
    // Slot 0 answers as the host bridge before any board is looked up. An empty slot reads as all
    // ones without a note, because probing for boards is normal; writing to one is misuse.
    if (slot == 0) // host bridge
        return offset == 0 ? 0x12378086 : offset == 8 ? 0x06000002 : 0;
    Board *board = boardAt(slot);
    return board ? board->configRead(offset) : 0xFFFFFFFF;
}

void Bus::configWrite(int slot, uint32_t offset, uint32_t value)
{
    if (Board *board = boardAt(slot)) board->configWrite(offset, value);
    else noteMisuse("configuration write to empty slot " + std::to_string(slot));
}

std::vector<std::string> Bus::allMisuse() const
{
    std::vector<std::string> all = misuse_;
    for (int slot = 0; slot < kSlots; ++slot)
        if (slots_[slot])
            for (const std::string &note : slots_[slot]->misuse()) all.push_back("slot " + std::to_string(slot) + ": " + note);
    return all;
}

Board *Bus::vgaBoard() const
{
    // The lowest slot that decodes I/O takes the legacy ports.
    for (const auto &slot : slots_)
        if (slot && slot->decodesIo()) return slot.get();
    return nullptr;
}

uint8_t Bus::portRead(uint16_t port)
{
    if (Board *board = vgaBoard()) return board->portRead(port);
    noteMisuse("read of port " + hex(port) + " with no board decoding I/O");
    return 0xFF;
}

void Bus::portWrite(uint16_t port, uint8_t value)
{
    if (Board *board = vgaBoard()) board->portWrite(port, value);
    else noteMisuse("write to port " + hex(port) + " with no board decoding I/O");
}

Board *Bus::boardForRange(uint32_t physical, uint32_t length, bool *isFrameBuffer) const
{
    // Computed in 64 bits because a range may end at the top of the address space: 0xFF000000 +
    // 0x01000000 would wrap to 0 in 32.
    uint64_t end = uint64_t{physical} + length;
    for (const auto &slot : slots_) {
        if (!slot) continue;
        // Read from configuration space each time, so a moved base address counts at once. The
        // mask drops the flag bits: 0xD8000008 becomes 0xD8000000.
        uint64_t bar0Base = slot->configRead(0x10) & ~0xFu;
        uint64_t bar1Base = slot->configRead(0x14) & ~0xFu;
        if (physical >= bar0Base && end <= bar0Base + bar0::SIZE) { *isFrameBuffer = false; return slot.get(); }
        // The whole range must fit in the memory present, not just in the BAR1 window. Memory
        // decoding is not asked about here.
        if (physical >= bar1Base && end <= bar1Base + slot->vramSize()) { *isFrameBuffer = true; return slot.get(); }
    }
    return nullptr;
}

Board *Bus::boardForAddress(const volatile void *address, uint32_t *offset) const
{
    auto where = reinterpret_cast<uintptr_t>(address);
    for (const auto &slot : slots_) {
        if (!slot || !slot->aperture()) continue;
        auto base = reinterpret_cast<uintptr_t>(slot->aperture());
        // Comparing first keeps the subtraction from wrapping. The offset is written only when a
        // board is found.
        if (where >= base && where - base < bar0::SIZE) {
            *offset = static_cast<uint32_t>(where - base);
            return slot.get();
        }
    }
    return nullptr;
}

Bus &bus()
{
    static Bus theBus;
    return theBus;
}

} // namespace simhw
