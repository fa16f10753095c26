// Binding a board description to a screen: the board's capabilities and the
// visual of the screen's colour depth go into the screen record; and undoing
// a binding that found no visual.
#include <cstdint>

#include "../host/host.h"
#include "config_private.h"
#include "xqa.h"

namespace {

// The depth whose colour count is given: the index of its lowest set bit,
// -1 for no colours.
int depthOf(uint32_t colors)
{
    return colors ? __builtin_ctz(colors) : -1;
}

void setFlag(ScreenRec *screen, uint8_t flag, bool on)
{
    if (on)
        screen->flags |= flag;
    else
        screen->flags &= static_cast<uint8_t>(~flag);
}

} // namespace

int XcfgXQA(ScreenRec *screen, const char *path) noexcept
{
    XQABoard *board = XQAQuery(path);
    if (!board) {
        ErrorF("Failed to open XQA file \"%s\".\n", path);
        return 0;
    }

    // The screen shares the board's strings and clock array.
    screen->board = board;
    screen->vendor = board->vendor;
    screen->boardName = board->board;
    screen->graphicsChip = board->graphicsChip;
    screen->ramdac = board->ramdac;
    screen->clockChip = board->clockChip;
    screen->videoMemory = board->videoMemory;
    screen->winAAttributes = board->winAAttributes;
    screen->winBAttributes = board->winBAttributes;
    screen->winGranularity = board->winGranularity;
    screen->winSize = board->winSize;
    screen->winABase = board->winABase;
    screen->winBBase = board->winBBase;
    screen->memoryClock = board->memoryClock;
    screen->numClocks = board->numClocks;
    screen->clocks = board->clocks;
    screen->maxHorTotal = board->maxHorTotal;
    screen->maxVerTotal = board->maxVerTotal;
    setFlag(screen, XCFG_FLAG_INTERLACE, board->flags & XQA_INTERLACED);
    setFlag(screen, XCFG_FLAG_SYNCONGREEN, board->flags & XQA_SYNCONGREEN);
    setFlag(screen, XCFG_FLAG_COMPOSITESYNC, board->flags & XQA_COMPOSITESYNC);

    // A frame buffer address from the configuration wins over the board's.
    if (screen->physBase == 0)
        screen->physBase = board->physBase;

    for (int32_t i = 0; i < board->numVisuals; ++i) {
        const XQAVisual &v = board->visuals[i];
        if (v.numberOfColors != screen->numberOfColors)
            continue;
        screen->bitsPerPixel = v.bitsPerPixel;
        screen->memoryModel = v.memoryModel;
        screen->colorModel = v.colorModel;
        screen->bitsRgb = v.bitsRgb;
        screen->redSize = v.redSize;
        screen->redPosition = v.redPosition;
        screen->greenSize = v.greenSize;
        screen->greenPosition = v.greenPosition;
        screen->blueSize = v.blueSize;
        screen->bluePosition = v.bluePosition;
        screen->blackPixel = v.blackPixel;
        screen->whitePixel = v.whitePixel;
        screen->numberOfColors = v.numberOfColors;
        screen->maxPixelClock = v.maxPixelClock;
        setFlag(screen, XCFG_FLAG_DESKTOPS, v.numDesktops != 0);
        return 1;
    }
    ErrorF("No matching [VISUAL] section found in %s for Depth %d.\n", path,
           depthOf(screen->numberOfColors));
    return 0;
}

void xcfgUnbindBoard(ScreenRec *screen, int32_t configuredPhysBase)
{
    XQABoard *board = screen->board;
    if (!board)
        return;
    if (screen->clocks == board->clocks)
        screen->clocks = nullptr;
    screen->numClocks = -1;
    screen->vendor = screen->boardName = screen->graphicsChip = screen->ramdac =
        screen->clockChip = nullptr;
    screen->physBase = configuredPhysBase;
    screen->board = nullptr;
    xqaFreeBoard(board);
}
