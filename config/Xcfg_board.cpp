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
    xqaBindBoard(screen, board);

    // A frame buffer address from the configuration wins over the board's.
    if (screen->physBase == 0)
        screen->physBase = board->physBase;

    if (const XQAVisual *v = xqaVisualFor(board, screen->numberOfColors)) {
        xqaBindVisual(screen, v);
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
