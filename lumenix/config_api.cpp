/*
 * Opens the config module and fills the ConfigApi table with its entry points by name, so that the
 * host can call them through the pointers.
 */
#include "config_api.h"

#include "modules.h"
#include "services.h"

namespace lumenix {

// When this returns false the table may be filled only in part, so nothing should be called
// through it.
bool ConfigApi::load(bool global)
{
    constexpr const char *kModule = "config";
    void *module = openModule(kModule, global);
    if (!module)
        return false;
    // Bind every name even after a failure, so all missing ones are listed.
    bool ok = bind(module, kModule, "XcfgConfig", config);
    // Unlike &&, &= still calls bind when ok is already false, and one failure keeps ok false to
    // the end.
    ok &= bind(module, kModule, "XcfgGraphics", graphics);
    ok &= bind(module, kModule, "XcfgSiteInfo", siteInfo);
    ok &= bind(module, kModule, "XcfgSetupScreen", setupScreen);
    ok &= bind(module, kModule, "XcfgCalculateClocks", calculateClocks);
    ok &= bind(module, kModule, "XcfgModeStatus", modeStatus);
    ok &= bind(module, kModule, "XcfgModeStatusText", modeStatusText);
    ok &= bind(module, kModule, "XQAQuery", xqaQuery);
    ok &= bind(module, kModule, "VDIFQuery", vdifQuery);
    ok &= bind(module, kModule, "VESAErrors", vesaErrors);
    ok &= bind(module, kModule, "VESAOpen", vesaOpen);
    ok &= bind(module, kModule, "VESAOpenText", vesaOpenText);
    ok &= bind(module, kModule, "VESASection", vesaSection);
    ok &= bind(module, kModule, "VESAGetString", vesaGetString);
    ok &= bind(module, kModule, "VESAToken", vesaToken);
    ok &= bind(module, kModule, "VESADestroy", vesaDestroy);
    ok &= bind(module, kModule, "XcfgRelease", release);
    // The release function is handed to the host only once every name is bound.
    if (ok)
        setConfigRelease(release);
    return ok;
}

} // namespace lumenix
