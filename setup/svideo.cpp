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
#include "setup/stool.h"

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

// What squeryvideo read from the screen: the ring's sizes in ring order,
// the desktop and the colour count. The first svrecompute after it chooses
// the entries they name; later ones start new entries as available.
struct Read {
    std::vector<SvSize> ring;
    SvSize desktop;
    bool hasDesktop = false;
    uint32_t colors = 0;
};

// The page's state for the whole run: the grid, and what the runs of
// squeryvideo and svrecompute hand on to the next.
struct VideoState {
    // The resolutions, then the desktops ("Disabled" last), then the colour
    // counts, each column ordered by size (see svgrid).
    std::vector<VideoEntry> entries;
    // Set while the visual of the chosen colour count lists a desktop size.
    bool panning = false;
    ValueText colorText, resolutionText, desktopText;
    // Whether squeryvideo has run since the start (or svreset): its first
    // run leaves the screen as read. The board and monitor it last judged.
    bool judged = false;
    const XQABoard *judgedBoard = nullptr;
    const VDIFHeader *judgedMonitor = nullptr;
    Read read;
    // Set from squeryvideo to the svrecompute after it: the entries start
    // from what was read rather than from the states before.
    bool fresh = false;
    // Set while a write-back follows a change of board or monitor: only
    // then are the modes without a grid entry judged, so that accepting
    // the page without a change leaves the ring as it was.
    bool hardwareChanged = false;
};
VideoState video;

const XQABoard *currentBoard() { return static_cast<const XQABoard *>(cboard.info); }
const VDIFHeader *currentMonitor() { return static_cast<const VDIFHeader *>(cmonitor.info); }

std::string sizeText(SvSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

bool listHolds(const XQASize *list, int32_t count, SvSize size)
{
    if (!list)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (list[i].width == size.width && list[i].height == size.height)
            return true;
    return false;
}

// The sizes of a visual's list that make entries: positive, once each, in
// order.
std::vector<SvSize> entrySizes(const XQASize *list, int32_t count)
{
    std::vector<SvSize> out;
    if (list)
        for (int32_t i = 0; i < count; ++i)
            if (list[i].width > 0 && list[i].height > 0)
                out.push_back({list[i].width, list[i].height});
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// -1 becomes 0, a choice stays; or -1, which drops a choice.
void makeAvailable(VideoEntry &e, bool available)
{
    if (!available)
        e.state = SV_UNAVAILABLE;
    else if (e.state == SV_UNAVAILABLE)
        e.state = SV_AVAILABLE;
}

// The entries of one column, as a range of the grid.
struct Range {
    size_t begin = 0, end = 0;
};

Range columnRange(int column)
{
    Range r;
    while (r.begin < video.entries.size() && video.entries[r.begin].column < column)
        ++r.begin;
    r.end = r.begin;
    while (r.end < video.entries.size() && video.entries[r.end].column == column)
        ++r.end;
    return r;
}

// The first chosen entry of a column, or -1.
int firstChosen(int column)
{
    const Range r = columnRange(column);
    for (size_t i = r.begin; i < r.end; ++i)
        if (video.entries[i].state == SV_CHOSEN)
            return static_cast<int>(i);
    return -1;
}

// Chooses the last available entry of a column (the largest size, or
// "Disabled") when none is chosen there.
void chooseLargestIfNone(int column)
{
    if (firstChosen(column) >= 0)
        return;
    const Range r = columnRange(column);
    for (size_t i = r.end; i > r.begin; --i)
        if (video.entries[i - 1].state == SV_AVAILABLE) {
            video.entries[i - 1].state = SV_CHOSEN;
            return;
        }
}

// The end of a column in a list of entries ordered by column.
size_t columnEnd(const std::vector<VideoEntry> &entries, int column)
{
    size_t i = 0;
    while (i < entries.size() && entries[i].column <= column)
        ++i;
    return i;
}

VideoEntry makeEntry(int column, SvSize size, uint32_t colors, const char *label, int fixed)
{
    VideoEntry e{};
    e.column = column;
    e.size = size;
    e.colorCount = colors;
    std::snprintf(e.label, sizeof e.label, "%s", label);
    e.fixed = fixed;
    return e;
}

// The entries of the grid for a visual (none: the fixed entries alone),
// each with the state its key had in the grid before, or, on the first
// build after squeryvideo, the state the screen gives it.
void rebuildGrid(const XQAVisual *visual, const VDIFHeader *monitor)
{
    std::vector<VideoEntry> next;
    std::vector<SvSize> sizes[2];
    for (int i = VIDEO_FIRST_RESOLUTION; i <= VIDEO_LAST_RESOLUTION; ++i)
        sizes[SV_RESOLUTIONS].push_back({item[i].width, item[i].height});
    for (int i = VIDEO_FIRST_DESKTOP; i < VIDEO_DISABLED; ++i)
        sizes[SV_DESKTOPS].push_back({item[i].width, item[i].height});
    if (visual) {
        std::vector<SvSize> timed;
        svmonitorsizes(monitor, timed);
        for (SvSize s : entrySizes(visual->resolutions, visual->numResolutions))
            if (std::binary_search(timed.begin(), timed.end(), s))
                sizes[SV_RESOLUTIONS].push_back(s);
        for (SvSize s : entrySizes(visual->desktops, visual->numDesktops))
            sizes[SV_DESKTOPS].push_back(s);
    }
    for (int column : {SV_RESOLUTIONS, SV_DESKTOPS}) {
        std::vector<SvSize> &list = sizes[column];
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        const int first = column == SV_RESOLUTIONS ? VIDEO_FIRST_RESOLUTION : VIDEO_FIRST_DESKTOP;
        const int last = column == SV_RESOLUTIONS ? VIDEO_LAST_RESOLUTION : VIDEO_DISABLED - 1;
        for (SvSize s : list) {
            int fixed = -1;
            for (int i = first; i <= last; ++i)
                if (item[i].width == s.width && item[i].height == s.height)
                    fixed = i;
            next.push_back(makeEntry(column, s, 0, fixed >= 0 ? item[fixed].label : sizeText(s).c_str(), fixed));
        }
    }
    next.insert(next.begin() + static_cast<long>(columnEnd(next, SV_DESKTOPS)),
                makeEntry(SV_DESKTOPS, {0, 0}, 0, item[VIDEO_DISABLED].label, VIDEO_DISABLED));
    for (int i = VIDEO_FIRST_COLOR; i <= VIDEO_LAST_COLOR; ++i)
        next.push_back(makeEntry(SV_COLORS, {0, 0}, item[i].colorCount, item[i].label, i));

    for (VideoEntry &e : next) {
        const int old = svfind(e.column, e.size, e.colorCount);
        if (!video.fresh) {
            e.state = old >= 0 ? video.entries[static_cast<size_t>(old)].state : SV_AVAILABLE;
            continue;
        }
        bool chosen = false;
        if (e.column == SV_COLORS)
            chosen = e.colorCount == video.read.colors;
        else if (e.column == SV_DESKTOPS)
            chosen = video.read.hasDesktop && e.size == video.read.desktop;
        else
            chosen = std::find(video.read.ring.begin(), video.read.ring.end(), e.size) != video.read.ring.end();
        // An entry the grid already judged keeps its state.
        e.state = old >= 0 ? video.entries[static_cast<size_t>(old)].state : chosen ? SV_CHOSEN : SV_AVAILABLE;
    }
    video.entries.swap(next);
}

// The ring's sizes that the grid has no entry for and, when judged, the
// current hardware can show, in ring order: they stay in the ring beside
// the grid's choices.
std::vector<SvSize> keptModes(const XQAVisual *visual, bool judged)
{
    std::vector<SvSize> kept;
    for (SvSize s : video.read.ring) {
        if (svfind(SV_RESOLUTIONS, s) >= 0)
            continue;
        if (!judged || svcanshow(currentBoard(), visual, currentMonitor(), s.width, s.height))
            kept.push_back(s);
    }
    return kept;
}

// Whether the grid judged anything: a colour count is chosen.
int chosenColor() { return firstChosen(SV_COLORS); }

const XQAVisual *chosenVisual()
{
    const int c = chosenColor();
    return c < 0 ? nullptr : xqaVisualFor(currentBoard(), video.entries[static_cast<size_t>(c)].colorCount);
}

std::vector<SvSize> ringSizes(ModeRec *head)
{
    std::vector<SvSize> sizes;
    svforeachmode(head, [&sizes](const ModeRec &m) { sizes.push_back({m.width, m.height}); });
    return sizes;
}

std::vector<SvSize> asSet(std::vector<SvSize> sizes)
{
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

void showValues()
{
    cfg_items[CFG_COLORS] = video.colorText.c_str();
    cfg_items[CFG_RESOLUTIONS] = video.resolutionText.c_str();
    cfg_items[CFG_DESKTOP] = video.desktopText.c_str();
}

void showRing(ModeRec *head)
{
    video.resolutionText.set("");
    for (SvSize s : ringSizes(head)) {
        if (!video.resolutionText.empty())
            video.resolutionText.append(", ");
        video.resolutionText.append(sizeText(s));
    }
    if (video.resolutionText.empty())
        video.resolutionText.set("<illegal>");
}

// The value texts of the screen as it is, without judging it: the ring in
// its own order, the desktop and the colour count by their grid labels
// where the grid has them.
void showScreen(const ScreenRec &screen)
{
    showRing(screen.modes);
    if (screen.desktopWidth == 0)
        video.desktopText.set(item[VIDEO_DISABLED].label);
    else
        video.desktopText.set(sizeText({screen.desktopWidth, screen.desktopHeight}));

    video.colorText.set(std::to_string(screen.numberOfColors) + " colors");
    for (int c = VIDEO_FIRST_COLOR; c <= VIDEO_LAST_COLOR; ++c)
        if (item[c].colorCount == screen.numberOfColors)
            video.colorText.set(item[c].label);

    cvisual = xqaVisualFor(currentBoard(), screen.numberOfColors);
    showValues();
}

// The sizes of the ring as read that the current hardware cannot show: a
// grid entry it made unavailable, or a mode without one that it cannot
// time.
std::vector<SvSize> unshowable()
{
    std::vector<SvSize> out;
    if (chosenColor() < 0)
        return out;
    const XQAVisual *visual = chosenVisual();
    for (SvSize s : asSet(video.read.ring)) {
        const int e = svfind(SV_RESOLUTIONS, s);
        const bool gone = e >= 0 ? video.entries[static_cast<size_t>(e)].state == SV_UNAVAILABLE
                                 : !svcanshow(currentBoard(), visual, currentMonitor(), s.width, s.height);
        if (gone)
            out.push_back(s);
    }
    return out;
}

void tellDropped(const std::vector<SvSize> &dropped)
{
    if (dropped.empty())
        return;
    std::string list;
    for (SvSize s : dropped)
        list += (list.empty() ? "" : ", ") + sizeText(s);
    tmessagepopup(1, "@BENTER@B=continue", TKEY_ENTER, "DROPPED_MODES", list.c_str());
}

} // namespace

int svfind(int column, SvSize size, uint32_t colorCount)
{
    for (size_t i = 0; i < video.entries.size(); ++i) {
        const VideoEntry &e = video.entries[i];
        if (e.column == column && e.size == size && e.colorCount == colorCount)
            return static_cast<int>(i);
    }
    return -1;
}

bool svhasresolution()
{
    const ScreenRec *screen = sfirstscreen();
    return !screen || screen->modes;
}

bool svhardwareloaded()
{
    const auto loaded = [](const CatalogEntry &e) { return e.info || !e.path || !*e.path; };
    return loaded(cboard) && loaded(cmonitor);
}

const std::vector<VideoEntry> &svgrid() { return video.entries; }

bool svpanning() { return video.panning; }

bool svchoose(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= video.entries.size())
        return false;
    VideoEntry &e = video.entries[static_cast<size_t>(index)];
    if (e.state == SV_UNAVAILABLE)
        return false;
    if (e.column == SV_RESOLUTIONS && video.panning) {
        e.state = e.state == SV_CHOSEN ? SV_AVAILABLE : SV_CHOSEN;
        return true;
    }
    for (VideoEntry &other : video.entries)
        if (other.column == e.column && other.state == SV_CHOSEN)
            other.state = SV_AVAILABLE;
    e.state = SV_CHOSEN;
    return true;
}

void svsetstate(int index, int state)
{
    if (index >= 0 && static_cast<size_t>(index) < video.entries.size())
        video.entries[static_cast<size_t>(index)].state = state;
}

void svreset()
{
    video.judged = false;
    video.judgedBoard = nullptr;
    video.judgedMonitor = nullptr;
    video.entries.clear();
}

void squeryvideo()
{
    ScreenRec *screen = sfirstscreen();
    video.read = Read{};
    if (screen) {
        video.read.ring = ringSizes(screen->modes);
        video.read.colors = screen->numberOfColors;
        video.read.hasDesktop = screen->desktopWidth != 0;
        video.read.desktop = {screen->desktopWidth, screen->desktopHeight};
    }
    video.entries.clear();
    video.fresh = true;
    svrecompute();

    const bool firstRun = !video.judged;
    const bool otherHardware = currentBoard() != video.judgedBoard || currentMonitor() != video.judgedMonitor;
    video.judged = true;
    video.judgedBoard = currentBoard();
    video.judgedMonitor = currentMonitor();
    if (!screen)
        return;
    if (firstRun || !svhardwareloaded()) {
        showScreen(*screen);
    } else if (otherHardware) {
        const std::vector<SvSize> dropped = unshowable();
        video.hardwareChanged = true;
        svupdatecfg();
        video.hardwareChanged = false;
        tellDropped(dropped);
    }
}

void svrecompute()
{
    const XQABoard *board = currentBoard();
    const VDIFHeader *monitor = currentMonitor();
    // The colour entries first: their choice decides the visual.
    if (video.entries.empty())
        rebuildGrid(nullptr, monitor);
    for (int c = VIDEO_FIRST_COLOR; c <= VIDEO_LAST_COLOR; ++c) {
        const int e = svfind(SV_COLORS, {}, item[c].colorCount);
        makeAvailable(video.entries[static_cast<size_t>(e)], xqaVisualFor(board, item[c].colorCount) != nullptr);
    }
    int color = chosenColor();
    if (color < 0) {
        const int c256 = svfind(SV_COLORS, {}, 256);
        if (video.entries[static_cast<size_t>(c256)].state == SV_AVAILABLE)
            color = c256;
        else {
            const Range r = columnRange(SV_COLORS);
            for (size_t i = r.begin; i < r.end && color < 0; ++i)
                if (video.entries[i].state == SV_AVAILABLE)
                    color = static_cast<int>(i);
        }
        if (color >= 0)
            video.entries[static_cast<size_t>(color)].state = SV_CHOSEN;
    }
    video.panning = false;
    // The loader binds the first visual of the colour count: it alone
    // decides what the other columns offer.
    const XQAVisual *visual =
        color < 0 ? nullptr : xqaVisualFor(board, video.entries[static_cast<size_t>(color)].colorCount);
    rebuildGrid(visual, monitor);
    video.fresh = false;
    if (!visual)
        return; // no colour count: the other columns stay as they were built

    const Range res = columnRange(SV_RESOLUTIONS);
    for (size_t i = res.begin; i < res.end; ++i) {
        VideoEntry &e = video.entries[i];
        makeAvailable(e, listHolds(visual->resolutions, visual->numResolutions, e.size) &&
                             svcanshow(board, visual, monitor, e.size.width, e.size.height));
    }
    chooseLargestIfNone(SV_RESOLUTIONS);

    const Range desk = columnRange(SV_DESKTOPS);
    for (size_t i = desk.begin; i < desk.end; ++i) {
        VideoEntry &e = video.entries[i];
        const bool isListed = e.size.width != 0 && listHolds(visual->desktops, visual->numDesktops, e.size);
        if (isListed)
            video.panning = true;
        makeAvailable(e, e.size.width == 0 || isListed);
    }
    chooseLargestIfNone(SV_DESKTOPS);

    if (!video.panning) {
        bool kept = false;
        for (size_t i = res.end; i > res.begin; --i)
            if (video.entries[i - 1].state == SV_CHOSEN) {
                if (kept)
                    video.entries[i - 1].state = SV_AVAILABLE;
                kept = true;
            }
    }
}

void svupdatecfg()
{
    ScreenRec *screen = sfirstscreen();
    if (!screen)
        return;
    if (!svhardwareloaded()) {
        // Nothing can be judged against a file that did not load: the
        // screen keeps what was read until other hardware is chosen.
        showScreen(*screen);
        return;
    }

    // The chosen resolutions and the modes the grid has no entry for that
    // the hardware can show.
    const bool judged = chosenColor() >= 0 && video.hardwareChanged;
    std::vector<SvSize> sizes = keptModes(chosenVisual(), judged);
    const Range res = columnRange(SV_RESOLUTIONS);
    for (size_t i = res.begin; i < res.end; ++i)
        if (video.entries[i].state == SV_CHOSEN)
            sizes.push_back(video.entries[i].size);

    if (asSet(sizes) != asSet(ringSizes(screen->modes))) {
        std::sort(sizes.begin(), sizes.end(), [](SvSize a, SvSize b) { return b < a; });
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        ModeRec *modes = svring(sizes, screen->modes);
        if (modes || sizes.empty()) {
            // The old ring may still be referred to: it is kept, not released.
            skeep(screen->modes);
            screen->modes = modes;
        }
    }
    showRing(screen->modes);

    const int desktop = firstChosen(SV_DESKTOPS);
    if (desktop >= 0) {
        const VideoEntry &e = video.entries[static_cast<size_t>(desktop)];
        screen->desktopWidth = static_cast<int16_t>(e.size.width);
        screen->desktopHeight = static_cast<int16_t>(e.size.height);
        video.desktopText.set(e.label);
    }
    const int color = chosenColor();
    if (color >= 0) {
        const VideoEntry &e = video.entries[static_cast<size_t>(color)];
        screen->numberOfColors = e.colorCount;
        video.colorText.set(e.label);
    }
    cvisual = xqaVisualFor(currentBoard(), screen->numberOfColors);
    showValues();
}
