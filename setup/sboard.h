// The board and monitor catalogs: every installed description by its
// display name, and the current choice of each.
#ifndef LUMENIX_SETUP_SBOARD_H
#define LUMENIX_SETUP_SBOARD_H

#include <span>

struct XQABoard;
struct VDIFHeader;

// One installed description. Both strings are owned copies; info is the
// loaded description (an XQABoard for boards, a VDIF image for monitors) or
// null while it has not been loaded, and is never freed once loaded.
struct CatalogEntry {
    char *name; // display name
    char *path; // relative to the description directory: "vendor/file"
    void *info;
};

// The current board and monitor choice; all three fields empty (null)
// until an entry is matched or chosen. The catalogs put copies of the
// strings there, so a choice outlives a rebuilt table; they free only their
// own copies, never strings another unit put there. Its path is what the
// configuration's Board or Monitor key is written with: a catalog path, or
// the configured value as it was when that names no catalog entry of the
// current hardware's name (an absolute or "$..." path, a missing file).
extern CatalogEntry cboard;
extern CatalogEntry cmonitor;

enum { SBOARDS_MAX = 1000, SMONITORS_MAX = 500 };

// The catalogs as their last query left them, sorted by name; valid until
// the next query. A selection page may load an entry's description.
std::span<const CatalogEntry> sboardlist();
std::span<const CatalogEntry> smonitorlist();

// Descriptions the last query found but could not list because its table
// was full; the selection page says so above its list.
int sboardsunlisted();
int smonitorsunlisted();

// Builds the board catalog from <home>/etc/Xboards and <home>/boards,
// rewriting the index when the scan added to it, matches the first screen's
// board and sets main-menu value 0. Shows its progress on the status line.
void squeryboards(void);
// The same for monitors: <home>/etc/Xmonitors, <home>/monitors, value 1.
void squerymonitors(void);

// The board selection page: the catalog as a full-screen list under
// BOARD_MENU; Enter makes the entry under the cursor the current board and
// main-menu value 0 (loading its description when the entry has none;
// nothing changes when that fails), then shows BOARD_WARNING when its frame
// buffer lies at or above 1 MiB. Escape changes nothing.
void sselectboard(void);
// The monitor selection page, the same under MONITOR_MENU, value 1.
void sselectmonitor(void);

// The board display name, "vendor board, memory", in one static buffer
// that the next call overwrites; control bytes become blanks.
const char *sboardname(const XQABoard *board);
// The monitor display name, "manufacturer model", in one static buffer
// that the next call overwrites; control bytes become blanks.
const char *smonitorname(const VDIFHeader *monitor);

// qsort comparisons of two CatalogEntry by name, byte by byte.
int sboardcmp(const void *a, const void *b);
int smonitorcmp(const void *a, const void *b);

// Whether choosing board shows BOARD_WARNING: its frame buffer lies at or
// above 1 MiB (physBase above 0xFFFFF, unsigned).
bool sboardwarns(const XQABoard *board);

// Empties both catalogs and both current choices and clears their menu
// values; descriptions loaded for them stay loaded.
void sforgetcatalogs(void);

#endif
