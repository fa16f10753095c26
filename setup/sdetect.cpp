// A first configuration for the hardware the host found, and the host's
// list of what it found.
#include "setup/sdetect.h"

#include <string.h>

#include "config/Xcfg.h"
#include "host/host.h"
#include "setup/sboard.h"
#include "setup/sconfig_calls.h"
#include "setup/setup.h"
#include "setup/setup_keep.h"
#include "setup/ssave.h"
#include "setup/svideo.h"

int ssavedetected(int version, const char *path, const char *board, const char *monitor, int depth,
                  int count, const uint16_t *sizes)
{
    if (version != SETUP_VERSION || !path || !board || !monitor || depth < 1 || depth > 31 ||
        count < 1 || !sizes)
        return 0;
    ssavebaseline();
    sconfigcalls().config(version);
    if (!sfirstscreen())
        sfallbackscreen();
    ScreenRec *screen = sfirstscreen();
    ModeRec *modes = screen ? svmakering(sizes, count) : nullptr;
    if (!modes)
        return 0;
    screen->numberOfColors = 1u << depth;
    screen->visualClass = -1;
    screen->desktopWidth = 0;
    screen->desktopHeight = 0;
    // No PhysBase of the old board is carried over to the new one.
    screen->physBase = screen->board ? screen->board->physBase : 0;
    skeep(screen->modes);
    screen->modes = modes;

    // The writer names the current choice; the caller's paths stand in for
    // it while it writes.
    const CatalogEntry boardBefore = cboard, monitorBefore = cmonitor;
    cboard = CatalogEntry{nullptr, const_cast<char *>(board), nullptr};
    cmonitor = CatalogEntry{nullptr, const_cast<char *>(monitor), nullptr};
    const int written = ssave(path);
    cboard = boardBefore;
    cmonitor = monitorBefore;
    return written;
}

bool sdetected(int which, const char *path)
{
    const char *const *list = ddxGetDetected(which);
    for (; path && list && *list; ++list)
        if (strcmp(*list, path) == 0)
            return true;
    return false;
}

const char *sfirstdetected(int which)
{
    const char *const *list = ddxGetDetected(which);
    return list ? *list : nullptr;
}
