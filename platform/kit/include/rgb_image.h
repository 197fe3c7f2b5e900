// Pictures as a monitor sees them: 8-bit red, green and blue per pixel.
//
// A simulated board's scan-out (simhw::Board::scanOut) and the kit's software
// drawing (pixels of a drawable turned into colours by fromPixels, a cursor
// laid over them by composeCursor) both end in an RgbImage, so that a test
// or a host compares the two pixel by pixel. The colour conversions here are
// the ones the board's RAMDAC applies; both sides use them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ddxkit.h"

namespace __attribute__((visibility("default"))) kitimage {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

class RgbImage {
public:
    RgbImage() = default;
    RgbImage(int width, int height) : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    Rgb at(int x, int y) const
    {
        const uint8_t *p = &rgb_[index(x, y)];
        return {p[0], p[1], p[2]};
    }
    void set(int x, int y, Rgb colour)
    {
        uint8_t *p = &rgb_[index(x, y)];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }
    // Rows of width x 3 bytes, red first, top row first.
    const uint8_t *data() const { return rgb_.data(); }

private:
    size_t index(int x, int y) const { return (static_cast<size_t>(y) * width_ + x) * 3; }
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};

// The colours of an 8-bit screen's palette, 8 bits a component.
using Palette = std::array<Rgb, 256>;

// A component of n bits widened to 8, its top bits repeated below: 0x1F gives 0xFF.
constexpr uint8_t widen(uint32_t value, int bits)
{
    return static_cast<uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}
constexpr Rgb rgbOf565(uint32_t pixel)
{
    return {widen((pixel >> 11) & 0x1F, 5), widen((pixel >> 5) & 0x3F, 6), widen(pixel & 0x1F, 5)};
}
constexpr Rgb rgbOf555(uint32_t pixel)
{
    return {widen((pixel >> 10) & 0x1F, 5), widen((pixel >> 5) & 0x1F, 5), widen(pixel & 0x1F, 5)};
}
constexpr Rgb rgbOf888(uint32_t pixel)
{
    return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
}

// Pixels of a frame buffer or pixmap (rows of `pitch` bytes) as the board
// shows them: 8 bits through the palette, 16 bits as 5:6:5, 32 bits as 8:8:8.
RgbImage fromPixels(const uint8_t *bits, int pitch, int width, int height, int bitsPerPixel, const Palette &palette);
// The same for a drawable's memory (a pixmap, or a screen's frame buffer).
RgbImage fromDrawable(DrawablePtr drawable, const Palette &palette);

// An X cursor laid over the picture with its image's top-left corner at
// (x, y), as a hardware cursor of 5 bits a component shows it: mask bits
// show the foreground where the source bit is set and the background where
// it is clear; the rest stays as it is.
void composeCursor(RgbImage &image, const CursorRec &cursor, int x, int y);

// The number of pixels that differ; images of different sizes differ in
// every pixel of the larger one.
long differingPixels(const RgbImage &a, const RgbImage &b);
// "" when the images are equal, else what differs and where it starts.
std::string describeDifference(const RgbImage &a, const RgbImage &b);

} // namespace kitimage
