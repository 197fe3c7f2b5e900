// Cost of the NVIDIA driver's mode computations and of a whole mode set on the
// simulated board. Measures only.
#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        board.clearWrites();
        nvSetGraphics(kithost::screen(0), &ddxInfo[0]->mode);
    }
    state.counters["writes"] = static_cast<double>(board.writes().size());
    kithost::reset();
}
BENCHMARK(BM_SetGraphics);

} // namespace

BENCHMARK_MAIN();
