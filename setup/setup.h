// The setup tool's entry and main menu: the tables the pages fill.
#ifndef LUMENIX_SETUP_SETUP_H
#define LUMENIX_SETUP_SETUP_H

#include "host/export.h"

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

// The usual place of the server's configuration: proposed as the save
// target, and the tool shows its first-run text while it does not exist.
#define SETUP_SYSTEM_CONFIG "/etc/Qorvel.ini"

// The exit dialog's entries, in order.
enum { EXIT_SAVE, EXIT_NO_SAVE, EXIT_RETURN, EXIT_ENTRIES };
extern const char *const exit_dialog[EXIT_ENTRIES];

// Runs the setup tool on the host's terminal: start screen, configuration
// read, main menu until the user leaves through texit. Does nothing unless
// version is SETUP_VERSION.
LX_EXPORT void setup(int version) LX_NOEXCEPT;

// The exit dialog: save and leave, leave, or back to the main menu, where
// it returns with the screen as it was.
void sabort();

// Adds the screen the screen loader falls back to (the standard VGA board
// and monitor of the server home, 16 colours, one 640x480 mode) to a
// configuration that has none, so that the catalogs match it and the writer
// has a board and a monitor to write.
void sfallbackscreen();

#endif
