// The simulated board's 2D engine: the objects bound to the eight FIFO
// subchannels and the drawing their methods trigger in video memory.
//
// A write to a subchannel's offset 0 binds it to the object whose handle the
// instance memory's hash table names; the object's context gives its class
// and colour format. Drawing happens when the method completing an operation
// arrives (a blit's size, a rectangle's size, each glyph data word), clipped
// by the clip object and bounds-checked against video memory. Fills and
// blits work a whole span at a time; glyphs pixel by pixel as their bits
// arrive. A method to a subchannel no object is bound to is driver misuse.
#pragma once

#include <cstdint>

namespace __attribute__((visibility("default"))) simhw {

class Board;

class Engine {
public:
    explicit Engine(Board &board) : board_(board) {}
    void method(uint32_t subchannel, uint32_t offset, uint32_t value);
    // The engine's reset: raster operation copy, no clip, a solid pattern.
    void reset() { state_ = DrawingState{}; }
    // A FIFO reset: every subchannel unbound.
    void unbindAll();
    // A write to the engine's own registers (PGRAPH offset): the raster
    // operation and the pattern can be loaded there directly.
    void graphRegister(uint32_t offset, uint32_t value);

private:
    struct Object {
        uint32_t handle = 0, objectClass = 0, colourFormat = 0;
        bool bound = false;
    };
    struct DrawingState {
        uint32_t rop = 0xCC;
        int32_t clipX = 0, clipY = 0, clipW = 0x7FFF, clipH = 0x7FFF;
        uint32_t patternColour[2] = {~0u, ~0u}, patternBits[2] = {~0u, ~0u};
    };
    struct Glyph {
        bool opaque = false;
        int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
        uint32_t foreground = 0, background = 0;
        uint32_t sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
        int32_t x = 0, y = 0;
        uint32_t wordsSeen = 0;
        bool outsideNoted = false;
    };
    struct Area {
        int32_t x0, y0, x1, y1; // x1, y1 exclusive
    };
    struct Surface {
        uint32_t offset, pitch; // bytes
    };

    void bind(uint32_t subchannel, uint32_t handle);
    void gdiMethod(const Object &object, uint32_t offset, uint32_t value);
    void glyphMethod(const Object &object, uint32_t offset, uint32_t value, bool opaque);
    void glyphData(const Object &object, uint32_t word);
    // The part of a box inside the clip and the surface; a box reaching beyond
    // video memory is noted as misuse.
    Area drawableArea(const Object &object, int32_t x, int32_t y, int32_t w, int32_t h);
    void fill(const Object &object, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    void blit(const Object &object, uint32_t sizeWord);
    // The raster operation over one row of an area inside video memory, the
    // source pixel of column x given by source(x).
    template <typename Source>
    void drawRow(const Object &object, const Area &area, int32_t y, Source source);
    uint32_t patternAt(int32_t x, int32_t y) const;
    bool insideClip(int32_t x, int32_t y) const;
    Surface surfaceOf(const Object &object) const;
    bool pixelAddress(const Object &object, int32_t x, int32_t y, uint32_t *byteOffset) const;
    // False when the pixel lies outside video memory (nothing is written).
    bool drawPixel(const Object &object, int32_t x, int32_t y, uint32_t source);

    Board &board_;
    Object objects_[8];
    DrawingState state_;
    uint32_t blitSource_ = 0, blitDestination_ = 0;
    uint32_t rectColour_ = 0, rectTopLeft_ = 0;
    Glyph glyph_;
};

} // namespace simhw
