// The first configuration lumenix detect --write writes: the setup tool's
// writer on the home's configuration, its first screen moved to the
// detected board and monitor at the monitor's preferred size.
#include "first_config.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "../setup/sconfig_calls.h"
#include "../setup/sdetect.h"
#include "services.h"
#include "video_offer.h"

namespace {

// The config module's calls the setup tool's writer, compiled into the
// host, makes: the ones the host bound from config.so.
SConfigCalls g_setupCalls{};

} // namespace

const SConfigCalls &sconfigcalls() { return g_setupCalls; }

namespace lumenix {
namespace {

using Size = std::pair<uint16_t, uint16_t>;

// The size of the EDID's first detailed timing, the monitor's preferred
// mode; {0, 0} when it has none.
Size preferredSize(const edid::Monitor &m)
{
    for (const edid::Timing &t : m.timings)
        if (t.kind == edid::Timing::Kind::Detailed)
            return {static_cast<uint16_t>(t.hActive), static_cast<uint16_t>(t.frameLines())};
    return {0, 0};
}

// The board's colour counts, largest first.
std::vector<uint32_t> colourCounts(const XQABoard &board)
{
    std::set<uint32_t> counts;
    for (int i = 0; i < board.numVisuals; ++i)
        counts.insert(board.visuals[i].numberOfColors);
    return {counts.rbegin(), counts.rend()};
}

// The sizes the video page offers at colour count colours, largest first.
std::vector<Size> offered(const ConfigApi &api, const XQABoard &board, const VDIFHeader *monitor,
                          uint32_t colours)
{
    std::vector<Size> sizes;
    const XQAVisual *visual = firstVisual(board, colours);
    for (int i = 0; visual && i < visual->numResolutions; ++i) {
        const Size s{static_cast<uint16_t>(visual->resolutions[i].width),
                     static_cast<uint16_t>(visual->resolutions[i].height)};
        if (videoOffers(api, board, monitor, colours, s.first, s.second))
            sizes.push_back(s);
    }
    std::sort(sizes.begin(), sizes.end(), [](Size a, Size b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

int depthOf(uint32_t colours)
{
    int depth = 0;
    while (depth < 31 && (1u << depth) < colours)
        ++depth;
    return depth;
}

} // namespace

bool writeFirstConfiguration(const ConfigApi &api, const Detected &found, const std::string &path)
{
    auto refuse = [&path](const char *why) {
        std::fprintf(stderr, "lumenix detect: nothing written to %s: %s\n", path.c_str(), why);
        return false;
    };
    if (found.boards.empty())
        return refuse("no display device matched a board description");
    if (found.monitors.empty())
        return refuse("no monitor with a usable EDID was found");
    const std::string home = ddxServerHome ? ddxServerHome : ".";
    const std::string &boardPath = found.boards.front();
    const DetectedMonitor &monitor = found.monitors.front();
    XQABoard *board = api.xqaQuery((home + "/boards/" + boardPath).c_str());
    VDIFHeader *image = api.vdifQuery((home + "/monitors/" + monitor.path).c_str());
    struct Release {
        XQABoard *board;
        VDIFHeader *image;
        ~Release()
        {
            xqaFreeBoard(board);
            Xfree(image);
        }
    } release{board, image};
    if (!board || !image)
        return refuse("the detected board or monitor description cannot be read");

    // The largest colour count at which the preferred size is offered; when
    // it is offered at none, the largest count that offers any size.
    const Size preferred = preferredSize(monitor.monitor);
    uint32_t colours = 0;
    std::vector<Size> sizes;
    for (uint32_t c : colourCounts(*board)) {
        std::vector<Size> s = offered(api, *board, image, c);
        if (std::find(s.begin(), s.end(), preferred) != s.end()) {
            colours = c;
            sizes = std::move(s);
            break;
        }
        if (!colours && !s.empty()) {
            colours = c;
            sizes = std::move(s);
        }
    }
    if (sizes.empty())
        return refuse("the board offers no size the monitor has a timing for");
    const auto at = std::find(sizes.begin(), sizes.end(), preferred);
    if (at != sizes.end())
        std::rotate(sizes.begin(), at, at + 1);
    else if (preferred.first != 0)
        std::printf("The monitor's preferred size %ux%u is not offered on this board; the largest "
                    "size offered comes first.\n",
                    preferred.first, preferred.second);

    g_setupCalls = {api.config,        api.graphics,    api.vesaOpen, api.vesaSection,
                    api.vesaGetString, api.vesaDestroy, api.vesaErrors, api.vesaOpenText};
    std::vector<uint16_t> pairs;
    for (const Size &s : sizes) {
        pairs.push_back(s.first);
        pairs.push_back(s.second);
    }
    const int depth = depthOf(colours);
    if (!ssavedetected(XCFG_INTERFACE_VERSION, path.c_str(), boardPath.c_str(), monitor.path.c_str(), depth,
              static_cast<int>(sizes.size()), pairs.data())) {
        std::fprintf(stderr, "lumenix detect: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("Wrote %s: board boards/%s, monitor monitors/%s, depth %d, modes", path.c_str(),
                boardPath.c_str(), monitor.path.c_str(), depth);
    for (const Size &s : sizes)
        std::printf(" %ux%u", s.first, s.second);
    std::printf("\n");
    return true;
}

} // namespace lumenix
