// The sections and keys of the server configuration file, with the kind of
// value each takes, its default and its words. The reader looks every key
// up through these entries; lumenix check finds unknown names with them and
// the Qorvel.ini(5) manual page is written from them, so the three cannot
// tell different stories.
#ifndef LUMENIX_CONFIG_XCFG_KEYS_H
#define LUMENIX_CONFIG_XCFG_KEYS_H

#include <cstddef>
#include <span>

#include "Xcfg_words.h"

namespace xcfg {

enum class Value {
    Integer, // decimal, 0x hexadecimal or 0 octal
    Fixed,   // a decimal number such as 1.5, held in thousandths
    Truth,   // YES, TRUE, NO or FALSE
    Word,    // one of the key's words
    Pair,    // two numbers joined by x, such as 640x480
    String,  // a quoted string
};

// The truth words as VESAGetBool knows them.
inline constexpr Word kTruths[] = {{"NO", 0, "No"}, {"FALSE", 0, "False"}, {"YES", 1, "Yes"},
                                   {"TRUE", 1, "True"}};

struct Key {
    const char *name;     // as the reader yields it: upper case
    const char *spelling; // as files are written: mixed case (HotKeyExit)
    Value value;
    const char *def;      // the default the reader passes, as text
    std::span<const Word> words; // Word: the words it takes; Truth: kTruths
    const char *doc;      // what it sets, one line
    // Where the default is not one fixed text: what it is, in words.
    const char *defDoc = nullptr;
};

template <std::size_t N>
constexpr Key wordKey(const char *name, const char *spelling, const char *def,
                      const Word (&words)[N], const char *doc, const char *defDoc = nullptr)
{
    return {name, spelling, Value::Word, def, words, doc, defDoc};
}

constexpr Key truthKey(const char *name, const char *spelling, const char *def, const char *doc)
{
    return {name, spelling, Value::Truth, def, kTruths, doc};
}

constexpr Key key(const char *name, const char *spelling, Value value, const char *def,
                  const char *doc, const char *defDoc = nullptr)
{
    return {name, spelling, value, def, {}, doc, defDoc};
}

namespace keys {

// [CONNECTION]: the defaults are the host's values at the time of reading.
inline constexpr Key kConnBufSize =
    key("CONNBUFSIZE", "ConnBufSize", Value::Integer, nullptr,
        "size of a client connection's buffer in bytes", "the server's own value");
inline constexpr Key kConnBufWaterMark =
    key("CONNBUFWATERMARK", "ConnBufWaterMark", Value::Integer, nullptr,
        "fill level at which a connection's buffer is flushed", "the server's own value");

// [SETTINGS], in the order they are read.
inline constexpr Key kSnfFormat =
    wordKey("SNFFORMAT", "SnfFormat", "ISC", kSnfFormats, "byte order and padding of SNF fonts");
// A limit of -1 is none; a minus sign is a token of its own, so a file
// cannot write it and leaves the key out instead.
inline constexpr Key kFileLimit = key("FILELIMIT", "FileLimit", Value::Integer, "-1",
                                      "most open files", "no limit");
inline constexpr Key kStackLimit = key("STACKLIMIT", "StackLimit", Value::Integer, "-1",
                                       "stack size limit", "no limit");
inline constexpr Key kDataLimit = key("DATALIMIT", "DataLimit", Value::Integer, "-1",
                                      "data size limit", "no limit");
inline constexpr Key kSharedMemory =
    truthKey("SHAREDMEMORY", "SharedMemory", "TRUE", "the shared memory extension is offered");
inline constexpr Key kTestExtensions =
    truthKey("TESTEXTENSIONS", "TestExtensions", "TRUE", "the test extensions are offered");
inline constexpr Key kTerminateAtReset = truthKey("TERMINATEATRESET", "TerminateAtReset", "FALSE",
                                                  "the server ends when its last client leaves");
inline constexpr Key kBackingStore =
    truthKey("BACKINGSTORE", "BackingStore", "NO", "windows may keep backing store");
inline constexpr Key kSaveUnders =
    truthKey("SAVEUNDERS", "SaveUnders", "NO", "windows may save what they cover");
inline constexpr Key kNoBanner = truthKey("NOBANNER", "NoBanner", "FALSE",
                                          "no start-up banner (the server's own choice stays)");
inline constexpr Key kScreenGrid =
    key("SCREENGRID", "ScreenGrid", Value::Pair, "32767X32767",
        "columns and rows of the screens' arrangement", "not given");
inline constexpr Key kScreenWrap =
    wordKey("SCREENWRAP", "ScreenWrap", nullptr, kScreenWraps,
            "how the pointer wraps from one screen to the next",
            "Horizontal without a ScreenGrid, else None");

// [KEYBOARD], also read from [XQUEUE].
inline constexpr Key kLayout =
    key("LAYOUT", "Layout", Value::String, "en_US.xkm", "keyboard layout file");
inline constexpr Key kHotKeyExit =
    truthKey("HOTKEYEXIT", "HotKeyExit", "YES", "the hot key that ends the server works");
inline constexpr Key kHotKeyVT =
    truthKey("HOTKEYVT", "HotKeyVT", "YES", "the hot keys that switch virtual terminals work");
inline constexpr Key kHotKeyZoom =
    truthKey("HOTKEYZOOM", "HotKeyZoom", "YES", "the hot keys that change the resolution work");
inline constexpr Key kServerNumLock =
    truthKey("SERVERNUMLOCK", "ServerNumLock", "YES", "the server keeps the Num Lock state");

// Every pointing device.
inline constexpr Key kDevice =
    key("DEVICE", "Device", Value::String, "/dev/tty00", "device file of the pointing device");
inline constexpr Key kBaudRate = key("BAUDRATE", "BaudRate", Value::Integer, "0",
                                     "serial speed; 0 leaves the device's own");

// [MOUSE], also read from [XQUEUE].
inline constexpr Key kMouseProtocol =
    wordKey("PROTOCOL", "Protocol", "MICROSOFT", kMouseProtocols, "the mouse's protocol");
inline constexpr Key kEmulate3Buttons = truthKey("EMULATE3BUTTONS", "Emulate3Buttons", "NO",
                                                 "both buttons together act as the middle one");
inline constexpr Key kEmulateTimeout =
    key("EMULATETIMEOUT", "EmulateTimeout", Value::Integer, "250",
        "milliseconds within which both buttons count as together");
inline constexpr Key kChordMiddle =
    truthKey("CHORDMIDDLE", "ChordMiddle", "NO", "the mouse reports its middle button as a chord");

// [TABLET].
inline constexpr Key kTabletProtocol =
    wordKey("PROTOCOL", "Protocol", "MMSERIES", kTabletProtocols, "the tablet's protocol");
inline constexpr Key kParity =
    wordKey("PARITY", "Parity", "DEFAULT", kParities, "serial parity");
inline constexpr Key kStopBits =
    wordKey("STOPBITS", "StopBits", "DEFAULT", xcfg::kStopBits, "serial stop bits");
inline constexpr Key kLinesPerInch =
    key("LINESPERINCH", "LinesPerInch", Value::Integer, "200", "the tablet's resolution");
inline constexpr Key kScaleX =
    key("SCALEX", "ScaleX", Value::Fixed, "1", "horizontal scale of the tablet's coordinates");
inline constexpr Key kScaleY =
    key("SCALEY", "ScaleY", Value::Fixed, "1", "vertical scale of the tablet's coordinates");
inline constexpr Key kTransducer = wordKey("TRANSDUCER", "Transducer", "CURSOR", kTransducers,
                                           "a stylus (2 buttons) or a cursor (4 buttons)");
inline constexpr Key kTabletSize =
    key("SIZE", "Size", Value::Pair, "0X0", "the tablet's active area in its own units");

// [TOUCHSCREEN].
inline constexpr Key kTouchProtocol = wordKey("PROTOCOL", "Protocol", "DURATOUCH280",
                                              kTouchProtocols, "the touch screen's controller");
inline constexpr Key kOriginX =
    key("ORIGINX", "OriginX", Value::Integer, "0", "x of the touch screen's origin");
inline constexpr Key kOriginY =
    key("ORIGINY", "OriginY", Value::Integer, "0", "y of the touch screen's origin");
inline constexpr Key kTouchDepth =
    key("DEPTH", "Depth", Value::Integer, "5", "pressure depth of the touch screen");
inline constexpr Key kTouchSize =
    key("SIZE", "Size", Value::Pair, nullptr, "the touch screen's coordinate range",
        "256x256 with DuraTouch280, else 4096x4096");

// [SCREEN], in the order they are read.
inline constexpr Key kVisual = wordKey("VISUAL", "Visual", "DEFAULT", kVisualClasses,
                                       "the default visual class; Default leaves it to the driver");
inline constexpr Key kDesktop = key("DESKTOP", "Desktop", Value::Pair, "0X0",
                                    "virtual desktop size in pixels; 0x0 for none");
inline constexpr Key kScreenSize = key("SCREENSIZE", "ScreenSize", Value::Pair, "0X0",
                                       "visible size in millimetres; 0x0 from the monitor");
inline constexpr Key kEnergyStar =
    truthKey("ENERGYSTAR", "EnergyStar", "YES", "the monitor's power saving is used");
inline constexpr Key kSoftwareCursor =
    truthKey("SOFTWARECURSOR", "SoftwareCursor", "NO", "the cursor is drawn by software");
inline constexpr Key kFontCache = truthKey("FONTCACHE", "FontCache", "YES", "fonts are cached");
inline constexpr Key kStippleCache =
    truthKey("STIPPLECACHE", "StippleCache", "YES", "stipples are cached");
inline constexpr Key kTileCache = truthKey("TILECACHE", "TileCache", "YES", "tiles are cached");
inline constexpr Key kPatternCache =
    truthKey("PATTERNCACHE", "PatternCache", "YES", "patterns are cached");
inline constexpr Key kPixmapCache =
    truthKey("PIXMAPCACHE", "PixmapCache", "YES", "pixmaps are cached");
inline constexpr Key kFbOnly =
    truthKey("FBONLY", "FbOnly", "NO", "drawing goes to the frame buffer only");
inline constexpr Key kGrayVisOnly =
    truthKey("GRAYVISONLY", "GrayVisOnly", "NO", "only grey visuals are offered");
inline constexpr Key kSuspendTime = key("SUSPENDTIME", "SuspendTime", Value::Integer, "900",
                                        "idle seconds before the monitor is suspended");
inline constexpr Key kOffTime = key("OFFTIME", "OffTime", Value::Integer, "1800",
                                    "idle seconds before the monitor is switched off");
inline constexpr Key kDepth = key("DEPTH", "Depth", Value::Integer, "8",
                                  "colour depth, 0 to 31: 2 to its power colours");
inline constexpr Key kPhysBase = key("PHYSBASE", "PhysBase", Value::Integer, "0",
                                     "frame buffer address; 0 for the board's");
inline constexpr Key kMonitor =
    key("MONITOR", "Monitor", Value::String, "ibm/vga.vda",
        "monitor description, under monitors/ of the server home unless it begins with / or $");
inline constexpr Key kBoard =
    key("BOARD", "Board", Value::String, "ibm/vga.xqa",
        "board description, under boards/ of the server home unless it begins with / or $");

} // namespace keys

inline constexpr Key kConnectionKeys[] = {keys::kConnBufSize, keys::kConnBufWaterMark};
inline constexpr Key kSettingsKeys[] = {
    keys::kSnfFormat,    keys::kFileLimit,       keys::kStackLimit,       keys::kDataLimit,
    keys::kSharedMemory, keys::kTestExtensions,  keys::kTerminateAtReset, keys::kBackingStore,
    keys::kSaveUnders,   keys::kNoBanner,        keys::kScreenGrid,       keys::kScreenWrap};
inline constexpr Key kKeyboardKeys[] = {keys::kLayout, keys::kHotKeyExit, keys::kHotKeyVT,
                                        keys::kHotKeyZoom, keys::kServerNumLock};
inline constexpr Key kMouseKeys[] = {keys::kDevice,           keys::kMouseProtocol,
                                     keys::kBaudRate,         keys::kEmulate3Buttons,
                                     keys::kEmulateTimeout,   keys::kChordMiddle};
inline constexpr Key kTabletKeys[] = {keys::kDevice,    keys::kTabletProtocol, keys::kBaudRate,
                                      keys::kParity,    keys::kStopBits,       keys::kLinesPerInch,
                                      keys::kScaleX,    keys::kScaleY,         keys::kTransducer,
                                      keys::kTabletSize};
inline constexpr Key kTouchKeys[] = {keys::kDevice,  keys::kTouchProtocol, keys::kBaudRate,
                                     keys::kOriginX, keys::kOriginY,       keys::kTouchDepth,
                                     keys::kTouchSize};
inline constexpr Key kScreenKeys[] = {
    keys::kVisual,       keys::kDesktop,      keys::kScreenSize,   keys::kEnergyStar,
    keys::kSoftwareCursor, keys::kFontCache,  keys::kStippleCache, keys::kTileCache,
    keys::kPatternCache, keys::kPixmapCache,  keys::kFbOnly,       keys::kGrayVisOnly,
    keys::kSuspendTime,  keys::kOffTime,      keys::kDepth,        keys::kPhysBase,
    keys::kMonitor,      keys::kBoard};

enum class Body {
    List,       // a list of values ended by ";"
    Statements, // KEY = value; statements
};

struct Section {
    const char *name;     // "[FONTPATH]", as the reader yields it
    const char *spelling; // as files write it
    Body body;
    // Its keys; [XQUEUE] has the keyboard's and the mouse's.
    std::span<const Key> keys;
    std::span<const Key> moreKeys;
    bool repeated;        // every occurrence is read ([SCREEN]); else only the first
    const char *within;   // the section it belongs to ([RESOLUTIONS] in [SCREEN]), or null
    const char *doc;
};

// The sections of a configuration file, in the order the reader applies them.
inline constexpr Section kSections[] = {
    {"[FONTPATH]", "[FONTPATH]", Body::List, {}, {}, false, nullptr,
     "font path: quoted font directories under the server home (each must hold fonts.dir) "
     "and font servers (tcp/host:port)"},
    {"[RGBPATH]", "[RGBPATH]", Body::List, {}, {}, false, nullptr,
     "colour database: its first element, a quoted file name"},
    {"[CONNECTION]", "[CONNECTION]", Body::Statements, kConnectionKeys, {}, false, nullptr,
     "client connection buffers"},
    {"[SETTINGS]", "[SETTINGS]", Body::Statements, kSettingsKeys, {}, false, nullptr,
     "server settings and the screens' arrangement"},
    {"[XQUEUE]", "[XQUEUE]", Body::Statements, kKeyboardKeys, kMouseKeys, false, nullptr,
     "keyboard and mouse of the event queue, both from this one section"},
    {"[KEYBOARD]", "[KEYBOARD]", Body::Statements, kKeyboardKeys, {}, false, nullptr,
     "the keyboard"},
    {"[MOUSE]", "[MOUSE]", Body::Statements, kMouseKeys, {}, false, nullptr,
     "the pointing device as a mouse"},
    {"[TABLET]", "[TABLET]", Body::Statements, kTabletKeys, {}, false, nullptr,
     "the pointing device as a tablet; wins over [MOUSE]"},
    {"[TOUCHSCREEN]", "[TOUCHSCREEN]", Body::Statements, kTouchKeys, {}, false, nullptr,
     "the pointing device as a touch screen; wins over [MOUSE] and [TABLET]"},
    {"[SCREEN]", "[SCREEN]", Body::Statements, kScreenKeys, {}, true, nullptr,
     "one screen each, in file order, at most 9; its statements stand before its "
     "[RESOLUTIONS]"},
    {"[RESOLUTIONS]", "[RESOLUTIONS]", Body::List, {}, {}, false, "[SCREEN]",
     "the screen's modes, each two numbers joined by x; the first is the start mode; "
     "at most 256"},
};

// The section called name (upper case, brackets included), or null.
constexpr const Section *findSection(const char *name)
{
    for (const Section &s : kSections)
        if (detail::spells(name, s.name))
            return &s;
    return nullptr;
}

// A word-valued key read through its entry: VESAGetToken with the key's
// name, def (the entry's own default when def is null) and words.
inline int getWord(VESAContext *section, const Key &key, const char *def = nullptr)
{
    // VESAGetToken ends its pairs at the first null word: the unused slots
    // of this fixed call stay null.
    constexpr std::size_t kSlots = 8;
    const char *w[kSlots] = {};
    int v[kSlots] = {};
    for (std::size_t i = 0; i < key.words.size() && i < kSlots; ++i) {
        w[i] = key.words[i].word;
        v[i] = key.words[i].value;
    }
    return VESAGetToken(section, key.name, def ? def : key.def, w[0], v[0], w[1], v[1], w[2], v[2],
                        w[3], v[3], w[4], v[4], w[5], v[5], w[6], v[6], w[7], v[7],
                        static_cast<const char *>(nullptr));
}

namespace detail {
template <std::size_t N> constexpr bool fitsGetWord(const Key (&table)[N])
{
    for (const Key &k : table)
        if (k.words.size() > 8)
            return false;
    return true;
}
static_assert(fitsGetWord(kSettingsKeys) && fitsGetWord(kMouseKeys) &&
              fitsGetWord(kTabletKeys) && fitsGetWord(kTouchKeys) && fitsGetWord(kScreenKeys));
} // namespace detail

} // namespace xcfg

#endif
