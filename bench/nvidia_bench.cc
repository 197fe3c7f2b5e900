// Cost of the NVIDIA driver's mode computations, of a whole mode set and of
// accelerated drawing on the simulated board. Measures only.
#include "figures.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kit_host.h"
#include "nvHW.h"
#include "nvState.h"

namespace {

void BM_CalcVClockSweep(benchmark::State &state)
{
    NvHwRec hw{};
    hw.crystalKHz = static_cast<uint32_t>(state.range(0));
    hw.maxVClockKHz = 350000;
    for (auto _ : state)
        for (uint32_t clock = 20000; clock <= 340000; clock += 1000) {
            uint32_t achieved, m, n, p;
            benchmark::DoNotOptimize(CalcVClock(&hw, clock, 0, &achieved, &m, &n, &p));
        }
}
BENCHMARK(BM_CalcVClockSweep)->Arg(13500)->Arg(14318);

template <void (*calculate)(const NvArbInputs *, NvArbResult *)>
void BM_ArbitrationSweep(benchmark::State &state)
{
    for (auto _ : state)
        for (int32_t pclk = 20000; pclk <= 340000; pclk += 4000) {
            NvArbInputs in{100000, 120000, pclk, 32, 2, 15, 64, 0};
            NvArbResult out;
            calculate(&in, &out);
            benchmark::DoNotOptimize(out);
        }
}
BENCHMARK(BM_ArbitrationSweep<nv4CalcArbitration>);
BENCHMARK(BM_ArbitrationSweep<nv10CalcArbitration>);

// One graphics mode set of a GeForce2 MX through the kit onto the simulated board.
void BM_SetGraphics(benchmark::State &state)
{
    kithost::reset();
    nvResetModuleState();
    simhw::Board &board = kithost::plugBoard(2);
    kithost::ScreenConfig screen;
    screen.bitsPerPixel = 32;
    kithost::configureScreen(0, screen);
    if (nvidiaProbe(ddxInfo[0], DDX_KIT_INTERFACE(1210)) != 1) {
        state.SkipWithError("probe declined");
        return;
    }
    ddxInfo[0]->bytesPerLine = screen.width * 4;
    ddxScreenIndex = AllocateScreenPrivateIndex(); // as the module's entry binds the screen to its record
    kithost::screen(0)->devPrivates[ddxScreenIndex] = ddxInfo[0];
    for (auto _ : state) {
        board.clearWrites();
        nvSetGraphics(kithost::screen(0), &ddxInfo[0]->mode);
    }
    state.counters["writes"] = static_cast<double>(board.writes().size());
    kithost::reset();
}
BENCHMARK(BM_SetGraphics);

// A screen brought up by the module's entry, and a window over it.
bool bringUpScreen(int bitsPerPixel, DrawableRec *window)
{
    kithost::reset();
    nvResetModuleState();
    kithost::plugBoard(2);
    kithost::ScreenConfig screen;
    screen.bitsPerPixel = bitsPerPixel;
    kithost::configureScreen(0, screen);
    noBanner = 1;
    if (QVTXnvidiaInit(0, kithost::screen(0), 0, nullptr) != 1) return false;
    *window = {DRAWABLE_WINDOW, static_cast<uint8_t>(bitsPerPixel == 32 ? 24 : bitsPerPixel), static_cast<uint8_t>(bitsPerPixel),
               0, 0, 1024, 768, kithost::screen(0), 1, nullptr, 0};
    return true;
}

// A hundred 32 x 32 solid boxes through the engine.
void BM_SolidBoxes(benchmark::State &state)
{
    DrawableRec window;
    if (!bringUpScreen(static_cast<int>(state.range(0)), &window)) {
        state.SkipWithError("screen not set up");
        return;
    }
    std::vector<BoxRec> boxes;
    for (int16_t i = 0; i < 100; ++i) boxes.push_back({int16_t(i * 8), int16_t(i * 4), int16_t(i * 8 + 32), int16_t(i * 4 + 32)});
    for (auto _ : state) {
        kithost::bus().boardAt(2)->clearWrites();
        nvDrawSolidBox(&window, static_cast<int>(boxes.size()), boxes.data(), GXxor, 0xFFFFFFFF, 0x5A);
    }
    kithost::reset();
}
BENCHMARK(BM_SolidBoxes)->Arg(8)->Arg(32);

// A full-screen solid fill and a full-screen overlapping copy at 1024 x 768:
// the simulated board's engine working on whole spans.
void BM_FullScreenFillAndCopy(benchmark::State &state)
{
    DrawableRec window;
    if (!bringUpScreen(static_cast<int>(state.range(0)), &window)) {
        state.SkipWithError("screen not set up");
        return;
    }
    BoxRec screen{0, 0, 1024, 768};
    BoxRec moved{8, 6, 1024, 768};
    DDXPointRec from{0, 0};
    for (auto _ : state) {
        kithost::bus().boardAt(2)->clearWrites();
        nvDrawSolidBox(&window, 1, &screen, GXcopy, 0xFFFFFFFF, 0x00336699);
        nvCopyArea(&window, &window, nullptr, 1, &from, &moved, GXcopy, 0xFFFFFFFF);
    }
    kithost::reset();
}
BENCHMARK(BM_FullScreenFillAndCopy)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The baseline of the one above: the same fill and overlapping copy done
// with memset and memmove on a plain 1024 x 768 frame, what the processor
// needs at the least.
void BM_FullScreenFillAndCopyInMemory(benchmark::State &state)
{
    const size_t pitch = 1024 * static_cast<size_t>(state.range(0)) / 8;
    std::vector<uint8_t> frame(pitch * 768);
    const size_t dx = 8 * static_cast<size_t>(state.range(0)) / 8;
    for (auto _ : state) {
        std::memset(frame.data(), 0x99, frame.size());
        for (size_t y = 767; y >= 6; --y) // bottom up: the copy moves down by 6 lines and right by 8 pixels
            std::memmove(&frame[y * pitch + dx], &frame[(y - 6) * pitch], pitch - dx);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FullScreenFillAndCopyInMemory)->Arg(32)->Unit(benchmark::kMillisecond)->Repetitions(5);

// An 80-column line of 6 x 13 terminal text with its background.
void BM_TerminalLine(benchmark::State &state)
{
    DrawableRec window;
    if (!bringUpScreen(8, &window)) {
        state.SkipWithError("screen not set up");
        return;
    }
    static const uint32_t rows[13] = {0x0C, 0x12, 0x21, 0x21, 0x3F, 0x21, 0x21, 0x21, 0, 0, 0, 0, 0};
    CharInfoRec glyph{{0, 6, 6, 10, 3, 0}, rows};
    FontRec font{};
    font.info = {10, 3, glyph.metrics, glyph.metrics, FONT_NO_OVERLAP | FONT_TERMINAL};
    std::vector<CharInfoPtr> line(80, &glyph);
    kithost::GC gc(&window);
    gc->font = &font;
    gc->fgPixel = 15;
    gc.validate(~0ul);
    for (auto _ : state) {
        kithost::bus().boardAt(2)->clearWrites();
        gc->ops->ImageGlyphBlt(&window, gc.get(), 0, 100, static_cast<unsigned>(line.size()), line.data(), nullptr);
    }
    kithost::reset();
}
BENCHMARK(BM_TerminalLine);

} // namespace

int main(int argc, char **argv)
{
    bench::run_figure(argc, argv, "BM_FullScreenFillAndCopy/32", "BM_FullScreenFillAndCopyInMemory/32",
                      [](double board, double memory) {
                          std::printf("simulated board: full-screen fill and copy at 1024x768x32 through the driver "
                                      "%.2f ms; the same in plain memory %.2f ms (medians of 5 repetitions in random "
                                      "turns); ratio %.1f (goal: under 50 ms)\n",
                                      board, memory, board / memory);
                      });
}
