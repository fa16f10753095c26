// The video grid's states: built from the first screen, judged against the
// current board and monitor, and written back into the screen.
#include "setup/svideo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "setup/sboard.h"
#include "setup/setup.h"
#include "setup/setup_keep.h"

int state[VIDEO_ITEMS];
int panning;
const XQAVisual *cvisual;

namespace {

// A main-menu value text; the menu keeps a pointer to it, so it is handed
// out again after every change.
class ValueText {
public:
    void set(std::string_view text) { text_.assign(text.substr(0, VIDEO_TEXT_MAX)); }
    void append(std::string_view text)
    {
        if (text_.size() < VIDEO_TEXT_MAX)
            text_.append(text.substr(0, VIDEO_TEXT_MAX - text_.size()));
    }
    bool empty() const { return text_.empty(); }
    const char *c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

ValueText g_colorText, g_resolutionText, g_desktopText;

// The board and monitor the last squeryvideo judged.
bool g_judged;
const void *g_judgedBoard;
const void *g_judgedMonitor;

const XQABoard *currentBoard() { return static_cast<const XQABoard *>(cboard.info); }
const VDIFHeader *currentMonitor() { return static_cast<const VDIFHeader *>(cmonitor.info); }

std::string sizeText(unsigned width, unsigned height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The visuals of a board, none when there is no board.
struct Visuals {
    const XQAVisual *begin_ = nullptr;
    const XQAVisual *end_ = nullptr;
    const XQAVisual *begin() const { return begin_; }
    const XQAVisual *end() const { return end_; }
};

Visuals visualsOf(const XQABoard *board)
{
    if (!board || !board->visuals || board->numVisuals <= 0)
        return {};
    return {board->visuals, board->visuals + board->numVisuals};
}

const XQAVisual *firstVisual(const XQABoard *board, uint32_t colors)
{
    for (const XQAVisual &v : visualsOf(board))
        if (v.numberOfColors == colors)
            return &v;
    return nullptr;
}

bool listHolds(const XQASize *list, int32_t count, int width, int height)
{
    if (!list)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (list[i].width == width && list[i].height == height)
            return true;
    return false;
}

// -1 becomes 0, a choice stays; or -1, which drops a choice.
void makeAvailable(int i, bool available)
{
    if (!available)
        state[i] = SV_UNAVAILABLE;
    else if (state[i] == SV_UNAVAILABLE)
        state[i] = SV_AVAILABLE;
}

// The first chosen entry in [first, last], or -1.
int firstChosen(int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (state[i] == SV_CHOSEN)
            return i;
    return -1;
}

// Chooses the available entry with the highest index in [first, last] when
// none is chosen there.
void chooseLargestIfNone(int first, int last)
{
    if (firstChosen(first, last) >= 0)
        return;
    for (int i = last; i >= first; --i)
        if (state[i] == SV_AVAILABLE) {
            state[i] = SV_CHOSEN;
            return;
        }
}

bool isGridResolution(unsigned width, unsigned height)
{
    for (int r = VIDEO_FIRST_RESOLUTION; r <= VIDEO_LAST_RESOLUTION; ++r)
        if (static_cast<unsigned>(item[r].width) == width &&
            static_cast<unsigned>(item[r].height) == height)
            return true;
    return false;
}

// Calls fn for every mode of a ring, from its head along next.
template <class Fn> void forEachMode(ModeRec *head, Fn fn)
{
    ModeRec *mode = head;
    while (mode) {
        fn(*mode);
        mode = mode->next;
        if (mode == head)
            break;
    }
}

// A new ring of the given sizes, in order, each mode otherwise cleared but
// for the name of a kept mode; null when memory runs out.
struct RingEntry {
    unsigned width, height;
    const char *name; // null for the grid's own modes
};

ModeRec *makeRing(const std::vector<RingEntry> &entries)
{
    std::vector<ModeRec *> modes;
    for (const RingEntry &e : entries) {
        auto *mode = static_cast<ModeRec *>(std::calloc(1, sizeof(ModeRec)));
        char *name = e.name ? strdup(e.name) : nullptr;
        if (!mode || (e.name && !name)) {
            std::free(mode);
            std::free(name);
            for (ModeRec *m : modes) {
                std::free(m->name);
                std::free(m);
            }
            return nullptr;
        }
        mode->width = static_cast<uint16_t>(e.width);
        mode->height = static_cast<uint16_t>(e.height);
        mode->name = name;
        modes.push_back(mode);
    }
    const size_t n = modes.size();
    for (size_t i = 0; i < n; ++i) {
        modes[i]->next = modes[(i + 1) % n];
        modes[i]->prev = modes[(i + n - 1) % n];
    }
    return n ? modes[0] : nullptr;
}

void showValues()
{
    cfg_items[CFG_COLORS] = g_colorText.c_str();
    cfg_items[CFG_RESOLUTIONS] = g_resolutionText.c_str();
    cfg_items[CFG_DESKTOP] = g_desktopText.c_str();
}

// The value texts of the screen as it is, without judging it: the ring in
// its own order, the desktop and the colour count by their grid labels
// where the grid has them.
void showScreen(const ScreenRec &screen)
{
    g_resolutionText.set("");
    forEachMode(screen.modes, [](const ModeRec &mode) {
        if (!g_resolutionText.empty())
            g_resolutionText.append(", ");
        g_resolutionText.append(sizeText(mode.width, mode.height));
    });
    if (g_resolutionText.empty())
        g_resolutionText.set("<illegal>");

    if (screen.desktopWidth == 0)
        g_desktopText.set(item[VIDEO_DISABLED].label);
    else
        g_desktopText.set(std::to_string(screen.desktopWidth) + "x" +
                          std::to_string(screen.desktopHeight));
    for (int d = VIDEO_FIRST_DESKTOP; d < VIDEO_DISABLED; ++d)
        if (item[d].width == screen.desktopWidth && item[d].height == screen.desktopHeight)
            g_desktopText.set(item[d].label);

    g_colorText.set(std::to_string(screen.numberOfColors) + " colors");
    for (int c = VIDEO_FIRST_COLOR; c <= VIDEO_LAST_COLOR; ++c)
        if (item[c].colorCount == screen.numberOfColors)
            g_colorText.set(item[c].label);

    cvisual = firstVisual(currentBoard(), screen.numberOfColors);
    showValues();
}

} // namespace

ScreenRec *sfirstscreen() { return ddxInfo.numScreens > 0 ? ddxInfo.screens[0] : nullptr; }

void svreset()
{
    g_judged = false;
    g_judgedBoard = g_judgedMonitor = nullptr;
}

void squeryvideo()
{
    std::fill(std::begin(state), std::end(state), SV_AVAILABLE);
    ScreenRec *screen = sfirstscreen();
    if (screen) {
        for (int c = VIDEO_FIRST_COLOR; c <= VIDEO_LAST_COLOR; ++c)
            if (item[c].colorCount == screen->numberOfColors)
                state[c] = SV_CHOSEN;
        if (screen->desktopWidth != 0)
            for (int d = VIDEO_FIRST_DESKTOP; d <= VIDEO_DISABLED; ++d)
                if (item[d].width == screen->desktopWidth && item[d].height == screen->desktopHeight)
                    state[d] = SV_CHOSEN;
        forEachMode(screen->modes, [](const ModeRec &mode) {
            for (int r = VIDEO_FIRST_RESOLUTION; r <= VIDEO_LAST_RESOLUTION; ++r)
                if (item[r].width == mode.width && item[r].height == mode.height)
                    state[r] = SV_CHOSEN;
        });
    }
    svrecompute();

    const bool firstRun = !g_judged;
    const bool otherHardware = cboard.info != g_judgedBoard || cmonitor.info != g_judgedMonitor;
    g_judged = true;
    g_judgedBoard = cboard.info;
    g_judgedMonitor = cmonitor.info;
    if (!screen)
        return;
    if (firstRun)
        showScreen(*screen);
    else if (otherHardware)
        svupdatecfg();
}

void svrecompute()
{
    const XQABoard *board = currentBoard();
    const VDIFHeader *monitor = currentMonitor();

    for (int c = VIDEO_FIRST_COLOR; c <= VIDEO_LAST_COLOR; ++c)
        makeAvailable(c, firstVisual(board, item[c].colorCount) != nullptr);
    int color = firstChosen(VIDEO_FIRST_COLOR, VIDEO_LAST_COLOR);
    if (color < 0) {
        if (state[VIDEO_256_COLORS] == SV_AVAILABLE)
            color = VIDEO_256_COLORS;
        else
            for (int c = VIDEO_FIRST_COLOR; c <= VIDEO_LAST_COLOR && color < 0; ++c)
                if (state[c] == SV_AVAILABLE)
                    color = c;
        if (color >= 0)
            state[color] = SV_CHOSEN;
    }
    panning = 0;
    if (color < 0)
        return;

    // A later visual of the same colour count overrides what an earlier
    // one set.
    for (const XQAVisual &v : visualsOf(board)) {
        if (v.numberOfColors != item[color].colorCount)
            continue;
        for (int r = VIDEO_FIRST_RESOLUTION; r <= VIDEO_LAST_RESOLUTION; ++r)
            makeAvailable(r, listHolds(v.resolutions, v.numResolutions, item[r].width, item[r].height) &&
                                 svmonitoroffers(monitor, item[r].width, item[r].height, *board,
                                                 static_cast<uint32_t>(v.maxPixelClock)));
        chooseLargestIfNone(VIDEO_FIRST_RESOLUTION, VIDEO_LAST_RESOLUTION);

        for (int d = VIDEO_FIRST_DESKTOP; d <= VIDEO_DISABLED; ++d) {
            const bool listed = item[d].width != 0 &&
                                listHolds(v.desktops, v.numDesktops, item[d].width, item[d].height);
            if (listed)
                panning = 1;
            makeAvailable(d, item[d].width == 0 || listed);
        }
        chooseLargestIfNone(VIDEO_FIRST_DESKTOP, VIDEO_DISABLED);

        if (!panning) {
            bool kept = false;
            for (int r = VIDEO_LAST_RESOLUTION; r >= VIDEO_FIRST_RESOLUTION; --r)
                if (state[r] == SV_CHOSEN) {
                    if (kept)
                        state[r] = SV_AVAILABLE;
                    kept = true;
                }
        }
    }
}

void svupdatecfg()
{
    ScreenRec *screen = sfirstscreen();
    if (!screen)
        return;

    // The grid's resolutions, largest first, then the modes of the ring that
    // the grid cannot show, as they were.
    std::vector<RingEntry> ring;
    for (int r = VIDEO_LAST_RESOLUTION; r >= VIDEO_FIRST_RESOLUTION; --r)
        if (state[r] == SV_CHOSEN)
            ring.push_back({static_cast<unsigned>(item[r].width), static_cast<unsigned>(item[r].height),
                            nullptr});
    forEachMode(screen->modes, [&ring](const ModeRec &mode) {
        if (!isGridResolution(mode.width, mode.height))
            ring.push_back({mode.width, mode.height, mode.name});
    });
    ModeRec *modes = ring.empty() ? nullptr : makeRing(ring);
    if (modes) {
        // The old ring may still be referred to: it is kept, not released.
        skeep(screen->modes);
        screen->modes = modes;
        g_resolutionText.set("");
        for (const RingEntry &e : ring) {
            if (!g_resolutionText.empty())
                g_resolutionText.append(", ");
            g_resolutionText.append(sizeText(e.width, e.height));
        }
    } else if (ring.empty()) {
        g_resolutionText.set("<illegal>");
    }

    const int desktop = firstChosen(VIDEO_FIRST_DESKTOP, VIDEO_DISABLED);
    if (desktop >= 0) {
        screen->desktopWidth = static_cast<int16_t>(item[desktop].width);
        screen->desktopHeight = static_cast<int16_t>(item[desktop].height);
        g_desktopText.set(item[desktop].label);
    }
    const int color = firstChosen(VIDEO_FIRST_COLOR, VIDEO_LAST_COLOR);
    if (color >= 0) {
        screen->numberOfColors = item[color].colorCount;
        g_colorText.set(item[color].label);
    }
    cvisual = firstVisual(currentBoard(), screen->numberOfColors);
    showValues();
}

ModeRec *svmakering(const uint16_t *sizes, int count)
{
    std::vector<RingEntry> ring;
    for (int i = 0; i < count; ++i)
        ring.push_back({sizes[2 * i], sizes[2 * i + 1], nullptr});
    return ring.empty() ? nullptr : makeRing(ring);
}
