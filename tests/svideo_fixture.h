// Hand-made video hardware for the tests of the video grid and its page:
// boards with the visuals a test lists (programmable_board.h), monitor
// images with the timings it lists, mode rings, and a fixture holding the
// first screen.
#ifndef LUMENIX_TESTS_SVIDEO_FIXTURE_H
#define LUMENIX_TESTS_SVIDEO_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/vdif.h"
#include "config/xqa.h"
#include "host/host.h"
#include "host/records.h"
#include "programmable_board.h"
#include "setup/sboard.h"
#include "setup/setup.h"
#include "setup/svideo.h"
#include "vdif_image.h"

namespace svideo_fixture {

using Sizes = BoardVisual::Sizes;
using Size = Sizes::value_type;

// Entry indexes in svgrid() by what they show; -1 when the grid has no
// such entry.
inline int resolution(int w, int h) { return svfind(SV_RESOLUTIONS, {w, h}); }
inline int desktop(int w, int h) { return svfind(SV_DESKTOPS, {w, h}); }
inline int colours(uint32_t n) { return svfind(SV_COLORS, {}, n); }
inline int disabled() { return svfind(SV_DESKTOPS, {0, 0}); }

// The state of entry i of the grid, or -2 when there is none.
struct States {
    int operator[](int i) const
    {
        return i < 0 || static_cast<size_t>(i) >= svgrid().size() ? -2 : svgrid()[static_cast<size_t>(i)].state;
    }
};
inline constexpr States state;
inline void setState(int i, int s)
{
    ASSERT_GE(i, 0);
    ASSERT_LT(static_cast<size_t>(i), svgrid().size());
    svsetstate(i, s);
}

// The sizes of a column in grid order, and those of its entries in state s.
inline Sizes columnSizes(int column, int s = 2)
{
    Sizes out;
    for (const VideoEntry &e : svgrid())
        if (e.column == column && (s == 2 || e.state == s))
            out.push_back({e.size.width, e.size.height});
    return out;
}
inline Sizes chosenSizes(int column) { return columnSizes(column, SV_CHOSEN); }
inline std::vector<uint32_t> chosenColours()
{
    std::vector<uint32_t> out;
    for (const VideoEntry &e : svgrid())
        if (e.column == SV_COLORS && e.state == SV_CHOSEN)
            out.push_back(e.colorCount);
    return out;
}

// One timing of a hand-made monitor: only what the grid looks at.
struct Timing {
    int w, h;
    // In kHz. The defaults let a test write {640, 480} and spell out the rest only where it
    // matters: {1024, 768, 44900, 1} is interlaced at 44.9 MHz.
    uint32_t clock = 25175;
    uint8_t scan = 0;
};

// The line and frame times of every hand-made timing: 800 clocks a line at
// 25.175 MHz and 525 lines, well inside every board's totals.
inline constexpr uint32_t kLineTime = 31778;  // ns
inline constexpr uint32_t kFrameTime = 16683; // microseconds
// One limits block; its sync configuration holds for all timings listed in it, so a test that
// mixes sync kinds needs one block for each.
struct Limits {
    uint8_t syncConfiguration = 0;
    std::vector<Timing> timings;
};

using Image = vdif_image::Image;

inline Image buildImage(const std::vector<Limits> &blocks)
{
    std::vector<vdif_image::Block> image;
    for (const Limits &b : blocks) {
        vdif_image::Block &block = image.emplace_back();
        block.limits.sectionLength = sizeof(VDIFLimits);
        block.limits.sectionTag = VDIF_TAG_LIMITS;
        block.limits.syncConfiguration = b.syncConfiguration;
        for (const Timing &wanted : b.timings) {
            VDIFTiming &t = block.timings.emplace_back();
            t.sectionLength = sizeof t;
            t.sectionTag = VDIF_TAG_TIMING;
            t.horPixel = static_cast<uint16_t>(wanted.w);
            t.verPixel = static_cast<uint16_t>(wanted.h);
            t.scanType = wanted.scan;
            t.pixelClock = wanted.clock;
            t.characterWidth = 8;
            t.horTotalTime = kLineTime;
            t.verTotalTime = kFrameTime;
            t.verFrequency = 60000;
        }
    }
    return vdif_image::build(image);
}

// Every fixed grid size and the others given, non-interlaced at 25.175
// MHz.
inline std::vector<Limits> everySize(const std::vector<Timing> &others = {})
{
    Limits l;
    for (int r = VIDEO_FIRST_RESOLUTION; r <= VIDEO_LAST_RESOLUTION; ++r)
        l.timings.push_back({item[r].width, item[r].height});
    l.timings.insert(l.timings.end(), others.begin(), others.end());
    return {l};
}
inline std::vector<Timing> timingsOf(const Sizes &sizes)
{
    std::vector<Timing> out;
    for (auto [w, h] : sizes)
        out.push_back({w, h});
    return out;
}

// The board the video tests hand to the page, under the names they use.
using Board = ProgrammableBoard;
using VisualSpec = BoardVisual;

// The modes of a ring, from its head; checks the prev links on the way.
inline Sizes ringOf(const ModeRec *head)
{
    Sizes out;
    const ModeRec *m = head;
    while (m) {
        out.push_back({m->width, m->height});
        EXPECT_EQ(m->next->prev, m);
        m = m->next;
        // The size check ends the walk on a ring that does not lead back to its head. A longer
        // ring is cut too: 400 modes give 65 entries.
        if (m == head || out.size() > 64)
            break;
    }
    return out;
}

// Builds the ring in the order of the list, with names such as "640X480"; an empty list gives
// null. Nodes and names come from calloc and strdup, to match the free calls in freeRing.
inline ModeRec *makeRing(const Sizes &sizes)
{
    ModeRec *head = nullptr;
    for (auto [w, h] : sizes) {
        auto *m = static_cast<ModeRec *>(std::calloc(1, sizeof(ModeRec)));
        m->width = static_cast<uint16_t>(w);
        m->height = static_cast<uint16_t>(h);
        m->name = strdup((std::to_string(w) + "X" + std::to_string(h)).c_str());
        if (!head) {
            head = m->next = m->prev = m;
        } else {
            // Inserts before the head, which is the tail of the ring. The old tail is reached
            // through head->prev, so that link changes last.
            m->prev = head->prev;
            m->next = head;
            head->prev->next = m;
            head->prev = m;
        }
    }
    return head;
}

inline void freeRing(ModeRec *head)
{
    ModeRec *m = head;
    while (m) {
        // Read before the node is freed. A null ring ends the loop at once.
        ModeRec *next = m->next;
        std::free(m->name);
        std::free(m);
        m = next == head ? nullptr : next;
    }
}

// A main-menu value as text, "(null)" when unset.
inline std::string value(int index) { return cfg_items[index] ? cfg_items[index] : "(null)"; }

// One first screen with its ring; the board and monitor are whatever the
// test puts into cboard and cmonitor.
class FirstScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        svreset();
        ddxInfo.numScreens = 1;
        ddxInfo.screens[0] = &screen_;
        std::fill(std::begin(cfg_items), std::end(cfg_items), nullptr);
    }
    void TearDown() override
    {
        // The ring may be one the write-back built, not the one configure made; whichever the
        // screen holds now is freed.
        freeRing(screen_.modes);
        ddxInfo.screens[0] = nullptr;
        ddxInfo.numScreens = 0;
        // The test's boards and images are already destroyed here, so the globals must not keep
        // pointing at them.
        cboard = {};
        cmonitor = {};
        cvisual = nullptr;
        svreset();
    }

    // Frees the previous ring, so ModeRec pointers taken before the call are dead after it. It
    // does not call svreset; a test that wants its next query to count as the first must do so
    // itself. A 0x0 desktop reads as "Disabled".
    void configure(const Sizes &ring, uint32_t colors, Size desk = {0, 0})
    {
        freeRing(screen_.modes);
        screen_.modes = makeRing(ring);
        screen_.numberOfColors = colors;
        screen_.desktopWidth = static_cast<int16_t>(desk.first);
        screen_.desktopHeight = static_cast<int16_t>(desk.second);
    }
    // Stores plain pointers, so board and monitor must outlive the queries made with them. Null
    // stands for hardware that is not known.
    void use(Board *board, const Image *monitor)
    {
        cboard.info = board ? &board->rec : nullptr;
        cmonitor.info = monitor ? monitor->get() : nullptr;
    }
    ScreenRec screen_{};
};

} // namespace svideo_fixture

#endif
