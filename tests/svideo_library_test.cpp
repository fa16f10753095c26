// The video page against the bundled hardware: over every board, every
// monitor and every colour count a board offers, what the page offers is
// exactly what the mode timing gives a timing to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "config/xqa.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "setup/sboard.h"
#include "setup/setup.h"
#include "setup/svideo.h"

namespace {

namespace fs = std::filesystem;

// One parsed hardware file. `info` points to an XQABoard or a VDIFHeader depending on which list
// holds it, so each user casts it back by list; the test frees both kinds at its end. `path` is
// relative to the directory searched and serves as the name in failure messages.
struct Loaded {
    std::string path;
    void *info;
};

// Looks exactly one vendor directory deep. `boards` picks both the extensions kept and the parser.
// A file that does not parse fails the test but is left out of the result, so the other files are
// still judged.
std::vector<Loaded> loadAll(const char *directory, bool boards)
{
    std::vector<Loaded> out;
    const fs::path root = fs::path(LUMENIX_SOURCE_DIR) / "share" / directory;
    std::vector<fs::path> files;
    for (const auto &vendor : fs::directory_iterator(root))
        if (vendor.is_directory())
            for (const auto &f : fs::directory_iterator(vendor.path()))
                files.push_back(f.path());
    // Directory iteration has no set order; sorting makes the run, and which examples get
    // reported, repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path &f : files) {
        const std::string ext = f.extension().string();
        // The conditional spans the whole `&&`: for monitors, ".vdb" passes the first inequality,
        // fails the second and is kept.
        if (boards ? ext != ".xqa" : ext != ".vda" && ext != ".vdb")
            continue;
        void *info = boards ? static_cast<void *>(XQAQuery(f.c_str())) : static_cast<void *>(VDIFQuery(f.c_str()));
        EXPECT_NE(info, nullptr) << f;
        if (info)
            out.push_back({fs::relative(f, root).string(), info});
    }
    return out;
}

// Whether the mode timing itself gives a width x height mode a timing on
// the board and visual as the screen loader binds them.
bool timed(const XQABoard *board, const XQAVisual *visual, VDIFHeader *monitor, int width, int height)
{
    ScreenRec s{};
    xqaBindBoard(&s, board);
    xqaBindVisual(&s, visual);
    s.monitor = monitor;
    s.panAlignX = 8;
    s.panAlignY = 1;
    ModeRec m{};
    m.width = static_cast<uint16_t>(width);
    m.height = static_cast<uint16_t>(height);
    // Modes form a circular list, so a single mode is its own neighbour on both sides. It lives on
    // the stack, as does the screen pointing to it, and neither outlasts this call.
    m.next = m.prev = &m;
    s.modes = &m;
    return XcfgSetupScreen(&s, 0, 0) == 1;
}

TEST(VideoLibrary, EveryBoardMonitorAndColourCountOffersWhatTheModeTimingAccepts)
{
    lumenix::resetGlobals();
    lumenix::setServerHome(LUMENIX_SOURCE_DIR "/share");
    lumenix::LogCapture log;
    const std::vector<Loaded> boards = loadAll("boards", true);
    const std::vector<Loaded> monitors = loadAll("monitors", false);
    ASSERT_FALSE(boards.empty());
    ASSERT_FALSE(monitors.empty());

    ScreenRec screen{};
    ddxInfo.numScreens = 1;
    ddxInfo.screens[0] = &screen;
    long judged = 0, offeredWithoutTiming = 0, timedNotOffered = 0;
    std::vector<std::string> examples;
    // The counters take in every mismatch, but only the first ten are described, which keeps a
    // broad failure readable.
    auto note = [&examples](const std::string &what) {
        if (examples.size() < 10)
            examples.push_back(what);
    };
    for (const Loaded &b : boards) {
        const auto *board = static_cast<const XQABoard *>(b.info);
        // A set, so visuals sharing a colour count are judged once, through the one visual that
        // xqaVisualFor picks.
        std::set<uint32_t> counts;
        for (int32_t i = 0; i < board->numVisuals; ++i)
            counts.insert(board->visuals[i].numberOfColors);
        for (const Loaded &m : monitors) {
            auto *monitor = static_cast<VDIFHeader *>(m.info);
            // The names point into the strings held by `boards` and `monitors`, which therefore
            // must not change while these records are set.
            cboard = {nullptr, const_cast<char *>(b.path.c_str()), b.info};
            cmonitor = {nullptr, const_cast<char *>(m.path.c_str()), m.info};
            for (uint32_t colors : counts) {
                const XQAVisual *visual = xqaVisualFor(board, colors);
                // Each combination starts from an empty screen with no modes and a 0x0 desktop, so
                // no choice carries over from the one before.
                screen = ScreenRec{};
                screen.numberOfColors = colors;
                svreset();
                squeryvideo();
                // Every size the visual lists, and those of the grid.
                std::set<SvSize> sizes;
                for (int32_t i = 0; visual->resolutions && i < visual->numResolutions; ++i)
                    sizes.insert({visual->resolutions[i].width, visual->resolutions[i].height});
                // Adding the grid's own sizes also catches an entry offered although the visual
                // does not list it.
                for (const VideoEntry &e : svgrid())
                    if (e.column == SV_RESOLUTIONS)
                        sizes.insert(e.size);
                for (SvSize s : sizes) {
                    const int e = svfind(SV_RESOLUTIONS, s);
                    const bool offered = e >= 0 && svgrid()[static_cast<size_t>(e)].state != SV_UNAVAILABLE;
                    bool listed = false;
                    for (int32_t i = 0; visual->resolutions && i < visual->numResolutions; ++i)
                        listed |= visual->resolutions[i].width == s.width && visual->resolutions[i].height == s.height;
                    const bool accepted = timed(board, visual, monitor, s.width, s.height);
                    const std::string what = b.path + " + " + m.path + ", " + std::to_string(colors) +
                                             " colours, " + std::to_string(s.width) + "x" +
                                             std::to_string(s.height);
                    ++judged;
                    // The two checks are not mirror images. Anything offered needs a timing, but a
                    // timed size counts as missing only if the visual lists it: one that is timed,
                    // unlisted and not offered passes.
                    if (offered && !accepted) {
                        ++offeredWithoutTiming;
                        note("offered without a timing: " + what);
                    }
                    if (listed && accepted && !offered) {
                        ++timedNotOffered;
                        note("timed but not offered: " + what);
                    }
                }
                log.clear();
            }
        }
    }
    // Without this, a run that compared nothing would pass with both mismatch counts at zero.
    EXPECT_GT(judged, 0);
    EXPECT_EQ(offeredWithoutTiming, 0);
    EXPECT_EQ(timedNotOffered, 0);
    for (const std::string &e : examples)
        ADD_FAILURE() << e;

    // The globals still point into the loaded records, so they are cleared before those are freed
    // below.
    cboard = {};
    cmonitor = {};
    cvisual = nullptr;
    svreset();
    ddxInfo.screens[0] = nullptr;
    ddxInfo.numScreens = 0;
    for (const Loaded &b : boards)
        xqaFreeBoard(static_cast<XQABoard *>(b.info));
    for (const Loaded &m : monitors)
        Xfree(m.info);
    lumenix::resetGlobals();
}

} // namespace
