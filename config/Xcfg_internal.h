// Declarations shared by the units of the configuration library; nothing
// here is exported from the module.
#ifndef LUMENIX_CONFIG_XCFG_INTERNAL_H
#define LUMENIX_CONFIG_XCFG_INTERNAL_H

#include "Xcfg.h"

// Step of XcfgConfig that reads every [SCREEN] section of the file open in
// root, in file order, appending the screens to ddxInfo. Returns 0 when a
// screen failed (XcfgConfig then stops at once), 1 otherwise.
int xcfgReadScreens(VESAContext *root);

#endif
