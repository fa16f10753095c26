// Whether a monitor has a timing that a board and visual can drive: the
// walk over the monitor image and the mode timing's own checks, in one
// place.
#include "setup/svideo.h"

#include "config/Xcfg_timing.h"
#include "config/vdif_walk.h"

namespace {

// The grid judges a timing by the checks the mode timing makes before it
// turns to the board's clocks and totals: sync on green, the size, the
// pixel clock ceiling (here the visual's) and interlace. A timing whose
// first failed check comes later is usable for the grid.
bool drivable(const ScreenRec &judged, const VDIFLimits &limits, const VDIFTiming &t, int width,
              int height)
{
    using xcfg::timing::Check;
    const Check failed = xcfg::timing::examine(judged, {}, {}, limits, t, static_cast<unsigned>(width),
                                               static_cast<unsigned>(height))
                             .failed;
    return failed != XCFG_MODE_SYNC_ON_GREEN && failed != XCFG_MODE_NO_TIMING &&
           failed != XCFG_MODE_CLOCK_HIGH && failed != XCFG_MODE_INTERLACED;
}

} // namespace

bool svmonitoroffers(const VDIFHeader *monitor, int width, int height, const XQABoard &board,
                     uint32_t maxPixelClock)
{
    if (!monitor)
        return false;
    // The screen as the checks see it: the board's signals, the visual's
    // ceiling (compared unsigned, as the checks do).
    ScreenRec judged{};
    if (board.flags & XQA_INTERLACED)
        judged.flags |= XCFG_FLAG_INTERLACE;
    if (board.flags & XQA_SYNCONGREEN)
        judged.flags |= XCFG_FLAG_SYNCONGREEN;
    judged.maxPixelClock = static_cast<int32_t>(maxPixelClock);
    // The walk every reader of the image makes: it ends at the first block
    // it cannot step over safely.
    vdif::Walk image(monitor);
    for (VDIFLimits limits; image.nextLimits(limits);)
        for (VDIFTiming timing; image.nextTiming(timing);)
            if (drivable(judged, limits, timing, width, height))
                return true;
    return false;
}
