// The real terminal, through ncurses' wide-character library.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "terminal_layer.h"

#include "../host/terminal.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <curses.h>
#include <term.h>
// term.h names the capabilities as macros; these two are plain words here.
#undef lines
#undef columns
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumenix::terminal {
namespace {

// Function keys of the terminal and what they are to the tool.
struct FunctionKey {
    int curses;
    int code;
};

constexpr FunctionKey kFunctionKeys[] = {
    {KEY_BACKSPACE, TKEY_BACKSPACE}, {KEY_DOWN, TKEY_DOWN},   {KEY_END, TKEY_END},
    {KEY_HOME, TKEY_HOME},           {KEY_LEFT, TKEY_LEFT},   {KEY_NPAGE, TKEY_PGDN},
    {KEY_PPAGE, TKEY_PGUP},          {KEY_RIGHT, TKEY_RIGHT}, {KEY_UP, TKEY_UP},
    {KEY_DC, TKEY_DELETE},           {KEY_ENTER, TKEY_ENTER},
    // The keypad's corners where a terminal sends them apart.
    {KEY_A1, TKEY_HOME},             {KEY_C1, TKEY_END},      {KEY_A3, TKEY_PGUP},
    {KEY_C3, TKEY_PGDN},             {KEY_FIND, TKEY_HOME},   {KEY_SELECT, TKEY_END},
};

// Control characters that are keys of the tool.
struct ControlKey {
    wint_t ch;
    int code;
};

constexpr ControlKey kControlKeys[] = {
    {'\b', TKEY_BACKSPACE}, {0x7f, TKEY_BACKSPACE}, {'\n', TKEY_ENTER}, {'\r', TKEY_ENTER},
    {0x1b, TKEY_ESCAPE},    {0x0c, TKEY_REDRAW},
};

// Sequences that terminals send for these keys although their terminal
// descriptions may not say so (a vt100 description knows no Home or End);
// taught to ncurses where the description leaves them free.
struct ExtraSequence {
    const char *sequence;
    int curses;
};

constexpr ExtraSequence kExtraSequences[] = {
    {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},  {"\033[F", KEY_END},    {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END},
    {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    // Keys the tool has no use for, so that they beep once instead of
    // arriving as Escape and the characters after it.
    {"\033[2~", KEY_IC},      {"\033OP", KEY_F(1)},     {"\033OQ", KEY_F(2)},
    {"\033OR", KEY_F(3)},     {"\033OS", KEY_F(4)},     {"\033[[A", KEY_F(1)},
    {"\033[[B", KEY_F(2)},    {"\033[[C", KEY_F(3)},    {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},    {"\033[11~", KEY_F(1)},   {"\033[12~", KEY_F(2)},
    {"\033[13~", KEY_F(3)},   {"\033[14~", KEY_F(4)},   {"\033[15~", KEY_F(5)},
    {"\033[17~", KEY_F(6)},   {"\033[18~", KEY_F(7)},   {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)},   {"\033[21~", KEY_F(10)},  {"\033[23~", KEY_F(11)},
    {"\033[24~", KEY_F(12)},
};

constexpr int kEscapeDelayMs = 25;

// Colour pairs of the attributes, in the manner of dialog: what is inverse
// (the selection, the status line, the popups) white on blue, bold inverse
// (the current value under the cursor) bold yellow on blue. Plain and bold
// text keep the terminal's own colours: an update of ncurses ends by
// putting the terminal back to them, which costs nothing more then.
struct ColourPair {
    short foreground, background; // -1: the terminal's own
    attr_t extra;
};
constexpr ColourPair kPairs[4] = {
    /* normal */ {-1, -1, A_NORMAL},
    /* inverse */ {COLOR_WHITE, COLOR_BLUE, A_NORMAL},
    /* bold */ {-1, -1, A_BOLD},
    /* bold inverse */ {COLOR_YELLOW, COLOR_BLUE, A_BOLD},
};
// The pair of each attribute: the plain ones are pair 0.
constexpr short kPairOf[4] = {0, 1, 0, 2};

// How long the name of a terminal type may be in a message, which must fit
// one line of 80 columns.
constexpr int kTermNameMax = 24;

[[noreturn]] void refuse(const char *format, const char *term)
{
    std::fprintf(stderr, format, kTermNameMax, term ? term : "");
    std::fputc('\n', stderr);
    std::exit(kTerminalFailed);
}

class Curses final : public Backend {
public:
    explicit Curses(Screen &screen) : screen_(screen) {}

    void open(bool colour)
    {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            std::fprintf(stderr, "lumenix: setup needs a terminal; input or output is redirected\n");
            std::exit(kTerminalFailed);
        }
        std::setlocale(LC_CTYPE, "");
        const char *codeset = nl_langinfo(CODESET);
        utf8_ = codeset && std::strcmp(codeset, "UTF-8") == 0;

        // A terminal that cannot put its cursor on a cell (a printing one,
        // "dumb") cannot show a screen at all.
        const char *term = std::getenv("TERM");
        int found = 0;
        if (!term || !*term || setupterm(nullptr, STDOUT_FILENO, &found) != OK)
            refuse("lumenix: unknown terminal type \"%.*s\"; set TERM", term);
        const char *cup = tigetstr("cup");
        const bool addressable = cup && cup != reinterpret_cast<char *>(-1) && tigetflag("hc") <= 0;
        const char *acsc = tigetstr("acsc");
        const bool hasGraphics = acsc && acsc != reinterpret_cast<char *>(-1) && *acsc;
        del_curterm(cur_term);
        if (!addressable)
            refuse("lumenix: terminal type \"%.*s\" cannot address the cursor", term);

        screenp_ = newterm(nullptr, stdout, stdin);
        if (!screenp_)
            refuse("lumenix: cannot open the terminal of type \"%.*s\"", term);
        set_escdelay(kEscapeDelayMs);
        raw();
        noecho();
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        scrollok(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        for (const ExtraSequence &e : kExtraSequences)
            if (key_defined(e.sequence) == 0)
                define_key(e.sequence, e.curses);
        colour_ = colour && has_colors() && start_color() == OK && use_default_colors() == OK &&
                  COLORS >= 8 && COLOR_PAIRS > 2;
        if (colour_) {
            init_pair(kPairOf[1], kPairs[1].foreground, kPairs[1].background);
            init_pair(kPairOf[3], kPairs[3].foreground, kPairs[3].background);
        }
        // Clicks and the wheel where the terminal reports them; a click is
        // the button's press, so that none waits for a release.
        mouseinterval(0);
        mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
        buildGlyphs(hasGraphics || utf8_);
        updateSize();
        erase();
        clearok(curscr, TRUE);
        wrefresh(stdscr);
        open_ = true;
    }

    void put(int x, int y, unsigned char ch, unsigned char attr) override
    {
        const cchar_t &glyph = (attr & TATTR_GRAPHIC) ? graphic(ch) : text_[ch];
        attr_t a = A_NORMAL;
        short pair = 0;
        if (colour_) {
            const int which = attr & (TATTR_INVERSE | TATTR_BOLD);
            pair = kPairOf[which];
            a = kPairs[which].extra;
        } else {
            if (attr & TATTR_INVERSE)
                a |= A_REVERSE;
            if (attr & TATTR_BOLD)
                a |= A_BOLD;
        }
        wchar_t wide[CCHARW_MAX + 1] = {};
        attr_t base = 0;
        short glyphPair = 0;
        cchar_t cell;
        getcchar(&glyph, wide, &base, &glyphPair, nullptr);
        setcchar(&cell, wide, base | a, pair, nullptr);
        mvwadd_wch(stdscr, y, x, &cell);
    }

    // The cells go out as they are and the cursor stays where they left it:
    // the widgets move it right after a refresh, and moving it back first
    // would cost a cursor address on every key. Before the tool waits for a
    // key it stands where the tool put it, whatever came between.
    void flush(bool full) override
    {
        if (full)
            clearok(curscr, TRUE);
        leaveok(stdscr, TRUE);
        wrefresh(stdscr);
        leaveok(stdscr, FALSE);
        cursorPlaced_ = false;
    }

    void cursor(int, int) override
    {
        placeCursor();
        wrefresh(stdscr);
        cursorPlaced_ = true;
    }

    void beep() override { ::beep(); }

    Event next(int &key) override
    {
        if (!cursorPlaced_)
            cursor(screen_.cursorX, screen_.cursorY);
        bool input = false; // the terminal had bytes for the last read
        for (;;) {
            Event event;
            if (signalEvent(event)) {
                if (event == Event::Resize)
                    updateSize();
                return event;
            }
            wint_t wc = 0;
            int r = wget_wch(stdscr, &wc);
            if (r == KEY_CODE_YES) {
                // The layer's own SIGWINCH handler reports a resize.
                if (wc == KEY_RESIZE)
                    continue;
                if (wc == KEY_MOUSE) {
                    if (mouse(key))
                        return Event::Key;
                    continue;
                }
                if (functionKey(static_cast<int>(wc), key))
                    return Event::Key;
                ::beep();
                continue;
            }
            if (r == OK) {
                if (character(wc, key))
                    return Event::Key;
                ::beep();
                continue;
            }
            if (input)
                ::beep(); // bytes that are no character in this locale
            // Nothing decoded: wait for input with the held signals let in.
            struct pollfd p = {STDIN_FILENO, POLLIN, 0};
            int n = ppoll(&p, 1, nullptr, &waitSignalMask());
            if (n < 0 && errno == EINTR) {
                input = false;
                continue;
            }
            int pending = 0;
            // Readable with nothing to read: the terminal went away.
            if (n < 0 || ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending <= 0)
                return Event::Hangup;
            input = true;
        }
    }

    void close(Close) override
    {
        if (!open_)
            return;
        open_ = false;
        mousemask(0, nullptr);
        endwin();
        std::fflush(stdout);
    }

    void suspend() override
    {
        if (!open_)
            return;
        endwin();
        std::fflush(stdout);
    }

    // The next refresh puts the terminal back into the tool's modes.
    void resume() override
    {
        if (open_)
            updateSize();
    }

private:
    // The terminal's size now; the curses screen follows it and is blank.
    void updateSize()
    {
        struct winsize ws;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
            (ws.ws_col != COLS || ws.ws_row != LINES))
            resizeterm(ws.ws_row, ws.ws_col);
        screen_.columns = COLS;
        screen_.lines = LINES;
        erase();
        clearok(curscr, TRUE);
    }

    // A click becomes TKEY_CLICK, the wheel Up and Down; false for the rest.
    bool mouse(int &key)
    {
        MEVENT event;
        if (getmouse(&event) != OK)
            return false;
        if (event.bstate & BUTTON1_PRESSED) {
            screen_.mouseX = event.x;
            screen_.mouseY = event.y;
            key = TKEY_CLICK;
            return true;
        }
        if (event.bstate & BUTTON4_PRESSED) {
            key = TKEY_UP;
            return true;
        }
        if (event.bstate & BUTTON5_PRESSED) {
            key = TKEY_DOWN;
            return true;
        }
        return false;
    }

    void placeCursor()
    {
        if (screen_.cursorY < LINES && screen_.cursorX < COLS)
            wmove(stdscr, screen_.cursorY, screen_.cursorX);
    }

    static bool functionKey(int curses, int &key)
    {
        for (const FunctionKey &f : kFunctionKeys) {
            if (f.curses == curses) {
                key = f.code;
                return true;
            }
        }
        return false;
    }

    // Printable ASCII arrives as itself; characters beyond it only in an
    // 8-bit locale, where they are the byte the file will hold. In a UTF-8
    // locale such a byte would be written into a file mis-encoded.
    bool character(wint_t wc, int &key) const
    {
        for (const ControlKey &c : kControlKeys) {
            if (c.ch == wc) {
                key = c.code;
                return true;
            }
        }
        if ((wc >= 32 && wc < 127) || (!utf8_ && wc >= 160 && wc <= 255)) {
            key = static_cast<int>(wc);
            return true;
        }
        return false;
    }

    const cchar_t &graphic(unsigned char code) const
    {
        return code < kGraphics ? graphics_[code] : substitute_;
    }

    // The glyph of every byte and line-graphics code, once ncurses has
    // looked at the terminal. Control bytes, and bytes the locale cannot
    // show, get a visible substitute and never reach the terminal. Without
    // line graphics the lines are drawn in ASCII.
    void buildGlyphs(bool lineGraphics)
    {
        if (lineGraphics) {
            substitute_ = *WACS_CKBOARD;
            const cchar_t *lines[kGraphics] = {WACS_ULCORNER, WACS_LLCORNER, WACS_URCORNER,
                                               WACS_LRCORNER, WACS_HLINE,    WACS_VLINE};
            for (int i = 0; i < kGraphics; ++i)
                graphics_[i] = *lines[i];
        } else {
            constexpr wchar_t kAscii[kGraphics] = {L'+', L'+', L'+', L'+', L'-', L'|'};
            for (int i = 0; i < kGraphics; ++i) {
                wchar_t wide[2] = {kAscii[i], 0};
                setcchar(&graphics_[i], wide, A_NORMAL, 0, nullptr);
            }
            wchar_t hash[2] = {L'#', 0};
            setcchar(&substitute_, hash, A_NORMAL, 0, nullptr);
        }
        for (int c = 0; c < 256; ++c) {
            bool shown = (c >= 32 && c < 127);
            if (c >= 160) {
                char mb[MB_LEN_MAX];
                std::mbstate_t state{};
                shown = std::wcrtomb(mb, static_cast<wchar_t>(c), &state) != static_cast<size_t>(-1);
            }
            if (!shown) {
                text_[c] = substitute_;
                continue;
            }
            wchar_t wide[2] = {static_cast<wchar_t>(c), 0};
            setcchar(&text_[c], wide, A_NORMAL, 0, nullptr);
        }
    }

    static constexpr int kGraphics = 6;
    Screen &screen_;
    SCREEN *screenp_ = nullptr;
    bool open_ = false;
    bool utf8_ = false;
    bool colour_ = false;
    bool cursorPlaced_ = true; // the terminal's cursor stands where the tool put it
    cchar_t text_[256];
    cchar_t graphics_[kGraphics];
    cchar_t substitute_;
};

} // namespace

Backend *openCurses(Screen &screen, bool colour)
{
    static Curses curses(screen);
    curses.open(colour);
    return &curses;
}

} // namespace lumenix::terminal
