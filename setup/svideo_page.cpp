// The video mode page: the grid of resolutions, desktops and colour counts
// with its markers, the cursor's moves past what cannot be chosen, and the
// choices made with Space.
#include "setup/svideo.h"

#include "setup/stool.h"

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

bool available(int i) { return state[i] != SV_UNAVAILABLE; }

int upOf(int i) { return item[i].up; }
int downOf(int i) { return item[i].down; }

// The first available entry from `from` on along the links, `from` itself
// included; -1 when the links lead back to it without one. The links of a
// column form a circle, and the walk never takes more steps than the grid
// has entries.
int firstAvailable(int from, int (*link)(int))
{
    int i = from;
    for (int steps = 0; steps < VIDEO_ITEMS; ++steps) {
        if (available(i))
            return i;
        i = link(i);
        if (i == from)
            break;
    }
    return -1;
}

// Up or Down: the next available entry along the links, or the cursor's
// own entry when the walk comes back to it without one.
int moveAlong(int cursor, int (*link)(int))
{
    int found = firstAvailable(link(cursor), link);
    return found >= 0 ? found : cursor;
}

// Left or Right: the neighbour, or the first available entry below it in
// its column; the cursor stays when that column has none.
int moveAcross(int cursor, int neighbour)
{
    int found = firstAvailable(neighbour, downOf);
    return found >= 0 ? found : cursor;
}

// Space: the entry becomes the only choice of its column, or, among the
// resolutions while panning is set, is turned on or off.
void choose(int i)
{
    if (!available(i)) {
        tbeep();
        return;
    }
    const int column = svcolumn(i);
    if (column == 0 && panning) {
        state[i] = state[i] == SV_CHOSEN ? SV_AVAILABLE : SV_CHOSEN;
        return;
    }
    for (int j = 0; j < VIDEO_ITEMS; ++j)
        if (svcolumn(j) == column && state[j] == SV_CHOSEN)
            state[j] = SV_AVAILABLE;
    state[i] = SV_CHOSEN;
}

void drawGrid()
{
    for (int i = 0; i < VIDEO_ITEMS; ++i) {
        tdraw(0, item[i].x, item[i].y, marker(state[i]));
        tdraw(0, item[i].x + 4, item[i].y, item[i].label);
    }
}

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

    const int start = column == 2 ? VIDEO_FIRST_DESKTOP : column == 3 ? VIDEO_FIRST_COLOR : VIDEO_FIRST_RESOLUTION;
    int cursor = firstAvailable(start, downOf);
    if (cursor < 0)
        cursor = start;
    TLayer page([&] {
        drawPage();
        drawGrid();
        tcursor(item[cursor].x + 1, item[cursor].y);
    });
    for (;;) {
        svrecompute();
        drawGrid();
        trefresh(0);
        tcursor(item[cursor].x + 1, item[cursor].y);
        switch (actionFor(tkey())) {
        case Action::Choose: choose(cursor); break;
        case Action::Up: cursor = moveAlong(cursor, upOf); break;
        case Action::Down: cursor = moveAlong(cursor, downOf); break;
        case Action::Left: cursor = moveAcross(cursor, item[cursor].left); break;
        case Action::Right: cursor = moveAcross(cursor, item[cursor].right); break;
        case Action::Help: thelp("VIDEO_HELP"); break;
        case Action::Redraw: trefresh(1); break;
        case Action::Accept: svupdatecfg(); return TKEY_ENTER;
        case Action::Cancel: return TKEY_ESCAPE;
        case Action::None: tbeep(); break;
        }
    }
}
