// The board and monitor catalogs on homes of their own: index files, the
// scan of the description directories, display names and the match of the
// configured hardware.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "config/xqa.h"
#include "host/host.h"
#include "host/terminal.h"
#include "lumenix/services.h"
#include "setup/sboard.h"
#include "setup/svideo.h"
#include "setup/scatalog.h"
#include "setup/setup.h"
#include "setup/stool.h"

#include "catalog_home.h"
#include "setup/ssave.h"
#include "scratch_dir.h"
#include "screen_image.h"

namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>; // path, name

int nboards() { return static_cast<int>(sboardlist().size()); }
int nmonitors() { return static_cast<int>(smonitorlist().size()); }

Pairs entriesOf(std::span<const CatalogEntry> entries)
{
    Pairs out;
    for (const CatalogEntry &e : entries)
        out.emplace_back(e.path, e.name);
    return out;
}

std::string indexText(const Pairs &pairs)
{
    std::string text;
    for (const auto &[path, name] : pairs)
        text += path + "\t" + name + "\n";
    return text;
}

// Entries whose description is loaded: after a query without a matching
// screen, those the scan loaded.
int loadedOf(std::span<const CatalogEntry> entries)
{
    int n = 0;
    for (const CatalogEntry &e : entries)
        n += e.info != nullptr;
    return n;
}

// Gives 0 when the file cannot be examined. A changed number shows that another file has taken the
// place of the index, even if its text is the same.
ino_t inodeOf(const fs::path &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

using lumenix_test::boardText;
using lumenix_test::monitorText;
using lumenix_test::readFile;

class CatalogTest : public ::testing::Test, protected lumenix_test::CatalogHome {
protected:
    void SetUp() override { ASSERT_FALSE(home_.empty()); }

    // The status line, blanks at its end cut.
    std::string statusLine() const
    {
        std::string text = screen_.text();
        // The last line feed is removed first; otherwise rfind() would find it and the result
        // would be empty instead of the bottom row.
        text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
    // Needed between two queries of one test: a query that loads nothing draws no busy line, and
    // the line of the query before would still be read.
    void clearScreen() { tfill(0, ' ', 0, 0, tcolums, tlines); }

    Pairs boards() const { return entriesOf(sboardlist()); }
    Pairs monitors() const { return entriesOf(smonitorlist()); }
    std::string boardIndex() const { return readFile(home_ / "etc/Xboards"); }
    std::string monitorIndex() const { return readFile(home_ / "etc/Xmonitors"); }

    lumenix_test::Image screen_{80, 25};
    // The base class is constructed before the members, so home() can already be called here.
    const fs::path &home_ = home();
};

// How the index reader takes a line: the path up to the first blank or TAB,
// the name after the blanks that follow.
TEST(CatalogIndexLine, ReaderRules)
{
    struct Case {
        const char *line;
        bool taken;
        const char *path;
        const char *name;
    };
    // Blanks inside a name and at its end are kept, while a CR before the line feed is dropped. A
    // missing line feed does no harm, but a line without a path or without a name is refused.
    const Case cases[] = {
        {"ibm/vga.xqa\tIBM VGA, 256k\n", true, "ibm/vga.xqa", "IBM VGA, 256k"},
        {"ibm/vga.xqa   \t  IBM VGA\n", true, "ibm/vga.xqa", "IBM VGA"},
        {"ibm/vga.xqa IBM  VGA, \n", true, "ibm/vga.xqa", "IBM  VGA, "},
        {"ibm/vga.xqa\tIBM VGA\r\n", true, "ibm/vga.xqa", "IBM VGA"},
        {"ibm/vga.xqa\tno line end", true, "ibm/vga.xqa", "no line end"},
        {"ibm/vga.xqa\n", false, "", ""},
        {"ibm/vga.xqa \t \n", false, "", ""},
        {"\tIBM VGA\n", false, "", ""},
        {"\n", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        std::string path, name;
        EXPECT_EQ(scatalog::parseLine(c.line, path, name), c.taken) << c.line;
        // For a refused line only the return value counts; what is left in path and name is not
        // part of the rule.
        if (c.taken) {
            EXPECT_EQ(path, c.path) << c.line;
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

// What the writer puts in the index must come back as it was: a path with a
// blank or a control byte, a name that starts with a blank or holds a control
// byte, and a line longer than the reader takes are left out.
TEST(CatalogIndexLine, WhatTheIndexCanHold)
{
    struct Case {
        std::string path, name;
        bool indexable;
    };
    // Path 5 bytes, TAB 1 and line feed 1 leave kLineMax - 7 for the name, so this line is exactly
    // as long as the reader takes and one more 'N' is too long.
    const std::string fits(scatalog::kLineMax - 2 - 5, 'N'); // "a/b.x" TAB name LF
    const Case cases[] = {
        {"ibm/vga.xqa", "IBM VGA, 256k", true},
        {"my boards/vga.xqa", "IBM VGA, 256k", false},
        {"ibm/vga\x01.xqa", "IBM VGA, 256k", false},
        {"ibm/vga\t.xqa", "IBM VGA, 256k", false},
        {"ibm/vga.xqa", " VGA, 256k", false},
        {"ibm/vga.xqa", "IBM\tVGA", false},
        {"ibm/vga.xqa", "IBM\nVGA", false},
        {"ibm/vga.xqa", "", false},
        {"a/b.x", fits, true},
        {"a/b.x", fits + "N", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scatalog::indexable(c.path, c.name), c.indexable) << c.path << " | " << c.name;
        if (!c.indexable)
            continue;
        // Builds the line in the index format and reads it back, so the rule of the writer is
        // checked against the reader itself and not against a second list of expectations.
        std::string line = c.path + "\t" + c.name + "\n", path, name;
        ASSERT_LE(line.size(), size_t(scatalog::kLineMax));
        ASSERT_TRUE(scatalog::parseLine(line, path, name));
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(name, c.name);
    }
}

// Index files as the query reads them, with nothing to scan.
TEST_F(CatalogTest, IndexFileIsReadLineByLine)
{
    // The path and TAB take 8 bytes, so this name fills the line to kLineMax before any line feed.
    // What follows is then read as a line of its own, which is why b/b.xqa becomes an entry.
    const std::string longName(scatalog::kLineMax - 8, 'L'); // "a/a.xqa\t" + name: one read
    struct Case {
        const char *what;
        std::string index;
        Pairs entries; // sorted by name
    };
    // Beta stands before Alpha in the file but after it in the catalog, which is sorted by name.
    // The literal with control bytes is split after \x01 and \x7f because the letters B and C
    // would otherwise be read as further hex digits.
    const Case cases[] = {
        {"valid and skipped lines",
         "v/b.xqa\tBeta\nnopath\nv/a.xqa   Alpha  \nv/c.xqa \t\n\tGamma\n",
         {{"v/a.xqa", "Alpha  "}, {"v/b.xqa", "Beta"}}},
        {"a path listed twice is read once",
         "v/a.xqa\tFirst\nv/a.xqa\tSecond\n",
         {{"v/a.xqa", "First"}}},
        {"a longer line goes on as further lines",
         "a/a.xqa\t" + longName + "b/b.xqa\tRest\n",
         {{"a/a.xqa", longName}, {"b/b.xqa", "Rest"}}},
        {"control bytes in names become blanks",
         "v/a.xqa\tA\x01" "B\x7f" "C\n",
         {{"v/a.xqa", "A B C"}}},
    };
    for (const Case &c : cases) {
        write("etc/Xboards", c.index);
        // Each query replaces the entries of the one before, so the rounds need no clearing
        // between them. In the last case the file keeps its control bytes: cleaning a name alone
        // does not cause a rewrite.
        squeryboards();
        EXPECT_EQ(boards(), c.entries) << c.what;
        EXPECT_EQ(boardIndex(), c.index) << c.what << ": nothing grew, nothing rewritten";
    }
}

TEST_F(CatalogTest, SuffixRulesAndShortNames)
{
    // Board files need the suffix in small letters, while monitor files are taken in any case.
    // Both need at least one character before the suffix, so z.xqa is the shortest form that
    // counts. A vendor directory that starts with a dot is passed over.
    board("v/a.xqa", "V", "A");
    board("v/B.XQA", "V", "Upper");
    board("v/c.Xqa", "V", "Mixed");
    board("v/.xqa", "V", "Bare");
    board("v/x.xqa.bak", "V", "Backup");
    board("v/z.xqa", "V", "Five");
    board(".hidden/h.xqa", "V", "Hidden");
    write("boards/top.xqa", boardText("V", "Top")); // not in a vendor directory
    monitor("m/a.vda", "M", "Text");
    monitor("m/b.VDA", "M", "Upper text");
    monitor("m/c.Vdb", "M", "Mixed binary");
    monitor("m/.vda", "M", "Bare");
    monitor("m/d.vdx", "M", "Other");
    monitor("m/e.vda~", "M", "Backup");
    squeryboards();
    squerymonitors();
    EXPECT_EQ(boards(), (Pairs{{"v/a.xqa", "V A, 1MB"}, {"v/z.xqa", "V Five, 1MB"}}));
    EXPECT_EQ(monitors(), (Pairs{{"m/c.Vdb", "M Mixed binary"},
                                 {"m/a.vda", "M Text"},
                                 {"m/b.VDA", "M Upper text"}}));
}

TEST_F(CatalogTest, GrowthRewritesTheIndexSortedWithItsOwnPermissions)
{
    board("zeta/z.xqa", "Zeta", "Z", 2048);
    board("alpha/a.xqa", "Alpha", "A", 512);
    write("etc/Xboards", "gone/g.xqa\tGone Board, 1MB\n"); // its file was removed
    // Under this mask a new file would normally get 0600, so 0644 below shows that the writer sets
    // the mode itself. The old mask is put back at once, before anything else creates files.
    const mode_t mask = umask(077);
    squeryboards();
    umask(mask);
    // The entry without a file stays, since an indexed path is not checked against the directory.
    // The two scanned boards are merged with it by name, and the index is written in that same
    // order.
    const Pairs expected{{"alpha/a.xqa", "Alpha A, 512k"},
                         {"gone/g.xqa", "Gone Board, 1MB"},
                         {"zeta/z.xqa", "Zeta Z, 2MB"}};
    EXPECT_EQ(boards(), expected);
    EXPECT_EQ(boardIndex(), indexText(expected));
    struct stat st;
    ASSERT_EQ(stat((home_ / "etc/Xboards").c_str(), &st), 0);
    // The mask 07777 cuts off the file type, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Nothing is left beside it.
    int files = 0;
    // rfind() with position 0 tests for a name that starts with Xboards, so a temporary file named
    // after the index would raise the count to 2.
    for (const auto &e : fs::directory_iterator(home_ / "etc"))
        files += e.path().filename().string().rfind("Xboards", 0) == 0;
    EXPECT_EQ(files, 1);
}

TEST_F(CatalogTest, NothingNewNothingLoadedNothingWritten)
{
    board("v/a.xqa", "V", "A");
    board("v/b.xqa", "V", "B");
    squeryboards();
    ASSERT_EQ(loadedOf(sboardlist()), 2);
    const ino_t first = inodeOf(home_ / "etc/Xboards");
    // A description changed after it was indexed keeps its indexed name.
    board("v/a.xqa", "V", "Renamed");
    clearScreen();
    squeryboards();
    EXPECT_EQ(boards(), (Pairs{{"v/a.xqa", "V A, 1MB"}, {"v/b.xqa", "V B, 1MB"}}));
    EXPECT_EQ(loadedOf(sboardlist()), 0) << "an indexed description was loaded";
    EXPECT_EQ(statusLine(), "");
    EXPECT_EQ(inodeOf(home_ / "etc/Xboards"), first) << "the index was rewritten";
}

// The busy line shows, when the last description is loaded, the character
// of the number of entries listed before it.
TEST_F(CatalogTest, BusyLineTurnsWithEveryLoadedDescription)
{
    struct Case {
        int indexed, added;
        const char *status; // blanks at the end cut
    };
    const std::string centred(24, ' '); // 32 visible characters on 80 columns
    const Case cases[] = {
        {0, 0, ""},
        {0, 1, "reading configuration database -"},
        {0, 2, "reading configuration database \\"},
        {0, 3, "reading configuration database |"},
        {0, 4, "reading configuration database /"},
        {0, 5, "reading configuration database -"},
        {1, 1, "reading configuration database \\"},
        {2, 8, "reading configuration database \\"},
        {3, 0, ""},
    };
    for (const Case &c : cases) {
        // Both the catalog in memory and the description files of the round before must go, or
        // their entries would shift the character. The index is then written anew, even when it is
        // empty.
        sforgetcatalogs();
        fs::remove_all(home_ / "boards");
        std::string index;
        for (int i = 0; i < c.indexed; ++i)
            index += "old/" + std::to_string(i) + ".xqa\tOld " + std::to_string(i) + "\n";
        write("etc/Xboards", index);
        for (int i = 0; i < c.added; ++i)
            board("v/" + std::to_string(i) + ".xqa", "V", std::to_string(i));
        clearScreen();
        squeryboards();
        const std::string expected = *c.status ? centred + c.status : "";
        EXPECT_EQ(statusLine(), expected) << c.indexed << " indexed, " << c.added << " added";
        if (!*c.status)
            continue;
        // The whole row inverse, the character bold.
        const std::string attributes = screen_.attributes();
        // The last attribute row is 80 cells and a line feed, so it starts 81 bytes from the end.
        // The turning character is the last of 32 that start at column 24, so it stands at column
        // 55.
        EXPECT_EQ(attributes.substr(attributes.size() - 81, 80),
                  std::string(55, '9') + "b" + std::string(24, '9'));
    }
}

TEST(CatalogNames, BoardMemoryWords)
{
    const std::pair<int, const char *> cases[] = {
        {256, "Acme Rapid, 256k"}, {512, "Acme Rapid, 512k"},  {1024, "Acme Rapid, 1MB"},
        {1536, "Acme Rapid"},      {2048, "Acme Rapid, 2MB"},  {3072, "Acme Rapid, 3MB"},
        {4096, "Acme Rapid, 4MB"}, {4608, "Acme Rapid, 4.5MB"}, {6144, "Acme Rapid, 6MB"},
        {8192, "Acme Rapid, 8MB"}, {16384, "Acme Rapid"},      {0, "Acme Rapid"},
        {-1, "Acme Rapid"},
    };
    char vendor[] = "Acme", model[] = "Rapid";
    for (const auto &[kib, name] : cases) {
        XQABoard b{};
        b.vendor = vendor;
        b.board = model;
        b.videoMemory = kib;
        EXPECT_STREQ(sboardname(&b), name) << kib;
    }
}

TEST(CatalogNames, ControlBytesBecomeBlanks)
{
    char vendor[] = "Ac\tme", model[] = "Ra\npid\x1b";
    XQABoard b{};
    b.vendor = vendor;
    b.board = model;
    b.videoMemory = 256;
    // The escape byte at the end of the model becomes a blank too, which is why one stands before
    // the comma.
    EXPECT_STREQ(sboardname(&b), "Ac me Ra pid , 256k");

    std::string image(sizeof(VDIFHeader), '\0');
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // The two strings start at offsets 0 and 4 of the table.
    image += std::string("A\tB\0X\rY\0", 8);
    // The pointer is taken after the last append, since growing the string may move its bytes.
    auto *h = reinterpret_cast<VDIFHeader *>(image.data());
    h->fileLength = static_cast<uint32_t>(image.size());
    h->offsetStringTable = sizeof(VDIFHeader);
    h->manufacturer = 0;
    h->modelNumber = 4;
    EXPECT_STREQ(smonitorname(h), "A B X Y");
    // A string offset outside the image gives an empty part.
    h->modelNumber = 100;
    EXPECT_STREQ(smonitorname(h), "A B ");
}

TEST(CatalogNames, BoardWarningFromOneMebibyteOn)
{
    const std::pair<int64_t, bool> cases[] = {
        {0, false}, {0xA0000, false}, {0xFFFFF, false}, {0x100000, true}, {0xE0000000, true},
    };
    for (const auto &[base, warns] : cases) {
        XQABoard b{};
        // 0xE0000000 becomes -536870912 in the signed field, so the comparison has to treat the
        // value as unsigned to warn for it.
        b.physBase = static_cast<int32_t>(static_cast<uint32_t>(base));
        EXPECT_EQ(sboardwarns(&b), warns) << std::hex << base;
    }
    EXPECT_FALSE(sboardwarns(nullptr));
}

// Files the catalog lists but the index cannot hold are loaded at every
// start and never make the index grow.
TEST_F(CatalogTest, UnindexableEntriesAreListedButNotIndexed)
{
    board("my boards/a.xqa", "V", "Blank path");
    board("v/b\x01.xqa", "V", "Control path");
    board("v/c.xqa", "", "No vendor"); // " No vendor, 1MB" would lose its blank
    board("v/d.xqa", "Tab\tbed", "Name");
    board("v/e.xqa", "V", "Plain");
    squeryboards();
    EXPECT_EQ(boards(), (Pairs{{"v/c.xqa", " No vendor, 1MB"},
                               {"v/d.xqa", "Tab bed Name, 1MB"},
                               {"my boards/a.xqa", "V Blank path, 1MB"},
                               {"v/b\x01.xqa", "V Control path, 1MB"},
                               {"v/e.xqa", "V Plain, 1MB"}}));
    EXPECT_EQ(boardIndex(), "v/d.xqa\tTab bed Name, 1MB\nv/e.xqa\tV Plain, 1MB\n");
    const ino_t first = inodeOf(home_ / "etc/Xboards");
    squeryboards();
    EXPECT_EQ(nboards(), 5);
    EXPECT_EQ(loadedOf(sboardlist()), 3);
    EXPECT_EQ(inodeOf(home_ / "etc/Xboards"), first);
}

// A path the configuration file could not hold is not offered: chosen, it
// would make every save fail. The index does not bring it back either.
TEST_F(CatalogTest, PathsTheFileCannotHoldAreNotOffered)
{
    board("v/quote\".xqa", "V", "Quoted");
    board("v/back\\.xqa", "V", "Backslash");
    board("v/plain.xqa", "V", "Plain");
    monitor("m/quote\".vda", "M", "Quoted");
    write("etc/Xmonitors", "m/listed\".vda\tM Listed\n");
    squeryboards();
    squerymonitors();
    EXPECT_EQ(boards(), (Pairs{{"v/back\\.xqa", "V Backslash, 1MB"}, {"v/plain.xqa", "V Plain, 1MB"}}));
    EXPECT_EQ(nmonitors(), 0);
    for (int i = 0; i < nboards(); ++i)
        EXPECT_TRUE(ssavereadable(sboardlist()[i].path)) << sboardlist()[i].path;
}

TEST_F(CatalogTest, ScansOpenRegularFilesOnly)
{
    board("v/a.xqa", "V", "A");
    fs::create_directories(home_ / "boards/v");
    ASSERT_EQ(mkfifo((home_ / "boards/v/fifo.xqa").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", home_ / "boards/v/zero.xqa");
    fs::create_directories(home_ / "boards/v/dir.xqa");
    fs::create_directories(home_ / "monitors/m");
    ASSERT_EQ(mkfifo((home_ / "monitors/m/fifo.vdb").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((home_ / "etc/Xmonitors").c_str(), 0644), 0);
    write("boards/notadir", "a file where a vendor directory would be");
    squeryboards();
    squerymonitors();
    EXPECT_EQ(boards(), (Pairs{{"v/a.xqa", "V A, 1MB"}}));
    EXPECT_EQ(nmonitors(), 0);
}

TEST_F(CatalogTest, CapacityKeepsCountOfWhatIsNotListed)
{
    for (int i = 0; i < SMONITORS_MAX + 1; ++i) {
        char name[32];
        snprintf(name, sizeof name, "m%03d", i);
        monitor(std::string("m/") + name + ".vda", "Maker", name);
    }
    squerymonitors();
    EXPECT_EQ(nmonitors(), SMONITORS_MAX);
    EXPECT_EQ(smonitorsunlisted(), 1);
    for (int i = 1; i < nmonitors(); ++i)
        EXPECT_LT(strcmp(smonitorlist()[i - 1].name, smonitorlist()[i].name), 0);
    std::istringstream index(monitorIndex());
    int lines = 0;
    for (std::string line; std::getline(index, line);)
        ++lines;
    EXPECT_EQ(lines, SMONITORS_MAX);
    const ino_t first = inodeOf(home_ / "etc/Xmonitors");
    squerymonitors();
    EXPECT_EQ(nmonitors(), SMONITORS_MAX);
    EXPECT_EQ(smonitorsunlisted(), 1);
    EXPECT_EQ(loadedOf(smonitorlist()), 0) << "a full catalog loads nothing more";
    EXPECT_EQ(inodeOf(home_ / "etc/Xmonitors"), first);
}

// Once the table is full the scan only counts what it finds, by name:
// nothing past the capacity is looked at, so a FIFO or a link to nowhere
// counts like any description file, and each path counts once, whether the
// index lists it past the capacity (even twice) or the directory has it too.
TEST_F(CatalogTest, PastCapacityDescriptionsAreCountedByNameAlone)
{
    Pairs listed;
    for (int i = 0; i < SMONITORS_MAX; ++i) {
        char name[32];
        snprintf(name, sizeof name, "m%03d", i);
        listed.emplace_back(std::string("m/") + name + ".vda", std::string("Maker ") + name);
    }
    write("etc/Xmonitors", indexText(listed) + indexText({{"x/gone.vda", "Gone"},
                                                          {"x/gone.vda", "Gone"},
                                                          {"x/there.vda", "There"}}));
    monitor("m/m000.vda", "Maker", "m000"); // listed within the capacity
    monitor("x/there.vda", "There", "");
    monitor("x/new.vda", "New", "");
    ASSERT_EQ(mkfifo((home_ / "monitors/x/fifo.vdb").c_str(), 0644), 0);
    fs::create_symlink(home_ / "nowhere", home_ / "monitors/x/dangling.vda");
    write("monitors/x/notes.txt", "no description");
    const std::string index = monitorIndex();
    squerymonitors();
    EXPECT_EQ(nmonitors(), SMONITORS_MAX);
    EXPECT_EQ(smonitorsunlisted(), 5); // gone, there, new, fifo, dangling
    EXPECT_EQ(loadedOf(smonitorlist()), 0);
    EXPECT_EQ(monitorIndex(), index) << "nothing was listed, so the index stays";
}

TEST_F(CatalogTest, TheConfiguredHardwareIsTheCurrentChoice)
{
    board("acme/rapid.xqa", "Acme", "Rapid", 2048);
    board("acme/slow.xqa", "Acme", "Slow");
    monitor("acme/wide.vda", "Acme", "Wide");
    configure("acme/rapid.xqa", "acme/wide.vda");
    ASSERT_EQ(ddxInfo.numScreens, 1);
    squeryboards();
    squerymonitors();
    EXPECT_STREQ(cboard.name, "Acme Rapid, 2MB");
    EXPECT_STREQ(cboard.path, "acme/rapid.xqa");
    EXPECT_EQ(cboard.info, ddxInfo.screens[0]->board);
    EXPECT_STREQ(cfg_items[CFG_BOARD], "Acme Rapid, 2MB");
    EXPECT_STREQ(cmonitor.name, "Acme Wide");
    EXPECT_STREQ(cmonitor.path, "acme/wide.vda");
    EXPECT_EQ(cmonitor.info, ddxInfo.screens[0]->monitor);
    EXPECT_STREQ(cfg_items[CFG_MONITOR], "Acme Wide");
    // The matched entry holds the screen's own record.
    for (int i = 0; i < nboards(); ++i) {
        if (strcmp(sboardlist()[i].path, "acme/rapid.xqa") == 0) {
            EXPECT_EQ(sboardlist()[i].info, ddxInfo.screens[0]->board);
        }
    }
}

// Other units and their tests may put a choice of their own into cboard;
// the catalog replaces it without freeing what it did not make.
TEST_F(CatalogTest, AChoiceMadeElsewhereIsReplacedNotFreed)
{
    board("acme/rapid.xqa", "Acme", "Rapid", 2048);
    monitor("acme/wide.vda", "Acme", "Wide");
    configure("acme/rapid.xqa", "acme/wide.vda");
    squeryboards();
    // The arrays are static, so they outlive the test body while cboard may still point to them,
    // and they are not heap memory, so freeing them would be an error.
    static char name[] = "Elsewhere", path[] = "else/where.xqa";
    cboard = {name, path, nullptr};
    squeryboards();
    EXPECT_STREQ(cboard.path, "acme/rapid.xqa");
    cboard = {name, path, nullptr};
    sforgetcatalogs();
    EXPECT_EQ(cboard.path, nullptr);
}

TEST_F(CatalogTest, AmongEqualNamesTheConfiguredPathWins)
{
    board("a/vga.xqa", "Same", "Board");
    board("b/vga.xqa", "Same", "Board");
    monitor("a/m.vda", "Same", "Monitor");
    monitor("b/m.vda", "Same", "Monitor");
    // Both rounds show the same display names, so only the configured path can decide between the
    // entries.
    for (const char *vendor : {"a", "b"}) {
        configure(std::string(vendor) + "/vga.xqa", std::string(vendor) + "/m.vda");
        squeryboards();
        squerymonitors();
        EXPECT_STREQ(cboard.path, (std::string(vendor) + "/vga.xqa").c_str());
        EXPECT_STREQ(cmonitor.path, (std::string(vendor) + "/m.vda").c_str());
        EXPECT_EQ(cboard.info, ddxInfo.screens[0]->board);
        // The catalog shares records with the screen, so it is dropped first, before the globals
        // are reset for the next round.
        sforgetcatalogs();
        lumenix::resetGlobals();
    }
}

TEST_F(CatalogTest, WithoutAConfiguredPathTheFirstOfEqualNamesWins)
{
    board("a/vga.xqa", "Same", "Board");
    board("b/vga.xqa", "Same", "Board");
    // A screen made without a [SCREEN] section, as the fallback screen is.
    auto *screen = static_cast<ScreenRec *>(Xcalloc(sizeof(ScreenRec)));
    screen->board = XQAQuery((home_ / "boards/b/vga.xqa").c_str());
    ddxInfo.screens[ddxInfo.numScreens++] = screen;
    squeryboards();
    ASSERT_EQ(nboards(), 2);
    ASSERT_NE(cboard.path, nullptr);
    EXPECT_STREQ(cboard.path, sboardlist()[0].path);
    EXPECT_EQ(cboard.info, screen->board);
}

// A configured value that names no catalog entry of the hardware's name is
// kept as it was, so that saving writes it again.
TEST_F(CatalogTest, AConfiguredValueOutsideTheCatalogIsKept)
{
    bundledVga();
    monitor("acme/wide.vda", "Acme", "Wide");
    const fs::path outside = home_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "own.xqa") << boardText("Own", "Board", 4096);
    std::ofstream(outside / "own.vda") << monitorText("Own", "Monitor");
    setenv("CATALOG_TEST_DIR", outside.c_str(), 1);
    std::ofstream(outside / "broken.xqa") << "no board here\n";
    struct Case {
        std::string board, monitor;
        const char *boardName, *monitorName;
        bool boardLoaded = true;
    };
    const Case cases[] = {
        {outside.string() + "/own.xqa", "acme/wide.vda", "Own Board, 4MB", "Acme Wide"},
        {"ibm/vga.xqa", "$CATALOG_TEST_DIR/own.vda", "IBM VGA, 256k", "Own Monitor"},
        // A board that did not load: the screen runs the standard VGA board
        // instead, but the menu names the configured file, which is what a
        // save writes back.
        {"acme/missing.xqa", "acme/wide.vda", "acme/missing.xqa (not found)", "Acme Wide", false},
        {"$CATALOG_TEST_DIR/broken.xqa", "acme/wide.vda", "$CATALOG_TEST_DIR/broken.xqa (unreadable)",
         "Acme Wide", false},
    };
    for (const Case &c : cases) {
        configure(c.board, c.monitor);
        squeryboards();
        squerymonitors();
        EXPECT_STREQ(cboard.path, c.board.c_str());
        EXPECT_STREQ(cboard.name, c.boardName) << c.board;
        EXPECT_STREQ(cfg_items[CFG_BOARD], c.boardName) << c.board;
        EXPECT_EQ(cboard.info, c.boardLoaded ? ddxInfo.screens[0]->board : nullptr);
        EXPECT_EQ(svhardwareloaded(), c.boardLoaded);
        EXPECT_STREQ(cmonitor.path, c.monitor.c_str());
        EXPECT_STREQ(cmonitor.name, c.monitorName) << c.monitor;
        EXPECT_EQ(cmonitor.info, ddxInfo.screens[0]->monitor);
        sforgetcatalogs();
        lumenix::resetGlobals();
    }
    unsetenv("CATALOG_TEST_DIR");
}

// A missing monitor ends the screen's reading before its board: the
// configured board is then taken from the catalog by its path.
TEST_F(CatalogTest, AScreenWithoutItsBoardTakesTheConfiguredEntry)
{
    bundledVga();
    board("acme/rapid.xqa", "Acme", "Rapid", 2048);
    configure("acme/rapid.xqa", "acme/missing.vda");
    ASSERT_EQ(ddxInfo.numScreens, 1);
    ASSERT_EQ(ddxInfo.screens[0]->board, nullptr);
    squeryboards();
    squerymonitors();
    EXPECT_STREQ(cboard.path, "acme/rapid.xqa");
    EXPECT_STREQ(cboard.name, "Acme Rapid, 2MB");
    ASSERT_NE(cboard.info, nullptr);
    EXPECT_EQ(static_cast<XQABoard *>(cboard.info)->videoMemory, 2048);
    EXPECT_STREQ(cmonitor.path, "acme/missing.vda");
    EXPECT_STREQ(cmonitor.name, "acme/missing.vda (not found)");
    EXPECT_EQ(cmonitor.info, nullptr);
}

// An index from before the names changed lists the configured board and
// monitor under their old names: each is found by its path, takes the name
// its file gives now and is the current choice, and the index is written
// again, sorted. Other entries keep their indexed names; a second start
// finds the index up to date and writes nothing.
TEST_F(CatalogTest, AConfiguredEntryUnderAnOldNameIsMatchedByItsPath)
{
    board("acme/rapid.xqa", "Acme", "Rapid", 1536);
    board("acme/slow.xqa", "Acme", "Slow");
    board("zeta/z.xqa", "Zeta", "Fresh");
    monitor("do-not-use-x/m.vda", "XYZ", "Model");
    monitor("acme/wide.vda", "Acme", "Wide");
    write("etc/Xboards", indexText({{"acme/slow.xqa", "Acme Slow, 1MB"},
                                    {"acme/rapid.xqa", "Old Rapid, "},
                                    {"zeta/z.xqa", "Zeta Stale"}}));
    write("etc/Xmonitors", indexText({{"acme/wide.vda", "Acme Wide"},
                                      {"do-not-use-x/m.vda", "DO NOT USE - XYZ Model"}}));
    configure("acme/rapid.xqa", "do-not-use-x/m.vda");
    squeryboards();
    squerymonitors();
    EXPECT_STREQ(cboard.name, "Acme Rapid");
    EXPECT_STREQ(cboard.path, "acme/rapid.xqa");
    EXPECT_EQ(cboard.info, ddxInfo.screens[0]->board);
    EXPECT_STREQ(cfg_items[CFG_BOARD], "Acme Rapid");
    EXPECT_STREQ(cmonitor.name, "XYZ Model");
    EXPECT_STREQ(cmonitor.path, "do-not-use-x/m.vda");
    EXPECT_EQ(cmonitor.info, ddxInfo.screens[0]->monitor);
    const Pairs boardsAfter = {{"acme/rapid.xqa", "Acme Rapid"},
                               {"acme/slow.xqa", "Acme Slow, 1MB"},
                               {"zeta/z.xqa", "Zeta Stale"}};
    const Pairs monitorsAfter = {{"acme/wide.vda", "Acme Wide"}, {"do-not-use-x/m.vda", "XYZ Model"}};
    EXPECT_EQ(boards(), boardsAfter);
    EXPECT_EQ(monitors(), monitorsAfter);
    EXPECT_EQ(boardIndex(), indexText(boardsAfter));
    EXPECT_EQ(monitorIndex(), indexText(monitorsAfter));

    const ino_t boardInode = inodeOf(home_ / "etc/Xboards");
    const ino_t monitorInode = inodeOf(home_ / "etc/Xmonitors");
    sforgetcatalogs();
    squeryboards();
    squerymonitors();
    EXPECT_STREQ(cboard.path, "acme/rapid.xqa");
    EXPECT_STREQ(cmonitor.path, "do-not-use-x/m.vda");
    EXPECT_EQ(inodeOf(home_ / "etc/Xboards"), boardInode);
    EXPECT_EQ(inodeOf(home_ / "etc/Xmonitors"), monitorInode);
}

// A configured entry whose file is gone keeps its indexed name, and the
// index is not written; the screen runs the standard VGA board meanwhile.
TEST_F(CatalogTest, AConfiguredEntryWhoseFileIsGoneKeepsItsName)
{
    bundledVga();
    monitor("acme/wide.vda", "Acme", "Wide");
    const std::string index = indexText({{"acme/gone.xqa", "Acme Gone, 2MB"}, {"ibm/vga.xqa", "IBM VGA, 256k"}});
    write("etc/Xboards", index);
    configure("acme/gone.xqa", "acme/wide.vda");
    const ino_t inode = inodeOf(home_ / "etc/Xboards");
    squeryboards();
    EXPECT_EQ(boards(), (Pairs{{"acme/gone.xqa", "Acme Gone, 2MB"}, {"ibm/vga.xqa", "IBM VGA, 256k"}}));
    EXPECT_EQ(boardIndex(), index);
    EXPECT_EQ(inodeOf(home_ / "etc/Xboards"), inode);
    EXPECT_STREQ(cboard.path, "acme/gone.xqa");
}

TEST_F(CatalogTest, NoScreenNoMatch)
{
    board("v/a.xqa", "V", "A");
    monitor("v/a.vda", "V", "A");
    squeryboards();
    squerymonitors();
    EXPECT_EQ(nboards(), 1);
    EXPECT_EQ(cboard.path, nullptr);
    EXPECT_EQ(cboard.name, nullptr);
    EXPECT_STREQ(cfg_items[CFG_BOARD], "");
    EXPECT_EQ(cmonitor.path, nullptr);
    EXPECT_STREQ(cfg_items[CFG_MONITOR], "");
}

TEST_F(CatalogTest, HardwareOfNoEntryLeavesTheChoiceEmpty)
{
    board("v/a.xqa", "V", "A");
    auto *screen = static_cast<ScreenRec *>(Xcalloc(sizeof(ScreenRec)));
    screen->board = XQAQuery((home_ / "boards/v/a.xqa").c_str());
    ddxInfo.screens[ddxInfo.numScreens++] = screen;
    // The screen already holds the board as V A, 1MB. There is no index yet, so the catalog reads
    // the changed file and lists V Renamed, 1MB: the names differ, and no configured path is there
    // to be kept.
    board("v/a.xqa", "V", "Renamed"); // the catalog loads the new name
    squeryboards();
    EXPECT_EQ(cboard.path, nullptr);
    EXPECT_STREQ(cfg_items[CFG_BOARD], "");
}

TEST_F(CatalogTest, MissingDirectoriesAndIndexGiveAnEmptyCatalog)
{
    fs::remove_all(home_ / "boards");
    fs::remove_all(home_ / "etc");
    squeryboards();
    EXPECT_EQ(nboards(), 0);
    EXPECT_FALSE(fs::exists(home_ / "etc"));
}

// The bundled home ships its index files, so that the tool never needs to
// write into it: they list every bundled description by its current name.
TEST_F(CatalogTest, BundledIndexesListEveryBundledDescription)
{
    const fs::path share = fs::path(LUMENIX_SOURCE_DIR) / "share";
    for (const char *d : {"boards", "monitors", "etc"})
        fs::copy(share / d, home_ / d,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string boardsBefore = boardIndex(), monitorsBefore = monitorIndex();
    const ino_t boardInode = inodeOf(home_ / "etc/Xboards");
    const ino_t monitorInode = inodeOf(home_ / "etc/Xmonitors");
    squeryboards();
    squerymonitors();
    EXPECT_EQ(statusLine(), "") << "a bundled description is missing from its index";
    EXPECT_EQ(inodeOf(home_ / "etc/Xboards"), boardInode);
    EXPECT_EQ(inodeOf(home_ / "etc/Xmonitors"), monitorInode);
    ASSERT_GT(nboards(), 0);
    ASSERT_GT(nmonitors(), 0);
    lumenix::LogCapture log;
    for (int i = 0; i < nboards(); ++i) {
        XQABoard *b = XQAQuery((home_ / "boards" / sboardlist()[i].path).c_str());
        ASSERT_NE(b, nullptr) << sboardlist()[i].path;
        EXPECT_STREQ(sboardname(b), sboardlist()[i].name) << "stale name of " << sboardlist()[i].path;
        xqaFreeBoard(b);
    }
    for (int i = 0; i < nmonitors(); ++i) {
        VDIFHeader *m = VDIFQuery((home_ / "monitors" / smonitorlist()[i].path).c_str());
        ASSERT_NE(m, nullptr) << smonitorlist()[i].path;
        EXPECT_STREQ(smonitorname(m), smonitorlist()[i].name) << "stale name of " << smonitorlist()[i].path;
        free(m);
    }
    EXPECT_EQ(log.text(), "");
}

} // namespace
