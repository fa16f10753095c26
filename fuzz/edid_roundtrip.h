// EDID timings through the mode computation and back: one timing of a
// monitor image, alone, on a programmable board whose range covers its
// clock, one byte per pixel, must come out of XcfgSetupScreen with the
// counts of the EDID. Header-only, for the fuzz harness and the tests.
#ifndef LUMENIX_FUZZ_EDID_ROUNDTRIP_H
#define LUMENIX_FUZZ_EDID_ROUNDTRIP_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../config/Xcfg.h"
#include "../config/vdif.h"
#include "../config/vdif_walk.h"
#include "../lumenix/edid.h"
#include "../tests/programmable_screen.h"

namespace lumenix::edid_roundtrip {

// A mode's counts, or a timing's as the mode should get them.
struct Counts {
    uint32_t clock = 0;
    uint32_t hTotal = 0, hBlankStart = 0, hBlank = 0, hSyncStart = 0, hSync = 0;
    uint32_t vTotal = 0, vBlankStart = 0, vBlank = 0, vSyncStart = 0, vSync = 0;
    uint32_t height = 0; // lines of a field for an interlaced timing
    bool interlaced = false, hPositive = false, vPositive = false;

    // How far the furthest count is from other's (the clock must be equal);
    // -1 when the flags differ.
    int64_t distance(const Counts &o) const
    {
        if (clock != o.clock || interlaced != o.interlaced || hPositive != o.hPositive ||
            vPositive != o.vPositive)
            return -1;
        const uint32_t a[] = {hTotal,      hBlankStart, hBlank,     hSyncStart, hSync, vTotal,
                              vBlankStart, vBlank,      vSyncStart, vSync,      height};
        const uint32_t b[] = {o.hTotal,      o.hBlankStart, o.hBlank,     o.hSyncStart, o.hSync, o.vTotal,
                              o.vBlankStart, o.vBlank,      o.vSyncStart, o.vSync,      o.height};
        int64_t d = 0;
        for (size_t i = 0; i < sizeof a / sizeof a[0]; ++i)
            d = std::max<int64_t>(d, a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
        return d;
    }

    std::string text() const
    {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%u kHz: %u %u %u %u %u  %u %u %u %u %u  height %u%s%s%s", clock,
                      hTotal, hBlankStart, hBlank, hSyncStart, hSync, vTotal, vBlankStart, vBlank, vSyncStart,
                      vSync, height, interlaced ? " interlaced" : "", hPositive ? " +h" : " -h",
                      vPositive ? " +v" : " -v");
        return buf;
    }
};

// The counts the EDID gives a timing.
inline Counts expected(const edid::Timing &t)
{
    Counts c;
    c.clock = t.clock;
    c.hTotal = t.hTotal();
    c.hBlankStart = t.hActive + t.hBorder;
    c.hBlank = t.hBlank();
    c.hSyncStart = t.hSyncStart();
    c.hSync = t.hSync;
    c.vTotal = t.vTotal();
    c.vBlankStart = t.vActive + t.vBorder;
    c.vBlank = t.vBlank();
    c.vSyncStart = t.vSyncStart();
    c.vSync = t.vSync;
    c.height = t.vActive;
    c.interlaced = t.interlaced;
    c.hPositive = t.hPositive;
    c.vPositive = t.vPositive;
    return c;
}

// Timing number index (from 0, in image order) of the image, set up alone
// by XcfgSetupScreen; false when it got no timing. The caller handles the
// log (the board line and any refusal go there).
inline bool roundTrip(const VDIFHeader *image, size_t index, Counts &out)
{
    std::vector<uint8_t> copy(reinterpret_cast<const uint8_t *>(image),
                              reinterpret_cast<const uint8_t *>(image) + image->fileLength);
    auto *h = reinterpret_cast<VDIFHeader *>(copy.data());
    // Every other timing loses its size, so only this one can match.
    vdif::Walk walk(h);
    size_t k = 0;
    VDIFTiming chosen{};
    bool found = false;
    for (VDIFLimits l; walk.nextLimits(l);)
        for (VDIFTiming t; walk.nextTiming(t); ++k) {
            if (k == index) {
                chosen = t;
                found = true;
            } else {
                const uint16_t zero = 0;
                std::memcpy(copy.data() + walk.offset() + offsetof(VDIFTiming, horPixel), &zero, 2);
            }
        }
    if (!found || walk.fault() || chosen.pixelClock == 0 || chosen.pixelClock > 0x7fffffff)
        return false;

    // Every limit of the board at its largest: only the EDID decides.
    ProgrammableScreen screen(1, static_cast<int32_t>(chosen.pixelClock), h, nullptr, nullptr);
    ScreenRec &s = screen.rec;
    s.maxPixelClock = 0x7fffffff;
    s.maxHorTotal = 0x7fffffff;
    s.maxVerTotal = 0x7fffffff;
    s.flags = XCFG_FLAG_INTERLACE | XCFG_FLAG_SYNCONGREEN;
    char name[] = "edid";
    ModeRec m{};
    m.name = name;
    m.width = chosen.horPixel;
    m.height = chosen.verPixel;
    m.next = m.prev = &m;
    s.modes = &m;
    if (XcfgSetupScreen(&s, 0, 0) != 1)
        return false;
    out.clock = m.clock;
    out.hTotal = m.hTotal;
    out.hBlankStart = m.hBlankStart;
    out.hBlank = m.hBlank;
    out.hSyncStart = m.hSyncStart;
    out.hSync = m.hSync;
    out.vTotal = m.vTotal;
    out.vBlankStart = m.vBlankStart;
    out.vBlank = m.vBlank;
    out.vSyncStart = m.vSyncStart;
    out.vSync = m.vSync;
    out.height = m.height;
    out.interlaced = m.scanType == 1;
    out.hPositive = m.horSyncPolarity == 1;
    out.vPositive = m.verSyncPolarity == 1;
    return true;
}

// Above 1 GHz a pixel lasts less than the nanosecond times are rounded to.
inline int64_t allowedDistance(uint32_t clock)
{
    return clock < 1000000 ? 0 : 1;
}

} // namespace lumenix::edid_roundtrip

#endif
