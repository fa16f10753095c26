// Mode timing: monitor images built by hand, boards set up in the screen
// record, XcfgSetupScreen's results and log compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "lumenix/services.h"
#include "programmable_screen.h"
#include "vdif_image.h"

namespace {

using LimitsSpec = vdif_image::Block;
using vdif_image::Image;

// A limits block carrying just what the tests read back. The whole structure starts zeroed, so
// blank level, sync level and the maximum display size stay 0 unless a test fills them in. The
// electrical values differ from one another, so a swapped copy would show. Passing 3 makes the
// block's timings count as sync on green, and the default 0 as separate sync.
VDIFLimits makeLimits(uint8_t syncConfiguration = 0)
{
    VDIFLimits l{};
    l.sectionLength = sizeof(VDIFLimits);
    l.sectionTag = VDIF_TAG_LIMITS;
    l.videoType = 1;
    l.syncType = 0;
    l.syncConfiguration = syncConfiguration;
    l.terminationResistance = 75;
    l.whiteLevel = 714;
    l.blackLevel = 54;
    return l;
}

// A timing given as the counts a monitor maker would write: pixels and lines,
// converted to ns and microseconds as a description holds them.
struct Counts {
    // Sync positions are counted from the start of the visible line or frame, not from its end:
    // for 640 x 480 the sync runs from pixel 656 to 752, a width of 96.
    uint16_t width, height;
    uint32_t clock; // kHz
    int hSyncStart, hSyncEnd, hTotal;
    int vSyncStart, vSyncEnd, vTotal;
    // In thousandths of a hertz, so 60000 is 60 Hz. The last two members have defaults so that an
    // initializer list can stop at vTotal.
    uint32_t refresh = 60000;
    uint8_t scanType = 0;
};

// A timing block of width x height at clock kHz, in cells of 8 pixels, all
// its times still 0.
VDIFTiming timingBlock(uint16_t width, uint16_t height, uint32_t clock)
{
    VDIFTiming t{};
    // The section length and tag must be right for the image walk to use the block;
    // ImageWalkStaysInsideTheImage spoils each in turn and expects the timing to be passed over.
    t.sectionLength = sizeof(VDIFTiming);
    t.sectionTag = VDIF_TAG_TIMING;
    t.horPixel = width;
    t.verPixel = height;
    t.characterWidth = 8;
    t.pixelClock = clock;
    return t;
}

// Goes from counts to times, the reverse of what the set-up does, so a test can state the counts
// it expects to get back. With 800 pixels at 25175 kHz the line is 31777.6 ns, stored as 31778,
// and 31778 ns at 25.175 MHz comes to 800 pixels again.
VDIFTiming makeTiming(const Counts &c)
{
    VDIFTiming t = timingBlock(c.width, c.height, c.clock);
    t.scanType = c.scanType;
    t.verFrequency = c.refresh;
    // A pixel lasts 1000000 / clock ns when the clock is in kHz; adding 0.5 before the cast rounds
    // to the nearest ns.
    auto ns = [&](int pixels) { return static_cast<uint32_t>(pixels * 1000000.0 / c.clock + 0.5); };
    t.horTotalTime = ns(c.hTotal);
    // The total is kept in full, but this field and the other horizontal times are cut to 16 bits,
    // so a visible line must stay below 65536 ns: 1024 pixels at 30000 kHz take 34133 ns and fit.
    t.horAddrTime = static_cast<uint16_t>(ns(c.width));
    t.horBlankStart = t.horAddrTime;
    t.horBlankTime = static_cast<uint16_t>(ns(c.hTotal - c.width));
    t.horSyncStart = static_cast<uint16_t>(ns(c.hSyncStart));
    t.horSyncTime = static_cast<uint16_t>(ns(c.hSyncEnd - c.hSyncStart));
    // Taken from the rounded line time, not from the clock, because the set-up has just that
    // stored value to turn vertical times back into lines. For 525 lines of 31.778 us this gives
    // 16683 us.
    const double line = t.horTotalTime / 1000.0;
    auto us = [&](int lines) { return static_cast<uint32_t>(lines * line + 0.5); };
    t.verTotalTime = us(c.vTotal);
    t.verAddrTime = static_cast<uint16_t>(us(c.height));
    t.verBlankStart = t.verAddrTime;
    t.verBlankTime = static_cast<uint16_t>(us(c.vTotal - c.height));
    t.verSyncStart = static_cast<uint16_t>(us(c.vSyncStart));
    t.verSyncTime = static_cast<uint16_t>(us(c.vSyncEnd - c.vSyncStart));
    return t;
}

// The worked 640 x 480 timing, in the times a monitor description gives.
VDIFTiming vga640x480()
{
    // Written out by hand rather than through makeTiming, so the expected counts do not rest on
    // the helper's arithmetic. The display size stays 0, which PhysicalSize uses to make the
    // set-up fall back on the limits block.
    VDIFTiming t = timingBlock(640, 480, 25175);
    t.verFrequency = 59940;
    t.horTotalTime = 31778;
    t.horAddrTime = 25422;
    t.horBlankStart = 25422;
    t.horBlankTime = 6356;
    t.horSyncStart = 26058;
    t.horSyncTime = 3813;
    t.verTotalTime = 16683;
    t.verBlankStart = 15253;
    t.verBlankTime = 1430;
    t.verSyncStart = 15570;
    // 64 us over a line of 31.778 us is 2.01, hence the 2 sync lines expected later.
    t.verSyncTime = 64;
    return t;
}

Image buildImage(const std::vector<LimitsSpec> &blocks) { return vdif_image::build(blocks); }

// A screen as the board description and configuration leave it: a VGA
// driver's board with a table of nine clocks, 1 MiB of memory and its own
// mode ring; the test owns everything.
class Screen : public ProgrammableScreen {
public:
    // The empty RAMDAC name keeps that part out of the board line, and 1024 is printed as "1024k".
    // The clocks are in kHz, and the top one, 75000, puts the ceiling for pixel clocks at 79500
    // once a monitor is present.
    Screen() : ProgrammableScreen(0, 0, nullptr, "vga", "CHIP")
    {
        rec.ramdac = const_cast<char *>("");
        rec.videoMemory = 1024;
        clocks.table({25175, 28322, 31500, 36000, 40000, 44900, 50000, 65000, 75000});
    }

    // The image is kept in image_ because the record holds a bare pointer into it. A second call
    // frees the earlier image and points the record at the new one.
    void monitor(const std::vector<LimitsSpec> &blocks)
    {
        image_ = buildImage(blocks);
        rec.monitor = vdif_image::header(image_);
    }
    // Appends a mode to the ring and returns a reference that stays valid as long as the Screen
    // does. The counts start at zero, so a test can tell a mode that was given a timing from one
    // that was not.
    ModeRec &addMode(const char *name, uint16_t width, uint16_t height)
    {
        auto mode = std::make_unique<ModeRec>();
        *mode = ModeRec{};
        names_.emplace_back(name);
        // The record points straight into the stored string. A deque leaves its elements in place
        // when it grows at the end; in a vector, a short name would move and this pointer would
        // dangle.
        mode->name = names_.back().data();
        mode->width = width;
        mode->height = height;
        // Fetched before the move below empties the unique_ptr. The ModeRec itself does not move
        // when the vector grows, so the ring's links hold.
        ModeRec *m = mode.get();
        modes_.push_back(std::move(mode));
        // The first mode is linked to itself, so the ring has no null ends. Later ones go between
        // the last mode and the head, so walking from rec.modes meets them in the order they were
        // added, which FirstFailingModeEndsTheRun depends on.
        if (!rec.modes) {
            rec.modes = m->next = m->prev = m;
        } else {
            ModeRec *last = rec.modes->prev;
            last->next = m;
            m->prev = last;
            m->next = rec.modes;
            rec.modes->prev = m;
        }
        return *m;
    }
    // A monitor with t as its only timing, and a mode of t's size named
    // as a configuration writes it ("640x480").
    ModeRec &only(const VDIFTiming &t)
    {
        // Uses the default limits: separate sync and no maximum size. The image is replaced on
        // each call, but modes added before stay in the ring.
        monitor({{makeLimits(), {t}}});
        std::string name = std::to_string(t.horPixel) + "x" + std::to_string(t.verPixel);
        return addMode(name.c_str(), t.horPixel, t.verPixel);
    }
    // Both per-byte options are off unless a test asks for them. The result is 1 when the run
    // succeeds, also with no monitor or no modes, and 0 when a mode gets no timing.
    int setup(int clockPerByte = 0, int horTotalPerByte = 0)
    {
        return XcfgSetupScreen(&rec, clockPerByte, horTotalPerByte);
    }

private:
    // The deleter is free, to match the way the image is allocated; the null start means a Screen
    // has no monitor until monitor() is called.
    Image image_{nullptr, &std::free};
    std::vector<std::unique_ptr<ModeRec>> modes_;
    std::deque<std::string> names_; // stable addresses
};

// Globals are reset on both sides of a test because WorkedExampleGivesTheCrtCountsAndDebugLine
// turns ddxDebug on and leaves it on; the tests that expect nothing after the board line rest on
// its being off again.
class TimingTest : public ::testing::Test {
protected:
    void SetUp() override { lumenix::resetGlobals(); }
    void TearDown() override { lumenix::resetGlobals(); }

    // The counts of the mode that t alone gives on a board running every
    // clock up to 135 MHz as asked, so that the timing's own clock is used.
    ModeRec countsOnProgrammableBoard(const VDIFTiming &t)
    {
        // The result is a copy because the Screen, which owns the mode, ends with this function.
        // The copy's name and ring links then point at freed memory, so callers may read just the
        // numbers.
        Screen s;
        s.clocks.programmable(25000, 135000);
        ModeRec &m = s.only(t);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns one. After a failure the counts come back as zeros.
        EXPECT_EQ(s.setup(), 1) << log.text();
        return m;
    }

    // One capture serves a whole test. Tests that go through several cases and compare the text
    // therefore clear it before each set-up, or the messages of earlier cases would still be in
    // it.
    lumenix::LogCapture log;
};

// The two messages of a mode that gets no timing: the monitor has one of
// its size that the board cannot drive, or none at all.
std::string unable(const std::string &mode)
{
    return "Hardware is unable to realize selected \"" + mode + "\" mode.\n";
}
std::string noSuch(const std::string &mode) { return "No such suitable \"" + mode + "\" mode in VDIF file.\n"; }

// Everything after the board line.
std::string afterBoardLine(const std::string &log)
{
    // Text without a newline gives an empty string, the same as a log that holds nothing but the
    // board line.
    size_t eol = log.find('\n');
    return eol == std::string::npos ? std::string() : log.substr(eol + 1);
}

// Follows one timing from times to counts. The line of 31778 ns at 25.175 MHz is 800 pixels, the
// sync start of 26058 ns is 656, and the vertical total of 16683 us over 31.778 us is 525 lines.
// The first entry of the clock table matches exactly, hence index 0.
TEST_F(TimingTest, WorkedExampleGivesTheCrtCountsAndDebugLine)
{
    Screen s;
    ModeRec &m = s.only(vga640x480());
    ddxDebug = 1;
    ASSERT_EQ(s.setup(), 1);
    EXPECT_EQ(m.clock, 25175u);
    EXPECT_EQ(m.clockIndex, 0);
    EXPECT_EQ(m.hTotal, 800);
    EXPECT_EQ(m.hBlankStart, 640);
    EXPECT_EQ(m.hBlank, 160);
    EXPECT_EQ(m.hSyncStart, 656);
    EXPECT_EQ(m.hSync, 96);
    EXPECT_EQ(m.vTotal, 525);
    EXPECT_EQ(m.vBlankStart, 480);
    EXPECT_EQ(m.vBlank, 45);
    EXPECT_EQ(m.vSyncStart, 490);
    EXPECT_EQ(m.vSync, 2);
    EXPECT_EQ(m.height, 480);
    // Electrical values come from the limits block.
    EXPECT_EQ(m.videoType, 1);
    EXPECT_EQ(m.terminationResistance, 75);
    EXPECT_EQ(m.whiteLevel, 714);
    EXPECT_EQ(m.blackLevel, 54);
    // The horizontal figures are in character cells of 8 pixels: 800 / 8 = 100, 640 / 8 = 80, 160
    // / 8 = 20, 656 / 8 = 82 and 96 / 8 = 12. The vertical ones stay in lines.
    EXPECT_EQ(afterBoardLine(log.text()), "25175: 100 80 80 20 82 12  -  525 480 480 45 490 2\n");
}

// Same screen and timing as the worked example, but ddxDebug is left alone, so the line of counts
// must be missing.
TEST_F(TimingTest, NoDebugLineWithoutDebug)
{
    Screen s;
    s.only(vga640x480());
    ASSERT_EQ(s.setup(), 1);
    EXPECT_EQ(afterBoardLine(log.text()), "");
}

// Pins the exact form of the board line. A missing and an empty RAMDAC name both drop the comma
// and the name, the address appears as eight hex digits when it is not 0, and clocks are in MHz
// with three decimals: a list for a table, a range for a programmable board, nothing between the
// brackets without clocks.
TEST_F(TimingTest, BoardLine)
{
    struct Case {
        const char *what;
        const char *ramdac;
        int32_t physBase;
        int clocks; // 2 table of two, 0 programmable, -1 none
        const char *line;
    } cases[] = {
        {"ramdac", "DAC", 0, 2, "vga,0: CHIP,DAC (1024k, [25.175,28.322MHz])\n"},
        {"empty ramdac", "", 0, 2, "vga,0: CHIP (1024k, [25.175,28.322MHz])\n"},
        {"no ramdac", nullptr, 0, 2, "vga,0: CHIP (1024k, [25.175,28.322MHz])\n"},
        {"programmable with address", "", 0xA0000, 0,
         "vga,0: CHIP (1024k @000a0000, [25.000 - 135.000MHz])\n"},
        {"no clock information", "DAC", 0, -1, "vga,0: CHIP,DAC (1024k, [MHz])\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.rec.ramdac = const_cast<char *>(c.ramdac);
        s.rec.physBase = c.physBase;
        if (c.clocks == 2)
            s.clocks.table({25175, 28322});
        else if (c.clocks == 0)
            s.clocks.programmable(25000, 135000);
        else
            s.clocks.none();
        // The constructor's table was replaced above, and the log is emptied so that this case's
        // line is compared alone.
        log.clear();
        EXPECT_EQ(s.setup(), 1); // no monitor image
        EXPECT_EQ(log.text(), c.line);
    }
}

// Driver name and screen number are read from the record when the set-up runs, so values changed
// after construction show. A single clock is printed without a comma.
TEST_F(TimingTest, BoardLineNamesDriverAndScreen)
{
    Screen s;
    s.rec.driverName = const_cast<char *>("s3");
    s.rec.screenNumber = 2;
    s.clocks.table({65000});
    s.setup();
    EXPECT_EQ(log.text(), "s3,2: CHIP (1024k, [65.000MHz])\n");
}

// With no monitor image the set-up succeeds but leaves modes, ceiling and viewport untouched. With
// one, the ceiling would drop to 50880, as in ProgrammableBoardEndingAt48MHz, and a desktop of
// 1024 would centre the mode at (1024 - 640) / 2 = 192.
TEST_F(TimingTest, WithoutMonitorOnlyTheBoardLineIsLogged)
{
    Screen s;
    s.clocks.programmable(25000, 48000);
    ModeRec &m = s.addMode("640x480", 640, 480);
    s.rec.desktopWidth = 1024;
    s.rec.desktopHeight = 768;
    EXPECT_EQ(s.setup(), 1);
    EXPECT_EQ(s.rec.maxPixelClock, 1000000); // not lowered
    EXPECT_EQ(m.clock, 0u);
    EXPECT_EQ(s.rec.viewportX, 0);
    EXPECT_EQ(afterBoardLine(log.text()), "");
}

// Which clock runs a timing: table search, tolerance, programmable cap and
// the pixel clock ceiling.
TEST_F(TimingTest, ClockChoice)
{
    // 1/16 of the wanted clock, rounded, is the furthest a table entry may lie: for 25200 that is
    // 25208 / 16 = 1575, and 25175 is just 25 away.
    const std::vector<int32_t> six = {25175, 28322, 31500, 36000, 40000, 44900};
    struct Case {
        const char *what;
        // The table's entries in kHz, or, for a programmable board, its lower and upper bounds in
        // that order. The tolerance rows carry a 135000 entry that is never near: it lifts the
        // ceiling to 143100, so that 42667 is judged by its distance from 40000 and not by the
        // 42400 ceiling of a table ending there.
        std::vector<int32_t> clocks;
        bool programmable;
        uint32_t pixelClock;
        uint32_t clock; // 0: no timing accepted
        // Position in the table; a programmable board reports 1, the place of its upper bound.
        // Among exact matches the last one wins, but among entries equally far away the first
        // does: 25000 and 25400 both lie 200 from 25200, and index 0 is expected.
        int32_t index;
    } cases[] = {
        {"snapped within (F + 8) / 16", six, false, 25200, 25175, 0},
        {"nothing within 3125", six, false, 50000, 0, 0},
        // The edge of the tolerance from above and below, and one past it.
        {"42667 is (42667 + 8) / 16 = 2667 above 40000", {40000, 135000}, false, 42667, 40000, 0},
        {"42668 is 2668 above 40000, one past 2667", {40000, 135000}, false, 42668, 0, 0},
        {"37647 is (37647 + 8) / 16 = 2353 below 40000", {40000, 135000}, false, 37647, 40000, 0},
        {"37646 is 2354 below 40000, one past 2353", {40000, 135000}, false, 37646, 0, 0},
        {"equal entry wins, the last of several", {25175, 28322, 25175}, false, 25175, 25175, 2},
        {"equal beats a nearer-earlier entry", {25170, 25175}, false, 25175, 25175, 1},
        {"nearest entry", {25000, 25350, 25100}, false, 25200, 25100, 2},
        {"equally near: the first", {25000, 25400}, false, 25200, 25000, 0},
        {"zero entries are never chosen", {0, 0, 31500}, false, 31500, 31500, 2},
        {"programmable runs the wanted clock", {25000, 135000}, true, 65000, 65000, 1},
        {"programmable ignores its lower bound", {30000, 135000}, true, 25175, 25175, 1},
        {"programmable caps at its top", {25000, 48000}, true, 50000, 48000, 1},
        {"ceiling of a board ending at 45000 is 47700", {25000, 45000}, true, 50000, 0, 0},
        {"ceiling of a table is 106 % of its top", {40000}, false, 42400, 40000, 0},
        {"above the table's ceiling", {40000}, false, 42401, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        if (c.programmable)
            s.clocks.programmable(c.clocks[0], c.clocks[1]);
        else
            s.clocks.table(c.clocks);
        // The counts are the same in all rows and the times scale with the clock, so the clock
        // alone decides whether the timing is accepted.
        VDIFTiming t = makeTiming({640, 480, c.pixelClock, 656, 752, 800, 490, 492, 525});
        ModeRec &m = s.only(t);
        log.clear();
        EXPECT_EQ(s.setup(), c.clock ? 1 : 0);
        EXPECT_EQ(m.clock, c.clock);
        // The index is compared just for accepted timings. A refusal must give the "unable"
        // message and not "no such", since the monitor does have a timing of this size.
        if (c.clock) {
            EXPECT_EQ(m.clockIndex, c.index);
        } else {
            EXPECT_EQ(afterBoardLine(log.text()), unable("640x480"));
        }
    }
}

// A wanted clock above the board's top but within the 6 % margin is accepted and run at the top:
// the ceiling is 48000 * 1.06 = 50880, so 50000 passes and is run at 48000. The line keeps its
// duration, so its count of pixels shrinks with the clock.
TEST_F(TimingTest, ProgrammableBoardEndingAt48MHz)
{
    Screen s;
    s.clocks.programmable(25000, 48000);
    VDIFTiming t = makeTiming({800, 600, 50000, 856, 976, 1040, 637, 643, 666});
    // The same value makeTiming finds, 1040 pixels of 20 ns, written out because the sum below
    // starts from it.
    t.horTotalTime = 20800;
    ModeRec &m = s.only(t);
    ASSERT_EQ(s.setup(), 1);
    EXPECT_EQ(s.rec.maxPixelClock, 50880);
    EXPECT_EQ(m.clock, 48000u);
    EXPECT_EQ(m.clockIndex, 1);
    // 20800 ns at 48 MHz is 998.4 clocks: 998, then 1000 in cells of 8.
    EXPECT_EQ(m.hTotal, 1000);
}

// The board alone would allow 135000 * 1.06 = 143100 and so take the 94500 timing. The record's
// lower 80000 must survive the set-up and refuse it.
TEST_F(TimingTest, CeilingNeverRaised)
{
    Screen s;
    s.clocks.programmable(25000, 135000);
    s.rec.maxPixelClock = 80000; // the visual's own limit
    s.monitor({{makeLimits(), {makeTiming({1024, 768, 94500, 1072, 1168, 1376, 769, 772, 808})}}});
    s.addMode("1024x768", 1024, 768);
    EXPECT_EQ(s.setup(), 0);
    EXPECT_EQ(s.rec.maxPixelClock, 80000);
    EXPECT_EQ(afterBoardLine(log.text()), unable("1024x768"));
}

TEST_F(TimingTest, UnreadableVisualCeilingLeavesTheBoardsLimit)
{
    // A visual whose MAXPIXELCLOCK cannot be read has -1 (0xFFFFFFFF taken
    // unsigned): the board's limit is the smaller one, so a 162 MHz timing
    // is refused rather than run at 135 MHz with its sync past its total.
    struct Case {
        // The cast in the table below is needed because 0x80000000 does not fit a signed 32-bit
        // value, and a brace initializer rejects the narrowing. Both negative values become huge
        // when taken unsigned, so the board's 135000 * 1.06 = 143100 wins; the plain 120000 is
        // lower and stays.
        int32_t visualCeiling;
        int32_t ceiling;
    } cases[] = {{-1, 143100}, {static_cast<int32_t>(0x80000000u), 143100}, {120000, 120000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.visualCeiling);
        Screen s;
        s.clocks.programmable(25000, 135000);
        s.rec.maxPixelClock = c.visualCeiling;
        ModeRec &m = s.only(makeTiming({1280, 1024, 162000, 1344, 1536, 1800, 1025, 1028, 1066}));
        log.clear();
        EXPECT_EQ(s.setup(), 0);
        EXPECT_EQ(s.rec.maxPixelClock, c.ceiling);
        EXPECT_EQ(m.clock, 0u);
        EXPECT_EQ(afterBoardLine(log.text()), unable("1280x1024"));
    }
}

// With the option on, the ceiling is divided by the bytes per pixel and the chosen clock
// multiplied by them: at 16 bpp 143100 / 2 = 71550 and 65000 * 2 = 130000; at 32 bpp 143100 / 4 =
// 35775 and 30000 * 4 = 120000. The timing's pixel clock is what is held against the lowered
// ceiling, so 72000 fails.
TEST_F(TimingTest, ClockPerByte)
{
    struct Case {
        const char *what;
        uint8_t bitsPerPixel;
        int clockPerByte;
        uint32_t pixelClock;
        // Expected in refused cases too, because the ceiling is lowered before the modes are
        // matched.
        int32_t ceiling;
        uint32_t clock; // 0: refused
    } cases[] = {
        {"16 bpp clocks two bytes per pixel", 16, 1, 65000, 71550, 130000},
        {"16 bpp above the lowered ceiling", 16, 1, 72000, 71550, 0},
        {"without the option", 16, 0, 65000, 143100, 65000},
        {"8 bpp is one byte whatever the option", 8, 1, 65000, 143100, 65000},
        {"32 bpp clocks four bytes per pixel", 32, 1, 30000, 35775, 120000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.clocks.programmable(25000, 135000);
        s.rec.bitsPerPixel = c.bitsPerPixel;
        // 1344 pixels per line at the pixel clock.
        s.monitor({{makeLimits(), {makeTiming({1024, 768, c.pixelClock, 1048, 1184, 1344, 771, 777, 806})}}});
        ModeRec &m = s.addMode("1024x768", 1024, 768);
        EXPECT_EQ(s.setup(c.clockPerByte, 0), c.clock ? 1 : 0);
        EXPECT_EQ(s.rec.maxPixelClock, c.ceiling);
        EXPECT_EQ(m.clock, c.clock);
        // The pixel lasts the same whatever clocks it out: counts are unchanged.
        if (c.clock) {
            EXPECT_EQ(m.hTotal, 1344);
            EXPECT_EQ(m.hSyncStart, 1048);
        }
    }
}

// With the option on, the horizontal total is multiplied by the bytes per pixel before it meets
// the limit: 800 * 4 = 3200 fails against 2048, and 800 * 2 = 1600 passes against 1600, because a
// total equal to the limit is allowed. The vertical total is compared as it is, with the same
// inclusive limit.
TEST_F(TimingTest, HorTotalPerByteAndTotalLimits)
{
    struct Case {
        const char *what;
        uint8_t bitsPerPixel;
        int horTotalPerByte;
        int32_t maxHorTotal, maxVerTotal;
        bool accepted;
    } cases[] = {
        {"32 bpp counts 3200 > 2048", 32, 1, 2048, 65535, false},
        {"without the option 800 fits", 32, 0, 2048, 65535, true},
        {"8 bpp counts pixels", 8, 1, 2048, 65535, true},
        {"16 bpp counts 1600", 16, 1, 1600, 65535, true},
        {"horizontal total just above the limit", 8, 0, 799, 65535, false},
        {"vertical total at the limit", 8, 0, 2048, 525, true},
        {"vertical total above the limit", 8, 0, 2048, 524, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.rec.bitsPerPixel = c.bitsPerPixel;
        s.rec.maxHorTotal = c.maxHorTotal;
        s.rec.maxVerTotal = c.maxVerTotal;
        ModeRec &m = s.only(vga640x480());
        EXPECT_EQ(s.setup(0, c.horTotalPerByte), c.accepted ? 1 : 0);
        // The scaled figure serves the comparison alone and must not reach the mode. A refused
        // mode keeps the 0 it started with.
        EXPECT_EQ(m.hTotal, c.accepted ? 800 : 0); // stored in pixels
    }
}

// Among acceptable timings of one size the highest rate wins, wherever it stands in the image, and
// at equal rates the later one replaces the earlier. An interlaced rate counts half, so 87000
// competes as 43500.
TEST_F(TimingTest, RefreshPreference)
{
    // Timings are told apart by their sync width.
    auto timing = [](uint32_t refresh, int syncEnd, uint8_t scanType = 0) {
        // The sync starts at pixel 840, so an end of 912 gives a width of 72 and 968 gives 128;
        // hSync in the mode then shows which timing was taken.
        VDIFTiming t = makeTiming({800, 600, 40000, 840, syncEnd, 1056, 601, 605, 628});
        // Set after the times are built. The refresh rate plays no part in them, so the timings
        // differ in rate, sync width and scan type and in nothing else.
        t.verFrequency = refresh;
        t.scanType = scanType;
        return t;
    };
    struct Case {
        const char *what;
        std::vector<std::vector<VDIFTiming>> blocks;
        int hSync;
        uint8_t scanType;
    } cases[] = {
        {"60 Hz after 56 Hz", {{timing(56250, 912), timing(60317, 968)}}, 128, 0},
        {"60 Hz before 56 Hz", {{timing(60317, 968), timing(56250, 912)}}, 128, 0},
        {"equal rates: the later", {{timing(60000, 912), timing(60000, 968)}}, 128, 0},
        {"across limits blocks", {{timing(60317, 968)}, {timing(56250, 912)}}, 128, 0},
        {"later block, higher rate", {{timing(56250, 912)}, {timing(60317, 968)}}, 128, 0},
        {"interlaced 87 Hz as 43.5 beats 43.4", {{timing(43400, 912), timing(87000, 968, 1)}}, 128, 1},
        {"interlaced 87 Hz as 43.5 loses to 43.6", {{timing(87000, 968, 1), timing(43600, 912)}}, 72, 0},
        {"interlaced kept over a slower one", {{timing(87000, 968, 1), timing(43000, 912)}}, 128, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        std::vector<LimitsSpec> blocks;
        // One limits block per inner list, which lets the same rates be tried within a block and
        // across two.
        for (const auto &timings : c.blocks)
            blocks.push_back({makeLimits(), timings});
        s.monitor(blocks);
        ModeRec &m = s.addMode("800x600", 800, 600);
        ASSERT_EQ(s.setup(), 1);
        EXPECT_EQ(m.hSync, c.hSync);
        EXPECT_EQ(m.scanType, c.scanType);
    }
}

// The two failures are kept apart. Timings skipped for sync on green count as not there, so the
// mode gets "no such"; a timing of the right size that fails on its clock gives "unable". A
// skipped limits block does not end the search, as the third row shows.
TEST_F(TimingTest, SyncOnGreenAndFailureMessages)
{
    const VDIFTiming xga = makeTiming({1024, 768, 65000, 1048, 1184, 1344, 771, 777, 806});
    // Just the clock is changed and the times stay those of 65 MHz; that is enough, as 94500 lies
    // above the 79500 ceiling and is refused for it.
    VDIFTiming fast = xga;
    fast.pixelClock = 94500;
    struct Case {
        const char *what;
        std::vector<LimitsSpec> blocks;
        bool boardSyncOnGreen;
        std::string message; // empty: accepted
    } cases[] = {
        {"only timing is sync on green", {{makeLimits(3), {xga}}}, false, noSuch("1024x768")},
        {"board with sync on green", {{makeLimits(3), {xga}}}, true, ""},
        {"sync on green skipped, separate sync taken", {{makeLimits(3), {xga}}, {makeLimits(0), {xga}}}, false, ""},
        {"above the ceiling", {{makeLimits(), {fast}}}, false, unable("1024x768")},
        {"no timing of that size", {{makeLimits(), {vga640x480()}}}, false, noSuch("1024x768")},
        {"monitor without limits blocks", {}, false, noSuch("1024x768")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.clocks.table({25175, 65000, 75000}); // ceiling 79500
        // Or-ed in, so the flags the base class set stay as they were.
        if (c.boardSyncOnGreen)
            s.rec.flags |= XCFG_FLAG_SYNCONGREEN;
        s.monitor(c.blocks);
        ModeRec &m = s.addMode("1024x768", 1024, 768);
        log.clear();
        EXPECT_EQ(s.setup(), c.message.empty() ? 1 : 0);
        EXPECT_EQ(afterBoardLine(log.text()), c.message);
        EXPECT_EQ(m.clock, c.message.empty() ? 65000u : 0u);
    }
}

// Modes are set up in ring order and the first without a timing stops the run. The mode before it
// keeps its counts, and the one after it stays at 0 although the monitor has a timing for it.
TEST_F(TimingTest, FirstFailingModeEndsTheRun)
{
    Screen s;
    s.monitor({{makeLimits(), {vga640x480(), makeTiming({1024, 768, 65000, 1048, 1184, 1344, 771, 777, 806})}}});
    ModeRec &a = s.addMode("640x480", 640, 480);
    ModeRec &b = s.addMode("800x600", 800, 600);
    ModeRec &c = s.addMode("1024x768", 1024, 768);
    // A value the set-up would not produce: a centred viewport would overwrite it, so finding 7
    // afterwards shows that the run ended before the viewport was placed.
    s.rec.viewportX = 7;
    s.rec.viewportY = 7;
    EXPECT_EQ(s.setup(), 0);
    EXPECT_EQ(a.clock, 25175u);
    EXPECT_EQ(b.clock, 0u);
    EXPECT_EQ(b.hTotal, 0);
    EXPECT_EQ(c.clock, 0u); // not processed
    EXPECT_EQ(s.rec.viewportX, 7);
    EXPECT_EQ(s.rec.viewportY, 7);
    EXPECT_EQ(afterBoardLine(log.text()), noSuch("800x600"));
}

// The ring and the image list the sizes in different orders, so a match by position instead of by
// size would give the wrong clocks.
TEST_F(TimingTest, EveryModeOfTheRingIsSetUp)
{
    Screen s;
    s.monitor({{makeLimits(), {vga640x480(), makeTiming({1024, 768, 65000, 1048, 1184, 1344, 771, 777, 806}),
                               makeTiming({800, 600, 40000, 840, 968, 1056, 601, 605, 628})}}});
    ModeRec &a = s.addMode("1024x768", 1024, 768);
    ModeRec &b = s.addMode("640x480", 640, 480);
    ModeRec &c = s.addMode("800x600", 800, 600);
    ASSERT_EQ(s.setup(), 1);
    EXPECT_EQ(a.clock, 65000u);
    EXPECT_EQ(b.clock, 25175u);
    EXPECT_EQ(c.clock, 40000u);
    EXPECT_EQ(c.hTotal, 1056);
    EXPECT_EQ(c.vTotal, 628);
}

// The height and the mode are those of the whole frame, while the vertical sync and total count
// the lines of one field, 384 to 388 of 409. An accepted interlaced mode has its height halved to
// 384; a refused one must keep 768.
TEST_F(TimingTest, Interlace)
{
    VDIFTiming t = makeTiming({1024, 768, 44900, 1032, 1208, 1264, 384, 388, 409, 86960, 1});
    struct Case {
        const char *what;
        bool boardInterlace;
        int accepted;
    } cases[] = {{"board with interlace", true, 1}, {"board without interlace", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        // The complement is an int, so it is cast back to the width of the flags. The other flags
        // are kept.
        if (!c.boardInterlace)
            s.rec.flags &= static_cast<uint8_t>(~XCFG_FLAG_INTERLACE);
        s.monitor({{makeLimits(), {t}}});
        s.rec.desktopWidth = 1280;
        s.rec.desktopHeight = 1024;
        ModeRec &m = s.addMode("1024x768", 1024, 768);
        log.clear();
        ASSERT_EQ(s.setup(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(m.scanType, 1);
            EXPECT_EQ(m.height, 384); // lines per field
            EXPECT_EQ(m.vTotal, 409);
            EXPECT_EQ(m.vSyncStart, 384);
            // The viewport centres the whole frame.
            EXPECT_EQ(s.rec.viewportX, 128);
            // (1024 - 768) / 2 = 128. Using the halved height would give (1024 - 384) / 2 = 320,
            // so the viewport has to be worked out from the full height.
            EXPECT_EQ(s.rec.viewportY, 128);
        } else {
            EXPECT_EQ(m.height, 768);
            EXPECT_EQ(afterBoardLine(log.text()), unable("1024x768"));
        }
    }
}

// The viewport is half the difference between desktop and mode, cut toward zero, then taken down
// to a multiple of the pan alignment. For a desktop of 1024 x 768 that is 384 / 2 = 192 and 288 /
// 2 = 144. A desktop smaller than the mode, or one of 0, gives negative positions.
TEST_F(TimingTest, Viewport)
{
    struct Case {
        int16_t desktopWidth, desktopHeight;
        int16_t alignX, alignY;
        int16_t x, y;
    } cases[] = {
        {1024, 768, 8, 1, 192, 144},
        {0, 0, 8, 1, -320, -240},
        {1000, 768, 8, 1, 176, 144},  // 180 down to a multiple of 8
        {0, 0, 64, 4, -320, -240},
        {650, 481, 8, 1, 0, 0},       // 5 and 0.5 toward zero, then aligned
        {630, 477, 8, 2, -8, -2},     // -5 and -1.5: rounded toward minus infinity
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktopWidth << "x" << c.desktopHeight);
        Screen s;
        s.only(vga640x480());
        s.rec.desktopWidth = c.desktopWidth;
        s.rec.desktopHeight = c.desktopHeight;
        s.rec.panAlignX = c.alignX;
        s.rec.panAlignY = c.alignY;
        ASSERT_EQ(s.setup(), 1);
        EXPECT_EQ(s.rec.viewportX, c.x);
        EXPECT_EQ(s.rec.viewportY, c.y);
    }
}

TEST_F(TimingTest, CharacterCell)
{
    // At 100 MHz a pixel lasts exactly 10 ns: a line of 10030 ns is 1003 pixels.
    VDIFTiming t = timingBlock(800, 600, 100000);
    // Times are chosen so that none falls on a cell of 8 by itself: a total of 1003 pixels,
    // blanking from 803, sync from 817 for 101. With both the visible width and the blank length
    // at round values, the rounding of each field can be followed separately.
    t.horTotalTime = 10030;
    t.horAddrTime = 8000;
    t.horBlankStart = 8030;
    t.horBlankTime = 2000;
    t.horSyncStart = 8170;
    t.horSyncTime = 1010;
    t.verTotalTime = 6018;
    struct Case {
        uint16_t characterWidth;
        // Total, blank start, blank and sync width are rounded as they stand, but the sync start
        // is rounded as a distance from the visible width. For a width of 9, 817 - 800 = 17
        // becomes 18 and the start 818, which is itself no multiple of 9. For a width of 3 the
        // blank start 803 becomes 804, where rounding the distance of 3 would have left 803.
        uint16_t hTotal, hBlankStart, hBlank, hSyncStart, hSync;
    } cases[] = {
        {8, 1000, 800, 200, 816, 104},
        {0, 1000, 800, 200, 816, 104},  // 0 behaves like 8
        {16, 1008, 800, 208, 816, 96},
        {1, 1003, 803, 200, 817, 101},  // one pixel: no rounding
        {2, 1004, 804, 200, 818, 102},
        // Other widths round to the nearest multiple of the width too, half
        // a cell (w / 2, truncated) rounding up: 9 is the text-mode width.
        {3, 1002, 804, 201, 818, 102},
        {6, 1002, 804, 198, 818, 102},
        {7, 1001, 805, 203, 814, 98},
        {9, 999, 801, 198, 818, 99},
        {10, 1000, 800, 200, 820, 100},
        {12, 1008, 804, 204, 812, 96},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.characterWidth);
        t.characterWidth = c.characterWidth;
        // Copied out of a screen that is already gone, with clocks up to 135 MHz, so the timing's
        // 100 MHz is used as it is and a pixel stays 10 ns.
        const ModeRec m = countsOnProgrammableBoard(t);
        EXPECT_EQ(m.hTotal, c.hTotal);
        EXPECT_EQ(m.hBlankStart, c.hBlankStart);
        EXPECT_EQ(m.hSyncStart, c.hSyncStart);
        EXPECT_EQ(m.hSync, c.hSync);
        EXPECT_EQ(m.hBlank, c.hBlank);
        EXPECT_EQ(m.vTotal, 600); // 6018 / 10.03: lines are not cell-rounded
        const unsigned cell = c.characterWidth ? c.characterWidth : 8;
        // Checks the rule itself next to the listed numbers: lengths are whole cells, and so is
        // the distance from the visible width to the sync.
        for (int v : {int{m.hTotal}, int{m.hBlank}, int{m.hSync}, m.hSyncStart - 800})
            EXPECT_EQ(v % static_cast<int>(cell), 0) << v;
    }
}

TEST_F(TimingTest, SyncBeforeTheEndOfTheVisibleLine)
{
    // A sync that starts 27 ns (2.7 pixels) before the visible part ends:
    // -2.7 rounds to -2 and the cell to 0, so the sync starts at the width.
    VDIFTiming t = timingBlock(800, 600, 100000);
    // The line is a round 1000 pixels of 10 ns, which leaves the sync start as the one value that
    // needs care.
    t.horTotalTime = 10000;
    t.horAddrTime = 8000;
    t.horSyncStart = 7973;
    t.horSyncTime = 960;
    t.verTotalTime = 6000;
    for (uint16_t cw : {uint16_t{8}, uint16_t{1}}) {
        SCOPED_TRACE(cw);
        t.characterWidth = cw;
        // With a cell of 8, -2 plus half a cell is 2, which lies in cell 0, hence 800. With a cell
        // of 1 nothing more is rounded and 800 - 2 = 798 remains.
        EXPECT_EQ(countsOnProgrammableBoard(t).hSyncStart, cw == 8 ? 800 : 798);
    }
    // 57 ns before: -5.7 rounds to -5, whose cell lies below it (rounding
    // toward minus infinity): -8 for a width of 8, -7 for a width of 7.
    t.horSyncStart = 7943;
    struct Case {
        uint16_t characterWidth;
        uint16_t hSyncStart;
    } cases[] = {{8, 792}, {7, 793}, {10, 800}, {1, 795}};
    // Half a cell is added, then the cell is taken downward: for 8, -5 + 4 = -1 falls in the cell
    // at -8; for 7, -5 + 3 = -2 falls in the one at -7; for 10, -5 + 5 = 0 stays at 0. A division
    // that cuts toward zero would give 800 instead of 792 and 793.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.characterWidth);
        t.characterWidth = c.characterWidth;
        EXPECT_EQ(countsOnProgrammableBoard(t).hSyncStart, c.hSyncStart);
    }
}

// A zero pixel clock or line time would end up as a divisor when times are turned into counts, so
// such a timing must be dropped before that. Dropping it does not end the search: a good timing
// after two bad ones is still taken.
TEST_F(TimingTest, MalformedTimingsAreSkipped)
{
    VDIFTiming noClock = vga640x480();
    noClock.pixelClock = 0;
    VDIFTiming noLine = vga640x480();
    noLine.horTotalTime = 0;
    struct Case {
        const char *what;
        bool programmable;
        std::vector<VDIFTiming> timings;
        uint32_t clock;
    } cases[] = {
        {"zero pixel clock, programmable", true, {noClock}, 0},
        {"zero pixel clock, table with a zero entry", false, {noClock}, 0},
        {"zero line period", true, {noLine}, 0},
        {"zero line period on a table", false, {noLine}, 0},
        {"a good timing after the bad ones", true, {noClock, noLine, vga640x480()}, 25175},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        if (c.programmable)
            s.clocks.programmable(25000, 135000);
        else
            s.clocks.table({0, 25175});
        s.monitor({{makeLimits(), c.timings}});
        ModeRec &m = s.addMode("640x480", 640, 480);
        log.clear();
        EXPECT_EQ(s.setup(), c.clock ? 1 : 0);
        EXPECT_EQ(m.clock, c.clock);
        if (!c.clock) {
            // A malformed timing still counts as one of the right size, so the message is "unable"
            // and not "no such".
            EXPECT_EQ(afterBoardLine(log.text()), unable("640x480"));
        }
    }
}

// The two tops are stopped at different places. With 0 the ceiling falls to 0 and 25175 is above
// it. With -5 the ceiling keeps its starting 1000000, the timing passes it, and the clock capped
// to -5 is then turned down.
TEST_F(TimingTest, ProgrammableBoardWithoutAUsableTop)
{
    // A chosen clock of 0 kHz or less would give no pixel period at all.
    struct Case {
        int32_t top, ceiling;
    } cases[] = {
        {0, 0},        // refused by the ceiling
        {-5, 1000000}, // -5 taken unsigned lowers nothing; refused by the clock
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.top);
        Screen s;
        s.clocks.programmable(0, c.top);
        ModeRec &m = s.only(vga640x480());
        log.clear();
        EXPECT_EQ(s.setup(), 0);
        EXPECT_EQ(s.rec.maxPixelClock, c.ceiling);
        EXPECT_EQ(m.clock, 0u);
        EXPECT_EQ(m.hTotal, 0);
        EXPECT_EQ(afterBoardLine(log.text()), unable("640x480"));
    }
}

// With a monitor present, a board without clocks has a ceiling of 0, so a timing of the right size
// is still refused as one the hardware cannot run. BoardLine shows the same board succeeding when
// there is no monitor.
TEST_F(TimingTest, BoardWithoutClockInformation)
{
    Screen s;
    s.clocks.none();
    s.only(vga640x480());
    EXPECT_EQ(s.setup(), 0);
    EXPECT_EQ(s.rec.maxPixelClock, 0);
    EXPECT_EQ(afterBoardLine(log.text()), unable("640x480"));
}

TEST_F(TimingTest, ClockTableWithoutItsArray)
{
    // A count without an array is treated as no clock information.
    Screen s;
    // Set in the record directly, over the table the constructor installed.
    s.rec.numClocks = 0;
    s.rec.clocks = nullptr;
    s.only(vga640x480());
    EXPECT_EQ(s.setup(), 0);
    // The whole log is compared, so the empty clock list and the refusal are pinned together.
    EXPECT_EQ(log.text(), "vga,0: CHIP (1024k, [MHz])\n" + unable("640x480"));
}

// With no modes there is nothing to fail, so the set-up returns 1. The ceiling is still lowered to
// 48000 * 1.06 = 50880, but the viewport stays at 0 because there is no mode to centre.
TEST_F(TimingTest, EmptyModeRing)
{
    Screen s;
    s.clocks.programmable(25000, 48000);
    s.monitor({{makeLimits(), {vga640x480()}}});
    s.rec.desktopWidth = 1024;
    s.rec.desktopHeight = 768;
    EXPECT_EQ(s.setup(), 1);
    EXPECT_EQ(s.rec.maxPixelClock, 50880);
    EXPECT_EQ(s.rec.viewportX, 0);
    EXPECT_EQ(s.rec.viewportY, 0);
    EXPECT_EQ(afterBoardLine(log.text()), "");
}

// The three sources have different sizes, so the result shows which was used: the timing's 280 x
// 210, the limits' 300 x 225 or the configuration's. A size configured in both directions is kept;
// with 200 x 0 each direction takes the larger value, giving 280 and 210.
TEST_F(TimingTest, PhysicalSize)
{
    VDIFTiming sized = vga640x480();
    sized.horAddrLength = 280;
    sized.verAddrHeight = 210;
    VDIFLimits limits = makeLimits();
    limits.maxHorAddrLength = 300;
    limits.maxVerAddrHeight = 225;
    struct Case {
        const char *what;
        int16_t width, height; // from the configuration
        VDIFTiming timing;
        int16_t expectWidth, expectHeight;
    } cases[] = {
        {"from the accepted timing", 0, 0, sized, 280, 210},
        {"from the limits when the timing has none", 0, 0, vga640x480(), 300, 225},
        {"configured size kept", 320, 240, sized, 320, 240},
        {"half given: the larger of the two", 200, 0, sized, 280, 210},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.rec.physicalWidth = c.width;
        s.rec.physicalHeight = c.height;
        s.monitor({{limits, {c.timing}}});
        s.addMode("640x480", 640, 480);
        ASSERT_EQ(s.setup(), 1);
        EXPECT_EQ(s.rec.physicalWidth, c.expectWidth);
        EXPECT_EQ(s.rec.physicalHeight, c.expectHeight);
    }
}

// The two polarities differ and the three limits values are 2, 3 and 4, so fields copied into each
// other's place would be noticed.
TEST_F(TimingTest, PolaritiesAndScanTypeComeFromTheTiming)
{
    VDIFTiming t = vga640x480();
    t.horSyncPolarity = 1;
    t.verSyncPolarity = 0;
    VDIFLimits l = makeLimits();
    l.syncType = 2;
    l.blankLevel = 3;
    l.syncLevel = 4;
    Screen s;
    s.monitor({{l, {t}}});
    ModeRec &m = s.addMode("640x480", 640, 480);
    ASSERT_EQ(s.setup(), 1);
    EXPECT_EQ(m.horSyncPolarity, 1);
    EXPECT_EQ(m.verSyncPolarity, 0);
    EXPECT_EQ(m.syncType, 2);
    EXPECT_EQ(m.blankLevel, 3);
    EXPECT_EQ(m.syncLevel, 4);
}

// Images whose counts and offsets claim more than the image holds: the walk
// stops at the image's end (the sanitizer build checks that nothing beyond
// it is read) and does not loop on blocks that do not advance.
TEST_F(TimingTest, ImageWalkStaysInsideTheImage)
{
    struct Case {
        const char *what;
        // Called on the finished image, given once as a header and once as bytes. The lambdas
        // below capture nothing, which is what lets them convert to this plain function pointer.
        void (*damage)(VDIFHeader *h, uint8_t *bytes);
        uint32_t clock; // the one good timing is still found, or not
    } cases[] = {
        {"more limits blocks than the image holds",
         [](VDIFHeader *h, uint8_t *) { h->numberOperationalLimits = 1000; }, 25175},
        {"more timings than the image holds",
         [](VDIFHeader *, uint8_t *b) {
             // With one block and one timing the image is laid out as header, limits, timing, so
             // the first limits block starts right behind the header. The other casts below rely
             // on the same layout.
             reinterpret_cast<VDIFLimits *>(b + sizeof(VDIFHeader))->numberPreadjustedTimings = 1000000;
         },
         25175},
        {"limits offset past the end",
         [](VDIFHeader *h, uint8_t *) { h->offsetOperationalLimits = 0xFFFFFFF0u; }, 0},
        {"limits block cut by the file length",
         [](VDIFHeader *h, uint8_t *) { h->fileLength = sizeof(VDIFHeader) + 40; }, 0},
        {"timing cut by the file length",
         [](VDIFHeader *h, uint8_t *) { h->fileLength -= 10; }, 0},
        {"file length shorter than the header", [](VDIFHeader *h, uint8_t *) { h->fileLength = 8; }, 0},
        {"limits blocks that do not advance",
         [](VDIFHeader *h, uint8_t *b) {
             h->numberOperationalLimits = 0xFFFFFFFFu;
             // A next offset of 0 points the block at itself. Its timing is taken once, and the
             // walk must then stop instead of going round four billion times.
             reinterpret_cast<VDIFLimits *>(b + sizeof(VDIFHeader))->offsetNextLimits = 0;
         },
         25175},
        // A block whose length would not move the walk on is not used.
        {"timings that do not advance",
         [](VDIFHeader *, uint8_t *b) {
             auto *l = reinterpret_cast<VDIFLimits *>(b + sizeof(VDIFHeader));
             l->numberPreadjustedTimings = 0xFFFFFFFFu;
             // The timing directly follows the limits block. Its length is the step to the next
             // one, so at 0 the walk would stand still with a count of four billion.
             reinterpret_cast<VDIFTiming *>(b + sizeof(VDIFHeader) + sizeof(VDIFLimits))->sectionLength = 0;
         },
         0},
        {"a timing of the wrong tag", [](VDIFHeader *, uint8_t *b) {
             reinterpret_cast<VDIFTiming *>(b + sizeof(VDIFHeader) + sizeof(VDIFLimits))->sectionTag = 1;
         },
         0},
        {"limits length pointing past the end",
         [](VDIFHeader *, uint8_t *b) {
             // A length this close to the top of 32 bits would wrap if it were added to an offset
             // in 32-bit arithmetic; the block's timing must not be found through it.
             reinterpret_cast<VDIFLimits *>(b + sizeof(VDIFHeader))->sectionLength = 0xFFFFFFF0u;
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.monitor({{makeLimits(), {vga640x480()}}});
        // The damage is done in the image the Screen owns, and each case builds a new one, so
        // nothing carries over.
        c.damage(s.rec.monitor, reinterpret_cast<uint8_t *>(s.rec.monitor));
        ModeRec &m = s.addMode("640x480", 640, 480);
        EXPECT_EQ(s.setup(), c.clock ? 1 : 0);
        EXPECT_EQ(m.clock, c.clock);
    }
}

TEST_F(TimingTest, UnalignedImage)
{
    // A binary file's blocks need not be aligned in memory.
    Image image = buildImage({{makeLimits(), {vga640x480()}}});
    const uint32_t length = vdif_image::header(image)->fileLength;
    // One byte more than the image, because malloc returns aligned memory and copying to raw + 1
    // then puts the header and the blocks at odd addresses. The buffer is declared before the
    // Screen and so outlives the record that points into it.
    std::unique_ptr<uint8_t, decltype(&std::free)> raw(static_cast<uint8_t *>(std::malloc(length + 1)), &std::free);
    std::memcpy(raw.get() + 1, image.get(), length);
    Screen s;
    // Set past monitor(), so the Screen does not own this image and will not free it.
    s.rec.monitor = reinterpret_cast<VDIFHeader *>(raw.get() + 1);
    ModeRec &m = s.addMode("640x480", 640, 480);
    EXPECT_EQ(s.setup(), 1);
    EXPECT_EQ(m.hTotal, 800);
}

} // namespace

namespace {

// The mode predicate: on each screen below it answers as the set-up would
// (a timing accepted, or the check that stopped the nearest timing), and
// changes nothing in the screen.
TEST_F(TimingTest, ModeStatusAgreesWithTheSetUp)
{
    // The one timing that passes all the checks here; the variants below each change a single
    // field so that a particular check stops them.
    const VDIFTiming xga = makeTiming({1024, 768, 65000, 1048, 1184, 1344, 771, 777, 806});
    VDIFTiming fast = xga;
    fast.pixelClock = 94500;
    VDIFTiming interlaced = xga;
    interlaced.scanType = 1;
    VDIFTiming noClock = xga;
    noClock.pixelClock = 0;
    VDIFTiming odd = xga;
    // The allowed distance is (52000 + 8) / 16 = 3250, and the nearest clock, 65000, is 13000
    // away.
    odd.pixelClock = 52000; // no table clock within 3250 kHz
    struct Case {
        const char *what;
        std::vector<LimitsSpec> blocks;
        int maxHorTotal = 65535, maxVerTotal = 65535;
        uint8_t flags = 0;
        // When several timings fail, the one that got furthest through the checks names the
        // status. In the row with fast and odd, fast stops at the ceiling while odd passes it and
        // stops at the choice of a clock, so the answer is XCFG_MODE_NO_CLOCK.
        int expected;
    } cases[] = {
        {"accepted", {{makeLimits(), {xga}}}, 65535, 65535, 0, XCFG_MODE_OK},
        {"no timing of the size", {{makeLimits(), {vga640x480()}}}, 65535, 65535, 0, XCFG_MODE_NO_TIMING},
        {"no limits blocks", {}, 65535, 65535, 0, XCFG_MODE_NO_TIMING},
        {"sync on green", {{makeLimits(3), {xga}}}, 65535, 65535, 0, XCFG_MODE_SYNC_ON_GREEN},
        {"sync on green, board has it", {{makeLimits(3), {xga}}}, 65535, 65535, XCFG_FLAG_SYNCONGREEN,
         XCFG_MODE_OK},
        {"above the lowered ceiling", {{makeLimits(), {fast}}}, 65535, 65535, 0, XCFG_MODE_CLOCK_HIGH},
        {"interlaced, board without", {{makeLimits(), {interlaced}}}, 65535, 65535, 0, XCFG_MODE_INTERLACED},
        {"no pixel clock", {{makeLimits(), {noClock}}}, 65535, 65535, 0, XCFG_MODE_MALFORMED},
        {"no board clock near", {{makeLimits(), {odd}}}, 65535, 65535, 0, XCFG_MODE_NO_CLOCK},
        {"horizontal total", {{makeLimits(), {xga}}}, 1343, 65535, 0, XCFG_MODE_HOR_TOTAL},
        {"vertical total", {{makeLimits(), {xga}}}, 65535, 805, 0, XCFG_MODE_VER_TOTAL},
        {"the nearest failure names the size", {{makeLimits(), {fast, odd}}}, 65535, 65535, 0,
         XCFG_MODE_NO_CLOCK},
        {"one acceptable timing is enough", {{makeLimits(), {fast, xga, odd}}}, 65535, 65535, 0,
         XCFG_MODE_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.clocks.table({25175, 65000, 75000}); // ceiling 79500
        // Replaces the flags altogether, so with 0 the board has neither interlace nor sync on
        // green.
        s.rec.flags = c.flags;
        s.rec.maxHorTotal = c.maxHorTotal;
        s.rec.maxVerTotal = c.maxVerTotal;
        s.monitor(c.blocks);
        // A byte copy of the record alone; the image and modes it points to are not covered by the
        // comparison below.
        const ScreenRec before = s.rec;
        // Asked before the mode is in the ring, as the predicate works from the size it is given.
        // At this point the ceiling is not yet lowered in the record, so the predicate has to
        // apply the board's 79500 by itself without storing it.
        EXPECT_EQ(XcfgModeStatus(&s.rec, 1024, 768, 0, 0), c.expected)
            << XcfgModeStatusText(XcfgModeStatus(&s.rec, 1024, 768, 0, 0));
        EXPECT_EQ(std::memcmp(&before, &s.rec, sizeof before), 0);
        s.addMode("1024x768", 1024, 768);
        log.clear();
        // The status and the set-up must agree on acceptance for the same screen; the reason for a
        // refusal is checked through the status alone.
        EXPECT_EQ(s.setup(), c.expected == XCFG_MODE_OK ? 1 : 0) << log.text();
        // After the set-up lowered the ceiling the answer is the same.
        EXPECT_EQ(XcfgModeStatus(&s.rec, 1024, 768, 0, 0), c.expected);
    }
}

// The options are passed per call and the record is not set up here, so one screen can be asked
// with each. Per-byte totals make 1344 * 2 = 2688, which is over the limit of 2048, while 1344
// itself fits.
TEST_F(TimingTest, ModeStatusTakesThePerByteFlags)
{
    Screen s;
    s.clocks.programmable(25000, 135000);
    s.rec.bitsPerPixel = 16;
    s.rec.maxHorTotal = 2048;
    s.only(makeTiming({1024, 768, 65000, 1048, 1184, 1344, 771, 777, 806}));
    EXPECT_EQ(XcfgModeStatus(&s.rec, 1024, 768, 0, 0), XCFG_MODE_OK);
    // Two bytes clocked out a pixel: the ceiling halves to 71550 kHz, still
    // above the 65 MHz pixel clock, and the board runs 130 MHz.
    EXPECT_EQ(XcfgModeStatus(&s.rec, 1024, 768, 1, 0), XCFG_MODE_OK);
    EXPECT_EQ(XcfgModeStatus(&s.rec, 1024, 768, 0, 1), XCFG_MODE_HOR_TOTAL);
    // A null screen and a negative width are answered like a size the monitor does not have.
    EXPECT_EQ(XcfgModeStatus(nullptr, 1024, 768, 0, 0), XCFG_MODE_NO_TIMING);
    EXPECT_EQ(XcfgModeStatus(&s.rec, -1024, 768, 0, 0), XCFG_MODE_NO_TIMING);
}

TEST(ModeStatusText, EveryStatusHasItsOwnWords)
{
    std::vector<std::string> seen;
    // Relies on the status values running without gaps from XCFG_MODE_OK to XCFG_MODE_VER_TOTAL. A
    // status added after the last one needs this bound and the out-of-range check below moved
    // along with it.
    for (int status = XCFG_MODE_OK; status <= XCFG_MODE_VER_TOTAL; ++status) {
        const std::string text = XcfgModeStatusText(status);
        EXPECT_NE(text, "unknown status") << status;
        // Looks for the text among those of the earlier statuses before adding it, so two statuses
        // sharing the same words fail here.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << text;
        seen.push_back(text);
    }
    EXPECT_STREQ(XcfgModeStatusText(XCFG_MODE_CLOCK_HIGH), "mode clock too high");
    EXPECT_STREQ(XcfgModeStatusText(XCFG_MODE_VER_TOTAL + 1), "unknown status");
    EXPECT_STREQ(XcfgModeStatusText(-1), "unknown status");
}

} // namespace
