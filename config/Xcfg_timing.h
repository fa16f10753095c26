// The checks a monitor timing must pass before XcfgSetupScreen runs a mode
// with it, in the order it applies them, with the board clock they choose.
// Header-only and without state, like the word tables: the mode timing
// runs the checks, and whoever explains why a mode got no timing (the
// reference host's check) runs the very same ones.
#ifndef LUMENIX_CONFIG_XCFG_TIMING_H
#define LUMENIX_CONFIG_XCFG_TIMING_H

#include <cstdint>

#include "../host/records.h"
#include "Xcfg.h"
#include "vdif.h"

namespace xcfg::timing {

// Times are in ns (horizontal) and microseconds (vertical); every
// conversion to counts is done in 80-bit extended precision.
using Real = long double;

// "Rounded": add one half and truncate toward zero (-2.7 gives -2).
inline int64_t rounded(Real v) { return static_cast<int64_t>(v + 0.5L); }

// The board's clocks as the mode timing sees them. A table or range whose
// array is missing counts as no clock information.
struct Clocks {
    int32_t count = -1;              // -1 none, 0 programmable, n table
    const int32_t *values = nullptr; // count entries, or [min, max]
};

inline Clocks boardClocks(const ScreenRec &screen)
{
    Clocks c;
    if (screen.clocks && screen.numClocks >= 0) {
        c.count = screen.numClocks;
        c.values = screen.clocks;
    }
    return c;
}

struct Factors {
    int64_t clock = 1; // bytes clocked out per pixel
    int64_t total = 1; // bytes counted per pixel of the horizontal total
};

// In formats of more than 8 bits per pixel a board may clock out, or count
// in its horizontal total, every byte of a pixel.
inline Factors factorsFor(const ScreenRec &screen, int clockPerByte, int horTotalPerByte)
{
    Factors f;
    if (screen.bitsPerPixel > 8) {
        const int64_t bytes = screen.bitsPerPixel >> 3;
        if (clockPerByte)
            f.clock = bytes;
        if (horTotalPerByte)
            f.total = bytes;
    }
    return f;
}

// The highest clock the board can generate, in kHz; 0 without clocks.
inline int64_t highestClock(const Clocks &clocks)
{
    if (clocks.count == 0)
        return clocks.values[1];
    int64_t m = 0;
    for (int32_t i = 0; i < clocks.count; ++i)
        if (i == 0 || clocks.values[i] > m)
            m = clocks.values[i];
    return clocks.count > 0 ? m : 0;
}

// The pixel clock ceiling of the screen once lowered to 106 % of its
// highest clock (divided by the clock factor). Both are compared as
// unsigned numbers: a visual whose ceiling could not be read (-1) has none
// of its own, and the board's stands. Lowering twice changes nothing.
inline int32_t loweredCeiling(const ScreenRec &screen, const Clocks &clocks, const Factors &factors)
{
    const int64_t ceiling = (106 * highestClock(clocks) / 100) / factors.clock;
    if (static_cast<uint32_t>(ceiling) < static_cast<uint32_t>(screen.maxPixelClock))
        return static_cast<int32_t>(ceiling);
    return screen.maxPixelClock;
}

struct ClockChoice {
    int64_t clock = 0;
    int32_t index = -1;
};

// The board clock that runs a wanted clock of f kHz: an equal table entry
// (the last of several), else the nearest within (f + 8) / 16 (the first of
// equally near ones); a programmable clock runs f, capped at its maximum.
// Returns false when no clock will do.
inline bool chooseClock(const Clocks &clocks, int64_t f, ClockChoice &choice)
{
    if (clocks.count < 0)
        return false;
    if (clocks.count == 0) {
        const int64_t top = clocks.values[1];
        choice = {f > top ? top : f, 1};
        return true;
    }
    int32_t equal = -1;
    for (int32_t i = 0; i < clocks.count; ++i)
        if (clocks.values[i] == f)
            equal = i;
    if (equal >= 0) {
        choice = {f, equal};
        return true;
    }
    const int64_t tolerance = (f + 8) / 16;
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (int32_t i = 0; i < clocks.count; ++i) {
        int64_t d = f - clocks.values[i];
        if (d < 0)
            d = -d;
        if (d <= tolerance && (best < 0 || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 0)
        return false;
    choice = {clocks.values[best], best};
    return true;
}

// The checks and what a timing may fail, in the order they are applied:
// the exported status of the mode predicate (Xcfg.h), one enumeration for
// the mode timing, the setup tool's page and the host's explanations.
using Check = XcfgModeResult;

// What the checks found for one timing; the values are those computed up to
// the check that failed.
struct Examined {
    Check failed = XCFG_MODE_OK;
    int64_t wanted = 0;  // pixel clock times the clock factor, kHz
    ClockChoice choice;  // the board clock
    Real pixel = 0;      // ns per pixel
    Real line = 0;       // microseconds per line
    int64_t hTotal = 0;  // pixels per line times the total factor
    int64_t vTotal = 0;  // lines per frame (field)
};

// Whether the timings of a limits block are out of the question for the
// screen's board as a whole.
inline bool skipsBlock(const ScreenRec &screen, const VDIFLimits &limits)
{
    return limits.syncConfiguration == 3 && !(screen.flags & XCFG_FLAG_SYNCONGREEN);
}

// Examines timing t of limits block l for a mode of width x height on the
// screen, whose maxPixelClock is already the lowered ceiling.
inline Examined examine(const ScreenRec &screen, const Clocks &clocks, const Factors &factors,
                        const VDIFLimits &l, const VDIFTiming &t, unsigned width, unsigned height)
{
    Examined e;
    auto fail = [&](Check c) {
        e.failed = c;
        return e;
    };
    if (t.horPixel != width || t.verPixel != height)
        return fail(XCFG_MODE_NO_TIMING);
    if (skipsBlock(screen, l))
        return fail(XCFG_MODE_SYNC_ON_GREEN);
    if (t.pixelClock > static_cast<uint32_t>(screen.maxPixelClock))
        return fail(XCFG_MODE_CLOCK_HIGH);
    if (t.scanType == 1 && !(screen.flags & XCFG_FLAG_INTERLACE))
        return fail(XCFG_MODE_INTERLACED);
    if (t.pixelClock == 0 || t.horTotalTime == 0)
        return fail(XCFG_MODE_MALFORMED);
    e.wanted = static_cast<int64_t>(t.pixelClock) * factors.clock;
    // A chosen clock of 0 kHz or less gives no pixel period at all.
    if (!chooseClock(clocks, e.wanted, e.choice) || e.choice.clock <= 0)
        return fail(XCFG_MODE_NO_CLOCK);
    e.pixel = 1000000.0L / e.choice.clock * factors.clock;
    e.line = t.horTotalTime / 1000.0L;
    e.hTotal = rounded(t.horTotalTime / e.pixel) * factors.total;
    e.vTotal = rounded(t.verTotalTime / e.line);
    if (static_cast<uint64_t>(e.hTotal) > static_cast<uint32_t>(screen.maxHorTotal))
        return fail(XCFG_MODE_HOR_TOTAL);
    if (static_cast<uint64_t>(e.vTotal) > static_cast<uint32_t>(screen.maxVerTotal))
        return fail(XCFG_MODE_VER_TOTAL);
    return e;
}

} // namespace xcfg::timing

#endif
