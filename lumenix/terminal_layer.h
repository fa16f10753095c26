// The reference host's text terminal, behind the tinit/tgetc/trefresh
// services of host/terminal.h. One front owns the screen image, the record
// of what the terminal shows, the catalog, the signals and every way out;
// two back ends put cells and read keys: ncurses on the real terminal, and
// a headless one over keys from a script with screen dumps to a file.
//
// The back end is chosen when tinit runs, from the environment:
//   LUMENIX_TERMINAL  unset or "curses": the real terminal;
//                     "headless" or "headless:COLSxLINES" (80x25 by default)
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
    kTerminalFailed = 1,      // could not be opened: no terminal, too small, bad settings
    kTerminalScriptEnd = 3,   // headless: the key script ran out
    kTerminalHangup = 129,    // SIGHUP, end of input on the terminal, or the Hangup key
    kTerminalInterrupt = 130, // SIGINT
    kTerminalTerminate = 143  // SIGTERM
};

// The real terminal needs this many cells.
inline constexpr int kTerminalMinColumns = 80;
inline constexpr int kTerminalMinLines = 25;

// The --log file the host writes its log to; while the real terminal is
// open the log stays there instead of going to a private temporary file.
void setTerminalLogPath(const std::string &path);

// One key of a headless key script.
struct ScriptKey {
    int code;     // a key code of host/terminal.h
    bool hangup;  // the Hangup event instead of a key
};

// Parses a key script; on failure returns false and says why in error.
bool parseKeyScript(const std::string &script, std::vector<ScriptKey> &keys, std::string &error);

// The name a key has in a script and in dumps ("Down", "m", "\xE9").
std::string keyScriptName(const ScriptKey &key);

// Rows of a screen as the dumps write them, each ended by a newline: the
// characters as a terminal shows them (UTF-8), or one digit a cell for the
// attributes (inverse 1 + bold 2 + line graphics 4 + not yet refreshed 8,
// '.' for none).
std::string screenCharRows(const unsigned char *chars, const unsigned char *attribs, int columns,
                           int lines);
std::string screenAttributeRows(const unsigned char *attribs, int columns, int lines);

namespace terminal {

// How a wait for a key ended.
enum class Event { Key, Resize, Hangup, Interrupt, Terminate, ScriptEnd };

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
};

// What the front knows and the back ends may read.
struct Screen {
    int columns = 0;
    int lines = 0;
    std::vector<unsigned char> shownChars;   // what the terminal shows
    std::vector<unsigned char> shownAttribs; // its attributes, without the changed mark
    int cursorX = 0;
    int cursorY = 0;
    // Counts since a back end last took them (the headless dumps).
    unsigned long marked = 0; // cells a refresh found marked changed
    unsigned long sent = 0;   // of those, cells sent because they differed
    unsigned long beeps = 0;
};

// Back ends. Each prints a message and exits with kTerminalFailed when it
// cannot open; the curses one also sizes the screen from the terminal.
Backend *openCurses(Screen &screen);
Backend *openHeadless(Screen &screen, const std::string &selection);

// SIGHUP, SIGTERM and SIGINT are held off while the terminal is open, so
// that they never cut a file being saved in half; a back end lets them in
// only while it waits for a key. Their handlers just record them.
// The signal mask to wait with (the held signals let through).
const sigset_t &waitSignalMask();
// Lets held signals in and holds them off again (a back end that does not
// wait calls this instead).
void takeSignals();
// The event of the first signal that came in; false when none did.
bool signalEvent(Event &event);

} // namespace terminal
} // namespace lumenix

#endif
