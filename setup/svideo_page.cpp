// The video mode page: the grid of resolutions, desktops and colour counts
// with its markers, the columns that scroll when they hold more entries
// than rows, the cursor's moves past what cannot be chosen, and the
// choices made with Space.
#include <algorithm>
#include <string>

#include "setup/stool.h"
#include "setup/svideo.h"

namespace {

enum class Action { None, Choose, Up, Down, Left, Right, Help, Redraw, Accept, Cancel };

struct KeyAction {
    int key;
    Action action;
};

constexpr KeyAction kPageKeys[] = {
    {' ', Action::Choose},         {TKEY_UP, Action::Up},         {TKEY_DOWN, Action::Down},
    {TKEY_LEFT, Action::Left},     {TKEY_RIGHT, Action::Right},   {'?', Action::Help},
    {TKEY_REDRAW, Action::Redraw}, {TKEY_ENTER, Action::Accept},  {TKEY_ESCAPE, Action::Cancel},
};

Action actionFor(int key)
{
    for (const KeyAction &k : kPageKeys)
        if (k.key == key)
            return k.action;
    return Action::None;
}

// The marker drawn before each label, by state.
const char *marker(int s)
{
    switch (s) {
    case SV_UNAVAILABLE: return " -  ";
    case SV_CHOSEN: return "(@B*@B) ";
    default: return "( ) ";
    }
}

// The marks of a column that scrolls, in the row above and below its rows.
constexpr const char *kMoreAbove = "^ more";
constexpr const char *kMoreBelow = "v more";
constexpr int kMarkRowAbove = SV_FIRST_ROW - 1;
constexpr int kMarkRowBelow = SV_FIRST_ROW + SV_ROWS;
constexpr int kMarkWidth = 6;

// The width of a column's cells: up to the next column, or the screen's
// right edge.
int columnWidth(int column)
{
    return column + 1 < SV_COLUMNS ? svcolumnx[column + 1] - svcolumnx[column] : tcolums - svcolumnx[column];
}

// One column as the page shows it: its entries (a range of the grid) and
// the first one on the screen.
struct Column {
    int begin = 0, count = 0;
    int top = 0;
};

// The cursor by what it stands on, so that it finds its entry again after
// a recompute rebuilt the grid; pos is its place in the column.
struct Cursor {
    int column = SV_RESOLUTIONS;
    int pos = 0;
    SvSize size;
    uint32_t colors = 0;
};

class Page {
public:
    void layout()
    {
        for (int c = 0; c < SV_COLUMNS; ++c)
            columns_[c].count = 0;
        const std::vector<VideoEntry> &grid = svgrid();
        for (size_t i = 0; i < grid.size(); ++i) {
            Column &col = columns_[grid[i].column];
            if (col.count++ == 0)
                col.begin = static_cast<int>(i);
        }
        // The cursor's entry, or the one now at its place.
        const int found = svfind(cursor_.column, cursor_.size, cursor_.colors);
        const Column &col = columns_[cursor_.column];
        if (found >= 0)
            cursor_.pos = found - col.begin;
        else if (cursor_.pos >= col.count)
            cursor_.pos = col.count - 1;
        place(cursor_.column, cursor_.pos);
    }

    // Starts on the first available entry of a column, or its first. A
    // column longer than its rows opens scrolled to its largest choice, so
    // that what is chosen shows; the cursor starts there when it would
    // otherwise hide it.
    void start(int column)
    {
        layout();
        for (int c = 0; c < SV_COLUMNS; ++c) {
            const int chosen = lastChosen(c);
            if (c != column && chosen >= SV_ROWS)
                columns_[c].top = std::min(chosen - SV_ROWS + 1, columns_[c].count - SV_ROWS);
        }
        place(column, 0);
        const int found = firstAvailable(column, 0);
        if (found >= 0)
            place(column, found);
        const int chosen = lastChosen(column);
        if (chosen >= 0 && chosen >= columns_[column].top + SV_ROWS)
            place(column, chosen);
    }

    const VideoEntry &entry(int column, int pos) const
    {
        return svgrid()[static_cast<size_t>(columns_[column].begin + pos)];
    }
    bool available(int column, int pos) const { return entry(column, pos).state != SV_UNAVAILABLE; }
    int cursorIndex() const { return columns_[cursor_.column].begin + cursor_.pos; }

    void up() { along(-1); }
    void down() { along(1); }
    void left() { across((cursor_.column + SV_COLUMNS - 1) % SV_COLUMNS); }
    void right() { across((cursor_.column + 1) % SV_COLUMNS); }

    // Space: the entry becomes the only choice of its column, or, among the
    // resolutions while panning is set, is turned on or off.
    void choose()
    {
        if (!svchoose(cursorIndex()))
            tbeep();
    }

    // Keeps what the menu message drew where the scroll marks go.
    void saveMarkRows()
    {
        for (int c = 0; c < SV_COLUMNS; ++c)
            for (int r = 0; r < 2; ++r)
                saved_[c][r] = cells(svcolumnx[c], r == 0 ? kMarkRowAbove : kMarkRowBelow);
    }

    void draw() const
    {
        for (int c = 0; c < SV_COLUMNS; ++c) {
            const Column &col = columns_[c];
            const int x = svcolumnx[c];
            for (int row = 0; row < SV_ROWS; ++row) {
                const int pos = col.top + row;
                const int y = SV_FIRST_ROW + row;
                tfill(0, ' ', x, y, columnWidth(c), 1);
                if (pos >= col.count)
                    continue;
                // The entry under the cursor in reverse video, so that it
                // shows where the terminal's own cursor is hard to see.
                const int attr = c == cursor_.column && pos == cursor_.pos ? TATTR_INVERSE : 0;
                const VideoEntry &e = entry(c, pos);
                tdraw(attr, x, y, marker(e.state));
                tdraw(attr, x + 4, y, e.label);
            }
            mark(c, 0, col.top > 0, kMoreAbove);
            mark(c, 1, col.top + SV_ROWS < col.count, kMoreBelow);
        }
    }

    void showCursor() const
    {
        tcursor(svcolumnx[cursor_.column] + 1, SV_FIRST_ROW + cursor_.pos - columns_[cursor_.column].top);
    }

private:
    struct Cells {
        std::string chars, attrs;
    };

    static bool inside(int x, int y, int w) { return y >= 0 && y < tlines && x >= 0 && x + w <= tcolums; }

    static Cells cells(int x, int y)
    {
        Cells saved;
        if (!tchars || !tattribs || !inside(x, y, kMarkWidth))
            return saved;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(tcolums) + static_cast<size_t>(x);
        saved.chars.assign(reinterpret_cast<const char *>(tchars) + at, kMarkWidth);
        saved.attrs.assign(reinterpret_cast<const char *>(tattribs) + at, kMarkWidth);
        return saved;
    }

    // Draws a mark, or puts back what the message had there.
    void mark(int column, int which, bool on, const char *text) const
    {
        const int x = svcolumnx[column];
        const int y = which == 0 ? kMarkRowAbove : kMarkRowBelow;
        if (on) {
            tdraw(0, x, y, text);
            return;
        }
        const Cells &c = saved_[column][which];
        if (c.chars.size() != kMarkWidth || !inside(x, y, kMarkWidth))
            return;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(tcolums) + static_cast<size_t>(x);
        for (size_t i = 0; i < kMarkWidth; ++i) {
            const auto ch = static_cast<unsigned char>(c.chars[i]);
            const auto attr = static_cast<unsigned char>(static_cast<unsigned char>(c.attrs[i]) & ~TATTR_CHANGED);
            const unsigned char want = static_cast<unsigned char>(attr | TATTR_CHANGED);
            if (tchars[at + i] != ch || (tattribs[at + i] & ~TATTR_CHANGED) != attr) {
                tchars[at + i] = ch;
                tattribs[at + i] = want;
            }
        }
    }

    // Puts the cursor on an entry and scrolls its column to show it.
    void place(int column, int pos)
    {
        Column &col = columns_[column];
        cursor_.column = column;
        cursor_.pos = pos < 0 ? 0 : pos;
        if (col.count > 0) {
            const VideoEntry &e = entry(column, cursor_.pos);
            cursor_.size = e.size;
            cursor_.colors = e.colorCount;
        }
        if (cursor_.pos < col.top)
            col.top = cursor_.pos;
        if (cursor_.pos >= col.top + SV_ROWS)
            col.top = cursor_.pos - SV_ROWS + 1;
        const int maxTop = col.count > SV_ROWS ? col.count - SV_ROWS : 0;
        if (col.top > maxTop)
            col.top = maxTop;
    }

    // The last chosen entry of a column, its largest; -1 when it has none.
    int lastChosen(int column) const
    {
        for (int p = columns_[column].count - 1; p >= 0; --p)
            if (entry(column, p).state == SV_CHOSEN)
                return p;
        return -1;
    }

    // The first available entry of a column from pos on, downwards and
    // round, pos included; -1 when it has none.
    int firstAvailable(int column, int pos) const
    {
        const int n = columns_[column].count;
        for (int step = 0; step < n; ++step) {
            const int p = (pos + step) % n;
            if (available(column, p))
                return p;
        }
        return -1;
    }

    // Up or Down: the next available entry round the column; the cursor
    // stays when the walk comes back to it without one.
    void along(int direction)
    {
        const int n = columns_[cursor_.column].count;
        for (int step = 1; step < n; ++step) {
            const int p = ((cursor_.pos + direction * step) % n + n) % n;
            if (available(cursor_.column, p)) {
                place(cursor_.column, p);
                return;
            }
        }
    }

    // Left or Right: the entry on the same screen row of the neighbouring
    // column (its last one where that row is empty), or the first
    // available one below it; the cursor stays when that column has none.
    void across(int column)
    {
        const Column &to = columns_[column];
        if (to.count == 0)
            return;
        const int row = cursor_.pos - columns_[cursor_.column].top;
        int pos = to.top + row;
        if (pos >= to.count)
            pos = to.count - 1;
        const int found = firstAvailable(column, pos);
        if (found >= 0)
            place(column, found);
    }

    Column columns_[SV_COLUMNS];
    Cursor cursor_;
    Cells saved_[SV_COLUMNS][2];
};

} // namespace

int sselectvideo(int column)
{
    squeryvideo();
    auto drawPage = [] {
        tfill(0, ' ', 0, 0, tcolums, tlines);
        tputm(0, 0, 0, "VIDEO_MENU");
        tstatus("@B?@B=help @BENTER@B=accept @BESC@B=cancel");
    };
    drawPage();

    Page page;
    page.saveMarkRows();
    svrecompute();
    page.start(column == 2 ? SV_DESKTOPS : column == 3 ? SV_COLORS : SV_RESOLUTIONS);
    // A new terminal size blanks the screen: the page's text, the marks'
    // background and the grid are drawn again, the cursor where it was.
    TLayer layer([&] {
        drawPage();
        page.saveMarkRows();
        page.layout();
        page.draw();
        page.showCursor();
    });
    for (;;) {
        svrecompute();
        page.layout();
        page.draw();
        trefresh(0);
        page.showCursor();
        switch (actionFor(tkey())) {
        case Action::Choose: page.choose(); break;
        case Action::Up: page.up(); break;
        case Action::Down: page.down(); break;
        case Action::Left: page.left(); break;
        case Action::Right: page.right(); break;
        case Action::Help: thelp("VIDEO_HELP"); break;
        case Action::Redraw: trefresh(1); break;
        case Action::Accept: svupdatecfg(); return TKEY_ENTER;
        case Action::Cancel: return TKEY_ESCAPE;
        case Action::None: tbeep(); break;
        }
    }
}
