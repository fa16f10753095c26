// The main menu's tables, shared by the entry and every page.
#include "setup/sboard.h"
#include "setup/setup.h"

const char *const cfg_headers[CFG_ITEMS] = {
    "Graphics Board", "Monitor",         "Colors",      "Resolutions",  "Desktop",
    "Visual",         "EnergyStar/DPMS", "Keyboard Layout", "Mouse Type", "Mouse Device",
    "Mouse Buttons",  "RGB File",        "Font Path",
};
const char *cfg_items[CFG_ITEMS] = {};

// The current choices are read by the video, visual and save units as much
// as by the catalogs, so they live with the other shared tables.
CatalogEntry cboard = {};
CatalogEntry cmonitor = {};
