// The power-saving value of the main menu and its page.
#include "setup/sdpms.h"

#include "setup/setup.h"
#include "setup/stool.h"
#include "setup/svideo.h"

void squerydpms()
{
    // With no screen the menu keeps its previous value.
    if (const ScreenRec *screen = sfirstscreen())
        cfg_items[CFG_DPMS] = dpms[(screen->flags & XCFG_FLAG_ENERGYSTAR) ? 1 : 0];
}

void sselectdpms()
{
    ScreenRec *screen = sfirstscreen();
    if (!screen)
        return;
    // The list opens on the current setting; leaving it other than by Enter discards the choice.
    int entry = (screen->flags & XCFG_FLAG_ENERGYSTAR) ? 1 : 0;
    if (tscrollbox("DPMS_HELP", 19, 13, 10, 4, 2, dpms, &entry) == kKeyEnter) {
        // Only this bit changes, so the screen's other flags survive; the cast narrows the
        // promoted int back.
        if (entry == 1)
            screen->flags = static_cast<uint8_t>(screen->flags | XCFG_FLAG_ENERGYSTAR);
        else
            screen->flags = static_cast<uint8_t>(screen->flags & ~XCFG_FLAG_ENERGYSTAR);
    }
    squerydpms();
}
