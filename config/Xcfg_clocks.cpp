// Clock tables from measurements: a driver measures, for every clock
// position of its board, a value inversely proportional to the position's
// frequency; one known frequency turns them all into kHz, snapped to the
// standard pixel clocks where they are close to one.
#include <cstdint>
#include <cstdlib>

#include "../host/host.h"
#include "config_private.h"
#include "xqa.h"

namespace {

// The standard pixel clocks in kHz.
constexpr int32_t kRefFrequencies[] = {
    25175,  28322,  31500,  32000,  32500,  36000,  40000,  44900,  50000,
    56640,  57270,  63000,  63960,  65000,  72000,  75000,  77000,  77250,
    77500,  80000,  88000,  90000,  92400,  95000,  98000,  99000,  100000,
    102000, 108000, 110000, 118800, 120000, 126000, 130000, 135000,
};
static_assert(sizeof kRefFrequencies / sizeof kRefFrequencies[0] == 35);

// Positions at 14 MHz or slower cannot drive a display.
constexpr int32_t kSlowest = 14000;

// The frequency of a position measured at duration, derived from the known
// position; 0 when it cannot be derived (a zero duration, or a quotient that
// does not fit a signed 32-bit number).
int32_t derive(uint32_t knownClock, uint32_t knownDuration, uint32_t duration)
{
    if (duration == 0)
        return 0;
    const long double f = static_cast<long double>(knownClock) * knownDuration / duration;
    if (f >= 2147483648.0L)
        return 0;
    return static_cast<int32_t>(f);
}

// Snaps f to the nearest standard clock (the later of two equally near) when
// it lies within 1 %, else rounds it to 10 kHz.
int32_t snap(int32_t f)
{
    int64_t best = f;
    int32_t nearest = -1;
    for (int32_t ref : kRefFrequencies) {
        int64_t d = static_cast<int64_t>(f) - ref;
        if (d < 0)
            d = -d;
        if (d <= best) {
            best = d;
            nearest = ref;
        }
    }
    if (nearest >= 0 && best <= f / 100)
        return nearest;
    return static_cast<int32_t>((static_cast<int64_t>(f) + 5) / 10 * 10);
}

// The tables this derivation gave to screens, each with its screen. Only
// such a table, still hanging in its own screen, is freed when a new one
// replaces it: a board's table, a driver's own (static or allocated) and a
// table handed on to another screen are never this derivation's to free.
struct OwnedTable {
    const ScreenRec *screen;
    int32_t *clocks;
};
OwnedTable *ownedTables = nullptr;
int nownedTables = 0;

// The entry of screen, added (with no table yet) when it has none; null
// when memory runs out.
OwnedTable *ownedTableOf(const ScreenRec *screen)
{
    for (int i = 0; i < nownedTables; ++i)
        if (ownedTables[i].screen == screen)
            return &ownedTables[i];
    void *grown = Xrealloc(ownedTables, (nownedTables + 1) * sizeof(OwnedTable));
    if (!grown)
        return nullptr;
    ownedTables = static_cast<OwnedTable *>(grown);
    ownedTables[nownedTables] = {screen, nullptr};
    return &ownedTables[nownedTables++];
}

} // namespace

void xcfgReleaseClocks(ScreenRec *screen)
{
    for (int i = 0; i < nownedTables; ++i) {
        if (ownedTables[i].screen != screen)
            continue;
        if (ownedTables[i].clocks && ownedTables[i].clocks == screen->clocks)
            Xfree(screen->clocks);
        screen->clocks = nullptr;
        ownedTables[i] = ownedTables[--nownedTables];
        break;
    }
    if (nownedTables == 0) {
        Xfree(ownedTables);
        ownedTables = nullptr;
    }
}

void XcfgCalculateClocks(ScreenRec *screen, int count, const uint32_t *durations, int knownIndex,
                         uint32_t knownClock) noexcept
{
    if (!screen)
        return;
    // Without positions, or without a known one among them, nothing can be
    // derived; the screen keeps the clocks it has.
    if (count <= 0 || !durations || knownIndex < 0 || knownIndex >= count) {
        ErrorF("Cannot derive %d clocks from known clock position %d.\n", count, knownIndex);
        return;
    }
    OwnedTable *owned = ownedTableOf(screen);
    if (!owned)
        return;
    auto *clocks = static_cast<int32_t *>(Xalloc(sizeof(int32_t) * static_cast<unsigned long>(count)));
    if (!clocks)
        return;

    for (int i = 0; i < count; ++i) {
        if (i == knownIndex) {
            clocks[i] = static_cast<int32_t>(knownClock);
            continue;
        }
        const int32_t f = derive(knownClock, durations[knownIndex], durations[i]);
        clocks[i] = f <= kSlowest ? 0 : snap(f);
    }

    // A position that repeats an earlier one's clock is of no use.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (clocks[j] == clocks[i])
                clocks[j] = 0;

    // Boards whose clock select decodes fewer bits than were probed show
    // their table again in the upper half; the table ends with the first
    // half that differs from the one above it.
    int32_t numClocks = count;
    for (int half = count / 2; half > 2; half /= 2) {
        bool differs = false;
        for (int k = 0; k < half && !differs; ++k)
            differs = clocks[k] != clocks[half + k];
        if (differs) {
            numClocks = 2 * half;
            break;
        }
    }

    // The board check guards against a remembered address that the host
    // has since freed and given to the board's table.
    const int32_t *boardTable = screen->board ? screen->board->clocks : nullptr;
    if (owned->clocks && owned->clocks == screen->clocks && screen->clocks != boardTable)
        Xfree(screen->clocks);
    owned->clocks = clocks;
    screen->clocks = clocks;
    screen->numClocks = numClocks;
}
