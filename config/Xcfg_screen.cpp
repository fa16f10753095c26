// [SCREEN] sections: one screen record each, with its mode ring, its monitor
// image and its board with the visual for the screen's depth. A monitor or
// board that cannot be loaded is replaced by the standard VGA one.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../host/host.h"
#include "config_private.h"
#include "Xcfg_keys.h"
#include "vdif.h"
#include "xcfg_pair.h"
#include "xqa.h"

namespace {

constexpr int kPathSize = 1024; // one expanded path, NUL included

namespace keys = xcfg::keys;

constexpr const char *kDefaultMonitor = keys::kMonitor.def;
constexpr const char *kDefaultBoard = keys::kBoard.def;

// Truth-valued keys and the flag bit each sets, in the order they are read.
struct FlagKey {
    const xcfg::Key &key;
    uint8_t ScreenRec::*field;
    uint8_t bit;
};

constexpr FlagKey kFlagKeys[] = {
    {keys::kEnergyStar, &ScreenRec::flags, XCFG_FLAG_ENERGYSTAR},
    {keys::kSoftwareCursor, &ScreenRec::flags, XCFG_FLAG_SOFTWARECURSOR},
    {keys::kFontCache, &ScreenRec::flags, XCFG_FLAG_FONTCACHE},
    {keys::kStippleCache, &ScreenRec::cacheFlags, XCFG_CACHE_STIPPLE},
    {keys::kTileCache, &ScreenRec::cacheFlags, XCFG_CACHE_TILE},
    {keys::kPatternCache, &ScreenRec::cacheFlags, XCFG_CACHE_PATTERN},
    {keys::kPixmapCache, &ScreenRec::cacheFlags, XCFG_CACHE_PIXMAP},
    {keys::kFbOnly, &ScreenRec::cacheFlags, XCFG_CACHE_FBONLY},
    {keys::kGrayVisOnly, &ScreenRec::cacheFlags, XCFG_CACHE_GRAYVISONLY},
};

// A depth selects 2 to its power colours; only 0 to 31 can be shifted.
constexpr int kMaxDepth = 31;

// A MONITOR or BOARD value as written: one token.
using DescriptionName = char[VESA_TOKEN_SIZE];

void copyName(DescriptionName &name, const char *value)
{
    const size_t n = strnlen(value, sizeof name - 1);
    std::memcpy(name, value, n);
    name[n] = '\0';
}

// The statements of a [SCREEN] section, in the order they are looked up;
// the MONITOR and BOARD values come back as copies.
void readStatements(ScreenRec *s, VESAContext *screen, DescriptionName &monitor,
                    DescriptionName &board)
{
    s->visualClass = static_cast<int8_t>(xcfg::getWord(screen, keys::kVisual));
    long x = 0, y = 0;
    xcfgGetPair(screen, keys::kDesktop.name, keys::kDesktop.def, &x, &y);
    s->desktopWidth = static_cast<int16_t>(x);
    s->desktopHeight = static_cast<int16_t>(y);
    xcfgGetPair(screen, keys::kScreenSize.name, keys::kScreenSize.def, &x, &y);
    s->physicalWidth = static_cast<int16_t>(x);
    s->physicalHeight = static_cast<int16_t>(y);
    for (const FlagKey &k : kFlagKeys)
        if (VESAGetBool(screen, k.key.name, k.key.def))
            s->*k.field |= k.bit;
    s->suspendTime = VESAGetInt(screen, keys::kSuspendTime.name, keys::kSuspendTime.def);
    s->offTime = VESAGetInt(screen, keys::kOffTime.name, keys::kOffTime.def);
    int depthLine = 0;
    int depth = vesaGetIntAt(screen, keys::kDepth.name, keys::kDepth.def, &depthLine);
    if (depth < 0 || depth > kMaxDepth) {
        vesaLineErrorF(screen, depthLine, "DEPTH %d out of range (0 to %d)\n", depth, kMaxDepth);
        depth = 8;
    }
    s->numberOfColors = 1u << depth;
    s->physBase = VESAGetInt(screen, keys::kPhysBase.name, keys::kPhysBase.def);
    copyName(monitor, VESAGetString(screen, keys::kMonitor.name, kDefaultMonitor));
    copyName(board, VESAGetString(screen, keys::kBoard.name, kDefaultBoard));
}

// The mode ring of a [RESOLUTIONS] list, in list order. Every element text
// becomes a mode's name; a longer list than the slots counts as empty.
ModeRec *readModes(VESAStringList &list)
{
    ModeRec *first = nullptr;
    for (int i = 0; i < list.count; ++i) {
        auto *mode = static_cast<ModeRec *>(Xcalloc(sizeof(ModeRec)));
        if (!mode)
            continue;
        char *text = list.take(i);
        mode->name = text;
        long width = 0, height = 0; // what "%d%*[xX]%d" would leave: the low bits
        xcfg::readPair(text, &width, &height);
        mode->width = static_cast<uint16_t>(width);
        mode->height = static_cast<uint16_t>(height);
        if (!first) {
            first = mode->next = mode->prev = mode;
        } else {
            ModeRec *last = first->prev;
            last->next = mode;
            mode->prev = last;
            mode->next = first;
            first->prev = mode;
        }
    }
    return first;
}

// Expands the description called name into expanded (kPathSize bytes):
// "monitors/NAME" or "boards/NAME" for a name relative to its directory
// under the server home; a name that begins with "/" or "$" is taken as
// written. 0 when it cannot be expanded.
int expandDescription(const char *directory, const char *name, char *expanded)
{
    // Room for the longest directory, its slash and a whole token.
    char path[sizeof "monitors/" + VESA_TOKEN_SIZE];
    if (name[0] == '/' || name[0] == '$')
        std::snprintf(path, sizeof path, "%s", name);
    else
        std::snprintf(path, sizeof path, "%s/%s", directory, name);
    return ddxExpandPath(path, expanded, kPathSize);
}

// The monitor image called name, or null.
VDIFHeader *loadMonitor(const char *name)
{
    char expanded[kPathSize];
    if (!expandDescription("monitors", name, expanded))
        return nullptr;
    return VDIFQuery(expanded);
}

// Binds the board called name to the screen; 1 when a visual for the
// screen's depth was found.
int loadBoard(ScreenRec *s, const char *name)
{
    char expanded[kPathSize];
    if (!expandDescription("boards", name, expanded))
        return 0;
    return XcfgXQA(s, expanded);
}

void reportTooManyScreens(VESAContext *screen)
{
    VESAErrorF(screen, "more than %d [SCREEN] sections: this one and all later ones are ignored\n",
               static_cast<int>(XCFG_MAX_SCREENS));
}

} // namespace

int XcfgGraphics(VESAContext *screen) noexcept
{
    if (!screen)
        return 0;
    // The host's screen table has nine slots; a tenth screen has nowhere to go.
    if (ddxInfo.numScreens < 0 || ddxInfo.numScreens >= XCFG_MAX_SCREENS) {
        reportTooManyScreens(screen);
        return 0;
    }
    auto *s = static_cast<ScreenRec *>(Xcalloc(sizeof(ScreenRec)));
    if (!s)
        return 0;
    ddxInfo.screens[ddxInfo.numScreens++] = s;
    s->panAlignX = 8;
    s->panAlignY = 1;
    s->hostWord5 = -1;

    DescriptionName monitor, board;
    readStatements(s, screen, monitor, board);

    {
        VESAStringList resolutions(screen, "[RESOLUTIONS]");
        if (!resolutions.section) {
            VESAErrorF(screen, "missing %s section\n", "[RESOLUTIONS]");
            return 0;
        }
        s->modes = readModes(resolutions);
    }

    s->monitor = loadMonitor(monitor);
    if (!s->monitor) {
        ErrorF("Failed to open VDIF file \"%s\".\n", monitor);
        s->monitor = loadMonitor(kDefaultMonitor);
        return 0;
    }
    const int32_t configuredPhysBase = s->physBase;
    if (!loadBoard(s, board)) {
        // The screen would otherwise lose the record and keep the board's
        // frame buffer address.
        xcfgUnbindBoard(s, configuredPhysBase);
        loadBoard(s, kDefaultBoard);
        return 0;
    }
    return 1;
}

int xcfgReadScreens(VESAContext *root)
{
    VESAContextPtr screen(VESASection(root, nullptr, "[SCREEN]"));
    while (screen) {
        if (ddxInfo.numScreens >= XCFG_MAX_SCREENS) {
            reportTooManyScreens(screen.get());
            return 1;
        }
        if (!XcfgGraphics(screen.get()))
            return 0;
        // Steps on to the next [SCREEN]; the context is released when
        // there is none.
        VESAContext *current = screen.release();
        screen.reset(VESASection(current, &current, nullptr));
    }
    return 1;
}
