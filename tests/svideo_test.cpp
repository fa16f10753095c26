// The video grid of the setup tool: availability under boards and monitors
// set up by hand, the sizes beyond the fixed ones, the default choices,
// panning, and what is written back into the first screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "config/xqa.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "setup/sboard.h"
#include "setup/setup.h"
#include "setup/svideo.h"
#include "svideo_fixture.h"

namespace {

using namespace svideo_fixture;

using VideoTest = FirstScreenTest;

TEST_F(VideoTest, AResolutionNeedsTheVisualsListAndATimingTheModeTimingAccepts)
{
    const Sizes both = {{640, 480}, {1024, 768}};
    const Timing k640 = {640, 480};
    struct Case {
        const char *what;
        std::vector<Limits> monitor;
        uint8_t boardFlags;
        int32_t visualCeiling;
        Sizes visualResolutions;
        int expected;             // state of 1024x768 while 640x480 is chosen
        int32_t boardTop = 1000000; // programmable clock's top, kHz
        int32_t maxHorTotal = 65535;
    } cases[] = {
        {"listed and timed", {{0, {k640, {1024, 768, 65000}}}}, 0, 1000000, both, SV_AVAILABLE},
        {"not listed by the visual", {{0, {k640, {1024, 768}}}}, 0, 1000000, {{640, 480}},
         SV_UNAVAILABLE},
        {"no timing of its size", {{0, {k640, {1024, 600}}}}, 0, 1000000, both, SV_UNAVAILABLE},
        {"interlaced only, board without interlace", {{0, {k640, {1024, 768, 44900, 1}}}}, 0, 1000000,
         both, SV_UNAVAILABLE},
        {"interlaced only, board with interlace", {{0, {k640, {1024, 768, 44900, 1}}}}, XQA_INTERLACED,
         1000000, both, SV_AVAILABLE},
        {"interlaced and non-interlaced", {{0, {k640, {1024, 768, 44900, 1}, {1024, 768}}}}, 0, 1000000,
         both, SV_AVAILABLE},
        {"pixel clock above the visual's ceiling", {{0, {k640, {1024, 768, 65001}}}}, 0, 65000, both,
         SV_UNAVAILABLE},
        {"pixel clock equal to the ceiling", {{0, {k640, {1024, 768, 65000}}}}, 0, 65000, both,
         SV_AVAILABLE},
        {"sync on green, board without it", {{0, {k640}}, {3, {{1024, 768}}}}, 0, 1000000, both,
         SV_UNAVAILABLE},
        {"sync on green, board with it", {{0, {k640}}, {3, {{1024, 768}}}}, XQA_SYNCONGREEN, 1000000,
         both, SV_AVAILABLE},
        {"timing in a later limits block", {{0, {k640}}, {0, {{1024, 768}}}}, 0, 1000000, both,
         SV_AVAILABLE},
        {"composite sync is no sync on green", {{0, {k640}}, {1, {{1024, 768}}}}, 0, 1000000, both,
         SV_AVAILABLE},
        // What the mode timing checks beyond the visual: the board's own
        // clocks lower the ceiling, and its totals.
        {"above 106 % of the board's highest clock", {{0, {k640, {1024, 768, 65000}}}}, 0, 1000000, both,
         SV_UNAVAILABLE, 61000},
        {"within 106 % of the board's highest clock", {{0, {k640, {1024, 768, 65000}}}}, 0, 1000000, both,
         SV_AVAILABLE, 62000},
        {"horizontal total above the board's", {{0, {k640, {1024, 768, 65000}}}}, 0, 1000000, both,
         SV_UNAVAILABLE, 1000000, 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Board board({{256, c.visualResolutions, {}, c.visualCeiling}}, c.boardFlags);
        board.clocks.programmable(0, c.boardTop);
        board.rec.maxHorTotal = c.maxHorTotal;
        Image monitor = buildImage(c.monitor);
        configure({{640, 480}}, 256);
        use(&board, &monitor);
        svreset();
        squeryvideo();
        EXPECT_EQ(state[resolution(1024, 768)], c.expected);
        EXPECT_EQ(state[resolution(640, 480)], SV_CHOSEN);
    }
}

TEST_F(VideoTest, AClockTableNeedsAClockNearTheTimings)
{
    Board board({{256, {{640, 480}, {800, 600}}}});
    board.clocks.table({25175, 28322});
    Image monitor = buildImage({{0, {{640, 480}, {800, 600, 40000}}}});
    use(&board, &monitor);
    configure({{640, 480}}, 256);
    squeryvideo();
    EXPECT_EQ(state[resolution(640, 480)], SV_CHOSEN);
    EXPECT_EQ(state[resolution(800, 600)], SV_UNAVAILABLE);
}

TEST_F(VideoTest, ColourEntriesFollowTheBoardsVisuals)
{
    Board board({{16, {{640, 480}}}, {65536, {{640, 480}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    // No 256 colours: the default is the smallest count the board has.
    configure({{640, 480}}, 0);
    squeryvideo();
    EXPECT_EQ(chosenColours(), std::vector<uint32_t>{16});
    EXPECT_EQ(state[colours(256)], SV_UNAVAILABLE);
    EXPECT_EQ(state[colours(32768)], SV_UNAVAILABLE);
    EXPECT_EQ(state[colours(65536)], SV_AVAILABLE);
    EXPECT_EQ(state[colours(16777216)], SV_UNAVAILABLE);

    // A count the board lacks is dropped for the default.
    configure({{640, 480}}, 32768);
    squeryvideo();
    EXPECT_EQ(chosenColours(), std::vector<uint32_t>{16});

    Board with256({{16, {{640, 480}}}, {256, {{640, 480}}}});
    use(&with256, &monitor);
    configure({{640, 480}}, 0);
    squeryvideo();
    EXPECT_EQ(chosenColours(), std::vector<uint32_t>{256});
}

TEST_F(VideoTest, DefaultsAreTheLargestResolutionAndNoDesktop)
{
    Board board({{256, {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}}});
    Limits upTo1024;
    upTo1024.timings = {{640, 480}, {800, 600}, {1024, 768}};
    Image monitor = buildImage({upTo1024});
    use(&board, &monitor);
    configure({{1600, 1200}}, 256); // a mode the grid has but nothing can drive
    squeryvideo();
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{1024, 768}}));
    EXPECT_EQ(state[resolution(1280, 1024)], SV_UNAVAILABLE);
    EXPECT_EQ(chosenSizes(SV_DESKTOPS), (Sizes{{0, 0}}));
    EXPECT_EQ(columnSizes(SV_DESKTOPS, SV_UNAVAILABLE).size(), 8u);
    EXPECT_FALSE(svpanning());
}

// Every size the bound visual lists beyond the fixed ones is an entry: a
// resolution when the monitor has a timing of it; all in order of width,
// then height, "Disabled" last; and the default takes the largest.
TEST_F(VideoTest, TheColumnsListTheVisualsOtherSizesInOrder)
{
    Board board({{65536,
                  {{1920, 1080}, {640, 480}, {1366, 768}, {3840, 2160}, {1280, 720}, {1920, 1080}},
                  {{1920, 1080}, {2560, 1440}, {1024, 768}}}});
    Image monitor = buildImage(everySize({{1920, 1080}, {1280, 720}, {3840, 2160, 594000}}));
    use(&board, &monitor);
    configure({}, 65536);
    squeryvideo();
    EXPECT_EQ(columnSizes(SV_RESOLUTIONS), (Sizes{{640, 480},
                                                   {800, 600},
                                                   {1024, 768},
                                                   {1152, 900},
                                                   {1280, 720},
                                                   {1280, 1024},
                                                   {1600, 1200},
                                                   {1920, 1080},
                                                   {1920, 1440},
                                                   {2048, 2048},
                                                   {3840, 2160}}));
    EXPECT_STREQ(svgrid()[static_cast<size_t>(resolution(1920, 1080))].label, "1920x1080");
    EXPECT_EQ(resolution(1366, 768), -1); // listed, but the monitor has no timing of it
    EXPECT_EQ(columnSizes(SV_DESKTOPS), (Sizes{{640, 480},
                                                {800, 600},
                                                {1024, 768},
                                                {1152, 900},
                                                {1280, 1024},
                                                {1600, 1200},
                                                {1920, 1080},
                                                {1920, 1440},
                                                {2048, 2048},
                                                {2560, 1440},
                                                {0, 0}}));
    EXPECT_EQ(columnSizes(SV_RESOLUTIONS, SV_UNAVAILABLE),
              (Sizes{{800, 600}, {1024, 768}, {1152, 900}, {1280, 1024}, {1600, 1200}, {1920, 1440}, {2048, 2048}}));
    // The largest available one: 3840x2160 at 594 MHz.
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{3840, 2160}}));
    EXPECT_TRUE(svpanning());
    svupdatecfg();
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{3840, 2160}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "3840x2160");

    // The visual's ceiling below 594 MHz: 1920x1080 is the largest.
    board.rec.visuals[0].maxPixelClock = 300000;
    configure({}, 65536);
    svreset();
    squeryvideo();
    EXPECT_EQ(state[resolution(3840, 2160)], SV_UNAVAILABLE);
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{1920, 1080}}));
}

TEST_F(VideoTest, PanningAllowsSeveralResolutions)
{
    const Sizes modes = {{800, 600}, {1024, 768}, {640, 480}};
    Image monitor = buildImage(everySize());

    // Without a desktop size only the largest chosen resolution stays.
    Board fixed({{256, modes}});
    use(&fixed, &monitor);
    configure(modes, 256);
    squeryvideo();
    EXPECT_FALSE(svpanning());
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{1024, 768}}));
    EXPECT_EQ(state[resolution(800, 600)], SV_AVAILABLE);

    Board panned({{256, modes, {{1280, 1024}}}});
    use(&panned, &monitor);
    configure(modes, 256, {1280, 1024});
    squeryvideo();
    EXPECT_TRUE(svpanning());
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{640, 480}, {800, 600}, {1024, 768}}));
    EXPECT_EQ(chosenSizes(SV_DESKTOPS), (Sizes{{1280, 1024}}));
    EXPECT_EQ(state[desktop(1600, 1200)], SV_UNAVAILABLE);
    EXPECT_EQ(state[disabled()], SV_AVAILABLE);

    // Space while panning turns a resolution off and on, leaving the others.
    EXPECT_TRUE(svchoose(resolution(800, 600)));
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{640, 480}, {1024, 768}}));
    EXPECT_TRUE(svchoose(resolution(800, 600)));
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{640, 480}, {800, 600}, {1024, 768}}));
    // A desktop or colour entry is the only choice of its column.
    EXPECT_TRUE(svchoose(disabled()));
    EXPECT_EQ(chosenSizes(SV_DESKTOPS), (Sizes{{0, 0}}));
    EXPECT_FALSE(svchoose(desktop(1600, 1200))) << "an unavailable entry is chosen";
    EXPECT_EQ(chosenSizes(SV_DESKTOPS), (Sizes{{0, 0}}));
    EXPECT_FALSE(svchoose(-1));
    EXPECT_FALSE(svchoose(static_cast<int>(svgrid().size())));

    // The page unchooses every resolution: the next recompute takes the
    // largest available one again.
    for (const Size &s : modes)
        EXPECT_TRUE(svchoose(resolution(s.first, s.second)));
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), Sizes{});
    svrecompute();
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{1024, 768}}));
}

// The screen loader binds the first visual of a colour count; that one
// alone decides what the page offers.
TEST_F(VideoTest, TheFirstVisualOfTheColourCountDecides)
{
    Image monitor = buildImage(everySize());
    Board wider({{256, {{640, 480}, {800, 600}}, {{1024, 768}}}, {256, {{640, 480}}}});
    use(&wider, &monitor);
    configure({{640, 480}}, 256);
    squeryvideo();
    EXPECT_EQ(state[resolution(800, 600)], SV_AVAILABLE);
    EXPECT_EQ(state[desktop(1024, 768)], SV_AVAILABLE);
    EXPECT_EQ(cvisual, &wider.rec.visuals[0]);

    Board narrower({{256, {{640, 480}}}, {256, {{640, 480}, {800, 600}}, {{1024, 768}}}});
    use(&narrower, &monitor);
    svreset();
    squeryvideo();
    EXPECT_EQ(state[resolution(800, 600)], SV_UNAVAILABLE);
    EXPECT_EQ(state[desktop(1024, 768)], SV_UNAVAILABLE);
    EXPECT_FALSE(svpanning());
}

TEST_F(VideoTest, WithoutBoardOrMonitorNothingIsJudgedAvailable)
{
    Board board({{256, {{640, 480}, {800, 600}}}});
    Image monitor = buildImage(everySize());

    configure({{800, 600}, {640, 480}}, 256);
    use(nullptr, &monitor);
    squeryvideo();
    EXPECT_EQ(columnSizes(SV_COLORS, SV_UNAVAILABLE).size(), 5u);
    // The other states stay as they were built.
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{640, 480}, {800, 600}}));
    EXPECT_EQ(cvisual, nullptr);

    use(&board, nullptr);
    squeryvideo();
    EXPECT_EQ(columnSizes(SV_RESOLUTIONS, SV_UNAVAILABLE).size(), 8u);
}

// What the main menu shows and the screen keeps.

TEST_F(VideoTest, TheFirstQueryShowsTheScreenAsReadAndChangesNothing)
{
    Board board({{16, {{640, 480}}, {{640, 480}, {800, 600}}}, {256, {{320, 200}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    configure({{640, 480}, {640, 350}}, 16);
    // Kept to compare pointers: an equal list in new nodes would mean that the ring was rebuilt.
    ModeRec *ring = screen_.modes;
    squeryvideo();
    EXPECT_EQ(screen_.modes, ring);
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{640, 480}, {640, 350}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "640x480, 640x350");
    EXPECT_EQ(value(CFG_DESKTOP), "Disabled");
    EXPECT_EQ(value(CFG_COLORS), "16 colors");
    EXPECT_EQ(cvisual, &board.rec.visuals[0]);

    // Opening the page or leaving a catalog page with the same hardware
    // changes nothing either.
    squeryvideo();
    EXPECT_EQ(screen_.modes, ring);
    EXPECT_EQ(value(CFG_RESOLUTIONS), "640x480, 640x350");
}

// Modes, desktop and colour count are all partly or wholly outside the grid here. A first query
// shows them as they are and leaves the screen's fields alone.
TEST_F(VideoTest, TheFirstQueryShowsWhatTheGridHasNoEntryFor)
{
    Board board({{256, {{1024, 768}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    configure({{1920, 1080}, {1024, 768}, {1366, 768}}, 4096, {1366, 768});
    ModeRec *ring = screen_.modes;
    squeryvideo();
    EXPECT_EQ(screen_.modes, ring);
    EXPECT_EQ(screen_.numberOfColors, 4096u);
    EXPECT_EQ(screen_.desktopWidth, 1366);
    EXPECT_EQ(value(CFG_RESOLUTIONS), "1920x1080, 1024x768, 1366x768");
    EXPECT_EQ(value(CFG_DESKTOP), "1366x768");
    EXPECT_EQ(value(CFG_COLORS), "4096 colors");
    // No visual has 4096 colours, and the first query does not replace the count, so there is no
    // current visual.
    EXPECT_EQ(cvisual, nullptr);

    configure({}, 256, {1024, 768});
    // Needed because a query has already run in this test; the changed screen is to be read as if
    // the tool had just started.
    svreset();
    squeryvideo();
    EXPECT_EQ(screen_.modes, nullptr);
    // An empty ring is a null pointer, and its text is "<illegal>", not an empty string.
    EXPECT_EQ(value(CFG_RESOLUTIONS), "<illegal>");
    EXPECT_EQ(value(CFG_DESKTOP), "1024x768");
    EXPECT_EQ(value(CFG_COLORS), "256 colors");
}

// A mode the grid has no entry for (here 640x350, which no visual lists)
// stays in the ring while the board and monitor can show it, and goes when
// other hardware cannot.
TEST_F(VideoTest, KeptModesStayOnlyWhileTheHardwareCanShowThem)
{
    const Sizes vga = {{640, 480}, {800, 600}, {1024, 768}};
    Board first({{256, {{1024, 768}}, {{1024, 768}}}});
    Board other({{65536, vga, {{1024, 768}}}});
    Image with350 = buildImage(everySize({{640, 350}}));
    Image without350 = buildImage(everySize());
    use(&first, &with350);
    configure({{800, 600}, {640, 350}, {1024, 768}}, 256, {1024, 768});
    squeryvideo();

    use(&other, &with350);
    squeryvideo();
    // The chosen set is the ring's: the ring keeps its order and records.
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{800, 600}, {640, 350}, {1024, 768}}));
    EXPECT_STREQ(screen_.modes->next->name, "640X350");
    EXPECT_EQ(value(CFG_RESOLUTIONS), "800x600, 640x350, 1024x768");
    EXPECT_EQ(screen_.numberOfColors, 65536u);
    EXPECT_EQ(value(CFG_COLORS), "65536 colors");
    EXPECT_EQ(screen_.desktopWidth, 1024);
    EXPECT_EQ(cvisual, &other.rec.visuals[0]);

    // A monitor without a 640x350 timing: the kept mode goes, and the ring
    // is written largest first.
    use(&other, &without350);
    squeryvideo();
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1024, 768}, {800, 600}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "1024x768, 800x600");

    // Gone for good: the monitor that has it again does not bring it back.
    use(&other, &with350);
    squeryvideo();
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1024, 768}, {800, 600}}));
}

// Without a change of board or monitor nothing that the grid cannot show
// is judged: accepting the page keeps such a mode as it was read.
TEST_F(VideoTest, AcceptingWithoutOtherHardwareKeepsModesTheGridCannotShow)
{
    Board board({{256, {{640, 480}, {800, 600}}, {{800, 600}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    configure({{1920, 1080}, {640, 350}, {640, 480}}, 256);
    ModeRec *ring = screen_.modes;
    squeryvideo();
    squeryvideo(); // the page opens
    svupdatecfg(); // and is accepted
    EXPECT_EQ(screen_.modes, ring);
    EXPECT_EQ(value(CFG_RESOLUTIONS), "1920x1080, 640x350, 640x480");
}

// Accepting the page with no change leaves the ring as it was read: its
// order decides the mode the server starts in.
TEST_F(VideoTest, AnUnchangedChoiceKeepsTheRingsOrder)
{
    const Sizes sizes = {{640, 480}, {1280, 1024}, {1920, 1080}};
    Board board({{65536, sizes, {{1920, 1080}}}});
    Image monitor = buildImage(everySize({{1920, 1080}}));
    use(&board, &monitor);
    configure({{1920, 1080}, {1280, 1024}}, 65536, {1920, 1080});
    ModeRec *ring = screen_.modes;
    squeryvideo();
    svupdatecfg();
    EXPECT_EQ(screen_.modes, ring);
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1920, 1080}, {1280, 1024}}));

    configure({{1280, 1024}, {1920, 1080}}, 65536, {1920, 1080});
    squeryvideo();
    svupdatecfg();
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1280, 1024}, {1920, 1080}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "1280x1024, 1920x1080");

    // Another set is written largest first.
    setState(resolution(640, 480), SV_CHOSEN);
    svupdatecfg();
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1920, 1080}, {1280, 1024}, {640, 480}}));
}

TEST_F(VideoTest, AcceptingWritesTheChosenResolutionsLargestFirst)
{
    const Sizes modes = {{640, 480}, {800, 600}, {1024, 768}};
    Board board({{256, modes, {{1280, 1024}}}, {65536, modes, {{1280, 1024}}}});
    Image monitor = buildImage(everySize({{1920, 1080}}));
    use(&board, &monitor);
    configure({{640, 480}, {1920, 1080}}, 256);
    squeryvideo();
    // What the page does: 800x600 and 1024x768 instead of 640x480, 65536
    // colours, a 1280x1024 desktop. 1920x1080, which no visual lists, stays.
    setState(resolution(640, 480), SV_AVAILABLE);
    setState(resolution(800, 600), SV_CHOSEN);
    setState(resolution(1024, 768), SV_CHOSEN);
    setState(colours(256), SV_AVAILABLE);
    setState(colours(65536), SV_CHOSEN);
    setState(disabled(), SV_AVAILABLE);
    setState(desktop(1280, 1024), SV_CHOSEN);
    svrecompute();
    svupdatecfg();
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1920, 1080}, {1024, 768}, {800, 600}}));
    EXPECT_STREQ(screen_.modes->name, "1920X1080");
    EXPECT_EQ(value(CFG_RESOLUTIONS), "1920x1080, 1024x768, 800x600");
    EXPECT_EQ(screen_.desktopWidth, 1280);
    EXPECT_EQ(screen_.desktopHeight, 1024);
    EXPECT_EQ(value(CFG_DESKTOP), "1280x1024");
    EXPECT_EQ(screen_.numberOfColors, 65536u);
    EXPECT_EQ(cvisual, &board.rec.visuals[1]);
}

// What is shown is what is saved: with no resolution left the ring is
// empty, the menu reads "<illegal>" and the save step refuses.
TEST_F(VideoTest, NoResolutionLeftEmptiesTheRingAndReadsIllegal)
{
    Board board({{256, {{640, 480}, {800, 600}}}});
    Image monitor = buildImage(everySize());
    Board other({{256, {{640, 480}, {800, 600}}}});

    configure({{800, 600}, {640, 480}}, 256);
    use(&board, nullptr);
    squeryvideo();
    EXPECT_EQ(value(CFG_RESOLUTIONS), "800x600, 640x480");
    EXPECT_TRUE(svhasresolution());
    use(&other, nullptr);
    squeryvideo();
    EXPECT_EQ(screen_.modes, nullptr);
    EXPECT_EQ(value(CFG_RESOLUTIONS), "<illegal>");
    EXPECT_FALSE(svhasresolution());

    // With a monitor again the default is the largest.
    use(&other, &monitor);
    squeryvideo();
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{800, 600}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "800x600");
    EXPECT_TRUE(svhasresolution());
}

// A configured board or monitor that did not load: nothing can be judged
// against it, so the screen keeps what was read.
TEST_F(VideoTest, AConfiguredFileThatDidNotLoadKeepsTheScreenAsRead)
{
    Board board({{256, {{640, 480}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    configure({{1024, 768}, {640, 350}}, 65536, {1600, 1200});
    squeryvideo();
    char path[] = "acme/gone.vda";
    cmonitor = {nullptr, path, nullptr};
    EXPECT_FALSE(svhardwareloaded());
    ModeRec *ring = screen_.modes;
    squeryvideo();
    svupdatecfg();
    EXPECT_EQ(screen_.modes, ring);
    EXPECT_EQ(screen_.numberOfColors, 65536u);
    EXPECT_EQ(screen_.desktopWidth, 1600);
    EXPECT_EQ(value(CFG_RESOLUTIONS), "1024x768, 640x350");
    EXPECT_EQ(value(CFG_COLORS), "65536 colors");
    cmonitor = {};
}

TEST_F(VideoTest, TheResolutionTextIsCutAtItsLimit)
{
    // 400 sizes that no visual lists and the monitor times: all kept.
    Sizes many;
    for (int i = 0; i < 400; ++i)
        many.push_back({3000 + i, 2000});
    Board board({{256, {{640, 480}}}});
    Board other({{256, {{640, 480}}}});
    Image monitor = buildImage(everySize(timingsOf(many)));
    configure(many, 256);
    use(&board, &monitor);
    squeryvideo();
    EXPECT_EQ(value(CFG_RESOLUTIONS).size(), static_cast<size_t>(VIDEO_TEXT_MAX));
    use(&other, &monitor);
    squeryvideo();
    EXPECT_EQ(ringOf(screen_.modes).size(), 65u); // ringOf stops past 64
    EXPECT_EQ(value(CFG_RESOLUTIONS).size(), static_cast<size_t>(VIDEO_TEXT_MAX));
    EXPECT_EQ(value(CFG_RESOLUTIONS).substr(0, 20), "3399x2000, 3398x2000");
}

TEST_F(VideoTest, NoScreenIsLeftAlone)
{
    ddxInfo.numScreens = 0;
    Board board({{256, {{640, 480}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    squeryvideo();
    svupdatecfg();
    EXPECT_EQ(cfg_items[CFG_RESOLUTIONS], nullptr);
    EXPECT_EQ(sfirstscreen(), nullptr);
    EXPECT_TRUE(svhasresolution());
}

// The monitor walk never leaves the image, however its blocks are broken.

TEST(MonitorWalk, BrokenImagesOfferNothingAndAreNotReadPastTheirEnd)
{
    Board board({{256, {{640, 480}, {800, 600}, {1024, 768}}}});
    Limits l;
    l.timings = {{640, 480}, {1024, 768}};
    const size_t firstTiming = sizeof(VDIFHeader) + sizeof(VDIFLimits);
    struct Damage {
        const char *what;
        size_t offset;
        uint32_t value;
        bool offers1024;
    } damages[] = {
        {"intact", 0, 0, true},
        {"fileLength shorter than the header", offsetof(VDIFHeader, fileLength), 100, false},
        {"fileLength shorter than the blocks", offsetof(VDIFHeader, fileLength),
         static_cast<uint32_t>(firstTiming + sizeof(VDIFTiming) + 10), false},
        {"limits offset outside", offsetof(VDIFHeader, offsetOperationalLimits), 0xFFFFFFF0u, false},
        {"huge limits count", offsetof(VDIFHeader, numberOperationalLimits), 0xFFFFFFFFu, true},
        {"huge timing count", sizeof(VDIFHeader) + offsetof(VDIFLimits, numberPreadjustedTimings),
         0xFFFFFFFFu, true},
        {"limits length too short", sizeof(VDIFHeader) + offsetof(VDIFLimits, sectionLength), 8, false},
        {"timing length too short", firstTiming + offsetof(VDIFTiming, sectionLength), 0, false},
        {"next limits offset 0", sizeof(VDIFHeader) + offsetof(VDIFLimits, offsetNextLimits), 0, true},
    };
    const XQAVisual *v = &board.rec.visuals[0];
    for (const Damage &d : damages) {
        Image image = buildImage({l});
        if (d.offset)
            std::memcpy(image.get() + d.offset, &d.value, sizeof d.value);
        const auto *monitor = reinterpret_cast<VDIFHeader *>(image.get());
        EXPECT_EQ(svcanshow(&board.rec, v, monitor, 1024, 768), d.offers1024) << d.what;
        EXPECT_FALSE(svcanshow(&board.rec, v, monitor, 800, 600)) << d.what;
        std::vector<SvSize> sizes;
        svmonitorsizes(monitor, sizes);
        EXPECT_EQ(std::find(sizes.begin(), sizes.end(), SvSize{1024, 768}) != sizes.end(), d.offers1024)
            << d.what;
    }
    EXPECT_FALSE(svcanshow(&board.rec, v, nullptr, 640, 480));
    EXPECT_FALSE(svcanshow(nullptr, v, nullptr, 640, 480));
}

// The bundled server home: opening the tool shows its own modes, and a
// write-back keeps them in their order.

TEST(VideoBundledHome, ModesOfTheFileSurviveOpeningAndWritingBack)
{
    lumenix::resetGlobals();
    lumenix::setServerHome(LUMENIX_SOURCE_DIR "/share");
    lumenix::setConfigFile("");
    lumenix::LogCapture log;
    ASSERT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 1);
    ASSERT_EQ(log.text(), "");
    ScreenRec *screen = sfirstscreen();
    ASSERT_NE(screen, nullptr);
    svreset();
    cboard.info = screen->board;
    cmonitor.info = screen->monitor;
    squeryvideo();
    EXPECT_EQ(ringOf(screen->modes), (Sizes{{640, 480}, {640, 350}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "640x480, 640x350");
    EXPECT_EQ(value(CFG_COLORS), "16 colors");
    EXPECT_EQ(value(CFG_DESKTOP), "Disabled");
    EXPECT_TRUE(svpanning()); // the 16-colour visual lists desktops
    // The 16-colour visual lists 640x350 besides the fixed sizes.
    EXPECT_EQ(chosenSizes(SV_RESOLUTIONS), (Sizes{{640, 350}, {640, 480}}));
    EXPECT_EQ(state[resolution(800, 600)], SV_UNAVAILABLE);
    EXPECT_EQ(state[colours(256)], SV_AVAILABLE);

    // The same board chosen again from its file is other hardware.
    XQABoard *again = XQAQuery(LUMENIX_SOURCE_DIR "/share/boards/ibm/vga.xqa");
    ASSERT_NE(again, nullptr);
    cboard.info = again;
    ModeRec *ring = screen->modes;
    squeryvideo();
    EXPECT_EQ(screen->modes, ring);
    EXPECT_EQ(ringOf(screen->modes), (Sizes{{640, 480}, {640, 350}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "640x480, 640x350");
    EXPECT_EQ(screen->numberOfColors, 16u);

    cboard = {};
    cmonitor = {};
    cvisual = nullptr;
    svreset();
    xqaFreeBoard(again);
    lumenix::resetGlobals();
}

} // namespace
