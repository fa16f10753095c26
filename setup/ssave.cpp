// The configuration writer. Every key is written in the syntax the reader
// reads, most of them only when they differ from what the reader assumes for
// a missing key, so a written file states what was changed. Nothing is
// written that the reader would read differently: no minus sign (a token of
// its own that shifts the statements after it), no string it would end or
// split early, no word outside the reader's own tables.
#include "setup/ssave.h"
#include "../host/release.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "config/Xcfg_words.h"
#include "config/xqa.h"
#include "host/host.h"
#include "setup/sboard.h"
#include "setup/sboard_names.h"
#include "setup/ssave_changes.h"
#include "setup/ssave_file.h"

namespace {

constexpr int kBuild = LX_FILE_BUILD;
constexpr int kMaxModes = 256; // the reader takes no longer [RESOLUTIONS] list
constexpr int16_t kNoGrid = 32767;
constexpr const char *kDefaultDevice = "/dev/tty00";

// The connection buffer sizes a file without [CONNECTION] leaves.
struct Baseline {
    int connBufSize;
    int connBufWaterMark;
};
Baseline g_baseline = {connBufSize, connBufWaterMark};

// What the read gave (ssaveasread).
struct AsRead {
    int snfFormat = -1; // -1: nothing read
    int screens = -1;   // screens written from records; -1: all
    std::string keptScreens;
    // The font path and colour database as read, and as the file wrote them.
    std::optional<std::string> fontPath, rgbPath;
    std::vector<std::string> fontElements, rgbElements;
};
AsRead g_asRead;

// The section a pointing device is read from, by the kind of its protocol.
enum class Kind { Mouse, Tablet, Touch };

struct KindInfo {
    const char *header;
    const char *name; // PointerRec.name of the kind
};

constexpr KindInfo kKinds[] = {
    {"[MOUSE]", "MOUSE"}, {"[TABLET]", "TABLET"}, {"[TOUCHSCREEN]", "TOUCHSCREEN"}};

const KindInfo &info(Kind kind) { return kKinds[static_cast<int>(kind)]; }

// The protocol word of a pointer of kind, or null.
const char *protocolWord(Kind kind, int protocol)
{
    switch (kind) {
    case Kind::Mouse:
        return xcfg::spellingFor(xcfg::kMouseProtocols, protocol);
    case Kind::Tablet:
        return xcfg::spellingFor(xcfg::kTabletProtocols, protocol);
    case Kind::Touch:
        return xcfg::spellingFor(xcfg::kTouchProtocols, protocol);
    }
    return nullptr;
}

// The kind whose section knows the pointer's protocol; a protocol of no
// kind leaves the pointer's own kind (a mouse when it has none), whose
// reader then takes its default protocol.
Kind kindOf(const PointerRec &p)
{
    for (Kind kind : {Kind::Mouse, Kind::Tablet, Kind::Touch})
        if (protocolWord(kind, p.protocol))
            return kind;
    for (Kind kind : {Kind::Tablet, Kind::Touch})
        if (p.name && std::strcmp(p.name, info(kind).name) == 0)
            return kind;
    return Kind::Mouse;
}

// Numbers go out in their unsigned form: the reader takes an unsigned
// decimal and keeps its low bits, so each reads back as the value it was.
unsigned u32(int32_t v) { return static_cast<uint32_t>(v); }
unsigned u16(int16_t v) { return static_cast<uint16_t>(v); }

class Writer {
public:
    bool ok() const { return ok_; }
    std::string &text() { return text_; }
    // Why the text cannot be written, for the user; empty while it can.
    const std::string &failure() const { return failure_; }

    void put(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0) {
            size_t at = text_.size();
            text_.resize(at + static_cast<size_t>(n) + 1);
            std::vsnprintf(text_.data() + at, static_cast<size_t>(n) + 1, format, args);
            text_.resize(at + static_cast<size_t>(n));
        } else if (n < 0) {
            ok_ = false;
        }
        va_end(args);
    }

    // A format whose one %s is a quoted string: refused, and the whole
    // text with it, when the reader would not give it back, as a
    // statement's value or as an element of a list.
    // what names the value for the user ("the Board path").
    void quoted(const char *format, std::string_view value, const char *what,
                bool listElement = false)
    {
        const std::string why = listElement ? ssavelistwhynot(value) : ssavewhynot(value);
        if (!why.empty()) {
            if (ok_)
                failure_ = std::string(what) + " \"" + std::string(value) + "\" cannot be written: " + why;
            ok_ = false;
            return;
        }
        put(format, std::string(value).c_str());
    }

private:
    std::string text_;
    std::string failure_;
    bool ok_ = true;
};

void header(Writer &w)
{
    std::time_t now = std::time(nullptr);
    char date[64];
    if (!ctime_r(&now, date))
        std::snprintf(date, sizeof date, "%s", "an unknown time\n");
    w.put("//\n// Lumenix " LX_FILE_RELEASE ", Build %04d\n//\n// Qorvel.ini created at %s//\n\n", kBuild, date);
}

// Whether a value stands as it was read, so that the file's own elements
// of it go out again.
bool asRead(const char *value, const std::optional<std::string> &read, const std::vector<std::string> &elements)
{
    if (!value || !read || *read != value || elements.empty())
        return false;
    return std::all_of(elements.begin(), elements.end(),
                       [](const std::string &e) { return ssavelistreadable(e); });
}

void fontPath(Writer &w)
{
    if (!defaultFontPath)
        return;
    w.put("[FONTPATH]\n");
    bool first = true;
    std::vector<std::string_view> pieces;
    if (asRead(defaultFontPath, g_asRead.fontPath, g_asRead.fontElements))
        pieces.assign(g_asRead.fontElements.begin(), g_asRead.fontElements.end());
    else
        pieces = ssavefontpieces(defaultFontPath);
    for (std::string_view piece : pieces) {
        if (!first)
            w.put(",\n");
        first = false;
        w.quoted("    \"%s\"", piece, "the font path element", true);
    }
    w.put(";\n\n");
}

void colourDatabase(Writer &w)
{
    if (!rgbPath)
        return;
    const bool kept = asRead(rgbPath, g_asRead.rgbPath, g_asRead.rgbElements);
    w.quoted("[RGBPATH]\n    \"%s\";\n\n", kept ? g_asRead.rgbElements.front() : std::string(rgbPath),
             "the RGB file", true);
}

void connection(Writer &w)
{
    const bool size = connBufSize != g_baseline.connBufSize;
    const bool mark = connBufWaterMark != g_baseline.connBufWaterMark;
    if (!size && !mark)
        return;
    w.put("[CONNECTION]\n");
    if (size)
        w.put("    ConnBufSize = %u;\n", u32(connBufSize));
    if (mark)
        w.put("    ConnBufWaterMark = %u;\n", u32(connBufWaterMark));
    w.put("\n");
}

void settings(Writer &w)
{
    w.put("[SETTINGS]\n");
    // The SCO system calls the ISC font format by its own name, for a
    // format set anew; one that stays as read is written as read.
    const bool asRead = defaultSnfFormat == g_asRead.snfFormat;
    const char *snf = !asRead && defaultSnfFormat == 0 && ddxOSName && std::strcmp(ddxOSName, "SCO") == 0
                          ? "SCO"
                          : xcfg::spellingFor(xcfg::kSnfFormats, defaultSnfFormat);
    if (snf)
        w.put("    SnfFormat = %s;\n", snf);
    if (limitNoFile != -1)
        w.put("    FileLimit = %u;\n", u32(limitNoFile));
    if (limitStackSpace != -1)
        w.put("    StackLimit = %u;\n", u32(limitStackSpace));
    if (limitDataSpace != -1)
        w.put("    DataLimit = %u;\n", u32(limitDataSpace));
    if (noShmExtensions)
        w.put("    SharedMemory = NO;\n");
    if (noTestExtensions)
        w.put("    TestExtensions = NO;\n");
    if (terminateAtReset)
        w.put("    TerminateAtReset = YES;\n");
    if (!disableBackingStore)
        w.put("    BackingStore = YES;\n");
    if (!disableSaveUnders)
        w.put("    SaveUnders = YES;\n");
    if (ddxNoBanner)
        w.put("    NoBanner = YES;\n");
    const bool grid = !(ddxInfo.screenGridX == kNoGrid && ddxInfo.screenGridY == kNoGrid);
    if (grid)
        w.put("    ScreenGrid = %ux%u;\n", u16(ddxInfo.screenGridX), u16(ddxInfo.screenGridY));
    // Without a grid the reader wraps horizontally, with one not at all.
    if (ddxInfo.screenWrap != (grid ? 3 : 1))
        if (const char *wrap = xcfg::spellingFor(xcfg::kScreenWraps, ddxInfo.screenWrap))
            w.put("    ScreenWrap = %s;\n", wrap);
}

// DEVICE, PROTOCOL and BAUDRATE of a pointer section. The event queue states
// only what differs from the reader's defaults, and knows mouse protocols
// alone.
void port(Writer &w, const PointerRec &p, Kind kind, bool queue)
{
    if (p.device && !(queue && std::strcmp(p.device, kDefaultDevice) == 0))
        w.quoted("    Device   = \"%s\";\n", p.device, "the mouse device");
    if (const char *protocol = protocolWord(kind, p.protocol))
        if (!(queue && p.protocol == XCFG_PROTO_MICROSOFT))
            w.put("    Protocol = %s;\n", protocol);
    if (p.baudRate != 0)
        w.put("    BaudRate  = %u;\n", u32(p.baudRate));
}

// A scale in thousandths as a decimal with three places ("1.500"), which
// the reader turns back into the same thousandths.
void scale(Writer &w, const char *key, int32_t thousandths)
{
    if (thousandths == 1000)
        return;
    const uint32_t v = u32(thousandths);
    w.put("    %s       = %u.%03u;\n", key, v / 1000, v % 1000);
}

void kindKeys(Writer &w, const PointerRec &p, Kind kind)
{
    switch (kind) {
    case Kind::Mouse:
        if (p.emulate3Buttons) {
            w.put("    Emulate3Buttons = YES;\n");
            if (p.emulate3Timeout != 250)
                w.put("    EmulateTimeout  = %u;\n", u32(p.emulate3Timeout));
        }
        if (p.chordMiddle)
            w.put("    ChordMiddle = YES;\n");
        break;
    case Kind::Tablet:
        if (p.parity != 0)
            if (const char *parity = xcfg::spellingFor(xcfg::kParities, p.parity))
                w.put("    Parity    = %s;\n", parity);
        if (p.stopBits != 0)
            if (const char *stopBits = xcfg::spellingFor(xcfg::kStopBits, p.stopBits))
                w.put("    StopBits  = %s;\n", stopBits);
        if (p.linesPerInch != 200)
            w.put("    LinesPerInch = %u;\n", u32(p.linesPerInch));
        scale(w, "ScaleX", p.scaleX);
        scale(w, "ScaleY", p.scaleY);
        if (const char *transducer = xcfg::spellingFor(xcfg::kTransducers, p.buttons))
            w.put("    Transducer   = %s;\n", transducer);
        if (p.protocol == XCFG_PROTO_BITPADONE)
            w.put("    Size        = %ux%u;\n", u32(p.sizeX), u32(p.sizeY));
        break;
    case Kind::Touch:
        w.put("    OriginX      = %u;\n", u32(p.originX));
        w.put("    OriginY      = %u;\n", u32(p.originY));
        w.put("    Size         = %ux%u;\n", u32(p.sizeX), u32(p.sizeY));
        if (p.depth != 5)
            w.put("    Depth        = %u;\n", u32(p.depth));
        break;
    }
}

// The keyboard, and the pointer in its own section or, as the event queue,
// in the keyboard's.
void devices(Writer &w)
{
    const KeyboardRec &k = ddxInfo.keyboard;
    const PointerRec &p = ddxInfo.pointer;
    const bool queue = p.source == 2;
    w.put(queue ? "\n[XQUEUE]\n" : "\n[KEYBOARD]\n");
    if (k.layout)
        w.quoted("    Layout = \"%s\";\n", k.layout, "the keyboard layout");
    if (queue)
        port(w, p, Kind::Mouse, true);
    if (!k.hotKeyExit)
        w.put("    HotKeyExit = NO;\n");
    if (!k.hotKeyVT)
        w.put("    HotKeyVT = NO;\n");
    if (!k.hotKeyZoom)
        w.put("    HotKeyZoom = NO;\n");
    if (!k.serverNumLock)
        w.put("    ServerNumLock = NO;\n");
    // The event queue is read as a mouse.
    const Kind kind = queue ? Kind::Mouse : kindOf(p);
    if (!queue) {
        w.put("\n%s\n", info(kind).header);
        port(w, p, kind, false);
    }
    kindKeys(w, p, kind);
}

// The modes of a ring from its head, as many as the reader takes; a ring
// that does not lead back to its head ends where it breaks off.
std::vector<std::pair<unsigned, unsigned>> modesOf(const ModeRec *head)
{
    std::vector<std::pair<unsigned, unsigned>> modes;
    for (const ModeRec *m = head; m && static_cast<int>(modes.size()) < kMaxModes;) {
        modes.emplace_back(m->width, m->height);
        m = m->next;
        if (m == head)
            break;
    }
    return modes;
}

void screen(Writer &w, const ScreenRec &s, const char *board, const char *monitor)
{
    w.put("\n[SCREEN]\n");
    if (board)
        w.quoted("    Board   = \"%s\";\n", board, "the board file");
    if (monitor)
        w.quoted("    Monitor = \"%s\";\n", monitor, "the monitor file");
    if (s.numberOfColors != 0)
        w.put("    Depth   = %d;\n", std::countr_zero(s.numberOfColors));
    if (s.visualClass != -1)
        if (const char *visual = xcfg::spellingFor(xcfg::kVisualClasses, s.visualClass))
            w.put("    Visual  = %s;\n", visual);
    if (s.desktopWidth != 0 && s.desktopHeight != 0)
        w.put("    Desktop = %ux%u;\n", u16(s.desktopWidth), u16(s.desktopHeight));
    if (s.physicalWidth != 0 || s.physicalHeight != 0)
        w.put("    ScreenSize = %ux%u;\n", u16(s.physicalWidth), u16(s.physicalHeight));
    if (s.flags & XCFG_FLAG_ENERGYSTAR) {
        w.put("    EnergyStar = YES;\n");
        if (s.suspendTime != 900 || s.offTime != 1800) {
            w.put("    SuspendTime = %u;\n", u32(s.suspendTime));
            w.put("    OffTime = %u;\n", u32(s.offTime));
        }
    } else {
        w.put("    EnergyStar = NO;\n");
    }
    if (s.flags & XCFG_FLAG_SOFTWARECURSOR)
        w.put("    SoftwareCursor = YES;\n");
    if (!(s.flags & XCFG_FLAG_FONTCACHE))
        w.put("    FontCache = NO;\n");
    constexpr std::pair<uint8_t, const char *> kCaches[] = {
        {XCFG_CACHE_STIPPLE, "    StippleCache = NO;\n"},
        {XCFG_CACHE_TILE, "    TileCache = NO;\n"},
        {XCFG_CACHE_PATTERN, "    PatternCache = NO;\n"},
        {XCFG_CACHE_PIXMAP, "    PixmapCache = NO;\n"},
    };
    for (const auto &[bit, line] : kCaches)
        if (!(s.cacheFlags & bit))
            w.put("%s", line);
    // The reader takes the board's own address for a missing PhysBase.
    const int32_t boardBase = s.board ? s.board->physBase : 0;
    if (s.physBase != boardBase)
        w.put("    PhysBase = 0x%08x;\n", u32(s.physBase));
    if (s.cacheFlags & XCFG_CACHE_FBONLY)
        w.put("    FbOnly = YES;\n");
    if (s.cacheFlags & XCFG_CACHE_GRAYVISONLY)
        w.put("    GrayVisOnly = YES;\n");

    w.put("\n    [RESOLUTIONS]\n");
    const auto modes = modesOf(s.modes);
    if (modes.empty())
        w.put("        0x0;\n");
    for (size_t i = 0; i < modes.size(); ++i)
        w.put("        %ux%u%s", modes[i].first, modes[i].second,
              i + 1 < modes.size() ? ",\n" : ";\n");
}

// A catalog choice's path, or null when nothing is chosen.
const char *chosen(const CatalogEntry &entry)
{
    return entry.path && *entry.path ? entry.path : nullptr;
}

void screens(Writer &w)
{
    const std::vector<ConfiguredNames> names = sboardconfigured();
    int count = ddxInfo.numScreens < 0                  ? 0
                : ddxInfo.numScreens > XCFG_MAX_SCREENS ? XCFG_MAX_SCREENS
                                                        : ddxInfo.numScreens;
    // Screens after one that failed to load go out as they were read; a
    // first screen is always written, as the pages show it.
    if (g_asRead.screens >= 0)
        count = std::min(count, std::max(g_asRead.screens, 1));
    for (int i = 0; i < count; ++i) {
        const ScreenRec *s = ddxInfo.screens[i];
        if (!s)
            continue;
        // The first screen is the one the pages show and change; the others
        // keep the board and monitor they were configured with.
        const ConfiguredNames *own = static_cast<size_t>(i) < names.size() ? &names[i] : nullptr;
        const char *board = own && own->board ? own->board->c_str() : nullptr;
        const char *monitor = own && own->monitor ? own->monitor->c_str() : nullptr;
        if (i == 0) {
            if (const char *path = chosen(cboard))
                board = path;
            if (const char *path = chosen(cmonitor))
                monitor = path;
        }
        screen(w, *s, board, monitor);
    }
    w.text() += g_asRead.keptScreens;
}

} // namespace

std::string ssavewhynot(std::string_view text)
{
    if (!text.empty() && text.front() == '[')
        return "a [ at its start would be read as the name of a section";
    if (!text.empty() && text.back() == '\\')
        return "a backslash at its end would take the closing double quote with it";
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '"' && (i == 0 || text[i - 1] != '\\'))
            return "a double quote in it (unless written as \\\") would end it early";
    return {};
}

bool ssavereadable(std::string_view text) { return ssavewhynot(text).empty(); }

std::string ssavelistwhynot(std::string_view text)
{
    if (text == ";")
        return "a ; alone would end the list early";
    return ssavewhynot(text);
}

std::string ssavefontwhynot(std::string_view path)
{
    for (std::string_view piece : ssavefontpieces(path)) {
        const std::string why = ssavelistwhynot(piece);
        if (!why.empty())
            return "in the element \"" + std::string(piece) + "\", " + why;
    }
    return {};
}

std::vector<std::string_view> ssavefontpieces(std::string_view path)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const size_t comma = path.find(',');
        pieces.push_back(path.substr(0, comma));
        if (comma == std::string_view::npos || comma + 1 == path.size())
            return pieces;
        path.remove_prefix(comma + 1);
    }
}

bool ssavelistreadable(std::string_view text) { return ssavelistwhynot(text).empty(); }

bool ssavefontreadable(std::string_view path) { return ssavefontwhynot(path).empty(); }

void ssaveasread(std::string_view text, int screens)
{
    AsRead read;
    read.snfFormat = defaultSnfFormat;
    read.screens = screens;
    if (screens < ssavescreencount(text))
        read.keptScreens = ssavescreentail(text, screens);
    if (defaultFontPath)
        read.fontPath = defaultFontPath;
    if (rgbPath)
        read.rgbPath = rgbPath;
    read.fontElements = ssavelistof(text, "[FONTPATH]");
    read.rgbElements = ssavelistof(text, "[RGBPATH]");
    g_asRead = std::move(read);
}

void ssavebaseline() { g_baseline = {connBufSize, connBufWaterMark}; }

bool ssavetext(std::string *text, std::string *failure)
{
    Writer w;
    header(w);
    fontPath(w);
    colourDatabase(w);
    connection(w);
    settings(w);
    devices(w);
    screens(w);
    if (!w.ok()) {
        if (failure)
            *failure = w.failure();
        return false;
    }
    *text = std::move(w.text());
    return true;
}

int ssave(const char *path) { return ssavewrite(path, nullptr) ? 1 : 0; }

bool ssavewrite(const char *path, SaveOutcome *outcome)
{
    std::string text;
    SaveOutcome failed;
    if (!ssavetext(&text, &failed.reason)) {
        if (outcome)
            *outcome = std::move(failed);
        return false;
    }
    return ssavefile(path, text, outcome);
}
