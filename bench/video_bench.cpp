// The video page's recompute, which runs on every key the page reads: a
// monitor of 300 timings over 30 sizes and a board whose visual lists those
// 30 sizes as resolutions and desktops, so that every size is judged by
// the mode predicate on every recompute.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "config/vdif.h"
#include "config/xqa.h"
#include "host/records.h"
#include "setup/sboard.h"
#include "setup/svideo.h"
#include "tests/programmable_board.h"
#include "tests/vdif_image.h"

namespace {

constexpr int kSizes = 30;
constexpr int kTimingsPerSize = 10;

// The 30 sizes, each 64 x 36 above the one before.
BoardVisual::Sizes sizeList()
{
    BoardVisual::Sizes sizes;
    for (int i = 0; i < kSizes; ++i)
        sizes.push_back({640 + 64 * i, 480 + 36 * i});
    return sizes;
}

struct Hardware {
    BoardVisual::Sizes sizes = sizeList();
    ProgrammableBoard board{{{16777216, sizes, sizes, 90000, 32}}};
    vdif_image::Image monitor{nullptr, &std::free};
    ModeRec mode{};
    ScreenRec screen{};

    Hardware()
    {
        vdif_image::Block block{};
        block.limits.sectionLength = sizeof(VDIFLimits);
        block.limits.sectionTag = VDIF_TAG_LIMITS;
        for (int n = 0; n < kTimingsPerSize; ++n)
            for (auto [width, height] : sizes) {
                VDIFTiming t{};
                t.sectionLength = sizeof t;
                t.sectionTag = VDIF_TAG_TIMING;
                t.horPixel = static_cast<uint16_t>(width);
                t.verPixel = static_cast<uint16_t>(height);
                t.characterWidth = 8;
                // Rising clocks: the larger sizes' last timings lie above the
                // visual's ceiling, so both verdicts are reached.
                t.pixelClock = static_cast<uint32_t>(25000 + 1500 * (width / 64) + 4000 * n);
                t.horTotalTime = 20000;
                t.verTotalTime = 16000;
                t.verFrequency = static_cast<uint32_t>(56000 + 2000 * n);
                block.timings.push_back(t);
            }
        monitor = vdif_image::build({block});
        board.clocks.programmable(0, 600000);

        mode.width = 1024;
        mode.height = 768;
        mode.next = mode.prev = &mode;
        screen.modes = &mode;
        screen.numberOfColors = 16777216;
        ddxInfo.numScreens = 1;
        ddxInfo.screens[0] = &screen;
        cboard.info = &board.rec;
        cmonitor.info = monitor.get();
        svreset();
        squeryvideo();
    }
};

// One key press of the page: the recompute it runs before drawing.
void BM_VideoRecompute300Timings30Sizes(benchmark::State &state)
{
    static Hardware hardware;
    for (auto _ : state) {
        svrecompute();
        benchmark::DoNotOptimize(svgrid().data());
    }
    state.counters["entries"] = static_cast<double>(svgrid().size());
}
BENCHMARK(BM_VideoRecompute300Timings30Sizes)->Unit(benchmark::kMicrosecond);

// What opening the page and accepting it run besides: the query from the
// screen and the write-back.
void BM_VideoQueryAndWriteBack(benchmark::State &state)
{
    static Hardware hardware;
    for (auto _ : state) {
        squeryvideo();
        svupdatecfg();
    }
}
BENCHMARK(BM_VideoQueryAndWriteBack)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
