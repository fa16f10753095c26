// The config module's entry points, bound by name from config.so.
#ifndef LUMENIX_CONFIG_API_H
#define LUMENIX_CONFIG_API_H

#include "../config/Xcfg.h"
#include "../config/vdif.h"
#include "../config/vesa.h"
#include "../config/xqa.h"

namespace lumenix {

struct ConfigApi {
    decltype(&XcfgConfig) config = nullptr;
    decltype(&XcfgGraphics) graphics = nullptr;
    decltype(&XcfgSiteInfo) siteInfo = nullptr;
    decltype(&XcfgSetupScreen) setupScreen = nullptr;
    decltype(&XcfgCalculateClocks) calculateClocks = nullptr;
    decltype(&XcfgModeStatus) modeStatus = nullptr;
    decltype(&XcfgModeStatusText) modeStatusText = nullptr;
    decltype(&XQAQuery) xqaQuery = nullptr;
    decltype(&VDIFQuery) vdifQuery = nullptr;
    int *vesaErrors = nullptr; // the reader's error counter
    // The description-file reader, for the files the host reads itself.
    decltype(&VESAOpen) vesaOpen = nullptr;
    decltype(&VESAOpenText) vesaOpenText = nullptr;
    decltype(&VESASection) vesaSection = nullptr;
    decltype(&VESAGetString) vesaGetString = nullptr;
    decltype(&VESAToken) vesaToken = nullptr;
    decltype(&VESADestroy) vesaDestroy = nullptr;
    // Set as the host's release of the configuration too (setConfigRelease).
    decltype(&XcfgRelease) release = nullptr;

    // Loads config.so and binds every entry point above; on failure the
    // reason (module or symbol) has been printed. global: its names also
    // bind the modules loaded after it (the setup module's calls into it).
    bool load(bool global = false);
};

} // namespace lumenix

#endif
