// The video grid of the setup tool: availability under boards and monitors
// set up by hand, the default choices, panning, and what is written back
// into the first screen.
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

// Both ends are included, and the result is in grid order, not ring order: a ring of 800x600,
// 1024x768, 640x480 gives 640x480 first.
std::vector<int> chosen(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        if (state[i] == SV_CHOSEN)
            out.push_back(i);
    return out;
}

using VideoTest = FirstScreenTest;

// Each case changes one condition for 1024x768 and keeps 640x480 drivable and chosen. Without a
// chosen resolution the grid would take the largest available one, and 1024x768 would read
// SV_CHOSEN instead of SV_AVAILABLE.
TEST_F(VideoTest, AResolutionNeedsTheVisualsListAndATimingTheBoardCanDrive)
{
    const Sizes both = {{640, 480}, {1024, 768}};
    const Timing k640 = {640, 480};
    struct Case {
        const char *what;
        std::vector<Limits> monitor;
        uint8_t boardFlags;
        int32_t visualCeiling;
        Sizes visualResolutions;
        int expected; // state of 1024x768 while 640x480 is chosen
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No desktops, so there is no panning and 640x480 stays the single choice.
        Board board({{256, c.visualResolutions, {}, c.visualCeiling}}, c.boardFlags);
        Image monitor = buildImage(c.monitor);
        configure({{640, 480}}, 256);
        use(&board, &monitor);
        // Makes the query a first one again. Otherwise the new board could count as changed
        // hardware, and the grid would be written back into the screen.
        svreset();
        squeryvideo();
        EXPECT_EQ(state[resolution(1024, 768)], c.expected);
        EXPECT_EQ(state[resolution(640, 480)], SV_CHOSEN);
    }
}

// Covers which colour entries are available and which one is chosen when the screen's count is
// unset or not on the board: 256 if a visual has it, else the smallest count.
TEST_F(VideoTest, ColourEntriesFollowTheBoardsVisuals)
{
    Board board({{16, {{640, 480}}}, {65536, {{640, 480}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    // No 256 colours: the default is the smallest count the board has.
    configure({{640, 480}}, 0);
    squeryvideo();
    EXPECT_EQ(chosen(VIDEO_FIRST_COLOR, VIDEO_LAST_COLOR), std::vector<int>{colours(16)});
    // The counts between and above the board's two visuals stay unavailable; availability is by
    // exact count, not by range.
    EXPECT_EQ(state[colours(256)], SV_UNAVAILABLE);
    EXPECT_EQ(state[colours(32768)], SV_UNAVAILABLE);
    EXPECT_EQ(state[colours(65536)], SV_AVAILABLE);
    EXPECT_EQ(state[colours(16777216)], SV_UNAVAILABLE);

    // A count the board lacks is dropped for the default.
    configure({{640, 480}}, 32768);
    squeryvideo();
    EXPECT_EQ(chosen(VIDEO_FIRST_COLOR, VIDEO_LAST_COLOR), std::vector<int>{colours(16)});

    // With 256 on the board the smaller 16 is no longer the default.
    Board with256({{16, {{640, 480}}}, {256, {{640, 480}}}});
    use(&with256, &monitor);
    configure({{640, 480}}, 0);
    squeryvideo();
    EXPECT_EQ(chosen(VIDEO_FIRST_COLOR, VIDEO_LAST_COLOR), std::vector<int>{colours(256)});
}

// The board lists up to 1280x1024 and the monitor is timed up to 1024x768, so the largest size
// both can do is 1024x768. The configured 1600x1200 is in neither and is dropped.
TEST_F(VideoTest, DefaultsAreTheLargestResolutionAndNoDesktop)
{
    Board board({{256, {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}}});
    Limits upTo1024;
    upTo1024.timings = {{640, 480}, {800, 600}, {1024, 768}};
    Image monitor = buildImage({upTo1024});
    use(&board, &monitor);
    configure({{1600, 1200}}, 256); // a mode the grid has but nothing can drive
    squeryvideo();
    EXPECT_EQ(chosen(VIDEO_FIRST_RESOLUTION, VIDEO_LAST_RESOLUTION), std::vector<int>{resolution(1024, 768)});
    EXPECT_EQ(state[resolution(1280, 1024)], SV_UNAVAILABLE);
    EXPECT_EQ(chosen(VIDEO_FIRST_DESKTOP, VIDEO_DISABLED), std::vector<int>{VIDEO_DISABLED});
    // The loop stops before VIDEO_DISABLED, which is the chosen entry. The visual lists no
    // desktops, so none of the sizes can be available.
    for (int d = VIDEO_FIRST_DESKTOP; d < VIDEO_DISABLED; ++d)
        EXPECT_EQ(state[d], SV_UNAVAILABLE) << item[d].label;
    EXPECT_EQ(panning, 0);
}

// The same three modes are queried on two boards that differ only in one listed desktop, which is
// what decides whether several resolutions may stay chosen.
TEST_F(VideoTest, PanningAllowsSeveralResolutions)
{
    const Sizes modes = {{800, 600}, {1024, 768}, {640, 480}};
    Image monitor = buildImage(everySize());

    // Without a desktop size only the largest chosen resolution stays.
    Board fixed({{256, modes}});
    use(&fixed, &monitor);
    configure(modes, 256);
    squeryvideo();
    EXPECT_EQ(panning, 0);
    EXPECT_EQ(chosen(VIDEO_FIRST_RESOLUTION, VIDEO_LAST_RESOLUTION), std::vector<int>{resolution(1024, 768)});
    // The modes that lose to the largest one are still possible choices, so they fall back to
    // available, not unavailable.
    EXPECT_EQ(state[resolution(800, 600)], SV_AVAILABLE);

    Board panned({{256, modes, {{1280, 1024}}}});
    use(&panned, &monitor);
    configure(modes, 256, {1280, 1024});
    squeryvideo();
    // The flag follows the desktops the visual lists, not the desktop that is chosen; it can be 1
    // while Disabled is chosen.
    EXPECT_EQ(panning, 1);
    EXPECT_EQ(chosen(VIDEO_FIRST_RESOLUTION, VIDEO_LAST_RESOLUTION),
              (std::vector<int>{resolution(640, 480), resolution(800, 600), resolution(1024, 768)}));
    EXPECT_EQ(chosen(VIDEO_FIRST_DESKTOP, VIDEO_DISABLED), std::vector<int>{desktop(1280, 1024)});
    EXPECT_EQ(state[desktop(1600, 1200)], SV_UNAVAILABLE);
    // Disabled stays on offer next to a chosen desktop, so that panning can be given up again.
    EXPECT_EQ(state[VIDEO_DISABLED], SV_AVAILABLE);

    // The page unchooses every resolution: the next recompute takes the
    // largest available one again.
    for (int r = VIDEO_FIRST_RESOLUTION; r <= VIDEO_LAST_RESOLUTION; ++r)
        if (state[r] == SV_CHOSEN)
            state[r] = SV_AVAILABLE;
    // svrecompute works on the states as they stand, without reading the ring again; so 1024x768
    // comes from availability and not from the configured modes.
    svrecompute();
    EXPECT_EQ(chosen(VIDEO_FIRST_RESOLUTION, VIDEO_LAST_RESOLUTION), std::vector<int>{resolution(1024, 768)});
}

// Availability comes from the last visual of the count: the first lists 800x600 and the second
// does not, so it is unavailable. The current visual is still the first match, so the two answers
// can come from different records.
TEST_F(VideoTest, ALaterVisualOfTheSameCountOverridesAnEarlierOne)
{
    Board board({{256, {{640, 480}, {800, 600}}}, {256, {{640, 480}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    configure({{640, 480}}, 256);
    squeryvideo();
    EXPECT_EQ(state[resolution(800, 600)], SV_UNAVAILABLE);
    // cvisual is the first of them.
    EXPECT_EQ(cvisual, &board.rec.visuals[0]);
}

// The two halves differ: without a board the resolutions keep the states taken from the ring,
// while without a monitor all of them become unavailable, since each needs a timing.
TEST_F(VideoTest, WithoutBoardOrMonitorNothingIsJudgedAvailable)
{
    Board board({{256, {{640, 480}, {800, 600}}}});
    Image monitor = buildImage(everySize());

    // Both modes end up chosen although nothing pans; the cut to one resolution is not made
    // without a board.
    configure({{800, 600}, {640, 480}}, 256);
    use(nullptr, &monitor);
    squeryvideo();
    for (int c = VIDEO_FIRST_COLOR; c <= VIDEO_LAST_COLOR; ++c)
        EXPECT_EQ(state[c], SV_UNAVAILABLE);
    // The other states stay as they were built.
    EXPECT_EQ(chosen(VIDEO_FIRST_RESOLUTION, VIDEO_LAST_RESOLUTION),
              (std::vector<int>{resolution(640, 480), resolution(800, 600)}));
    EXPECT_EQ(cvisual, nullptr);

    use(&board, nullptr);
    squeryvideo();
    for (int r = VIDEO_FIRST_RESOLUTION; r <= VIDEO_LAST_RESOLUTION; ++r)
        EXPECT_EQ(state[r], SV_UNAVAILABLE);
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

// A query after a change of hardware writes the grid into the screen: the ring is rebuilt, and
// colours and desktop are replaced by what the new board offers.
TEST_F(VideoTest, OtherHardwareWritesTheGridBackKeepingModesItCannotShow)
{
    Board first({{256, {{1024, 768}}}});
    Board other({{65536, {{640, 480}, {800, 600}, {1024, 768}}}});
    Image monitor = buildImage(everySize());
    use(&first, &monitor);
    configure({{1920, 1080}, {800, 600}, {640, 350}}, 256, {1366, 768});
    // The first query remembers the hardware and writes nothing, so 800x600 is still in the ring
    // although this board does not list it.
    squeryvideo();

    use(&other, &monitor);
    squeryvideo();
    // Without panning the one grid resolution, then the others in their
    // order.
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{800, 600}, {1920, 1080}, {640, 350}}));
    // A mode written from the grid has no name, while a mode that is carried over keeps the name
    // it had.
    EXPECT_EQ(screen_.modes->name, nullptr);
    ASSERT_NE(screen_.modes->next->name, nullptr);
    EXPECT_STREQ(screen_.modes->next->name, "1920X1080");
    EXPECT_EQ(value(CFG_RESOLUTIONS), "800x600, 1920x1080, 640x350");
    // The board has no 256-colour visual, so the default, its only count, is written to the
    // screen.
    EXPECT_EQ(screen_.numberOfColors, 65536u);
    EXPECT_EQ(value(CFG_COLORS), "65536 colors");
    // The visual lists no desktops, so 1366x768 gives way to Disabled, which is stored as 0x0.
    EXPECT_EQ(screen_.desktopWidth, 0);
    EXPECT_EQ(screen_.desktopHeight, 0);
    EXPECT_EQ(value(CFG_DESKTOP), "Disabled");
    EXPECT_EQ(cvisual, &other.rec.visuals[0]);

    // Back and forth: the modes the grid cannot show are never lost.
    ModeRec *ring = screen_.modes;
    use(&first, &monitor);
    squeryvideo();
    // This board lists 1024x768 alone, so 800x600 leaves the ring. Being a grid size, it is not
    // carried over as the other two are.
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1024, 768}, {1920, 1080}, {640, 350}}));
    use(&other, &monitor);
    squeryvideo();
    EXPECT_NE(screen_.modes, ring);
    // 800x600 does not come back: the ring now holds 1024x768, which this board can drive too, so
    // that choice is kept.
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1024, 768}, {1920, 1080}, {640, 350}}));
}

// Plays the page's part by hand: edit the states, recompute, then write back. Both visuals offer
// the same sizes and desktop, so the choices survive the change of colours.
TEST_F(VideoTest, AcceptingWritesTheChosenResolutionsLargestFirst)
{
    const Sizes modes = {{640, 480}, {800, 600}, {1024, 768}};
    Board board({{256, modes, {{1280, 1024}}}, {65536, modes, {{1280, 1024}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    configure({{640, 480}, {1920, 1080}}, 256);
    squeryvideo();
    // What the page does: 800x600 and 1024x768 instead of 640x480, 65536
    // colours, a 1280x1024 desktop.
    state[resolution(640, 480)] = SV_AVAILABLE;
    // Two resolutions can be chosen together because the visual lists a desktop and so pans.
    state[resolution(800, 600)] = SV_CHOSEN;
    state[resolution(1024, 768)] = SV_CHOSEN;
    state[colours(256)] = SV_AVAILABLE;
    state[colours(65536)] = SV_CHOSEN;
    state[VIDEO_DISABLED] = SV_AVAILABLE;
    state[desktop(1280, 1024)] = SV_CHOSEN;
    // The recompute must come before the write-back: it settles the states for the newly chosen
    // 65536 colours, and svupdatecfg then writes those states to the screen and the menu.
    svrecompute();
    svupdatecfg();
    // Largest first holds for the grid's own modes. 1920x1080 is larger but has no entry, so it
    // follows them.
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{1024, 768}, {800, 600}, {1920, 1080}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "1024x768, 800x600, 1920x1080");
    EXPECT_EQ(screen_.desktopWidth, 1280);
    EXPECT_EQ(screen_.desktopHeight, 1024);
    EXPECT_EQ(value(CFG_DESKTOP), "1280x1024");
    EXPECT_EQ(screen_.numberOfColors, 65536u);
    // The current visual has moved on to the second one, the one with 65536 colours.
    EXPECT_EQ(cvisual, &board.rec.visuals[1]);
}

TEST_F(VideoTest, NoResolutionLeftKeepsTheRingAndReadsIllegal)
{
    Board board({{256, {{640, 480}, {800, 600}}}});
    Image monitor = buildImage(everySize());
    // Equal to the first board in content but a separate record, and that is enough to count as
    // other hardware.
    Board other({{256, {{640, 480}, {800, 600}}}});

    // No monitor (or one the catalog does not hold): nothing is available,
    // and the ring survives the write-back that other hardware causes.
    configure({{800, 600}, {640, 480}}, 256);
    use(&board, nullptr);
    ModeRec *ring = screen_.modes;
    squeryvideo();
    // The first query shows the ring as read, even though nothing in it can be driven without a
    // monitor.
    EXPECT_EQ(value(CFG_RESOLUTIONS), "800x600, 640x480");
    use(&other, nullptr);
    squeryvideo();
    // The write-back has no resolution to write, so the old ring stays in place, nodes and all,
    // while the menu text says "<illegal>".
    EXPECT_EQ(screen_.modes, ring);
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{800, 600}, {640, 480}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "<illegal>");

    // With a monitor again the ring is the grid's.
    use(&other, &monitor);
    squeryvideo();
    // A change of monitor alone also writes back. Both modes are available again, but without
    // panning only the larger stays, and 640x480 leaves the ring.
    EXPECT_EQ(ringOf(screen_.modes), (Sizes{{800, 600}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "800x600");
}

TEST_F(VideoTest, TheResolutionTextIsCutAtItsLimit)
{
    // Each mode reads as ten characters, and ", " joins them: 400 * 10 + 399 * 2 = 4798
    // characters, more than the text may hold. The grid has no such size, so all of them are
    // carried over.
    Sizes many(400, {12345, 6789});
    Board board({{256, {{640, 480}}}});
    Board other({{256, {{640, 480}}}});
    Image monitor = buildImage(everySize());
    configure(many, 256);
    use(&board, &monitor);
    squeryvideo();
    // Checked on the first query and again after the write-back, since the text has to be cut in
    // both cases.
    EXPECT_EQ(value(CFG_RESOLUTIONS).size(), static_cast<size_t>(VIDEO_TEXT_MAX));
    use(&other, &monitor);
    squeryvideo();
    EXPECT_EQ(ringOf(screen_.modes).size(), 65u); // ringOf stops past 64
    EXPECT_EQ(value(CFG_RESOLUTIONS).size(), static_cast<size_t>(VIDEO_TEXT_MAX));
    // The chosen 640x480 now leads, and the cut takes the end of the text, not its beginning: 7 +
    // 2 + 10 + 1 characters are compared.
    EXPECT_EQ(value(CFG_RESOLUTIONS).substr(0, 20), "640x480, 12345x6789,");
}

TEST_F(VideoTest, NoScreenIsLeftAlone)
{
    // screens[0] still points at the fixture's screen, so it is the count that says there is none.
    ddxInfo.numScreens = 0;
    Board board({{256, {{640, 480}}}});
    Image monitor = buildImage(everySize());
    use(&board, &monitor);
    squeryvideo();
    svupdatecfg();
    // SetUp cleared the menu values, so null means that neither call wrote one.
    EXPECT_EQ(cfg_items[CFG_RESOLUTIONS], nullptr);
    EXPECT_EQ(sfirstscreen(), nullptr);
}

// The monitor walk never leaves the image, however its blocks are broken.

TEST(MonitorWalk, BrokenImagesOfferNothingAndAreNotReadPastTheirEnd)
{
    // A board without visuals is enough, because the pixel-clock ceiling is passed to the walk as
    // an argument.
    Board board({});
    Limits l;
    l.timings = {{640, 480}, {1024, 768}};
    // The image starts with the header, then the limits block, then its timings, 640x480 before
    // 1024x768. The damage offsets below rely on this order.
    const size_t firstTiming = sizeof(VDIFHeader) + sizeof(VDIFLimits);
    // Writes four bytes at an offset into an intact image; offset 0 stands for no damage. A huge
    // count still finds 1024x768, because the real timings come first. A file length that ends 10
    // bytes into the second timing hides it, and a zero length in the first timing keeps the walk
    // from reaching the second.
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
    for (const Damage &d : damages) {
        // Built anew for each case, so that the damages do not add up.
        Image image = buildImage({l});
        if (d.offset)
            std::memcpy(image.get() + d.offset, &d.value, sizeof d.value);
        EXPECT_EQ(svmonitoroffers(reinterpret_cast<VDIFHeader *>(image.get()), 1024, 768, board.rec,
                                  1000000),
                  d.offers1024)
            << d.what;
        // No timing has this size, so a match would mean that the walk took other bytes for a
        // timing.
        EXPECT_FALSE(svmonitoroffers(reinterpret_cast<VDIFHeader *>(image.get()), 800, 600, board.rec,
                                     1000000))
            << d.what;
    }
    EXPECT_FALSE(svmonitoroffers(nullptr, 640, 480, board.rec, 1000000));
}

// The bundled server home: opening the tool shows its own modes, and a
// write-back keeps 640x350, which the grid has no entry for.

TEST(VideoBundledHome, ModesOfTheFileSurviveOpeningAndWritingBack)
{
    lumenix::resetGlobals();
    lumenix::setServerHome(LUMENIX_SOURCE_DIR "/share");
    lumenix::setConfigFile("");
    lumenix::LogCapture log;
    ASSERT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 1);
    // The bundled configuration must load without a single message.
    ASSERT_EQ(log.text(), "");
    ScreenRec *screen = sfirstscreen();
    ASSERT_NE(screen, nullptr);
    svreset();
    // The hardware the configuration gave the screen becomes the current one, as the first query
    // expects.
    cboard.info = screen->board;
    cmonitor.info = screen->monitor;
    squeryvideo();
    EXPECT_EQ(ringOf(screen->modes), (Sizes{{640, 480}, {640, 350}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "640x480, 640x350");
    EXPECT_EQ(value(CFG_COLORS), "16 colors");
    EXPECT_EQ(value(CFG_DESKTOP), "Disabled");
    EXPECT_EQ(panning, 1); // the 16-colour visual lists desktops
    // Panning would allow more, but of the two modes only 640x480 has a grid entry.
    EXPECT_EQ(chosen(VIDEO_FIRST_RESOLUTION, VIDEO_LAST_RESOLUTION), std::vector<int>{resolution(640, 480)});
    EXPECT_EQ(state[resolution(800, 600)], SV_UNAVAILABLE);
    EXPECT_EQ(state[colours(256)], SV_AVAILABLE);

    // The same board chosen again from its file is other hardware.
    XQABoard *again = XQAQuery(LUMENIX_SOURCE_DIR "/share/boards/ibm/vga.xqa");
    ASSERT_NE(again, nullptr);
    cboard.info = again;
    // XQAQuery returned a separate record, so this query writes back. 640x480 is still available
    // and 640x350 is carried over, so the ring reads the same as before.
    squeryvideo();
    EXPECT_EQ(ringOf(screen->modes), (Sizes{{640, 480}, {640, 350}}));
    EXPECT_EQ(value(CFG_RESOLUTIONS), "640x480, 640x350");
    EXPECT_EQ(screen->numberOfColors, 16u);

    // Cleared before the board is freed: cboard points at that record and cvisual into its
    // visuals. The monitor belongs to the loaded configuration, which resetGlobals drops at the
    // end.
    cboard = {};
    cmonitor = {};
    cvisual = nullptr;
    svreset();
    xqaFreeBoard(again);
    lumenix::resetGlobals();
}

} // namespace
