// Drawing and the message catalog, on a screen image of the test's own:
// each case compares the whole image with its golden grid, characters as
// a terminal shows them and one attribute digit a cell (inverse 1, bold 2,
// line graphics 4, marked changed 8; '.' none).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../lumenix/terminal_layer.h"
#include "../setup/stool.h"
#include "case_name.h"
#include "screen_image.h"

namespace {

using lumenix_test::Image;

// The first numbers and the text are the arguments of one tdraw() call on a fresh image. In chars,
// blanks at the end of a row are left out, while attrs has a digit for every column. The digits
// are sums written in hexadecimal: b is changed, bold and inverse (8+2+1), and c is changed line
// graphics (8+4).
struct DrawCase {
    const char *name;
    int columns, lines;
    int attr, x, y;
    const char *text;
    const char *chars;
    const char *attrs;
};

// Tab stops lie at multiples of 8 from the left edge of the screen: started at x 3, "ab" fills
// columns 3 and 4, the tab 5 to 7, and X lands on 8. @B toggles, so it turns bold off when the
// caller's attribute already has it. The last literal is split in two because "\x1bb" would be
// read as one longer hex escape.
const DrawCase kMarkupCases[] = {
    {"tab at 5 fills 5 to 7", 12, 1, 0, 0, 0, "abcde\tX", "abcde   X\n", "888888888...\n"},
    {"tab at 8 fills 8 to 15", 18, 1, 0, 0, 0, "abcdefgh\tX", "abcdefgh        X\n",
     "88888888888888888.\n"},
    {"tab counts from the screen's edge, not from x", 12, 1, 0, 3, 0, "ab\tX", "   ab   X\n",
     "...888888...\n"},
    {"tab stops at the right edge", 10, 1, 0, 6, 0, "ab\tX", "      ab\n", "......8888\n"},
    {"doubled @ before B shows one @ and switches bold", 6, 1, 0, 0, 0, "@@Bx@B y", "@x y\n",
     "8a88..\n"},
    {"@ before other characters is drawn", 6, 1, 0, 0, 0, "a@b@", "a@b@\n", "8888..\n"},
    {"@N inside bold inverse keeps line graphics", 6, 1, 0, 0, 0, "@B@I@SL-R@N-r",
     "\u250c\u2500\u2510\u2500\u2518\n", "fffcc.\n"},
    {"line graphics: a space draws a line, a tab leaves blanks", 10, 1, 0, 0, 0, "@SL \tR|l",
     "\u250c\u2500      \u2510\u2502\n", "cc888888cc\n"},
    {"line graphics: more codes", 6, 1, 0, 0, 0, "@S|l@x", "\u2502\u2514@\u2500\n", "cc8c..\n"},
    {"right edge cuts, newline returns to x", 10, 2, 0, 6, 0, "abcdefg\nxy",
     "      abcd\n      xy\n", "......8888\n......88..\n"},
    {"a text started on the bottom row draws only that row", 8, 3, 0, 0, 2, "bottom\nmore",
     "\n\nbottom\n", "........\n........\n888888..\n"},
    {"a newline on the last row ends the drawing", 4, 3, 0, 0, 1, "a\nb\nc", "\na\nb\n",
     "....\n8...\n8...\n"},
    {"the caller's attribute, bold inverse", 6, 1, 3, 1, 0, "a@Bb", " ab\n", ".b9...\n"},
    {"control bytes are kept in the image", 4, 1, 0, 0, 0, "a\x1b" "b", "a\u2592b\n", "888.\n"},
};

class Markup : public testing::TestWithParam<DrawCase> {};

TEST_P(Markup, DrawsItsGrid)
{
    const DrawCase &c = GetParam();
    // tdraw() takes no image argument and draws on the global screen, so the Image has to exist
    // before the call.
    Image image(c.columns, c.lines);
    tdraw(c.attr, c.x, c.y, c.text);
    EXPECT_EQ(image.text(), c.chars);
    EXPECT_EQ(image.attributes(), c.attrs);
}

INSTANTIATE_TEST_SUITE_P(Cases, Markup, testing::ValuesIn(kMarkupCases), lumenix_test::CaseName());

// The first call ends with bold, inverse and line graphics all switched on and draws nothing
// itself. The "a" that follows must still come out as a plain changed cell, 8. Being a plain TEST,
// this forms a suite apart from the parameterised cases.
TEST(Markup, DoesNotCarryOverToTheNextCall)
{
    Image image(4, 1);
    tdraw(0, 0, 0, "@B@I@S");
    tdraw(0, 0, 0, "a");
    EXPECT_EQ(image.text(), "a\n");
    EXPECT_EQ(image.attributes(), "8...\n");
}

TEST(Tprintf, FormatsThenDrawsWithMarkup)
{
    Image image(16, 1);
    tprintf(0, 0, 0, "%d%% @B%s@B", 50, "@Iok");
    // Markup that came in through an argument acts too.
    EXPECT_EQ(image.text(), "50% ok\n");
    EXPECT_EQ(image.attributes(), "8888bb..........\n");
}

TEST(Box, FramesAndClearsItsInterior)
{
    Image image(8, 4);
    tfill(0, 'x', 0, 0, 8, 4);
    // This drops the changed marks left by the fill, so any 8 seen afterwards comes from the box
    // alone and the two outer columns stay '.'.
    image.refreshed();
    // With attribute 2 the frame becomes e (8+4+2) and the blanked interior a (8+2).
    tbox(2, 1, 0, 6, 4);
    EXPECT_EQ(image.text(), "x\u250c\u2500\u2500\u2500\u2500\u2510x\n"
                            "x\u2502    \u2502x\n"
                            "x\u2502    \u2502x\n"
                            "x\u2514\u2500\u2500\u2500\u2500\u2518x\n");
    EXPECT_EQ(image.attributes(), ".eeeeee.\n.eaaaae.\n.eaaaae.\n.eeeeee.\n");
}

// This is the smallest box with all four corners: no edge pieces and no interior cells are left to
// draw.
TEST(Box, TwoByTwoHasNoInterior)
{
    Image image(3, 3);
    tbox(0, 0, 0, 2, 2);
    EXPECT_EQ(image.text(), "\u250c\u2510\n\u2514\u2518\n\n");
}

TEST(Lines, HorizontalAndVertical)
{
    Image image(4, 3);
    // The arguments are attribute, x, y and length. Attribute 1 makes the horizontal line d
    // (8+4+1), while the vertical one with attribute 0 is c.
    thline(1, 0, 0, 4);
    tvline(0, 3, 1, 2);
    EXPECT_EQ(image.text(), "\u2500\u2500\u2500\u2500\n   \u2502\n   \u2502\n");
    EXPECT_EQ(image.attributes(), "dddd\n...c\n...c\n");
}

// Rectangles reaching off the screen are cut to it: nothing lands outside
// the image (the vectors' checks under the sanitizers see any stray write).
TEST(Rectangles, AreCutToTheScreen)
{
    Image image(4, 2);
    // Five columns from -2 and three rows from -1 leave columns 0 to 2 and both rows. The part
    // before the edge is cut off, not shifted onto the screen.
    tfill(0, 'x', -2, -1, 5, 3);
    thline(0, 2, 1, 100);
    // Starting five rows above the screen, the line still covers both visible rows of column 0.
    tvline(0, 0, -5, 100);
    // The box is drawn last and replaces the horizontal line in row 1. Only its upper left corner
    // and one edge cell fit on the screen.
    tbox(0, 2, 1, 50, 50);
    EXPECT_EQ(image.text(), "\u2502xx\n\u2502x\u250c\u2500\n");
}

TEST(Status, CentredOnItsVisibleWidth)
{
    Image image(80, 25);
    // Markup does not count towards the width: "ENTER=continue" has 14 visible characters, so it
    // starts at (80 - 14) / 2 = 33.
    tstatus("@BENTER@B=continue");
    std::string rows = image.text();
    // The search starts before the final newline, so it finds the one that ends the row above the
    // bottom row.
    std::string bottom = rows.substr(rows.rfind('\n', rows.size() - 2) + 1);
    EXPECT_EQ(bottom, std::string(33, ' ') + "ENTER=continue\n");
    std::string attrs = image.attributes();
    // Attribute rows keep their full width, so the last one is always 80 digits and a newline, 81
    // characters.
    std::string last = attrs.substr(attrs.size() - 81);
    EXPECT_EQ(last, std::string(33, '9') + "bbbbb" + std::string(42, '9') + "\n");
}

TEST(Status, WiderThanItsLineStillTurnsTheWholeRowInverse)
{
    Image image(600, 2);
    tstatus("@BENTER@B=continue");
    std::string attrs = image.attributes();
    std::string last = attrs.substr(attrs.find('\n') + 1);
    // Centring gives (600 - 14) / 2 = 293 cells before the text, and 293 + 5 + 302 covers all 600
    // columns in inverse.
    EXPECT_EQ(last, std::string(293, '9') + "bbbbb" + std::string(302, '9') + "\n");
    // The cells are stored row by row, so column 293 of the second row is at 600 + 293.
    EXPECT_EQ(tchars[600 + 293], 'E');
}

TEST(Status, TextWiderThanTheScreenStartsAtTheLeft)
{
    Image image(10, 2);
    // Thirteen characters do not fit in ten columns. Centring would give a negative start, so the
    // text begins at column 0 and loses its end.
    tstatus("%s", "0123456789abc");
    EXPECT_EQ(image.text(), "\n0123456789\n");
    EXPECT_EQ(image.attributes(), "..........\n9999999999\n");
}

TEST(SaveRestore, RestoresAndMarksEveryCellOfTheRegion)
{
    Image image(6, 3);
    tdraw(1, 0, 0, "abcdef\nghijkl\nmnopqr");
    // After this only the inverse bit is left in the cells, so the 9s at the end can come only
    // from trestore().
    image.refreshed();
    TRegion *saved = tsave(1, 0, 3, 2);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->x, 1);
    EXPECT_EQ(saved->w, 3);
    tdraw(0, 2, 1, "X"); // one cell drawn over; the others stay as they were
    // All six cells of the region are marked changed, not just the one that was drawn over, and
    // cells outside it keep their plain 1.
    trestore(saved);
    EXPECT_EQ(image.text(), "abcdef\nghijkl\nmnopqr\n");
    EXPECT_EQ(image.attributes(), "199911\n199911\n111111\n");
}

TEST(SaveRestore, NullRestoresNothing)
{
    Image image(3, 1);
    trestore(nullptr);
    EXPECT_EQ(image.attributes(), "...\n");
}

TEST(SaveRestore, RegionOffTheScreenIsCut)
{
    Image image(4, 2);
    tdraw(0, 0, 0, "abcd\nefgh");
    // From column 2 and row 1 only two columns and one row are left, and the saved size is the cut
    // one. Restoring therefore brings back just "gh".
    TRegion *saved = tsave(2, 1, 10, 10);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 2);
    EXPECT_EQ(saved->h, 1);
    tfill(0, '-', 0, 0, 4, 2);
    trestore(saved);
    EXPECT_EQ(image.text(), "----\n--gh\n");
}

struct LookupCase {
    const char *name;
    const char *catalog; // null: none
    const char *message;
    const char *text; // null: the lookup fails
};

// With the four @ signs in front, this name makes a marker of 2047 characters, the longest that
// still matches.
const std::string kLongName(2043, 'N');
// The case table keeps pointers into these two strings, so they must be defined above it and never
// change.
const std::string kLongCatalog = "@@@@" + kLongName + "\nfound\n";

// A lookup takes the first marker that begins with the name, so "MAIN" finds MAIN_MENU_X and the
// order of the catalog decides between candidates. The text starts after the marker's line and
// ends at the next four @ signs, even in mid-line: "x @@@@ y" gives "x ".
const LookupCase kLookupCases[] = {
    {"a name finds a marker it begins", "@@@@MAIN_MENU_X\nfoo\n", "MAIN", "foo\n"},
    {"the first marker wins", "@@@@A\none\n@@@@A\ntwo\n", "A", "one\n"},
    {"the rest of the marker line is ignored", "@@@@A ignored here\ntext\n", "A", "text\n"},
    {"the last message runs to the catalog's end", "@@@@A\none\n@@@@B\nlast", "B", "last"},
    {"the text ends at the next marker anywhere", "@@@@A\nx @@@@ y\n", "A", "x "},
    {"an empty text", "@@@@A\n@@@@B\nb\n", "A", ""},
    {"a marker without a following line", "@@@@A\none\n@@@@B", "B", nullptr},
    {"no such marker", "@@@@A\none\n", "B", nullptr},
    {"no catalog", nullptr, "A", nullptr},
    {"no name", "@@@@A\none\n", nullptr, nullptr},
    {"text before the first marker is no message", "A\nnot this\n@@@@A\nthis\n", "A", "this\n"},
    {"a name of 2043 characters", kLongCatalog.c_str(), kLongName.c_str(), "found\n"},
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheText)
{
    const LookupCase &c = GetParam();
    Image image(4, 1, c.catalog);
    const char *text = nullptr;
    int length = -1;
    int found = tmessage(c.message, &text, &length);
    if (!c.text) {
        EXPECT_EQ(found, 0);
        // A failed lookup has no text or length to compare, so the case ends here.
        return;
    }
    ASSERT_EQ(found, 1);
    // The length marks the end of the text; the string must not be read up to a terminator, since
    // further messages may follow.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lookup, testing::ValuesIn(kLookupCases), lumenix_test::CaseName());

// One character more than the longest accepted name fails, although the catalog holds exactly that
// marker. The name is refused, not shortened to a match.
TEST(Lookup, NameLongerThanAMarkerHoldsFails)
{
    std::string name(2044, 'N');
    std::string catalog = "@@@@" + name + "\nfound\n";
    Image image(4, 1, catalog.c_str());
    EXPECT_EQ(tmessage(name.c_str(), nullptr, nullptr), 0);
}

// kinds has one letter for each argument the caller passes: s for a string, d for an integer.
struct FormatCase {
    const char *message;
    const char *kinds;
    bool ok;
};

// Conversions have to match the kinds in order, and arguments may be left over but not missing.
// The letters i, u, x, X and o count as d. Length modifiers, *, numbered arguments and %n are
// refused, as are flags that do not suit the conversion, such as 0 with %s. A width may have four
// digits but not five.
const FormatCase kFormatCases[] = {
    {"no conversions", "", true},
    {"100%", "", false},
    {"100%%", "", true},
    {"%%s", "", true},
    {"%s", "", false},
    {"%s", "s", true},
    {"%-20.10s", "s", true},
    {"%.s", "s", true},
    {"%05s", "s", false},
    {"%n", "", false},
    {"%n", "s", false},
    {"%d", "s", false},
    {"%s", "d", false},
    {"%d", "d", true},
    {"%i %u", "dd", true},
    {"%+08.3x", "d", true},
    {"%#o %#X", "dd", true},
    {"%#d", "d", false},
    {"%*d", "d", false},
    {"%.*d", "d", false},
    {"%1$s", "s", false},
    {"%ld", "d", false},
    {"%hhd", "d", false},
    {"%zd", "d", false},
    {"%c", "d", false},
    {"%p", "s", false},
    {"%f", "d", false},
    {"%s %s", "s", false},
    {"no argument used", "s", true},
    {"%9999d", "d", true},
    {"%99999d", "d", false},
    {"%.99999s", "s", false},
};

class FormatCheck : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatCheck, AllowsOnlyWhatTheCallersSupply)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(tformatok(c.message, c.kinds) != 0, c.ok) << '"' << c.message << "\" with \"" << c.kinds << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatCheck, testing::ValuesIn(kFormatCases));

// Names must match in full here, unlike in tmessage(): "SAVE_ERRO" gets no arguments, the same as
// an unformatted or null message.
TEST(FormatCheck, ArgumentsOfTheFormattedMessages)
{
    EXPECT_EQ(tmessageargs("SAVE_ERROR"), "ss");
    EXPECT_EQ(tmessageargs("XQUEUE_ERROR"), "s");
    EXPECT_EQ(tmessageargs("XQUEUE_WARNING"), "s");
    EXPECT_EQ(tmessageargs("BOARD_WARNING"), "d");
    EXPECT_EQ(tmessageargs("MAIN_MENU"), "");
    EXPECT_EQ(tmessageargs("SAVE_ERRO"), "");
    EXPECT_EQ(tmessageargs(nullptr), "");
}

// Two messages fit their arguments and two do not: XQUEUE_ERROR contains %n, and MAIN_MENU has
// conversions although its callers supply nothing.
const char kPutCatalog[] = "@@@@SAVE_ERROR\nCannot write %s: 100%% full\n"
                           "@@@@BOARD_WARNING\n%d MB@B!@B\n"
                           "@@@@XQUEUE_ERROR\nnot on %n\n"
                           "@@@@MAIN_MENU\n%s 100%\n";

struct PutCase {
    const char *message;
    const char *drawn;
};

TEST(Tputm, FormatsACheckedMessageAndShowsAnyOtherVerbatim)
{
    const PutCase cases[] = {
        {"SAVE_ERROR", "Cannot write /etc/x: 100% full\n"},
        {"BOARD_WARNING", "4 MB!\n"},
        {"XQUEUE_ERROR", "not on %n\n"},
        {"MAIN_MENU", "%s 100%\n"},
    };
    for (const PutCase &c : cases) {
        Image image(40, 2, kPutCatalog);
        // This message takes an integer while the others are passed a string, and a variadic call
        // must hand over the type that its format reads.
        if (std::string(c.message) == "BOARD_WARNING")
            tputm(0, 0, 0, c.message, 4);
        else
            tputm(0, 0, 0, c.message, "/etc/x");
        // The drawn text ends its own row; the extra newline stands for the empty second row of
        // the image.
        EXPECT_EQ(image.text(), std::string(c.drawn) + "\n") << c.message;
    }
}

TEST(Tputm, MissingMessageDrawsNothing)
{
    Image image(4, 1, kPutCatalog);
    tputm(0, 0, 0, "VIDEO_MENU");
    EXPECT_EQ(image.attributes(), "....\n");
    // This image has no catalog at all, so even a name that is found elsewhere draws nothing.
    Image none(4, 1);
    tputm(0, 0, 0, "SAVE_ERROR", "x");
    EXPECT_EQ(none.attributes(), "....\n");
}

} // namespace
