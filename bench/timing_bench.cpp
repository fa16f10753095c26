// Mode timing and clock derivation: a screen of four modes against monitors
// with many timings, and a clock table of many positions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "lumenix/services.h"
#include "tests/programmable_screen.h"

namespace {

// A monitor image of one limits block holding count timings; every size of
// the screen's ring is among them several times, at rising refresh rates.
std::vector<uint8_t> monitorImage(int count)
{
    // The first four sizes are the modes BM_SetupScreen asks for; 1152x864 matches none of them,
    // so one timing in five is there only to be passed over.
    const uint16_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1152, 864}};
    std::vector<uint8_t> image(sizeof(VDIFHeader) + sizeof(VDIFLimits) + sizeof(VDIFTiming) * count);
    VDIFHeader h{};
    h.fileLength = static_cast<uint32_t>(image.size());
    h.numberOperationalLimits = 1;
    h.offsetOperationalLimits = sizeof(VDIFHeader);
    h.offsetStringTable = h.fileLength;
    std::memcpy(image.data(), &h, sizeof h);
    VDIFLimits l{};
    l.sectionLength = sizeof l;
    l.sectionTag = VDIF_TAG_LIMITS;
    l.numberPreadjustedTimings = static_cast<uint32_t>(count);
    // Unlike sectionLength, this distance takes in the timings packed behind the block, so it
    // leads to the end of the image.
    l.offsetNextLimits = static_cast<uint32_t>(sizeof l + sizeof(VDIFTiming) * count);
    std::memcpy(image.data() + sizeof h, &l, sizeof l);
    for (int i = 0; i < count; ++i) {
        const uint16_t w = sizes[i % 5][0], v = sizes[i % 5][1];
        // Clocks run from 25000 to 124500 in steps of 500 and repeat after 200 timings, while the
        // refresh rate below keeps rising.
        const uint32_t clock = 25000 + 500 * static_cast<uint32_t>(i % 200);
        VDIFTiming t{};
        t.sectionLength = sizeof t;
        t.sectionTag = VDIF_TAG_TIMING;
        t.horPixel = w;
        t.verPixel = v;
        t.characterWidth = 8;
        t.pixelClock = clock;
        t.verFrequency = 56000 + 100 * static_cast<uint32_t>(i);
        // Nanoseconds per pixel with the clock in kHz: 25000 gives 40, so a 640 pixel line has
        // 25600 addressable out of 33280 in total.
        const double ns = 1000000.0 / clock;
        t.horTotalTime = static_cast<uint32_t>(w * 1.3 * ns);
        t.horAddrTime = static_cast<uint16_t>(w * ns);
        t.horBlankStart = t.horAddrTime;
        t.horBlankTime = static_cast<uint16_t>(w * 0.3 * ns);
        t.horSyncStart = static_cast<uint16_t>(w * 1.05 * ns);
        t.horSyncTime = static_cast<uint16_t>(w * 0.1 * ns);
        // Vertical times are in microseconds, hence the line time over 1000: 33280 becomes 33.28,
        // and 480 lines take 15974. The 16-bit fields bound the clocks: 1280x1024 first comes at i
        // = 3 with clock 26500, where verSyncStart is about 64942, just under 65535. A lower
        // starting clock or a larger size could overflow them.
        const double line = t.horTotalTime / 1000.0;
        t.verTotalTime = static_cast<uint32_t>(v * 1.04 * line);
        t.verAddrTime = static_cast<uint16_t>(v * line);
        t.verBlankStart = t.verAddrTime;
        t.verBlankTime = static_cast<uint16_t>(v * 0.04 * line);
        t.verSyncStart = static_cast<uint16_t>(v * 1.01 * line);
        t.verSyncTime = static_cast<uint16_t>(3 * line);
        std::memcpy(image.data() + sizeof h + sizeof l + sizeof t * i, &t, sizeof t);
    }
    return image;
}

void BM_SetupScreen(benchmark::State &state)
{
    lumenix::LogCapture log; // the board line of every run
    std::vector<uint8_t> image = monitorImage(static_cast<int>(state.range(0)));
    const uint16_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    ModeRec modes[4];
    for (auto _ : state) {
        // The set-up writes timings into the modes, so each pass starts from a new screen and a
        // rebuilt ring, and their cost is measured too. The screen points into image, which must
        // outlive it.
        ProgrammableScreen screen(25000, 135000, reinterpret_cast<VDIFHeader *>(image.data()), "bench", "CHIP");
        ScreenRec &s = screen.rec;
        s.flags = 0;
        for (int i = 0; i < 4; ++i) {
            modes[i] = ModeRec{};
            modes[i].width = sizes[i][0];
            modes[i].height = sizes[i][1];
            // Adding 3 modulo 4 steps back by one without going negative: mode 0 has 1 as next and
            // 3 as prev.
            modes[i].next = &modes[(i + 1) % 4];
            modes[i].prev = &modes[(i + 3) % 4];
        }
        s.modes = &modes[0];
        benchmark::DoNotOptimize(XcfgSetupScreen(&s, 0, 0));
        log.clear();
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_SetupScreen)->Arg(16)->Arg(256)->Arg(4096);

void BM_CalculateClocks(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<uint32_t> durations;
    // Distinct, rising durations; position 0, at 1000000, is the known one, paired with clock
    // 25175 below.
    for (int i = 0; i < count; ++i)
        durations.push_back(static_cast<uint32_t>(1000000 + 37 * i * i));
    for (auto _ : state) {
        // A zeroed record holds no clock table, so each pass starts without an earlier one.
        ScreenRec s{};
        XcfgCalculateClocks(&s, count, durations.data(), 0, 25175);
        benchmark::DoNotOptimize(s.clocks);
        Xfree(s.clocks);
    }
}
BENCHMARK(BM_CalculateClocks)->Arg(16)->Arg(64)->Arg(256);

} // namespace

BENCHMARK_MAIN();
