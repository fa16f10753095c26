// The setup tool's entry: the start screen, the configuration read with its
// warning, the first-run text, the main menu and the exit dialog.
#include "setup/setup.h"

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
#include "setup/sfont.h"
#include "setup/slayout.h"
#include "setup/smouse.h"
#include "setup/srgb.h"
#include "setup/ssave.h"
#include "setup/stool.h"
#include "setup/svideo.h"
#include "setup/svisual.h"

const char *const exit_dialog[EXIT_ENTRIES] = {"Exit with save", "Exit, no save",
                                               "Return to Main Menu"};

namespace {

enum { kPathSize = 1024 }; // a path buffer of the save step, NUL included

constexpr std::string_view kTitle = "Lumenix 1.3";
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

// The whole of a regular file; false when it cannot be read. A FIFO or a
// device is never opened for reading, so this cannot block.
bool readRegularFile(const std::string &path, std::string &text)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[8192];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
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
}

// The text of a [SCREEN] as the screen loader reads it with every default
// but the depth: the standard VGA board and monitor, 16 colours, 640x480.
constexpr std::string_view kFallbackScreen = "[SCREEN]\nDepth = 4;\n[RESOLUTIONS]\n\"640x480\";\n";

} // namespace

void sfallbackscreen()
{
    // Read from a private temporary file that is gone again before the
    // loader runs.
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/lumenix-screen-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0)
        return;
    bool written = ::write(fd, kFallbackScreen.data(), kFallbackScreen.size()) ==
                   static_cast<ssize_t>(kFallbackScreen.size());
    VESAContext *root = written ? VESAOpen(path.c_str()) : nullptr;
    ::unlink(path.c_str());
    ::close(fd);
    if (!root)
        return;
    const int errors = VESAErrors;
    if (VESAContext *screen = VESASection(root, nullptr, "[SCREEN]")) {
        XcfgGraphics(screen);
        VESADestroy(screen);
    }
    VESADestroy(root);
    VESAErrors = errors;
}

namespace {

void readConfiguration(int version)
{
    ssavebaseline();
    const unsigned long before = ddxGetLogLines();
    const int read = XcfgConfig(version);
    g_read.problems = ddxGetLogLines() - before;
    g_read.failed = !read;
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
    for (;;) {
        int key = tgetc();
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
    if (readRegularFile(homeFile("etc/README"), text))
        tview("VIEW_HELP", text.data(), static_cast<int>(text.size()));
}

// Whether path is the very file the configuration was read from.
bool isConfigurationFile(const char *path)
{
    struct stat target, config;
    return stat(path, &target) == 0 && stat(ddxGetConfigFile(), &config) == 0 &&
           target.st_dev == config.st_dev && target.st_ino == config.st_ino;
}

void showSaveError(const std::string &path)
{
    tmessagepopup(1, "@BENTER@B=continue", kKeyEnter, "SAVE_ERROR", path.c_str());
}

// "Exit with save": asks for the path, writes the configuration there and
// ends the tool; returns when the user went back or the save failed.
void saveAndExit()
{
    const char *config = ddxGetConfigFile();
    const char *home = ddxServerHome ? ddxServerHome : "";
    const bool underHome = *home && std::strncmp(config, home, std::strlen(home)) == 0;
    std::string proposed = underHome ? SETUP_SYSTEM_CONFIG : config;
    // The editor's buffer holds the proposed path whole, however long.
    std::vector<char> edited(std::max<size_t>(kPathSize, proposed.size() + 1), '\0');
    std::memcpy(edited.data(), proposed.data(), proposed.size());
    for (;;) {
        int key = teditpopup("@B?@B=help @BENTER@B=accept @BESC@B=cancel", "SAVE_HELP", "SAVE_MENU",
                             kPathSize - 1, edited.data());
        if (key == kKeyEscape)
            return;
        std::string path = edited.data();
        if (path.starts_with("~/")) {
            const char *userHome = std::getenv("HOME");
            path.replace(0, 1, userHome ? userHome : "");
        }
        char expanded[kPathSize];
        if (path.size() >= kPathSize || !ddxExpandPath(path.c_str(), expanded, sizeof expanded)) {
            showSaveError(path);
            return;
        }
        if (g_read.any() && isConfigurationFile(expanded) &&
            tmessagepopup(1, "@BENTER@B=write @BESC@B=back", kKeyEnter | kKeyEscape, "SAVE_CONFIRM") ==
                kKeyEscape)
            continue;
        if (ssave(expanded))
            texit();
        showSaveError(path);
        return;
    }
}

void runEntry(int index)
{
    const MenuEntry &entry = kMenu[index];
    entry.open();
    for (auto query : entry.after)
        if (query)
            query();
}

void mainMenu()
{
    int cursor = 0;
    for (;;) {
        tfill(0, ' ', 0, 0, tcolums, tlines);
        tputm(0, 0, 0, "MAIN_MENU");
        tstatus("@B?@B=help @BESC@B=exit @BENTER@B=select");
        int key = tselection("MAIN_HELP", 1, 9, tcolums - 2, 15, CFG_ITEMS, cfg_headers, cfg_items,
                             &cursor);
        if (key == kKeyEscape)
            sabort();
        else if (key == kKeyEnter)
            runEntry(cursor);
    }
}

void runTool(int version)
{
    tinit(homeFile("etc/Xsetup").c_str());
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
    const int x = (tcolums - 24) / 2, y = (tlines - 5) / 2;
    TRegion *area = tsave(x, y, 24, 5);
    TRegion *status = tsave(0, tlines - 1, tcolums, 1);
    int choice = EXIT_RETURN;
    int key = tscrollbox("EXIT_HELP", x, y, 24, 5, EXIT_ENTRIES, exit_dialog, &choice);
    if (key == kKeyEnter && choice == EXIT_NO_SAVE)
        texit();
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
