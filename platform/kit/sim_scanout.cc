// The simulated board's scan-out: what its monitor would show.
#include <cstring>

#include "sim_board.h"

namespace simhw {

namespace {

constexpr uint32_t kGeneralControl = bar0::RAMDAC + 0x600;
constexpr uint32_t kDacAlternate565 = 0x00001000; // 16-bit pixels are 5:6:5, else 5:5:5
constexpr uint32_t kDac8Bit = 0x00100000;         // palette components are 8 bits, else 6
constexpr int kCursorSize = 32;
constexpr uint16_t kCursorOpaque = 0x8000;

int bitOf(uint8_t value, int n) { return (value >> n) & 1; }

} // namespace

Board::ScanLayout Board::scanLayout() const
{
    ScanLayout layout;
    layout.width = (crtc_[0x01] + 1) * 8;
    const int displayEnd = crtc_[0x12] | bitOf(crtc_[0x07], 1) << 8 | bitOf(crtc_[0x07], 6) << 9 |
                           bitOf(crtc_[0x25], 1) << 10;
    layout.height = displayEnd + 1;
    // Start address in 32-bit words (CR0C, CR0D and the low nibble of CR19),
    // then the byte pan of attribute register 0x13.
    const uint32_t startWords = uint32_t{crtc_[0x0D]} | uint32_t{crtc_[0x0C]} << 8 | uint32_t(crtc_[0x19] & 0x0F) << 16;
    layout.start = startWords * 4 + ((attr_[0x13] >> 1) & 3);
    // Line pitch in 8-byte units: CR13 and bits 8-10 in the top bits of CR19.
    layout.pitch = (uint32_t{crtc_[0x13]} | uint32_t(crtc_[0x19] >> 5) << 8) * 8;
    static constexpr int kPixelBytes[4] = {0, 1, 2, 4};
    layout.bytesPerPixel = kPixelBytes[crtc_[0x28] & 3];
    return layout;
}

kitimage::RgbImage Board::scanOut() const
{
    const ScanLayout layout = scanLayout();
    kitimage::RgbImage image(layout.width, layout.height);
    if (!layout.bytesPerPixel || screenOff() || !attr_video_on_) return image;

    const uint32_t control = reg(kGeneralControl);
    kitimage::Palette palette;
    for (int i = 0; i < 256; ++i) {
        auto component = [&](int c) {
            const uint8_t value = palette_[i * 3 + c];
            return (control & kDac8Bit) ? value : kitimage::widen(value & 0x3F, 6);
        };
        palette[i] = {component(0), component(1), component(2)};
    }
    const uint64_t bpp = static_cast<uint64_t>(layout.bytesPerPixel);
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const uint64_t at = layout.start + uint64_t{layout.pitch} * static_cast<uint64_t>(y) + bpp * static_cast<uint64_t>(x);
            if (at + bpp > vram_.size()) continue; // beyond video memory the monitor sees black
            uint32_t pixel = 0;
            std::memcpy(&pixel, vram_.data() + at, bpp);
            kitimage::Rgb colour;
            if (bpp == 1) colour = palette[pixel & dac_mask_];
            else if (bpp == 2) colour = (control & kDacAlternate565) ? kitimage::rgbOf565(pixel) : kitimage::rgbOf555(pixel);
            else colour = kitimage::rgbOf888(pixel);
            image.set(x, y, colour);
        }

    if (cursorShown())
        for (int row = 0; row < kCursorSize; ++row)
            for (int column = 0; column < kCursorSize; ++column) {
                const uint16_t pixel = cursorPixel(column, row);
                const int x = cursorX() + column, y = cursorY() + row;
                if ((pixel & kCursorOpaque) && image.contains(x, y)) image.set(x, y, kitimage::rgbOf555(pixel));
            }
    return image;
}

} // namespace simhw
