// The setup tool's entry and main menu: the tables the pages fill.
#ifndef LUMENIX_SETUP_SETUP_H
#define LUMENIX_SETUP_SETUP_H

enum { SETUP_VERSION = 0x5160000, CFG_ITEMS = 13 };

// Main-menu entries, in menu order.
enum {
    CFG_BOARD, CFG_MONITOR, CFG_COLORS, CFG_RESOLUTIONS, CFG_DESKTOP, CFG_VISUAL,
    CFG_DPMS, CFG_LAYOUT, CFG_MOUSE_TYPE, CFG_MOUSE_DEVICE, CFG_MOUSE_BUTTONS,
    CFG_RGB, CFG_FONT
};

// The fixed labels of the main menu.
extern const char *const cfg_headers[CFG_ITEMS];
// The current value text of each entry, set by the query and selection
// operations; the menu only shows them and never owns or frees them.
extern const char *cfg_items[CFG_ITEMS];

// -2 on systems whose directory entries have the BSD layout, else 0.
extern int dirent_adjust;

#endif
