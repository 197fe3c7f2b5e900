// Register tables of the engine set-up. Values beyond the subchannel binding
// are this driver's own initialisation of interrupts, caches and surfaces.
#include "nvTables.h"

namespace {
constexpr uint32_t W(uint32_t byteOffset) { return byteOffset / 4; }
} // namespace

// Master control: interrupts off, then the engines reset and enabled.
const RivaTableEntry RivaTablePMC[3] = {
    {W(0x0140), 0x00000000},  // interrupts off
    {W(0x0200), 0xFFFF00FF},  // reset the engines
    {W(0x0200), 0xFFFFFFFF},  // enable every engine
};

// Timer: clock ratio, interrupts off.
const RivaTableEntry RivaTablePTIMER[4] = {
    {W(0x0200), 0x00000008},  // numerator
    {W(0x0210), 0x00000003},  // denominator
    {W(0x0140), 0x00000000},  // interrupts off
    {W(0x0100), 0xFFFFFFFF},  // clear pending
};

// Command FIFO: cache 1 on channel 0 with the hash table at the start of PRAMIN.
const RivaTableEntry nv4TablePFIFO[19] = {
    {W(0x0140), 0x00000000},  // interrupts off
    {W(0x0100), 0xFFFFFFFF},  // clear pending
    {W(0x0500), 0x00000000},  // channel switching off
    {W(0x1200), 0x00000000},  // cache 1 pusher off
    {W(0x1250), 0x00000000},  // cache 1 puller off
    {W(0x0200), 0x03000100},  // hash table in instance memory, 4 KB
    {W(0x0210), 0x00000110},  // context area
    {W(0x0214), 0x00000112},  // runout area
    {W(0x1204), 0x00000000},  // cache 1 on channel 0
    {W(0x1210), 0x00000000},  // put
    {W(0x1270), 0x00000000},  // get
    {W(0x1220), 0x00000000},  // direct (non-DMA) submission
    {W(0x1240), 0x00000000},  // DMA state
    {W(0x1244), 0x00000000},  // DMA count
    {W(0x1254), 0x00000000},  // puller engine context
    {W(0x1200), 0x00000001},  // pusher on
    {W(0x1250), 0x00000001},  // puller on
    {W(0x0500), 0x00000001},  // channel switching on
    {W(0x0100), 0xFFFFFFFF},  // clear what the set-up raised
};

// Instance memory of the TNT class.
const RivaTableEntry nv4TablePRAMIN[77] = {
    // hash entries: handle, context
    {W(0x0000), 0x80000010},
    {W(0x0004), 0x80011145},
    {W(0x0008), 0x80000011},
    {W(0x000C), 0x80011146},
    {W(0x0010), 0x80000012},
    {W(0x0014), 0x80011147},
    {W(0x0018), 0x80000016},
    {W(0x001C), 0x8001114F},
    {W(0x0020), 0x80000013},
    {W(0x0024), 0x80011148},
    {W(0x0028), 0x80000014},
    {W(0x002C), 0x8001114D},
    {W(0x0030), 0x80000015},
    {W(0x0034), 0x8001114E},
    {W(0x0080), 0x80000000},
    {W(0x0084), 0x80011142},
    {W(0x0088), 0x80000001},
    {W(0x008C), 0x80011143},
    {W(0x0090), 0x80000002},
    {W(0x0094), 0x80011144},
    {W(0x0098), 0x80000003},
    {W(0x009C), 0x80011149},
    {W(0x00A0), 0x80000004},
    {W(0x00A4), 0x8001114A},
    {W(0x00A8), 0x80000005},
    {W(0x00AC), 0x8001114B},
    {W(0x00B0), 0x80000006},
    {W(0x00B4), 0x8001114C},
    // object contexts: class, colour format (set by depth), DMA instances, notify
    {W(0x1420), 0x01008043},  // handle 0x80000000
    {W(0x1424), 0x00000000},
    {W(0x1428), 0x11401140},
    {W(0x142C), 0x00000000},
    {W(0x1430), 0x01008019},  // handle 0x80000001
    {W(0x1434), 0x00000000},
    {W(0x1438), 0x11401140},
    {W(0x143C), 0x00000000},
    {W(0x1440), 0x01008018},  // handle 0x80000002
    {W(0x1444), 0x00000000},
    {W(0x1448), 0x11401140},
    {W(0x144C), 0x00000000},
    {W(0x1450), 0x01008021},  // handle 0x80000010
    {W(0x1454), 0x00000000},
    {W(0x1458), 0x11401140},
    {W(0x145C), 0x00000000},
    {W(0x1460), 0x0100805F},  // handle 0x80000011
    {W(0x1464), 0x00000000},
    {W(0x1468), 0x11401140},
    {W(0x146C), 0x00000000},
    {W(0x1470), 0x0100804B},  // handle 0x80000012
    {W(0x1474), 0x00000000},
    {W(0x1478), 0x11401140},
    {W(0x147C), 0x00000000},
    {W(0x1480), 0x0100A048},  // handle 0x80000013
    {W(0x1484), 0x00000000},
    {W(0x1488), 0x11401140},
    {W(0x148C), 0x00000000},
    {W(0x1490), 0x01008042},  // handle 0x80000003
    {W(0x1494), 0x00000000},
    {W(0x1498), 0x11401140},
    {W(0x14A0), 0x01008058},  // handle 0x80000004
    {W(0x14A4), 0x00000000},
    {W(0x14A8), 0x11401140},
    {W(0x14B0), 0x01008059},  // handle 0x80000005
    {W(0x14B4), 0x00000000},
    {W(0x14B8), 0x11401140},
    {W(0x14C0), 0x0100805A},  // handle 0x80000006
    {W(0x14C4), 0x00000000},
    {W(0x14C8), 0x11401140},
    {W(0x14D0), 0x01008037},  // handle 0x80000014
    {W(0x14D4), 0x00000000},
    {W(0x14D8), 0x11401140},
    {W(0x14E0), 0x01008044},  // handle 0x80000015
    {W(0x14E4), 0x00000000},
    {W(0x14E8), 0x11401140},
    {W(0x14F0), 0x0300A01C},  // handle 0x80000016
    {W(0x14F4), 0x00000000},
    {W(0x14F8), 0x11401140},
};

const RivaTableEntry nv4TablePRAMIN_8BPP[11] = {
    {W(0x1424), 0x00000302},
    {W(0x1434), 0x00000302},
    {W(0x1444), 0x00000202},
    {W(0x1454), 0x00000302},
    {W(0x1464), 0x00000302},
    {W(0x1474), 0x00000302},
    {W(0x1484), 0x00000302},
    {W(0x14F4), 0x00000302},
    {W(0x1494), 0x00000000},
    {W(0x14A4), 0x00000000},
    {W(0x14B4), 0x00000000},
};

// 16 bits: 5:6:5 surfaces and colours, a 16-bit pattern.
const RivaTableEntry nv4TablePRAMIN_16BPP[11] = {
    {W(0x1424), 0x00000C02},
    {W(0x1434), 0x00000C02},
    {W(0x1444), 0x00000B02},
    {W(0x1454), 0x00000C02},
    {W(0x1464), 0x00000C02},
    {W(0x1474), 0x00000C02},
    {W(0x1484), 0x00000C02},
    {W(0x14F4), 0x00000C02},
    {W(0x1494), 0x00000C02},
    {W(0x14A4), 0x00000C02},
    {W(0x14B4), 0x00000C02},
};

const RivaTableEntry nv4TablePRAMIN_32BPP[11] = {
    {W(0x1424), 0x00000E02},
    {W(0x1434), 0x00000E02},
    {W(0x1444), 0x00000D02},
    {W(0x1454), 0x00000E02},
    {W(0x1464), 0x00000E02},
    {W(0x1474), 0x00000E02},
    {W(0x1484), 0x00000E02},
    {W(0x14F4), 0x00000E02},
    {W(0x1494), 0x00000E02},
    {W(0x14A4), 0x00000E02},
    {W(0x14B4), 0x00000E02},
};

// Instance memory of the GeForce classes; handle 0x80000007 is theirs only.
const RivaTableEntry nv10TablePRAMIN[82] = {
    // hash entries: handle, context
    {W(0x0000), 0x80000010},
    {W(0x0004), 0x80011145},
    {W(0x0008), 0x80000011},
    {W(0x000C), 0x80011146},
    {W(0x0010), 0x80000012},
    {W(0x0014), 0x80011147},
    {W(0x0018), 0x80000016},
    {W(0x001C), 0x80011150},
    {W(0x0020), 0x80000013},
    {W(0x0024), 0x80011148},
    {W(0x0028), 0x80000014},
    {W(0x002C), 0x8001114D},
    {W(0x0030), 0x80000015},
    {W(0x0034), 0x8001114E},
    {W(0x0080), 0x80000000},
    {W(0x0084), 0x80011142},
    {W(0x0088), 0x80000001},
    {W(0x008C), 0x80011143},
    {W(0x0090), 0x80000002},
    {W(0x0094), 0x80011144},
    {W(0x0098), 0x80000003},
    {W(0x009C), 0x80011149},
    {W(0x00A0), 0x80000004},
    {W(0x00A4), 0x8001114A},
    {W(0x00A8), 0x80000005},
    {W(0x00AC), 0x8001114B},
    {W(0x00B0), 0x80000006},
    {W(0x00B4), 0x8001114C},
    {W(0x00B8), 0x80000007},
    {W(0x00BC), 0x8001114F},
    // object contexts: class, colour format (set by depth), DMA instances, notify
    {W(0x1420), 0x01008043},  // handle 0x80000000
    {W(0x1424), 0x00000000},
    {W(0x1428), 0x11401140},
    {W(0x142C), 0x00000000},
    {W(0x1430), 0x01008019},  // handle 0x80000001
    {W(0x1434), 0x00000000},
    {W(0x1438), 0x11401140},
    {W(0x143C), 0x00000000},
    {W(0x1440), 0x01008018},  // handle 0x80000002
    {W(0x1444), 0x00000000},
    {W(0x1448), 0x11401140},
    {W(0x144C), 0x00000000},
    {W(0x1450), 0x01008021},  // handle 0x80000010
    {W(0x1454), 0x00000000},
    {W(0x1458), 0x11401140},
    {W(0x145C), 0x00000000},
    {W(0x1460), 0x0100805F},  // handle 0x80000011
    {W(0x1464), 0x00000000},
    {W(0x1468), 0x11401140},
    {W(0x146C), 0x00000000},
    {W(0x1470), 0x0100804B},  // handle 0x80000012
    {W(0x1474), 0x00000000},
    {W(0x1478), 0x11401140},
    {W(0x147C), 0x00000000},
    {W(0x1480), 0x0100A048},  // handle 0x80000013
    {W(0x1484), 0x00000000},
    {W(0x1488), 0x11401140},
    {W(0x148C), 0x00000000},
    {W(0x1490), 0x01008042},  // handle 0x80000003
    {W(0x1494), 0x00000000},
    {W(0x1498), 0x11401140},
    {W(0x14A0), 0x01008058},  // handle 0x80000004
    {W(0x14A4), 0x00000000},
    {W(0x14A8), 0x11401140},
    {W(0x14B0), 0x01008059},  // handle 0x80000005
    {W(0x14B4), 0x00000000},
    {W(0x14B8), 0x11401140},
    {W(0x14C0), 0x0100805A},  // handle 0x80000006
    {W(0x14C4), 0x00000000},
    {W(0x14C8), 0x11401140},
    {W(0x14D0), 0x01008037},  // handle 0x80000014
    {W(0x14D4), 0x00000000},
    {W(0x14D8), 0x11401140},
    {W(0x14E0), 0x01008044},  // handle 0x80000015
    {W(0x14E4), 0x00000000},
    {W(0x14E8), 0x11401140},
    {W(0x14F0), 0x01008062},  // handle 0x80000007
    {W(0x14F4), 0x00000000},
    {W(0x14F8), 0x11401140},
    {W(0x1500), 0x0300A01C},  // handle 0x80000016
    {W(0x1504), 0x00000000},
    {W(0x1508), 0x11401140},
};

const RivaTableEntry nv10TablePRAMIN_8BPP[12] = {
    {W(0x1424), 0x00000302},
    {W(0x1434), 0x00000302},
    {W(0x1444), 0x00000202},
    {W(0x1454), 0x00000302},
    {W(0x1464), 0x00000302},
    {W(0x1474), 0x00000302},
    {W(0x1484), 0x00000302},
    {W(0x1504), 0x00000302},
    {W(0x1494), 0x00000000},
    {W(0x14A4), 0x00000000},
    {W(0x14B4), 0x00000000},
    {W(0x14F4), 0x00000000},
};

const RivaTableEntry nv10TablePRAMIN_16BPP[12] = {
    {W(0x1424), 0x00000C02},
    {W(0x1434), 0x00000C02},
    {W(0x1444), 0x00000B02},
    {W(0x1454), 0x00000C02},
    {W(0x1464), 0x00000C02},
    {W(0x1474), 0x00000C02},
    {W(0x1484), 0x00000C02},
    {W(0x1504), 0x00000C02},
    {W(0x1494), 0x00000C02},
    {W(0x14A4), 0x00000C02},
    {W(0x14B4), 0x00000C02},
    {W(0x14F4), 0x00000C02},
};

const RivaTableEntry nv10TablePRAMIN_32BPP[12] = {
    {W(0x1424), 0x00000E02},
    {W(0x1434), 0x00000E02},
    {W(0x1444), 0x00000D02},
    {W(0x1454), 0x00000E02},
    {W(0x1464), 0x00000E02},
    {W(0x1474), 0x00000E02},
    {W(0x1484), 0x00000E02},
    {W(0x1504), 0x00000E02},
    {W(0x1494), 0x00000E02},
    {W(0x14A4), 0x00000E02},
    {W(0x14B4), 0x00000E02},
    {W(0x14F4), 0x00000E02},
};

// Graphics engine of the TNT class: interrupts, context and surfaces.
const RivaTableEntry nv4TablePGRAPH[55] = {
    {W(0x0100), 0xFFFFFFFF},  // clear pending
    {W(0x0140), 0x00000000},  // interrupts off
    {W(0x0080), 0x0001FFFF},  // debug 0: reset the engine state
    {W(0x0080), 0x1231C000},  // debug 0
    {W(0x0084), 0x72111101},  // debug 1
    {W(0x0088), 0x11D5F071},  // debug 2
    {W(0x008C), 0x0004FF31},  // debug 3
    {W(0x0160), 0x00000000},  // context switch 1
    {W(0x0164), 0x00000000},  // context switch 2
    {W(0x0168), 0x00000000},  // context switch 3
    {W(0x016C), 0x00000000},  // context switch 4
    {W(0x0170), 0x10010100},  // context control
    {W(0x0174), 0x00000000},  // context user
    {W(0x0640), 0x00000000},  // surface 0 offset
    {W(0x0644), 0x00000000},  // surface 1 offset
    {W(0x0648), 0x00000000},  // surface 2 offset
    {W(0x064C), 0x00000000},  // surface 3 offset
    {W(0x0650), 0x00000000},  // surface 4 offset
    {W(0x0654), 0x00000000},  // surface 5 offset
    {W(0x0658), 0x00000000},  // surface 0 base
    {W(0x065C), 0x00000000},  // surface 1 base
    {W(0x0660), 0x00000000},  // surface 2 base
    {W(0x0664), 0x00000000},  // surface 3 base
    {W(0x0668), 0x00000000},  // surface 4 base
    {W(0x066C), 0x00000000},  // surface 5 base
    {W(0x0670), 0x00000400},  // surface 0 pitch
    {W(0x0674), 0x00000400},  // surface 1 pitch
    {W(0x0678), 0x00000400},  // surface 2 pitch
    {W(0x067C), 0x00000400},  // surface 3 pitch
    {W(0x0680), 0x00000400},  // surface 4 pitch
    {W(0x0684), 0x01FFFFFF},  // surface 0 limit
    {W(0x0688), 0x01FFFFFF},  // surface 1 limit
    {W(0x068C), 0x01FFFFFF},  // surface 2 limit
    {W(0x0690), 0x01FFFFFF},  // surface 3 limit
    {W(0x0694), 0x01FFFFFF},  // surface 4 limit
    {W(0x0698), 0x01FFFFFF},  // surface 5 limit
    {W(0x06A0), 0x00000000},  // clip 0 minimum
    {W(0x06A4), 0x7FFF7FFF},  // clip 0 maximum
    {W(0x06A8), 0x00000000},  // clip 1 minimum
    {W(0x06AC), 0x7FFF7FFF},  // clip 1 maximum
    {W(0x0710), 0xFFFFFFFF},  // state: all valid
    {W(0x0714), 0x00000000},  // notify off
    {W(0x0720), 0x00000001},  // FIFO access on
    {W(0x0800), 0x00000000},  // pattern colour 0
    {W(0x0804), 0x00000000},  // pattern colour 1
    {W(0x0808), 0xFFFFFFFF},  // pattern 0
    {W(0x080C), 0xFFFFFFFF},  // pattern 1
    {W(0x0810), 0x00000000},  // pattern shape
    {W(0x0814), 0x000000CC},  // raster operation: copy
    {W(0x0818), 0x00000000},  // beta
    {W(0x081C), 0x00000000},  // beta 4
    {W(0x0608), 0x00000000},  // absolute clip x minimum
    {W(0x060C), 0x00007FFF},  // absolute clip x maximum
    {W(0x0610), 0x00000000},  // absolute clip y minimum
    {W(0x0614), 0x00007FFF},  // absolute clip y maximum
};

// Colour formats of the engine at 8, 16 (5:6:5) and 32 bits per pixel.
const RivaTableEntry nv4TablePGRAPH_8BPP[3] = {
    {W(0x0724), 0x00111111},  // surface format
    {W(0x0618), 0x00001010},  // pattern format
    {W(0x0830), 0x03020202},  // colour formats
};

const RivaTableEntry nv4TablePGRAPH_16BPP[3] = {
    {W(0x0724), 0x0055B555},  // surface format
    {W(0x0618), 0x000050C5},  // pattern format
    {W(0x0830), 0x0C0B0B0B},  // colour formats
};

const RivaTableEntry nv4TablePGRAPH_32BPP[3] = {
    {W(0x0724), 0x0077D777},  // surface format
    {W(0x0618), 0x000070E5},  // pattern format
    {W(0x0830), 0x0E0D0D0D},  // colour formats
};

// Graphics engine of the GeForce classes.
const RivaTableEntry nv10TablePGRAPH[70] = {
    {W(0x0100), 0xFFFFFFFF},  // clear pending
    {W(0x0140), 0x00000000},  // interrupts off
    {W(0x0080), 0x0001FFFF},  // debug 0: reset the engine state
    {W(0x0080), 0x1231C000},  // debug 0
    {W(0x0084), 0x72111101},  // debug 1
    {W(0x0088), 0x11D5F071},  // debug 2
    {W(0x008C), 0x0004FF31},  // debug 3
    {W(0x0160), 0x00000000},  // context switch 1
    {W(0x0164), 0x00000000},  // context switch 2
    {W(0x0168), 0x00000000},  // context switch 3
    {W(0x016C), 0x00000000},  // context switch 4
    {W(0x0170), 0x10010100},  // context control
    {W(0x0174), 0x00000000},  // context user
    {W(0x0640), 0x00000000},  // surface 0 offset
    {W(0x0644), 0x00000000},  // surface 1 offset
    {W(0x0648), 0x00000000},  // surface 2 offset
    {W(0x064C), 0x00000000},  // surface 3 offset
    {W(0x0650), 0x00000000},  // surface 4 offset
    {W(0x0654), 0x00000000},  // surface 5 offset
    {W(0x0658), 0x00000000},  // surface 0 base
    {W(0x065C), 0x00000000},  // surface 1 base
    {W(0x0660), 0x00000000},  // surface 2 base
    {W(0x0664), 0x00000000},  // surface 3 base
    {W(0x0668), 0x00000000},  // surface 4 base
    {W(0x066C), 0x00000000},  // surface 5 base
    {W(0x0670), 0x00000400},  // surface 0 pitch
    {W(0x0674), 0x00000400},  // surface 1 pitch
    {W(0x0678), 0x00000400},  // surface 2 pitch
    {W(0x067C), 0x00000400},  // surface 3 pitch
    {W(0x0680), 0x00000400},  // surface 4 pitch
    {W(0x0684), 0x01FFFFFF},  // surface 0 limit
    {W(0x0688), 0x01FFFFFF},  // surface 1 limit
    {W(0x068C), 0x01FFFFFF},  // surface 2 limit
    {W(0x0690), 0x01FFFFFF},  // surface 3 limit
    {W(0x0694), 0x01FFFFFF},  // surface 4 limit
    {W(0x0698), 0x01FFFFFF},  // surface 5 limit
    {W(0x06A0), 0x00000000},  // clip 0 minimum
    {W(0x06A4), 0x7FFF7FFF},  // clip 0 maximum
    {W(0x06A8), 0x00000000},  // clip 1 minimum
    {W(0x06AC), 0x7FFF7FFF},  // clip 1 maximum
    {W(0x0710), 0xFFFFFFFF},  // state: all valid
    {W(0x0714), 0x00000000},  // notify off
    {W(0x0720), 0x00000001},  // FIFO access on
    {W(0x0800), 0x00000000},  // pattern colour 0
    {W(0x0804), 0x00000000},  // pattern colour 1
    {W(0x0808), 0xFFFFFFFF},  // pattern 0
    {W(0x080C), 0xFFFFFFFF},  // pattern 1
    {W(0x0810), 0x00000000},  // pattern shape
    {W(0x0814), 0x000000CC},  // raster operation: copy
    {W(0x0818), 0x00000000},  // beta
    {W(0x081C), 0x00000000},  // beta 4
    {W(0x0608), 0x00000000},  // absolute clip x minimum
    {W(0x060C), 0x00007FFF},  // absolute clip x maximum
    {W(0x0610), 0x00000000},  // absolute clip y minimum
    {W(0x0614), 0x00007FFF},  // absolute clip y maximum
    {W(0x0B00), 0x00000000},  // tile 0
    {W(0x0B04), 0x00000000},  // tile 1
    {W(0x0B08), 0x00000000},  // tile 2
    {W(0x0B0C), 0x00000000},  // tile 3
    {W(0x0E00), 0x00000000},  // window clip mode
    {W(0x0E04), 0x00000000},  // window clip 0
    {W(0x0E10), 0x00000000},  // window clip 1
    {W(0x09A0), 0x00000000},  // surface type
    {W(0x09AC), 0x00000000},  // tile limit
    {W(0x0F40), 0x00000000},  // table select off
    {W(0x0F44), 0x00000000},  // table select
    {W(0x0900), 0x00000000},  // zeta offset
    {W(0x0904), 0x00000000},  // zeta pitch
    {W(0x0908), 0x01FFFFFF},  // zeta limit
    {W(0x090C), 0x01FFFFFF},  // colour limit
};

// Binds the eight FIFO subchannels to their object handles.
const RivaTableEntry RivaTableFIFO[8] = {
    {W(0x0000), 0x80000000},
    {W(0x2000), 0x80000001},
    {W(0x4000), 0x80000002},
    {W(0x6000), 0x80000010},
    {W(0x8000), 0x80000011},
    {W(0xA000), 0x80000012},
    {W(0xC000), 0x80000016},
    {W(0xE000), 0x80000013},
};
