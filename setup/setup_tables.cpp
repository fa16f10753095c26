// The main menu's tables, shared by the entry and every page.
#include "setup/setup.h"

const char *const cfg_headers[CFG_ITEMS] = {
    "Graphics Board", "Monitor",         "Colors",      "Resolutions",  "Desktop",
    "Visual",         "EnergyStar/DPMS", "Keyboard Layout", "Mouse Type", "Mouse Device",
    "Mouse Buttons",  "RGB File",        "Font Path",
};
const char *cfg_items[CFG_ITEMS] = {};
int dirent_adjust = 0;
