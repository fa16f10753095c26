// Mode timing: turns every requested resolution of a screen into CRT counts,
// choosing the monitor timing with the best refresh rate that the board's
// clocks, pixel clock ceiling and CRT totals can produce.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "../host/host.h"
#include "config_private.h"
#include "vdif.h"

namespace {

// Times are in ns (horizontal) and microseconds (vertical); every
// conversion to counts is done in 80-bit extended precision.
using Real = long double;

const char *text(const char *s) { return s ? s : ""; }

// "Rounded": add one half and truncate toward zero (-2.7 gives -2).
int64_t rounded(Real v) { return static_cast<int64_t>(v + 0.5L); }

// Horizontal values are rounded to the character cell: half a cell is added
// and the low bits are cleared. A cell of 0 stands for 8; a cell of 1 pixel
// needs no rounding at all (its mask would clear every bit).
int64_t cellRound(int64_t v, unsigned characterWidth)
{
    if (characterWidth == 1)
        return v;
    const int64_t half = characterWidth == 0 ? 4 : characterWidth / 2;
    return (v + half) & ~(2 * half - 1);
}

// The board's clocks as XcfgSetupScreen sees them. A table or range whose
// array is missing counts as no clock information.
struct Clocks {
    int32_t count = -1;              // -1 none, 0 programmable, n table
    const int32_t *values = nullptr; // count entries, or [min, max]
};

Clocks boardClocks(const ScreenRec &screen)
{
    Clocks c;
    if (screen.clocks && screen.numClocks >= 0) {
        c.count = screen.numClocks;
        c.values = screen.clocks;
    }
    return c;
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

struct ClockChoice {
    int64_t clock;
    int32_t index;
};

// The board clock that runs a wanted clock of f kHz: an equal table entry
// (the last of several), else the nearest within (f + 8) / 16 (the first of
// equally near ones); a programmable clock runs f, capped at its maximum.
std::optional<ClockChoice> chooseClock(const Clocks &clocks, int64_t f)
{
    if (clocks.count == 0) {
        const int64_t top = clocks.values[1];
        return ClockChoice{f > top ? top : f, 1};
    }
    int32_t equal = -1;
    for (int32_t i = 0; i < clocks.count; ++i)
        if (clocks.values[i] == f)
            equal = i;
    if (equal >= 0)
        return ClockChoice{f, equal};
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
        return std::nullopt;
    return ClockChoice{clocks.values[best], best};
}

// Walks the blocks of a monitor image by their offsets and lengths, never
// reading outside the image: a block that does not lie wholly inside
// fileLength, or whose length would not move on to the next block, ends the
// walk. Blocks are copied out, so an image need not be aligned.
class ImageWalk {
public:
    // An image too short for its own header has no blocks to walk.
    explicit ImageWalk(const VDIFHeader *image)
        : bytes_(reinterpret_cast<const uint8_t *>(image))
    {
        uint32_t length;
        std::memcpy(&length, bytes_ + offsetof(VDIFHeader, fileLength), sizeof length);
        if (length < sizeof(VDIFHeader))
            return;
        std::memcpy(&header_, image, sizeof header_);
        size_ = length;
    }

    // Calls fn(limits, offset) for every limits block.
    template <class Fn> void forEachLimits(Fn fn) const
    {
        uint64_t offset = header_.offsetOperationalLimits;
        for (uint32_t i = 0; i < header_.numberOperationalLimits; ++i) {
            VDIFLimits limits;
            if (!read(offset, limits))
                return;
            fn(limits, offset);
            if (limits.offsetNextLimits < sizeof(VDIFLimits))
                return;
            offset += limits.offsetNextLimits;
        }
    }

    // Calls fn(timing) for every timing block of the limits block at offset.
    template <class Fn> void forEachTiming(const VDIFLimits &limits, uint64_t offset, Fn fn) const
    {
        if (limits.sectionLength < sizeof(VDIFLimits))
            return;
        offset += limits.sectionLength;
        for (uint32_t i = 0; i < limits.numberPreadjustedTimings; ++i) {
            VDIFTiming timing;
            if (!read(offset, timing))
                return;
            fn(timing);
            if (timing.sectionLength < sizeof(VDIFTiming))
                return;
            offset += timing.sectionLength;
        }
    }

private:
    template <class Block> bool read(uint64_t offset, Block &block) const
    {
        if (offset > size_ || size_ - offset < sizeof(Block))
            return false;
        std::memcpy(&block, bytes_ + offset, sizeof(Block));
        return true;
    }

    const uint8_t *bytes_;
    VDIFHeader header_{};
    uint64_t size_ = 0;
};

uint32_t refreshRate(const VDIFTiming &t) { return t.scanType == 1 ? t.verFrequency >> 1 : t.verFrequency; }

struct Factors {
    int64_t clock = 1; // bytes clocked out per pixel
    int64_t total = 1; // bytes counted per pixel of the horizontal total
};

// Looks for the best timing of the monitor for one mode and writes it into
// the mode. Returns whether one was accepted; sizeSeen tells whether the
// monitor has a timing of the mode's size at all.
bool setupMode(ScreenRec &screen, ModeRec &mode, const ImageWalk &image, const Clocks &clocks,
               const Factors &factors, bool &sizeSeen)
{
    const unsigned w = mode.width;
    const unsigned h = mode.height;
    sizeSeen = false;
    std::optional<VDIFTiming> previous;

    image.forEachLimits([&](const VDIFLimits &limits, uint64_t offset) {
        if (limits.syncConfiguration == 3 && !(screen.flags & XCFG_FLAG_SYNCONGREEN))
            return;
        image.forEachTiming(limits, offset, [&](const VDIFTiming &t) {
            if (t.horPixel != w || t.verPixel != h)
                return;
            sizeSeen = true;
            if (t.pixelClock > static_cast<uint32_t>(screen.maxPixelClock))
                return;
            if (t.scanType == 1 && !(screen.flags & XCFG_FLAG_INTERLACE))
                return;
            // A timing without a clock or a line period is malformed: the
            // periods below would divide by zero.
            if (t.pixelClock == 0 || t.horTotalTime == 0)
                return;
            std::optional<ClockChoice> choice = chooseClock(clocks, t.pixelClock * factors.clock);
            if (!choice || choice->clock <= 0)
                return;
            const Real pixel = 1000000.0L / choice->clock * factors.clock; // ns per pixel
            const Real line = t.horTotalTime / 1000.0L;                    // microseconds
            if (static_cast<uint64_t>(rounded(t.horTotalTime / pixel) * factors.total) >
                static_cast<uint32_t>(screen.maxHorTotal))
                return;
            if (static_cast<uint64_t>(rounded(t.verTotalTime / line)) >
                static_cast<uint32_t>(screen.maxVerTotal))
                return;
            if (previous && refreshRate(*previous) > refreshRate(t))
                return;
            previous = t;

            mode.clockIndex = choice->index;
            mode.clock = static_cast<uint32_t>(choice->clock);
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

            auto pixels = [&](Real time) { return cellRound(rounded(time / pixel), t.characterWidth); };
            auto lines = [&](Real time) { return static_cast<uint16_t>(rounded(time / line)); };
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
        });
        if (screen.physicalWidth == 0 || screen.physicalHeight == 0) {
            if (limits.maxHorAddrLength > static_cast<uint16_t>(screen.physicalWidth))
                screen.physicalWidth = static_cast<int16_t>(limits.maxHorAddrLength);
            if (limits.maxVerAddrHeight > static_cast<uint16_t>(screen.physicalHeight))
                screen.physicalHeight = static_cast<int16_t>(limits.maxVerAddrHeight);
        }
    });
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

    Factors factors;
    if (screen->bitsPerPixel > 8) {
        const int64_t bytes = screen->bitsPerPixel >> 3;
        if (clockPerByte)
            factors.clock = bytes;
        if (horTotalPerByte)
            factors.total = bytes;
    }

    const int64_t ceiling = (106 * highestClock(clocks) / 100) / factors.clock;
    if (ceiling < screen->maxPixelClock)
        screen->maxPixelClock = static_cast<int32_t>(ceiling);

    ModeRec *first = screen->modes;
    if (!first)
        return 1;
    const ImageWalk image(screen->monitor);
    ModeRec *mode = first;
    do {
        bool sizeSeen = false;
        const bool accepted = setupMode(*screen, *mode, image, clocks, factors, sizeSeen);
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
