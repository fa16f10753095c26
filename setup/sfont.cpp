// The font path value of the main menu.
#include "setup/sfont.h"

#include "host/host.h"
#include "setup/setup.h"

void squeryfont() { cfg_items[CFG_FONT] = defaultFontPath; }
