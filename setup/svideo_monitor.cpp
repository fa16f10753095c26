// What the hardware can show: a size is judged by the mode timing's own
// predicate on the screen the loader would bind for the board and visual,
// and the monitor's sizes are read through the one walk over its image.
#include "setup/svideo.h"

#include "config/Xcfg.h"
#include "config/vdif_walk.h"

#include <algorithm>

bool svcanshow(const XQABoard *board, const XQAVisual *visual, const VDIFHeader *monitor, int width,
               int height)
{
    if (!board || !visual || !monitor)
        return false;
    ScreenRec judged{};
    xqaBindBoard(&judged, board);
    xqaBindVisual(&judged, visual);
    judged.monitor = const_cast<VDIFHeader *>(monitor);
    // Judged as check judges by default: no per-byte clock or total.
    return XcfgModeStatus(&judged, width, height, 0, 0) == XCFG_MODE_OK;
}

void svmonitorsizes(const VDIFHeader *monitor, std::vector<SvSize> &sizes)
{
    sizes.clear();
    if (!monitor)
        return;
    vdif::Walk image(monitor);
    for (VDIFLimits limits; image.nextLimits(limits);)
        for (VDIFTiming timing; image.nextTiming(timing);)
            sizes.push_back({timing.horPixel, timing.verPixel});
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
}
