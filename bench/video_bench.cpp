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
#include "tests/vdif_image.h"

namespace {

constexpr int kSizes = 30;
constexpr int kTimingsPerSize = 10;

struct Hardware {
    std::vector<XQASize> sizes;
    std::vector<int32_t> clocks = {0, 600000};
    XQAVisual visual{};
    XQABoard board{};
    vdif_image::Image monitor{nullptr, &std::free};
    ModeRec mode{};
    ScreenRec screen{};

    Hardware()
    {
        for (int i = 0; i < kSizes; ++i)
            sizes.push_back({static_cast<int16_t>(640 + 64 * i), static_cast<int16_t>(480 + 36 * i)});
        vdif_image::Block block{};
        block.limits.sectionLength = sizeof(VDIFLimits);
        block.limits.sectionTag = VDIF_TAG_LIMITS;
        for (int n = 0; n < kTimingsPerSize; ++n)
            for (const XQASize &s : sizes) {
                VDIFTiming t{};
                t.sectionLength = sizeof t;
                t.sectionTag = VDIF_TAG_TIMING;
                t.horPixel = static_cast<uint16_t>(s.width);
                t.verPixel = static_cast<uint16_t>(s.height);
                t.characterWidth = 8;
                // Rising clocks: the larger sizes' last timings lie above the
                // visual's ceiling, so both verdicts are reached.
                t.pixelClock = static_cast<uint32_t>(25000 + 1500 * (s.width / 64) + 4000 * n);
                t.horTotalTime = 20000;
                t.verTotalTime = 16000;
                t.verFrequency = static_cast<uint32_t>(56000 + 2000 * n);
                block.timings.push_back(t);
            }
        monitor = vdif_image::build({block});

        visual.bitsPerPixel = 32;
        visual.numberOfColors = 16777216;
        visual.maxPixelClock = 90000;
        visual.numResolutions = kSizes;
        visual.resolutions = sizes.data();
        visual.numDesktops = kSizes;
        visual.desktops = sizes.data();
        board.numClocks = 0;
        board.clocks = clocks.data();
        board.maxHorTotal = 65535;
        board.maxVerTotal = 65535;
        board.numVisuals = 1;
        board.visuals = &visual;

        mode.width = 1024;
        mode.height = 768;
        mode.next = mode.prev = &mode;
        screen.modes = &mode;
        screen.numberOfColors = 16777216;
        ddxInfo.numScreens = 1;
        ddxInfo.screens[0] = &screen;
        cboard.info = &board;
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
