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
