// A simulated NVIDIA display board on a simulated PCI bus.
//
// The board is a state struct answering one access at a time: PCI
// configuration space, the legacy VGA registers (routed to it by the bus), the
// BAR0 register windows and BAR1 video memory. Every register write the driver
// makes is appended to an ordered log; anything the real board would not
// accept (a write to a read-only or locked register, an access outside the
// windows, decoding switched off) is ignored, noted in a separate misuse log,
// and never crashes the host. Used by the driver kit and read by tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rgb_image.h"
#include "sim_engine.h"

namespace __attribute__((visibility("default"))) simhw {

enum class Space : uint8_t {
    Config,       // PCI configuration word, reg = byte offset
    Misc,         // miscellaneous output (0x3C2)
    Seq,          // sequencer, reg = index
    Crtc,         // CRTC, reg = index
    Gfx,          // graphics controller, reg = index
    AttrIndex,    // 0x3C0 index write, value = index | 0x20 when the video is on
    Attr,         // attribute controller, reg = index
    DacMask,      // 0x3C6
    DacWriteIndex,// 0x3C8
    DacData,      // 0x3C9, reg = palette index * 3 + component (0 red, 1 green, 2 blue)
    Mmio,         // 32-bit BAR0 register, reg = byte offset in BAR0
};

struct RegWrite {
    Space space;
    uint32_t reg;
    uint32_t value;
    bool operator==(const RegWrite &) const = default;
};

// Offsets of the register windows in BAR0.
namespace bar0 {
constexpr uint32_t PMC = 0x000000, PFIFO = 0x002000, PTIMER = 0x009000;
constexpr uint32_t FB = 0x100000, STRAPS = 0x101000, PGRAPH = 0x400000;
constexpr uint32_t CRTC = 0x600000, RAMDAC = 0x680000, PRAMIN = 0x710000, FIFO = 0x800000;
constexpr uint32_t SIZE = 0x1000000;
} // namespace bar0

struct BoardConfig {
    uint16_t deviceId = 0x0110;
    uint32_t bar0 = 0xE0000000; // 16 MB register space
    uint32_t bar1 = 0xD8000000; // 128 MB frame buffer aperture
    uint32_t vramBytes = 32u << 20;
    uint16_t command = 0x0007;  // as firmware leaves a primary adapter
    uint32_t pmcBoot = 0x01100000;
    uint32_t strap0 = 0x00000040;     // STRAPS + 0: bit 6 14.318 MHz crystal, bit 4 128-bit bus
    uint32_t fbBoot0 = 0x00000000;    // FB + 0: bits 3-4 memory type
    uint32_t fbConfig0 = 0x00001114;  // FB + 0x200
    uint32_t fbConfig1 = 0x00000032;  // FB + 0x204: latency 2, page miss 3
    uint32_t nvpll = 0x00006E09;      // RAMDAC + 0x500 engine clock PLL: 174997 kHz at 14318
    uint32_t mpll = 0x00008B0C;       // RAMDAC + 0x504 memory clock PLL: 165851 kHz at 14318
    uint16_t fifoFreeBytes = 0x7C * 4;// value of each FIFO object's free-space register
};

class Board {
public:
    explicit Board(const BoardConfig &config);
    ~Board();
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    const BoardConfig &config() const { return config_; }

    // PCI configuration space (32-bit words at aligned offsets).
    uint32_t configRead(uint32_t offset);
    void configWrite(uint32_t offset, uint32_t value);
    bool decodesIo() const { return command() & 0x1; }
    bool decodesMemory() const { return command() & 0x2; }
    uint16_t command() const { return static_cast<uint16_t>(config_space_[1]); }

    // Legacy VGA ports (one byte each).
    uint8_t portRead(uint16_t port);
    void portWrite(uint16_t port, uint8_t value);

    // BAR0 registers; width 2 or 4.
    uint32_t mmioRead(uint32_t offset, int width);
    void mmioWrite(uint32_t offset, uint32_t value);

    // BAR1 memory as the host maps it; the board checks bounds itself before
    // any write it makes there.
    uint8_t *vram() { return vram_.data(); }
    size_t vramSize() const { return vram_.size(); }

    // Address range the kit hands out for BAR0 mappings; it is reserved
    // without access rights, so only the kit's accessors can reach the board.
    uint8_t *aperture() const { return aperture_; }

    // Successive reads of any FIFO free-space register return these values
    // (in bytes) before falling back to the configured one. Each read allows
    // the driver that many bytes of method words; more before the next read
    // is misuse. A FIFO reset (its enable bit in PMC 0x200 written 0) empties
    // it and unbinds its subchannels; an engine reset (bit 12) puts the
    // engine's raster operation, clip and pattern back to their power-on values.
    void scriptFifoFree(std::vector<uint16_t> values);
    // Where in the write log each read of a FIFO free-space register came:
    // the number of writes logged before it. Cleared with the write log.
    const std::vector<size_t> &fifoFreeReads() const { return fifo_free_reads_; }

    // The next `reads` reads of the engine's status word (PGRAPH + 0x700)
    // report it busy; busyReadsLeft() tells how many are still to come.
    void scriptEngineBusy(int reads) { busy_reads_ = reads; }
    int busyReadsLeft() const { return busy_reads_; }

    // Notes what the real board would not have done; a note the same as the
    // one before it is not repeated (a driver polling a dead board).
    void noteMisuse(std::string what)
    {
        if (misuse_.empty() || misuse_.back() != what) misuse_.push_back(std::move(what));
    }

    // Inspection by tests.
    const std::vector<RegWrite> &writes() const { return writes_; }
    void clearWrites() { writes_.clear(); fifo_free_reads_.clear(); }
    const std::vector<std::string> &misuse() const { return misuse_; }
    // The notes so far, which the board then forgets: for a test that
    // provokes misuse on purpose.
    std::vector<std::string> takeMisuse() { return std::exchange(misuse_, {}); }
    uint8_t misc() const { return misc_; }
    uint8_t seq(uint8_t index) const { return seq_[index % seq_.size()]; }
    uint8_t crtc(uint8_t index) const { return crtc_[index]; }
    uint8_t gfx(uint8_t index) const { return gfx_[index % gfx_.size()]; }
    uint8_t attr(uint8_t index) const { return attr_[index % attr_.size()]; }
    uint8_t dacMask() const { return dac_mask_; }
    uint8_t palette(int index, int component) const { return palette_[(index * 3 + component) % 768]; }
    bool extendedUnlocked() const { return ext_unlocked_; }
    bool videoEnabled() const { return attr_video_on_; }
    bool screenOff() const { return seq_[1] & 0x20; }
    uint32_t reg(uint32_t offset) const; // current value of a BAR0 register

    // The hardware cursor: shown by bit 0 of CRTC 0x31, placed by the RAMDAC's
    // position word (y in the upper half, x in the lower, both signed), its
    // 32 x 32 image of 16-bit pixels in instance memory at 0xF800.
    bool cursorShown() const { return crtc_[0x31] & 1; }
    int16_t cursorX() const { return static_cast<int16_t>(reg(kCursorPosition) & 0xFFFF); }
    int16_t cursorY() const { return static_cast<int16_t>(reg(kCursorPosition) >> 16); }
    uint16_t cursorPixel(int x, int y) const;

    // The picture the board sends to its monitor, decoded from its registers
    // and video memory only: the CRTC's display size, start address and line
    // pitch, the pixel size of CR28, the RAMDAC's colour mode (palette at 8
    // bits, 5:6:5 or 5:5:5 at 16, 8:8:8 at 32) and the hardware cursor over
    // it. A blanked screen is black; so is a text mode, which is not decoded.
    struct ScanLayout {
        int width = 0, height = 0;
        uint32_t start = 0, pitch = 0; // bytes
        int bytesPerPixel = 0;         // 0: not a graphics mode
    };
    ScanLayout scanLayout() const;
    kitimage::RgbImage scanOut() const;

private:
    static constexpr uint32_t kCursorPosition = bar0::RAMDAC + 0x300;
    uint16_t crtcPortBase() const { return (misc_ & 1) ? 0x3D0 : 0x3B0; }
    void log(Space space, uint32_t reg, uint32_t value) { writes_.push_back({space, reg, value}); }
    const uint32_t *registerSlot(uint32_t offset) const; // NULL outside the register windows
    uint32_t *registerSlot(uint32_t offset);
    void fifoWrite(uint32_t offset, uint32_t value);
    void indexedWrite(Space space, const char *name, std::vector<uint8_t> &regs, const uint8_t *writable,
                      uint8_t index, uint8_t value);
    void crtcWrite(uint8_t index, uint8_t value);
    uint8_t crtcRead(uint8_t index);
    void attrWrite(uint8_t value);
    bool isReadOnly(uint32_t offset) const;

    BoardConfig config_;
    uint32_t config_space_[64] = {};
    std::vector<uint32_t> regs_;  // BAR0 register windows, one word a register
    std::vector<uint8_t> vram_;
    uint8_t *aperture_ = nullptr;
    std::vector<uint16_t> fifo_free_script_;
    std::vector<size_t> fifo_free_reads_;
    int busy_reads_ = 0;
    uint32_t fifo_credit_;            // FIFO words the driver may write before it reads the free space again
    bool fifo_overrun_noted_ = false;

    uint8_t misc_ = 0;
    uint8_t seq_index_ = 0, crtc_index_ = 0, gfx_index_ = 0, attr_index_ = 0;
    std::vector<uint8_t> seq_ = std::vector<uint8_t>(5);
    std::vector<uint8_t> crtc_ = std::vector<uint8_t>(256);
    std::vector<uint8_t> gfx_ = std::vector<uint8_t>(9);
    std::vector<uint8_t> attr_ = std::vector<uint8_t>(0x15);
    bool attr_flipflop_data_ = false;
    bool attr_video_on_ = true;
    bool ext_unlocked_ = false;
    uint8_t dac_mask_ = 0xFF, dac_write_index_ = 0, dac_read_index_ = 0;
    int dac_component_ = 0, dac_read_component_ = 0;
    std::vector<uint8_t> palette_ = std::vector<uint8_t>(768);

    std::vector<RegWrite> writes_;
    std::vector<std::string> misuse_;
    Engine engine_{*this};
};

// Thirty-two slots of bus 0. Slot 0 holds a host bridge; boards go elsewhere.
class Bus {
public:
    static constexpr int kSlots = 32;

    Board &plug(int slot, const BoardConfig &config);
    void clear();

    // Configuration access by handle (0x80000000 | slot << 11 | offset).
    Board *boardAt(int slot) const;
    uint32_t configRead(int slot, uint32_t offset);
    void configWrite(int slot, uint32_t offset, uint32_t value);

    // Legacy VGA ports go to the first board, in slot order, that decodes I/O.
    uint8_t portRead(uint16_t port);
    void portWrite(uint16_t port, uint8_t value);

    // The board whose BAR0 or BAR1 holds [physical, physical + length).
    Board *boardForRange(uint32_t physical, uint32_t length, bool *isFrameBuffer) const;
    // The board whose aperture holds the address, and the BAR0 offset.
    Board *boardForAddress(const volatile void *address, uint32_t *offset) const;

    const std::vector<std::string> &misuse() const { return misuse_; }
    void noteMisuse(std::string what) { misuse_.push_back(std::move(what)); }
    std::vector<std::string> takeMisuse() { return std::exchange(misuse_, {}); }
    // The bus's notes and every board's, each board's prefixed with its slot.
    std::vector<std::string> allMisuse() const;

private:
    Board *vgaBoard() const;
    std::unique_ptr<Board> slots_[kSlots];
    std::vector<std::string> misuse_;
};

Bus &bus();

} // namespace simhw
