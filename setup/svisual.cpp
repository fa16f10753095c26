// The visual class value of the main menu.
#include "setup/svisual.h"

#include "setup/setup.h"
#include "setup/svideo.h"

const VisualList *svisuallist(const XQAVisual *visual, bool programmable)
{
    if (!visual)
        return nullptr;
    switch (visual->colorModel) {
    case 0:
        return programmable ? &visual_gray : &visual_sgray;
    case 1:
        return &visual_index;
    case 2:
        return programmable ? &visual_direct : &visual_sdirect;
    default:
        return nullptr;
    }
}

int svisualallowed(const XQAVisual *visual, bool programmable, int visualClass)
{
    if (!visual || visualClass < VISUAL_DEFAULT || visualClass > VISUAL_LAST)
        return VISUAL_DEFAULT;
    const VisualList *list = svisuallist(visual, programmable);
    if (!list)
        return visualClass;
    for (int i = 0; i < list->count; ++i)
        if (list->classes[i] == visualClass)
            return visualClass;
    return VISUAL_DEFAULT;
}

void squeryvisual()
{
    ScreenRec *screen = sfirstscreen();
    if (!screen)
        return;
    screen->visualClass =
        static_cast<int8_t>(svisualallowed(cvisual, screen->bitsRgb != 0, screen->visualClass));
    cfg_items[CFG_VISUAL] = visuals_index[screen->visualClass + 1];
}
