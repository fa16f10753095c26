// The setup tool's entry: the start screen, the configuration read with its
// warning, the first-run text, the main menu and the exit dialog.
#include "setup/setup.h"
#include "../host/release.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/Xcfg.h"
#include "config/vesa.h"
#include "host/host.h"
#include "setup/sboard.h"
#include "setup/sdpms.h"
#include "setup/sfile.h"
#include "setup/slayout.h"
#include "setup/smouse.h"
#include "setup/spath.h"
#include "setup/setup_save.h"
#include "setup/ssave.h"
#include "setup/ssave_changes.h"
#include "setup/stool.h"
#include "setup/svideo.h"
#include "setup/svisual.h"

const char *const exit_dialog[EXIT_ENTRIES] = {"Exit with save", "Exit, no save",
                                               "Return to Main Menu"};

namespace {

enum { kPathSize = 1024 }; // a path buffer of the save step, NUL included

constexpr std::string_view kTitle = "Lumenix " LX_RELEASE;
constexpr std::string_view kCopyright[] = {
    "Copyright (C) 2026 the Lumenix developers.",
    "Board and monitor descriptions Copyright (C) 2026 the Lumenix developers.",
};
constexpr std::string_view kNotice[] = {
    "Lumenix may be used, copied, changed and passed on, alone or as part of",
    "other work, provided that every copy keeps the copyright lines above and",
    "this notice. The names of the Lumenix developers may not be used to promote",
    "products built on it without their written leave. Lumenix is supplied as",
    "is, WITHOUT ANY WARRANTY of any kind; to the extent the law allows, the",
    "Lumenix developers are not liable for any damage that comes of its use.",
};

// The support contacts of the start screen, in the order they are shown.
struct Contact {
    const char *format;
    char *ServerInfoRec::*field;
};
constexpr Contact kContacts[] = {
    {"Phone: %s", &ServerInfoRec::supportPhone}, {"Fax:   %s", &ServerInfoRec::supportFax},
    {"Email: %s", &ServerInfoRec::supportEmail}, {"FTP:   %s", &ServerInfoRec::supportFtp},
    {"WWW:   %s", &ServerInfoRec::supportWeb},
};

// What the configuration read reported: the lines it logged, and whether
// it failed. Either makes the tool warn, and ask before it saves over the
// file it read.
struct ReadReport {
    unsigned long problems = 0;
    bool failed = false;
    bool any() const { return failed || problems > 0; }
};
ReadReport g_read;

// The main menu's entries: the page each opens and the queries that judge
// the other values anew afterwards.
struct MenuEntry {
    void (*open)();
    void (*after[2])();
};

const MenuEntry kMenu[CFG_ITEMS] = {
    /* CFG_BOARD */ {sselectboard, {squeryvideo, squeryvisual}},
    /* CFG_MONITOR */ {sselectmonitor, {squeryvideo, nullptr}},
    // The video page starts in the column of the value chosen.
    /* CFG_COLORS */ {[] { sselectvideo(3); }, {squeryvisual, nullptr}},
    /* CFG_RESOLUTIONS */ {[] { sselectvideo(1); }, {squeryvisual, nullptr}},
    /* CFG_DESKTOP */ {[] { sselectvideo(2); }, {squeryvisual, nullptr}},
    /* CFG_VISUAL */ {sselectvisual, {}},
    /* CFG_DPMS */ {sselectdpms, {}},
    /* CFG_LAYOUT */ {sselectlayout, {}},
    /* CFG_MOUSE_TYPE */ {sselectmouse, {}},
    /* CFG_MOUSE_DEVICE */ {sselectdevice, {}},
    /* CFG_MOUSE_BUTTONS */ {sselectemulation, {}},
    /* CFG_RGB */ {sselectrgb, {}},
    /* CFG_FONT */ {sselectfont, {}},
};

std::string homeFile(const char *relative)
{
    return std::string(ddxServerHome ? ddxServerHome : ".") + "/" + relative;
}

void drawStartScreen()
{
    tfill(0, ' ', 0, 0, tcolums, tlines);
    tdraw(2, 0, 0, kTitle);
    thline(0, 0, 1, 20);
    int row = 3;
    for (std::string_view line : kCopyright)
        tdraw(0, 4, row++, line);
    row = 7;
    for (std::string_view line : kNotice)
        tdraw(0, 4, row++, line);
    row = 18;
    for (const Contact &c : kContacts) {
        const char *value = ddxInfo.*c.field;
        if (value && *value)
            tprintf(0, 4, row++, c.format, value);
    }
    if (!tcatalog) {
        const std::string catalog = homeFile("etc/Xsetup");
        tdraw(2, 4, 14, "No message catalog at");
        tdraw(0, 6, 15, catalog);
        tdraw(0, 4, 16, "Help pages are missing; saving uses the tool's own English texts.");
    }
}

void readConfiguration(int version)
{
    ssavebaseline();
    // Counted as the check command counts: a problem the reader reports
    // again at every pass over it is one problem.
    ddxGetLogProblems();
    const int read = XcfgConfig(version);
    g_read.problems = ddxGetLogProblems();
    g_read.failed = !read;
    // Screens after one that failed to load are not read; their text and
    // that of the one that failed are written back as they stand. A failed
    // first screen stays, with what could be read of it: it is the one the
    // pages show and change.
    std::string text;
    sreadfile(ddxGetConfigFile(), text, xcfg::file::Kind::Configuration);
    const int loaded = ddxInfo.numScreens < 0 ? 0 : ddxInfo.numScreens;
    const int kept = !read && loaded >= 2 ? loaded - 1 : loaded;
    ssaveasread(text, kept);
    // The catalogs, the video grid and the writer need a screen.
    if (!sfirstscreen())
        sfallbackscreen();
    void (*const queries[])() = {squeryboards, squerymonitors, squeryvideo, squeryvisual, squerydpms,
                                 squerylayout, squerymouse,    squeryrgb,   squeryfont};
    for (auto query : queries)
        query();
}

void waitForStart()
{
    TLayer start([] {
        drawStartScreen();
        tstatus("@B?@B=help @BENTER@B=continue");
    });
    for (;;) {
        int key = tkey();
        if (key == kKeyEnter)
            return;
        if (key == '?') {
            thelp("HELP_HELP");
            return;
        }
        tbeep();
    }
}

void warnAboutTheRead()
{
    if (!g_read.any())
        return;
    // A failed read that logged nothing still had one problem.
    int problems = g_read.problems ? static_cast<int>(g_read.problems) : 1;
    const char *log = ddxGetLogFile();
    // Over a blank screen: the start screen's longer lines would stick out
    // beside the popup.
    tfill(0, ' ', 0, 0, tcolums, tlines - 1);
    tmessagepopup(1, "@BENTER@B=continue", kKeyEnter, "READ_WARNING", problems,
                  log ? log : "standard error");
}

// The first-run text, while this machine has no configuration in the usual
// place. The host's path expansion decides where that is, so a host that
// confines paths (the tests) keeps the check away from the real /etc.
void showFirstRunText()
{
    char path[kPathSize];
    struct stat st;
    if (ddxExpandPath(SETUP_SYSTEM_CONFIG, path, sizeof path) && stat(path, &st) == 0)
        return;
    std::string text;
    if (sreadfile(homeFile("etc/README").c_str(), text, xcfg::file::Kind::Description))
        tview("VIEW_HELP", text.data(), static_cast<int>(text.size()));
}

// "Exit with save": asks for the path, writes the configuration there and
// ends the tool; returns when the user went back or the save failed.
void saveAndExit()
{
    // A configuration without a mode would not start the server.
    if (!svhasresolution()) {
        tmessagepopup(1, "@BENTER@B=continue", kKeyEnter, "NO_RESOLUTION");
        return;
    }
    ssavestep(g_read.any());
}

void runEntry(int index)
{
    const MenuEntry &entry = kMenu[index];
    entry.open();
    for (auto query : entry.after)
        if (query)
            query();
}

// The main menu's form: as wide as the screen.
TRect menuBox() { return {1, 9, tcolums - 2, 15}; }

void drawMainMenu(int cursor)
{
    tfill(0, ' ', 0, 0, tcolums, tlines);
    tputm(0, 0, 0, "MAIN_MENU");
    tstatus("@B?@B=help @BESC@B=exit @BENTER@B=select");
    tdrawselection(menuBox(), CFG_ITEMS, cfg_headers, cfg_items, cursor);
}

void mainMenu()
{
    int cursor = 0;
    // Under every page the menu opens that does not cover the screen.
    TLayer menu([&cursor] { drawMainMenu(cursor); });
    tonsizeescape(sabort);
    for (;;) {
        drawMainMenu(cursor);
        int key = tselection("MAIN_HELP", menuBox, CFG_ITEMS, cfg_headers, cfg_items, &cursor);
        if (key == kKeyEscape)
            sabort();
        else if (key == kKeyEnter)
            runEntry(cursor);
    }
}

void runTool(int version)
{
    tinit(homeFile("etc/Xsetup").c_str());
    // Escape while the terminal is too small to start on leaves at once;
    // before the main menu there is nothing to save.
    tonsizeescape(texit);
    if (tsizewait())
        texit();
    drawStartScreen();
    readConfiguration(version);
    tstatus("@B?@B=help @BENTER@B=continue");
    trefresh(1);
    waitForStart();
    warnAboutTheRead();
    showFirstRunText();
    mainMenu();
}

} // namespace

void sabort()
{
    // Escape given while the terminal was too small asks for the dialog
    // even when it is open already.
    static bool open = false;
    if (open)
        return;
    struct Open {
        Open() { open = true; }
        ~Open() { open = false; }
    } opened;
    auto place = [] { return TRect{(tcolums - 24) / 2, (tlines - 5) / 2, 24, 5}; };
    const TRect box = place();
    TRegion *area = tsave(box.x, box.y, box.w, box.h);
    TRegion *status = tsave(0, tlines - 1, tcolums, 1);
    int choice = EXIT_RETURN;
    int key = tscrollbox("EXIT_HELP", place, EXIT_ENTRIES, exit_dialog, &choice, choice);
    if (key == kKeyEnter && choice == EXIT_NO_SAVE) {
        ddxSaveReport(nullptr, nullptr);
        texit();
    }
    if (key == kKeyEnter && choice == EXIT_SAVE)
        saveAndExit();
    trestore(area);
    trestore(status);
    trefresh(0);
}

void setup(int version) noexcept
{
    if (version != SETUP_VERSION)
        return;
    // Nothing the tool does may throw into its host: should memory run out
    // beyond what a page can bear, the terminal is restored and the tool
    // ends without writing anything.
    try {
        runTool(version);
    } catch (...) {
        texit();
    }
}
