// The config module's calls that the first-configuration writer makes.
// In setup.so they are the module's own references, bound when the host
// loads it; the host, which reaches config.so only by name, compiles the
// writer in and gives the ones it bound (lumenix/first_config.cpp).
#ifndef LUMENIX_SETUP_SCONFIG_CALLS_H
#define LUMENIX_SETUP_SCONFIG_CALLS_H

#include "config/Xcfg.h"
#include "config/vesa.h"

struct SConfigCalls {
    decltype(&XcfgConfig) config;
    decltype(&XcfgGraphics) graphics;
    decltype(&VESAOpen) open;
    decltype(&VESASection) section;
    decltype(&VESAGetString) getString;
    decltype(&VESADestroy) destroy;
    int *errors; // the reader's error count
    decltype(&VESAOpenText) openText;
};

// The calls of whoever links the writer; every member is set.
const SConfigCalls &sconfigcalls();

#endif
