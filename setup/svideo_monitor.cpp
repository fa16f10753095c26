// Whether a monitor has a timing that a board and visual can drive: the
// walk over the monitor image and the check of each timing, in one place.
#include "setup/svideo.h"

#include "config/vdif_walk.h"

namespace {

// The checks a timing must pass before the mode computation would look at
// the board's clocks and totals.
bool drivable(const VDIFLimits &limits, const VDIFTiming &t, int width, int height,
              const XQABoard &board, uint32_t maxPixelClock)
{
    if (limits.syncConfiguration == 3 && !(board.flags & XQA_SYNCONGREEN))
        return false;
    if (t.horPixel != width || t.verPixel != height)
        return false;
    if (t.scanType == 1 && !(board.flags & XQA_INTERLACED))
        return false;
    return t.pixelClock <= maxPixelClock;
}

} // namespace

bool svmonitoroffers(const VDIFHeader *monitor, int width, int height, const XQABoard &board,
                     uint32_t maxPixelClock)
{
    if (!monitor)
        return false;
    // The walk every reader of the image makes: it ends at the first block
    // it cannot step over safely.
    vdif::Walk image(monitor);
    for (VDIFLimits limits; image.nextLimits(limits);)
        for (VDIFTiming timing; image.nextTiming(timing);)
            if (drivable(limits, timing, width, height, board, maxPixelClock))
                return true;
    return false;
}
