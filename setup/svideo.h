// The video modes of the first screen: resolutions, virtual desktop and
// colour count as one grid of 22 entries, each unavailable, available or
// chosen, judged against the current board and monitor choice.
#ifndef LUMENIX_SETUP_SVIDEO_H
#define LUMENIX_SETUP_SVIDEO_H

#include <stdint.h>

#include "config/vdif.h"
#include "config/xqa.h"
#include "host/records.h"

// One entry of the grid: where it is drawn, its label, its neighbour for
// each arrow key, and what it stands for (a colour count, or a size in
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

// The up and down links circle within a column; left and right lead to the
// same row of the neighbouring column, or to its last entry where that row
// does not exist, the columns circling too.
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

// Which column (0 resolutions, 1 desktops, 2 colours) entry i belongs to.
constexpr int svcolumn(int i)
{
    return i < VIDEO_FIRST_DESKTOP ? 0 : i < VIDEO_FIRST_COLOR ? 1 : 2;
}

namespace svideo_detail {
constexpr bool linksConsistent()
{
    for (int i = 0; i < VIDEO_ITEMS; ++i) {
        const VideoItem &e = item[i];
        const int links[] = {e.left, e.right, e.up, e.down};
        for (int n : links)
            if (n < 0 || n >= VIDEO_ITEMS)
                return false;
        if (item[e.down].up != i || item[e.up].down != i)
            return false;
        if (svcolumn(e.up) != svcolumn(i) || svcolumn(e.down) != svcolumn(i))
            return false;
        if (svcolumn(e.right) != (svcolumn(i) + 1) % 3 || svcolumn(e.left) != (svcolumn(i) + 2) % 3)
            return false;
    }
    return true;
}
} // namespace svideo_detail
static_assert(svideo_detail::linksConsistent(), "video grid links must circle within and across columns");

// The states of the grid entries.
enum { SV_UNAVAILABLE = -1, SV_AVAILABLE = 0, SV_CHOSEN = 1 };

// One state per entry of item. At most one colour and one desktop entry is
// chosen; several resolutions only while panning is set.
extern int state[VIDEO_ITEMS];
// Set while a visual of the chosen colour count lists a desktop size of the
// grid, so that a desktop larger than the display is possible.
extern int panning;
// The current board's first visual of the first screen's colour count, or
// null. The visual page works on its colour model.
extern const XQAVisual *cvisual;

// The first screen of ddxInfo, the one the tool shows and changes; null
// when the configuration has none.
ScreenRec *sfirstscreen();

// Builds the states from the first screen's modes, desktop and colour
// count and checks them against the current board and monitor. Its first
// run sets the value texts and cvisual from the screen as it was read and
// leaves the screen untouched; a later run writes the states back
// (svupdatecfg) only when the current board or monitor differs from the one
// the run before it judged, so a choice of other hardware takes effect and
// nothing else changes the screen.
void squeryvideo();
// Availability of every entry under the current board and monitor, and the
// default choice of each kind that has none.
void svrecompute();
// Writes the choices into the first screen (mode ring, desktop, colour
// count), sets cvisual and main-menu values 2, 3 and 4. Modes of the ring
// that no grid entry shows are kept after the grid's, in their order; when
// neither is left the ring stays as it was and Resolutions reads
// "<illegal>".
void svupdatecfg();
// Runs the video mode page: column 2 starts on the desktop column, 3 on the
// colour column, any other value on the resolutions. Enter writes the
// choices back (svupdatecfg) and is returned; Escape forgets them and is
// returned.
int sselectvideo(int column);

// A new mode ring of count sizes (width, height pairs), in order, each mode
// otherwise cleared; null when count is 0 or memory runs out.
ModeRec *svmakering(const uint16_t *sizes, int count);

// Forgets what squeryvideo judged, so that its next run is a first run
// again (a tool that starts over, and tests).
void svreset();

// Whether the monitor image has a timing of width x height that the board
// can drive in a visual whose pixel clock ceiling is maxPixelClock (kHz):
// the timing's limits block needs no sync on green or the board has it, an
// interlaced timing needs a board with interlace, and its pixel clock must
// not exceed the ceiling. The image is walked by its offsets and lengths
// and never read outside fileLength.
bool svmonitoroffers(const VDIFHeader *monitor, int width, int height, const XQABoard &board,
                     uint32_t maxPixelClock);

#endif
