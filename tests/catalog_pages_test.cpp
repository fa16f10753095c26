// The board and monitor selection pages on the headless terminal: the page
// as the user sees it, what Enter and Escape leave as the current choice,
// the warning after a board and the note of a full catalog.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "config/xqa.h"
#include "lumenix/services.h"
#include "setup/sboard.h"
#include "setup/scatalog.h"
#include "setup/setup.h"

#include "catalog_home.h"
#include "headless.h"

namespace {

using lumenix_test::CatalogHome;
using lumenix_test::Frame;
using lumenix_test::HeadlessRun;
using lumenix_test::report;
using scatalog::kDetectedMark;

// Runs the board and monitor pages in a child process on an 80 x 25 headless terminal and compares
// what they draw and choose with values built here. A test first prepares descriptions, index and
// configuration in its own home; runPage() then queries the catalog, opens the page and feeds it
// the keys. The choice comes back as report text, because the child's globals are out of the
// parent's reach. The expected screen is put together by listBox() and page(), the real one is
// brought into the same form by shown(), and status() takes the last row on its own.
const std::string kCatalog = LUMENIX_SOURCE_DIR "/tests/data/sboard/Xsetup";

// Appended piece by piece because the line character takes three bytes in UTF-8, which the
// repeating string constructor cannot do with its single char.
std::string bar(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\u2500";
    return out;
}

// The page's list box at column 1, row 11 of an 80 x 25 screen, over the
// rows 12 to 22: its text rows and attribute rows, the entry at cursor
// inverse, the entry at current bold (-1: none).
struct ListBox {
    std::vector<std::string> text, attrs;
};

// Entries are padded by their byte count, so each must use one byte per column and be at most 76
// long; a longer one would make the subtraction wrap.
ListBox listBox(const std::vector<std::string> &entries, int cursor, int current)
{
    ListBox box;
    // Border, 76 columns and border fill columns 1 to 78. The text rows stop there, while the
    // attribute rows also carry column 79 and so are 80 long.
    box.text.push_back(" \u250c" + bar(76) + "\u2510");
    box.attrs.push_back("." + std::string(78, '4') + ".");
    for (int i = 0; i < 11; ++i) {
        std::string entry = i < static_cast<int>(entries.size()) ? entries[i] : "";
        box.text.push_back(" \u2502" + entry + std::string(76 - entry.size(), ' ') + "\u2502");
        // Cursor adds 1 and current adds 2, so an entry that is both gets '3'. With cursor 3 and
        // current 2, entry 3 gets '1', entry 2 gets '2' and the others '0', which is written as
        // '.' below.
        const char cell = "0123"[(i == cursor ? 1 : 0) + (i == current ? 2 : 0)];
        box.attrs.push_back(".4" + std::string(76, cell == '0' ? '.' : cell) + "4.");
    }
    box.text.push_back(" \u2514" + bar(76) + "\u2518");
    box.attrs.push_back("." + std::string(78, '4') + ".");
    return box;
}

// The whole page above the status line, as the frame's text and attributes.
std::string page(const std::vector<std::string> &menu, const std::string &row10,
                 const ListBox &box)
{
    std::string text, attrs;
    // These 11 rows and the box's 13 make 24, which leaves the last of the 25 rows to status().
    // Menu rows come first; row10 is used only if the menu does not reach that far.
    for (int y = 0; y < 11; ++y) {
        const std::string row = y < static_cast<int>(menu.size()) ? menu[y] : y == 10 ? row10 : "";
        text += row + "\n";
    }
    for (const std::string &row : box.text)
        text += row + "\n";
    // The note's first column stays plain and the rest of its length is bold. The test for an
    // empty row10 must come first, as size() - 1 would wrap on it.
    for (int y = 0; y < 11; ++y)
        attrs += (y == 10 && !row10.empty() ? std::string(1, '.') + std::string(row10.size() - 1, '2') +
                                                  std::string(80 - row10.size(), '.')
                                            : std::string(80, '.')) +
                 "\n";
    for (const std::string &row : box.attrs)
        attrs += row + "\n";
    return text + attrs;
}

// The frame without its status line, in the form page() gives.
std::string shown(const Frame &f)
{
    std::string text = f.text(), attrs;
    // The text ends in a newline, so the search starts one character before it and finds the end
    // of the last row but one. Everything after that is cut, and the attribute loop likewise stops
    // one row early.
    text.erase(text.rfind('\n', text.size() - 2) + 1);
    for (size_t y = 0; y + 1 < f.attrs.size(); ++y)
        attrs += f.attrs[y] + "\n";
    return text + attrs;
}

std::string status(const Frame &f)
{
    std::string row = f.chars.back();
    // On a blank row the search gives npos, and adding 1 makes that 0, so the result is an empty
    // string.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

const std::vector<std::string> kBoardMenu = {"Boards: choose one.", "Second line of the board page."};

class CatalogPageTest : public ::testing::Test, protected CatalogHome {
protected:
    // A fatal failure here keeps the test body from running. The catalog sorts by name, so the
    // boards have the indexes Alpha 0, Beta 1 and Zeta 2, and Narrow precedes Wide although it is
    // written later.
    void SetUp() override
    {
        ASSERT_FALSE(home().empty());
        board("acme/a.xqa", "Acme", "Alpha", 1024);
        board("acme/b.xqa", "Acme", "Beta", 2048);
        board("zen/z.xqa", "Zen", "Zeta", 4096);
        monitor("acme/w.vda", "Acme", "Wide");
        monitor("acme/n.vda", "Acme", "Narrow");
    }

    // Runs the board or monitor query and page in a child on the headless
    // terminal; it reports the current choice afterwards.
    static HeadlessRun runPage(const std::string &keys, bool boards)
    {
        // The query has to run before the page, which offers the list the query made.
        return lumenix_test::runHeadless({80, 25, keys, kCatalog, ""}, [boards] {
            if (boards) {
                squeryboards();
                sselectboard();
            } else {
                squerymonitors();
                sselectmonitor();
            }
            const CatalogEntry &c = boards ? cboard : cmonitor;
            const char *value = cfg_items[boards ? CFG_BOARD : CFG_MONITOR];
            // A null pointer is reported as "-", so it can be told from an empty string and never
            // reaches %s.
            report("%s|%s|%s", c.path ? c.path : "-", c.name ? c.name : "-", value ? value : "-");
            // Only a board's info may be read as XQABoard. The number is missing from the report
            // when no description is loaded.
            if (boards && c.info)
                report("|%d", static_cast<const XQABoard *>(c.info)->videoMemory);
        });
    }
};

TEST_F(CatalogPageTest, ShowsTheCatalogWithTheCurrentBoardMarked)
{
    configure("acme/b.xqa", "acme/w.vda");
    HeadlessRun r = runPage("Escape", true);
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.frames.size(), 2u);
    const Frame &f = r.frames[0];
    EXPECT_EQ(shown(f),
              page(kBoardMenu, "", listBox({"Acme Alpha, 1MB", "Acme Beta, 2MB", "Zen Zeta, 4MB"}, 1, 1)));
    // The text is 30 characters long, so centring it on 80 columns puts 25 blanks before it.
    EXPECT_EQ(status(f), std::string(25, ' ') + "?=help ENTER=accept ESC=cancel");
    EXPECT_EQ(f.cursorX, 2);
    // Entry 0 is on row 12, so Beta at index 1 puts the cursor on row 13; column 2 is the first
    // one inside the border.
    EXPECT_EQ(f.cursorY, 13);
    EXPECT_EQ(r.report, "acme/b.xqa|Acme Beta, 2MB|Acme Beta, 2MB|2048");
}

TEST_F(CatalogPageTest, EnterChoosesTheEntryAndLoadsItsDescription)
{
    // All three indexed: none is loaded before it is chosen.
    write("etc/Xboards", "acme/a.xqa\tAcme Alpha, 1MB\nacme/b.xqa\tAcme Beta, 2MB\n"
                         "zen/z.xqa\tZen Zeta, 4MB\n");
    configure("acme/a.xqa", "acme/w.vda");
    HeadlessRun r = runPage("Down Down Enter", true);
    EXPECT_EQ(r.status, 0) << r.errors;
    // The index holds only path and name, so the 4096 can only come from the description file
    // itself.
    EXPECT_EQ(r.report, "zen/z.xqa|Zen Zeta, 4MB|Zen Zeta, 4MB|4096");
    EXPECT_EQ(r.beeps(), 0u);
}

TEST_F(CatalogPageTest, ARemovedDescriptionChangesNothing)
{
    // The index alone lists this entry. It sorts between Beta and Zeta, so one Down from Beta
    // reaches it, and Enter then finds no file to load.
    write("etc/Xboards", "gone/g.xqa\tAcme Gone, 1MB\n");
    configure("acme/b.xqa", "acme/w.vda");
    HeadlessRun r = runPage("Down Enter", true);
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.frames.size(), 1u);
    EXPECT_EQ(shown(r.frames[0]),
              page(kBoardMenu, "",
                   listBox({"Acme Alpha, 1MB", "Acme Beta, 2MB", "Acme Gone, 1MB", "Zen Zeta, 4MB"}, 1, 1)));
    EXPECT_EQ(r.report, "acme/b.xqa|Acme Beta, 2MB|Acme Beta, 2MB|2048");
    EXPECT_EQ(r.errors, "");
}

TEST_F(CatalogPageTest, ABoardAtOrAboveOneMebibyteWarns)
{
    struct Case {
        const char *physBase;
        bool warns;
    };
    // The values lie on both sides of the limit, and the last has the top bit of 32 set, so it
    // would be negative as a signed number.
    for (const Case &c : {Case{"0x100000", true}, Case{"0xFFFFF", false}, Case{"0xE0000000", true}}) {
        board("acme/a.xqa", "Acme", "Alpha", 1024, c.physBase);
        // The index written by the child of the round before stays on disk; without it each round
        // starts from a scan.
        std::filesystem::remove(home() / "etc/Xboards");
        // Without a configuration the cursor starts on the first entry.
        HeadlessRun r = runPage(c.warns ? "Enter Escape Enter" : "Enter", true);
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.report, "acme/a.xqa|Acme Alpha, 1MB|Acme Alpha, 1MB|1024") << c.physBase;
        if (!c.warns) {
            EXPECT_EQ(r.frames.size(), 2u) << c.physBase; // the list, then the end
            continue;
        }
        // Escape does not close the warning; Enter does.
        ASSERT_EQ(r.frames.size(), 4u) << c.physBase;
        // Frame 0 is the list, 1 the warning, 2 the warning after Escape and 3 the end.
        const Frame &popup = r.frames[1];
        unsigned long base = std::stoul(c.physBase, nullptr, 16);
        char text[32];
        // Padded to eight digits: 0x100000 is expected as "Memory at 0x00100000".
        snprintf(text, sizeof text, "Memory at 0x%08lx", base);
        EXPECT_NE(popup.chars[11].find("\u2502 " + std::string(text) + " \u2502"), std::string::npos)
            << popup.text();
        EXPECT_EQ(status(popup), std::string(33, ' ') + "ENTER=continue");
        EXPECT_EQ(r.frames[2].beeps, 1u) << "Escape on the warning";
    }
}

TEST_F(CatalogPageTest, AFullCatalogSaysSoAboveTheList)
{
    // With the two monitors from SetUp() this makes SMONITORS_MAX + 3 descriptions, three more
    // than the catalog takes.
    for (int i = 0; i < SMONITORS_MAX + 1; ++i) {
        char name[32];
        snprintf(name, sizeof name, "m%03d", i);
        monitor(std::string("many/") + name + ".vda", "Many", name);
    }
    HeadlessRun r = runPage("Escape", false);
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.frames.size(), 1u);
    const Frame &f = r.frames[0];
    EXPECT_EQ(f.text().substr(0, f.text().find('\n')), "Monitors: choose one.");
    // 503 found, 500 listed.
    std::string row = f.chars[10];
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, " catalog full: 3 descriptions not listed");
}

TEST_F(CatalogPageTest, TheMonitorPageChoosesAMonitor)
{
    configure("acme/b.xqa", "acme/w.vda");
    HeadlessRun r = runPage("Up Enter", false);
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.frames.size(), 1u);
    EXPECT_EQ(shown(r.frames[0]),
              page({"Monitors: choose one."}, "", listBox({"Acme Narrow", "Acme Wide"}, 1, 1)));
    EXPECT_EQ(r.report, "acme/n.vda|Acme Narrow|Acme Narrow");
}

TEST_F(CatalogPageTest, AnEmptyCatalogHandsBackNothing)
{
    std::filesystem::remove_all(home() / "monitors");
    HeadlessRun r = runPage("Enter Escape", false);
    EXPECT_EQ(r.status, 0) << r.errors;
    // Path and name are null, but the menu item is an empty string, hence no third "-".
    EXPECT_EQ(r.report, "-|-|");
    // The beep belongs to Enter, which has no entry to accept; Escape then leaves the page.
    EXPECT_EQ(r.beeps(), 1u);
}

} // namespace

namespace {

// Entries the host found on this machine carry the mark; while the
// standard VGA is configured the cursor starts on the first one found,
// another configured entry keeps the cursor; the bold current entry and
// the choice change only on Enter.
TEST_F(CatalogPageTest, DetectedEntriesAreMarkedAndTheCursorStartsOnOne)
{
    board("ibm/vga.xqa", "IBM", "VGA", 256);
    monitor("ibm/vga.vda", "IBM", "VGA");
    // The mark belongs to the list row only; the expected reports give the names without it.
    const std::string zen = std::string("Zen Zeta, 4MB") + kDetectedMark;
    const std::string narrow = std::string("Acme Narrow") + kDetectedMark;
    const struct Case {
        const char *configuredBoard;
        bool boards;
        const char *keys;
        std::vector<std::string> entries;
        // Indexes into entries, counted from 0. In the first case the cursor is on the detected
        // Zeta at 3 while the configured VGA at 2 stays current.
        int cursor, current;
        const char *report;
    } cases[] = {
        {"ibm/vga.xqa", true, "Escape", {"Acme Alpha, 1MB", "Acme Beta, 2MB", "IBM VGA, 256k", zen}, 3, 2,
         "ibm/vga.xqa|IBM VGA, 256k|IBM VGA, 256k|256"},
        {"ibm/vga.xqa", true, "Enter", {"Acme Alpha, 1MB", "Acme Beta, 2MB", "IBM VGA, 256k", zen}, 3, 2,
         "zen/z.xqa|Zen Zeta, 4MB|Zen Zeta, 4MB|4096"},
        {"acme/b.xqa", true, "Enter", {"Acme Alpha, 1MB", "Acme Beta, 2MB", "IBM VGA, 256k", zen}, 1, 1,
         "acme/b.xqa|Acme Beta, 2MB|Acme Beta, 2MB|2048"},
        {"ibm/vga.xqa", false, "Enter", {narrow, "Acme Wide", "IBM VGA"}, 0, 2,
         "acme/n.vda|Acme Narrow|Acme Narrow"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.configuredBoard) + (c.boards ? " boards " : " monitors ") + c.keys);
        lumenix::releaseConfiguration(); // the case before's
        configure(c.configuredBoard, "ibm/vga.vda");
        // Set before the child starts, so that it sees the lists. The second monitor path names no
        // catalog entry and must not show up or move the cursor.
        lumenix::setDetected({"zen/z.xqa"}, {"acme/n.vda", "acme/w-gone.vda"});
        HeadlessRun r = runPage(c.keys, c.boards);
        // Cleared before the checks, since a failing ASSERT leaves the test at once and the lists
        // would stay set for later tests.
        lumenix::setDetected({}, {});
        EXPECT_EQ(r.status, 0) << r.errors;
        ASSERT_GE(r.frames.size(), 1u);
        const std::vector<std::string> menu =
            c.boards ? kBoardMenu : std::vector<std::string>{"Monitors: choose one."};
        EXPECT_EQ(shown(r.frames[0]), page(menu, "", listBox(c.entries, c.cursor, c.current)));
        EXPECT_EQ(r.report, c.report);
    }
}

} // namespace
