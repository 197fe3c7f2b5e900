/* Register tables that bring the graphics engine into a known state.
 *
 * Each table is a list of (32-bit word index, value) pairs; applying it writes
 * every value, in order, to the register at byte offset 4 x index of one
 * window. The PRAMIN tables bind the eight FIFO subchannels to their objects:
 * hash entries (handle, context) at bytes 0x00-0x37 and from 0x80, followed
 * by 16-byte object contexts from byte 0x1400; the depth tables set each
 * context's colour format.
 */
#ifndef NV_TABLES_H
#define NV_TABLES_H

#include <stddef.h>

#include "nvRegs.h"

typedef struct {
    uint32_t index;
    uint32_t value;
} RivaTableEntry;

extern const RivaTableEntry RivaTablePMC[3];
extern const RivaTableEntry RivaTablePTIMER[4];
extern const RivaTableEntry RivaTableFIFO[8];
extern const RivaTableEntry nv4TablePFIFO[19];
extern const RivaTableEntry nv4TablePRAMIN[77];
extern const RivaTableEntry nv4TablePGRAPH[55];
extern const RivaTableEntry nv4TablePRAMIN_8BPP[11];
extern const RivaTableEntry nv4TablePRAMIN_16BPP[11];
extern const RivaTableEntry nv4TablePRAMIN_32BPP[11];
extern const RivaTableEntry nv4TablePGRAPH_8BPP[3];
extern const RivaTableEntry nv4TablePGRAPH_16BPP[3];
extern const RivaTableEntry nv4TablePGRAPH_32BPP[3];
extern const RivaTableEntry nv10TablePRAMIN[82];
extern const RivaTableEntry nv10TablePGRAPH[70];
extern const RivaTableEntry nv10TablePRAMIN_8BPP[12];
extern const RivaTableEntry nv10TablePRAMIN_16BPP[12];
extern const RivaTableEntry nv10TablePRAMIN_32BPP[12];

/* Both families share the FIFO set-up and the colour format registers of the engine. */
inline constexpr auto &nv10TablePFIFO = nv4TablePFIFO;
inline constexpr auto &nv10TablePGRAPH_8BPP = nv4TablePGRAPH_8BPP;
inline constexpr auto &nv10TablePGRAPH_16BPP = nv4TablePGRAPH_16BPP;
inline constexpr auto &nv10TablePGRAPH_32BPP = nv4TablePGRAPH_32BPP;

template <size_t N>
inline void nvApplyTable(NvWindow window, const RivaTableEntry (&table)[N])
{
    for (const RivaTableEntry &entry : table)
        nvWr32(window, 4 * entry.index, entry.value);
}

#endif
