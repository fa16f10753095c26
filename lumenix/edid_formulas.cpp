// Timings that an EDID names by size and refresh rate alone: VESA GTF
// (Generalized Timing Formula), written from VESA's public formula, and VESA CVT
// (Coordinated Video Timings) through libxcvt.
#include <cmath>
#include <cstdlib>

#include <libxcvt/libxcvt.h>

#include "edid.h"

namespace lumenix::edid {
namespace {

// The formula's rounding: to the nearest integer, halves away from zero.
double rnd(double v)
{
    return std::round(v);
}

struct Curve {
    double c, m, k, j;
};

constexpr Curve kDefaultCurve = {40, 600, 128, 20};
constexpr double kCellGranularity = 8;
constexpr double kMinPorch = 1; // lines
constexpr double kVSyncLines = 3;
constexpr double kHSyncPercent = 8;
constexpr double kMinVSyncBackPorch = 550; // microseconds

} // namespace

bool gtfTiming(uint32_t width, uint32_t height, double rate, const Range &range, Timing &out)
{
    if (width == 0 || height == 0 || !(rate > 0))
        return false;
    const double hPixels = rnd(width / kCellGranularity) * kCellGranularity;
    const double vLines = height;
    // The line period that gives the rate with the lines the sync and back
    // porch take at the minimum of 550 microseconds.
    const double hPeriodEstimate = (1 / rate - kMinVSyncBackPorch / 1000000) / (vLines + kMinPorch) * 1000000;
    const double vSyncBackPorch = rnd(kMinVSyncBackPorch / hPeriodEstimate);
    const double totalLines = vLines + vSyncBackPorch + kMinPorch;
    const double rateEstimate = 1 / hPeriodEstimate / totalLines * 1000000;
    const double hPeriod = hPeriodEstimate / (rate / rateEstimate); // microseconds
    // A secondary curve takes over from its start frequency on.
    Curve curve = kDefaultCurve;
    if (range.present && range.kind == 2 && 1000 / hPeriod >= range.gtfStart)
        curve = {range.gtfC, range.gtfM, range.gtfK, range.gtfJ};
    const double cPrime = (curve.c - curve.j) * curve.k / 256 + curve.j;
    const double mPrime = curve.k / 256 * curve.m;
    const double dutyCycle = cPrime - mPrime * hPeriod / 1000;
    const double hBlank =
        rnd(hPixels * dutyCycle / (100 - dutyCycle) / (2 * kCellGranularity)) * 2 * kCellGranularity;
    const double totalPixels = hPixels + hBlank;
    const double hSync = rnd(kHSyncPercent / 100 * totalPixels / kCellGranularity) * kCellGranularity;
    const double clock = rnd(totalPixels / hPeriod * 1000);
    // Far outside the sizes and rates the formula was made for, it gives a
    // negative blanking or porch.
    if (!(hPeriodEstimate > 0) || !(hBlank / 2 - hSync >= 0) || vSyncBackPorch < kVSyncLines ||
        !(clock >= 1 && clock <= 0xffffffffu))
        return false;

    Timing t;
    t.clock = static_cast<uint32_t>(clock);
    t.hActive = static_cast<uint32_t>(hPixels);
    t.hSync = static_cast<uint32_t>(hSync);
    t.hFront = static_cast<uint32_t>(hBlank / 2 - hSync);
    t.hBack = static_cast<uint32_t>(hBlank / 2);
    t.vActive = static_cast<uint32_t>(vLines);
    t.vFront = static_cast<uint32_t>(kMinPorch);
    t.vSync = static_cast<uint32_t>(kVSyncLines);
    t.vBack = static_cast<uint32_t>(vSyncBackPorch - kVSyncLines);
    // GTF syncs: negative horizontal, positive vertical.
    t.hPositive = false;
    t.vPositive = true;
    out = t;
    return true;
}

bool cvtTiming(uint32_t width, uint32_t height, double rate, bool reduced, Timing &out)
{
    libxcvt_mode_info *info = libxcvt_gen_mode_info(static_cast<int>(width), static_cast<int>(height),
                                                    static_cast<float>(rate), reduced, false);
    if (!info)
        return false;
    const bool sane = info->dot_clock > 0 && info->dot_clock <= 0xffffffffu && info->hdisplay > 0 &&
                      info->hdisplay <= info->hsync_start && info->hsync_start <= info->hsync_end &&
                      info->hsync_end <= info->htotal && info->vdisplay > 0 &&
                      info->vdisplay <= info->vsync_start && info->vsync_start <= info->vsync_end &&
                      info->vsync_end <= info->vtotal;
    if (sane) {
        Timing t;
        t.clock = static_cast<uint32_t>(info->dot_clock);
        t.hActive = info->hdisplay;
        t.hFront = info->hsync_start - info->hdisplay;
        t.hSync = info->hsync_end - info->hsync_start;
        t.hBack = info->htotal - info->hsync_end;
        t.vActive = info->vdisplay;
        t.vFront = info->vsync_start - info->vdisplay;
        t.vSync = info->vsync_end - info->vsync_start;
        t.vBack = info->vtotal - info->vsync_end;
        t.hPositive = info->mode_flags & LIBXCVT_MODE_FLAG_HSYNC_POSITIVE;
        t.vPositive = info->mode_flags & LIBXCVT_MODE_FLAG_VSYNC_POSITIVE;
        out = t;
    }
    std::free(info);
    return sane;
}

} // namespace lumenix::edid
