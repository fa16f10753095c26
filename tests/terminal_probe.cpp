// A small program on the host's real terminal, run by the tmux tests: it
// draws with the setup tool's drawing and widgets and notes what it got in
// a file the test reads.
//
//   terminal_probe MODE NOTES [--log FILE]
//
// MODE: keys (note every key's code until "q"), screen (a screen of line
// graphics, attributes and bytes that must not reach the terminal, until
// "q"; drawn anew after a resize, whose size it notes), widgets (a list
// box, then an editor), log (log a line while the terminal is open, until
// "q"), quiet (log nothing, until "q"), wait (note the process id and wait
// for keys until a signal ends it), stopafter (as wait, but the process
// stops itself with SIGTSTP once the terminal is closed).
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "../host/host.h"
#include "../lumenix/services.h"
#include "../lumenix/terminal_layer.h"
#include "../setup/stool.h"

namespace {

std::string g_notes;

void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
void note(const char *format, ...)
{
    std::FILE *f = std::fopen(g_notes.c_str(), "a");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fclose(f);
}

void drawScreen();

[[noreturn]] void untilQuit(bool redraw = false)
{
    for (;;) {
        int key = tgetc();
        note("%x\n", static_cast<unsigned>(key));
        if (key == 'q')
            texit();
        if (key == TKEY_REDRAW)
            trefresh(1); // as the widgets do
        if (key == TKEY_RESIZE && redraw) {
            note("size %d %d\n", tcolums, tlines);
            drawScreen();
        }
    }
}

void stopAfterClosing() { raise(SIGTSTP); }

void drawScreen()
{
    tfill(0, ' ', 0, 0, tcolums, tlines);
    tbox(0, 0, 0, 20, 5);
    tdraw(0, 2, 1, "@Ireverse@I plain");
    tdraw(0, 2, 2, "esc[\x1b]");
    tdraw(0, 2, 3, "latin1[\xe9]");
    tdraw(TATTR_BOLD, 25, 1, "bold");
    tstatus("@Bq@B=quit");
    trefresh(0);
    tcursor(7, 3);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: terminal_probe MODE NOTES [--log FILE]\n");
        return 2;
    }
    std::string mode = argv[1];
    g_notes = argv[2];
    if (argc == 5 && std::strcmp(argv[3], "--log") == 0) {
        std::FILE *log = std::fopen(argv[4], "a");
        if (!log)
            return 2;
        lumenix::setLogFile(log);
        lumenix::setTerminalLogPath(argv[4]);
    }
    // Registered before tinit, so that it runs after the terminal's own
    // restore at exit: the stop comes just after the terminal is closed.
    if (mode == "stopafter")
        std::atexit(stopAfterClosing);
    tinit(LUMENIX_SOURCE_DIR "/tests/data/stool/Xsetup");
    if (mode == "keys") {
        tstatus("keys");
        trefresh(0);
        note("ready\n");
        untilQuit();
    }
    if (mode == "screen") {
        drawScreen();
        note("ready\n");
        untilQuit(true);
    }
    if (mode == "widgets") {
        static const char *const mice[] = {"Microsoft", "MouseSystems", "Logitech"};
        int value = 2;
        note("ready\n");
        int key = tscrollbox("LIST_HELP", 10, 5, 20, 6, 3, mice, &value);
        note("list %x %d\n", static_cast<unsigned>(key), value);
        char buffer[64] = "/etc";
        key = teditln("LIST_HELP", TATTR_INVERSE, 10, 12, 20, 40, buffer);
        note("edit %x %s\n", static_cast<unsigned>(key), buffer);
        texit();
    }
    if (mode == "log" || mode == "quiet") {
        if (mode == "log")
            ErrorF("probe: a line logged while the terminal is open\n");
        drawScreen();
        note("ready\n");
        untilQuit();
    }
    if (mode == "wait" || mode == "stopafter") {
        drawScreen();
        note("pid %ld\n", static_cast<long>(getpid()));
        untilQuit(true);
    }
    texit();
}
