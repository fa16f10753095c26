// The configuration as X.Org reads it. Every screen becomes a Device, a
// Monitor and a Screen section: the Monitor holds exactly the Modelines that
// the mode timing computed, in ring order, and nothing else of its own, so
// the server runs the configured timings and starts in the first mode. What
// X.Org has no place for is named in the notes, never dropped unseen.
#include "xorg_conf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../config/Xcfg_timing.h"
#include "../config/Xcfg_words.h"
#include "../config/xcfg_ascii.h"
#include "modeline.h"
#include "services.h"

namespace lumenix {
namespace {

// The keyboard layout files of etc/Xkeyboards as XKB names them.
constexpr XkbLayout kXkbLayouts[] = {
    {"ar_SA.xkm", "ara", ""},   {"bg_BG.xkm", "bg", ""},    {"cs_CZ.xkm", "cz", ""},
    {"da_DK.xkm", "dk", ""},    {"de_AT.xkm", "at", ""},    {"de_CH.xkm", "ch", ""},
    {"de_DE.xkm", "de", ""},    {"el_GR.xkm", "gr", ""},    {"en_GB.xkm", "gb", ""},
    {"en_IE.xkm", "ie", ""},    {"en_US.xkm", "us", ""},    {"es_ES.xkm", "es", ""},
    {"es_MX.xkm", "latam", ""}, {"et_EE.xkm", "ee", ""},    {"fi_FI.xkm", "fi", ""},
    {"fr_BE.xkm", "be", ""},    {"fr_CA.xkm", "ca", ""},    {"fr_CH.xkm", "ch", "fr"},
    {"fr_FR.xkm", "fr", ""},    {"he_IL.xkm", "il", ""},    {"hr_HR.xkm", "hr", ""},
    {"hu_HU.xkm", "hu", ""},    {"is_IS.xkm", "is", ""},    {"it_IT.xkm", "it", ""},
    {"ja_JP.xkm", "jp", ""}, {"ko_KR.xkm", "kr", ""},  {"lt_LT.xkm", "lt", ""},
    {"lv_LV.xkm", "lv", ""},    {"nb_NO.xkm", "no", ""},    {"nl_NL.xkm", "nl", ""},
    {"pl_PL.xkm", "pl", ""},    {"pt_BR.xkm", "br", ""},    {"pt_PT.xkm", "pt", ""},
    {"ro_RO.xkm", "ro", ""},    {"ru_RU.xkm", "ru", ""},    {"sk_SK.xkm", "sk", ""},
    {"sl_SI.xkm", "si", ""},    {"sr_RS.xkm", "rs", ""},    {"sv_SE.xkm", "se", ""},
    {"th_TH.xkm", "th", ""},    {"tr_TR.xkm", "tr", ""},    {"uk_UA.xkm", "ua", ""},
};

// The mouse driver's names of the mouse protocols. MouseMan reads as
// Microsoft (one protocol number), and is written so.
const char *mouseProtocol(int protocol)
{
    switch (protocol) {
    case XCFG_PROTO_MICROSOFT:
        return "Microsoft";
    case XCFG_PROTO_MOUSESYSTEMS:
        return "MouseSystems";
    case XCFG_PROTO_LOGITECH:
        return "Logitech";
    case XCFG_PROTO_BUSMOUSE:
        return "BusMouse";
    case XCFG_PROTO_PS2:
        return "PS/2";
    default:
        return nullptr;
    }
}

// A text X.Org's configuration can hold between double quotes: it knows no
// escapes, so no quote, and no control byte.
bool quotable(std::string_view s)
{
    return std::none_of(s.begin(), s.end(), [](char c) {
        return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

// For a comment line: control bytes shown as "?".
std::string printable(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

// A relative directory as an absolute one, from here.
std::string absolute(std::string_view path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
    std::string text = ec ? std::string(path) : p.lexically_normal().string();
    if (!path.empty() && path.back() == '/' && (text.empty() || text.back() != '/'))
        text += '/';
    return text;
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string option(const char *name, const std::string &value)
{
    return std::string("    Option \"") + name + "\" " + inQuotes(value) + "\n";
}
std::string option(const char *name, bool value) { return option(name, std::string(value ? "true" : "false")); }

std::string fixed(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// X.Org's depth for a colour count, and a note when the count is not one
// of X.Org's.
int depthFor(uint32_t colours, std::string *note)
{
    switch (colours) {
    case 256u:
        return 8;
    case 32768u:
        return 15;
    case 65536u:
        return 16;
    case 16777216u:
        return 24;
    default:
        break;
    }
    // The smallest depth of X.Org's that shows every colour, else 24.
    const int depth = colours < 256u ? 8 : colours < 32768u ? 15 : colours < 65536u ? 16 : 24;
    *note = std::to_string(colours) + " colours, which X.Org's drivers do not run: depth " +
            std::to_string(depth);
    return depth;
}

// The visual classes X.Org offers at a depth: all six up to 8 bits, the
// true and direct colour ones above.
bool visualAtDepth(int visualClass, int depth) { return depth <= 8 || visualClass >= 4; }

// Bytes of a pixel in X.Org's frame buffer at a depth.
int bytesPerPixel(int depth) { return depth <= 8 ? 1 : depth <= 16 ? 2 : 4; }

struct Mode {
    std::string name;     // "640x480"
    std::string modeline; // the Modeline check prints
    double hsync;         // kHz
    double refresh;       // Hz
    double clockMHz;
    long width, height;   // the frame's lines
    bool reducedBlanking; // the shape X.Org takes for a reduced-blanking mode
    bool interlaced;
};

// The modes of a screen's ring with a timing, each size once, in ring order.
std::vector<Mode> modesOf(const ScreenRec &s, bool clockPerByte)
{
    std::vector<Mode> modes;
    const ModeRec *first = s.modes;
    const ModeRec *m = first;
    const int64_t factor = xcfg::timing::factorsFor(s, clockPerByte, 0).clock;
    // A ring holds at most the 256 resolutions a screen section may list;
    // the bound keeps a damaged one from holding us.
    for (int steps = 0; m && steps < 4096; ++steps) {
        if (m->clock != 0 && m->hTotal != 0) {
            const double pixelClock = static_cast<double>(m->clock) / static_cast<double>(factor);
            const bool interlaced = m->scanType == 1;
            const long height = static_cast<long>(m->height) * (interlaced ? 2 : 1);
            const std::string name = std::to_string(m->width) + "x" + std::to_string(height);
            const bool seen = std::any_of(modes.begin(), modes.end(), [&](const Mode &o) { return o.name == name; });
            if (!seen) {
                const long hDisplay = m->width, hTotal = m->hTotal;
                const long hSyncEnd = static_cast<long>(m->hSyncStart) + m->hSync;
                modes.push_back({name, modeline(*m, pixelClock), pixelClock / static_cast<double>(hTotal),
                                 refreshRate(*m, pixelClock), pixelClock / 1000.0, m->width, height,
                                 ((hDisplay * 5 / 4) & ~7L) > hTotal && hTotal - hDisplay == 160 &&
                                     hSyncEnd - hDisplay == 80 && m->hSync == 32 &&
                                     m->vSyncStart - m->height == 3,
                                 interlaced});
            }
        }
        m = m->next;
        if (m == first)
            break;
    }
    return modes;
}

// Ranges that hold exactly the given values, to a hundredth, so that the
// monitor admits the configured modes and few of X.Org's own. X.Org reads
// at most eight ranges: beyond that the two nearest are joined.
std::string rangesOf(std::vector<double> values)
{
    constexpr size_t kMaxRanges = 8;
    std::sort(values.begin(), values.end());
    std::vector<std::pair<double, double>> ranges;
    for (double v : values) {
        const double lo = std::floor(v * 100) / 100;
        double hi = std::ceil(v * 100) / 100;
        if (hi <= lo)
            hi = lo + 0.01;
        if (!ranges.empty() && lo <= ranges.back().second)
            ranges.back().second = std::max(ranges.back().second, hi);
        else
            ranges.emplace_back(lo, hi);
    }
    while (ranges.size() > kMaxRanges) {
        size_t nearest = 0;
        for (size_t i = 1; i + 1 < ranges.size(); ++i)
            if (ranges[i + 1].first - ranges[i].second < ranges[nearest + 1].first - ranges[nearest].second)
                nearest = i;
        ranges[nearest].second = ranges[nearest + 1].second;
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(nearest) + 1);
    }
    std::string text;
    for (const auto &[lo, hi] : ranges)
        text += (text.empty() ? "" : ", ") + fixed(lo, 2) + "-" + fixed(hi, 2);
    return text;
}

// Seconds as X.Org's whole minutes, with a note when they are not whole.
long minutesOf(int32_t seconds, const char *what, std::vector<std::string> &notes)
{
    if (seconds <= 0)
        return 0;
    const long minutes = std::max(1L, (static_cast<long>(seconds) + 30) / 60);
    if (seconds % 60 != 0)
        notes.push_back(std::string(what) + " after " + std::to_string(seconds) +
                        " s runs after " + std::to_string(minutes) +
                        " min: X.Org counts whole minutes");
    return minutes;
}

} // namespace

bool isDriverName(std::string_view name)
{
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

std::span<const XkbLayout> xkbLayouts() { return kXkbLayouts; }

const XkbLayout *xkbLayoutFor(std::string_view file)
{
    for (const XkbLayout &l : kXkbLayouts) {
        const std::string_view name = l.file;
        if (xcfg::ascii::sameFolded(name, file))
            return &l;
    }
    return nullptr;
}

XorgConf makeXorgConf(const XorgConfRequest &request)
{
    XorgConf conf;
    std::vector<std::string> &notes = conf.notes;
    std::vector<std::string> unmapped; // settings without a counterpart
    const bool dummy = request.driver == "dummy";
    const int numScreens = std::clamp(ddxInfo.numScreens, 0, static_cast<int>(XCFG_MAX_SCREENS));
    const KeyboardRec &keyboard = ddxInfo.keyboard;
    const PointerRec &pointer = ddxInfo.pointer;
    std::string &out = conf.text;
    if (numScreens == 0)
        conf.error = "the configuration has no screen";

    out += "# Written by Lumenix from " + printable(request.source) + ".\n";
    out += request.server ? "# The server lumenix xserver runs: headless, without input devices.\n"
                          : "# lumenix xorg-conf writes it anew from that file; changes made here are lost then.\n";

    // --- server flags: hot keys, power saving, devices ---
    out += "\nSection \"ServerFlags\"\n";
    if (request.server || keyboard.source != 0 || pointer.source != 0) {
        // Only the devices named here, none that the system announces.
        out += option("AutoAddDevices", false);
        out += option("AutoEnableDevices", false);
    }
    if (request.server)
        out += option("AutoAddGPU", false);
    if (numScreens == 1) {
        // X.Org adds every mode of its own that the monitor ranges admit
        // beside the configured ones, unless Xinerama is asked for; with one
        // screen it changes nothing else, and the screen runs the
        // configured modes alone.
        out += "    # One screen: only the configured modes, none of X.Org's own.\n";
        out += option("Xinerama", true);
    }
    if (keyboard.source != 0) {
        out += option("DontZap", !keyboard.hotKeyExit);
        out += option("DontVTSwitch", request.server || !keyboard.hotKeyVT);
        out += option("DontZoom", !keyboard.hotKeyZoom);
        if (keyboard.serverNumLock)
            unmapped.push_back("ServerNumLock");
    } else if (request.server) {
        out += option("DontVTSwitch", true);
    }
    if (numScreens > 0) {
        const ScreenRec *s = ddxInfo.screens[0];
        if (s) {
            // Standby comes no earlier than suspend: there is none of ours.
            const long suspend = minutesOf(s->suspendTime, "suspend", notes);
            const long off = minutesOf(s->offTime, "power off", notes);
            out += option("StandbyTime", std::to_string(suspend));
            out += option("SuspendTime", std::to_string(suspend));
            out += option("OffTime", std::to_string(off));
            for (int i = 1; i < numScreens; ++i)
                if (ddxInfo.screens[i] && (ddxInfo.screens[i]->suspendTime != s->suspendTime ||
                                           ddxInfo.screens[i]->offTime != s->offTime))
                    notes.push_back("screen " + std::to_string(i) +
                                    "'s power saving times differ from screen 0's: X.Org has one "
                                    "set for all screens, screen 0's");
        }
    }
    std::vector<std::string> fontPath;
    if (defaultFontPath && *defaultFontPath) {
        std::string_view rest = defaultFontPath;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view element = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (element.empty())
                continue;
            if (!quotable(element))
                notes.push_back("font path element \"" + printable(element) +
                                "\" left out: X.Org's configuration cannot hold its characters");
            else if (element.substr(0, 4) != "tcp/" && element.front() != '/')
                fontPath.push_back(absolute(element)); // X.Org starts elsewhere
            else
                fontPath.emplace_back(element);
        }
    }
    if (!fontPath.empty())
        out += option("UseDefaultFontPath", false);
    out += "EndSection\n";

    if (!fontPath.empty()) {
        out += "\nSection \"Files\"\n";
        for (const std::string &element : fontPath)
            out += "    FontPath " + inQuotes(element) + "\n";
        out += "EndSection\n";
    }

    // --- modules and extensions ---
    out += "\nSection \"Module\"\n";
    out += "    Load \"xlull\"\n";
    if (request.server)
        out += "    Disable \"glx\"\n";
    out += "EndSection\n";
    out += "\nSection \"Extensions\"\n";
    out += option("MIT-SHM", std::string(noShmExtensions ? "Disable" : "Enable"));
    out += option("XTEST", std::string(noTestExtensions ? "Disable" : "Enable"));
    out += "EndSection\n";

    // --- input devices ---
    bool hasKeyboard = false, hasMouse = false;
    if (!request.server && keyboard.source != 0) {
        hasKeyboard = true;
        out += "\nSection \"InputDevice\"\n    Identifier \"Keyboard0\"\n    Driver \"kbd\"\n";
        const XkbLayout *layout = keyboard.layout ? xkbLayoutFor(keyboard.layout) : nullptr;
        if (layout) {
            out += option("XkbLayout", std::string(layout->layout));
            if (*layout->variant)
                out += option("XkbVariant", std::string(layout->variant));
        } else {
            notes.push_back("keyboard layout \"" + printable(keyboard.layout ? keyboard.layout : "") +
                            "\" has no XKB layout: X.Org's default one is used");
        }
        out += "EndSection\n";
    }
    if (!request.server && pointer.source != 0) {
        const char *protocol = mouseProtocol(pointer.protocol);
        const std::string_view kind = pointer.name ? pointer.name : "";
        if (kind != "MOUSE" || !protocol) {
            notes.push_back("the " + std::string(kind.empty() ? "pointer" : kind) +
                            " is left out: X.Org has no driver for its protocol");
        } else {
            hasMouse = true;
            out += "\nSection \"InputDevice\"\n    Identifier \"Mouse0\"\n    Driver \"mouse\"\n";
            out += option("Protocol", std::string(protocol));
            if (pointer.device && quotable(pointer.device))
                out += option("Device", std::string(pointer.device));
            else
                notes.push_back("the mouse's device \"" + printable(pointer.device ? pointer.device : "") +
                                "\" is left out: X.Org's configuration cannot hold its characters");
            if (pointer.baudRate > 0)
                out += option("BaudRate", std::to_string(pointer.baudRate));
            out += option("Emulate3Buttons", pointer.emulate3Buttons != 0);
            if (pointer.emulate3Buttons)
                out += option("Emulate3Timeout", std::to_string(pointer.emulate3Timeout));
            out += option("ChordMiddle", pointer.chordMiddle != 0);
            out += "EndSection\n";
        }
    }

    // --- screens ---
    for (int i = 0; i < numScreens; ++i) {
        const ScreenRec *s = ddxInfo.screens[i];
        if (!s)
            continue;
        const std::string n = std::to_string(i);
        std::vector<Mode> modes = modesOf(*s, request.clockPerByte);
        if (dummy) {
            // Its outputs take no interlaced mode.
            for (const Mode &m : modes)
                if (m.interlaced)
                    notes.push_back("screen " + n + ": the dummy driver runs no interlaced mode: " + m.name +
                                    " is left out");
            std::erase_if(modes, [](const Mode &m) { return m.interlaced; });
        }
        if (modes.empty() && conf.error.empty())
            conf.error = "screen " + n + " has no mode that X.Org's " + request.driver + " driver can run";
        std::string depthNote;
        const int depth = depthFor(s->numberOfColors, &depthNote);
        if (!depthNote.empty())
            notes.push_back("screen " + n + ": " + depthNote);

        long wantW = 0, wantH = 0;
        double maxClock = 0;
        bool reduced = false;
        for (const Mode &m : modes) {
            wantW = std::max(wantW, m.width);
            wantH = std::max(wantH, m.height);
            maxClock = std::max(maxClock, m.clockMHz);
            reduced = reduced || m.reducedBlanking;
        }
        const bool desktop = s->desktopWidth > 0 && s->desktopHeight > 0;
        long virtualW = wantW, virtualH = wantH;
        if (desktop) {
            virtualW = std::max<long>(wantW, s->desktopWidth);
            virtualH = std::max<long>(wantH, s->desktopHeight);
            if (virtualW != s->desktopWidth || virtualH != s->desktopHeight)
                notes.push_back("screen " + n + ": the desktop " + std::to_string(s->desktopWidth) + "x" +
                                std::to_string(s->desktopHeight) + " is smaller than a mode: X.Org's is " +
                                std::to_string(virtualW) + "x" + std::to_string(virtualH));
        }

        out += "\nSection \"Device\"\n    Identifier \"Card" + n + "\"\n    Driver " + inQuotes(request.driver) + "\n";
        if (s->boardName && quotable(s->boardName))
            out += "    BoardName " + inQuotes(s->boardName) + "\n";
        if (dummy) {
            // The driver's limits, so that it takes every timing computed:
            // its memory holds the largest frame, its clock ceiling (300 MHz
            // unless told) the fastest clock.
            const long pitch = (virtualW + 7) / 8 * 8;
            const long needed = (pitch * virtualH * bytesPerPixel(depth) + 1023) / 1024;
            out += "    VideoRam " + std::to_string(std::max<long>(needed, s->videoMemory)) + "\n";
            out += "    DacSpeed " + std::to_string(std::max(1L, static_cast<long>(std::ceil(maxClock)))) + "\n";
            // Its first output shows this screen's monitor: DisplaySize and
            // the modes apply there.
            out += option("Monitor-DUMMY0", "Monitor" + n);
            for (const Mode &m : modes)
                if (m.clockMHz < 11.0)
                    notes.push_back("screen " + n + ": the dummy driver runs no clock below 11 MHz: " +
                                    m.name + " at " + fixed(m.clockMHz, 3) + " MHz is refused there");
        }
        if (s->flags & XCFG_FLAG_SOFTWARECURSOR)
            out += option("SWcursor", true);
        if (s->physBase)
            unmapped.push_back("screen " + n + "'s PhysBase");
        out += "EndSection\n";

        out += "\nSection \"Monitor\"\n    Identifier \"Monitor" + n + "\"\n";
        if (!modes.empty()) {
            std::vector<double> hsyncs, refreshes;
            for (const Mode &m : modes) {
                hsyncs.push_back(m.hsync);
                refreshes.push_back(m.refresh);
            }
            out += "    HorizSync " + rangesOf(hsyncs) + "\n";
            out += "    VertRefresh " + rangesOf(refreshes) + "\n";
        }
        if (s->physicalWidth > 0 && s->physicalHeight > 0)
            out += "    DisplaySize " + std::to_string(s->physicalWidth) + " " + std::to_string(s->physicalHeight) + "\n";
        for (const Mode &m : modes)
            out += "    " + m.modeline + "\n";
        out += option("DefaultModes", false);
        // The desktop: the screen is that large, the display pans over it.
        if (desktop)
            out += option("Panning", std::to_string(virtualW) + "x" + std::to_string(virtualH));
        if (reduced)
            out += option("ReducedBlanking", true);
        out += option("DPMS", (s->flags & XCFG_FLAG_ENERGYSTAR) != 0);
        if (dummy && (s->flags & XCFG_FLAG_ENERGYSTAR))
            notes.push_back("screen " + n + ": the dummy driver has no power saving (no DPMS): EnergyStar "
                            "and its times apply on a real driver only");
        out += "EndSection\n";

        out += "\nSection \"Screen\"\n    Identifier \"Screen" + n + "\"\n    Device \"Card" + n +
               "\"\n    Monitor \"Monitor" + n + "\"\n    DefaultDepth " + std::to_string(depth) + "\n";
        out += option("BackingStore", !disableBackingStore);
        // X.Org's backing store comes with its compositing, which it does
        // not run over an 8-bit screen of pseudo or static colour (its
        // default visual at that depth).
        const bool indexed = s->visualClass == -1 || s->visualClass == 2 || s->visualClass == 3;
        if (!disableBackingStore && depth <= 8 && indexed)
            notes.push_back("screen " + n + ": X.Org offers no backing store on a screen of " +
                            (s->visualClass == 2 ? "StaticColor" : "PseudoColor") + " at depth 8");
        out += "    SubSection \"Display\"\n        Depth " + std::to_string(depth) + "\n";
        if (desktop)
            out += "        Virtual " + std::to_string(virtualW) + " " + std::to_string(virtualH) + "\n";
        if (s->visualClass >= 0) {
            const xcfg::Word *visual = nullptr;
            for (const xcfg::Word &w : xcfg::kVisualClasses)
                if (w.value == s->visualClass && !visual)
                    visual = &w;
            if (visual && visual->spelling && visualAtDepth(s->visualClass, depth))
                out += "        Visual " + inQuotes(visual->spelling) + "\n";
            else
                notes.push_back("screen " + n + ": the visual " + (visual ? visual->spelling : "?") +
                                " is not one X.Org offers at depth " + std::to_string(depth) +
                                ": its default visual is used");
        }
        if (!modes.empty()) {
            out += "        Modes";
            for (const Mode &m : modes)
                out += " " + inQuotes(m.name);
            out += "\n";
        }
        out += "    EndSubSection\nEndSection\n";

        const uint8_t caches = XCFG_CACHE_STIPPLE | XCFG_CACHE_TILE | XCFG_CACHE_PATTERN | XCFG_CACHE_PIXMAP;
        if ((s->cacheFlags & 0x3f) != caches || !(s->flags & XCFG_FLAG_FONTCACHE))
            unmapped.push_back("screen " + n + "'s cache settings");
    }

    // --- the layout: the screen grid, row by row ---
    out += "\nSection \"ServerLayout\"\n    Identifier \"Layout0\"\n";
    const bool grid = ddxInfo.screenGridX > 0 && ddxInfo.screenGridX != 32767;
    const int columns = grid ? static_cast<int>(ddxInfo.screenGridX) : static_cast<int>(XCFG_MAX_SCREENS);
    for (int i = 0; i < numScreens; ++i) {
        if (!ddxInfo.screens[i])
            continue;
        const std::string id = inQuotes("Screen" + std::to_string(i));
        out += "    Screen " + std::to_string(i) + " " + id;
        if (i == 0)
            out += " 0 0";
        else if (i % columns != 0)
            out += " RightOf " + inQuotes("Screen" + std::to_string(i - 1));
        else
            out += " Below " + inQuotes("Screen" + std::to_string(i - columns));
        out += "\n";
    }
    if (hasKeyboard)
        out += "    InputDevice \"Keyboard0\" \"CoreKeyboard\"\n";
    if (hasMouse)
        out += "    InputDevice \"Mouse0\" \"CorePointer\"\n";
    out += "EndSection\n";
    if (numScreens > 1 && ddxInfo.screenWrap != 3)
        unmapped.push_back(std::string("ScreenWrap ") + xcfg::wordFor(xcfg::kScreenWraps, ddxInfo.screenWrap));

    // --- settings without a counterpart ---
    std::vector<std::string> always = {
        std::string("the colour database ") + printable(rgbPath ? rgbPath : "(none)") +
            " (X.Org has its own built in)",
        "ConnBufSize " + std::to_string(connBufSize) + " and ConnBufWaterMark " + std::to_string(connBufWaterMark),
        std::string("SnfFormat ") + xcfg::wordFor(xcfg::kSnfFormats, defaultSnfFormat),
    };
    unmapped.insert(unmapped.begin(), always.begin(), always.end());
    if (!disableSaveUnders)
        unmapped.push_back("SaveUnders");
    if (limitNoFile != -1)
        unmapped.push_back("FileLimit");
    if (limitStackSpace != -1)
        unmapped.push_back("StackLimit");
    if (limitDataSpace != -1)
        unmapped.push_back("DataLimit");
    if (terminateAtReset)
        unmapped.push_back(request.server ? "TerminateAtReset (this server lives until lumenix stops it)"
                                          : "TerminateAtReset (X.Org's -terminate)");
    if (ddxNoBanner)
        unmapped.push_back("NoBanner");
    std::string line = "not in X.Org's configuration: ";
    for (size_t i = 0; i < unmapped.size(); ++i)
        line += (i ? ", " : "") + unmapped[i];
    notes.insert(notes.begin(), line);

    // The notes head the file too, as comments.
    std::string head;
    for (const std::string &note : notes)
        head += "# Note: " + printable(note) + "\n";
    const size_t afterHeader = out.find('\n', out.find('\n') + 1) + 1;
    out.insert(afterHeader, head);
    return conf;
}

} // namespace lumenix
