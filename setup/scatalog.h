// What the board and the monitor catalog share: building a table from its
// index file and its description directory, the index file's line rules,
// and matching the first screen's hardware. Private to the two units.
#ifndef LUMENIX_SETUP_SCATALOG_H
#define LUMENIX_SETUP_SCATALOG_H

#include <optional>
#include <string>
#include <string_view>

#include "host/records.h"
#include "setup/sboard.h"
#include "setup/sboard_name.h"
#include "setup/sboard_names.h"

namespace scatalog {

// What sets one catalog apart from the other; Info is the description it
// lists (XQABoard or VDIFHeader), which a CatalogEntry's info points to.
// Both catalogs order their entries by name (sboardcmp).
template <class Info> struct Kind {
    const char *indexName;   // under <home>/etc
    const char *directory;   // under <home>
    // The [SCREEN] statement that names the description, and what the
    // configuration reader takes without it.
    std::optional<std::string> ConfiguredNames::*configured;
    const char *configDefault;
    int capacity;
    int menuItem;
    bool (*isDescription)(std::string_view fileName); // by its name, as the scan takes it
    Info *(*load)(const char *path);                  // null when it does not load
    const char *(*displayName)(const Info *info);
    Info *(*screenRecord)(const ScreenRec *screen);   // the first screen's, or null
    const char *menuMessage; // text above the selection page's list
    const char *helpTopic;
    // What the page shows after an entry was chosen; null: nothing.
    void (*chosen)(const Info *info);
    int detectedList; // the host's list of detected entries (ddxGetDetected)
};

// What follows the name of an entry the host found on this machine.
inline constexpr const char *kDetectedMark = "  [detected]";

// A catalog's storage.
struct Table {
    CatalogEntry *entries;
    int *count;
    CatalogEntry *current;
    CatalogEntry *owned; // the strings of the current choice that the catalog made
    int *unlisted;
};

// The two catalogs, defined by their units.
extern const Kind<XQABoard> kBoards;
extern const Table kBoardTable;
extern const Kind<VDIFHeader> kMonitors;
extern const Table kMonitorTable;

// Empties the table, reads the index, scans the description directory,
// sorts, rewrites the index when it grew, matches the first screen and
// sets the menu value.
template <class Info> void build(const Kind<Info> &kind, const Table &table);

// The selection page: a full-screen list of the entries; Enter makes the
// entry under the cursor the current choice, loading its description first
// when the entry has none (a description that fails to load changes
// nothing); Escape changes nothing.
template <class Info> void select(const Kind<Info> &kind, const Table &table);

// Where the selection page draws its list box.
inline constexpr int kListColumn = 1;
inline constexpr int kListRow = 11;

// Empties the table and the current choice, and clears the menu value.
template <class Info> void forget(const Kind<Info> &kind, const Table &table);

// Makes entry the current choice (copies of its strings) and shows its
// name as the menu value.
template <class Info> void choose(const Kind<Info> &kind, const Table &table, const CatalogEntry &entry);

// One index line as the reader takes it (at most kLineMax characters, the
// line end removed): the path and the display name, or false when the line
// is skipped.
bool parseLine(std::string_view line, std::string &path, std::string &name);

// The characters the index reader takes at once; a longer line is read as
// several.
inline constexpr int kLineMax = static_cast<int>(sname::kIndexLineMax);

// Whether an entry of this path and name reads back from the index file
// exactly as it was written.
using sname::indexable;

// text with every control byte replaced by a blank, in place.
void blankControls(char *text);

// The server home, "." when the host set none.
std::string home();

} // namespace scatalog

#endif
