/*
 * Simulates a drawing engine: method words sent to a subchannel either change drawing state or
 * draw directly into the board's video memory. method() finds the object bound to the subchannel
 * and dispatches on its class; raster operation, clip and pattern objects fill the shared state_,
 * under which the blit and GDI objects then draw. Rectangles and copies pass through
 * drawableArea() and drawRow(), glyphs go pixel by pixel through drawPixel(). Points, sizes and
 * colours are latched, so they have to arrive before the word that starts the drawing. Unknown
 * handles, unbound subchannels and accesses outside video memory are reported through
 * noteMisuse().
 */
#include "sim_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim_board.h"

namespace simhw {

namespace {

// Object classes of the contexts (low byte of their first word).
constexpr uint32_t kClassRop = 0x43, kClassClip = 0x19, kClassPattern = 0x18;
constexpr uint32_t kClassBlit = 0x5F, kClassGdi = 0x4B;

constexpr uint32_t kHashBytes = 0x1000; // hash entries at the start of instance memory
constexpr uint32_t kInstanceBase = 0x10000; // instance memory byte that PRAMIN's window starts at

// Both halves are sign-extended, so 0xFFFD reads as -3 and a rectangle may start left of or above
// the surface.
int32_t low16(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
int32_t high16(uint32_t word) { return static_cast<int16_t>(word >> 16); }

// The three-operand raster operation, bit by bit: bit (P << 2 | S << 1 | D) of the code.
uint32_t rop3(uint32_t code, uint32_t p, uint32_t s, uint32_t d)
{
    // Each set bit of the code adds one combination of P, S and D. Code 0xCC has bits 2, 3, 6 and
    // 7 set, exactly the terms with S = 1, so the result is s whatever p and d hold.
    uint32_t result = 0;
    for (uint32_t term = 0; term < 8; ++term)
        if (code & (1u << term))
            result |= ((term & 4) ? p : ~p) & ((term & 2) ? s : ~s) & ((term & 1) ? d : ~d);
    return result;
}

// The raster operation for one pattern value, as four masks picked by the
// source and destination bits: the work per pixel of a span.
struct RopForPattern {
    // The digits give the source and destination bit a mask answers for. For code 0x66 (xor) s0d1
    // and s1d0 are all ones and the other two are zero.
    uint32_t s0d0, s0d1, s1d0, s1d1;
    RopForPattern(uint32_t code, uint32_t p)
        : s0d0(rop3(code, p, 0, 0)), s0d1(rop3(code, p, 0, ~0u)), s1d0(rop3(code, p, ~0u, 0)), s1d1(rop3(code, p, ~0u, ~0u))
    {
    }
    uint32_t operator()(uint32_t s, uint32_t d) const
    {
        // For each bit position exactly one of the four terms can be non-zero, so this equals
        // rop3() for the stored pattern without its loop.
        return (~s & ~d & s0d0) | (~s & d & s0d1) | (s & ~d & s1d0) | (s & d & s1d1);
    }
};

// P is the top bit of the term number, so the high nibble holds the results for P = 1 and the low
// nibble those for P = 0. Equal nibbles, as in 0xCC or 0x66, mean that the pattern cannot matter;
// 0xF0 needs it. The code must fit in 8 bits, which the masking with 0xFF in method() and
// graphRegister() keeps.
bool usesPattern(uint32_t code) { return (code >> 4) != (code & 0xF); }

// Pixels of 1 and 2 bytes come back zero-extended. memcpy allows addresses that are not a multiple
// of the pixel size.
uint32_t loadPixel(const uint8_t *at, uint32_t bpp)
{
    if (bpp == 1) return *at;
    if (bpp == 2) { uint16_t v; std::memcpy(&v, at, 2); return v; }
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// Bits above the pixel size are dropped here, and they do occur: inverting the 8-bit pixel 0x0E
// yields 0xFFFFFFF1, of which 0xF1 is stored.
void storePixel(uint8_t *at, uint32_t bpp, uint32_t value)
{
    if (bpp == 1) *at = static_cast<uint8_t>(value);
    else if (bpp == 2) { const auto v = static_cast<uint16_t>(value); std::memcpy(at, &v, 2); }
    else std::memcpy(at, &value, 4);
}

// Bytes per pixel of a context's colour format (bits 8-11): 0xD and 0xE are
// 32-bit formats, 0xB and 0xC the 16-bit 5:6:5 ones, the rest 8-bit.
uint32_t bytesPerPixel(uint32_t colourFormat)
{
    // A format word of 0x302 gives format 3 and so one byte per pixel.
    const uint32_t format = (colourFormat >> 8) & 0xF;
    return format >= 0xD ? 4 : format >= 0xB ? 2 : 1;
}

} // namespace

// Offset 0 is handled before the check for a bound object, since it is the method that binds one.
void Engine::method(uint32_t subchannel, uint32_t offset, uint32_t value)
{
    if (offset == 0) { bind(subchannel, value); return; }
    if (offset == 0x10) return; // the free-space register, read-only
    const Object &object = objects_[subchannel];
    if (!object.bound) {
        char what[80];
        std::snprintf(what, sizeof what, "method 0x%X to unbound subchannel %u", offset, subchannel);
        board_.noteMisuse(what);
        return;
    }
    switch (object.objectClass) {
    case kClassRop:
        if (offset == 0x300) state_.rop = value & 0xFF;
        return;
    case kClassClip:
        // Clip words carry x and width in the low half, y and height in the high half. The
        // rectangle is kept as origin and size, not as two corners.
        if (offset == 0x300) { state_.clipX = low16(value); state_.clipY = high16(value); }
        if (offset == 0x304) { state_.clipW = low16(value); state_.clipH = high16(value); }
        return;
    case kClassPattern:
        if (offset >= 0x310 && offset <= 0x314) state_.patternColour[(offset - 0x310) / 4] = value;
        if (offset >= 0x318 && offset <= 0x31C) state_.patternBits[(offset - 0x318) / 4] = value;
        return;
    case kClassBlit:
        // The two points are only stored; the size word at 0x308 starts the copy. They stay
        // stored, so another size word copies between the same points again.
        if (offset == 0x300) blitSource_ = value;
        if (offset == 0x304) blitDestination_ = value;
        if (offset == 0x308) blit(object, value);
        return;
    case kClassGdi:
        gdiMethod(object, offset, value);
        return;
    default:
        return; // objects the simulation does not draw with keep their methods in the log only
    }
}

// Only the bindings go; state_ and the latched points and colours keep their values.
void Engine::unbindAll()
{
    for (Object &object : objects_) object = {};
}

// Pattern colours and bits at PGRAPH 0x800-0x80C, the raster operation at 0x814.
void Engine::graphRegister(uint32_t offset, uint32_t value)
{
    // These registers write the same state_ as the pattern and raster operation objects, so the
    // later write wins, whichever way it came.
    if (offset >= 0x800 && offset <= 0x804) state_.patternColour[(offset - 0x800) / 4] = value;
    if (offset >= 0x808 && offset <= 0x80C) state_.patternBits[(offset - 0x808) / 4] = value;
    if (offset == 0x814) state_.rop = value & 0xFF;
}

// Searches the hash table from its start without computing a hash, so the first entry with the
// handle wins. Class and colour format are copied at this moment: a context changed later takes
// effect only when its handle is bound again.
void Engine::bind(uint32_t subchannel, uint32_t handle)
{
    const uint32_t pramin = bar0::PRAMIN;
    for (uint32_t entry = 0; entry < kHashBytes; entry += 8) {
        if (board_.reg(pramin + entry) != handle) continue;
        uint32_t context = board_.reg(pramin + entry + 4);
        // The low 16 bits count 16-byte units of instance memory, and PRAMIN shows that memory
        // from kInstanceBase on. A value of 0x1142 gives 0x11420 - 0x10000 = 0x1420 within the
        // window.
        uint32_t at = (context & 0xFFFF) * 16 - kInstanceBase;
        objects_[subchannel] = {handle, board_.reg(pramin + at) & 0xFF, board_.reg(pramin + at + 4), true};
        return;
    }
    // A failed bind also drops the previous object, so later methods are reported instead of
    // reaching the old one.
    objects_[subchannel] = {};
    char what[80];
    std::snprintf(what, sizeof what, "subchannel %u bound to handle 0x%08X missing from the hash table", subchannel, handle);
    board_.noteMisuse(what);
}

void Engine::gdiMethod(const Object &object, uint32_t offset, uint32_t value)
{
    if (offset == 0x3FC) { rectColour_ = value; return; }
    if (offset == 0x400) { rectTopLeft_ = value; return; }
    // Rectangle words hold x and width in the high half and y and height in the low half, the
    // reverse of the clip, blit and glyph words. The colour and corner stay latched for further
    // rectangles.
    if (offset == 0x404) {
        fill(object, high16(rectTopLeft_), low16(rectTopLeft_), high16(value), low16(value), rectColour_);
        return;
    }
    // The transparent set spans 7 words and the opaque set 8; the extra one is the background
    // colour.
    if (offset >= 0xFE8 && offset <= 0x1000) glyphMethod(object, offset - 0xFE8, value, false);
    if (offset >= 0x13E4 && offset <= 0x1400) glyphMethod(object, offset - 0x13E4, value, true);
}

// Glyph methods by offset from the first (clip top-left); the opaque set has
// a background word where the transparent set goes on with its colour.
void Engine::glyphMethod(const Object &object, uint32_t relative, uint32_t value, bool opaque)
{
    if (opaque && relative == 0x08) { glyph_.background = value; return; }
    // Closes the gap left by the background word so that both sets share the cases below: opaque
    // 0x0C (method 0x13F0) becomes 0x08, the foreground.
    if (opaque && relative > 0x08) relative -= 4;
    switch (relative) {
    // Both sets share glyph_, and this first word alone decides whether clear bits are painted. It
    // holds for the following glyphs until another clip top-left arrives.
    case 0x00: glyph_.opaque = opaque; glyph_.clipLeft = low16(value); glyph_.clipTop = high16(value); return;
    case 0x04: glyph_.clipRight = low16(value); glyph_.clipBottom = high16(value); return;
    case 0x08: glyph_.foreground = value; return;
    case 0x0C: glyph_.sourceWidth = value & 0xFFFF; glyph_.sourceHeight = value >> 16; return;
    case 0x10: glyph_.width = value & 0xFFFF; glyph_.height = value >> 16; return;
    case 0x14:
        // The position comes last before the data: it restarts the bit count and allows one new
        // misuse report. A glyph sent without it would continue the image of the one before.
        glyph_.x = low16(value);
        glyph_.y = high16(value);
        glyph_.wordsSeen = 0;
        glyph_.outsideNoted = false;
        return;
    case 0x18: glyphData(object, value); return;
    default: return;
    }
}

// One data word of the glyph's 1-bit image, rows of sourceWidth bits packed
// from bit 0 on; pixels beyond the glyph's own width and height are not drawn.
void Engine::glyphData(const Object &object, uint32_t word)
{
    Glyph &g = glyph_;
    // A zero width would divide by zero below.
    if (!g.sourceWidth) { board_.noteMisuse("glyph data before its source size"); return; }
    // Widened before the multiplication so that the bit index does not wrap. With 8-bit rows a
    // word holds four of them, so the second word starts at bit 32, which is row 4.
    const uint64_t first = uint64_t{g.wordsSeen++} * 32;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        uint64_t index = first + bit;
        uint32_t row = static_cast<uint32_t>(index / g.sourceWidth), column = static_cast<uint32_t>(index % g.sourceWidth);
        if (row >= g.height || column >= g.width) continue;
        int32_t x = g.x + static_cast<int32_t>(column), y = g.y + static_cast<int32_t>(row);
        // The glyph's own clip, with right and bottom exclusive; drawPixel() applies the clip of
        // state_ on top of it.
        if (x < g.clipLeft || x >= g.clipRight || y < g.clipTop || y >= g.clipBottom) continue;
        bool set = (word >> bit) & 1;
        // outsideNoted is tested last, so pixels are still drawn after a report and only further
        // reports are held back.
        if ((set || g.opaque) && !drawPixel(object, x, y, set ? g.foreground : g.background) && !g.outsideNoted) {
            board_.noteMisuse("glyph drawn outside video memory");
            g.outsideNoted = true;
        }
    }
}

// Cuts the rectangle to the clip first, reports what then still leaves the surface, and clamps
// last. In this order an overhang that the clip removes is no misuse. x1 and y1 are exclusive, and
// an empty result has x1 <= x0 or y1 <= y0.
Engine::Area Engine::drawableArea(const Object &object, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const DrawingState &c = state_;
    Area area{std::max(x, c.clipX), std::max(y, c.clipY), std::min(x + w, c.clipX + c.clipW), std::min(y + h, c.clipY + c.clipH)};
    const Surface surface = surfaceOf(object);
    const int64_t bpp = bytesPerPixel(object.colourFormat);
    const int32_t columns = static_cast<int32_t>(surface.pitch / bpp);
    // Only whole lines count: 4096 bytes at pitch 64 give 64 rows. A zero pitch gives no rows
    // instead of a division by zero, and an offset beyond the memory gives none either, as the
    // subtraction is signed.
    const int32_t rows = surface.pitch ? static_cast<int32_t>((int64_t(board_.vramSize()) - surface.offset) / surface.pitch) : 0;
    if (area.x1 > area.x0 && area.y1 > area.y0 &&
        (area.x0 < 0 || area.y0 < 0 || area.x1 > columns || area.y1 > rows))
        board_.noteMisuse("engine access outside video memory");
    area = {std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, columns), std::min(area.y1, rows)};
    return area;
}

// Draws one line of an area; source maps a surface x to a source pixel. Nothing is bounds-checked
// here, so area and y must come from drawableArea().
template <typename Source>
void Engine::drawRow(const Object &object, const Area &area, int32_t y, Source source)
{
    const Surface surface = surfaceOf(object);
    const uint32_t bpp = bytesPerPixel(object.colourFormat);
    uint8_t *row = board_.vram() + surface.offset + uint64_t{surface.pitch} * static_cast<uint32_t>(y);
    if (!usesPattern(state_.rop)) {
        const RopForPattern rop(state_.rop, 0);
        for (int32_t x = area.x0; x < area.x1; ++x) {
            uint8_t *at = row + static_cast<uint32_t>(x) * bpp;
            storePixel(at, bpp, rop(source(x), loadPixel(at, bpp)));
        }
        return;
    }
    // The pattern repeats every 8 pixels: one operation for each of them.
    std::vector<RopForPattern> rops;
    // Within one line the pattern row is fixed, so eight prepared operations cover it. They are
    // picked by x & 7 of the surface, so the pattern does not shift with the rectangle's left
    // edge.
    for (int32_t column = 0; column < 8; ++column) rops.emplace_back(state_.rop, patternAt(column, y));
    for (int32_t x = area.x0; x < area.x1; ++x) {
        uint8_t *at = row + static_cast<uint32_t>(x) * bpp;
        storePixel(at, bpp, rops[static_cast<size_t>(x & 7)](source(x), loadPixel(at, bpp)));
    }
}

void Engine::fill(const Object &object, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
{
    const Area area = drawableArea(object, x, y, w, h);
    for (int32_t py = area.y0; py < area.y1; ++py) drawRow(object, area, py, [colour](int32_t) { return colour; });
}

void Engine::blit(const Object &object, uint32_t sizeWord)
{
    const int32_t dx = low16(blitDestination_), dy = high16(blitDestination_);
    // Adding the shift to a destination pixel gives its source pixel, so cutting the destination
    // cuts the source alike. Copying from (4, 4) to (6, 7) gives shifts of -2 and -3.
    const int32_t shiftX = low16(blitSource_) - dx, shiftY = high16(blitSource_) - dy;
    const Area area = drawableArea(object, dx, dy, low16(sizeWord), high16(sizeWord));
    // Must precede the allocation below, where a negative width or height would turn into a huge
    // size.
    if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
    // The whole source is read before any destination pixel changes, so
    // overlapping copies come out right; source pixels outside video memory read as 0.
    const int32_t w = area.x1 - area.x0;
    const uint32_t bpp = bytesPerPixel(object.colourFormat);
    std::vector<uint32_t> source(static_cast<size_t>(w) * (area.y1 - area.y0));
    bool outside = false;
    for (int32_t py = area.y0; py < area.y1; ++py) {
        uint32_t *line = &source[static_cast<size_t>(py - area.y0) * w];
        // Addresses rise with x, so when both ends of the row lie in video memory everything
        // between does too, and the row is read without further checks.
        uint32_t first = 0, last = 0;
        if (pixelAddress(object, area.x0 + shiftX, py + shiftY, &first) &&
            pixelAddress(object, area.x1 - 1 + shiftX, py + shiftY, &last)) {
            for (int32_t i = 0; i < w; ++i) line[i] = loadPixel(board_.vram() + first + static_cast<uint32_t>(i) * bpp, bpp);
            continue;
        }
        for (int32_t i = 0; i < w; ++i) {
            uint32_t at = 0;
            if (pixelAddress(object, area.x0 + i + shiftX, py + shiftY, &at)) line[i] = loadPixel(board_.vram() + at, bpp);
            else { line[i] = 0; outside = true; }
        }
    }
    if (outside) board_.noteMisuse("engine read outside video memory");
    for (int32_t py = area.y0; py < area.y1; ++py) {
        const uint32_t *line = &source[static_cast<size_t>(py - area.y0) * w];
        drawRow(object, area, py, [line, &area](int32_t x) { return line[x - area.x0]; });
    }
}

// Bit 0 is the top-left pixel, with 8 bits per row and four rows per word. Pixel (9, 10) falls on
// row 2, column 1, which is bit 17 of the first word.
uint32_t Engine::patternAt(int32_t x, int32_t y) const
{
    uint32_t index = static_cast<uint32_t>((y & 7) * 8 + (x & 7));
    bool set = (state_.patternBits[index / 32] >> (index % 32)) & 1;
    return state_.patternColour[set ? 1 : 0];
}

bool Engine::insideClip(int32_t x, int32_t y) const
{
    const DrawingState &c = state_;
    return x >= c.clipX && x < c.clipX + c.clipW && y >= c.clipY && y < c.clipY + c.clipH;
}

// Read from the registers on each call, so a new offset or pitch applies to the next drawing
// without rebinding. The device IDs in the range tested use a different register pair.
Engine::Surface Engine::surfaceOf(const Object &) const
{
    const bool geforce3 = board_.config().deviceId >= 0x0200 && board_.config().deviceId <= 0x0203;
    return {board_.reg(bar0::PGRAPH + (geforce3 ? 0x820 : 0x640)), board_.reg(bar0::PGRAPH + (geforce3 ? 0x850 : 0x670))};
}

// The byte of a pixel of the destination surface; false outside video memory.
bool Engine::pixelAddress(const Object &object, int32_t x, int32_t y, uint32_t *byteOffset) const
{
    const Surface surface = surfaceOf(object);
    const uint64_t bpp = bytesPerPixel(object.colourFormat);
    // Negative coordinates wrap here, which is well defined for unsigned values, and the sign
    // tests below reject them. The last byte of the pixel has to fit as well, hence at + bpp.
    const uint64_t at = uint64_t{surface.offset} + uint64_t{surface.pitch} * static_cast<uint64_t>(y) +
                        static_cast<uint64_t>(x) * bpp;
    if (x < 0 || y < 0 || at + bpp > board_.vramSize()) return false;
    *byteOffset = static_cast<uint32_t>(at);
    return true;
}

// Returns false only for a pixel outside video memory. A clipped pixel counts as success, so the
// clip test has to come first or glyphData() would report pixels that were never to be drawn.
bool Engine::drawPixel(const Object &object, int32_t x, int32_t y, uint32_t source)
{
    uint32_t at = 0;
    if (!insideClip(x, y)) return true;
    if (!pixelAddress(object, x, y, &at)) return false;
    const uint32_t bpp = bytesPerPixel(object.colourFormat);
    uint8_t *pixel = board_.vram() + at;
    storePixel(pixel, bpp, rop3(state_.rop, patternAt(x, y), source, loadPixel(pixel, bpp)));
    return true;
}

} // namespace simhw
