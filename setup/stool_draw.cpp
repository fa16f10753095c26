// Screen drawing and the message catalog of the setup tool.
#include "stool.h"
#include "stool_builtin_catalog.h"
#include "stool_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Writes boxes, lines and marked-up text into the character and attribute arrays of the screen
// image, and looks messages up by name in a text catalog. Shapes are cut to the screen first and
// text is tested cell by cell, because the function that finally stores a cell checks nothing.
// Formatted text is expanded first and interpreted as markup afterwards. A saved region carries
// the epoch of its layout, which decides on restoring whether it is copied back or the layers are
// redrawn. tputm checks a catalog message against its callers' argument kinds before using it as a
// format.
constexpr unsigned char kChanged = TATTR_CHANGED;
constexpr unsigned char kGraphic = TATTR_GRAPHIC;

// Longest output of tprintf, of a status text, and of a message name.
constexpr size_t kPrintMax = 32767;
constexpr size_t kStatusMax = 2047;
// A longer name is not looked up at all; findMessage reports it as missing.
constexpr size_t kNameMax = 2043;
constexpr std::string_view kMarker = "@@@@";

// Half-open, so the width is x1 - x0, and a rectangle whose ends meet or cross has no cells.
struct Rect {
    int x0, y0, x1, y1; // x1, y1 exclusive
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The part of a rectangle that lies on the screen.
Rect onScreen(int x, int y, int w, int h)
{
    // The far edge is summed as long so that a large x plus w does not overflow int where long is
    // wider. With 80 columns, x = -3 and w = 10 give x0 = 0 and x1 = 7; a negative w gives x1 <=
    // x0, which is empty.
    auto clampTo = [](long v, int hi) { return static_cast<int>(std::clamp<long>(v, 0, hi)); };
    return {clampTo(x, tcolums), clampTo(y, tlines), clampTo(static_cast<long>(x) + w, tcolums),
            clampTo(static_cast<long>(y) + h, tlines)};
}

// Index into the row-by-row screen arrays. Nothing is checked here, so x and y must already lie on
// the screen: x = 80 on an 80-column screen would land on the next row.
inline size_t cell(int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(tcolums) + static_cast<size_t>(x); }

inline void put(int x, int y, unsigned char ch, unsigned char attr)
{
    size_t i = cell(x, y);
    tchars[i] = ch;
    tattribs[i] = attr;
}

void fillRect(Rect r, unsigned char ch, unsigned char attr)
{
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            put(x, y, ch, attr);
}

// Every write carries the changed bit; without it the refresh would not know that the cell
// differs.
inline unsigned char marked(int attr) { return static_cast<unsigned char>(attr | kChanged); }
inline unsigned char markedGraphic(int attr) { return static_cast<unsigned char>(attr | kChanged | kGraphic); }

bool isMarkup(char c) { return c == 'B' || c == 'I' || c == 'N' || c == 'S'; }

// A character drawn in line-graphics mode.
unsigned char graphicFor(char c)
{
    switch (c) {
    case 'L': return TGRAPH_TOPLEFT;
    case 'l': return TGRAPH_BOTTOMLEFT;
    case 'R': return TGRAPH_TOPRIGHT;
    case 'r': return TGRAPH_BOTTOMRIGHT;
    case '|': return TGRAPH_VERTICAL;
    // Any other character, a space included, becomes a horizontal line in graphics mode.
    default: return TGRAPH_HORIZONTAL;
    }
}

// Kinds of arguments the callers of each formatted message supply.
struct MessageArgs {
    std::string_view name;
    std::string_view kinds;
};

// The kinds stand in the order of the arguments at the call, so a changed call needs its entry
// changed too. A message not listed here has no kinds, and then tformatok accepts no conversion in
// it but "%%".
constexpr MessageArgs kMessageArgs[] = {
    {"SAVE_ERROR", "ss"},
    {"SAVE_CHANGES", "s"},
    {"SAVE_NEW", "s"},
    {"EDIT_ERROR", "s"},
    {"READ_WARNING", "ds"},
    {"DROPPED_MODES", "s"},
    {"BOARD_WARNING", "d"},
    {"XQUEUE_ERROR", "s"},
    {"XQUEUE_WARNING", "s"},
    {"TERM_SIZE", "dddd"},
};

} // namespace

namespace stool {

// Kept in front of a saved region: the layout it was saved from.
struct alignas(alignof(TRegion)) RegionHead {
    unsigned long epoch;
};

// Rows above the screen and columns outside it are still walked, only not stored, so that markup
// switched there holds for the cells that do show. The walk stops at the first row at or below
// bottom.
void drawMarkup(int attr, int x, int y, std::string_view text, int right, int bottom)
{
    right = std::min(right, tcolums);
    bottom = std::min(bottom, tlines);
    unsigned char current = marked(attr & 0xFF);
    int col = x, row = y;
    auto inside = [&](int c) { return c >= 0 && c < right && row >= 0; };
    for (size_t i = 0; i < text.size() && row < bottom; ++i) {
        char c = text[i];
        if (c == '\n') {
            ++row;
            col = x;
        } else if (c == '\t') {
            // Already past the right edge, so the column is left alone until a newline brings it
            // back to x.
            if (col >= right)
                continue;
            // Tab stops are counted from screen column 0, not from x: column 3 goes to 8, and
            // column 8 to 16. A column left of the screen goes to 0.
            int next = col >= 0 ? (col / 8 + 1) * 8 : 0;
            for (; col < next && col < right; ++col)
                if (inside(col))
                    put(col, row, ' ', static_cast<unsigned char>(current & ~kGraphic));
            // Set even when the loop stopped at right, so that the text after the tab stays out of
            // sight too.
            col = next;
        } else if (c == '@' && i + 1 < text.size() && isMarkup(text[i + 1])) {
            // The increment consumes the letter, so a pair takes no cell. An @ before any other
            // character, or at the end of the text, falls to the branch below and is drawn.
            switch (text[++i]) {
            case 'B': current ^= TATTR_BOLD; break;
            case 'I': current ^= TATTR_INVERSE; break;
            // Ends bold and inverse only; graphics mode lasts until the next @S.
            case 'N': current &= static_cast<unsigned char>(~(TATTR_BOLD | TATTR_INVERSE)); break;
            default: current ^= kGraphic; break;
            }
        } else {
            if (inside(col)) {
                // A literal @ stays a character even in graphics mode, with the graphic bit off
                // for that cell.
                if (c != '@' && (current & kGraphic))
                    put(col, row, graphicFor(c), current);
                else
                    put(col, row, static_cast<unsigned char>(c), static_cast<unsigned char>(current & ~kGraphic));
            }
            // Advances for undrawn cells too: "abcd" at x = -2 shows "cd" from column 0.
            ++col;
        }
    }
}

// Must recognise the same pairs as drawMarkup, or centred text would shift: "@BHi@B" counts 2. A
// newline counts as one, so callers with several lines measure each separately.
int visibleWidth(std::string_view text)
{
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@' && i + 1 < text.size() && isMarkup(text[i + 1]))
            ++i;
        else
            ++width;
    }
    return width;
}

std::string vformat(const char *format, va_list args, size_t limit)
{
    char small[1024];
    va_list copy;
    // The first pass uses up the list it is given, and a text too long for the small buffer needs
    // a second pass over the same arguments.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n is the full length the text would have, even when it was cut. With n = 5000 and a limit of
    // 2047, len is 2047 and the string below gets 2048 bytes, the last for the terminating NUL
    // that resize then drops.
    size_t len = std::min(static_cast<size_t>(n), limit);
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, len);
    std::string out(len + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(len);
    return out;
}

std::string format(const char *format, size_t limit, ...)
{
    va_list args;
    va_start(args, limit);
    std::string out = vformat(format, args, limit);
    va_end(args);
    return out;
}

bool messageCopy(const char *name, size_t limit, std::string &out, bool builtin)
{
    const char *text = nullptr;
    int length = 0;
    // With builtin the module's own texts stand in for what the catalog lacks. When nothing is
    // found, out keeps what it held.
    if (!(builtin ? tmessagetext(name, &text, &length) : tmessage(name, &text, &length)))
        return false;
    out.assign(text, std::min(static_cast<size_t>(length), limit));
    return true;
}

} // namespace stool

void tfill(int attr, int ch, int x, int y, int w, int h)
{
    fillRect(onScreen(x, y, w, h), static_cast<unsigned char>(ch), marked(attr));
}

void thline(int attr, int x, int y, int n)
{
    fillRect(onScreen(x, y, n, 1), TGRAPH_HORIZONTAL, markedGraphic(attr));
}

void tvline(int attr, int x, int y, int n)
{
    fillRect(onScreen(x, y, 1, n), TGRAPH_VERTICAL, markedGraphic(attr));
}

void tbox(int attr, int x, int y, int w, int h)
{
    // The frame takes one cell on each side, so a 10 x 5 box has an 8 x 3 interior and a box 2
    // cells wide or high has none.
    if (w > 2 && h > 2)
        tfill(attr, ' ', x + 1, y + 1, w - 2, h - 2);
    if (w < 1 || h < 1)
        return;
    thline(attr, x + 1, y, w - 2);
    thline(attr, x + 1, y + h - 1, w - 2);
    tvline(attr, x, y + 1, h - 2);
    tvline(attr, x + w - 1, y + 1, h - 2);
    auto corner = [&](int cx, int cy, unsigned char code) {
        if (!onScreen(cx, cy, 1, 1).empty())
            put(cx, cy, code, markedGraphic(attr));
    };
    // The corners come last and each overwrites the one before where they coincide: a box one cell
    // wide ends up with the right-hand corners. put does not cut to the screen, hence the test in
    // the lambda.
    corner(x, y, TGRAPH_TOPLEFT);
    corner(x + w - 1, y, TGRAPH_TOPRIGHT);
    corner(x, y + h - 1, TGRAPH_BOTTOMLEFT);
    corner(x + w - 1, y + h - 1, TGRAPH_BOTTOMRIGHT);
}

void tdraw(int attr, int x, int y, std::string_view text)
{
    stool::drawMarkup(attr, x, y, text, tcolums, tlines);
}

void tvprintf(int attr, int x, int y, const char *format, va_list args)
{
    // Markup is read after formatting, so pairs inside an argument's text take effect as well.
    tdraw(attr, x, y, stool::vformat(format, args, kPrintMax));
}

void tprintf(int attr, int x, int y, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    tvprintf(attr, x, y, format, args);
    va_end(args);
}

void tstatus(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = stool::vformat(format, args, kStatusMax);
    va_end(args);
    int width = stool::visibleWidth(text);
    // Centred by visible width, since markup takes no cells: 11 cells on 80 columns get 34 spaces
    // before and 35 after. A text wider than the screen starts at column 0 and is cut at the
    // right.
    std::string line(width < tcolums ? static_cast<size_t>((tcolums - width) / 2) : 0, ' ');
    line += text;
    // Padded so that the whole row turns inverse, however wide the screen.
    int shown = stool::visibleWidth(line);
    if (shown < tcolums)
        line.append(static_cast<size_t>(tcolums - shown), ' ');
    stool::drawMarkup(TATTR_INVERSE, 0, tlines - 1, line, tcolums, tlines);
}

TRegion *tsave(int x, int y, int w, int h)
{
    Rect r = onScreen(x, y, w, h);
    // Ends that cross would turn into huge sizes in the unsigned subtraction below. An empty
    // rectangle still yields a region, with no cells, that is freed like any other.
    if (r.empty())
        r.x1 = r.x0, r.y1 = r.y0;
    const size_t cw = static_cast<size_t>(r.x1 - r.x0), ch = static_cast<size_t>(r.y1 - r.y0);
    // One allocation holds the head, the TRegion, the characters and then the attributes; a 10 x 5
    // region needs 100 bytes for its cells.
    void *block = std::malloc(sizeof(stool::RegionHead) + sizeof(TRegion) + 2 * cw * ch);
    if (!block)
        return nullptr;
    static_cast<stool::RegionHead *>(block)->epoch = tscreenepoch();
    // The caller gets a pointer past the head, not the start of the block, so a region must be
    // released through trestore and not by free.
    TRegion *region = reinterpret_cast<TRegion *>(static_cast<stool::RegionHead *>(block) + 1);
    *region = {r.x0, r.y0, static_cast<int>(cw), static_cast<int>(ch)};
    unsigned char *chars = reinterpret_cast<unsigned char *>(region + 1);
    unsigned char *attribs = chars + cw * ch;
    for (size_t row = 0; row < ch; ++row) {
        size_t from = cell(r.x0, r.y0 + static_cast<int>(row));
        std::memcpy(chars + row * cw, tchars + from, cw);
        std::memcpy(attribs + row * cw, tattribs + from, cw);
    }
    return region;
}

void trestore(TRegion *region)
{
    if (!region)
        return;
    stool::RegionHead *head = reinterpret_cast<stool::RegionHead *>(region) - 1;
    // Saved from a screen of another size: what lay there is drawn anew.
    if (head->epoch != tscreenepoch()) {
        // Nothing in the old copy is needed for the redraw, so it is freed before the layers run.
        std::free(head);
        trelayout();
        return;
    }
    const size_t cw = static_cast<size_t>(region->w), ch = static_cast<size_t>(region->h);
    const unsigned char *chars = reinterpret_cast<const unsigned char *>(region + 1);
    const unsigned char *attribs = chars + cw * ch;
    // The screen keeps the size it had when the region was saved.
    for (size_t row = 0; row < ch; ++row) {
        for (size_t col = 0; col < cw; ++col) {
            size_t i = row * cw + col;
            // The saved attributes may lack the changed bit, but the screen has shown something
            // else since, so each cell is marked again.
            put(region->x + static_cast<int>(col), region->y + static_cast<int>(row), chars[i],
                static_cast<unsigned char>(attribs[i] | kChanged));
        }
    }
    std::free(head);
}

namespace {

// The messages that decide or report what happens to the user's files,
// and the help of their editors: never missing, whatever the catalog.
constexpr std::string_view kBuiltinNames[] = {
    "SAVE_MENU",    "SAVE_HELP",     "SAVE_ERROR",   "SAVE_CONFIRM",  "SAVE_CHANGES",
    "SAVE_NEW",     "CHANGES_HELP",  "EDIT_ERROR",   "READ_WARNING",  "EXIT_HELP",
    "DROPPED_MODES", "NO_RESOLUTION", "TERM_SIZE",
};

// The lookup of a message in one catalog.
int findMessage(const char *catalogText, const char *name, const char **text, int *length)
{
    if (!catalogText || !name)
        return 0;
    size_t nameLength = std::strlen(name);
    if (nameLength > kNameMax)
        return 0;
    std::string_view catalog(catalogText);
    std::string marker(kMarker);
    marker += name;
    // Takes the first place where the marker and name occur; whatever else stands on that line is
    // skipped by the search for its newline.
    size_t at = catalog.find(marker);
    if (at == std::string_view::npos)
        return 0;
    size_t newline = catalog.find('\n', at + marker.size());
    if (newline == std::string_view::npos)
        return 0;
    size_t start = newline + 1;
    // The text runs to the next marker or the end of the catalog, its last newline included. In
    // "@@@@A\nhi\n@@@@B\n" message A starts at 6 and ends at 9, a length of 3.
    size_t end = catalog.find(kMarker, start);
    if (end == std::string_view::npos)
        end = catalog.size();
    // Points into the catalog itself: nothing is to be freed, and the text does not end in NUL at
    // its length, so callers must use both values.
    if (text)
        *text = catalogText + start;
    if (length)
        *length = static_cast<int>(std::min<size_t>(end - start, 0x7fffffff));
    return 1;
}

} // namespace

int tmessage(const char *name, const char **text, int *length)
{
    return findMessage(tcatalog, name, text, length);
}

int tbuiltin(const char *name)
{
    if (name)
        for (std::string_view builtin : kBuiltinNames)
            if (builtin == name)
                return 1;
    return 0;
}

int tmessagetext(const char *name, const char **text, int *length)
{
    if (tmessage(name, text, length))
        return 1;
    // The built-in catalog is the bundled one: its marker for the name is
    // the name's own (no name there is the beginning of another).
    return tbuiltin(name) && findMessage(kBuiltinCatalog, name, text, length);
}

std::string_view tmessageargs(const char *name)
{
    if (name)
        for (const MessageArgs &m : kMessageArgs)
            if (m.name == name)
                return m.kinds;
    return {};
}

// Walks the message as printf would, matching each conversion to the next kind: "%3d: %s" passes
// for "ds" and fails for "sd". Using fewer conversions than there are kinds is accepted, since
// printf ignores surplus arguments.
int tformatok(std::string_view message, std::string_view kinds)
{
    constexpr int kDigitsMax = 4; // widths and precisions up to 9999
    size_t arg = 0;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] != '%')
            continue;
        // A lone percent sign at the end is an incomplete conversion.
        if (++i >= message.size())
            return 0;
        if (message[i] == '%')
            continue;
        std::string_view flags;
        size_t flagStart = i;
        // strchr also finds the terminating NUL of its list, so a NUL character has to be excluded
        // separately, here and at the conversion below.
        while (i < message.size() && std::strchr("-+ #0", message[i]) && message[i] != '\0')
            ++i;
        flags = message.substr(flagStart, i - flagStart);
        auto digits = [&]() {
            int n = 0;
            while (i < message.size() && message[i] >= '0' && message[i] <= '9') {
                ++i;
                ++n;
            }
            return n;
        };
        // Bounds the padding a message can ask for: "%9999d" passes and "%10000d" does not.
        if (digits() > kDigitsMax)
            return 0;
        if (i < message.size() && message[i] == '.') {
            ++i;
            if (digits() > kDigitsMax)
                return 0;
        }
        // Either the conversion letter is missing or the callers supply no argument for it; printf
        // would then read one that was never passed.
        if (i >= message.size() || arg >= kinds.size())
            return 0;
        char conversion = message[i];
        char kind = kinds[arg++];
        if (conversion == 's') {
            // Of the flags only '-' goes with a string; '0' and '#' are undefined for %s.
            if (kind != 's' || flags.find_first_not_of('-') != std::string_view::npos)
                return 0;
        } else if (std::strchr("diuxXo", conversion) && conversion != '\0') {
            if (kind != 'd')
                return 0;
            bool alternate = flags.find('#') != std::string_view::npos;
            // '#' is defined for the hexadecimal and octal conversions but not for d, i or u.
            if (alternate && !std::strchr("xXo", conversion))
                return 0;
        } else {
            // Also where '*', length modifiers, %n and positional forms end: "%1$s" reads 1 as a
            // width and stops at the '$'.
            return 0;
        }
    }
    return 1;
}

void tputm(int attr, int x, int y, const char *name, ...)
{
    std::string message;
    if (!stool::messageCopy(name, std::string::npos, message, false))
        return;
    // Drawn as plain text instead, so no argument is read; percent signs show as they are while
    // markup still works.
    if (!tformatok(message, tmessageargs(name))) {
        tdraw(attr, x, y, message);
        return;
    }
    va_list args;
    va_start(args, name);
    // Checked above: only conversions the callers supply arguments for.
    tdraw(attr, x, y, stool::vformat(message.c_str(), args, kPrintMax));
    va_end(args);
}
