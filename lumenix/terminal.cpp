// The front of the host's text terminal: the screen image the setup tool
// draws into, the refresh that sends only what changed, the catalog, the
// signals and every way out. The back ends put cells and read keys.
#include "terminal_layer.h"

#include "../config/xcfg_file.h"
#include "../host/terminal.h"
#include "services.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int tcolums;
int tlines;
unsigned char *tchars;
unsigned char *tattribs;
char *tcatalog;
int tmousex;
int tmousey;

namespace lumenix {
namespace {

using terminal::Backend;
using terminal::Close;
using terminal::Event;

// The attribute bits that affect what a cell looks like. TATTR_CHANGED is bookkeeping and is
// masked off before cells are compared or sent.
constexpr unsigned char kShownBits = TATTR_INVERSE | TATTR_BOLD | TATTR_GRAPHIC;

struct Front {
    bool open = false;
    Backend *backend = nullptr;
    terminal::Screen screen;
    std::vector<unsigned char> chars;
    std::vector<unsigned char> attribs;
    sigset_t held;
    sigset_t waitMask;
    // The log while the real terminal is open.
    std::string logPath;   // --log, when the host was given one
    std::string tempLog;   // the private file made when it was not
    unsigned long logLinesAtOpen = 0;
    bool logRedirected = false;
    bool colour = true;
};

Front g_front;
volatile sig_atomic_t g_signal; // the first signal that ends the tool
volatile sig_atomic_t g_stop;   // SIGTSTP came in
volatile sig_atomic_t g_cont;   // SIGCONT came in: stopped by a signal not taken
volatile sig_atomic_t g_resize; // SIGWINCH came in

void recordSignal(int signo)
{
    if (signo == SIGTSTP)
        g_stop = 1;
    else if (signo == SIGCONT)
        g_cont = 1;
    else if (signo == SIGWINCH)
        g_resize = 1;
    else if (!g_signal)
        g_signal = signo;
}

constexpr int kHeldSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGTSTP, SIGWINCH, SIGCONT};
// Put back when the terminal closes: neither a stop nor a resize may find a
// handler of the closed terminal.
constexpr int kRestoredSignals[] = {SIGTSTP, SIGWINCH, SIGCONT};
struct sigaction g_oldActions[std::size(kRestoredSignals)];

struct sigaction *oldAction(int signo)
{
    for (size_t i = 0; i < std::size(kRestoredSignals); ++i)
        if (kRestoredSignals[i] == signo)
            return &g_oldActions[i];
    return nullptr;
}

void installHandler(int signo, struct sigaction *old)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = recordSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: a wait must end when one comes in
    sigaction(signo, &sa, old);
}

// A stop or resize handler installed while the disposition was the default
// goes back to it; one that someone else had installed, or an ignored
// signal, is left as that.
void restoreSignals()
{
    sigset_t restored;
    sigemptyset(&restored);
    for (size_t i = 0; i < std::size(kRestoredSignals); ++i) {
        sigaction(kRestoredSignals[i], &g_oldActions[i], nullptr);
        sigaddset(&restored, kRestoredSignals[i]);
    }
    // One that came in meanwhile is taken now, with the terminal restored.
    sigprocmask(SIG_UNBLOCK, &restored, nullptr);
}

void holdSignals()
{
    sigemptyset(&g_front.held);
    for (int s : kHeldSignals)
        sigaddset(&g_front.held, s);
    sigset_t old;
    sigprocmask(SIG_BLOCK, &g_front.held, &old);
    g_front.waitMask = old;
    for (int s : kHeldSignals)
        sigdelset(&g_front.waitMask, s);
    for (int s : kHeldSignals) {
        if (struct sigaction *before = oldAction(s)) {
            sigaction(s, nullptr, before);
            // A stop signal that the caller ignores stays ignored (a shell
            // without job control).
            if (before->sa_handler == SIG_IGN)
                continue;
        }
        installHandler(s, nullptr);
    }
}

// Stops the process as SIGTSTP would have, the terminal restored by the
// caller, and returns once it is continued.
void stopHere()
{
    struct sigaction tstp;
    sigaction(SIGTSTP, nullptr, &tstp);
    signal(SIGTSTP, SIG_DFL);
    sigset_t only, old;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigaddset(&only, SIGCONT);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, &old); // the pending stop is taken here
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &tstp, nullptr);
    g_cont = 0; // this stop's own continue: the caller repaints

}

// Reads the whole catalog, NUL-terminated, under the bounded file rule (a
// FIFO in its place would otherwise hold the terminal's start for ever);
// null when it cannot be read.
char *loadCatalog(const char *path)
{
    if (!path)
        return nullptr;
    xcfg::file::Status status;
    size_t size = 0;
    const int fd = xcfg::file::open(path, xcfg::file::Kind::Description, status, &size);
    if (fd < 0)
        return nullptr;
    char *catalog = static_cast<char *>(std::malloc(size + 1));
    const long long got = catalog ? xcfg::file::readAll(fd, catalog, size, status) : -1;
    ::close(fd);
    if (got < 0) {
        std::free(catalog);
        return nullptr;
    }
    catalog[got] = '\0';
    return catalog;
}

// While the real terminal is open the log must not write over the screen.
// False, with errno, when no private file can be made.
bool redirectLog()
{
    Front &f = g_front;
    f.logLinesAtOpen = logLineCount();
    if (!f.logPath.empty()) {
        f.logRedirected = true; // the host already writes it to its --log file
        return true;
    }
    const char *dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkstemp overwrites the X's in place, so pattern holds the
    // real file name afterwards.
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lumenix-log-XXXXXX";
    int fd = mkstemp(pattern.data()); // mode 0600
    std::FILE *file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
        // Saved because close and unlink may change errno, which tinit needs for its message.
        int saved = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(pattern.c_str());
        }
        errno = saved;
        return false;
    }
    f.tempLog = pattern;
    f.logRedirected = true;
    setLogFile(file, pattern);
    return true;
}

// After the terminal is restored: where the log went, when anything was
// logged; an unused private log file goes.
void reportLog()
{
    Front &f = g_front;
    if (!f.logRedirected)
        return;
    f.logRedirected = false;
    // The baseline was taken in redirectLog, so lines logged before the terminal opened do not
    // cause a report.
    bool logged = logLineCount() != f.logLinesAtOpen;
    if (logged)
        std::fprintf(stderr, "lumenix: the log of this run is in %s\n",
                     f.tempLog.empty() ? f.logPath.c_str() : f.tempLog.c_str());
    else if (!f.tempLog.empty())
        ::unlink(f.tempLog.c_str());
}

int statusFor(Close why)
{
    switch (why) {
    case Close::Exit: return kTerminalExit;
    case Close::Hangup: return kTerminalHangup;
    case Close::Interrupt: return kTerminalInterrupt;
    case Close::Terminate: return kTerminalTerminate;
    case Close::ScriptEnd: return kTerminalScriptEnd;
    }
    return kTerminalFailed;
}

void closeTerminal(Close why)
{
    Front &f = g_front;
    if (!f.open)
        return;
    f.open = false;
    f.backend->close(why);
    restoreSignals();
    reportLog();
    const std::string saved = saveReportLine();
    if (!saved.empty())
        std::fprintf(stderr, "%s\n", saved.c_str());
}

[[noreturn]] void closeAndExit(Close why)
{
    closeTerminal(why);
    std::fflush(nullptr);
    std::exit(statusFor(why));
}

// Whatever ends the process while the terminal is open, it gets restored.
void restoreAtExit() { closeTerminal(Close::Exit); }

// Without full, a cell is sent when it is marked changed and also differs from what was last
// shown; with full, every cell is sent.
void sendCells(bool full)
{
    Front &f = g_front;
    terminal::Screen &s = f.screen;
    const int n = s.columns * s.lines;
    for (int i = 0; i < n; ++i) {
        unsigned char a = tattribs[i];
        if (a & TATTR_CHANGED) {
            // Clears the mark in the tool's own array, so that the next partial refresh passes
            // over the cell unless it is marked again.
            tattribs[i] = static_cast<unsigned char>(a & ~TATTR_CHANGED);
            ++s.marked;
        } else if (!full) {
            continue;
        }
        unsigned char shown = a & kShownBits;
        // A marked cell rewritten with the same character and look stops here: it adds to marked
        // but not to sent.
        if (!full && s.shownChars[i] == tchars[i] && s.shownAttribs[i] == shown)
            continue;
        s.shownChars[i] = tchars[i];
        s.shownAttribs[i] = shown;
        ++s.sent;
        f.backend->put(i % s.columns, i / s.columns, tchars[i], shown);
    }
    f.backend->flush(full);
}

// Sizes the screen image to the screen's size: blank, everything to be
// drawn anew. The terminal has been cleared by the back end.
void sizeImage()
{
    Front &f = g_front;
    terminal::Screen &s = f.screen;
    const size_t cells = static_cast<size_t>(s.columns) * static_cast<size_t>(s.lines);
    f.chars.assign(cells, ' ');
    f.attribs.assign(cells, 0);
    s.shownChars.assign(cells, ' ');
    s.shownAttribs.assign(cells, 0);
    s.cursorX = std::min(s.cursorX, s.columns - 1);
    s.cursorY = std::min(s.cursorY, s.lines - 1);
    tcolums = s.columns;
    tlines = s.lines;
    tchars = f.chars.data();
    tattribs = f.attribs.data();
}

// After a resize event or a stop: true when the size changed, and the tool
// is to draw the new screen; otherwise what the terminal showed is
// repainted as it was.
bool takeSize()
{
    Front &f = g_front;
    if (f.screen.columns == tcolums && f.screen.lines == tlines) {
        sendCells(true);
        return false;
    }
    sizeImage();
    return true;
}

} // namespace

void setTerminalLogPath(const std::string &path) { g_front.logPath = path; }

void setTerminalColour(bool allowed) { g_front.colour = allowed; }

namespace terminal {

const sigset_t &waitSignalMask() { return g_front.waitMask; }

// Opens the mask for a moment so that a pending held signal reaches recordSignal, then restores
// the previous mask. signalEvent reports the result.
void takeSignals()
{
    sigset_t old;
    sigprocmask(SIG_UNBLOCK, &g_front.held, &old);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool signalEvent(Event &event)
{
    switch (g_signal) {
    case 0:
        if (g_cont) {
            // A stop the layer did not see (SIGSTOP): the modes and the
            // screen may be anything now.
            g_cont = 0;
            event = Event::Continued;
            return true;
        }
        if (g_stop) {
            g_stop = 0;
            event = Event::Stop;
            return true;
        }
        if (g_resize) {
            g_resize = 0;
            event = Event::Resize;
            return true;
        }
        return false;
    case SIGHUP: event = Event::Hangup; break;
    case SIGINT: event = Event::Interrupt; break;
    default: event = Event::Terminate; break;
    }
    return true;
}

} // namespace terminal
} // namespace lumenix

using namespace lumenix;

void tinit(const char *path)
{
    Front &f = g_front;
    if (f.open)
        return;
    const char *kind = std::getenv("LUMENIX_TERMINAL");
    std::string selection = kind ? kind : "";
    bool headless = selection == "headless" || selection.rfind("headless:", 0) == 0;
    if (!headless && !selection.empty() && selection != "curses") {
        std::fprintf(stderr,
                     "lumenix: LUMENIX_TERMINAL=%s: expected curses, headless or "
                     "headless:COLSxLINES\n",
                     selection.c_str());
        std::exit(kTerminalFailed);
    }
    holdSignals();
    // NO_COLOR set to anything but the empty text asks for no colour.
    const char *noColour = std::getenv("NO_COLOR");
    const bool colour = f.colour && !(noColour && *noColour);
    f.backend = headless ? terminal::openHeadless(f.screen, selection)
                         : terminal::openCurses(f.screen, colour);
    sizeImage();
    tcatalog = loadCatalog(path);
    f.open = true;
    if (!headless && !redirectLog()) {
        int saved = errno;
        closeTerminal(Close::Exit);
        std::fprintf(stderr, "lumenix: cannot make a private log file in the temporary directory: %s\n",
                     std::strerror(saved));
        std::exit(kTerminalFailed);
    }
    static bool atExitSet = false;
    if (!atExitSet) {
        std::atexit(restoreAtExit);
        atExitSet = true;
    }
}

int tgetc(void)
{
    Front &f = g_front;
    if (!f.open)
        return TKEY_ESCAPE;
    for (;;) {
        int key = 0;
        switch (f.backend->next(key)) {
        case Event::Key:
            if (key == TKEY_CLICK) {
                tmousex = f.screen.mouseX;
                tmousey = f.screen.mouseY;
            }
            return key;
        case Event::Resize:
            if (takeSize())
                return TKEY_RESIZE;
            break;
        case Event::Stop:
            f.backend->suspend();
            stopHere();
            f.backend->resume();
            if (takeSize())
                return TKEY_RESIZE;
            break;
        case Event::Continued:
            // Leaving the tool's modes and entering them again sets them
            // all, whatever the stop left.
            f.backend->suspend();
            f.backend->resume();
            if (takeSize())
                return TKEY_RESIZE;
            break;
        case Event::Hangup: closeAndExit(Close::Hangup);
        case Event::Interrupt: closeAndExit(Close::Interrupt);
        case Event::Terminate: closeAndExit(Close::Terminate);
        case Event::ScriptEnd: closeAndExit(Close::ScriptEnd);
        }
    }
}

void trefresh(int full)
{
    if (g_front.open)
        sendCells(full != 0);
}

void tcursor(int x, int y)
{
    Front &f = g_front;
    if (!f.open)
        return;
    terminal::Screen &s = f.screen;
    // Positions off the screen are pulled to the nearest edge: with 80 columns, -3 becomes 0 and
    // 95 becomes 79.
    s.cursorX = x < 0 ? 0 : x >= s.columns ? s.columns - 1 : x;
    s.cursorY = y < 0 ? 0 : y >= s.lines ? s.lines - 1 : y;
    f.backend->cursor(s.cursorX, s.cursorY);
}

void tbeep(void)
{
    Front &f = g_front;
    if (!f.open)
        return;
    ++f.screen.beeps;
    f.backend->beep();
}

void texit(void) { closeAndExit(Close::Exit); }
