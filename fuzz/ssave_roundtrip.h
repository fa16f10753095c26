// A configuration written by ssave and read again: the records compared,
// and the one list of the differences that writing and reading are meant to
// make. Header-only, shared by the round-trip tests and the ssave fuzz
// harness, so both hold the writer to the same expectations.
#ifndef LUMENIX_FUZZ_SSAVE_ROUNDTRIP_H
#define LUMENIX_FUZZ_SSAVE_ROUNDTRIP_H

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../config/Xcfg_words.h"
#include "../config/vdif.h"
#include "../config/xqa.h"
#include "../host/host.h"

namespace lumenix::roundtrip {

using Text = std::optional<std::string>;

inline Text text(const char *s) { return s ? Text(s) : std::nullopt; }

// What the reader sets in a screen record and what the screen took from its
// board and monitor. Pointers are kept apart as the values they lead to.
struct Screen {
    ScreenRec rec{}; // every pointer cleared
    Text driverName, vendor, boardName, graphicsChip, ramdac, clockChip;
    std::vector<int32_t> clocks;
    std::vector<std::pair<unsigned, unsigned>> modes; // width and height, from the head
    bool hasBoard = false;
    int32_t boardPhysBase = 0;
    std::string monitor; // the monitor image's bytes
};

struct Records {
    Text fontPath, rgbPath;
    int defaultSnfFormat = 0, limitNoFile = 0, limitStackSpace = 0, limitDataSpace = 0;
    int noShmExtensions = 0, noTestExtensions = 0, terminateAtReset = 0;
    int disableBackingStore = 0, disableSaveUnders = 0, ddxNoBanner = 0;
    int connBufSize = 0, connBufWaterMark = 0;
    int32_t screenWrap = 0;
    int16_t screenGridX = 0, screenGridY = 0;
    KeyboardRec keyboard{}; // name, layout and device cleared
    Text keyboardName, layout;
    PointerRec pointer{}; // name and device cleared
    Text pointerName, device;
    std::vector<Screen> screens;
};

// A ring is followed this far at most, whatever it holds.
constexpr size_t kRingLimit = 1000;

inline Screen captureScreen(const ScreenRec &s)
{
    Screen out;
    out.rec = s;
    out.driverName = text(s.driverName);
    out.vendor = text(s.vendor);
    out.boardName = text(s.boardName);
    out.graphicsChip = text(s.graphicsChip);
    out.ramdac = text(s.ramdac);
    out.clockChip = text(s.clockChip);
    int n = s.numClocks > 0 ? s.numClocks : s.numClocks == 0 ? 2 : 0;
    if (s.clocks)
        out.clocks.assign(s.clocks, s.clocks + n);
    for (const ModeRec *m = s.modes; m && out.modes.size() < kRingLimit;) {
        out.modes.emplace_back(m->width, m->height);
        m = m->next;
        if (m == s.modes)
            break;
    }
    out.hasBoard = s.board != nullptr;
    out.boardPhysBase = s.board ? s.board->physBase : 0;
    if (s.monitor)
        out.monitor.assign(reinterpret_cast<const char *>(s.monitor), s.monitor->fileLength);
    out.rec.driverName = out.rec.vendor = out.rec.boardName = nullptr;
    out.rec.graphicsChip = out.rec.ramdac = out.rec.clockChip = nullptr;
    out.rec.clocks = nullptr;
    out.rec.modes = nullptr;
    out.rec.board = nullptr;
    out.rec.monitor = nullptr;
    return out;
}

// The configuration as the host holds it now.
inline Records capture()
{
    Records r;
    r.fontPath = text(defaultFontPath);
    r.rgbPath = text(rgbPath);
    r.defaultSnfFormat = defaultSnfFormat;
    r.limitNoFile = limitNoFile;
    r.limitStackSpace = limitStackSpace;
    r.limitDataSpace = limitDataSpace;
    r.noShmExtensions = noShmExtensions;
    r.noTestExtensions = noTestExtensions;
    r.terminateAtReset = terminateAtReset;
    r.disableBackingStore = disableBackingStore;
    r.disableSaveUnders = disableSaveUnders;
    r.ddxNoBanner = ddxNoBanner;
    r.connBufSize = connBufSize;
    r.connBufWaterMark = connBufWaterMark;
    r.screenWrap = ddxInfo.screenWrap;
    r.screenGridX = ddxInfo.screenGridX;
    r.screenGridY = ddxInfo.screenGridY;
    r.keyboard = ddxInfo.keyboard;
    r.keyboardName = text(ddxInfo.keyboard.name);
    r.layout = text(ddxInfo.keyboard.layout);
    r.keyboard.name = nullptr;
    r.keyboard.layout = nullptr;
    r.keyboard.device = nullptr;
    r.pointer = ddxInfo.pointer;
    r.pointerName = text(ddxInfo.pointer.name);
    r.device = text(ddxInfo.pointer.device);
    r.pointer.name = nullptr;
    r.pointer.device = nullptr;
    for (int i = 0; i < ddxInfo.numScreens && i < XCFG_MAX_SCREENS; ++i)
        if (ddxInfo.screens[i])
            r.screens.push_back(captureScreen(*ddxInfo.screens[i]));
    return r;
}

// ---------------------------------------------------------------------------
// The records as "name = value" lines, compared line by line.

inline std::string show(const Text &t) { return t ? "\"" + *t + "\"" : "null"; }

inline std::string digest(const std::string &bytes)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 16777619u;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

inline std::vector<std::string> lines(const Records &r)
{
    std::vector<std::string> out;
    auto add = [&](const std::string &name, const std::string &value) {
        out.push_back(name + " = " + value);
    };
    auto num = [&](const std::string &name, long long value) { add(name, std::to_string(value)); };
    add("defaultFontPath", show(r.fontPath));
    add("rgbPath", show(r.rgbPath));
#define RT_GLOBAL(field) num(#field, r.field)
    RT_GLOBAL(defaultSnfFormat);
    RT_GLOBAL(limitNoFile);
    RT_GLOBAL(limitStackSpace);
    RT_GLOBAL(limitDataSpace);
    RT_GLOBAL(noShmExtensions);
    RT_GLOBAL(noTestExtensions);
    RT_GLOBAL(terminateAtReset);
    RT_GLOBAL(disableBackingStore);
    RT_GLOBAL(disableSaveUnders);
    RT_GLOBAL(ddxNoBanner);
    RT_GLOBAL(connBufSize);
    RT_GLOBAL(connBufWaterMark);
    RT_GLOBAL(screenWrap);
    RT_GLOBAL(screenGridX);
    RT_GLOBAL(screenGridY);
#undef RT_GLOBAL
    add("keyboard.name", show(r.keyboardName));
    add("keyboard.layout", show(r.layout));
#define RT_KEYBOARD(field) num("keyboard." #field, r.keyboard.field)
    RT_KEYBOARD(handle);
    RT_KEYBOARD(kind);
    RT_KEYBOARD(source);
    RT_KEYBOARD(keyboardParam1);
    RT_KEYBOARD(keyboardParam2);
    RT_KEYBOARD(hotKeyExit);
    RT_KEYBOARD(hotKeyVT);
    RT_KEYBOARD(hotKeyZoom);
    RT_KEYBOARD(serverNumLock);
#undef RT_KEYBOARD
    add("pointer.name", show(r.pointerName));
    add("pointer.device", show(r.device));
#define RT_POINTER(field) num("pointer." #field, r.pointer.field)
    RT_POINTER(handle);
    RT_POINTER(kind);
    RT_POINTER(source);
    RT_POINTER(protocol);
    RT_POINTER(baudRate);
    RT_POINTER(parity);
    RT_POINTER(stopBits);
    RT_POINTER(linesPerInch);
    RT_POINTER(buttons);
    RT_POINTER(chordMiddle);
    RT_POINTER(emulate3Buttons);
    RT_POINTER(emulate3Timeout);
    RT_POINTER(originX);
    RT_POINTER(originY);
    RT_POINTER(sizeX);
    RT_POINTER(sizeY);
    RT_POINTER(scaleX);
    RT_POINTER(scaleY);
    RT_POINTER(depth);
#undef RT_POINTER
    num("numScreens", static_cast<long long>(r.screens.size()));
    for (size_t i = 0; i < r.screens.size(); ++i) {
        const Screen &s = r.screens[i];
        const std::string p = "screen" + std::to_string(i) + ".";
        add(p + "driverName", show(s.driverName));
        add(p + "vendor", show(s.vendor));
        add(p + "boardName", show(s.boardName));
        add(p + "graphicsChip", show(s.graphicsChip));
        add(p + "ramdac", show(s.ramdac));
        add(p + "clockChip", show(s.clockChip));
        std::string clocks;
        for (int32_t c : s.clocks)
            clocks += std::to_string(c) + " ";
        add(p + "clocks", clocks);
        std::string modes;
        for (auto [w, h] : s.modes)
            modes += std::to_string(w) + "x" + std::to_string(h) + " ";
        add(p + "modes", modes);
        num(p + "board", s.hasBoard);
        num(p + "board.physBase", s.boardPhysBase);
        add(p + "monitor", s.monitor.empty() ? "none" : digest(s.monitor));
#define RT_SCREEN(field) num(p + #field, s.rec.field)
        RT_SCREEN(screenNumber);
        RT_SCREEN(numClocks);
        RT_SCREEN(memoryClock);
        RT_SCREEN(maxPixelClock);
        RT_SCREEN(maxHorTotal);
        RT_SCREEN(maxVerTotal);
        RT_SCREEN(flags);
        RT_SCREEN(cacheFlags);
        RT_SCREEN(winAAttributes);
        RT_SCREEN(winBAttributes);
        RT_SCREEN(winGranularity);
        RT_SCREEN(winSize);
        RT_SCREEN(winABase);
        RT_SCREEN(winBBase);
        RT_SCREEN(physBase);
        RT_SCREEN(hostWord1);
        RT_SCREEN(hostWord2);
        RT_SCREEN(videoMemory);
        RT_SCREEN(desktopWidth);
        RT_SCREEN(desktopHeight);
        RT_SCREEN(panAlignX);
        RT_SCREEN(panAlignY);
        RT_SCREEN(bitsPerPixel);
        RT_SCREEN(memoryModel);
        RT_SCREEN(colorModel);
        RT_SCREEN(bitsRgb);
        RT_SCREEN(visualClass);
        RT_SCREEN(redSize);
        RT_SCREEN(redPosition);
        RT_SCREEN(greenSize);
        RT_SCREEN(greenPosition);
        RT_SCREEN(blueSize);
        RT_SCREEN(bluePosition);
        RT_SCREEN(blackPixel);
        RT_SCREEN(whitePixel);
        RT_SCREEN(numberOfColors);
        RT_SCREEN(physicalWidth);
        RT_SCREEN(physicalHeight);
        RT_SCREEN(suspendTime);
        RT_SCREEN(offTime);
        RT_SCREEN(hostWord3);
        RT_SCREEN(hostWord4);
        RT_SCREEN(hostWord5);
        RT_SCREEN(viewportX);
        RT_SCREEN(viewportY);
#undef RT_SCREEN
    }
    return out;
}

// The lines in which got differs from want, as "- want" and "+ got"; empty
// when the records are the same.
inline std::string differences(const Records &want, const Records &got)
{
    const std::vector<std::string> a = lines(want), b = lines(got);
    std::string out;
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string none = "(none)";
        const std::string &x = i < a.size() ? a[i] : none;
        const std::string &y = i < b.size() ? b[i] : none;
        if (x != y)
            out += "- " + x + "\n+ " + y + "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------
// What writing and reading again change, each on its own: the values that
// the file format cannot carry, or that the writer leaves to the reader's
// defaults. Each rule turns the records as they were saved into the records
// as they are read back; reports counts the log lines the reading prints.

struct Host {
    Records preset; // the host's records before any configuration was read
    int *reports;   // log lines the reading is expected to print
    // Set when a token is too long for the reader, which reports it each
    // time it reads past it: then reports is the least number of lines.
    bool *moreReports;
};

enum class Kind { Mouse, Tablet, Touch };

template <std::size_t N> bool hasWord(const xcfg::Word (&table)[N], int value)
{
    return xcfg::wordFor(table, value, nullptr) != nullptr;
}

// The section a pointer is written in: the event queue's, else the one of
// its protocol's kind, else its own kind's, else a mouse's.
inline Kind writtenKind(const Records &r)
{
    const PointerRec &p = r.pointer;
    if (p.source == 2 || hasWord(xcfg::kMouseProtocols, p.protocol))
        return Kind::Mouse;
    if (hasWord(xcfg::kTabletProtocols, p.protocol))
        return Kind::Tablet;
    if (hasWord(xcfg::kTouchProtocols, p.protocol))
        return Kind::Touch;
    if (r.pointerName == "TABLET")
        return Kind::Tablet;
    if (r.pointerName == "TOUCHSCREEN")
        return Kind::Touch;
    return Kind::Mouse;
}

inline int truth(int v) { return v != 0; }

// The pieces of a font path as the writer cuts it.
inline std::vector<std::string> pieces(const std::string &path)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = path.find(',', start);
        out.push_back(path.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos || comma + 1 == path.size())
            return out;
        start = comma + 1;
    }
}

constexpr size_t kTokenMax = 1023;

// A quoted string as the reader takes it: at most 1023 characters, with
// reports when it is cut.
inline std::string token(const std::string &s, const Host &host)
{
    if (s.size() <= kTokenMax)
        return s;
    ++*host.reports;
    *host.moreReports = true;
    return s.substr(0, kTokenMax);
}

inline std::string underHome(const char *rest)
{
    return std::string(ddxServerHome ? ddxServerHome : ".") + rest;
}

inline void fontPathRule(Records &r, const Host &host)
{
    if (!r.fontPath) {
        r.fontPath = underHome("/fonts/misc/");
        return;
    }
    const std::vector<std::string> all = pieces(*r.fontPath);
    std::string joined;
    // A list longer than the reader's slots counts as empty.
    if (all.size() <= 256) {
        for (const std::string &written : all) {
            std::string element = token(written, host);
            std::string accepted = element;
            if (element.compare(0, 4, "tcp/") != 0) {
                char expanded[1024];
                if (!ddxExpandPath(element.c_str(), expanded, sizeof expanded))
                    continue;
                accepted = expanded;
                if (accepted.empty() || accepted.back() != '/')
                    accepted += '/';
                if (access((accepted + "fonts.dir").c_str(), R_OK) != 0) {
                    // The message names the element, line ends and all.
                    *host.reports += 1 + static_cast<int>(std::count(element.begin(), element.end(), '\n'));
                    continue;
                }
            }
            // The comma before it (joined ends in one unless it is empty),
            // the element and the final NUL fit in the 32768 bytes.
            if (joined.size() + accepted.size() + 1 > 32768) {
                ++*host.reports;
                break;
            }
            joined += accepted + ",";
        }
    }
    if (!joined.empty())
        joined.pop_back();
    r.fontPath = joined.empty() ? underHome("/fonts/misc/") : joined;
}

inline void rgbPathRule(Records &r, const Host &host)
{
    std::optional<std::string> read;
    if (r.rgbPath) {
        std::string element = token(*r.rgbPath, host);
        char expanded[1024];
        if (ddxExpandPath(element.c_str(), expanded, sizeof expanded))
            read = expanded;
    }
    r.rgbPath = read && !read->empty() ? *read : underHome("/etc/Xrgb");
}

// Fields the reader of a pointer kind leaves as they were: they go back to
// the host's values, whatever another kind's section had set.
inline void otherKindsRule(Records &r, const Host &host)
{
    PointerRec &p = r.pointer;
    const PointerRec &was = host.preset.pointer;
    const Kind kind = writtenKind(r);
    if (kind != Kind::Tablet) {
        p.parity = was.parity;
        p.stopBits = was.stopBits;
        p.linesPerInch = was.linesPerInch;
        p.scaleX = was.scaleX;
        p.scaleY = was.scaleY;
    }
    if (kind == Kind::Mouse) {
        p.sizeX = was.sizeX;
        p.sizeY = was.sizeY;
    } else {
        p.emulate3Timeout = was.emulate3Timeout;
    }
    if (kind != Kind::Touch) {
        p.originX = was.originX;
        p.originY = was.originY;
        p.depth = was.depth;
    }
}

inline void pointerKindRule(Records &r, const Host &)
{
    PointerRec &p = r.pointer;
    const Kind kind = writtenKind(r);
    constexpr const char *kNames[] = {"MOUSE", "TABLET", "TOUCHSCREEN"};
    r.pointerName = kNames[static_cast<int>(kind)];
    p.handle = -1;
    p.kind = 1;
    p.source = p.source == 2 ? 2 : 1;
    switch (kind) {
    case Kind::Mouse:
        p.buttons = 3;
        break;
    case Kind::Tablet: // its buttons follow the transducer
        p.emulate3Buttons = p.chordMiddle = 0;
        break;
    case Kind::Touch:
        p.buttons = 1;
        p.emulate3Buttons = p.chordMiddle = 0;
        break;
    }
}

// A protocol the section does not know gives the section's default.
inline void pointerProtocolRule(Records &r, const Host &)
{
    PointerRec &p = r.pointer;
    switch (writtenKind(r)) {
    case Kind::Mouse:
        if (!hasWord(xcfg::kMouseProtocols, p.protocol))
            p.protocol = XCFG_PROTO_MICROSOFT;
        break;
    case Kind::Tablet:
        if (!hasWord(xcfg::kTabletProtocols, p.protocol))
            p.protocol = XCFG_PROTO_MMSERIES;
        break;
    case Kind::Touch:
        if (!hasWord(xcfg::kTouchProtocols, p.protocol))
            p.protocol = XCFG_PROTO_DURATOUCH280;
        break;
    }
}

// The type of the rules; defined as plain functions so the list is data.
using Apply = void (*)(Records &, const Host &);

struct Difference {
    const char *name;
    Apply apply;
};

inline const Difference kDifferences[] = {
    {"font path as the reader accepts it", fontPathRule},
    {"colour database expanded, or the home's", rgbPathRule},
    {"truth values as 0 or 1",
     [](Records &r, const Host &host) {
         for (int *flag : {&r.noShmExtensions, &r.noTestExtensions, &r.terminateAtReset,
                           &r.disableBackingStore, &r.disableSaveUnders})
             *flag = truth(*flag);
         r.ddxNoBanner = truth(r.ddxNoBanner) | truth(host.preset.ddxNoBanner);
         for (int32_t *key : {&r.keyboard.hotKeyExit, &r.keyboard.hotKeyVT, &r.keyboard.hotKeyZoom,
                              &r.keyboard.serverNumLock, &r.pointer.emulate3Buttons,
                              &r.pointer.chordMiddle})
             *key = truth(*key);
     }},
    {"settings without a word take the default",
     [](Records &r, const Host &) {
         if (!hasWord(xcfg::kSnfFormats, r.defaultSnfFormat))
             r.defaultSnfFormat = 0;
         const bool grid = !(r.screenGridX == 32767 && r.screenGridY == 32767);
         if (!hasWord(xcfg::kScreenWraps, r.screenWrap))
             r.screenWrap = grid ? 3 : 1;
         for (Screen &s : r.screens)
             if (!hasWord(xcfg::kVisualClasses, s.rec.visualClass))
                 s.rec.visualClass = -1;
         if (writtenKind(r) == Kind::Tablet) {
             if (!hasWord(xcfg::kParities, r.pointer.parity))
                 r.pointer.parity = 0;
             if (!hasWord(xcfg::kStopBits, r.pointer.stopBits))
                 r.pointer.stopBits = 0;
         }
     }},
    {"ISC font format on SCO reads as SCO",
     [](Records &r, const Host &) {
         if (r.defaultSnfFormat == 0 && ddxOSName && std::strcmp(ddxOSName, "SCO") == 0)
             r.defaultSnfFormat = 1;
     }},
    {"keyboard as a keyboard section sets it",
     [](Records &r, const Host &host) {
         r.keyboardName = "KEYBOARD";
         r.keyboard.kind = 2;
         r.keyboard.keyboardParam1 = 30;
         r.keyboard.keyboardParam2 = 500;
         r.keyboard.handle = host.preset.keyboard.handle;
     }},
    {"no layout: the default one",
     [](Records &r, const Host &) {
         if (!r.layout)
             r.layout = "en_US.xkm";
     }},
    {"keyboard in the pointer's section",
     [](Records &r, const Host &) { r.keyboard.source = r.pointer.source == 2 ? 2 : 1; }},
    {"pointer of its protocol's kind", pointerKindRule},
    {"protocol of another kind: the section's default", pointerProtocolRule},
    {"fields of other pointer kinds: the host's", otherKindsRule},
    {"emulation off: the default timeout",
     [](Records &r, const Host &) {
         if (writtenKind(r) == Kind::Mouse && !r.pointer.emulate3Buttons)
             r.pointer.emulate3Timeout = 250;
     }},
    {"tablet size only for BitPadOne",
     [](Records &r, const Host &) {
         if (writtenKind(r) == Kind::Tablet && r.pointer.protocol != XCFG_PROTO_BITPADONE)
             r.pointer.sizeX = r.pointer.sizeY = 0;
     }},
    {"transducer without a word: cursor",
     [](Records &r, const Host &) {
         if (writtenKind(r) == Kind::Tablet && !hasWord(xcfg::kTransducers, r.pointer.buttons))
             r.pointer.buttons = 4;
     }},
    {"no device: the default one",
     [](Records &r, const Host &) {
         if (!r.device)
             r.device = "/dev/tty00";
     }},
    {"power saving off: the default times",
     [](Records &r, const Host &) {
         for (Screen &s : r.screens)
             if (!(s.rec.flags & XCFG_FLAG_ENERGYSTAR)) {
                 s.rec.suspendTime = 900;
                 s.rec.offTime = 1800;
             }
     }},
    {"desktop with a side of 0: none",
     [](Records &r, const Host &) {
         for (Screen &s : r.screens)
             if (s.rec.desktopWidth == 0 || s.rec.desktopHeight == 0)
                 s.rec.desktopWidth = s.rec.desktopHeight = 0;
     }},
    {"empty mode ring: one 0x0 mode",
     [](Records &r, const Host &) {
         for (Screen &s : r.screens)
             if (s.modes.empty())
                 s.modes.emplace_back(0, 0);
     }},
    {"ring longer than a list: its first 256 modes",
     [](Records &r, const Host &) {
         for (Screen &s : r.screens)
             if (s.modes.size() > 256)
                 s.modes.resize(256);
     }},
};

// Turns the records as saved into the records expected back, rule by rule
// in list order; returns the names of the rules that changed something.
inline std::vector<std::string> expect(Records &saved, const Host &host)
{
    std::vector<std::string> fired;
    for (const Difference &d : kDifferences) {
        const std::vector<std::string> before = lines(saved);
        const int reports = *host.reports;
        d.apply(saved, host);
        if (lines(saved) != before || *host.reports != reports)
            fired.push_back(d.name);
    }
    return fired;
}

} // namespace lumenix::roundtrip

#endif
