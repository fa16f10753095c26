// A board record whose arrays its owner holds, as the tests and the
// benchmarks hand one to the setup tool's video page: the visuals listed,
// by default a programmable clock up to 1 GHz and totals of up to 65535, so
// that the visuals' ceilings and the monitor decide. A caller changes what
// its case is about in rec or clocks after construction. Header-only and
// without a test framework.
#ifndef LUMENIX_TESTS_PROGRAMMABLE_BOARD_H
#define LUMENIX_TESTS_PROGRAMMABLE_BOARD_H

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "../config/xqa.h"
#include "record_clocks.h"

struct BoardVisual {
    using Sizes = std::vector<std::pair<int, int>>;

    uint32_t colors;
    Sizes resolutions;
    Sizes desktops = {};
    int32_t maxPixelClock = 1000000; // kHz
    uint8_t bitsPerPixel = 0;
};

class ProgrammableBoard {
public:
    explicit ProgrammableBoard(const std::vector<BoardVisual> &visuals, uint8_t flags = 0)
    {
        rec.flags = flags;
        clocks.programmable(0, 1000000);
        rec.maxHorTotal = 65535;
        rec.maxVerTotal = 65535;
        for (const BoardVisual &v : visuals) {
            XQAVisual x{};
            x.bitsPerPixel = v.bitsPerPixel;
            x.numberOfColors = v.colors;
            x.maxPixelClock = v.maxPixelClock;
            x.numResolutions = static_cast<int32_t>(v.resolutions.size());
            x.resolutions = list(v.resolutions);
            x.numDesktops = static_cast<int32_t>(v.desktops.size());
            x.desktops = list(v.desktops);
            visuals_.push_back(x);
        }
        rec.numVisuals = static_cast<int32_t>(visuals_.size());
        rec.visuals = visuals_.data();
    }
    // rec points into the object.
    ProgrammableBoard(const ProgrammableBoard &) = delete;
    ProgrammableBoard &operator=(const ProgrammableBoard &) = delete;

    XQABoard rec{};
    RecordClocks clocks{rec.numClocks, rec.clocks};

private:
    // An empty list is a null pointer.
    XQASize *list(const BoardVisual::Sizes &sizes)
    {
        if (sizes.empty())
            return nullptr;
        auto &l = lists_.emplace_back();
        for (auto [w, h] : sizes)
            l.push_back({static_cast<int16_t>(w), static_cast<int16_t>(h)});
        return l.data();
    }
    std::vector<XQAVisual> visuals_;
    std::deque<std::vector<XQASize>> lists_; // stable addresses
};

#endif
