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

// The highest clock the board can generate, in kHz; 0 without clocks.
int64_t highestClock(const Clocks &clocks)
{
    if (clocks.count == 0)
        return clocks.values[1];
    int64_t m = 0;
    for (int32_t i = 0; i < clocks.count; ++i)
        if (i == 0 || clocks.values[i] > m)
            m = clocks.values[i];
    return clocks.count > 0 ? m : 0;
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
            if (e.failed == Check::Size)
                continue;
            sizeSeen = true;
            if (e.failed != Check::Passed)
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

    // Both ceilings are compared as unsigned numbers: a visual whose ceiling
    // could not be read (-1) has none of its own, and the board's stands.
    const int64_t ceiling = (106 * highestClock(clocks) / 100) / factors.clock;
    if (static_cast<uint32_t>(ceiling) < static_cast<uint32_t>(screen->maxPixelClock))
        screen->maxPixelClock = static_cast<int32_t>(ceiling);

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
