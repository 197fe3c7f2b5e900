// The X server side of the driver kit, as a test or demo host drives it.
//
// A host resets the kit to a fresh server, plugs simulated boards into the
// bus, configures its screens and then calls a driver's entry the way the X
// server would. It reads back what the kit saw: messages printed with ErrorF,
// pixmap formats registered, and the generic screen steps the driver called.
#pragma once

#include <string>
#include <vector>

#include "ddxkit.h"
#include "rgb_image.h"
#include "sim_board.h"

/* The kit record a screen is bound to, for hosts and the kit itself. Drivers
 * do not use it: QVTXnvidiaInit stores the record in the screen's private
 * slot ddxScreenIndex, and drivers read it there. */
extern "C" DDX_KIT_API ddxScreenInfoPtr ddxInfoOfScreen(ScreenPtr pScreen);

namespace __attribute__((visibility("default"))) kithost {

struct ScreenConfig {
    bool configured = true;   // XcfgGraphics answers nonzero
    int width = 1024, height = 768, bitsPerPixel = 8;
    int videoRamKB = 32768;
    ddxModeRec mode{65000, 1024, 1048, 1184, 1344, 768, 771, 777, 806, 0, 0, 0};
};

// Kit behaviour a host may vary.
struct HostConfig {
    uint32_t probeVersion = DDX_KIT_INTERFACE(1210); // version word handed to probes
    uint32_t ddkVersion = (1u << 16) | 3;            // qorGetDDKVersion: 1.3
    int privateIndexLimit = MAX_SCREEN_PRIVATES;     // AllocateScreenPrivateIndex fails beyond it
    bool failAllocations = false;                    // Xalloc and Xcalloc return NULL
    unsigned long failAllocationsOfSize = 0;         // ... or only for blocks of this size
    bool failCursorInitialize = false;               // pgcCursorInitialize returns 0
};

// A fresh server: generation 1, no privates, screens 0 .. MAXSCREENS-1 with
// default configuration, an empty bus. The previous server's open screens are
// closed and what drivers hung on the kit records and screens (hardware and
// server screen records) is freed, as the server does at exit.
void reset(const HostConfig &config = {});
HostConfig &config();

// Starts the next server generation: the screens of the last one are closed,
// their server screen records freed and privates are allocated anew.
void newGeneration();

simhw::Bus &bus();
simhw::Board &plugBoard(int slot, const simhw::BoardConfig &board = {});

void configureScreen(int scrnNum, const ScreenConfig &screen);
ScreenPtr screen(int scrnNum);

// What the kit saw.
const std::vector<std::string> &errorLog();
const std::vector<std::vector<uint8_t>> &pixmapFormats();
struct ScreenSteps {
    int screenInitSetup = 0, memScreenInitSetup = 0, screenInitFinish = 0;
    int createScreenResources = 0, closeScreen = 0, initBanner = 0, setText = 0;
    int cursorInitialize = 0;
};
const ScreenSteps &steps(int scrnNum);
// The sprite operations a driver handed to pgcCursorInitialize, or NULL.
pgcSpriteFuncPtr spriteFuncs(int scrnNum);

// A GC as the server creates one for a drawable: function copy in all planes,
// foreground 0 and background 1, butt caps, miter joins and pie-slice arcs,
// the kit's per-GC record, a composite clip of the whole drawable (in screen
// coordinates) and the drawable's shared operations (the kit's generic ones
// for a drawable no driver accelerates, such as a pixmap). validate() hands
// the changes to the drawable's operations, as the server does before each
// request; a private operation table a driver made for the GC goes with it.
class GC {
public:
    explicit GC(DrawablePtr drawable);
    ~GC();
    GC(const GC &) = delete;
    GC &operator=(const GC &) = delete;

    GCPtr get() { return &gc_; }
    GCPtr operator->() { return &gc_; }
    pgcPrivGC &reduced() { return priv_; }
    void validate(unsigned long changes);

private:
    DrawablePtr drawable_;
    GCRec gc_{};
    pgcPrivGC priv_{};
    RegionRec wholeDrawable_{};
};

// A pixmap in the layout of a screen (rows of width x bits per pixel / 8
// bytes), for the kit's software to draw the requests a driver drew on the
// board: its picture is the reference the board's scan-out must equal.
class Pixmap {
public:
    Pixmap(ScreenPtr screen, int width, int height, int bitsPerPixel)
        : memory_(static_cast<size_t>(width) * height * bitsPerPixel / 8)
    {
        drawable_.type = DRAWABLE_PIXMAP;
        drawable_.depth = static_cast<uint8_t>(bitsPerPixel == 32 ? 24 : bitsPerPixel);
        drawable_.bitsPerPixel = static_cast<uint8_t>(bitsPerPixel);
        drawable_.width = static_cast<uint16_t>(width);
        drawable_.height = static_cast<uint16_t>(height);
        drawable_.pScreen = screen;
        drawable_.bits = memory_.data();
        drawable_.bytesPerLine = width * bitsPerPixel / 8;
    }
    Pixmap(const Pixmap &) = delete;
    Pixmap &operator=(const Pixmap &) = delete;

    DrawablePtr drawable() { return &drawable_; }
    std::vector<uint8_t> &memory() { return memory_; }
    // The pixels as the board shows them (the palette only counts at 8 bits).
    kitimage::RgbImage image(const kitimage::Palette &palette) { return kitimage::fromDrawable(&drawable_, palette); }

private:
    std::vector<uint8_t> memory_;
    DrawableRec drawable_{};
};

} // namespace kithost
