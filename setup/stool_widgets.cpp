// The setup tool's modal widgets: text viewer, help, list box, line editor,
// form and popups. Each maps its keys to actions through its own table and
// handles the actions; keys it has no action for beep.
#include "stool.h"
#include "stool_text.h"

#include "config/xcfg_ascii.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

enum class Action {
    None, // not a key of this widget: beep
    Help,
    Redraw,
    Cancel,
    Accept,
    Down,
    Up,
    PageDown,
    PageUp,
    First,
    Last,
    Left,
    Right,
    EraseBack, // Backspace
    EraseHere, // Delete
    Type,      // a character 32 to 255 other than the help key
    Click,     // a mouse click at tmousex, tmousey
    Search,    // opens a list's search line
};

constexpr int kHelpKey = '?';
constexpr int kSearchKey = '/';
// Stands last in its tables so that keys with an entry of their own are found first.
constexpr int kCharacters = -1; // table entry standing for every typed character

struct KeyAction {
    int key;
    Action action;
};

// The bindings the widgets share, each stated once: every interactive
// widget takes help, redraw, leave and take; the ones over rows move a row
// and a page; every one but the popup goes to the first and the last.
constexpr KeyAction kCommonKeys[] = {
    {kHelpKey, Action::Help},
    {TKEY_REDRAW, Action::Redraw},
    {TKEY_ESCAPE, Action::Cancel},
    {TKEY_ENTER, Action::Accept},
};
constexpr KeyAction kRowKeys[] = {{TKEY_DOWN, Action::Down}, {TKEY_UP, Action::Up}};
constexpr KeyAction kPageKeys[] = {{TKEY_PGDN, Action::PageDown}, {TKEY_PGUP, Action::PageUp}};
constexpr KeyAction kEndKeys[] = {{TKEY_HOME, Action::First}, {TKEY_END, Action::Last}};

// A widget's table: the shared bindings it takes, then its own. The first
// match wins, so kCharacters goes last.
template <size_t... N> constexpr std::array<KeyAction, (N + ...)> keyTable(const KeyAction (&...parts)[N])
{
    std::array<KeyAction, (N + ...)> out{};
    size_t at = 0;
    ((std::copy(parts, parts + N, out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
    return out;
}

constexpr KeyAction kListOwnKeys[] = {
    {TKEY_BACKSPACE, Action::EraseBack},
    {TKEY_CLICK, Action::Click},
    {kSearchKey, Action::Search},
    {kCharacters, Action::Type},
};
constexpr KeyAction kEditorMoveKeys[] = {{TKEY_LEFT, Action::Left}, {TKEY_RIGHT, Action::Right}};
constexpr KeyAction kEditorOwnKeys[] = {
    {TKEY_BACKSPACE, Action::EraseBack},
    {TKEY_DELETE, Action::EraseHere},
    {kCharacters, Action::Type},
};
constexpr KeyAction kFormOwnKeys[] = {{TKEY_CLICK, Action::Click}};

constexpr auto kViewerKeys = keyTable(kCommonKeys, kRowKeys, kPageKeys, kEndKeys);
constexpr auto kListKeys = keyTable(kCommonKeys, kRowKeys, kPageKeys, kEndKeys, kListOwnKeys);
constexpr auto kEditorKeys = keyTable(kCommonKeys, kEditorMoveKeys, kEndKeys, kEditorOwnKeys);
constexpr auto kFormKeys = keyTable(kCommonKeys, kRowKeys, kEndKeys, kFormOwnKeys);

// The message popup's keys beyond its mask.
constexpr KeyAction kPopupKeys[] = {
    {TKEY_REDRAW, Action::Redraw},
};

// Leaving out the help key means that a question mark can be typed neither into the editor nor
// into a list search.
bool isCharacter(int key) { return key >= 32 && key <= 255 && key != kHelpKey; }

Action actionFor(std::span<const KeyAction> table, int key)
{
    for (const KeyAction &k : table)
        if (k.key == key || (k.key == kCharacters && isCharacter(key)))
            return k.action;
    return Action::None;
}

// The actions every interactive loop handles alike. False for the others.
bool commonAction(Action action, const char *topic)
{
    // Help and redraw need no drawing by the caller afterwards: thelp restores the screen it
    // covered, and trefresh(1) works from the image as it stands.
    switch (action) {
    case Action::Help: thelp(topic); return true;
    case Action::Redraw: trefresh(1); return true;
    case Action::None: tbeep(); return true;
    default: return false;
    }
}

constexpr const char *kHelpOnHelp = "HELP_HELP";
constexpr size_t kViewLineMax = 2047;
constexpr size_t kSearchMax = 2048;
constexpr size_t kQueryMax = 256;
constexpr size_t kPopupTextMax = 8191;
// Makes a popup at least 14 cells wide with its frame and margins, which leaves teditpopup a field
// of at least 6 cells unless the screen is narrower.
constexpr int kPopupInnerMin = 10;

// Scrolling window over count rows of which rows show: the position is
// clamped, the window follows it just far enough to show it.
void scrollWindow(int &position, int &top, int count, int rows)
{
    // With count 0 the upper bound is held at 0 instead of -1, so an empty list keeps its cursor
    // on the first row.
    position = std::clamp(position, 0, std::max(count - 1, 0));
    if (position < top)
        top = position;
    else if (position >= top + rows - 1)
        top = std::max(position - rows + 1, 0);
}

// One row of a widget: the cells cleared in attr, then the text with markup
// cut at the row's end.
void drawRow(int attr, int x, int y, int w, std::string_view text)
{
    // Clearing first removes what a longer text left behind. The bottom limit of y + 1 keeps a
    // newline in the text from running into the next row, and x + w keeps the text off the frame.
    tfill(attr, ' ', x, y, w, 1);
    stool::drawMarkup(attr, x, y, text, x + w, y + 1);
}

std::string_view textOf(const char *s) { return s ? std::string_view(s) : std::string_view(); }

// The mark that ends a text cut to fit.
constexpr std::string_view kCutMark = "...";

// A text in the w cells from (x, y) in attr; one wider ends in the mark.
void drawFitted(int attr, int x, int y, int w, std::string_view text)
{
    const int mark = static_cast<int>(kCutMark.size());
    if (w > mark && stool::visibleWidth(text) > w) {
        stool::drawMarkup(attr, x, y, text, x + w - mark, y + 1);
        tdraw(attr, x + w - mark, y, kCutMark);
    } else {
        stool::drawMarkup(attr, x, y, text, x + w, y + 1);
    }
}

// A row of a list: cleared, then its entry fitted.
void drawEntry(int attr, int x, int y, int w, std::string_view text)
{
    tfill(attr, ' ', x, y, w, 1);
    drawFitted(attr, x, y, w, text);
}

// Whether a click landed inside the rectangle; its row there.
bool clickIn(int x, int y, int w, int h, int &row)
{
    if (tmousex < x || tmousex >= x + w || tmousey < y || tmousey >= y + h)
        return false;
    row = tmousey - y;
    return true;
}

// Draws a text verbatim, markup characters included, at most w cells.
void drawPlain(int attr, int x, int y, int w, std::string_view text)
{
    for (int i = 0; i < w && i < static_cast<int>(text.size()); ++i)
        tfill(attr, static_cast<unsigned char>(text[static_cast<size_t>(i)]), x + i, y, 1, 1);
}

bool holds(std::string_view entry, std::string_view query)
{
    if (query.size() > entry.size())
        return false;
    for (size_t at = 0; at + query.size() <= entry.size(); ++at) {
        size_t k = 0;
        while (k < query.size() && xcfg::ascii::upper(entry[at + k]) == xcfg::ascii::upper(query[k]))
            ++k;
        if (k == query.size())
            return true;
    }
    return false;
}

// Help nesting: "?" inside help opens help on help, each level holding a
// saved screen and a viewer.
int g_helpDepth = 0;

// Tied to a scope so that the count goes down again however thelp returns. A copy would count down
// twice, hence no copying.
struct HelpLevel {
    HelpLevel() { ++g_helpDepth; }
    ~HelpLevel() { --g_helpDepth; }
    HelpLevel(const HelpLevel &) = delete;
    HelpLevel &operator=(const HelpLevel &) = delete;
};

// Where a popup of w x h cells stands: centred, and cut to the screen above
// the status line when it is larger.
struct Placement {
    int x, y, w, h;
};

Placement placePopup(int w, int h)
{
    // 30 x 7 on an 80 x 25 screen stands at column 25, row 9. The height is held to 24 there,
    // which starts at row 0 and ends just above the status line.
    w = std::min(w, tcolums);
    h = std::min(h, std::max(tlines - 1, 1));
    return {(tcolums - w) / 2, (tlines - h) / 2, w, h};
}

// The popup's size for a text: the widest of its newline-ended lines (not
// less than the minimum) and one row per newline, plus frame and margins.
void measurePopup(std::string_view text, int extraRows, int &w, int &h)
{
    // "Save failed\n" measures 11 cells and one newline, giving w = 15 and h = 4: two frame rows,
    // the text and a blank row. Text after the last newline adds neither width nor a row.
    int inner = kPopupInnerMin, newlines = 0;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        inner = std::max(inner, stool::visibleWidth(text.substr(start, nl - start)));
        ++newlines;
    }
    w = inner + 4;
    h = newlines + 3 + extraRows;
}

// The screen under a popup, and the status line, until it goes.
class PopupSave {
public:
    // Must be built before anything of the popup or its status text is drawn, or it would save the
    // popup itself.
    explicit PopupSave(const Placement &p)
        : box_(tsave(p.x, p.y, p.w, p.h)), status_(tsave(0, tlines - 1, tcolums, 1))
    {
    }
    // Runs on every return from the popup. A region that could not be saved is null, which
    // trestore accepts; the refresh then shows what was put back.
    ~PopupSave()
    {
        trestore(box_);
        trestore(status_);
        trefresh(0);
    }
    PopupSave(const PopupSave &) = delete;
    PopupSave &operator=(const PopupSave &) = delete;

private:
    // Both regions are owned here, and trestore frees them.
    TRegion *box_;
    TRegion *status_;
};

} // namespace

void tview(const char *topic, const char *text, int length)
{
    struct Line {
        size_t start, length;
    };
    std::vector<Line> lines;
    std::string_view all = text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
    size_t start = 0;
    for (size_t nl; (nl = all.find('\n', start)) != std::string_view::npos; start = nl + 1)
        lines.push_back({start, nl - start});
    const int count = static_cast<int>(lines.size());
    auto rowsNow = [] { return std::max(tlines - 1, 1); };
    int rows = rowsNow();
    int current = 0, top = 0, drawnTop = -1;
    auto drawWindow = [&] {
        for (int j = 0; j < rows; ++j) {
            int i = top + j;
            std::string_view line;
            if (i < count)
                line = all.substr(lines[static_cast<size_t>(i)].start,
                                  std::min(lines[static_cast<size_t>(i)].length, kViewLineMax));
            drawRow(0, 0, j, tcolums, line);
        }
        drawnTop = top;
    };
    auto drawStatus = [] { tstatus("@B?@B=help @BRETURN@B=continue"); };
    TLayer layer([&] {
        rows = rowsNow();
        scrollWindow(current, top, count, rows);
        drawWindow();
        drawStatus();
        tcursor(0, current - top);
    });
    drawStatus();
    for (;;) {
        scrollWindow(current, top, count, rows);
        // Moving inside the window only moves the cursor.
        if (top != drawnTop) {
            drawWindow();
            trefresh(0);
        }
        tcursor(0, current - top);
        Action action = actionFor(kViewerKeys, tkey());
        switch (action) {
        case Action::Down: ++current; break;
        case Action::Up: --current; break;
        case Action::PageDown: current += rows - 1; break;
        case Action::PageUp: current -= rows - 1; break;
        case Action::First: current = 0; break;
        case Action::Last: current = count - 1; break;
        case Action::Accept:
        case Action::Cancel: return;
        default: commonAction(action, topic); break;
        }
    }
}

void thelp(const char *topic)
{
    if (g_helpDepth >= kHelpDepthMax) {
        tbeep();
        return;
    }
    const char *text = nullptr;
    int length = 0;
    if (!tmessagetext(topic, &text, &length) && !tmessagetext(kHelpOnHelp, &text, &length))
        return;
    HelpLevel level;
    // The viewer gets a copy: the catalog text is not NUL-terminated.
    std::string page(text, static_cast<size_t>(length));
    TRegion *screen = tsave(0, 0, tcolums, tlines);
    tview(kHelpOnHelp, page.data(), static_cast<int>(page.size()));
    if (screen) {
        trestore(screen);
        trefresh(0);
    }
}

int tscrollbox(const char *topic, int x, int y, int w, int h, int count,
               const char *const *entries, int *value)
{
    return tscrollbox(topic, [=] { return TRect{x, y, w, h}; }, count, entries, value,
                      value ? *value : -1);
}

namespace {

// The search line of a list box: typing its text, then finding the next.
struct Search {
    bool open = false;
    bool typing = false;
    std::string query;
    int origin = 0; // where the cursor stood when the line opened
};

} // namespace

int tscrollbox(const char *topic, const std::function<TRect()> &layout, int count,
               const char *const *entries, int *value, int start)
{
    count = entries ? std::max(count, 0) : 0;
    TRect box = layout();
    int rows = std::max(box.h - 2, 1);
    const int marked = value ? *value : -1;
    int current = start, top = 0;
    std::string prefix;
    Search search;
    auto matches = [&](int i) {
        std::string_view entry = textOf(entries[i]);
        if (entry.size() < prefix.size())
            return false;
        for (size_t k = 0; k < prefix.size(); ++k)
            if (xcfg::ascii::upper(entry[k]) != prefix[k])
                return false;
        return true;
    };
    // The first entry from `from` on, round the end, holding the query.
    auto find = [&](int from) {
        for (int n = 0; n < count; ++n) {
            int i = ((from + n) % count + count) % count;
            if (holds(textOf(entries[i]), search.query))
                return i;
        }
        return -1;
    };
    auto drawStatus = [&] {
        if (!search.open) {
            tstatus("@B?@B=help @BENTER@B=accept @BESC@B=cancel");
            return;
        }
        const int row = tlines - 1;
        tfill(TATTR_INVERSE, ' ', 0, row, tcolums, 1);
        tdraw(TATTR_INVERSE, 0, row, "/");
        const int room = std::max(tcolums - 40, 1);
        std::string_view q = search.query;
        if (static_cast<int>(q.size()) > room)
            q.remove_prefix(q.size() - static_cast<size_t>(room));
        drawPlain(TATTR_INVERSE, 1, row, room, q);
        tdraw(TATTR_INVERSE, tcolums - 38, row,
              search.typing ? "@BENTER@B=done @BESC@B=close"
                            : "@BENTER@B/@Bn@B=next @B/@B=new @BESC@B=close");
    };
    auto placeCursor = [&] {
        if (search.open && search.typing)
            tcursor(1 + std::min(static_cast<int>(search.query.size()), std::max(tcolums - 40, 1)),
                    tlines - 1);
        else
            tcursor(box.x + 1, box.y + 1 + current - top);
    };
    auto drawRows = [&] {
        scrollWindow(current, top, count, rows);
        for (int r = 0; r < box.h - 2; ++r) {
            int i = top + r;
            int attr = 0;
            if (i < count)
                attr = (i == current ? TATTR_INVERSE : 0) | (i == marked ? TATTR_BOLD : 0);
            drawEntry(attr, box.x + 1, box.y + 1 + r, box.w - 2,
                      i < count ? textOf(entries[i]) : std::string_view());
        }
        // Where the cursor is, on a list longer than its box, in the bottom
        // frame (drawn again under it, as the mark's width changes).
        if (count > rows && box.w > 4) {
            char mark[32];
            int n = std::snprintf(mark, sizeof mark, "%d/%d", current + 1, count);
            thline(0, box.x + 1, box.y + box.h - 1, box.w - 2);
            if (n > 0 && n <= box.w - 4)
                tdraw(0, box.x + box.w - 2 - n, box.y + box.h - 1, mark);
        }
    };
    auto drawFrame = [&] {
        tbox(0, box.x, box.y, box.w, box.h);
        drawStatus();
    };
    TLayer layer([&] {
        box = layout();
        rows = std::max(box.h - 2, 1);
        drawFrame();
        drawRows();
        placeCursor();
    });
    drawFrame();
    auto closeSearch = [&] {
        search = Search();
        drawStatus();
    };
    for (;;) {
        if (!prefix.empty())
            for (int i = 0; i < count; ++i)
                if (matches(i)) {
                    current = i;
                    break;
                }
        drawRows();
        trefresh(0);
        placeCursor();
        int key = tkey(true);
        if (search.open) {
            // The line takes its own keys; any other closes it and is the
            // list's as usual.
            if (key == TKEY_ESCAPE) {
                closeSearch();
                continue;
            }
            if (search.typing && isCharacter(key)) {
                if (search.query.size() < kQueryMax)
                    search.query += static_cast<char>(key);
                int found = find(search.origin);
                if (found >= 0)
                    current = found;
                else
                    tbeep();
                drawStatus();
                continue;
            }
            if (search.typing && key == TKEY_BACKSPACE) {
                if (!search.query.empty())
                    search.query.pop_back();
                int found = search.query.empty() ? search.origin : find(search.origin);
                if (found >= 0)
                    current = found;
                drawStatus();
                continue;
            }
            if (search.typing && key == TKEY_ENTER) {
                if (search.query.empty()) {
                    closeSearch();
                    continue;
                }
                search.typing = false;
                if (find(current) < 0)
                    tbeep();
                drawStatus();
                continue;
            }
            if (!search.typing && (key == TKEY_ENTER || key == 'n')) {
                int found = count > 0 ? find(current + 1) : -1;
                if (found >= 0)
                    current = found;
                else
                    tbeep();
                continue;
            }
            if (key != kHelpKey && key != TKEY_REDRAW && key != kSearchKey)
                closeSearch();
        }
        Action action = actionFor(kListKeys, key);
        switch (action) {
        case Action::Down: ++current; prefix.clear(); break;
        case Action::Up: --current; prefix.clear(); break;
        case Action::PageDown: current += rows - 1; prefix.clear(); break;
        case Action::PageUp: current -= rows - 1; prefix.clear(); break;
        case Action::First: current = 0; prefix.clear(); break;
        case Action::Last: current = count - 1; prefix.clear(); break;
        case Action::EraseBack:
            if (!prefix.empty())
                prefix.pop_back();
            break;
        case Action::Type:
            if (prefix.size() < kSearchMax)
                prefix += xcfg::ascii::upper(static_cast<char>(key));
            break;
        case Action::Search:
            prefix.clear();
            search = Search();
            search.open = search.typing = true;
            search.origin = std::clamp(current, 0, std::max(count - 1, 0));
            drawStatus();
            break;
        case Action::Click: {
            int row = 0;
            if (!clickIn(box.x + 1, box.y + 1, box.w - 2, box.h - 2, row) || top + row >= count)
                break;
            prefix.clear();
            if (top + row != current) {
                current = top + row;
                break;
            }
            // A click on the entry under the cursor takes it.
            if (value)
                *value = current;
            return TKEY_ENTER;
        }
        case Action::Accept:
            // An empty list has no entry to hand back.
            if (count == 0) {
                tbeep();
                break;
            }
            if (value)
                *value = current;
            return TKEY_ENTER;
        case Action::Cancel: return TKEY_ESCAPE;
        default: commonAction(action, topic); break;
        }
    }
}

namespace {

int editLine(const char *topic, int attr, const std::function<TRect()> &layout, int max, char *buffer)
{
    // The whole current value, even one longer than max: nothing is cut
    // that the user did not delete.
    std::string text = buffer ? buffer : "";
    TRect field = layout();
    field.w = std::max(field.w, 1);
    max = std::max(max, 0);
    int cursor = static_cast<int>(text.size()), left = 0;
    auto draw = [&] {
        const int length = static_cast<int>(text.size());
        cursor = std::clamp(cursor, 0, length);
        if (cursor < left)
            left = cursor;
        else if (cursor - left >= field.w - 1)
            left = cursor - (field.w - 1);
        drawRow(attr, field.x, field.y, field.w, std::string_view(text).substr(static_cast<size_t>(left)));
    };
    TLayer layer([&] {
        field = layout();
        field.w = std::max(field.w, 1);
        draw();
        tcursor(field.x + cursor - left, field.y);
    });
    for (;;) {
        const int length = static_cast<int>(text.size());
        draw();
        trefresh(0);
        tcursor(field.x + cursor - left, field.y);
        int key = tkey();
        Action action = actionFor(kEditorKeys, key);
        switch (action) {
        case Action::Left: --cursor; break;
        case Action::Right: ++cursor; break;
        case Action::First: cursor = 0; break;
        case Action::Last: cursor = length; break;
        case Action::EraseBack:
            if (cursor > 0)
                text.erase(static_cast<size_t>(--cursor), 1);
            break;
        case Action::EraseHere:
            if (cursor < length)
                text.erase(static_cast<size_t>(cursor), 1);
            break;
        case Action::Type:
            if (length < max)
                text.insert(static_cast<size_t>(cursor++), 1, static_cast<char>(key));
            else
                tbeep();
            break;
        case Action::Accept:
            // At most as long as the value was or as max: it fits the buffer.
            if (buffer)
                std::memcpy(buffer, text.c_str(), text.size() + 1);
            return TKEY_ENTER;
        case Action::Cancel: return TKEY_ESCAPE;
        default: commonAction(action, topic); break;
        }
    }
}

// The form's rows, from the label column's width; values in inverse on the
// cursor's row. Gives the column the values start in.
int drawForm(TRect box, int count, const char *const *labels, const char *const *values, int current)
{
    count = std::max(count, 0);
    auto label = [&](int i) { return labels ? textOf(labels[i]) : std::string_view(); };
    auto value = [&](int i) { return values ? textOf(values[i]) : std::string_view(); };
    int labelWidth = 0;
    for (int i = 0; i < count; ++i)
        labelWidth = std::max(labelWidth, static_cast<int>(label(i).size()));
    const int valueX = box.x + 4 + labelWidth;
    const int valueMax = std::max(box.w - labelWidth - 6, 0);
    for (int i = 0; i < count && i < box.h - 2; ++i) {
        const int row = box.y + 1 + i;
        tfill(0, ' ', box.x + 1, row, box.w - 2, 1);
        std::string_view l = label(i);
        if (l.empty())
            continue;
        const int labelX = box.x + 2 + labelWidth - static_cast<int>(l.size());
        stool::drawMarkup(0, labelX, row, l, box.x + 2 + labelWidth, row + 1);
        tdraw(0, box.x + 2 + labelWidth, row, ":");
        const int attr = i == current ? TATTR_INVERSE : 0;
        std::string_view v = value(i);
        while (!v.empty() && v.back() == ' ')
            v.remove_suffix(1);
        if (static_cast<int>(v.size()) > valueMax) {
            drawFitted(attr, valueX, row, valueMax, v);
            continue;
        }
        stool::drawMarkup(attr, valueX, row, v, valueX + static_cast<int>(v.size()), row + 1);
    }
    return valueX;
}

} // namespace

int teditln(const char *topic, int attr, int x, int y, int w, int max, char *buffer)
{
    return editLine(topic, attr, [=] { return TRect{x, y, w, 1}; }, max, buffer);
}

void tdrawselection(TRect box, int count, const char *const *labels, const char *const *values,
                    int index)
{
    tbox(0, box.x, box.y, box.w, box.h);
    drawForm(box, count, labels, values, std::clamp(index, 0, std::max(count - 1, 0)));
}

int tselection(const char *topic, int x, int y, int w, int h, int count,
               const char *const *labels, const char *const *values, int *index)
{
    return tselection(topic, [=] { return TRect{x, y, w, h}; }, count, labels, values, index);
}

int tselection(const char *topic, const std::function<TRect()> &layout, int count,
               const char *const *labels, const char *const *values, int *index)
{
    count = std::max(count, 0);
    TRect box = layout();
    int current = index ? *index : 0;
    int valueX = box.x;
    TLayer layer([&] {
        box = layout();
        tbox(0, box.x, box.y, box.w, box.h);
        valueX = drawForm(box, count, labels, values, current);
        tcursor(valueX, box.y + 1 + current);
    });
    tbox(0, box.x, box.y, box.w, box.h);
    for (;;) {
        current = std::clamp(current, 0, std::max(count - 1, 0));
        valueX = drawForm(box, count, labels, values, current);
        trefresh(0);
        tcursor(valueX, box.y + 1 + current);
        Action action = actionFor(kFormKeys, tkey(true));
        switch (action) {
        case Action::Down: ++current; break;
        case Action::Up: --current; break;
        case Action::First: current = 0; break;
        case Action::Last: current = count - 1; break;
        case Action::Click: {
            int row = 0;
            if (!clickIn(box.x + 1, box.y + 1, box.w - 2, std::min(box.h - 2, count), row) ||
                !labels || textOf(labels[row]).empty())
                break;
            if (row != current) {
                current = row;
                break;
            }
            if (index)
                *index = current;
            return TKEY_ENTER;
        }
        case Action::Accept:
            if (count == 0) {
                tbeep();
                break;
            }
            if (index)
                *index = current;
            return TKEY_ENTER;
        case Action::Cancel: return TKEY_ESCAPE;
        default: commonAction(action, topic); break;
        }
    }
}

int tmessagepopup(int attr, const char *status, int mask, const char *name, ...)
{
    // Without a screen nothing can be shown or answered: the popup counts
    // as declined, so whatever it guards does not go ahead.
    if (!tchars)
        return TKEY_ESCAPE;
    std::string message;
    if (!stool::messageCopy(name, kPopupTextMax, message))
        return 0;
    // A message whose conversions its callers do not supply is shown as it is.
    if (tformatok(message, tmessageargs(name))) {
        va_list args;
        va_start(args, name);
        message = stool::vformat(message.c_str(), args, kPopupTextMax);
        va_end(args);
    }
    int w = 0, h = 0;
    measurePopup(message, 0, w, h);
    const std::string statusText = status ? status : "";
    auto draw = [&] {
        const Placement p = placePopup(w, h);
        tbox(attr, p.x, p.y, p.w, p.h);
        stool::drawMarkup(attr, p.x + 2, p.y + 1, message, p.x + p.w - 2, p.y + p.h - 1);
        tstatus("%s", statusText.c_str());
    };
    PopupSave save(placePopup(w, h));
    TLayer layer(draw);
    draw();
    trefresh(0);
    for (;;) {
        int key = tkey();
        if (actionFor(kPopupKeys, key) == Action::Redraw)
            trefresh(1);
        if (mask == 0 || (key & mask))
            return key;
        if (key != TKEY_REDRAW)
            tbeep();
    }
}

int teditpopup(const char *status, const char *topic, const char *name, int max, char *buffer)
{
    if (!tchars)
        return TKEY_ESCAPE;
    std::string message;
    if (!stool::messageCopy(name, kPopupTextMax, message))
        return 0;
    int w = 0, h = 0;
    measurePopup(message, 1, w, h);
    const std::string statusText = status ? status : "";
    auto draw = [&] {
        const Placement p = placePopup(w, h);
        tbox(TATTR_BOLD, p.x, p.y, p.w, p.h);
        stool::drawMarkup(0, p.x + 2, p.y + 1, message, p.x + p.w - 2, p.y + p.h - 2);
        tstatus("%s", statusText.c_str());
    };
    PopupSave save(placePopup(w, h));
    TLayer layer(draw);
    draw();
    trefresh(0);
    return editLine(topic, TATTR_INVERSE, [&] {
        const Placement p = placePopup(w, h);
        return TRect{p.x + 4, p.y + p.h - 2, p.w - 8, 1};
    }, max, buffer);
}
