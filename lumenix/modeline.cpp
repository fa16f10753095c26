// A computed mode as X writes it: the Modeline that lumenix check shows and
// X.Org's configuration holds, and its refresh as X computes it.
#include "modeline.h"

#include <cmath>
#include <cstdio>

namespace lumenix {

// The mode as an X Modeline, whose clock is the pixel clock: pixelClock
// (kHz) is the mode's clock divided by the bytes the board clocks out per
// pixel. Sync start and end are hSyncStart and
// hSyncStart + hSync, the totals hTotal and vTotal. An interlaced mode holds
// the lines of one field; X counts the frame: twice the field's lines, and
// an odd total, since each field holds whole lines plus the half line that
// interlacing adds (a field of 408 lines is a frame of 817).
std::string modeline(const ModeRec &m, double pixelClock)
{
    const bool interlaced = m.scanType == 1;
    const int factor = interlaced ? 2 : 1;
    const long vDisplay = static_cast<long>(m.height) * factor;
    const long vSyncStart = static_cast<long>(m.vSyncStart) * factor;
    const long vSyncEnd = (static_cast<long>(m.vSyncStart) + m.vSync) * factor;
    const long vTotal = static_cast<long>(m.vTotal) * factor + (interlaced ? 1 : 0);
    char mhz[32];
    std::snprintf(mhz, sizeof mhz, "%.3f", static_cast<double>(std::lround(pixelClock)) / 1000.0);
    char buf[256];
    std::snprintf(buf, sizeof buf, "Modeline \"%dx%d\" %s %d %d %d %d %ld %ld %ld %ld %chsync %cvsync%s",
                  m.width, static_cast<int>(vDisplay), mhz, m.width, m.hSyncStart,
                  m.hSyncStart + m.hSync, m.hTotal, vDisplay, vSyncStart, vSyncEnd, vTotal,
                  m.horSyncPolarity ? '+' : '-', m.verSyncPolarity ? '+' : '-',
                  interlaced ? " Interlace" : "");
    return buf;
}

// Frames (progressive) or fields (interlaced) per second, as X computes it
// from the Modeline.
double refreshRate(const ModeRec &m, double pixelClock)
{
    const bool interlaced = m.scanType == 1;
    const double lines = interlaced ? 2.0 * m.vTotal + 1 : m.vTotal;
    if (m.hTotal == 0 || lines == 0)
        return 0;
    return pixelClock * 1000.0 / (m.hTotal * lines) * (interlaced ? 2 : 1);
}

} // namespace lumenix
