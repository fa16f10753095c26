/* The server configuration records shared by the host, the config module and
 * the setup tool. The host owns ddxInfo; the modules fill and read it in
 * place. Fields stand in the order the modules rely on; integers are in the
 * host's native byte order and "bool" fields are 32-bit ints holding 0 or 1.
 *
 * Who allocates and who releases, field by field (the notes below say
 * "config", "setup", "host" and "const" for a constant string nobody
 * releases):
 * - config allocates with the host's Xalloc family; what it hangs into
 *   ddxInfo and the globals defaultFontPath and rgbPath is released by
 *   XcfgRelease (config/Xcfg.h), the one release for all of it, which the
 *   host calls. A later reading releases the strings of an earlier one that
 *   are still in place, and never a value another owner has put there.
 * - setup replaces strings with copies of the standard allocator and keeps
 *   the value it replaced for the rest of its run; its mode rings are
 *   standard calloc blocks with strdup names. Whoever else replaces a value
 *   of config's keeps or releases that value through XcfgRelease, never
 *   with free: config recognises its own strings by their address.
 * - host: the strings left after XcfgRelease (the setup tool's, or the
 *   host's own) are the host's and go with Xfree, which also takes the
 *   standard allocator's blocks; driverName is the drivers'.
 */
#ifndef LUMENIX_HOST_RECORDS_H
#define LUMENIX_HOST_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct XQABoard;   /* board description, config/xqa.h */
struct VDIFHeader; /* monitor description image, config/vdif.h */

enum { XCFG_MAX_SCREENS = 9 };

typedef struct KeyboardRec {
    int32_t handle;      /* host data */
    char *device;        /* host data; host */
    const char *name;    /* "KEYBOARD"; const */
    int32_t kind;        /* 2 */
    int32_t source;      /* 1 [KEYBOARD], 2 [XQUEUE] */
    char *layout;        /* default "en_US.xkm"; config, or setup */
    int32_t keyboardParam1; /* 30 whenever a keyboard section is read */
    int32_t keyboardParam2; /* 500 whenever a keyboard section is read */
    int32_t hotKeyExit;
    int32_t hotKeyVT;
    int32_t hotKeyZoom;
    int32_t serverNumLock;
} KeyboardRec;

typedef struct PointerRec {
    int32_t handle;      /* -1 after configuration */
    char *device;        /* default "/dev/tty00"; config, or setup */
    const char *name;    /* "MOUSE", "TABLET" or "TOUCHSCREEN"; const */
    int32_t kind;        /* 1 */
    int32_t source;      /* 1 own section, 2 [XQUEUE] */
    int32_t protocol;    /* XCFG_PROTO_* */
    int32_t baudRate;
    int32_t parity;      /* tablet: 0 default, 1 none, 2 even, 3 odd */
    int32_t stopBits;    /* tablet: 0 default, 1, 2 */
    int32_t linesPerInch;
    int32_t buttons;
    int32_t chordMiddle;
    int32_t emulate3Buttons;
    int32_t emulate3Timeout;
    int32_t originX;
    int32_t originY;
    int32_t sizeX;
    int32_t sizeY;
    int32_t scaleX;      /* thousandths */
    int32_t scaleY;
    int32_t depth;
} PointerRec;

/* Pointer protocol numbers. */
enum {
    XCFG_PROTO_MICROSOFT = 0,
    XCFG_PROTO_MOUSESYSTEMS = 1,
    XCFG_PROTO_LOGITECH = 2,
    XCFG_PROTO_BUSMOUSE = 3,
    XCFG_PROTO_PS2 = 4,
    XCFG_PROTO_MMSERIES = 5,
    XCFG_PROTO_BITPADONE = 6,
    XCFG_PROTO_DURATOUCH280 = 7,
    XCFG_PROTO_DURATOUCH140 = 8,
    XCFG_PROTO_DURATOUCH4000 = 9
};

typedef struct ModeRec {
    char *name;                 /* the entry as read; config; setup: null or strdup */
    uint8_t videoType;
    uint8_t syncType;
    uint8_t syncConfiguration;
    uint8_t scanType;           /* 0 non-interlaced, 1 interlaced, 2 other */
    uint8_t horSyncPolarity;    /* 0 negative, 1 positive */
    uint8_t verSyncPolarity;
    uint16_t terminationResistance;
    uint16_t whiteLevel;
    uint16_t blackLevel;
    uint16_t blankLevel;
    uint16_t syncLevel;
    uint32_t clock;             /* kHz; 0 until a timing is accepted */
    uint16_t hTotal;
    uint16_t width;
    uint16_t hBlankStart;
    uint16_t hBlank;
    uint16_t hSyncStart;
    uint16_t hSync;
    uint16_t vTotal;
    uint16_t height;
    uint16_t vBlankStart;
    uint16_t vBlank;
    uint16_t vSyncStart;
    uint16_t vSync;
    struct ModeRec *next;       /* ring: config (Xcalloc) or setup (calloc) */
    struct ModeRec *prev;
    int32_t clockIndex;
} ModeRec;

/* ScreenRec.flags */
enum {
    XCFG_FLAG_INTERLACE = 0x01,      /* interlaceSupported (board) */
    XCFG_FLAG_DESKTOPS = 0x02,       /* hasDesktops (chosen visual) */
    XCFG_FLAG_SYNCONGREEN = 0x04,    /* syncOnGreen (board) */
    XCFG_FLAG_COMPOSITESYNC = 0x08,  /* compositeSync (board) */
    XCFG_FLAG_ENERGYSTAR = 0x10,
    XCFG_FLAG_SOFTWARECURSOR = 0x20,
    XCFG_FLAG_HOST = 0x40,           /* cleared by the reader, the host's */
    XCFG_FLAG_FONTCACHE = 0x80
};

/* ScreenRec.cacheFlags */
enum {
    XCFG_CACHE_STIPPLE = 0x01,
    XCFG_CACHE_TILE = 0x02,
    XCFG_CACHE_PATTERN = 0x04,
    XCFG_CACHE_PIXMAP = 0x08,
    XCFG_CACHE_FBONLY = 0x10,
    XCFG_CACHE_GRAYVISONLY = 0x20
};

typedef struct ScreenRec {
    int32_t screenNumber;
    char *driverName;           /* the drivers'; null from the reader */
    char *vendor;               /* vendor to clockChip: the board's own */
    char *boardName;            /* strings, shared, released with the board */
    char *graphicsChip;
    char *ramdac;
    char *clockChip;
    int32_t numClocks;          /* -1 none, 0 programmable [min, max], n table */
    int32_t *clocks;            /* kHz; the board's array, or config's derived table */
    int32_t memoryClock;
    int32_t maxPixelClock;      /* kHz */
    int32_t maxHorTotal;
    int32_t maxVerTotal;
    uint8_t flags;              /* XCFG_FLAG_* */
    uint8_t cacheFlags;         /* XCFG_CACHE_* */
    ModeRec *modes;             /* first of the ring; config or setup */
    int32_t winAAttributes;
    int32_t winBAttributes;
    int32_t winGranularity;
    int32_t winSize;
    int32_t winABase;
    int32_t winBBase;
    int32_t physBase;
    int32_t hostWord1;
    int32_t hostWord2;
    int32_t videoMemory;        /* KiB */
    int16_t desktopWidth;
    int16_t desktopHeight;
    int16_t panAlignX;
    int16_t panAlignY;
    uint8_t bitsPerPixel;
    uint8_t memoryModel;
    uint8_t colorModel;
    uint8_t bitsRgb;
    int8_t visualClass;         /* 0..5, -1 default */
    uint8_t redSize;
    uint8_t redPosition;
    uint8_t greenSize;
    uint8_t greenPosition;
    uint8_t blueSize;
    uint8_t bluePosition;
    uint32_t blackPixel;
    uint32_t whitePixel;
    uint32_t numberOfColors;
    int16_t physicalWidth;      /* mm */
    int16_t physicalHeight;
    int32_t suspendTime;
    int32_t offTime;
    int32_t hostWord3;
    struct XQABoard *board;     /* config (XQAQuery) */
    struct VDIFHeader *monitor; /* config (VDIFQuery) */
    int32_t hostWord4;
    int32_t hostWord5;
    int16_t viewportX;
    int16_t viewportY;
} ScreenRec;

typedef struct ServerInfoRec {
    int32_t numScreens;
    ScreenRec *screens[XCFG_MAX_SCREENS]; /* config (Xcalloc) */
    KeyboardRec keyboard;
    PointerRec pointer;
    char *supportPhone;         /* the six contacts: config (XcfgSiteInfo) */
    char *supportFax;
    char *supportEmail;
    char *supportFtp;
    char *supportWeb;
    char *bugReportEmail;
    const char *mailProgram;    /* const, or null */
    int32_t screenWrap;         /* 0 unrestricted, 1 horizontal, 2 vertical, 3 none */
    int16_t screenGridX;        /* 32767 when not given */
    int16_t screenGridY;
} ServerInfoRec;

#ifdef __cplusplus
}
#endif

#endif
