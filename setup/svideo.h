// The video modes of the first screen: resolutions, virtual desktop and
// colour count as one grid in three columns, each entry unavailable,
// available or chosen, judged against the current board and monitor
// choice.
#ifndef LUMENIX_SETUP_SVIDEO_H
#define LUMENIX_SETUP_SVIDEO_H

#include <stdint.h>

#include <compare>
#include <vector>

#include "config/vdif.h"
#include "config/xqa.h"
#include "host/records.h"

// One entry of the fixed grid: where it is drawn, its label, its neighbour
// for each arrow key, and what it stands for (a colour count, or a size in
// pixels; "Disabled" is the desktop of size 0 x 0).
struct VideoItem {
    int x, y;
    const char *label;
    int left, right, up, down;
    uint32_t colorCount;
    int width, height;
};

enum {
    VIDEO_ITEMS = 22,
    VIDEO_FIRST_RESOLUTION = 0, // 0 .. 7 resolutions
    VIDEO_LAST_RESOLUTION = 7,
    VIDEO_FIRST_DESKTOP = 8,    // 8 .. 16 desktop sizes
    VIDEO_DISABLED = 16,        // no virtual desktop
    VIDEO_FIRST_COLOR = 17,     // 17 .. 21 colour counts
    VIDEO_256_COLORS = 18,
    VIDEO_LAST_COLOR = 21,
};

// The longest value text the main menu is given for colours, resolutions
// and desktop.
enum { VIDEO_TEXT_MAX = 2047 };

// The grid's columns, left to right.
enum { SV_RESOLUTIONS = 0, SV_DESKTOPS = 1, SV_COLORS = 2, SV_COLUMNS = 3 };

// The screen rows of the entries: a column with more entries than rows
// scrolls, with marks in the row above and the row below.
enum { SV_FIRST_ROW = 14, SV_ROWS = 9 };

// The fixed entries, always in the grid, in the order of their columns;
// x and y place them while no column holds other sizes. The up and down
// links circle within a column; left and right lead to the same row of
// the neighbouring column, or to its last entry where that row does not
// exist, the columns circling too. The page follows that rule itself
// (whatever the column holds), so the links here are what it gives for
// the fixed entries alone.
inline constexpr VideoItem item[VIDEO_ITEMS] = {
    {7, 14, "640x480", 17, 8, 7, 1, 0, 640, 480},
    {7, 15, "800x600", 18, 9, 0, 2, 0, 800, 600},
    {7, 16, "1024x768", 19, 10, 1, 3, 0, 1024, 768},
    {7, 17, "1152x900", 20, 11, 2, 4, 0, 1152, 900},
    {7, 18, "1280x1024", 21, 12, 3, 5, 0, 1280, 1024},
    {7, 19, "1600x1200", 21, 13, 4, 6, 0, 1600, 1200},
    {7, 20, "1920x1440", 21, 14, 5, 7, 0, 1920, 1440},
    {7, 21, "2048x2048", 21, 15, 6, 0, 0, 2048, 2048},
    {29, 14, "640x480", 0, 17, 16, 9, 0, 640, 480},
    {29, 15, "800x600", 1, 18, 8, 10, 0, 800, 600},
    {29, 16, "1024x768", 2, 19, 9, 11, 0, 1024, 768},
    {29, 17, "1152x900", 3, 20, 10, 12, 0, 1152, 900},
    {29, 18, "1280x1024", 4, 21, 11, 13, 0, 1280, 1024},
    {29, 19, "1600x1200", 5, 21, 12, 14, 0, 1600, 1200},
    {29, 20, "1920x1440", 6, 21, 13, 15, 0, 1920, 1440},
    {29, 21, "2048x2048", 7, 21, 14, 16, 0, 2048, 2048},
    {29, 22, "Disabled", 7, 21, 15, 8, 0, 0, 0},
    {50, 14, "16 colors", 8, 0, 21, 18, 16, 0, 0},
    {50, 15, "256 colors", 9, 1, 17, 19, 256, 0, 0},
    {50, 16, "32768 colors", 10, 2, 18, 20, 32768, 0, 0},
    {50, 17, "65536 colors", 11, 3, 19, 21, 65536, 0, 0},
    {50, 18, "16 million colors", 12, 4, 20, 17, 16777216, 0, 0},
};

// Which column entry i of item belongs to.
constexpr int svcolumn(int i)
{
    return i < VIDEO_FIRST_DESKTOP ? SV_RESOLUTIONS : i < VIDEO_FIRST_COLOR ? SV_DESKTOPS : SV_COLORS;
}

// The x of each column.
inline constexpr int svcolumnx[SV_COLUMNS] = {7, 29, 50};

// The states of the grid entries.
enum { SV_UNAVAILABLE = -1, SV_AVAILABLE = 0, SV_CHOSEN = 1 };

// A size in pixels, ordered by width, then height: the order of the
// columns, which also decides which of two sizes is the larger.
struct SvSize {
    int width = 0, height = 0;
    friend auto operator<=>(const SvSize &, const SvSize &) = default;
};

// One entry of the grid as it stands: the fixed entries, and every other
// size that the visual of the chosen colour count lists (a resolution only
// when the monitor has a timing of it).
struct VideoEntry {
    int column;
    SvSize size;         // a resolution or desktop; 0 x 0 for "Disabled"
    uint32_t colorCount; // a colour entry's count, else 0
    char label[24];
    int state;
    int fixed;           // its index in item, or -1
};

// The grid: the resolutions, then the desktops ("Disabled" last), then the
// colour counts, each column ordered by size. At most one colour and one
// desktop entry is chosen; several resolutions only while svpanning().
// Rebuilt by every svrecompute, entries of the same column and size (or
// count) keeping their states; the reference holds for the whole run.
const std::vector<VideoEntry> &svgrid();
// Whether the visual of the chosen colour count lists a desktop size, so
// that a desktop larger than the display is possible.
bool svpanning();
// The page's Space on grid entry index: the entry becomes the only choice
// of its column, or, among the resolutions while panning, is turned on or
// off. False, changing nothing, for an unavailable entry or no entry.
bool svchoose(int index);
// Sets the state of grid entry index as given, without the rules of
// svchoose (the next svrecompute or svupdatecfg takes it as it stands);
// nothing for no entry.
void svsetstate(int index, int state);
// The current board's first visual of the first screen's colour count, or
// null. The visual page works on its colour model.
extern const XQAVisual *cvisual;

// The index in svgrid() of the entry of column and size (or colour
// count), or -1.
int svfind(int column, SvSize size, uint32_t colorCount = 0);

// The first screen of ddxInfo, the one the tool shows and changes; null
// when the configuration has none.
ScreenRec *sfirstscreen();

// Builds the states from the first screen's modes, desktop and colour
// count and checks them against the current board and monitor. Its first
// run sets the value texts and cvisual from the screen as it was read and
// leaves the screen untouched; a later run writes the states back
// (svupdatecfg) only when the current board or monitor differs from the one
// the run before it judged, so a choice of other hardware takes effect and
// nothing else changes the screen. Sizes of the ring that such a change
// made unshowable are named in the popup DROPPED_MODES.
void squeryvideo();
// Availability of every entry under the current board and monitor, and the
// default choice of each kind that has none.
void svrecompute();
// Writes the choices into the first screen (mode ring, desktop, colour
// count), sets cvisual and main-menu values 2, 3 and 4. The ring holds the
// chosen resolutions and the modes of the ring that the grid has no entry
// for (after a change of board or monitor only those the hardware can
// show: squeryvideo judges them then); it keeps its order when that is
// the set of sizes it held, and is written largest first otherwise. With
// nothing chosen it is empty and Resolutions reads "<illegal>". While the
// configured board or monitor is not loaded the screen is left as read.
void svupdatecfg();
// Runs the video mode page: column 2 starts on the desktop column, 3 on the
// colour column, any other value on the resolutions. Enter writes the
// choices back (svupdatecfg) and is returned; Escape forgets them and is
// returned.
int sselectvideo(int column);

// A new mode ring of count sizes (width, height pairs), in order, each mode
// otherwise cleared; null when count is 0 or memory runs out.
ModeRec *svmakering(const uint16_t *sizes, int count);

// A new ring of the given sizes, in order, each mode otherwise cleared but
// for the name of a mode of the same size in the old ring; null when
// memory runs out or there are no sizes.
ModeRec *svring(const std::vector<SvSize> &sizes, ModeRec *old);

// Calls fn for every mode of a ring, from its head along next.
template <class Fn> void svforeachmode(ModeRec *head, Fn fn)
{
    ModeRec *mode = head;
    while (mode) {
        fn(*mode);
        mode = mode->next;
        if (mode == head)
            break;
    }
}

// Forgets what squeryvideo judged, so that its next run is a first run
// again (a tool that starts over, and tests).
void svreset();

// Whether the first screen has a mode to save: false when its ring is
// empty ("Exit with save" refuses then).
bool svhasresolution();

// Whether the current board and monitor are what the configuration names:
// false while either is a configured file that did not load, whose screen
// values are then kept as read.
bool svhardwareloaded();

// Whether the mode timing gives a width x height mode a timing of the
// monitor on the board with the visual, bound as the screen loader binds
// them, judged without per-byte clock or total.
bool svcanshow(const XQABoard *board, const XQAVisual *visual, const VDIFHeader *monitor, int width,
               int height);

// Every size the monitor has a timing of, in order, once each; the image
// is walked by its offsets and lengths and never read outside fileLength.
void svmonitorsizes(const VDIFHeader *monitor, std::vector<SvSize> &sizes);

#endif
