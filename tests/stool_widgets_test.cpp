// The modal widgets, each run in a child process on the headless terminal
// with a key script; the screen dumps taken at every key show what the user
// saw, the widget's result comes back through report().
#include <gtest/gtest.h>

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
using lumenix_test::rows;
using lumenix_test::runStool;

// n must not be negative: the cast would turn it into a huge length and the constructor would
// throw.
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
// The line character takes three bytes in UTF-8, so the string constructor that repeats a single
// char can't build this; the glyph is appended n times instead.
std::string bar(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\u2500";
    return out;
}

// One character per cell, trailing plain cells kept, so an offset into the result is a screen
// column. In the character rows a frame glyph takes three bytes and shifts the offsets after it. A
// plain cell is '.'; otherwise the digit adds up 1 for inverse, 2 for bold and 4 for a frame cell,
// so 3 is bold and inverse and 5 an inverse frame cell.
std::string attrRow(const Frame &f, int y) { return f.attrs.at(static_cast<size_t>(y)); }

// The character rows of a frame as one text, for comparing whole screens.
std::string screen(const Frame &f) { return f.text() + f.attributes(); }

// The order matters: the tests expect these on screen rows 6, 7 and 8. Two of them share the M, so
// the type-ahead tests need a second letter to tell them apart.
const char *const kMice[] = {"Microsoft", "MouseSystems", "Logitech"};

// --- List box -----------------------------------------------------------

void mouseList(int value)
{
    // The widget works on this copy and hands the chosen index back through it, so the report
    // shows both the ending key and what happened to the value.
    int v = value;
    // Twenty columns by six rows from column 10, row 5: the frame leaves rows 6 to 9 for entries,
    // and three entries leave row 9 blank.
    int key = tscrollbox("LIST_HELP", 10, 5, 20, 6, 3, kMice, &v);
    // Keys are reported in hex; in the expected strings 100000 is Enter and 80000 is Escape.
    report("%x %d\n", static_cast<unsigned>(key), v);
}

TEST(ListBox, DrawsItsBoxRowsAndStatus)
{
    HeadlessRun r = runStool("Escape", [] { mouseList(2); });
    // The assertion has to stop the test here, because the next line indexes the frame without a
    // bounds check.
    ASSERT_GE(r.frames.size(), 1u);
    const Frame &f = r.frames[0];
    EXPECT_EQ(rows(f, 5, 11), "          \u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510\n"
                              "          \u2502Microsoft         \u2502\n"
                              "          \u2502MouseSystems      \u2502\n"
                              "          \u2502Logitech          \u2502\n"
                              "          \u2502                  \u2502\n"
                              "          \u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518\n");
    // The caller's value is the cursor's row: bold and inverse.
    EXPECT_EQ(attrRow(f, 8), std::string(10, '.') + "4" + std::string(18, '3') + "4" + std::string(50, '.'));
    // A row with neither the cursor nor the caller's value has plain text between its frame cells.
    EXPECT_EQ(attrRow(f, 6), std::string(10, '.') + "4" + std::string(18, '.') + "4" + std::string(50, '.'));
    // The status text is centred: 30 characters on 80 columns leave 25 blanks before it.
    EXPECT_EQ(rows(f, 24, 25), std::string(25, ' ') + "?=help ENTER=accept ESC=cancel\n");
    // The cursor rests on the first cell inside the frame, one right of column 10; its row is 5
    // for the box, 1 for the frame and 2 for the entry.
    EXPECT_EQ(f.cursorX, 11);
    EXPECT_EQ(f.cursorY, 8);
    EXPECT_EQ(r.report, "80000 2\n");
}

// Starting on Logitech, "m" goes to Microsoft and "mo" to MouseSystems; Backspace shortens the
// prefix to "m" and so returns to Microsoft, and Down steps to MouseSystems, which Enter takes as
// index 1.
TEST(ListBox, TypeAheadFindsAndBackspaceAndMovesClearIt)
{
    HeadlessRun r = runStool("m o Backspace Down Enter", [] { mouseList(2); });
    // A frame is taken before every key and one more after the body, so five keys leave six. Frame
    // i therefore shows the effect of key i - 1, counting from 0.
    ASSERT_EQ(r.frames.size(), 6u);
    const int cursorRows[] = {8, 6, 7, 6, 7};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.frames[i].cursorY, cursorRows[i]) << "before " << r.frames[i].when;
    // The bold mark stays on the caller's value while the cursor moves.
    const Frame &onMicrosoft = r.frames[1];
    // Cursor and caller's value are marked separately: the cursor's row is inverse (1), the
    // value's row bold (2). Where both fall on one row, as in the test above, the digit is 3.
    EXPECT_EQ(attrRow(onMicrosoft, 6).substr(11, 18), std::string(18, '1'));
    EXPECT_EQ(attrRow(onMicrosoft, 8).substr(11, 18), std::string(18, '2'));
    EXPECT_EQ(r.report, "100000 1\n");
    EXPECT_EQ(r.beeps(), 0u);
}

TEST(ListBox, PrefixThatMatchesNothingLeavesTheCursorAndKeepsGrowing)
{
    // "Z", then "ZM": no match, the cursor stays; the prefix was not reset,
    // or "m" would have found Microsoft. Emptied, "m" finds it.
    HeadlessRun r = runStool("z m Backspace Backspace Backspace m Enter", [] { mouseList(2); });
    // Seven keys and the final frame.
    ASSERT_EQ(r.frames.size(), 8u);
    // Three Backspaces meet a prefix of two letters; the third finds it empty and has no effect,
    // not even a beep. Row 6 comes only after the last "m", once the prefix is just that letter.
    const int cursorRows[] = {8, 8, 8, 8, 8, 8, 6};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(r.frames[i].cursorY, cursorRows[i]) << "frame " << i + 1;
    EXPECT_EQ(r.report, "100000 0\n");
    EXPECT_EQ(r.beeps(), 0u);
}

// "B" matches "beta" first although its b is small, and "BR" then moves on to "Bravo", index 2.
TEST(ListBox, ComparesLowerCaseEntriesAsUpperCase)
{
    // Static, so that the lambda can use it without a capture.
    static const char *const entries[] = {"alpha", "beta", "Bravo"};
    HeadlessRun r = runStool("B r Enter", [] {
        int v = 0;
        tscrollbox("LIST_HELP", 0, 0, 12, 5, 3, entries, &v);
        report("%d\n", v);
    });
    EXPECT_EQ(r.report, "2\n");
    // The box starts at row 0, so entry 1 stands on row 2.
    EXPECT_EQ(r.frames.at(1).cursorY, 2); // "B" finds "beta"
}

// Six rows less the frame show four entries at a time. The window moves just far enough to keep
// the cursor in it, which the frames show at its lower edge and at its upper one.
TEST(ListBox, ScrollsItsWindow)
{
    static const char *const entries[] = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"};
    HeadlessRun r = runStool("End PageUp Up Up Up Home Down*4 Escape", [] {
        int v = 0;
        tscrollbox("LIST_HELP", 0, 0, 8, 6, 10, entries, &v);
    });
    // The four entry rows between the frame lines; top() below takes the first of them, enough to
    // tell where the window starts.
    auto shown = [&](size_t i) { return rows(r.frames.at(i), 1, 5); };
    EXPECT_EQ(shown(1), "\u2502e6    \u2502\n\u2502e7    \u2502\n\u2502e8    \u2502\n\u2502e9    \u2502\n");
    // After End the cursor is on e9, the last of the four rows.
    EXPECT_EQ(r.frames[1].cursorY, 4);
    EXPECT_EQ(r.frames[2].cursorY, 1); // Page Up: three rows up, e6 at the top
    auto top = [&](size_t i) { return rows(r.frames.at(i), 1, 2); };
    EXPECT_EQ(top(3), "\u2502e5    \u2502\n"); // above the window: it starts there
    // Frame 6 is the one after Home; Down*4 then counts as four keys with a frame each, which
    // makes frame 10 the one before Escape.
    EXPECT_EQ(top(6), "\u2502e0    \u2502\n");
    EXPECT_EQ(r.frames[10].cursorY, 4); // e4 at the last row
    EXPECT_EQ(top(10), "\u2502e1    \u2502\n");
}

// A count of 0 means that no entry of kMice is shown even though the array is passed. The start
// value 7 lies outside the list and must come back untouched.
TEST(ListBox, EmptyListShowsItsBoxAndHandsBackNoEntry)
{
    HeadlessRun r = runStool("Enter Down Escape", [] {
        int v = 7;
        int key = tscrollbox("LIST_HELP", 0, 0, 6, 4, 0, kMice, &v);
        report("%x %d\n", static_cast<unsigned>(key), v);
    });
    EXPECT_EQ(r.report, "80000 7\n");
    // A frame's beeps are those since the frame before it, so frame 1 holds what Enter caused:
    // there is no entry to accept, and the list stays open.
    EXPECT_EQ(r.frames.at(1).beeps, 1u); // Enter
    EXPECT_EQ(r.frames.at(2).beeps, 0u); // Down has nowhere to go
    EXPECT_EQ(rows(r.frames[0], 0, 4), "\u250c\u2500\u2500\u2500\u2500\u2510\n\u2502    \u2502\n"
                                       "\u2502    \u2502\n\u2514\u2500\u2500\u2500\u2500\u2518\n");
}

TEST(ListBox, OtherKeysBeepHelpAndRedrawDoNot)
{
    // The first Escape closes the help that "?" opened, the second one ends the list.
    HeadlessRun r = runStool("Left Delete ? Escape Redraw Escape", [] { mouseList(0); });
    ASSERT_EQ(r.frames.size(), 7u);
    EXPECT_EQ(r.frames[1].beeps + r.frames[2].beeps, 2u);
    // Help shows over the screen and goes; the list looks as it did.
    EXPECT_EQ(rows(r.frames[3], 0, 1), "Help on the list.\n");
    // Comparing characters and attributes together also catches a lost bold or inverse cell after
    // the help goes.
    EXPECT_EQ(screen(r.frames[4]), screen(r.frames[0]));
    EXPECT_EQ(r.frames[5].sent, 80u * 25u); // Redraw repaints every cell
}

// --- Line editor -----------------------------------------------------------

void edit(const char *initial, int w, int max, size_t room = 64)
{
    // room must exceed max by at least the terminator, since the editor writes its result back
    // here. The default of 64 leaves plenty for the limits used below.
    std::vector<char> buffer(room);
    std::snprintf(buffer.data(), buffer.size(), "%s", initial);
    // The field starts at column 2 on row 1 and is w cells wide, which is where the scrolling test
    // reads it back.
    int key = teditln("LIST_HELP", 1, 2, 1, w, max, buffer.data());
    // The buffer is reported whichever key ended the edit, so the Escape case can show that it
    // kept its old text.
    report("%x %s\n", static_cast<unsigned>(key), buffer.data());
}

TEST(Editor, ScrollsSoTheCursorStaysInTheField)
{
    // Text in quotes is typed one key per character: five letters, Home and Enter make seven keys
    // and eight frames.
    HeadlessRun r = runStool("\"defgh\" Home Enter", [] { edit("abc", 6, 20); });
    ASSERT_EQ(r.frames.size(), 8u);
    auto field = [&](size_t i) { return r.frames[i].chars[1].substr(2, 6); };
    EXPECT_EQ(field(0), "abc   ");
    EXPECT_EQ(r.frames[0].cursorX, 5);
    // The cursor stands after the text and needs a cell of its own. With six characters in a
    // six-cell field the view shifts by one, so "abcdef" shows as "bcdef" and the cursor is at
    // column 2 + 5 = 7.
    EXPECT_EQ(field(3), "bcdef "); // after "def": the cursor on the field's last cell
    EXPECT_EQ(r.frames[3].cursorX, 7);
    // Eight characters shift the view by three, to "defgh", with the cursor still in the last
    // cell.
    EXPECT_EQ(field(5), "defgh ");
    EXPECT_EQ(r.frames[5].cursorX, 7);
    EXPECT_EQ(field(6), "abcdef"); // Home scrolls back to the start
    EXPECT_EQ(r.frames[6].cursorX, 2);
    // Inverse covers columns 2 to 7, the field and nothing beside it.
    EXPECT_EQ(attrRow(r.frames[6], 1).substr(0, 10), "..111111..");
    // The result is the whole text, not the part the field has room for.
    EXPECT_EQ(r.report, "100000 abcdefgh\n");
}

struct EditCase {
    const char *name;
    const char *initial;
    // Limits insertion only; initial may be longer than this.
    int max;
    const char *keys;
    const char *result; // key and buffer as reported
    // The total over the whole run, compared exactly, so a key that should stay silent is checked
    // as well.
    unsigned long beeps;
};

// Two cases traced: in "abcd", Left puts the cursor before d, Backspace removes c, Home and Delete
// remove a, leaving "bd". In "abcdefgh" with a maximum of 4, Backspace leaves seven characters,
// still over the limit, so x is refused with the one expected beep. Moving or deleting past either
// end is silent; a refused insertion or a key without a meaning beeps.
const EditCase kEditCases[] = {
    {"Backspace at the start and Delete at the end do nothing", "ab", 10,
     "Home Backspace End Delete Enter", "100000 ab", 0},
    {"keys without an edit meaning beep", "ab", 10, "Up Down PageUp PageDown Enter", "100000 ab", 4},
    {"Backspace and Delete inside the text", "abcd", 10, "Left Backspace Home Delete Enter",
     "100000 bd", 0},
    {"insertion stops at the maximum", "ab", 3, "\"xy\" Enter", "100000 abx", 1},
    {"insertion at the cursor", "ac", 10, "Left b Right Right d Enter", "100000 abcd", 0},
    {"Escape leaves the buffer", "abc", 10, "Backspace x Escape", "80000 abc", 0},
    {"? is help, never text", "ab", 10, "? Escape Enter", "100000 ab", 0},
    // A value longer than the maximum is kept whole; only insertion stops.
    {"a longer value is not cut", "abcdefgh", 4, "Enter", "100000 abcdefgh", 0},
    {"a longer value can still be shortened", "abcdefgh", 4, "Backspace x Enter", "100000 abcdefg", 1},
    {"characters beyond ASCII", "", 4, "\\xE9 Enter", "100000 \xe9", 0},
};

// Adds nothing to the base; TEST_P needs a named fixture to tie the cases to.
class EditorCases : public testing::TestWithParam<EditCase> {};

TEST_P(EditorCases, Edits)
{
    const EditCase &c = GetParam();
    // The field is 6 wide in all cases, so the longer values are scrolled on screen; the check
    // uses the reported buffer and does not depend on that.
    HeadlessRun r = runStool(c.keys, [&c] { edit(c.initial, 6, c.max); });
    EXPECT_EQ(r.report, std::string(c.result) + "\n");
    EXPECT_EQ(r.beeps(), c.beeps);
}

// gtest takes only letters, digits and underscores in the names of cases, while the table's names
// have spaces and signs, so the printer has to make them fit.
INSTANTIATE_TEST_SUITE_P(Cases, EditorCases, testing::ValuesIn(kEditCases), lumenix_test::CaseName());

// --- Form ------------------------------------------------------------------

const char *const kLabels[] = {"Board", "Monitor", "", "Mouse Type"};
// Parallel to kLabels, with a special case in three of the four: trailing blanks to be dropped, a
// value that must not show because its label is empty, and one too long for the box.
const char *const kValues[] = {"SVGA 1MB   ", "VGA", "hidden", "a value that is far too long"};

void form(int index)
{
    int i = index;
    // Four entries fill the four rows inside the frame, so entry i stands on row i + 1.
    int key = tselection("LIST_HELP", 0, 0, 30, 6, 4, kLabels, kValues, &i);
    report("%x %d\n", static_cast<unsigned>(key), i);
}

TEST(Form, LaysOutLabelsAndValues)
{
    HeadlessRun r = runStool("Escape", [] { form(1); });
    const Frame &f = r.frames.at(0);
    // Labels are right-aligned to the longest, "Mouse Type", so the colons line up and values
    // start at column 14. One blank stays before the right frame, which leaves 14 cells for a
    // value: the long one shows 11 characters and the three dots.
    EXPECT_EQ(rows(f, 0, 6), "\u250c" + bar(28) + "\u2510\n" +
                             "\u2502" + sp(6) + "Board: SVGA 1MB" + sp(7) + "\u2502\n" +
                             "\u2502" + sp(4) + "Monitor: VGA" + sp(12) + "\u2502\n" +
                             "\u2502" + sp(28) + "\u2502\n" +
                             // Too long: cut, the end marked.
                             "\u2502 Mouse Type: a value tha... \u2502\n" +
                             "\u2514" + bar(28) + "\u2518\n");
    // Only the cursor row's value is inverse, cut without its trailing blanks.
    EXPECT_EQ(attrRow(f, 2).substr(0, 30), "4.............111............4");
    EXPECT_EQ(attrRow(f, 1).substr(0, 30), "4............................4");
    // The cursor sits on the first character of the value, not on the label.
    EXPECT_EQ(f.cursorX, 14);
    EXPECT_EQ(f.cursorY, 2);
    EXPECT_EQ(r.report, "80000 1\n");
}

TEST(Form, ClampsTheCursorAndBeepsOnOtherKeys)
{
    HeadlessRun r = runStool("Up*5 Down*9 Home End PageUp PageDown Left Right x Enter", [] { form(9); });
    // Five Ups, nine Downs and eight single keys make 22, and the last frame 23.
    ASSERT_EQ(r.frames.size(), 23u);
    EXPECT_EQ(r.frames[0].cursorY, 4); // started past the end: the last row
    EXPECT_EQ(r.frames[5].cursorY, 1); // Up stops at the first row
    EXPECT_EQ(r.frames[14].cursorY, 4); // Down stops at the last
    EXPECT_EQ(r.frames[15].cursorY, 1);
    EXPECT_EQ(r.frames[16].cursorY, 4);
    // PageUp, PageDown, Left, Right and "x" beep once each; Up and Down against the ends of the
    // form are silent.
    EXPECT_EQ(r.beeps(), 5u);
    // An index counts the row with the empty label too, so the last row is 3.
    EXPECT_EQ(r.report, "100000 3\n");
}

// --- Viewer and help ---------------------------------------------------------

std::string numberedLines(int n)
{
    std::string text;
    // Numbered from 1 and each ended by a newline: the viewer counts only lines that end in one.
    for (int i = 1; i <= n; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(Viewer, MovesItsWindowAndOnlyTheCursorInsideIt)
{
    HeadlessRun r = runStool("Down End Up PageUp Escape", [] {
        std::string text = numberedLines(30) + "not a line: no newline";
        tview("LIST_HELP", text.data(), static_cast<int>(text.size()));
        report("back\n");
    });
    ASSERT_EQ(r.frames.size(), 6u);
    EXPECT_EQ(rows(r.frames[0], 0, 2), "line 1\nline 2\n");
    EXPECT_EQ(rows(r.frames[0], 24, 25), std::string(29, ' ') + "?=help RETURN=continue\n");
    // Down inside the window: no row drawn again, only the cursor moves.
    EXPECT_EQ(r.frames[1].marked, 0u);
    EXPECT_EQ(r.frames[1].cursorY, 1);
    // End: the window shows the last 24 lines.
    EXPECT_EQ(rows(r.frames[2], 0, 1), "line 7\n");
    EXPECT_EQ(rows(r.frames[2], 23, 24), "line 30\n");
    EXPECT_EQ(r.frames[2].cursorY, 23);
    EXPECT_EQ(r.frames[3].marked, 0u);
    // Page Up: 23 lines up from line 29, to line 6 above the window.
    EXPECT_EQ(rows(r.frames[4], 0, 1), "line 6\n");
    EXPECT_EQ(r.frames[4].cursorY, 0);
    EXPECT_EQ(r.report, "back\n");
}

TEST(Viewer, TextWithoutLinesShowsAnEmptyWindow)
{
    HeadlessRun r = runStool("Down x Enter", [] {
        // 19 is the exact length of the text. With no newline in it the viewer has no line to
        // show, and the 24 rows above the status line stay blank.
        tview("LIST_HELP", "no newline @@B 100%", 19);
        report("back\n");
    });
    EXPECT_EQ(rows(r.frames.at(0), 0, 24), std::string(24, '\n'));
    EXPECT_EQ(r.frames[2].beeps, 1u); // "x"
    EXPECT_EQ(r.report, "back\n");
}

TEST(Viewer, ShowsMarkupAndPercentSignsAndCutsLongLines)
{
    // The screen is 2100 columns wide on purpose: wider than the 2047 characters a line is cut to
    // and narrower than the 3000 in the text, so the cut seen below is the viewer's own and not
    // the screen's edge.
    HeadlessRun r = runStool("Enter", [] {
        std::string text = "@B100%@B sure\n" + std::string(3000, 'x') + "\n";
        tview("LIST_HELP", text.data(), static_cast<int>(text.size()));
    }, 2100, 4);
    const Frame &f = r.frames.at(0);
    EXPECT_EQ(rows(f, 0, 1), "100% sure\n");
    // The "@B" pairs turn bold on and off and take no cells: four bold ones for "100%", then a
    // plain blank.
    EXPECT_EQ(attrRow(f, 0).substr(0, 5), "2222.");
    EXPECT_EQ(rows(f, 1, 2), std::string(2047, 'x') + "\n");
}

TEST(Help, ShowsTheTopicAndRestoresTheScreen)
{
    // The first "x" goes to the tgetc before the help and the second to the one after it, so
    // frames 0 and 2 show the screen on either side of the help.
    HeadlessRun r = runStool("x Escape x", [] {
        tdraw(0, 0, 3, "under the help");
        trefresh(0);
        tgetc();
        thelp("LIST_HELP");
        tgetc();
    });
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(rows(r.frames[1], 0, 1), "Help on the list.\n");
    // Row 3 held the drawn text; blank here, it shows that the help page covers the screen beyond
    // its own lines.
    EXPECT_EQ(rows(r.frames[1], 3, 4), "\n");
    EXPECT_EQ(screen(r.frames[2]), screen(r.frames[0]));
}

TEST(Help, FallsBackToHelpOnHelp)
{
    HeadlessRun r = runStool("Escape", [] { thelp("NO_SUCH_HELP"); });
    EXPECT_EQ(rows(r.frames.at(0), 0, 1), "Help on help: Up and Down move through a page.\n");
}

TEST(Help, WithoutEitherShowsNothing)
{
    HeadlessRun r = runStool("x", [] {
        thelp("LIST_HELP");
        // Had a help page opened, it would have read the "x" itself; that tgetc gets it shows that
        // thelp returned without waiting for a key.
        report("%c\n", tgetc());
    }, 80, 25, "");
    EXPECT_EQ(r.report, "x\n");
    EXPECT_EQ(r.frames.at(0).marked, 0u);
}

TEST(Help, InsideHelpShowsHelpOnHelp)
{
    // Escape closes one level at a time: the first returns to the list's help, the second leaves
    // thelp.
    HeadlessRun r = runStool("? Escape Escape", [] { thelp("LIST_HELP"); });
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(rows(r.frames[1], 0, 1), "Help on help: Up and Down move through a page.\n");
    EXPECT_EQ(rows(r.frames[2], 0, 1), "Help on the list.\n");
}

TEST(Help, NestsAtMost256Deep)
{
    // One level from the caller, 255 more from "?"; the next "?" beeps.
    HeadlessRun r = runStool("?*256 Escape*256", [] {
        tdraw(0, 0, 5, "the screen under it all");
        trefresh(0);
        thelp("LIST_HELP");
        report("back\n");
    });
    // 256 "?" and 256 Escapes give 512 keys and the final frame. Frame 0 already shows the first
    // level, so frame 255 is at level 256 without a beep, and frame 256 follows the "?" that is
    // refused. Every level then needs its own Escape.
    ASSERT_EQ(r.frames.size(), 513u);
    EXPECT_EQ(r.frames[255].beeps, 0u);
    EXPECT_EQ(r.frames[256].beeps, 1u);
    EXPECT_EQ(r.beeps(), 1u);
    EXPECT_EQ(r.report, "back\n");
    EXPECT_EQ(rows(r.last(), 5, 6), "the screen under it all\n");
}

// --- Popups ------------------------------------------------------------------

// A popup over a screen of dots; its result and the screen after it closed.
void popup(const char *name, int mask)
{
    // Dots fill everything above the status line, because rows() drops trailing blanks: with dots,
    // each cell that a popup covers or fails to restore shows up in the comparison.
    tfill(0, '.', 0, 0, tcolums, tlines - 1);
    tstatus("before");
    trefresh(0);
    // mask names the keys that may end the popup. "LINUX" is there for the message with a place
    // for an argument; the other messages are shown without it.
    int key = tmessagepopup(1, "@BENTER@B=continue", mask, name, "LINUX");
    report("%x\n", static_cast<unsigned>(key));
}

TEST(Popup, TwoLinesOf30And12GiveABox34By5)
{
    HeadlessRun r = runStool("Enter", [] { popup("POPUP_SIZE", TKEY_ENTER); });
    const Frame &f = r.frames.at(0);
    const std::string dots23(23, '.'), dots(23, '.');
    std::string bar;
    for (int i = 0; i < 32; ++i)
        bar += "\u2500";
    // The width is the longest line plus a blank and a frame cell on each side, 30 + 4 = 34; the
    // height is two lines, a blank row and the frame, 5. Centred, that starts at column (80 - 34)
    // / 2 = 23 and row (25 - 5) / 2 = 10. The rows of dots above and below show that nothing
    // spills over.
    EXPECT_EQ(rows(f, 9, 16), std::string(80, '.') + "\n" +
                                  dots23 + "\u250c" + bar + "\u2510" + dots + "\n" +
                                  dots23 + "\u2502 012345678901234567890123456789 \u2502" + dots + "\n" +
                                  dots23 + "\u2502 twelve chars                   \u2502" + dots + "\n" +
                                  dots23 + "\u2502                                \u2502" + dots + "\n" +
                                  dots23 + "\u2514" + bar + "\u2518" + dots + "\n" +
                                  std::string(80, '.') + "\n");
    EXPECT_EQ(attrRow(f, 11).substr(23, 34), "5" + std::string(32, '1') + "5");
    EXPECT_EQ(rows(f, 24, 25), std::string(33, ' ') + "ENTER=continue\n");
    EXPECT_EQ(r.report, "100000\n");
    // Closed: the screen and the status line are back.
    EXPECT_EQ(rows(r.last(), 10, 11), std::string(80, '.') + "\n");
    // "before" is centred after 37 blanks: the popup puts back the status line it replaced.
    EXPECT_EQ(rows(r.last(), 24, 25), std::string(37, ' ') + "before\n");
}

TEST(Popup, ShortLinesStillGiveABox14Wide)
{
    HeadlessRun r = runStool("Enter", [] { popup("POPUP_SHORT", TKEY_ENTER); });
    const Frame &f = r.frames.at(0);
    // The dots before the corner take one byte each, so byte 33 is also column 33; the corner
    // itself takes three bytes.
    EXPECT_EQ(f.chars.at(10).substr(33 - 0, 3), "\u250c");
    EXPECT_EQ(rows(f, 11, 13), std::string(33, '.') + "\u2502 short      \u2502" + std::string(33, '.') + "\n" +
                                   std::string(33, '.') + "\u2502 lines      \u2502" + std::string(33, '.') + "\n");
    // The word "lines" is bold on top of the popup's inverse (3), the blanks around it only
    // inverse (1).
    EXPECT_EQ(attrRow(f, 12).substr(33, 14), "51333331111115"); // @B in the message
}

TEST(Popup, ALastLineWithoutNewlineIsDrawnButDoesNotWiden)
{
    // The unfinished last line lands on the row otherwise left blank above the bottom frame, and
    // is cut to the ten characters that the first line allows.
    HeadlessRun r = runStool("Enter", [] { popup("POPUP_TAIL", TKEY_ENTER); });
    const Frame &f = r.frames.at(0);
    // One newline: 4 rows; "ten chars." 10 wide: 14 columns, from 33.
    EXPECT_EQ(rows(f, 10, 14), std::string(33, '.') + "\u250c" + std::string() +
                                   "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510" +
                                   std::string(33, '.') + "\n" + std::string(33, '.') +
                                   "\u2502 ten chars. \u2502" + std::string(33, '.') + "\n" +
                                   std::string(33, '.') + "\u2502 a last lin \u2502" + std::string(33, '.') + "\n" +
                                   std::string(33, '.') + "\u2514" +
                                   "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518" +
                                   std::string(33, '.') + "\n");
}

TEST(Popup, EnterOnlyMaskBeepsOnEscapeAndStays)
{
    HeadlessRun r = runStool("Escape x Enter", [] { popup("POPUP_SHORT", TKEY_ENTER); });
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.frames[1].beeps, 1u);
    EXPECT_EQ(r.frames[2].beeps, 1u);
    // After two refused keys the message must still be on the screen as it was.
    EXPECT_EQ(rows(r.frames[2], 11, 12), rows(r.frames[0], 11, 12));
    EXPECT_EQ(r.report, "100000\n");
}

TEST(Popup, EmptyMaskEndsOnAnyKeyRedrawAfterRepainting)
{
    HeadlessRun any = runStool("x", [] { popup("POPUP_SHORT", 0); });
    // 78 is the hex code of "x": without a mask the key itself is handed back.
    EXPECT_EQ(any.report, "78\n");
    HeadlessRun redraw = runStool("Redraw", [] { popup("POPUP_SHORT", 0); });
    EXPECT_EQ(redraw.report, "40000\n");
    // At least a full screen rather than exactly one, since closing the popup may send cells as
    // well.
    EXPECT_EQ(redraw.last().sent >= 80u * 25u, true);
    HeadlessRun masked = runStool("Redraw Enter", [] { popup("POPUP_SHORT", TKEY_ENTER); });
    EXPECT_EQ(masked.report, "100000\n");
    EXPECT_EQ(masked.beeps(), 0u);
    // With a mask that lacks it, Redraw repaints the 80 x 25 cells once, silently, and the popup
    // keeps waiting for Enter.
    EXPECT_EQ(masked.frames.at(1).sent, 80u * 25u);
}

TEST(Popup, MissingMessageReturnsZeroAndDrawsNothing)
{
    HeadlessRun r = runStool("x", [] {
        int key = tmessagepopup(1, "status", TKEY_ENTER, "NO_SUCH_MESSAGE");
        // The null buffer is allowed here only because the missing message ends the call before
        // any editing.
        int edited = teditpopup("status", "LIST_HELP", "NO_SUCH_MESSAGE", 10, nullptr);
        report("%d %d %c\n", key, edited, tgetc());
    });
    // Both calls returned 0 without reading a key, so the "x" is still there for tgetc.
    EXPECT_EQ(r.report, "0 0 x\n");
    EXPECT_EQ(r.frames.at(0).marked, 0u);
}

TEST(Popup, FormatsOnlyWhatItsCallersSupply)
{
    HeadlessRun error = runStool("Enter", [] { popup("XQUEUE_ERROR", TKEY_ENTER); });
    EXPECT_NE(error.frames.at(0).text().find("\u2502 Not on LINUX: 100% \u2502"), std::string::npos);
    // "%n" is never handed to printf: the message shows as it is.
    HeadlessRun warning = runStool("Enter", [] { popup("XQUEUE_WARNING", TKEY_ENTER); });
    // A "%n" would make printf write through its argument, here the string "LINUX", so this
    // message must be shown literally even though popup() passes one.
    EXPECT_NE(warning.frames.at(0).text().find("\u2502 %n%s       \u2502"), std::string::npos);
    HeadlessRun clocks = runStool("Enter", [] { report("%x\n", static_cast<unsigned>(tmessagepopup(0, "", 0, "BOARD_WARNING", 18))); });
    EXPECT_NE(clocks.frames.at(0).text().find("\u2502 18 clocks  \u2502"), std::string::npos);
}

TEST(Popup, WiderThanTheScreenIsFittedInsideIt)
{
    HeadlessRun r = runStool("Enter", [] {
        tfill(0, '.', 0, 0, tcolums, tlines - 1);
        trefresh(0);
        // A thousand characters, far beyond the screen. The box is held to 80 columns, whose frame
        // and side blanks leave 76 for text: the 14 of "Cannot write /" and 62 of the p's.
        std::string path = "/" + std::string(999, 'p');
        tmessagepopup(1, "@BENTER@B=continue", TKEY_ENTER, "SAVE_ERROR", path.c_str());
    });
    const Frame &f = r.frames.at(0);
    std::string bar;
    for (int i = 0; i < 78; ++i)
        bar += "\u2500";
    // Cut to the screen, the text clipped at the box's inner width.
    EXPECT_EQ(rows(f, 9, 15), std::string(80, '.') + "\n\u250c" + bar + "\u2510\n" +
                                  "\u2502 Cannot write /" + std::string(62, 'p') + " \u2502\n" +
                                  "\u2502" + std::string(78, ' ') + "\u2502\n" + "\u2514" + bar + "\u2518\n" +
                                  std::string(80, '.') + "\n");
}

TEST(Popup, TallerThanTheScreenStaysAboveTheStatusLine)
{
    HeadlessRun r = runStool("Enter", [] {
        // A path of many lines through the one argument.
        std::string path;
        // The newlines inside the argument count as message lines, so the box is measured on the
        // formatted text and not on the catalog's.
        for (int i = 0; i < 40; ++i)
            path += "row " + std::to_string(i) + "\n";
        tmessagepopup(0, "@BENTER@B=continue", TKEY_ENTER, "SAVE_ERROR", path.c_str());
    });
    const Frame &f = r.frames.at(0);
    // 44 rows cut to the 24 above the status line; 22 wide, from column 29.
    EXPECT_EQ(rows(f, 0, 2), sp(29) + "\u250c" + bar(20) + "\u2510\n" + sp(29) + "\u2502 Cannot write row 0 \u2502\n");
    // Of the 24 rows the frame takes two, leaving 22 for "row 0" to "row 21"; the bottom frame is
    // still drawn, on row 23.
    EXPECT_EQ(rows(f, 22, 24), sp(29) + "\u2502 row 21" + sp(13) + "\u2502\n" + sp(29) + "\u2514" + bar(20) + "\u2518\n");
    EXPECT_EQ(rows(f, 24, 25), std::string(33, ' ') + "ENTER=continue\n");
}

TEST(EditPopup, FramesTheMessageAndEditsInItsField)
{
    HeadlessRun r = runStool("\"/tmp\" Enter", [] {
        tfill(0, '.', 0, 0, tcolums, tlines - 1);
        trefresh(0);
        // The editor may grow the text to 20 characters, so the buffer must hold 21 or more.
        char buffer[32] = "/etc";
        int key = teditpopup("@BENTER@B=accept", "LIST_HELP", "SAVE_MENU", 20, buffer);
        report("%x %s\n", static_cast<unsigned>(key), buffer);
    });
    const Frame &f = r.frames.at(0);
    // "Path:" one newline: 14 x 5 at (33, 10); the field on the row above the
    // bottom frame, from column 37, 6 wide, inverse.
    EXPECT_EQ(rows(f, 11, 14), std::string(33, '.') + "\u2502 Path:      \u2502" + std::string(33, '.') + "\n" +
                                   std::string(33, '.') + "\u2502            \u2502" + std::string(33, '.') + "\n" +
                                   std::string(33, '.') + "\u2502   /etc     \u2502" + std::string(33, '.') + "\n");
    // Between the frame cells the field is inverse and three bold cells of the popup lie on either
    // side: 12 inner columns less 6 leave a field of 6.
    EXPECT_EQ(attrRow(f, 13).substr(33, 14), "62221111112226");
    EXPECT_EQ(attrRow(f, 10).substr(33, 14), std::string(14, '6')); // a bold frame
    // Editing starts behind the existing text, 37 + 4, which is why the typed "/tmp" is added to
    // "/etc" instead of replacing it.
    EXPECT_EQ(f.cursorX, 41);
    EXPECT_EQ(f.cursorY, 13);
    EXPECT_EQ(r.report, "100000 /etc/tmp\n");
    EXPECT_EQ(rows(r.last(), 13, 14), std::string(80, '.') + "\n");
}

TEST(EditPopup, EscapeLeavesTheBuffer)
{
    // The "x" changes the text on the screen first, so an unchanged buffer shows that Escape threw
    // the edit away.
    HeadlessRun r = runStool("x Escape", [] {
        char buffer[32] = "/etc";
        int key = teditpopup("", "LIST_HELP", "SAVE_MENU", 20, buffer);
        report("%x %s\n", static_cast<unsigned>(key), buffer);
    });
    EXPECT_EQ(r.report, "80000 /etc\n");
}

} // namespace
