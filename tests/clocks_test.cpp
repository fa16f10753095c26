// Clock tables derived from measured clock periods.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/Xcfg.h"
#include "config/xqa.h"
#include "lumenix/services.h"

namespace {

class ClocksTest : public ::testing::Test {
protected:
    void SetUp() override { lumenix::resetGlobals(); }
    void TearDown() override
    {
        if (screen.clocks != boardClocks)
            std::free(screen.clocks);
        lumenix::resetGlobals();
    }

    // Runs the derivation and returns the screen's new table, numClocks long
    // plus whatever lies beyond it up to count.
    std::vector<int32_t> derive(const std::vector<uint32_t> &durations, int knownIndex, uint32_t knownClock)
    {
        XcfgCalculateClocks(&screen, static_cast<int>(durations.size()), durations.data(), knownIndex,
                            knownClock);
        return std::vector<int32_t>(screen.clocks, screen.clocks + durations.size());
    }

    // A duration that makes position i run at f kHz when position 0 measures
    // 1000000 at the known clock of 100000 kHz.
    static uint32_t at(double f) { return static_cast<uint32_t>(100000.0 * 1000000.0 / f + 0.5); }

    ScreenRec screen{};
    int32_t *boardClocks = nullptr;
    lumenix::LogCapture log;
};

TEST_F(ClocksTest, SnappingAndRounding)
{
    // Position 0 is derived from the known position 1, which runs at
    // knownClock and measures knownDuration: F = knownClock x knownDuration /
    // duration, truncated. With a known clock of 1000 kHz and a duration of
    // 1000, F is knownDuration itself.
    struct Case {
        const char *what;
        uint32_t duration, knownDuration, knownClock;
        int32_t entry;
    } cases[] = {
        {"25175 x 1000 / 889 = 28318 snaps to 28322", 889, 1000, 25175, 28322},
        {"37000 is kept (36000 is 1000 away, more than 370)", 1000, 37000, 1000, 37000},
        {"36004 snaps to 36000", 1000, 36004, 1000, 36000},
        {"45678 rounds to 45680", 1000, 45678, 1000, 45680},
        {"45674 rounds to 45670", 1000, 45674, 1000, 45670},
        {"77125: as near 77000 as 77250, the later wins", 1000, 77125, 1000, 77250},
        // One percent of F (F / 100, truncated) from a standard clock is
        // near enough; one more is not.
        {"36363 is 363 = 36363 / 100 above 36000: snaps", 1000, 36363, 1000, 36000},
        {"36364 is 364 above 36000, one past 363: rounds", 1000, 36364, 1000, 36360},
        {"35644 is 356 = 35644 / 100 below 36000: snaps", 1000, 35644, 1000, 36000},
        {"35643 is 357 below 36000, one past 356: rounds", 1000, 35643, 1000, 35640},
        {"14000 is too slow", 1000, 14000, 1000, 0},
        {"14001 rounds to 14000", 1000, 14001, 1000, 14000},
        {"135001 snaps to the last standard clock", 1000, 135001, 1000, 135000},
        {"truncated before rounding: 25175 x 3 / 2 = 37762.5", 2, 3, 25175, 37760},
        {"a zero duration gives 0", 0, 1000, 25175, 0},
        {"a quotient beyond 32 bits gives 0", 1, 4000000000u, 4000000000u, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> t = derive({c.duration, c.knownDuration}, 1, c.knownClock);
        EXPECT_EQ(t[0], c.entry);
        std::free(screen.clocks);
        screen.clocks = nullptr;
    }
}

TEST_F(ClocksTest, KnownPositionKeepsItsValue)
{
    std::vector<int32_t> t = derive({889, 1000}, 1, 25170);
    EXPECT_EQ(t[1], 25170); // not snapped to 25175
    EXPECT_EQ(t[0], 28322); // 28312 snaps
}

TEST_F(ClocksTest, Table)
{
    struct Case {
        const char *what;
        std::vector<uint32_t> durations;
        int knownIndex;
        uint32_t knownClock;
        std::vector<int32_t> clocks;
        int32_t numClocks;
    } cases[] = {
        {"two positions", {1000, 889}, 0, 25175, {25175, 28322}, 2},
        {"repetition of an earlier position becomes 0",
         {at(100000), at(25175), at(28322), at(25175)}, 0, 100000, {100000, 25175, 28322, 0}, 4},
        {"count 8 whose upper four repeat the lower four",
         {at(100000), at(25175), at(28322), at(40000), at(100000), at(25175), at(28322), at(40000)}, 0, 100000,
         {100000, 25175, 28322, 40000, 0, 0, 0, 0}, 8},
        {"count 7 distinct: the seventh is left out",
         {at(100000), at(25175), at(28322), at(40000), at(50000), at(65000), at(75000)}, 0, 100000,
         {100000, 25175, 28322, 40000, 50000, 65000, 75000}, 6},
        {"count 5: no halving check",
         {at(100000), at(25175), at(28322), at(40000), at(50000)}, 0, 100000,
         {100000, 25175, 28322, 40000, 50000}, 5},
        {"too slow and repeated positions in the lower half",
         {at(100000), at(13000), at(13000), at(13000), at(50000), at(65000)}, 0, 100000,
         {100000, 0, 0, 0, 50000, 65000}, 6},
        {"known position in the middle", {at(25175), at(28322), at(100000)}, 2, 100000, {25175, 28322, 100000}, 3},
        {"zero duration at another position", {1000, 0, 889}, 0, 25175, {25175, 0, 28322}, 3},
        {"zero duration at the known position", {0, 1000, 889}, 0, 25175, {25175, 0, 0}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(derive(c.durations, c.knownIndex, c.knownClock), c.clocks);
        EXPECT_EQ(screen.numClocks, c.numClocks);
        std::free(screen.clocks);
        screen.clocks = nullptr;
    }
}

TEST_F(ClocksTest, TableLength)
{
    // After repetitions are removed an upper-half entry equals its partner
    // only when both are 0: a table with a usable clock is cut to an even
    // length at the first halving; one without any keeps its count.
    const double distinct[] = {100000, 25175, 28322, 31500, 36000, 40000, 44900, 50000, 56640,
                               63000,  65000, 72000, 75000, 77000, 80000, 90000, 95000};
    struct Case {
        int count;
        bool usable;
        int32_t numClocks;
    } cases[] = {
        {1, true, 1},   {3, true, 3},   {5, true, 5},   {6, true, 6},  {7, true, 6},
        {8, true, 8},   {9, true, 8},   {16, true, 16}, {17, true, 16},
        {7, false, 7},  {16, false, 16}, {17, false, 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.usable ? " usable" : " all zero"));
        std::vector<uint32_t> d;
        for (int i = 0; i < c.count; ++i)
            d.push_back(at(distinct[i]));
        derive(d, 0, c.usable ? 100000 : 0);
        EXPECT_EQ(screen.numClocks, c.numClocks);
        std::free(screen.clocks);
        screen.clocks = nullptr;
    }
}

TEST_F(ClocksTest, ReplacesOnlyTheScreensOwnArray)
{
    // A board's table is shared with the screen until clocks are derived:
    // it is left alone (the board still owns it).
    XQABoard board{};
    boardClocks = static_cast<int32_t *>(std::malloc(2 * sizeof(int32_t)));
    boardClocks[0] = 25175;
    boardClocks[1] = 28322;
    board.clocks = boardClocks;
    board.numClocks = 2;
    screen.board = &board;
    screen.clocks = boardClocks;
    screen.numClocks = 2;

    const std::vector<uint32_t> first = {1000, 889, 700};
    XcfgCalculateClocks(&screen, 3, first.data(), 0, 25175);
    ASSERT_NE(screen.clocks, boardClocks);
    EXPECT_EQ(board.clocks, boardClocks);
    EXPECT_EQ(board.numClocks, 2);
    EXPECT_EQ(boardClocks[0], 25175);
    EXPECT_EQ(boardClocks[1], 28322);
    EXPECT_EQ(screen.numClocks, 3);
    EXPECT_EQ(screen.clocks[2], 36000); // 35964 snaps

    // A second derivation frees the screen's own array (the leak checker of
    // the sanitizer build would see it otherwise).
    const std::vector<uint32_t> second = {1000, 889};
    XcfgCalculateClocks(&screen, 2, second.data(), 0, 25175);
    EXPECT_EQ(screen.numClocks, 2);
    EXPECT_EQ(screen.clocks[1], 28322);

    std::free(boardClocks);
    screen.board = nullptr;
}

// Only an array the derivation gave to this screen is freed when it is
// replaced: a driver's own table (static, or its own allocation) and another
// screen's derived table are left alone. Under the sanitizer build a wrong
// free aborts the test and a forgotten one is reported as a leak.
TEST_F(ClocksTest, FreesOnlyTheArraysItGaveToTheScreen)
{
    const std::vector<uint32_t> durations = {1000, 889, 700};

    static int32_t driverTable[2] = {25175, 28322};
    screen.clocks = driverTable;
    screen.numClocks = 2;
    XcfgCalculateClocks(&screen, 3, durations.data(), 0, 25175);
    EXPECT_EQ(driverTable[1], 28322);
    ASSERT_NE(screen.clocks, driverTable);
    int32_t *derived = screen.clocks;

    // A second screen handed the first one's derived table.
    ScreenRec other{};
    other.clocks = derived;
    other.numClocks = 3;
    XcfgCalculateClocks(&other, 2, durations.data(), 0, 25175);
    EXPECT_EQ(derived[2], 36000); // still there
    std::free(other.clocks);

    // The driver hangs its own allocation in place of the derived table:
    // that is not freed either, and the derived one is the driver's now.
    auto *driverOwn = static_cast<int32_t *>(std::malloc(2 * sizeof(int32_t)));
    driverOwn[0] = 25175;
    driverOwn[1] = 28322;
    screen.clocks = driverOwn;
    XcfgCalculateClocks(&screen, 2, durations.data(), 0, 25175);
    EXPECT_EQ(driverOwn[1], 28322);
    std::free(driverOwn);
    std::free(derived);

    // Derived twice in a row: the first of the two is freed by the second.
    XcfgCalculateClocks(&screen, 3, durations.data(), 0, 25175);
    XcfgCalculateClocks(&screen, 3, durations.data(), 0, 25175);
    EXPECT_EQ(screen.clocks[2], 36000);
}

TEST_F(ClocksTest, NothingToDeriveFrom)
{
    // No positions, or a known position outside them: the screen keeps its
    // clocks and the log says why.
    int32_t own[2] = {25175, 28322};
    screen.clocks = own;
    screen.numClocks = 2;
    boardClocks = own; // not ours to free in TearDown
    const uint32_t durations[3] = {1000, 889, 700};
    struct Case {
        int count;
        const uint32_t *durations;
        int knownIndex;
    } cases[] = {{0, durations, 0}, {-1, durations, 0}, {3, durations, 3}, {3, durations, -1}, {3, nullptr, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.knownIndex);
        log.clear();
        XcfgCalculateClocks(&screen, c.count, c.durations, c.knownIndex, 25175);
        EXPECT_EQ(screen.clocks, own);
        EXPECT_EQ(screen.numClocks, 2);
        EXPECT_NE(log.text(), "");
    }
    screen.clocks = nullptr;
}

} // namespace
