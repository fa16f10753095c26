// What the reader has put into the host's global strings, so that a later
// reading can release it once it replaces it, and the release of
// everything the reader hung into ddxInfo.
#include <cstddef>

#include "../config/vdif.h"
#include "../config/xqa.h"
#include "../host/host.h"
#include "config_private.h"

namespace {

// The global string slots the reader fills, each with the string it put
// there last (null: none of its own). A slot that holds anything else holds
// what the host or the setup tool put in, which is theirs to release.
struct Made {
    char **slot;
    char *value;
};

Made g_made[] = {
    {&defaultFontPath, nullptr},         {&rgbPath, nullptr},
    {&ddxInfo.keyboard.layout, nullptr}, {&ddxInfo.pointer.device, nullptr},
    {&ddxInfo.supportPhone, nullptr},    {&ddxInfo.supportFax, nullptr},
    {&ddxInfo.supportEmail, nullptr},    {&ddxInfo.supportFtp, nullptr},
    {&ddxInfo.supportWeb, nullptr},      {&ddxInfo.bugReportEmail, nullptr},
};

Made *madeFor(char **slot)
{
    for (Made &m : g_made)
        if (m.slot == slot)
            return &m;
    return nullptr;
}

void releaseModes(ModeRec *first)
{
    ModeRec *mode = first;
    while (mode) {
        ModeRec *next = mode->next;
        Xfree(mode->name);
        Xfree(mode);
        mode = next == first ? nullptr : next;
    }
}

} // namespace

void xcfgSetOwned(char **slot, char *value)
{
    Made *made = madeFor(slot);
    if (made && made->value && *slot == made->value && value != made->value)
        Xfree(made->value);
    *slot = value;
    if (made)
        made->value = value;
}

void XcfgRelease(void) noexcept
{
    for (int32_t i = 0; i < ddxInfo.numScreens && i < XCFG_MAX_SCREENS; ++i) {
        ScreenRec *screen = ddxInfo.screens[i];
        ddxInfo.screens[i] = nullptr;
        if (!screen)
            continue;
        releaseModes(screen->modes);
        // A derived table goes with its screen; the board's goes with the
        // board, whose strings the screen shares as well.
        xcfgReleaseClocks(screen);
        xqaFreeBoard(screen->board);
        Xfree(screen->monitor);
        Xfree(screen);
    }
    ddxInfo.numScreens = 0;
    for (Made &m : g_made) {
        if (m.value && *m.slot == m.value) {
            Xfree(m.value);
            *m.slot = nullptr;
        }
        m.value = nullptr;
    }
}
