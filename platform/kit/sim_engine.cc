#include "sim_engine.h"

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

int32_t low16(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
int32_t high16(uint32_t word) { return static_cast<int16_t>(word >> 16); }

// The three-operand raster operation, bit by bit: bit (P << 2 | S << 1 | D) of the code.
uint32_t rop3(uint32_t code, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t result = 0;
    for (uint32_t term = 0; term < 8; ++term)
        if (code & (1u << term))
            result |= ((term & 4) ? p : ~p) & ((term & 2) ? s : ~s) & ((term & 1) ? d : ~d);
    return result;
}

uint32_t bytesPerPixel(uint32_t colourFormat) { return ((colourFormat >> 8) & 0xF) >= 0xD ? 4 : 1; }

} // namespace

void Engine::method(uint32_t subchannel, uint32_t offset, uint32_t value)
{
    if (offset == 0) { bind(subchannel, value); return; }
    const Object &object = objects_[subchannel];
    switch (object.objectClass) {
    case kClassRop:
        if (offset == 0x300) rop_ = value & 0xFF;
        return;
    case kClassClip:
        if (offset == 0x300) { clipX_ = low16(value); clipY_ = high16(value); }
        if (offset == 0x304) { clipW_ = low16(value); clipH_ = high16(value); }
        return;
    case kClassPattern:
        if (offset >= 0x310 && offset <= 0x314) patternColour_[(offset - 0x310) / 4] = value;
        if (offset >= 0x318 && offset <= 0x31C) patternBits_[(offset - 0x318) / 4] = value;
        return;
    case kClassBlit:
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

void Engine::bind(uint32_t subchannel, uint32_t handle)
{
    const uint32_t pramin = bar0::PRAMIN;
    for (uint32_t entry = 0; entry < kHashBytes; entry += 8) {
        if (board_.reg(pramin + entry) != handle) continue;
        uint32_t context = board_.reg(pramin + entry + 4);
        uint32_t at = (context & 0xFFFF) * 16 - kInstanceBase;
        objects_[subchannel] = {handle, board_.reg(pramin + at) & 0xFF, board_.reg(pramin + at + 4)};
        return;
    }
    objects_[subchannel] = {};
    char what[80];
    std::snprintf(what, sizeof what, "subchannel %u bound to handle 0x%08X missing from the hash table", subchannel, handle);
    board_.noteMisuse(what);
}

void Engine::gdiMethod(const Object &object, uint32_t offset, uint32_t value)
{
    if (offset == 0x3FC) { rectColour_ = value; return; }
    if (offset == 0x400) { rectTopLeft_ = value; return; }
    if (offset == 0x404) {
        fill(object, high16(rectTopLeft_), low16(rectTopLeft_), high16(value), low16(value), rectColour_);
        return;
    }
    if (offset >= 0xFE8 && offset <= 0x1000) glyphMethod(object, offset - 0xFE8, value, false);
    if (offset >= 0x13E4 && offset <= 0x1400) glyphMethod(object, offset - 0x13E4, value, true);
}

// Glyph methods by offset from the first (clip top-left); the opaque set has
// a background word where the transparent set goes on with its colour.
void Engine::glyphMethod(const Object &object, uint32_t relative, uint32_t value, bool opaque)
{
    if (opaque && relative == 0x08) { glyph_.background = value; return; }
    if (opaque && relative > 0x08) relative -= 4;
    switch (relative) {
    case 0x00: glyph_.opaque = opaque; glyph_.clipLeft = low16(value); glyph_.clipTop = high16(value); return;
    case 0x04: glyph_.clipRight = low16(value); glyph_.clipBottom = high16(value); return;
    case 0x08: glyph_.foreground = value; return;
    case 0x0C: glyph_.sourceWidth = value & 0xFFFF; glyph_.sourceHeight = value >> 16; return;
    case 0x10: glyph_.width = value & 0xFFFF; glyph_.height = value >> 16; return;
    case 0x14: glyph_.x = low16(value); glyph_.y = high16(value); glyph_.wordsSeen = 0; return;
    case 0x18: glyphData(object, value); return;
    default: return;
    }
}

// One data word of the glyph's 1-bit image, rows of sourceWidth bits packed
// from bit 0 on; pixels beyond the glyph's own width and height are not drawn.
void Engine::glyphData(const Object &object, uint32_t word)
{
    Glyph &g = glyph_;
    if (!g.sourceWidth) { board_.noteMisuse("glyph data before its source size"); return; }
    const uint64_t first = uint64_t{g.wordsSeen++} * 32;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        uint64_t index = first + bit;
        uint32_t row = static_cast<uint32_t>(index / g.sourceWidth), column = static_cast<uint32_t>(index % g.sourceWidth);
        if (row >= g.height || column >= g.width) continue;
        int32_t x = g.x + static_cast<int32_t>(column), y = g.y + static_cast<int32_t>(row);
        if (x < g.clipLeft || x >= g.clipRight || y < g.clipTop || y >= g.clipBottom) continue;
        if ((word >> bit) & 1) drawPixel(object, x, y, g.foreground);
        else if (g.opaque) drawPixel(object, x, y, g.background);
    }
}

void Engine::fill(const Object &object, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
{
    outsideNoted_ = false;
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column) drawPixel(object, x + column, y + row, colour);
}

void Engine::blit(const Object &object, uint32_t sizeWord)
{
    outsideNoted_ = false;
    const int32_t sx = low16(blitSource_), sy = high16(blitSource_);
    const int32_t dx = low16(blitDestination_), dy = high16(blitDestination_);
    const int32_t w = low16(sizeWord), h = high16(sizeWord);
    if (w <= 0 || h <= 0) return;
    // The whole source is read before any destination pixel changes, so overlapping copies come out right.
    std::vector<uint32_t> source(static_cast<size_t>(w) * h);
    const uint32_t bpp = bytesPerPixel(object.colourFormat);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column) {
            uint32_t at = 0, pixel = 0;
            if (pixelAddress(object, sx + column, sy + row, &at)) std::memcpy(&pixel, board_.vram() + at, bpp);
            source[static_cast<size_t>(row) * w + column] = pixel;
        }
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column)
            drawPixel(object, dx + column, dy + row, source[static_cast<size_t>(row) * w + column]);
}

uint32_t Engine::patternAt(int32_t x, int32_t y) const
{
    uint32_t index = static_cast<uint32_t>((y & 7) * 8 + (x & 7));
    bool set = (patternBits_[index / 32] >> (index % 32)) & 1;
    return patternColour_[set ? 1 : 0];
}

bool Engine::insideClip(int32_t x, int32_t y) const
{
    return x >= clipX_ && x < clipX_ + clipW_ && y >= clipY_ && y < clipY_ + clipH_;
}

bool Engine::pixelAddress(const Object &object, int32_t x, int32_t y, uint32_t *byteOffset)
{
    const bool geforce3 = board_.config().deviceId >= 0x0200 && board_.config().deviceId <= 0x0203;
    const uint32_t surface = bar0::PGRAPH + (geforce3 ? 0x820 : 0x640);
    const uint32_t pitchRegister = bar0::PGRAPH + (geforce3 ? 0x850 : 0x670);
    const uint64_t bpp = bytesPerPixel(object.colourFormat);
    const uint64_t at = uint64_t{board_.reg(surface)} + uint64_t{board_.reg(pitchRegister)} * static_cast<uint64_t>(y) +
                        static_cast<uint64_t>(x) * bpp;
    if (x < 0 || y < 0 || at + bpp > board_.vramSize()) {
        if (!outsideNoted_) board_.noteMisuse("engine access outside video memory");
        outsideNoted_ = true;
        return false;
    }
    *byteOffset = static_cast<uint32_t>(at);
    return true;
}

void Engine::drawPixel(const Object &object, int32_t x, int32_t y, uint32_t source)
{
    uint32_t at = 0;
    if (!insideClip(x, y) || !pixelAddress(object, x, y, &at)) return;
    const uint32_t bpp = bytesPerPixel(object.colourFormat);
    uint32_t destination = 0;
    std::memcpy(&destination, board_.vram() + at, bpp);
    uint32_t result = rop3(rop_, patternAt(x, y), source, destination);
    std::memcpy(board_.vram() + at, &result, bpp);
}

} // namespace simhw
