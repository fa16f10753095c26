// The video mode page on the headless terminal, in a child process driven
// by a key script: the grid as the user sees it, where the cursor goes, what
// Space chooses, and what Enter and Escape leave in the first screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "golden.h"
#include "headless.h"
#include "host/host.h"
#include "setup/sboard.h"
#include "setup/setup.h"
#include "setup/svideo.h"
#include "svideo_fixture.h"

namespace {

using namespace svideo_fixture;
using lumenix_test::expectGolden;
using lumenix_test::HeadlessRun;
using lumenix_test::report;
using lumenix_test::runHeadless;

const std::string kCatalog = LUMENIX_SOURCE_DIR "/tests/data/spages/Xsetup";

// In the child: the page's key, the first screen as it was left, the three
// menu values and the current visual's index in the board.
void reportScreen(int key)
{
    const ScreenRec *s = sfirstscreen();
    std::string ring;
    for (auto [w, h] : ringOf(s->modes))
        ring += (ring.empty() ? "" : " ") + std::to_string(w) + "x" + std::to_string(h);
    const auto *board = static_cast<const XQABoard *>(cboard.info);
    const long visual = cvisual && board ? cvisual - board->visuals : -1;
    report("key %x ring %s desktop %dx%d colors %u\n%s | %s | %s | visual %ld\n", static_cast<unsigned>(key),
           ring.c_str(), s->desktopWidth, s->desktopHeight, s->numberOfColors, value(CFG_COLORS).c_str(),
           value(CFG_RESOLUTIONS).c_str(), value(CFG_DESKTOP).c_str(), visual);
}

// The cursor of each frame, as "x,y".
std::vector<std::string> cursors(const HeadlessRun &r)
{
    std::vector<std::string> out;
    for (const auto &f : r.frames)
        out.push_back(std::to_string(f.cursorX) + "," + std::to_string(f.cursorY));
    return out;
}

// Pans at 256 and 65536 colours (desktops 1024x768 and 1280x1024, and
// 1280x1024 alone), not at 16, where 640x480 and 800x600 are offered.
const std::vector<VisualSpec> kPanning = {
    {16, {{640, 480}, {800, 600}}},
    {256, {{640, 480}, {800, 600}, {1024, 768}}, {{1024, 768}, {1280, 1024}}},
    {65536, {{640, 480}, {800, 600}, {1024, 768}}, {{1280, 1024}}},
};

class VideoPageTest : public FirstScreenTest {
protected:
    // The first screen as read, the hardware as the catalogs matched it,
    // and the query the tool runs at start.
    void start(Board *board, const Image *monitor, const Sizes &ring, uint32_t colors, Size desk = {0, 0})
    {
        configure(ring, colors, desk);
        use(board, monitor);
        svreset();
        squeryvideo();
    }
    // The same on the board that pans and a monitor with every size.
    void startPanning(const Sizes &ring, uint32_t colors, Size desk = {0, 0})
    {
        start(&panning_, &everySize_, ring, colors, desk);
    }

    // The page in a child, which ends with its report (status 0).
    HeadlessRun page(int column, const std::string &keys)
    {
        HeadlessRun r =
            runHeadless({80, 25, keys, kCatalog, ""}, [column] { reportScreen(sselectvideo(column)); });
        EXPECT_EQ(r.status, 0) << r.errors;
        return r;
    }

    Board panning_{kPanning};
    Image everySize_ = buildImage(everySize());
};

TEST_F(VideoPageTest, OpensOnTheGridWithItsMarkers)
{
    startPanning({{640, 480}}, 256);
    HeadlessRun r = page(1, "Escape");
    ASSERT_EQ(r.frames.size(), 2u);
    expectGolden(r.frames[0], "spages/video_open.txt");
    EXPECT_EQ(r.report, "key 80000 ring 640x480 desktop 0x0 colors 256\n"
                        "256 colors | 640x480 | Disabled | visual 1\n");
}

TEST_F(VideoPageTest, EachColumnStartsOnItsFirstAvailableEntry)
{
    startPanning({{640, 480}}, 256);
    const struct {
        int column;
        const char *cursor;
    } cases[] = {
        {1, "8,14"},  // 640x480
        {2, "30,16"}, // desktop 640x480 and 800x600 are not offered: 1024x768
        {3, "51,14"}, // 16 colors
        {0, "8,14"},
        {4, "8,14"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        HeadlessRun r = page(c.column, "Escape");
        ASSERT_FALSE(r.frames.empty());
        EXPECT_EQ(cursors(r)[0], c.cursor);
    }
}

TEST_F(VideoPageTest, ArrowsPassWhatCannotBeChosen)
{
    startPanning({{640, 480}}, 256);
    // 256 colours: resolutions 640x480 to 1024x768; desktops 1024x768,
    // 1280x1024 and Disabled; colours 16, 256 and 65536.
    const struct {
        const char *key;
        const char *cursor; // where the key leaves it
    } moves[] = {
        {"Down", "8,15"},   // 800x600
        {"Down", "8,16"},   // 1024x768
        {"Down", "8,14"},   // past 1152x900 .. 2048x2048, round to 640x480
        {"Up", "8,16"},     // the same way back
        {"Right", "30,16"}, // desktop 1024x768
        {"Right", "51,17"}, // 32768 colors is not offered: on down to 65536
        {"Right", "8,14"},  // 1152x900 is not: down its column, round to 640x480
        {"Left", "51,14"},  // 16 colors
        {"Left", "30,16"},  // desktops 640x480 and 800x600 are not offered
        {"Up", "30,22"},    // past them, round to Disabled
        {"Up", "30,18"},    // past 2048x2048 .. 1600x1200 to 1280x1024
        {"Left", "8,14"},   // resolution 1280x1024 is not offered: round to 640x480
    };
    std::string keys;
    std::vector<std::string> expected = {"8,14"};
    for (const auto &m : moves) {
        keys += std::string(m.key) + " ";
        expected.push_back(m.cursor);
    }
    HeadlessRun r = page(1, keys + "Escape");
    std::vector<std::string> seen = cursors(r);
    ASSERT_EQ(seen.size(), expected.size() + 1); // and the frame at exit
    seen.pop_back();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(r.beeps(), 0u);
}

TEST_F(VideoPageTest, AColumnWithNothingToChooseKeepsTheCursor)
{
    // No monitor: no resolution is offered.
    start(&panning_, nullptr, {{640, 480}}, 256);
    HeadlessRun r = page(1, "Down Up Space Right Left Left Space Enter");
    ASSERT_EQ(r.frames.size(), 9u);
    EXPECT_EQ(cursors(r), (std::vector<std::string>{"8,14", "8,14", "8,14", "8,14", "30,16", "30,16",
                                                    "30,16", "30,16", "30,16"}));
    expectGolden(r.frames[0], "spages/video_no_monitor.txt");
    // Space on 640x480, which cannot be chosen, beeps and chooses nothing;
    // Space on the desktop chooses it.
    EXPECT_EQ(r.frames[3].beeps, 1u);
    EXPECT_EQ(r.beeps(), 1u);
    EXPECT_EQ(r.frames[3].text(), r.frames[2].text());
    // No resolution left: the ring is empty, as "<illegal>" shows.
    EXPECT_EQ(r.report, "key 100000 ring  desktop 1024x768 colors 256\n"
                        "256 colors | <illegal> | 1024x768 | visual 1\n");
}

TEST_F(VideoPageTest, WithPanningSpaceTurnsResolutionsOnAndOff)
{
    startPanning({{640, 480}}, 256);
    // 800x600 and 1024x768 on, 640x480 off.
    HeadlessRun r = page(1, "Down Space Down Space Up Up Space Enter");
    ASSERT_EQ(r.frames.size(), 9u);
    expectGolden(r.frames[7], "spages/video_panning.txt");
    EXPECT_EQ(r.report, "key 100000 ring 1024x768 800x600 desktop 0x0 colors 256\n"
                        "256 colors | 1024x768, 800x600 | Disabled | visual 1\n");
}

TEST_F(VideoPageTest, TurningTheLastResolutionOffChoosesTheLargestAgain)
{
    startPanning({{640, 480}}, 256);
    HeadlessRun r = page(1, "Space Enter");
    EXPECT_EQ(r.report, "key 100000 ring 1024x768 desktop 0x0 colors 256\n"
                        "256 colors | 1024x768 | Disabled | visual 1\n");
}

TEST_F(VideoPageTest, WithoutPanningSpaceMovesTheOneResolution)
{
    startPanning({{640, 480}}, 256);
    // 16 colours, which has no desktop; then Space on the chosen 640x480
    // keeps it, and Space on 800x600 moves the choice there.
    HeadlessRun r = page(3, "Space Left Left Space Down Space Enter");
    ASSERT_EQ(r.frames.size(), 8u);
    EXPECT_EQ(cursors(r)[3], "8,14");
    expectGolden(r.frames[1], "spages/video_16_colors.txt");
    EXPECT_EQ(r.frames[4].text(), r.frames[3].text());
    EXPECT_EQ(r.beeps(), 0u);
    EXPECT_EQ(r.report, "key 100000 ring 800x600 desktop 0x0 colors 16\n"
                        "16 colors | 800x600 | Disabled | visual 0\n");
}

TEST_F(VideoPageTest, ChoicesOfEveryColumnAreWrittenBack)
{
    Image with1366 = buildImage(everySize({{1366, 768}}));
    start(&panning_, &with1366, {{640, 480}, {1366, 768}}, 256);
    // 65536 colours, a 1280x1024 desktop, 800x600 and 1024x768; the mode
    // the grid has no entry for, which the monitor times, stays among
    // them, all largest first.
    HeadlessRun r = page(3, "Down Down Space Left Space Left Down Space Down Space Up Up Space Enter");
    EXPECT_EQ(r.report, "key 100000 ring 1366x768 1024x768 800x600 desktop 1280x1024 colors 65536\n"
                        "65536 colors | 1366x768, 1024x768, 800x600 | 1280x1024 | visual 2\n");
}

TEST_F(VideoPageTest, EscapeForgetsTheChanges)
{
    startPanning({{640, 480}}, 256, {1024, 768});
    HeadlessRun r = page(3, "Down Down Space Left Space Left Down Space Escape");
    EXPECT_EQ(r.report, "key 80000 ring 640x480 desktop 1024x768 colors 256\n"
                        "256 colors | 640x480 | 1024x768 | visual 1\n");
    // Nor does the page leave anything behind in this process's records.
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{640, 480}}));
    EXPECT_EQ(value(CFG_DESKTOP), "1024x768");
}

TEST_F(VideoPageTest, HelpRedrawAndOtherKeys)
{
    startPanning({{640, 480}}, 256);
    HeadlessRun r = page(1, "? Escape Redraw x PageDown Escape");
    ASSERT_EQ(r.frames.size(), 7u);
    EXPECT_EQ(r.frames[1].chars.at(0).substr(0, 11), "Video help.");
    // Back from help the page is as it was.
    EXPECT_EQ(r.frames[2].text(), r.frames[0].text());
    EXPECT_EQ(r.frames[2].attributes(), r.frames[0].attributes());
    EXPECT_GE(r.frames[3].sent, 80u * 25u);
    EXPECT_EQ(r.frames[4].beeps + r.frames[5].beeps, 2u);
    EXPECT_EQ(r.frames[5].cursorX, 8);
}

// Availability as the page shows it: each case's grid next to its golden
// screen.
TEST_F(VideoPageTest, WhatTheHardwareCannotDoIsMarked)
{
    const Sizes three = {{640, 480}, {800, 600}, {1024, 768}};
    Limits interlacedOnly;
    interlacedOnly.timings = {{640, 480}, {800, 600}, {1024, 768, 44900, 1}};
    Limits fast;
    fast.timings = {{640, 480}, {800, 600}, {1024, 768, 65000}};
    const struct {
        const char *golden;
        std::vector<VisualSpec> visuals;
        uint8_t flags;
        std::vector<Limits> monitor;
    } cases[] = {
        {"spages/video_interlaced_only.txt", {{256, three}}, 0, {interlacedOnly}},
        {"spages/video_interlaced_board.txt", {{256, three}}, XQA_INTERLACED, {interlacedOnly}},
        {"spages/video_clock_above.txt", {{256, three, {}, 64999}}, 0, {fast}},
        {"spages/video_clock_equal.txt", {{256, three, {}, 65000}}, 0, {fast}},
        {"spages/video_no_256_colors.txt", {{16, three}, {32768, three}}, 0, everySize()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        Board board(c.visuals, c.flags);
        Image monitor = buildImage(c.monitor);
        start(&board, &monitor, {{1024, 768}}, 0);
        HeadlessRun r = page(1, "Escape");
        ASSERT_FALSE(r.frames.empty());
        expectGolden(r.frames[0], c.golden);
    }
}

} // namespace

namespace {

// A monitor of today and a board listing its sizes beside the fixed ones:
// 16 resolutions at 65536 colours, more than the column's 9 rows.
struct TodaysHardware {
    static Sizes today()
    {
        return {{1280, 720}, {1366, 768}, {1440, 900}, {1600, 900},
                {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}};
    }
    static Sizes listed()
    {
        Sizes sizes = today();
        for (int r = VIDEO_FIRST_RESOLUTION; r <= VIDEO_LAST_RESOLUTION; ++r)
            sizes.push_back({item[r].width, item[r].height});
        return sizes;
    }
    Board board{{{65536, listed(), {{1024, 768}}}}};
    Image monitor = buildImage(everySize(timingsOf(today())));
};

// A monitor of today with more sizes than the column has rows: the column
// scrolls with the cursor, marks tell what lies beyond, and Space works on
// an entry that was scrolled into view.
TEST_F(VideoPageTest, AColumnLongerThanItsRowsScrolls)
{
    TodaysHardware hw;
    start(&hw.board, &hw.monitor, {{640, 480}}, 65536);
    // 16 resolutions on 9 rows.
    HeadlessRun r = page(1, "Up Space Down " + std::string("Down Down Down Down Down Down Down Down Down ") +
                                "Right Left Enter");
    ASSERT_EQ(r.frames.size(), 16u);
    const std::vector<std::string> seen = cursors(r);
    EXPECT_EQ(seen[0], "8,14");
    EXPECT_EQ(seen[1], "8,22");  // round to 2560x1440, the column at its end
    EXPECT_EQ(seen[3], "8,14");  // round to 640x480, the column at its top
    EXPECT_EQ(seen[11], "8,22"); // 1280x720 ... 1600x900: 1600x1200 scrolled in
    EXPECT_EQ(seen[12], "8,22");
    EXPECT_EQ(seen[13], "30,22"); // the desktops' same row: Disabled
    EXPECT_EQ(seen[14], "8,22");  // back to the same resolution
    expectGolden(r.frames[0], "spages/video_scroll_top.txt");
    expectGolden(r.frames[2], "spages/video_scroll_end.txt");
    expectGolden(r.frames[12], "spages/video_scroll_middle.txt");
    EXPECT_EQ(r.beeps(), 0u);
    EXPECT_EQ(r.report, "key 100000 ring 2560x1440 640x480 desktop 0x0 colors 65536\n"
                        "65536 colors | 2560x1440, 640x480 | Disabled | visual 0\n");
}

// A choice below the column's first rows is shown when the page opens: the
// column starts scrolled to it, with the cursor on it.
TEST_F(VideoPageTest, AChoiceBeyondTheFirstRowsShowsAtOpening)
{
    TodaysHardware hw;
    start(&hw.board, &hw.monitor, {{1920, 1080}}, 65536);
    HeadlessRun r = page(1, "Escape");
    ASSERT_FALSE(r.frames.empty());
    const lumenix_test::Frame &opened = r.frames[0];
    ASSERT_GE(opened.cursorY, SV_FIRST_ROW);
    ASSERT_LT(opened.cursorY, SV_FIRST_ROW + SV_ROWS);
    const std::string &row = opened.chars.at(static_cast<size_t>(opened.cursorY));
    EXPECT_NE(row.find("(*) 1920x1080"), std::string::npos) << opened.text();
    EXPECT_EQ(opened.cursorX, 8);
}

} // namespace
