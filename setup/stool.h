// The setup tool's drawing, message catalog and modal widgets, over the
// host's screen image (host/terminal.h). Drawing only writes the image and
// marks each written cell changed; nothing shows until trefresh.
#ifndef LUMENIX_SETUP_STOOL_H
#define LUMENIX_SETUP_STOOL_H

#include <cstdarg>
#include <functional>
#include <string_view>

#include "../host/terminal.h"

// Ending keys of the widgets.
inline constexpr int kKeyEscape = TKEY_ESCAPE;
inline constexpr int kKeyEnter = TKEY_ENTER;

// A saved screen region: its rectangle, then its w x h characters and its
// w x h attributes, row by row, in the same allocation.
struct TRegion {
    int x, y, w, h;
};

// --- Drawing. Rectangles are cut to the screen; nothing is drawn outside it.

// Every cell of the w x h rectangle at (x, y) gets ch and attr.
void tfill(int attr, int ch, int x, int y, int w, int h);
// n horizontal line-graphics cells from (x, y) to the right.
void thline(int attr, int x, int y, int n);
// n vertical line-graphics cells from (x, y) down.
void tvline(int attr, int x, int y, int n);
// A framed w x h box at (x, y); its interior is cleared when it has one.
void tbox(int attr, int x, int y, int w, int h);
// Formats with printf rules (at most 32767 characters) and draws with markup.
void tprintf(int attr, int x, int y, const char *format, ...) __attribute__((format(printf, 4, 5)));
void tvprintf(int attr, int x, int y, const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
// Draws text with markup, without formatting: percent signs show as they are.
void tdraw(int attr, int x, int y, std::string_view text);
// Formats a text and shows it centred on the status line, the row inverse.
void tstatus(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Copies the rectangle (cut to the screen); null when memory runs out.
TRegion *tsave(int x, int y, int w, int h);
// Writes a saved region back, every cell marked changed, and frees it;
// null does nothing. Does not refresh.
void trestore(TRegion *region);

// --- Message catalog.

// Finds the message name in the catalog: 1 with where its text starts and
// its length, 0 when there is no catalog, no such marker or no line after it.
int tmessage(const char *name, const char **text, int *length);
// Whether the module carries a text of its own for the message name: the
// popups that decide or report what happens to the user's files, and the
// help of their editors.
int tbuiltin(const char *name);
// As tmessage, but a message the catalog lacks (or every message, when
// there is no catalog) that the module carries (tbuiltin) is found in the
// module's own texts. The widgets look their messages up so.
int tmessagetext(const char *name, const char **text, int *length);
// Draws the message as tprintf would with it as the format and the
// arguments that follow; nothing when it is missing. A message whose
// conversions are not those its callers supply is drawn verbatim.
void tputm(int attr, int x, int y, const char *name, ...);

// The printf conversions a catalog message may hold, given the kinds of
// the arguments its callers supply in order ('s' a string, 'd' an int):
// "%%", and each conversion matching its argument, with flags, width and
// precision but no '*', positional or length modifiers. 1 when it may.
int tformatok(std::string_view message, std::string_view kinds);
// The kinds of arguments the callers of the message name supply.
std::string_view tmessageargs(const char *name);

// --- Layout. The pages and widgets on the screen, bottom to top, each of
// which can draw itself again for the screen's size of the moment; a page
// or widget holds its layer while it shows.

// The smallest screen the pages are laid out for.
inline constexpr int kScreenMinColumns = 80;
inline constexpr int kScreenMinLines = 25;

// A rectangle of cells.
struct TRect {
    int x, y, w, h;
};

// Puts draw on top of the layers until the layer goes. draw writes the
// screen image only (no refresh) and may place the cursor.
class TLayer {
public:
    explicit TLayer(std::function<void()> draw);
    ~TLayer();
    TLayer(const TLayer &) = delete;
    TLayer &operator=(const TLayer &) = delete;

private:
    std::function<void()> draw_;
};

// Clears the screen image and draws every layer, bottom first; nothing
// while the terminal is too small.
void trelayout();
// Waits for a key as tgetc does. A change of size is taken here: the layers
// are drawn anew for it, and while the terminal is smaller than the pages
// need, a notice waits ("TERM_SIZE"), taking Escape alone, whose action
// (tonsizeescape) runs once the size allows it. Clicks come back only when
// asked for; the wheel comes as Up and Down.
int tkey(bool clicks = false);
// The notice's wait when the terminal is too small now; 1 when Escape
// ended it, 0 once the terminal is large enough (or was).
int tsizewait();
// What an Escape during the notice's wait does: ends the tool at the start,
// opens the exit dialog later.
void tonsizeescape(void (*action)());
// Counts the changes of size; a region saved before the last one is stale,
// and trestore draws the layers instead of writing it back.
unsigned long tscreenepoch();

// --- Widgets. Each runs its own key loop; "?" shows the help topic.

// Shows text (length bytes, need not be NUL-terminated) full screen.
void tview(const char *topic, const char *text, int length);
// Shows the topic's help page (or "HELP_HELP") over the screen.
void thelp(const char *topic);
// A framed list box; Enter stores the cursor's entry in *value. "/" opens a
// search line: the cursor goes to the next entry holding the text (case
// aside), Enter or "n" finds the next, Escape closes it. A list longer than
// its box shows its position ("37/300") in the bottom frame; an entry too
// wide ends in "...".
int tscrollbox(const char *topic, int x, int y, int w, int h, int count,
               const char *const *entries, int *value);
// The same in a box that layout places anew for every size of the screen,
// its cursor starting on entry start while the entry *value stays the one
// shown in bold.
int tscrollbox(const char *topic, const std::function<TRect()> &layout, int count,
               const char *const *entries, int *value, int start);
// Edits buffer in a field of w cells; insertion stops at max characters.
// buffer has room for max + 1 bytes and for the text it holds; Enter
// stores the edited text there.
int teditln(const char *topic, int attr, int x, int y, int w, int max, char *buffer);
// A framed form of labelled values; Enter stores the cursor's row in *index.
int tselection(const char *topic, int x, int y, int w, int h, int count,
               const char *const *labels, const char *const *values, int *index);
int tselection(const char *topic, const std::function<TRect()> &layout, int count,
               const char *const *labels, const char *const *values, int *index);
// Draws the form as tselection shows it with the cursor on row index, for a
// page that has it on the screen while it does not run.
void tdrawselection(TRect box, int count, const char *const *labels, const char *const *values,
                    int index);
// A centred popup with the formatted message; waits for a key in mask (any
// key when mask is 0). 0 when the message is missing; Escape, as declined,
// when no terminal screen is open.
int tmessagepopup(int attr, const char *status, int mask, const char *name, ...);
// A centred popup with the message and an editor for buffer (as teditln).
// 0 when the message is missing; Escape when no terminal screen is open.
int teditpopup(const char *status, const char *topic, const char *name, int max, char *buffer);

// Help pages open inside help at most this deep; further "?" beeps.
inline constexpr int kHelpDepthMax = 256;

#endif
