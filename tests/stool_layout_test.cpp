// Resizing, the too-small notice, searching and the mouse in the widgets,
// each run in a child process on the headless terminal; the key scripts
// resize the screen ("Resize:COLSxLINES") and click ("Click:X,Y").
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../setup/stool.h"
#include "case_name.h"
#include "headless.h"
#include "stool_run.h"

namespace {

using lumenix_test::Frame;
using lumenix_test::HeadlessRun;
using lumenix_test::report;
using lumenix_test::row;
using lumenix_test::runStool;

// The frame taken before the key named when (its nth time).
const Frame &before(const HeadlessRun &r, const std::string &when, int nth = 1)
{
    for (const Frame &f : r.frames)
        if (f.when == "before " + when && --nth == 0)
            return f;
    static const Frame none;
    ADD_FAILURE() << "no frame before " << when;
    return none;
}

const char *const kMice[] = {"Microsoft", "MouseSystems", "Logitech"};

// A page with its text on row 0 and a word centred on row 12, drawn anew
// at every size.
void page()
{
    tdraw(0, 0, 0, "the page");
    tdraw(0, (tcolums - 6) / 2, 12, "centre");
}

// --- Resizing --------------------------------------------------------------

// A popup is centred anew; when it goes after a resize the page under it
// is drawn again for the new size instead of the old screen written back.
TEST(Resize, PopupCentredAnewAndPageDrawnUnderIt)
{
    HeadlessRun r = runStool("Resize:100x40 Enter", [] {
        TLayer layer(page);
        page();
        tmessagepopup(1, "@BENTER@B=continue", TKEY_ENTER, "POPUP_SIZE");
        trefresh(0);
        report("%d x %d\n", tcolums, tlines);
    });
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.report, "100 x 40\n");
    // POPUP_SIZE's box is 34 x 5: at (23, 10) on 80 x 25, (33, 17) on 100 x 40.
    const Frame &small = before(r, "Resize:100x40");
    EXPECT_EQ(row(small, 11), std::string(23, ' ') + "\u2502 012345678901234567890123456789 \u2502");
    const Frame &large = before(r, "Enter");
    ASSERT_EQ(large.chars.size(), 40u);
    EXPECT_EQ(row(large, 0), "the page");
    EXPECT_EQ(row(large, 18), std::string(33, ' ') + "\u2502 012345678901234567890123456789 \u2502");
    EXPECT_EQ(row(large, 39), std::string(43, ' ') + "ENTER=continue");
    const Frame &after = r.last();
    EXPECT_EQ(row(after, 0), "the page");
    // The screen saved under the popup at 80 x 25 held the word at column
    // 37; written back it would show twice.
    EXPECT_EQ(row(after, 12), std::string(47, ' ') + "centre");
    for (int y = 1; y < 40; ++y) {
        if (y != 12) {
            EXPECT_EQ(row(after, y), "") << "row " << y;
        }
    }
}

// A list box placed by a layout follows the screen's size, keeping its
// cursor; one of fixed place stays where it is.
TEST(Resize, ListFollowsItsLayout)
{
    HeadlessRun r = runStool("Down Resize:100x40 Down Resize:80x25 Enter", [] {
        int v = 0;
        int key = tscrollbox("LIST_HELP", [] { return TRect{1, 11, tcolums - 2, tlines - 12}; }, 3,
                             kMice, &v, v);
        report("%x %d\n", static_cast<unsigned>(key), v);
    });
    EXPECT_EQ(r.report, "100000 2\n");
    const Frame &wide = r.frames.at(2); // before the second Down, at 100 x 40
    ASSERT_EQ(wide.chars.size(), 40u);
    EXPECT_EQ(row(wide, 11).size(), std::string("\u250c").size() * 98 + 1);
    EXPECT_EQ(row(wide, 38), " \u2514" + [] {
        std::string bar;
        for (int i = 0; i < 96; ++i)
            bar += "\u2500";
        return bar;
    }() + "\u2518");
    EXPECT_EQ(wide.cursorX, 2);
    EXPECT_EQ(wide.cursorY, 13);
    const Frame &back = before(r, "Enter");
    ASSERT_EQ(back.chars.size(), 25u);
    EXPECT_EQ(row(back, 14), " \u2502Logitech" + std::string(68, ' ') + "\u2502");
    EXPECT_EQ(back.cursorY, 14);
}

// The viewer takes the screen's height anew: End shows the last lines.
TEST(Resize, ViewerTakesTheNewHeight)
{
    HeadlessRun r = runStool("Resize:80x30 End Escape", [] {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "line " + std::to_string(i) + "\n";
        tview("LIST_HELP", text.data(), static_cast<int>(text.size()));
    });
    const Frame &f = before(r, "Escape");
    ASSERT_EQ(f.chars.size(), 30u);
    EXPECT_EQ(row(f, 0), "line 71");
    EXPECT_EQ(row(f, 28), "line 99");
    EXPECT_EQ(f.cursorY, 28);
}

// --- Too small -----------------------------------------------------------

// Smaller than 80 x 25: the notice, every key but Escape beeps; large
// enough again, the same list with its cursor.
TEST(TooSmall, NoticeWaitsThenTheSamePage)
{
    HeadlessRun r = runStool("Down Resize:79x24 x Down Resize:80x25 Enter", [] {
        TLayer layer(page);
        page();
        int v = 0;
        int key = tscrollbox("LIST_HELP", 10, 5, 20, 6, 3, kMice, &v);
        report("%x %d\n", static_cast<unsigned>(key), v);
    });
    EXPECT_EQ(r.report, "100000 1\n");
    const Frame &notice = before(r, "x");
    // The module's own text: the test has no catalog.
    EXPECT_EQ(row(notice, 9), std::string(14, ' ') + "The terminal is too small");
    EXPECT_EQ(row(notice, 11), std::string(14, ' ') + "It has 79 x 24 cells; the setup tool needs 80 x 25.");
    EXPECT_EQ(r.beeps(), 2u); // x and Down
    const Frame &back = before(r, "Enter");
    EXPECT_EQ(row(back, 0), "the page");
    EXPECT_EQ(row(back, 7), "          \u2502MouseSystems      \u2502");
    EXPECT_EQ(back.attrs.at(7).substr(11, 3), "111");
}

// Escape during the wait runs the action once the size allows, over the
// page; at the start the wait ends at Escape itself.
TEST(TooSmall, EscapeMeanwhile)
{
    HeadlessRun r = runStool("Resize:60x20 Escape Resize:80x25 Enter", [] {
        tonsizeescape([] { report("escape at %d x %d\n", tcolums, tlines); });
        int v = 0;
        int key = tscrollbox("LIST_HELP", 10, 5, 20, 6, 3, kMice, &v);
        report("%x %d\n", static_cast<unsigned>(key), v);
    });
    EXPECT_EQ(r.report, "escape at 80 x 25\n100000 0\n");

    HeadlessRun start = runStool("x Escape", [] { report("wait %d\n", tsizewait()); }, 80, 24);
    EXPECT_EQ(start.report, "wait 1\n");
    EXPECT_EQ(start.beeps(), 1u);
    HeadlessRun grown = runStool("Resize:80x25", [] { report("wait %d\n", tsizewait()); }, 40, 10);
    EXPECT_EQ(grown.report, "wait 0\n");
    HeadlessRun fits = runStool("", [] { report("wait %d\n", tsizewait()); });
    EXPECT_EQ(fits.report, "wait 0\n");
}

// --- Search and position ---------------------------------------------------

// The bundled monitor list as the catalog shows it (the index is sorted).
std::vector<std::string> bundledMonitors()
{
    std::ifstream in(LUMENIX_SOURCE_DIR "/share/etc/Xmonitors");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            names.push_back(line.substr(tab + 1));
    }
    return names;
}

bool holds(const std::string &name, std::string query)
{
    std::string lower = name;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char &c : query)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(query) != std::string::npos;
}

// The entries holding the query, in list order.
std::vector<int> holding(const std::vector<std::string> &names, const std::string &query)
{
    std::vector<int> out;
    for (size_t i = 0; i < names.size(); ++i)
        if (holds(names[i], query))
            out.push_back(static_cast<int>(i));
    return out;
}

struct SearchCase {
    const char *name;
    const char *query; // typed after "/"
    const char *then;  // keys after the query, before Escape Enter
    int nexts;         // how many times `then` finds the next
    bool beeps;
};

const SearchCase kSearchCases[] = {
    {"substring", "inc", "", 0, false},
    {"upper_case_finds_lower", "INC", "", 0, false},
    {"enter_then_n_finds_the_next", "inc", "Enter n", 1, false},
    {"enter_finds_the_next_too", "inc", "Enter Enter Enter", 2, false},
    {"n_wraps_to_the_first", "philips", "Enter n n n n n n n n n n n n n n n n n n n n", 20, false},
    {"backspace_widens_again", "sonyx", "Backspace", 0, true},
    {"no_match_beeps_and_stays", "~~", "", 0, true},
};

class SearchCases : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchCases, OverTheBundledMonitors)
{
    const SearchCase &c = GetParam();
    static const std::vector<std::string> names = bundledMonitors();
    ASSERT_GT(names.size(), 100u);
    std::string query = c.query;
    if (std::string(c.name) == "backspace_widens_again")
        query.pop_back();
    const std::vector<int> found = holding(names, query);
    int want = 0;
    if (!found.empty()) {
        ASSERT_TRUE(std::string(c.name) != "n_wraps_to_the_first" || found.size() <= 20)
            << "too many entries hold " << query << " for the wrap";
        // The first from the top, then one further for every next, round
        // the end of the list.
        want = found[static_cast<size_t>(c.nexts) % found.size()];
    }
    std::string keys = std::string("/ \"") + c.query + "\" " + c.then + " Escape Enter";
    HeadlessRun r = runStool(keys, [] {
        std::vector<const char *> entries;
        for (const std::string &n : names)
            entries.push_back(n.c_str());
        int v = 0;
        int key = tscrollbox("LIST_HELP", 1, 11, 78, 13, static_cast<int>(entries.size()),
                             entries.data(), &v);
        report("%x %d\n", static_cast<unsigned>(key), v);
    });
    EXPECT_EQ(r.report, "100000 " + std::to_string(want) + "\n") << keys;
    EXPECT_EQ(r.beeps() > 0, c.beeps) << keys;
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchCases, testing::ValuesIn(kSearchCases), lumenix_test::CaseName());

// While the search line is open letters go to it; closed, they are
// type-ahead as before; the line shows the query on the status row.
TEST(Search, LineAndTypeAhead)
{
    const char *const entries[] = {"Alpha", "Beta one", "Gamma", "Delta one", "Nu"};
    HeadlessRun r = runStool("/ o n Enter Escape n Enter", [&entries] {
        int v = 0;
        int key = tscrollbox("LIST_HELP", 10, 5, 20, 7, 5, entries, &v);
        report("%x %d\n", static_cast<unsigned>(key), v);
    });
    // "on" finds "Beta one"; after Escape, "n" is type-ahead: "Nu".
    EXPECT_EQ(r.report, "100000 4\n");
    const Frame &typing = before(r, "Enter");
    EXPECT_EQ(row(typing, 24).substr(0, 3), "/on");
    EXPECT_EQ(typing.cursorX, 3);
    EXPECT_EQ(typing.cursorY, 24);
    EXPECT_EQ(typing.attrs.at(7).substr(11, 3), "111"); // the cursor on "Beta one"
    const Frame &closed = before(r, "n", 2);
    EXPECT_EQ(row(closed, 24), std::string(25, ' ') + "?=help ENTER=accept ESC=cancel");
}

// A list longer than its box shows where the cursor is in its bottom
// frame; a shorter one shows nothing there.
TEST(Position, MarkOnLongLists)
{
    static std::vector<std::string> names;
    for (int i = 1; i <= 300; ++i)
        names.push_back("entry " + std::to_string(i));
    HeadlessRun r = runStool("Down*36 End Up Escape", [] {
        std::vector<const char *> entries;
        for (const std::string &n : names)
            entries.push_back(n.c_str());
        int v = 0;
        tscrollbox("LIST_HELP", 1, 11, 78, 13, 300, entries.data(), &v);
    });
    // The mark ends one cell before the corner.
    auto bottom = [](const std::string &mark) {
        std::string out = " \u2514";
        for (size_t i = 0; i + mark.size() + 1 < 76; ++i)
            out += "\u2500";
        return out + mark + "\u2500\u2518";
    };
    EXPECT_EQ(row(r.frames.at(0), 23), bottom("1/300"));
    EXPECT_EQ(row(before(r, "End"), 23), bottom("37/300"));
    EXPECT_EQ(row(before(r, "Up"), 23), bottom("300/300"));
    EXPECT_EQ(row(before(r, "Escape"), 23), bottom("299/300"));
    HeadlessRun shortList = runStool("Escape", [] {
        int v = 0;
        tscrollbox("LIST_HELP", 10, 5, 20, 6, 3, kMice, &v);
    });
    EXPECT_EQ(shortList.frames.at(0).chars.at(10).find('/'), std::string::npos);
}

// An entry wider than the box ends in the mark; one that fits does not.
TEST(Position, CutEntriesEndInAMark)
{
    const char *const entries[] = {"exactly eighteen c", "nineteen characters"};
    HeadlessRun r = runStool("Escape", [&entries] {
        int v = 0;
        tscrollbox("LIST_HELP", 10, 5, 20, 6, 2, entries, &v);
    });
    EXPECT_EQ(row(r.frames.at(0), 6), "          \u2502exactly eighteen c\u2502");
    EXPECT_EQ(row(r.frames.at(0), 7), "          \u2502nineteen charac...\u2502");
}

// --- Mouse -----------------------------------------------------------------

// A click on an entry puts the cursor there, one on the cursor's entry
// takes it; a click outside the rows does nothing, and never beeps.
TEST(Mouse, ClicksSelectInListsAndForms)
{
    HeadlessRun list = runStool("Click:12,8 Click:0,0 Click:12,10 Click:12,8 Click:12,8", [] {
        int v = 0;
        int key = tscrollbox("LIST_HELP", 10, 5, 20, 6, 3, kMice, &v);
        report("%x %d\n", static_cast<unsigned>(key), v);
    });
    EXPECT_EQ(list.report, "100000 2\n");
    EXPECT_EQ(list.beeps(), 0u);
    EXPECT_EQ(before(list, "Click:0,0").cursorY, 8);

    const char *const labels[] = {"Board", "", "Mouse"};
    const char *const values[] = {"SVGA", "", "Logitech"};
    HeadlessRun form = runStool("Click:5,2 Click:5,3 Click:5,3", [&] {
        int i = 0;
        int key = tselection("LIST_HELP", 0, 0, 30, 5, 3, labels, values, &i);
        report("%x %d\n", static_cast<unsigned>(key), i);
    });
    // The blank row 2 takes no click.
    EXPECT_EQ(form.report, "100000 2\n");
    EXPECT_EQ(before(form, "Click:5,3").cursorY, 1);
}

} // namespace
