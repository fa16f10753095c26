// The screen's layers and the terminal's size: every page and widget on the
// screen can draw itself again, so that a change of size lays the screen out
// anew; while the terminal is too small a notice says so and the tool waits.
#include "stool.h"
#include "stool_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<const std::function<void()> *> g_layers;
unsigned long g_epoch;
void (*g_sizeEscape)() = nullptr;

bool fits() { return tcolums >= kScreenMinColumns && tlines >= kScreenMinLines; }

constexpr const char *kSizeMessage = "TERM_SIZE";
constexpr size_t kNoticeMax = 8191;

// The notice over a blank screen, centred and cut to it.
void drawNotice()
{
    // The module's own text stands in when the catalog lacks it.
    std::string text;
    stool::messageCopy(kSizeMessage, kNoticeMax, text);
    if (tformatok(text, tmessageargs(kSizeMessage)))
        text = stool::format(text.c_str(), kNoticeMax, tcolums, tlines, kScreenMinColumns,
                             kScreenMinLines);
    int w = 0, rows = 0;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        w = std::max(w, stool::visibleWidth(std::string_view(text).substr(start, nl - start)));
        ++rows;
    }
    tfill(0, ' ', 0, 0, tcolums, tlines);
    const int x = std::max((tcolums - w) / 2, 0), y = std::max((tlines - rows) / 2, 0);
    stool::drawMarkup(0, x, y, text, tcolums, tlines);
    trefresh(0);
    tcursor(x, y);
}

// Waits until the terminal is large enough; true when Escape was pressed
// meanwhile, the one key taken, which ends the wait at once when asked to.
bool waitForSize(bool escapeEnds = false)
{
    bool escape = false;
    while (!fits()) {
        drawNotice();
        const int key = tgetc();
        if (key == TKEY_ESCAPE && escapeEnds)
            return true;
        if (key == TKEY_ESCAPE)
            escape = true;
        else if (key == TKEY_REDRAW)
            trefresh(1);
        else if (key != TKEY_RESIZE && key != TKEY_CLICK)
            tbeep();
    }
    return escape;
}

// After a change of size: the layers drawn for it, the notice first while
// it is too small, and then the Escape given meanwhile.
void takeNewSize()
{
    ++g_epoch;
    const bool escape = !fits() && waitForSize();
    trelayout();
    trefresh(0);
    if (escape && g_sizeEscape)
        g_sizeEscape();
}

} // namespace

TLayer::TLayer(std::function<void()> draw) : draw_(std::move(draw)) { g_layers.push_back(&draw_); }

TLayer::~TLayer()
{
    auto at = std::find(g_layers.rbegin(), g_layers.rend(), &draw_);
    if (at != g_layers.rend())
        g_layers.erase(std::next(at).base());
}

void trelayout()
{
    if (!fits())
        return;
    tfill(0, ' ', 0, 0, tcolums, tlines);
    // Where a screen without layers leaves it; a layer puts it anew.
    tcursor(0, 0);
    // A layer may push or pop none while it draws; a copy keeps the walk safe.
    const std::vector<const std::function<void()> *> layers = g_layers;
    for (const std::function<void()> *draw : layers)
        (*draw)();
}

unsigned long tscreenepoch() { return g_epoch; }

void tonsizeescape(void (*action)()) { g_sizeEscape = action; }

int tsizewait()
{
    if (fits())
        return 0;
    ++g_epoch;
    if (waitForSize(true))
        return 1;
    trelayout();
    trefresh(0);
    return 0;
}

int tkey(bool clicks)
{
    for (;;) {
        const int key = tgetc();
        if (key == TKEY_RESIZE) {
            takeNewSize();
            continue;
        }
        if (key == TKEY_CLICK && !clicks)
            continue;
        return key;
    }
}
