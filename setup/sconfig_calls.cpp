// The setup module's own references to the config module.
#include "setup/sconfig_calls.h"

const SConfigCalls &sconfigcalls()
{
    static const SConfigCalls calls{XcfgConfig, XcfgGraphics, VESAOpen,   VESASection,
                                    VESAGetString, VESADestroy, &VESAErrors, VESAOpenText};
    return calls;
}
