// The video page's availability rule through the configuration library's
// own acceptance of a timing.
#include "video_offer.h"

namespace lumenix {

const XQAVisual *firstVisual(const XQABoard &board, uint32_t colours)
{
    for (int i = 0; i < board.numVisuals; ++i)
        if (board.visuals[i].numberOfColors == colours)
            return &board.visuals[i];
    return nullptr;
}

bool videoOffers(const ConfigApi &api, const XQABoard &board, const VDIFHeader *monitor,
                 uint32_t colours, uint16_t width, uint16_t height)
{
    const XQAVisual *v = firstVisual(board, colours);
    if (!v || !monitor)
        return false;
    bool listed = false;
    for (int i = 0; i < v->numResolutions && !listed; ++i)
        listed = v->resolutions[i].width == width && v->resolutions[i].height == height;
    if (!listed)
        return false;
    // The screen the loader would bind for this board and visual.
    ScreenRec judged{};
    xqaBindBoard(&judged, &board);
    xqaBindVisual(&judged, v);
    judged.monitor = const_cast<VDIFHeader *>(monitor);
    return api.modeStatus(&judged, width, height, 0, 0) == XCFG_MODE_OK;
}

} // namespace lumenix
