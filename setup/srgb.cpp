// The colour database value of the main menu.
#include "setup/srgb.h"

#include "host/host.h"
#include "setup/setup.h"

void squeryrgb() { cfg_items[CFG_RGB] = rgbPath; }
