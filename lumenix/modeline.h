// A computed mode as an X Modeline: one owner for check's output and the
// X.Org configuration.
#ifndef LUMENIX_MODELINE_H
#define LUMENIX_MODELINE_H

#include <string>

#include "../host/records.h"

namespace lumenix {

// A mode with its timing as an X Modeline ("Modeline \"640x480\" 25.175 ...
// -hsync -vsync"); pixelClock in kHz: the mode's clock divided by the bytes
// the board clocks out per pixel.
std::string modeline(const ModeRec &m, double pixelClock);

// Frames (progressive) or fields (interlaced) per second of that Modeline,
// as X computes it.
double refreshRate(const ModeRec &m, double pixelClock);

} // namespace lumenix

#endif
