// Mode timing: turns every requested resolution of a screen into CRT counts,
// choosing the monitor timing with the best refresh rate that the board's
// clocks, pixel clock ceiling and CRT totals can produce.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "../host/host.h"
#include "Xcfg_timing.h"
#include "config_private.h"
#include "vdif.h"
#include "vdif_walk.h"

namespace {

using namespace xcfg::timing;

const char *text(const char *s) { return s ? s : ""; }

// Horizontal values are rounded to the character cell: half a cell (w / 2,
// truncated) is added and the result rounded down to a multiple of the
// cell, toward minus infinity so that negative differences round as
// positive ones do. For a cell of a power of two that is adding half and
// clearing the low bits. A cell of 0 stands for 8; a cell of 1 pixel needs
// no rounding.
int64_t cellRound(int64_t v, unsigned characterWidth)
{
    if (characterWidth == 1)
        return v;
    const int64_t cell = characterWidth == 0 ? 8 : characterWidth;
    const int64_t n = v + cell / 2;
    int64_t cells = n / cell;
    if (n % cell < 0)
        --cells;
    return cells * cell;
}

void logBoardLine(const ScreenRec &screen, const Clocks &clocks)
{
    if (screen.ramdac && screen.ramdac[0])
        ErrorF("%s,%d: %s,%s (%dk", text(screen.driverName), screen.screenNumber,
               text(screen.graphicsChip), screen.ramdac, screen.videoMemory);
    else
        ErrorF("%s,%d: %s (%dk", text(screen.driverName), screen.screenNumber,
               text(screen.graphicsChip), screen.videoMemory);
    if (screen.physBase)
        ErrorF(" @%08x", static_cast<unsigned>(screen.physBase));
    if (clocks.count == 0) {
        ErrorF(", [%.3f - %.3fMHz])\n", clocks.values[0] / 1000.0, clocks.values[1] / 1000.0);
        return;
    }
    ErrorF(", [");
    for (int32_t i = 0; i < clocks.count; ++i)
        ErrorF(i ? ",%.3f" : "%.3f", clocks.values[i] / 1000.0);
    ErrorF("MHz])\n");
}

uint32_t refreshRate(const VDIFTiming &t) { return t.scanType == 1 ? t.verFrequency >> 1 : t.verFrequency; }

// Looks for the best timing of the monitor for one mode and writes it into
// the mode. Returns whether one was accepted; sizeSeen tells whether the
// monitor has a timing of the mode's size at all (outside blocks the board
// skips). The walk over the image stops at the first block it cannot step
// over safely: the blocks before it still count.
bool setupMode(ScreenRec &screen, ModeRec &mode, const Clocks &clocks, const Factors &factors,
               bool &sizeSeen)
{
    const unsigned w = mode.width;
    const unsigned h = mode.height;
    sizeSeen = false;
    std::optional<VDIFTiming> previous;

    vdif::Walk image(screen.monitor);
    for (VDIFLimits limits; image.nextLimits(limits);) {
        if (skipsBlock(screen, limits))
            continue;
        for (VDIFTiming t; image.nextTiming(t);) {
            const Examined e = examine(screen, clocks, factors, limits, t, w, h);
            if (e.failed == XCFG_MODE_NO_TIMING)
                continue;
            sizeSeen = true;
            if (e.failed != XCFG_MODE_OK)
                continue;
            if (previous && refreshRate(*previous) > refreshRate(t))
                continue;
            previous = t;

            mode.clockIndex = e.choice.index;
            mode.clock = static_cast<uint32_t>(e.choice.clock);
            mode.videoType = limits.videoType;
            mode.syncType = limits.syncType;
            mode.syncConfiguration = limits.syncConfiguration;
            mode.terminationResistance = limits.terminationResistance;
            mode.whiteLevel = limits.whiteLevel;
            mode.blackLevel = limits.blackLevel;
            mode.blankLevel = limits.blankLevel;
            mode.syncLevel = limits.syncLevel;
            mode.scanType = t.scanType;
            mode.horSyncPolarity = t.horSyncPolarity;
            mode.verSyncPolarity = t.verSyncPolarity;

            auto pixels = [&](Real time) { return cellRound(rounded(time / e.pixel), t.characterWidth); };
            auto lines = [&](Real time) { return static_cast<uint16_t>(rounded(time / e.line)); };
            mode.hTotal = static_cast<uint16_t>(pixels(t.horTotalTime));
            const int64_t blankStart = pixels(t.horBlankStart);
            mode.hBlankStart = static_cast<uint16_t>(blankStart > w ? blankStart : w);
            mode.hBlank = static_cast<uint16_t>(pixels(t.horBlankTime));
            mode.hSyncStart = static_cast<uint16_t>(
                w + pixels(static_cast<int32_t>(t.horSyncStart) - static_cast<int32_t>(t.horAddrTime)));
            mode.hSync = static_cast<uint16_t>(pixels(t.horSyncTime));
            mode.vTotal = lines(t.verTotalTime);
            mode.vBlankStart = lines(t.verBlankStart);
            mode.vBlank = lines(t.verBlankTime);
            mode.vSyncStart = lines(t.verSyncStart);
            mode.vSync = lines(t.verSyncTime);

            if (screen.physicalWidth == 0 || screen.physicalHeight == 0) {
                if (t.horAddrLength > static_cast<uint16_t>(screen.physicalWidth))
                    screen.physicalWidth = static_cast<int16_t>(t.horAddrLength);
                if (t.verAddrHeight > static_cast<uint16_t>(screen.physicalHeight))
                    screen.physicalHeight = static_cast<int16_t>(t.verAddrHeight);
            }
        }
        if (screen.physicalWidth == 0 || screen.physicalHeight == 0) {
            if (limits.maxHorAddrLength > static_cast<uint16_t>(screen.physicalWidth))
                screen.physicalWidth = static_cast<int16_t>(limits.maxHorAddrLength);
            if (limits.maxVerAddrHeight > static_cast<uint16_t>(screen.physicalHeight))
                screen.physicalHeight = static_cast<int16_t>(limits.maxVerAddrHeight);
        }
    }
    return previous.has_value();
}

} // namespace

int XcfgSetupScreen(ScreenRec *screen, int clockPerByte, int horTotalPerByte) noexcept
{
    if (!screen)
        return 0;
    const Clocks clocks = boardClocks(*screen);
    logBoardLine(*screen, clocks);
    if (!screen->monitor)
        return 1;

    const Factors factors = factorsFor(*screen, clockPerByte, horTotalPerByte);

    screen->maxPixelClock = loweredCeiling(*screen, clocks, factors);

    ModeRec *first = screen->modes;
    if (!first)
        return 1;
    ModeRec *mode = first;
    do {
        bool sizeSeen = false;
        const bool accepted = setupMode(*screen, *mode, clocks, factors, sizeSeen);
        if (!accepted) {
            if (sizeSeen)
                ErrorF("Hardware is unable to realize selected \"%s\" mode.\n", text(mode->name));
            else
                ErrorF("No such suitable \"%s\" mode in VDIF file.\n", text(mode->name));
            return 0;
        }
        if (mode->scanType == 1)
            mode->height = static_cast<uint16_t>(mode->height / 2);
        if (ddxDebug)
            ErrorF("%d: %d %d %d %d %d %d  -  %d %d %d %d %d %d\n", static_cast<int>(mode->clock),
                   mode->hTotal >> 3, mode->width >> 3, mode->hBlankStart >> 3, mode->hBlank >> 3,
                   mode->hSyncStart >> 3, mode->hSync >> 3, mode->vTotal, mode->height,
                   mode->vBlankStart, mode->vBlank, mode->vSyncStart, mode->vSync);
        mode = mode->next;
    } while (mode && mode != first);

    const int height = first->scanType == 1 ? first->height * 2 : first->height;
    screen->viewportX =
        static_cast<int16_t>(((screen->desktopWidth - first->width) / 2) & -screen->panAlignX);
    screen->viewportY =
        static_cast<int16_t>(((screen->desktopHeight - height) / 2) & -screen->panAlignY);
    return 1;
}

namespace {

// The status of the one timing t of limits block l, judged on a screen
// whose ceiling is already lowered.
Check timingStatus(const ScreenRec &lowered, const Clocks &clocks, const Factors &factors,
                   const VDIFLimits &l, const VDIFTiming &t, int width, int height)
{
    if (width < 0 || height < 0)
        return XCFG_MODE_NO_TIMING;
    return examine(lowered, clocks, factors, l, t, static_cast<unsigned>(width),
                   static_cast<unsigned>(height))
        .failed;
}

// The screen as the set-up judges it: its ceiling lowered.
ScreenRec loweredScreen(const ScreenRec &screen, const Clocks &clocks, const Factors &factors)
{
    ScreenRec lowered = screen;
    lowered.maxPixelClock = loweredCeiling(screen, clocks, factors);
    return lowered;
}

} // namespace

int XcfgModeStatus(const ScreenRec *screen, int width, int height, int clockPerByte,
                   int horTotalPerByte) noexcept
{
    if (!screen || !screen->monitor)
        return XCFG_MODE_NO_TIMING;
    const Clocks clocks = boardClocks(*screen);
    const Factors factors = factorsFor(*screen, clockPerByte, horTotalPerByte);
    const ScreenRec lowered = loweredScreen(*screen, clocks, factors);
    // The walk the set-up makes; any accepted timing will do, and of the
    // others the one that came nearest tells why.
    Check nearest = XCFG_MODE_NO_TIMING;
    vdif::Walk image(screen->monitor);
    for (VDIFLimits limits; image.nextLimits(limits);)
        for (VDIFTiming t; image.nextTiming(t);) {
            const Check c = timingStatus(lowered, clocks, factors, limits, t, width, height);
            if (c == XCFG_MODE_OK)
                return XCFG_MODE_OK;
            if (c > nearest)
                nearest = c;
        }
    return nearest;
}

int XcfgTimingStatus(const ScreenRec *screen, const VDIFLimits *limits, const VDIFTiming *timing,
                     int width, int height, int clockPerByte, int horTotalPerByte) noexcept
{
    if (!screen || !limits || !timing)
        return XCFG_MODE_NO_TIMING;
    const Clocks clocks = boardClocks(*screen);
    const Factors factors = factorsFor(*screen, clockPerByte, horTotalPerByte);
    return timingStatus(loweredScreen(*screen, clocks, factors), clocks, factors, *limits, *timing,
                        width, height);
}

const char *XcfgModeStatusText(int status) noexcept
{
    switch (status) {
    case XCFG_MODE_OK: return "accepted";
    case XCFG_MODE_NO_TIMING: return "no timing of this size";
    case XCFG_MODE_SYNC_ON_GREEN: return "sync on green not supported";
    case XCFG_MODE_CLOCK_HIGH: return "mode clock too high";
    case XCFG_MODE_INTERLACED: return "interlace not supported";
    case XCFG_MODE_MALFORMED: return "timing without clock or line time";
    case XCFG_MODE_NO_CLOCK: return "no board clock for the mode clock";
    case XCFG_MODE_HOR_TOTAL: return "horizontal total too large";
    case XCFG_MODE_VER_TOTAL: return "vertical total too large";
    }
    return "unknown status";
}
