/* The host's text-terminal layer, as the setup tool sees it: a character-cell
 * screen image it draws into directly, and a key reader. */
#ifndef LUMENIX_HOST_TERMINAL_H
#define LUMENIX_HOST_TERMINAL_H

#include "export.h"

/* Screen size in cells, valid after tinit; row tlines - 1 is the status line. */
LX_EXPORT int tcolums;
LX_EXPORT int tlines;

/* Character and attribute of each cell, tcolums x tlines, row by row. */
LX_EXPORT unsigned char *tchars;
LX_EXPORT unsigned char *tattribs;

/* The whole message catalog, NUL-terminated, or null when there is none. */
LX_EXPORT char *tcatalog;

/* Attribute bits. */
enum {
    TATTR_INVERSE = 0x01,
    TATTR_BOLD = 0x02,
    TATTR_GRAPHIC = 0x40, /* the cell holds a line-graphics code */
    TATTR_CHANGED = 0x80  /* set on every written cell until the next refresh */
};

/* Line-graphics codes of a TATTR_GRAPHIC cell. */
enum {
    TGRAPH_TOPLEFT = 0,
    TGRAPH_BOTTOMLEFT = 1,
    TGRAPH_TOPRIGHT = 2,
    TGRAPH_BOTTOMRIGHT = 3,
    TGRAPH_HORIZONTAL = 4,
    TGRAPH_VERTICAL = 5
};

/* Key codes: printable characters 32..255 arrive as themselves ('?' is help);
 * every other key is one bit. */
enum {
    TKEY_BACKSPACE = 0x100,
    TKEY_DOWN = 0x200,
    TKEY_END = 0x400,
    TKEY_HOME = 0x800,
    TKEY_LEFT = 0x1000,
    TKEY_PGDN = 0x2000,
    TKEY_PGUP = 0x4000,
    TKEY_RIGHT = 0x8000,
    TKEY_UP = 0x10000,
    TKEY_DELETE = 0x20000,
    TKEY_REDRAW = 0x40000,
    TKEY_ESCAPE = 0x80000,
    TKEY_ENTER = 0x100000,
    /* Not keys but events: the terminal changed size (tcolums, tlines,
     * tchars and tattribs then describe the new screen, blank, and the tool
     * draws it anew), and a mouse click on cell tmousex, tmousey. The wheel
     * arrives as Up and Down. */
    TKEY_RESIZE = 0x200000,
    TKEY_CLICK = 0x400000
};

/* The cell of the last TKEY_CLICK. */
LX_EXPORT int tmousex;
LX_EXPORT int tmousey;

/* Opens the terminal, sizes the screen image, loads the catalog at path
 * (tcatalog stays null when it cannot be read). A terminal that cannot be
 * opened ends the process; one of any size opens, the tool judges whether it
 * is large enough. A second call does nothing. */
LX_EXPORT void tinit(const char *path);
/* Waits for one key and returns its code; TKEY_ESCAPE before tinit. */
LX_EXPORT int tgetc(void);
/* 0: send the changed cells; 1: repaint the whole screen. */
LX_EXPORT void trefresh(int full);
/* Moves the cursor to cell x, y, kept inside the screen. */
LX_EXPORT void tcursor(int x, int y);
/* Sounds the terminal's bell. */
LX_EXPORT void tbeep(void);
/* Restores the terminal and ends the setup tool; does not return. */
LX_EXPORT void texit(void) __attribute__((noreturn));

#endif
