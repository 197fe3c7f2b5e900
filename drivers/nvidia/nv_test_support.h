// Test support: a simulated GeForce or TNT board probed by the driver's own
// objects, and queries over the board's write log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "kit_host.h"
#include "nvHW.h"
#include "nvState.h"

namespace nvtest {

using simhw::RegWrite;
using simhw::Space;

inline std::vector<RegWrite> writesIn(const simhw::Board &board, Space space)
{
    std::vector<RegWrite> found;
    for (const RegWrite &w : board.writes())
        if (w.space == space) found.push_back(w);
    return found;
}

// Position of the first write equal to `wanted` at or after `from`; -1 if none.
inline long positionOf(const simhw::Board &board, RegWrite wanted, long from = 0)
{
    const auto &log = board.writes();
    auto found = std::find(log.begin() + std::min<long>(from, log.size()), log.end(), wanted);
    return found == log.end() ? -1 : found - log.begin();
}

inline std::optional<uint32_t> lastWrite(const simhw::Board &board, Space space, uint32_t reg)
{
    const auto &log = board.writes();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->space == space && it->reg == reg) return it->value;
    return std::nullopt;
}

inline RegWrite mmio(uint32_t offset, uint32_t value) { return {Space::Mmio, offset, value}; }

// A test on the simulated bus: it fails on any driver misuse the boards or
// the bus noted, unless the test took the notes it provoked (takeMisuse).
class BoardTest : public testing::Test {
protected:
    void TearDown() override
    {
        const std::vector<std::string> notes = kithost::bus().allMisuse();
        EXPECT_TRUE(notes.empty()) << notes.size() << " misuse notes, the first: " << notes.front();
        kithost::reset();
    }
};

// One board in slot 2 probed for screen 0, its write log cleared.
class ProbedBoard : public BoardTest {
protected:
    void probe(const simhw::BoardConfig &boardConfig = {}, const kithost::ScreenConfig &screenConfig = {})
    {
        kithost::reset();
        nvResetModuleState();
        board = &kithost::plugBoard(2, boardConfig);
        kithost::configureScreen(0, screenConfig);
        ASSERT_EQ(nvidiaProbe(ddxInfo[0], DDX_KIT_INTERFACE(1210)), 1);
        info = ddxInfo[0];
        hw = static_cast<NvHwRec *>(info->hwRec);
        screen = kithost::screen(0);
        bindScreen();
        info->bytesPerLine = screenConfig.width * screenConfig.bitsPerPixel / 8;
        board->clearWrites();
    }

    // As the module's entry does in each server generation: the screen's
    // private slot holds its kit record.
    void bindScreen()
    {
        ddxScreenIndex = AllocateScreenPrivateIndex();
        screen->devPrivates[ddxScreenIndex] = info;
    }

    simhw::Board *board = nullptr;
    ddxScreenInfoPtr info = nullptr;
    NvHwRec *hw = nullptr;
    ScreenPtr screen = nullptr;
};

inline long countWrites(const simhw::Board &board, uint32_t offset)
{
    long count = 0;
    for (const RegWrite &w : board.writes()) count += w.space == Space::Mmio && w.reg == offset;
    return count;
}

// Writes the driver sent to the engine's command FIFO.
inline long fifoWrites(const simhw::Board &board)
{
    long count = 0;
    for (const RegWrite &w : board.writes()) count += w.space == Space::Mmio && w.reg >= 0x800000 && w.reg < 0x810000;
    return count;
}

// BAR0 offsets of the FIFO objects the drawing uses.
constexpr uint32_t kRopObj = 0x800000, kPattObj = 0x804000, kBltObj = 0x808000, kBitmapObj = 0x80A000;

// The depth of a screen's drawables at its bits per pixel.
inline uint8_t depthOf(int bitsPerPixel) { return static_cast<uint8_t>(bitsPerPixel == 32 ? 24 : bitsPerPixel); }

// A fresh server with a 4 MB board of the device in slot 2 and screen 0 of the
// configuration (its video memory set to the board's) set up through the
// module's entry; NULL when the entry fails.
inline simhw::Board *startScreen(uint16_t deviceId, kithost::ScreenConfig screenConfig)
{
    kithost::reset();
    nvResetModuleState();
    simhw::BoardConfig boardConfig;
    boardConfig.deviceId = deviceId;
    boardConfig.vramBytes = 4u << 20;
    simhw::Board *board = &kithost::plugBoard(2, boardConfig);
    screenConfig.videoRamKB = 4096;
    kithost::configureScreen(0, screenConfig);
    noBanner = 1;
    return QVTXnvidiaInit(0, kithost::screen(0), 0, nullptr) == 1 ? board : nullptr;
}

// A screen set up through the module's entry on a simulated board, the kit's
// drawing operations for it, a window over its first kRows lines and a pixmap
// of the same layout: the driver draws into the window, the kit's software
// draws the same request into the pixmap, and the two must come out equal.
class AcceleratedScreen : public BoardTest {
protected:
    static constexpr int kRows = 64;

    void start(int bitsPerPixel, int width = 1024)
    {
        kithost::ScreenConfig screenConfig;
        screenConfig.width = width;
        screenConfig.bitsPerPixel = bitsPerPixel;
        board = startScreen(simhw::BoardConfig{}.deviceId, screenConfig);
        ASSERT_NE(board, nullptr);
        screen = kithost::screen(0);
        info = ddxInfo[0];
        hw = static_cast<NvHwRec *>(info->hwRec);
        pitch = info->bytesPerLine;
        const uint8_t depth = depthOf(bitsPerPixel);
        const auto bpp = static_cast<uint8_t>(bitsPerPixel);
        window = {DRAWABLE_WINDOW, depth, bpp, 0, 0, static_cast<uint16_t>(width), kRows, screen, 1, nullptr, 0};
        for (int i = 0; i < pitch * kRows; ++i) board->vram()[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        reference.assign(board->vram(), board->vram() + pitch * kRows);
        pixmap = {DRAWABLE_PIXMAP, depth, bpp, 0, 0, static_cast<uint16_t>(width), kRows, screen, 0, reference.data(), pitch};
        board->clearWrites();
    }

    uint32_t pixelAt(const uint8_t *memory, int x, int y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, memory + y * pitch + x * window.bitsPerPixel / 8, window.bitsPerPixel / 8);
        return value;
    }

    // The screen's first lines against the software rendering, in the planes
    // of the window's depth (the engine may write the padding byte of 24-bit pixels).
    void expectScreenIsReference() const
    {
        const uint32_t planes = pgcAllPlanes[window.depth];
        int differing = 0;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < window.width; ++x) {
                const uint32_t drawn = pixelAt(board->vram(), x, y) & planes;
                const uint32_t expected = pixelAt(reference.data(), x, y) & planes;
                if (drawn != expected && differing++ < 5)
                    ADD_FAILURE() << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x" << std::hex
                                  << drawn << ", the software drew 0x" << expected;
            }
        EXPECT_EQ(differing, 0);
    }

    void expectNoMisuse() const
    {
        EXPECT_TRUE(board->misuse().empty()) << board->misuse().front();
        EXPECT_TRUE(kithost::bus().misuse().empty()) << kithost::bus().misuse().front();
    }

    simhw::Board *board = nullptr;
    ScreenPtr screen = nullptr;
    ddxScreenInfoPtr info = nullptr;
    NvHwRec *hw = nullptr;
    int pitch = 0;
    DrawableRec window{}, pixmap{};
    std::vector<uint8_t> reference;
};

// A font of glyphs with given metrics and pseudo-random images.
struct TestFont {
    explicit TestFont(std::vector<xCharInfo> metrics, int ascent, int descent, uint32_t flags)
    {
        font.info.fontAscent = ascent;
        font.info.fontDescent = descent;
        font.info.flags = flags;
        uint32_t seed = 0x2545F491;
        for (const xCharInfo &m : metrics) {
            const int width = m.rightSideBearing - m.leftSideBearing, words = (width + 31) / 32;
            std::vector<uint32_t> image(static_cast<size_t>(std::max(0, words * (m.ascent + m.descent))));
            for (size_t i = 0; i < image.size(); ++i) {
                seed = seed * 1103515245 + 12345;
                const int bits = width - static_cast<int>(i % words) * 32;
                image[i] = (seed ^ seed >> 13) & (bits >= 32 ? ~0u : (1u << bits) - 1);
            }
            images.push_back(std::move(image));
            glyphs.push_back({m, nullptr});
            font.info.maxbounds.leftSideBearing = std::max(font.info.maxbounds.leftSideBearing, m.leftSideBearing);
            font.info.maxbounds.characterWidth = std::max(font.info.maxbounds.characterWidth, m.characterWidth);
        }
        for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i].bits = images[i].empty() ? nullptr : images[i].data();
    }
    // The glyphs of a text whose characters are glyph numbers ('0', '1', ...).
    std::vector<CharInfoPtr> text(const char *codes)
    {
        std::vector<CharInfoPtr> out;
        for (const char *c = codes; *c; ++c) out.push_back(&glyphs[static_cast<size_t>(*c - '0')]);
        return out;
    }
    FontRec font{};
    std::vector<std::vector<uint32_t>> images;
    std::vector<CharInfoRec> glyphs;
};

// An X cursor: bitmaps of the server's padded row width (whole 32-bit words).
struct TestCursor {
    TestCursor(int width, int height, uint16_t xhot = 0, uint16_t yhot = 0)
        : stride((width + 31) / 32 * 4), source(static_cast<size_t>(stride * height)), mask(source.size())
    {
        cursor.bits = {source.data(), mask.data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height), xhot, yhot};
        colours(0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0);
        cursor.refcnt = 1;
    }
    void colours(uint16_t fr, uint16_t fg, uint16_t fb, uint16_t br, uint16_t bg, uint16_t bb)
    {
        cursor.foreRed = fr, cursor.foreGreen = fg, cursor.foreBlue = fb;
        cursor.backRed = br, cursor.backGreen = bg, cursor.backBlue = bb;
    }
    void set(std::vector<uint8_t> &bitmap, int x, int y) { bitmap[y * stride + x / 8] |= static_cast<uint8_t>(1 << (x % 8)); }
    NvCursorImage *image() { return static_cast<NvCursorImage *>(cursor.devPriv[0]); }

    int stride;
    std::vector<uint8_t> source, mask;
    CursorRec cursor{};
};

} // namespace nvtest
