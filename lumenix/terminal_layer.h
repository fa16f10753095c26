// The reference host's text terminal, behind the tinit/tgetc/trefresh
// services of host/terminal.h. One front owns the screen image, the record
// of what the terminal shows, the catalog, the signals and every way out;
// two back ends put cells and read keys: ncurses on the real terminal, and
// a headless one over keys from a script with screen dumps to a file.
//
// The back end is chosen when tinit runs, from the environment:
//   LUMENIX_TERMINAL  unset or "curses": the real terminal;
//                     "headless" or "headless:COLSxLINES" (80x25 by default)
//   NO_COLOR          set and not empty: the real terminal shows no colour
//   LUMENIX_KEYS      headless: the key script (text, not a file name)
//   LUMENIX_SCREEN    headless: file the screen dumps are written to
#ifndef LUMENIX_TERMINAL_LAYER_H
#define LUMENIX_TERMINAL_LAYER_H

#include <signal.h>

#include <string>
#include <vector>

namespace lumenix {

// Exit statuses of a run of the terminal.
enum TerminalStatus {
    kTerminalExit = 0,        // texit
    kTerminalFailed = 1,      // could not be opened: no terminal, one that cannot address its cursor, bad settings
    kTerminalScriptEnd = 3,   // headless: the key script ran out
    kTerminalHangup = 129,    // SIGHUP, end of input on the terminal, or the Hangup key
    kTerminalInterrupt = 130, // SIGINT
    kTerminalTerminate = 143  // SIGTERM
};

// The size of the headless terminal when none is given.
inline constexpr int kTerminalDefaultColumns = 80;
inline constexpr int kTerminalDefaultLines = 25;

// The --log file the host writes its log to; while the real terminal is
// open the log stays there instead of going to a private temporary file.
void setTerminalLogPath(const std::string &path);

// Whether the real terminal may show colour where it has it (the default);
// false draws the attributes as inverse and bold only.
void setTerminalColour(bool allowed);

// One key of a headless key script.
struct ScriptKey {
    int code;         // a key code of host/terminal.h
    bool hangup;      // the Hangup event instead of a key
    int x = 0, y = 0; // TKEY_CLICK: the cell; TKEY_RESIZE: the new size
};

// Parses a key script; on failure returns false and says why in error.
bool parseKeyScript(const std::string &script, std::vector<ScriptKey> &keys, std::string &error);

// The name a key has in a script and in dumps ("Down", "m", "\xE9",
// "Resize:100x40", "Click:12,5").
std::string keyScriptName(const ScriptKey &key);

// Rows of a screen as the dumps write them, each ended by a newline: the
// characters as a terminal shows them (UTF-8), or one digit a cell for the
// attributes (inverse 1 + bold 2 + line graphics 4 + not yet refreshed 8,
// '.' for none).
std::string screenCharRows(const unsigned char *chars, const unsigned char *attribs, int columns,
                           int lines);
std::string screenAttributeRows(const unsigned char *attribs, int columns, int lines);

namespace terminal {

// How a wait for a key ended. Resize: the back end has set the screen's
// size anew (it may be the same). Stop: SIGTSTP came in. Continued: SIGCONT
// after a stop the layer did not make itself.
enum class Event { Key, Resize, Stop, Continued, Hangup, Interrupt, Terminate, ScriptEnd };

// Why the terminal is closing.
enum class Close { Exit, Hangup, Interrupt, Terminate, ScriptEnd };

// What a back end does for the front. Cells arrive only when they differ
// from what the terminal shows.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void put(int x, int y, unsigned char ch, unsigned char attr) = 0;
    // Ends a refresh; full asks for the whole screen to be sent again.
    virtual void flush(bool full) = 0;
    virtual void cursor(int x, int y) = 0;
    virtual void beep() = 0;
    // Waits for the next key; signals that arrived are reported first.
    virtual Event next(int &key) = 0;
    // Puts the terminal back as it was; called once, on every way out.
    virtual void close(Close why) = 0;
    // Around a stop: the terminal as it was before, then as the tool has it
    // again, its size looked up anew (the screen is repainted after).
    virtual void suspend() {}
    virtual void resume() {}
};

// What the front knows and the back ends may read.
struct Screen {
    int columns = 0;
    int lines = 0;
    std::vector<unsigned char> shownChars;   // what the terminal shows
    std::vector<unsigned char> shownAttribs; // its attributes, without the changed mark
    int cursorX = 0;
    int cursorY = 0;
    int mouseX = 0; // the cell of the last click a back end reported
    int mouseY = 0;
    // Counts since a back end last took them (the headless dumps).
    unsigned long marked = 0; // cells a refresh found marked changed
    unsigned long sent = 0;   // of those, cells sent because they differed
    unsigned long beeps = 0;
};

// Back ends. Each prints a message of one line and exits with
// kTerminalFailed when it cannot open; the curses one also sizes the screen
// from the terminal, and shows colour when colour is true and it has some.
Backend *openCurses(Screen &screen, bool colour);
Backend *openHeadless(Screen &screen, const std::string &selection);

// SIGHUP, SIGTERM, SIGINT, SIGTSTP, SIGWINCH and SIGCONT are held off while the
// terminal is open, so that they never cut a file being saved in half nor
// stop the tool with the terminal in its modes; a back end lets them in only
// while it waits for a key. Their handlers just record them. Having handlers
// of its own before ncurses starts also keeps ncurses from installing its
// stop and resize handlers, which would outlive the terminal's closing.
// The signal mask to wait with (the held signals let through).
const sigset_t &waitSignalMask();
// Lets held signals in and holds them off again (a back end that does not
// wait calls this instead).
void takeSignals();
// The event of a signal that came in (an ending one first, then a stop,
// then a resize, each reported once); false when none did.
bool signalEvent(Event &event);

} // namespace terminal
} // namespace lumenix

#endif
