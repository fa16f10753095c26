// Parts of lumenix check.
#ifndef LUMENIX_CHECK_H
#define LUMENIX_CHECK_H

#include <string>

#include "../host/records.h"
#include "commands.h"
#include "config_api.h"

namespace lumenix {

// After XcfgConfig: plays the driver's part for every screen of ddxInfo
// (XcfgSetupScreen) and prints its modes. Returns the number of problems.
int checkScreens(const Options &options, const ConfigApi &api);

// Runs lumenix check with everything it prints held back: its exit status,
// and what it printed (output and log in the order written) in report. The
// configuration stays read in ddxInfo and the globals, with every screen's
// timings computed.
int checkQuietly(const Options &options, std::string *report);

// A mode with its timing as an X Modeline ("Modeline \"640x480\" 25.175 ...
// -hsync -vsync"); pixelClock in kHz: the mode's clock divided by the bytes
// the board clocks out per pixel.
std::string modeline(const ModeRec &m, double pixelClock);

// Frames (progressive) or fields (interlaced) per second of that Modeline,
// as X computes it.
double refreshRate(const ModeRec &m, double pixelClock);

} // namespace lumenix

#endif
