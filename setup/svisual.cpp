// The visual class value of the main menu.
#include "setup/svisual.h"

#include "setup/setup.h"
#include "setup/stool.h"
#include "setup/svideo.h"

// Keeps the first screen's visual class within what cvisual's colour model allows and lets the
// user pick another. Validation and the page take their classes from the same list, so they cannot
// disagree. The video grid code must have set cvisual for the current board and colour count
// first.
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
    // The bound must be count, as the fixed lists share longer class arrays: class 1 on a fixed
    // gray visual is not found and becomes Default.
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
    // The validated class is -1 to 5, so the index stays within the seven words.
    cfg_items[CFG_VISUAL] = visuals_index[screen->visualClass + 1];
}

void sselectvisual()
{
    ScreenRec *screen = sfirstscreen();
    if (!screen)
        return;
    if (!cvisual) {
        screen->visualClass = VISUAL_DEFAULT;
    } else if (const VisualList *list = svisuallist(cvisual, screen->bitsRgb != 0)) {
        // The entry of the current class, or Default.
        int entry = 0;
        for (int i = 0; i < list->count; ++i)
            if (list->classes[i] == screen->visualClass)
                entry = i;
        // entry is a list position, not a class: in visual_direct, entry 1 gives class 4.
        if (tscrollbox("VISUAL_HELP", list->column, list->row, list->width, list->height, list->count,
                       list->words, &entry) == kKeyEnter)
            screen->visualClass = static_cast<int8_t>(list->classes[entry]);
    }
    squeryvisual();
}
