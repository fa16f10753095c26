/* Board descriptions (.xqa): what a graphics board can do. */
#ifndef LUMENIX_CONFIG_XQA_H
#define LUMENIX_CONFIG_XQA_H

#include <stdint.h>

#include "../host/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A width x height entry of a visual's resolution or desktop list. */
typedef struct XQASize {
    int16_t width;
    int16_t height;
} XQASize;

typedef struct XQAVisual {
    uint8_t reserved;
    uint8_t bitsPerPixel;
    uint8_t memoryModel;   /* TEXT 0 CGA 1 HGC 2 PLANAR 3 PACKED 4 RIX 5 DIRECTCOLOR 6 YUV 7 */
    uint8_t colorModel;    /* GRAY 0 INDEXED 1 DIRECT 2 */
    uint8_t bitsRgb;
    uint8_t redSize;
    uint8_t redPosition;
    uint8_t greenSize;
    uint8_t greenPosition;
    uint8_t blueSize;
    uint8_t bluePosition;
    uint32_t blackPixel;
    uint32_t whitePixel;
    uint32_t numberOfColors;
    int32_t maxPixelClock; /* kHz */
    int32_t numResolutions; /* -1 when the list was refused */
    XQASize *resolutions;
    int32_t numDesktops;
    XQASize *desktops;
} XQAVisual;

/* XQABoard.flags */
enum {
    XQA_INTERLACED = 0x01,
    XQA_SYNCONGREEN = 0x02,
    XQA_COMPOSITESYNC = 0x04
};

typedef struct XQABoard {
    char *module;
    char *vendor;
    char *board;
    char *graphicsChip;
    char *ramdac;
    char *clockChip;
    int32_t winAAttributes;
    int32_t winBAttributes;
    int32_t winGranularity;
    int32_t winSize;
    int32_t winABase;
    int32_t winBBase;
    int32_t physBase;
    int32_t videoMemory;   /* KiB */
    int32_t numClocks;     /* -1 none, 0 programmable [min, max], n table */
    int32_t *clocks;       /* kHz */
    int32_t memoryClock;   /* kHz */
    int32_t maxHorTotal;
    int32_t maxVerTotal;
    uint8_t flags;         /* XQA_* */
    int32_t numVisuals;
    XQAVisual *visuals;
} XQABoard;

#ifdef __cplusplus
}
#endif

/* Reads the board description at path: a new record for the caller
 * (xqaFreeBoard below), or null when the file cannot be opened (no message),
 * has no [ADAPTER_INFO] section (reported) or memory runs out. */
LX_EXPORT XQABoard *XQAQuery(const char *path) LX_NOEXCEPT;

#ifdef __cplusplus
#include "../host/host.h"

#include "../host/records.h"

/* Sets what the screen takes from the board: its strings and clock array
 * (shared, not copied), memory, windows, clocks, totals and signal flags.
 * The frame buffer address is left to the caller. Defined here, so the
 * screen loader and whatever judges modes on a board bind it alike. */
inline void xqaBindBoard(ScreenRec *screen, const XQABoard *board)
{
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
    const struct {
        uint8_t board, screen;
    } flags[] = {{XQA_INTERLACED, XCFG_FLAG_INTERLACE},
                 {XQA_SYNCONGREEN, XCFG_FLAG_SYNCONGREEN},
                 {XQA_COMPOSITESYNC, XCFG_FLAG_COMPOSITESYNC}};
    for (const auto &f : flags)
        screen->flags = static_cast<uint8_t>((board->flags & f.board) ? screen->flags | f.screen
                                                                       : screen->flags & ~f.screen);
}

/* Sets the screen's pixel format, colour count and pixel clock ceiling from
 * a visual of its board, and whether the visual has desktops. */
inline void xqaBindVisual(ScreenRec *screen, const XQAVisual *v)
{
    screen->bitsPerPixel = v->bitsPerPixel;
    screen->memoryModel = v->memoryModel;
    screen->colorModel = v->colorModel;
    screen->bitsRgb = v->bitsRgb;
    screen->redSize = v->redSize;
    screen->redPosition = v->redPosition;
    screen->greenSize = v->greenSize;
    screen->greenPosition = v->greenPosition;
    screen->blueSize = v->blueSize;
    screen->bluePosition = v->bluePosition;
    screen->blackPixel = v->blackPixel;
    screen->whitePixel = v->whitePixel;
    screen->numberOfColors = v->numberOfColors;
    screen->maxPixelClock = v->maxPixelClock;
    screen->flags = static_cast<uint8_t>(v->numDesktops != 0 ? screen->flags | XCFG_FLAG_DESKTOPS
                                                             : screen->flags & ~XCFG_FLAG_DESKTOPS);
}

/* The visual the screen loader binds for a colour count: the first of the
 * board's visuals with that count, or null. */
inline const XQAVisual *xqaVisualFor(const XQABoard *board, uint32_t colors)
{
    if (!board || !board->visuals)
        return nullptr;
    for (int32_t i = 0; i < board->numVisuals; ++i)
        if (board->visuals[i].numberOfColors == colors)
            return &board->visuals[i];
    return nullptr;
}

/* Releases a board record from XQAQuery with everything it owns, through
 * the host's Xfree. Defined in the header, so the module and the hosts that
 * release the boards it handed out do it the same way. */
inline void xqaFreeBoard(XQABoard *board)
{
    if (!board)
        return;
    char *strings[] = {board->module, board->vendor, board->board, board->graphicsChip,
                       board->ramdac, board->clockChip};
    for (char *s : strings)
        Xfree(s);
    Xfree(board->clocks);
    for (int32_t i = 0; i < board->numVisuals; ++i) {
        Xfree(board->visuals[i].resolutions);
        Xfree(board->visuals[i].desktops);
    }
    Xfree(board->visuals);
    Xfree(board);
}
#endif

#endif
