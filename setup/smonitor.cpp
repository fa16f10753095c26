// The monitor catalog: every installed .vda and .vdb description by its
// display name, and the current monitor.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "config/vdif.h"
#include "setup/sboard.h"
#include "setup/scatalog.h"
#include "setup/sboard_name.h"
#include "setup/setup.h"

namespace {

// The monitor table, its count and what the last query could not list.
CatalogEntry smonitors[SMONITORS_MAX];
int nmonitors;
int unlisted;
// The catalog's own copies of the strings in cmonitor.
CatalogEntry ownedMonitor;

VDIFHeader *screenMonitor(const ScreenRec *screen) { return screen->monitor; }

// The string at offset in the image's string table, empty when it does not
// lie whole inside the image.
const char *imageString(const VDIFHeader *image, uint32_t offset)
{
    const uint64_t at = uint64_t(image->offsetStringTable) + offset;
    const auto *base = reinterpret_cast<const char *>(image);
    if (at >= image->fileLength || !memchr(base + at, 0, image->fileLength - at))
        return "";
    return base + at;
}

} // namespace

namespace scatalog {

const Kind<VDIFHeader> kMonitors{
    .indexName = "Xmonitors",
    .directory = "monitors",
    .configured = &ConfiguredNames::monitor,
    .configDefault = "ibm/vga.vda",
    .capacity = SMONITORS_MAX,
    .menuItem = CFG_MONITOR,
    .isDescription = sname::isMonitorFile,
    .load = VDIFQuery,
    .displayName = smonitorname,
    .screenRecord = screenMonitor,
    .menuMessage = "MONITOR_MENU",
    .helpTopic = "MONITOR_HELP",
    .chosen = nullptr,
    .detectedList = 1,
};
const Table kMonitorTable{smonitors, &nmonitors, &cmonitor, &ownedMonitor, &unlisted};
} // namespace scatalog

const char *smonitorname(const VDIFHeader *monitor)
{
    static char name[4096];
    if (!monitor || monitor->fileLength < sizeof(VDIFHeader))
        return "";
    snprintf(name, sizeof name, "%s",
             sname::monitorName(imageString(monitor, monitor->manufacturer),
                                imageString(monitor, monitor->modelNumber))
                 .c_str());
    return name;
}

// Both catalogs order their entries the same way.
int smonitorcmp(const void *a, const void *b) { return sboardcmp(a, b); }

std::span<const CatalogEntry> smonitorlist() { return {smonitors, static_cast<size_t>(nmonitors)}; }

int smonitorsunlisted() { return unlisted; }

void squerymonitors(void) { scatalog::build(scatalog::kMonitors, scatalog::kMonitorTable); }

void sselectmonitor(void) { scatalog::select(scatalog::kMonitors, scatalog::kMonitorTable); }
