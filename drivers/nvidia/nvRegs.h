/* The driver's only way to the hardware.
 *
 * Legacy VGA ports and the registers in the BAR0 windows are reached through
 * these helpers, which call the kit's port and register primitives; nothing
 * else in the driver dereferences a window. The kit decides where an access
 * goes (a real mapping, or the simulated board that must see every write and
 * answer every read, such as a FIFO free-space register), so the driver's code
 * is the same either way. The frame buffer is plain memory and is not
 * accessed here.
 */
#ifndef NV_REGS_H
#define NV_REGS_H

#include "nvHW.h"

enum {
    VGA_ATTR = 0x3C0,       /* attribute index/data (flip-flop) */
    VGA_MISC_WRITE = 0x3C2,
    VGA_SEQ = 0x3C4,        /* sequencer index, data at + 1 */
    VGA_DAC_MASK = 0x3C6,
    VGA_DAC_WRITE = 0x3C8,
    VGA_DAC_DATA = 0x3C9,
    VGA_MISC_READ = 0x3CC,
    VGA_GFX = 0x3CE,        /* graphics controller index, data at + 1 */
    VGA_ATTR_VIDEO_ON = 0x20,
};

static inline uint32_t nvRd32(NvWindow window, uint32_t offset) { return qorMmioRead32(window + offset); }
static inline uint16_t nvRd16(NvWindow window, uint32_t offset) { return qorMmioRead16(window + offset); }
static inline void nvWr32(NvWindow window, uint32_t offset, uint32_t value) { qorMmioWrite32(window + offset, value); }

/* A method word of two 16-bit halves, such as (y << 16) | x; the lower half is
 * cut to 16 bits so that a negative value does not spill into the upper. */
static inline uint32_t nvPack(int high, int low) { return (uint32_t)high << 16 | ((uint32_t)low & 0xFFFF); }

static inline uint8_t vgaRd(uint16_t port) { return qorInb(port); }
static inline void vgaWr(uint16_t port, uint8_t value) { qorOutb(port, value); }

/* Indexed registers (sequencer, graphics controller, CRTC): index at the port, data at port + 1. */
static inline void vgaWrIndexed(uint16_t indexPort, uint8_t index, uint8_t value)
{
    qorOutw(indexPort, (uint16_t)(index | value << 8));
}
static inline uint8_t vgaRdIndexed(uint16_t indexPort, uint8_t index)
{
    qorOutb(indexPort, index);
    return qorInb(indexPort + 1);
}

/* Extended CRTC registers (index 0x19 and up), through the record's CRTC
 * index port. They stay locked outside the driver's operations: an operation
 * that touches them unlocks them first and locks them again before it
 * returns; a mode set holds them open for the whole of its programming. */
enum { NV_CRTC_UNLOCK_KEY = 0x57, NV_CRTC_LOCK_KEY = 0x99 };
static inline void nvWrExtCrtc(const NvHwRec *hw, uint8_t index, uint32_t value)
{
    vgaWrIndexed((uint16_t)hw->crtcIndexPort, index, (uint8_t)value);
}
static inline uint8_t nvRdExtCrtc(const NvHwRec *hw, uint8_t index)
{
    return vgaRdIndexed((uint16_t)hw->crtcIndexPort, index);
}
static inline void nvUnlockExtended(const NvHwRec *hw) { nvWrExtCrtc(hw, (uint8_t)hw->crtcUnlockIndex, NV_CRTC_UNLOCK_KEY); }
static inline void nvLockExtended(const NvHwRec *hw) { nvWrExtCrtc(hw, (uint8_t)hw->crtcUnlockIndex, NV_CRTC_LOCK_KEY); }

/* Attribute register: reading the input status port resets the flip-flop to
 * the index phase. `index` carries VGA_ATTR_VIDEO_ON when the video stays on. */
static inline void vgaWrAttr(uint16_t statusPort, uint8_t index, uint8_t value)
{
    qorInb(statusPort);
    qorOutb(VGA_ATTR, index);
    qorOutb(VGA_ATTR, value);
}

#endif
