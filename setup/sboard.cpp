// The board catalog: every installed .xqa description by its display name,
// and the current board.
#include "setup/sboard.h"

#include <stdio.h>
#include <stdint.h>
#include <string.h>

#include "config/xqa.h"
#include "setup/scatalog.h"
#include "setup/sboard_name.h"
#include "setup/setup.h"
#include "setup/stool.h"

namespace {

// The board table, its count and what the last query could not list.
CatalogEntry sboards[SBOARDS_MAX];
int nboards;
int unlisted;
// The catalog's own copies of the strings in cboard.
CatalogEntry ownedBoard;

// The matching step stores this pointer in the catalog entry, which then shares the screen's own
// record.
XQABoard *screenBoard(const ScreenRec *screen) { return screen->board; }

void warnAboutMemory(const XQABoard *board)
{
    if (sboardwarns(board))
        tmessagepopup(1, "@BENTER@B=continue", TKEY_ENTER, "BOARD_WARNING", board->physBase);
}

} // namespace

namespace scatalog {

// The capacity is the only bound tested before an entry is written, so it must not exceed the
// length of sboards.
const Kind<XQABoard> kBoards{
    .indexName = "Xboards",
    .directory = "boards",
    .configured = &ConfiguredNames::board,
    .configDefault = "ibm/vga.xqa",
    .capacity = SBOARDS_MAX,
    .menuItem = CFG_BOARD,
    .isDescription = sname::isBoardFile,
    .load = XQAQuery,
    .displayName = sboardname,
    .screenRecord = screenBoard,
    .menuMessage = "BOARD_MENU",
    .helpTopic = "BOARD_HELP",
    .chosen = warnAboutMemory,
    .detectedList = 0,
};
// cboard and ownedBoard receive the same string pointers; freeing goes through ownedBoard alone,
// so strings put into cboard elsewhere are left alone.
const Table kBoardTable{sboards, &nboards, &cboard, &ownedBoard, &unlisted};
} // namespace scatalog

const char *sboardname(const XQABoard *board)
{
    static char name[4096];
    if (!board)
        return "";
    // The copy outlives the temporary string; names over 4095 bytes are cut.
    snprintf(name, sizeof name, "%s",
             sname::boardName(board->vendor, board->board, board->videoMemory).c_str());
    return name;
}

int sboardcmp(const void *a, const void *b)
{
    return strcmp(static_cast<const CatalogEntry *>(a)->name,
                  static_cast<const CatalogEntry *>(b)->name);
}

bool sboardwarns(const XQABoard *board)
{
    // Unsigned, an address with the top bit set, such as 0xE0000000, still counts as high; 0xA0000
    // gives no warning, 0x100000 does.
    return board && static_cast<uint32_t>(board->physBase) > 0xFFFFFu;
}

std::span<const CatalogEntry> sboardlist() { return {sboards, static_cast<size_t>(nboards)}; }

int sboardsunlisted() { return unlisted; }

// Indexed boards enter unloaded; only files the index lacks are loaded during the scan.
void squeryboards(void) { scatalog::build(scatalog::kBoards, scatalog::kBoardTable); }

void sselectboard(void) { scatalog::select(scatalog::kBoards, scatalog::kBoardTable); }

void sforgetcatalogs(void)
{
    // The menu value is reset too, since it may point into the freed name.
    scatalog::forget(scatalog::kBoards, scatalog::kBoardTable);
    scatalog::forget(scatalog::kMonitors, scatalog::kMonitorTable);
}
