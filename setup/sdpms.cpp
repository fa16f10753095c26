// The power-saving value of the main menu.
#include "setup/sdpms.h"

#include "setup/setup.h"
#include "setup/svideo.h"

void squerydpms()
{
    if (const ScreenRec *screen = sfirstscreen())
        cfg_items[CFG_DPMS] = dpms[(screen->flags & XCFG_FLAG_ENERGYSTAR) ? 1 : 0];
}
