// Parts of lumenix check.
#ifndef LUMENIX_CHECK_H
#define LUMENIX_CHECK_H

#include "commands.h"
#include "config_api.h"

namespace lumenix {

// After XcfgConfig: plays the driver's part for every screen of ddxInfo
// (XcfgSetupScreen) and prints its modes. Returns the number of problems.
int checkScreens(const Options &options, const ConfigApi &api);

} // namespace lumenix

#endif
