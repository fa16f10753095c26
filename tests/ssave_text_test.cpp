// The text the configuration writer produces: the standard one-screen file
// byte for byte, the lines each setting gives or leaves out, strings the
// reader could not read back refused, and the Board and Monitor of every
// screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/vesa.h"
#include "config/xqa.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "scratch_dir.h"
#include "ssave_helpers.h"
#include "setup/sboard.h"
#include "setup/ssave.h"

namespace fs = std::filesystem;

namespace {

using lumenix_test::readFile;
using lumenix_test::replaceString;

// The source directory is compiled in as a macro, so the expected file is found whatever directory
// the tests are started from.
const std::string kData = std::string(LUMENIX_SOURCE_DIR) + "/tests/data/ssave";

// A mode ring in list order, as the screen loader links one.
ModeRec *ring(std::initializer_list<std::pair<int, int>> sizes)
{
    // Stays null for an empty list, so the caller gets a null ring and not a node of size zero.
    ModeRec *first = nullptr;
    for (auto [w, h] : sizes) {
        // Zeroed memory from calloc, since replaceModes gives each node back with free. The fields
        // not set below stay zero.
        auto *m = static_cast<ModeRec *>(std::calloc(1, sizeof(ModeRec)));
        m->width = static_cast<uint16_t>(w);
        m->height = static_cast<uint16_t>(h);
        if (!first) {
            // The first node points to itself both ways, so the ring is closed from the start and
            // later nodes need no special case for the end.
            first = m->next = m->prev = m;
        } else {
            // first->prev is the tail, so the new node goes in between tail and head and the list
            // order is kept. With 1024x768 and 800x600 linked, 640x480 gets 800x600 as prev and
            // 1024x768 as next. The old tail must be read here and below before first->prev is
            // moved to the new node.
            m->prev = first->prev;
            m->next = first;
            first->prev->next = m;
            first->prev = m;
        }
    }
    // The head is the first size of the list, so walking next from it gives the sizes in the order
    // they were written.
    return first;
}

// Frees the screen's present ring and hands it the new one, which the screen then owns. Null is
// allowed on both sides: a screen without modes has nothing to free, and a null argument leaves it
// with an empty ring.
void replaceModes(ScreenRec &s, ModeRec *modes)
{
    if (ModeRec *m = s.modes) {
        // A ring has no null at its end, so the walk stops when it is back at the head. The test
        // stands at the bottom because the walk also starts there; at the top it would end before
        // freeing anything.
        do {
            // The link has to be read before the node is freed.
            ModeRec *next = m->next;
            std::free(m);
            m = next;
        } while (m != s.modes);
    }
    s.modes = modes;
}

// Appends one screen to ddxInfo, so the order of calls is the order of the [SCREEN] sections in
// the file. The values are those for which the writer leaves a line out where it can, so a test
// has to change only the one it is about.
ScreenRec *addScreen()
{
    auto *s = static_cast<ScreenRec *>(std::calloc(1, sizeof(ScreenRec)));
    s->numberOfColors = 256;
    // Zero is a visual class of its own, so the zeroed record would not do: -1 stands for no
    // choice and gives no Visual line.
    s->visualClass = -1;
    s->flags = XCFG_FLAG_ENERGYSTAR | XCFG_FLAG_FONTCACHE;
    // A set bit here gives no line and a cleared one gives a NO line, so all four are set to keep
    // the cache lines out of the standard example.
    s->cacheFlags = XCFG_CACHE_STIPPLE | XCFG_CACHE_TILE | XCFG_CACHE_PATTERN | XCFG_CACHE_PIXMAP;
    // With this pair of times the writer leaves both lines out. Changing one brings out both: an
    // offTime of 1200 gives SuspendTime = 900 as well as OffTime = 1200.
    s->suspendTime = 900;
    s->offTime = 1800;
    s->modes = ring({{1024, 768}, {800, 600}, {640, 480}});
    // The index is the count before the increment, so the first screen lands in slot 0, where
    // screen0() looks for it.
    ddxInfo.screens[ddxInfo.numScreens++] = s;
    return s;
}

// Static arrays, so the catalog entries can point at them for as long as a test runs without
// owning them.
char gBoardPath[] = "ibm/vga.xqa";
char gMonitorPath[] = "ibm/vga.vda";

// The records of the standard example: one screen, a serial mouse, no grid,
// EnergyStar on, the default visual, no desktop, three resolutions.
void standardExample()
{
    // The comma separates two elements, which the writer puts on lines of their own. The string
    // goes through replaceString, as do the other strings the tests exchange, while the section
    // names below are plain literals.
    replaceString(defaultFontPath, "/opt/server/fonts/misc/,/opt/server/fonts/75dpi/");
    replaceString(rgbPath, "/opt/server/etc/Xrgb");
    // 32767 in both directions stands for no grid. One of them alone does not: -1 by 32767 is
    // written as 65535x32767.
    ddxInfo.screenGridX = ddxInfo.screenGridY = 32767;
    // Horizontal wrap. Without a grid it gives no line, but with a grid of 2x1 it is written out
    // and it is 3, no wrap, that is left out. Which value needs no line therefore depends on the
    // grid.
    ddxInfo.screenWrap = 1;
    KeyboardRec &k = ddxInfo.keyboard;
    k.name = "KEYBOARD";
    k.kind = 2;
    k.source = 1;
    replaceString(k.layout, "en_US.xkm");
    k.keyboardParam1 = 30;
    k.keyboardParam2 = 500;
    // Keys that are on give no lines; each one turned off gives a NO line of its own.
    k.hotKeyExit = k.hotKeyVT = k.hotKeyZoom = k.serverNumLock = 1;
    PointerRec &p = ddxInfo.pointer;
    p.handle = -1;
    replaceString(p.device, "/dev/ttyS0");
    p.name = "MOUSE";
    p.kind = 1;
    // Source 1 is a mouse on its own device, written as [MOUSE] beside [KEYBOARD]. Source 2 is the
    // event queue, which puts both into one [XQUEUE] section.
    p.source = 1;
    p.protocol = XCFG_PROTO_MICROSOFT;
    p.buttons = 3;
    p.emulate3Buttons = 1;
    // 250 is the timeout that needs no line. Another value, such as 100, is written, but only
    // while the emulation is on.
    p.emulate3Timeout = 250;
    // Appends to whatever screens there are, so resetGlobals has to run before this function;
    // otherwise a second call would give the file two [SCREEN] sections.
    addScreen();
    cboard = {nullptr, gBoardPath, nullptr};
    cmonitor = {nullptr, gMonitorPath, nullptr};
}

// Gives each test the standard example in the global records and a scratch directory to save into.
// A test changes the records, calls saved() and looks at the text, or calls ssave itself when the
// save is meant to be refused.
class SsaveText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written to a
        // path without a directory.
        ASSERT_FALSE(dir_.path().empty());
        lumenix::resetGlobals();
        lumenix::setOSName("LINUX");
        // No configuration file: no screen has names of its own.
        lumenix::setConfigFile((dir_.path() / "none.ini").string());
        // Taken on the freshly reset globals, before the example's records go in. Tests that later
        // reset and refill the records do not take it again.
        ssavebaseline();
        standardExample();
    }
    void TearDown() override
    {
        // The records are globals and outlive the fixture, so they are cleared here for the next
        // test in the same process. The current board and monitor are cleared on their own below.
        lumenix::resetGlobals();
        lumenix::setConfigFile("");
        cboard = cmonitor = CatalogEntry{};
    }

    // The file name matters: it appears in the header line that maskDate looks for, so a different
    // one would leave the date unmasked.
    fs::path target() const { return dir_.path() / "Qorvel.ini"; }

    // The file ssave writes, which it must write.
    std::string saved()
    {
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void. After a failed save the text is still read and compared, which shows what
        // was there.
        EXPECT_EQ(ssave(target().c_str()), 1);
        return readFile(target());
    }

    // GoogleTest builds a new fixture object for each test, so no test sees files that another one
    // saved.
    lumenix_test::ScratchDir dir_{"ssave_text_"};
};

// The date of the fourth line, when it has the form ctime gives it
// ("Mon Jan  6 10:00:00 1997"), replaced by "<date>".
std::string maskDate(const std::string &text)
{
    const std::string lead = "//\n// Lumenix 1.2, Build 1302\n//\n// Qorvel.ini created at ";
    // Letters, digits and blanks of a ctime date, position by position.
    const std::string shape = "Aaa Aaa _9 99:99:99 9999";
    // The one character more is the line end after the date, which is read below. Any text that
    // does not fit is returned as it came, so the comparison fails and shows the real header.
    if (text.compare(0, lead.size(), lead) != 0 || text.size() < lead.size() + shape.size() + 1)
        return text;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = text[lead.size() + i];
        const char s = shape[i];
        // For 6 January the blank in "Jan  6" fits '_' and the 6 fits '9'; for the 16th the '_'
        // takes the 1. Characters of the shape with no meaning here, the colons and blanks, must
        // match exactly.
        const bool fits = s == 'A'   ? (c >= 'A' && c <= 'Z')
                          : s == 'a' ? (c >= 'a' && c <= 'z')
                          : s == '9' ? (c >= '0' && c <= '9')
                          : s == '_' ? (c == ' ' || (c >= '1' && c <= '3'))
                                     : c == s;
        if (!fits)
            return text;
    }
    // The year has to end its line, so anything written after the date stays visible to the
    // comparison.
    if (text[lead.size() + shape.size()] != '\n')
        return text;
    // The rest starts at the line end itself, so only the 24 characters of the date are replaced.
    return lead + "<date>" + text.substr(lead.size() + shape.size());
}

// Only the date is masked, so blanks, padding, the order of sections and line ends all count. A
// wanted change of the format needs the same change in example.ini.
TEST_F(SsaveText, StandardExampleByteForByte)
{
    EXPECT_EQ(maskDate(saved()), readFile(kData + "/example.ini"));
}

// The text before and after a change to the example's records: the lines
// it must hold and those it must not.
struct FragmentCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work on
    // the global records alone.
    void (*change)();
    std::vector<std::string> present;
    // The default lets a row leave this list out when it only has lines to find.
    std::vector<std::string> absent = {};
};

PointerRec &pointer() { return ddxInfo.pointer; }
// Looks the screen up on each call, because resetGlobals and addScreen put a new record in the
// slot between cases. There must be at least one screen.
ScreenRec &screen0() { return *ddxInfo.screens[0]; }

// Turns the example's mouse into a tablet whose other values need no lines: 200 lines per inch and
// scales of 1000 are left out. Cases then change single values and look for their keys.
void tablet(int protocol)
{
    PointerRec &p = pointer();
    // The name picks the section the pointer is written in, though a mouse protocol under this
    // name still gives [MOUSE].
    p.name = "TABLET";
    p.protocol = protocol;
    p.emulate3Buttons = 0;
    // The button count becomes the Transducer word: 4 is written as Cursor and 2 as Stylus, while
    // 3 has no word and gives no line.
    p.buttons = 4;
    p.linesPerInch = 200;
    // Scales are kept in thousandths: 1500 is written as 1.500 and 25 as 0.025.
    p.scaleX = p.scaleY = 1000;
}

// Each row is run on a fresh example, so the rows do not depend on their order. Many of the wanted
// texts span several lines up to the next header, which also shows that nothing else was written
// in between. Unwanted texts are looked for in the whole file, so they must not occur in any other
// section.
const FragmentCase kFragments[] = {
    // Font path: cut at every comma, pieces as they are.
    {"empty font path", [] { replaceString(defaultFontPath, ""); }, {"[FONTPATH]\n    \"\";\n\n[RGBPATH]"}},
    {"two commas in a row", [] { replaceString(defaultFontPath, "a/,,b/"); },
     {"[FONTPATH]\n    \"a/\",\n    \"\",\n    \"b/\";\n\n"}},
    {"comma at the end", [] { replaceString(defaultFontPath, "a/,b/,"); },
     {"[FONTPATH]\n    \"a/\",\n    \"b/\";\n\n"}},
    {"pieces not trimmed", [] { replaceString(defaultFontPath, " a/ , b/"); },
     {"    \" a/ \",\n    \" b/\";\n"}},
    {"no font path", [] { replaceString(defaultFontPath, nullptr); }, {"//\n\n[RGBPATH]\n"}, {"[FONTPATH]"}},
    {"element over the reader's length", [] { replaceString(defaultFontPath, std::string(1500, 'f').c_str()); },
     {"    \"" + std::string(1500, 'f') + "\";\n"}},
    {"no colour database", [] { replaceString(rgbPath, nullptr); }, {";\n\n[SETTINGS]\n"}, {"[RGBPATH]"}},

    // Connection buffers, written when they differ from the host's own.
    {"connection buffer size", [] { connBufSize = 8192; },
     {"\"/opt/server/etc/Xrgb\";\n\n[CONNECTION]\n    ConnBufSize = 8192;\n\n[SETTINGS]\n"},
     {"ConnBufWaterMark"}},
    {"connection water mark", [] { connBufWaterMark = 512; },
     {"[CONNECTION]\n    ConnBufWaterMark = 512;\n\n[SETTINGS]\n"}, {"ConnBufSize"}},

    // Settings.
    {"font format on SCO", [] { lumenix::setOSName("SCO"); }, {"    SnfFormat = SCO;\n"}},
    {"font format HP", [] { defaultSnfFormat = 3; }, {"    SnfFormat = HP;\n"}},
    {"font format without a word", [] { defaultSnfFormat = 7; }, {"[SETTINGS]\n    BackingStore"},
     {"SnfFormat"}},
    {"limits", [] { limitNoFile = 64; limitStackSpace = 0; limitDataSpace = 0x7FFFFFFF; },
     {"    SnfFormat = ISC;\n    FileLimit = 64;\n    StackLimit = 0;\n    DataLimit = 2147483647;\n"}},
    {"limit that reads as negative", [] { limitNoFile = static_cast<int>(0xFFFFFFFEu); },
     {"    FileLimit = 4294967294;\n"}},
    {"every flag", [] {
         noShmExtensions = noTestExtensions = terminateAtReset = ddxNoBanner = 1;
         // These two work the other way round from the flags above: turning the feature off
         // removes its YES line and does not write a NO.
         disableBackingStore = disableSaveUnders = 1;
     },
     {"    SnfFormat = ISC;\n    SharedMemory = NO;\n    TestExtensions = NO;\n"
      "    TerminateAtReset = YES;\n    NoBanner = YES;\n\n[KEYBOARD]"},
     {"BackingStore", "SaveUnders"}},
    {"no grid, vertical wrap", [] { ddxInfo.screenWrap = 2; }, {"    ScreenWrap = Vertical;\n"},
     {"ScreenGrid"}},
    {"no grid, no wrap", [] { ddxInfo.screenWrap = 3; }, {"    ScreenWrap = None;\n"}},
    {"grid without wrap", [] { ddxInfo.screenGridX = 2; ddxInfo.screenGridY = 1; ddxInfo.screenWrap = 3; },
     {"    SaveUnders = YES;\n    ScreenGrid = 2x1;\n\n"}, {"ScreenWrap"}},
    {"grid, horizontal wrap", [] { ddxInfo.screenGridX = 2; ddxInfo.screenGridY = 1; },
     {"    ScreenGrid = 2x1;\n    ScreenWrap = Horizontal;\n"}},
    {"grid, unrestricted wrap", [] { ddxInfo.screenGridX = 3; ddxInfo.screenGridY = 2; ddxInfo.screenWrap = 0; },
     {"    ScreenGrid = 3x2;\n    ScreenWrap = Unrestricted;\n"}},
    {"grid of negative halves", [] { ddxInfo.screenGridX = -1; ddxInfo.screenGridY = 32767; },
     {"    ScreenGrid = 65535x32767;\n"}},
    {"wrap without a word", [] { ddxInfo.screenWrap = 9; }, {}, {"ScreenWrap"}},

    // Keyboard and mouse.
    {"hot keys off", [] {
         KeyboardRec &k = ddxInfo.keyboard;
         k.hotKeyExit = k.hotKeyVT = k.hotKeyZoom = k.serverNumLock = 0;
     },
     {"    Layout = \"en_US.xkm\";\n    HotKeyExit = NO;\n    HotKeyVT = NO;\n    HotKeyZoom = NO;\n"
      "    ServerNumLock = NO;\n\n[MOUSE]\n"}},
    {"no layout", [] { replaceString(ddxInfo.keyboard.layout, nullptr); }, {"[KEYBOARD]\n\n[MOUSE]\n"}},
    {"emulation timeout", [] { pointer().emulate3Timeout = 100; },
     {"    Emulate3Buttons = YES;\n    EmulateTimeout  = 100;\n\n[SCREEN]"}},
    {"emulation off: no timeout", [] { pointer().emulate3Buttons = 0; pointer().emulate3Timeout = 100; },
     {"    Protocol = Microsoft;\n\n[SCREEN]"}, {"Emulate"}},
    {"chorded middle button", [] { pointer().emulate3Buttons = 0; pointer().chordMiddle = 1; },
     {"    Protocol = Microsoft;\n    ChordMiddle = YES;\n"}},
    {"baud rate", [] { pointer().protocol = XCFG_PROTO_LOGITECH; pointer().baudRate = 1200; },
     {"    Protocol = Logitech;\n    BaudRate  = 1200;\n"}},
    {"PS/2 mouse", [] { pointer().protocol = XCFG_PROTO_PS2; }, {"    Protocol = PS/2;\n"}},
    {"no device", [] { replaceString(pointer().device, nullptr); }, {"[MOUSE]\n    Protocol = Microsoft;\n"},
     {"Device"}},
    {"pointer never configured", [] {
         PointerRec &p = pointer();
         // The string is released first, since the assignment below overwrites the pointer to it.
         // The emptied record has no name and protocol 0, and still comes out as a [MOUSE] section
         // with Microsoft.
         replaceString(p.device, nullptr);
         p = PointerRec{};
     },
     {"[MOUSE]\n    Protocol = Microsoft;\n\n[SCREEN]"}},
    {"protocol without a word", [] { pointer().protocol = 12; }, {"[MOUSE]\n    Device   = \"/dev/ttyS0\";\n    Emulate3Buttons"},
     {"Protocol"}},

    // The event queue: the keyboard's section, the mouse keys, no section of its own.
    {"event queue", [] { pointer().source = 2; ddxInfo.keyboard.hotKeyExit = 0; },
     {"\n[XQUEUE]\n    Layout = \"en_US.xkm\";\n    Device   = \"/dev/ttyS0\";\n"
      "    HotKeyExit = NO;\n    Emulate3Buttons = YES;\n\n[SCREEN]"},
     {"[MOUSE]", "[KEYBOARD]", "Protocol"}},
    {"event queue on its defaults", [] {
         pointer().source = 2;
         // Under the event queue this is the device that needs no line, whereas the example's
         // /dev/ttyS0 is written.
         replaceString(pointer().device, "/dev/tty00");
     },
     {"[XQUEUE]\n    Layout = \"en_US.xkm\";\n    Emulate3Buttons = YES;\n"}, {"Device"}},
    {"event queue with its own port", [] {
         PointerRec &p = pointer();
         p.source = 2;
         // In the [XQUEUE] section Microsoft is left out, as the first event queue case shows, but
         // another mouse protocol such as PS/2 is written. A tablet protocol is not.
         p.protocol = XCFG_PROTO_PS2;
         p.baudRate = 9600;
     },
     {"    Layout = \"en_US.xkm\";\n    Device   = \"/dev/ttyS0\";\n    Protocol = PS/2;\n"
      "    BaudRate  = 9600;\n    Emulate3Buttons"}},
    {"event queue with a tablet protocol", [] { pointer().source = 2; tablet(XCFG_PROTO_BITPADONE); },
     {"[XQUEUE]\n"}, {"Protocol", "[TABLET]", "Transducer"}},

    // Tablets and touch screens get their own sections and keys.
    {"BitPadOne tablet", [] {
         tablet(XCFG_PROTO_BITPADONE);
         PointerRec &p = pointer();
         p.parity = 2;
         p.stopBits = 2;
         p.linesPerInch = 500;
         p.scaleX = 1500;
         p.scaleY = 25;
         p.buttons = 2;
         p.sizeX = 2200;
         p.sizeY = 1700;
     },
     {"\n[TABLET]\n    Device   = \"/dev/ttyS0\";\n    Protocol = BitPadOne;\n"
      "    Parity    = Even;\n    StopBits  = 2;\n    LinesPerInch = 500;\n"
      "    ScaleX       = 1.500;\n    ScaleY       = 0.025;\n    Transducer   = Stylus;\n"
      "    Size        = 2200x1700;\n\n[SCREEN]"},
     {"[MOUSE]", "Emulate"}},
    {"MMSeries tablet on defaults", [] { tablet(XCFG_PROTO_MMSERIES); pointer().sizeX = 100; },
     {"    Protocol = MMSeries;\n    Transducer   = Cursor;\n\n[SCREEN]"},
     {"Parity", "StopBits", "LinesPerInch", "Scale", "Size"}},
    {"tablet values without a word", [] {
         tablet(XCFG_PROTO_MMSERIES);
         // Values outside the known words: 9 for the parity, 5 for the stop bits and 3 for the
         // buttons each drop their line, and nothing is put in its place.
         pointer().parity = 9;
         pointer().stopBits = 5;
         pointer().buttons = 3;
     },
     {"    Protocol = MMSeries;\n\n[SCREEN]"}, {"Parity", "StopBits", "Transducer"}},
    {"scale reading as negative", [] { tablet(XCFG_PROTO_MMSERIES); pointer().scaleX = -1; },
     {"    ScaleX       = 4294967.295;\n"}},
    {"tablet turned into a mouse", [] { tablet(XCFG_PROTO_MMSERIES); pointer().protocol = 0; pointer().emulate3Buttons = 1; },
     {"\n[MOUSE]\n    Device   = \"/dev/ttyS0\";\n    Protocol = Microsoft;\n    Emulate3Buttons = YES;\n"},
     {"[TABLET]", "Transducer"}},
    {"tablet without a protocol word", [] { tablet(XCFG_PROTO_MMSERIES); pointer().protocol = 40; },
     {"\n[TABLET]\n    Device   = \"/dev/ttyS0\";\n    Transducer"}, {"Protocol"}},
    {"touch screen", [] {
         PointerRec &p = pointer();
         p.name = "TOUCHSCREEN";
         p.protocol = XCFG_PROTO_DURATOUCH4000;
         p.emulate3Buttons = 0;
         p.originX = 10;
         p.originY = 20;
         p.sizeX = p.sizeY = 4096;
         // A depth of 7 is written and one of 5 is not, as the next case shows.
         p.depth = 7;
         p.baudRate = 9600;
     },
     {"\n[TOUCHSCREEN]\n    Device   = \"/dev/ttyS0\";\n    Protocol = DuraTouch4000;\n"
      "    BaudRate  = 9600;\n    OriginX      = 10;\n    OriginY      = 20;\n"
      "    Size         = 4096x4096;\n    Depth        = 7;\n\n[SCREEN]"}},
    {"touch screen on its default depth", [] {
         PointerRec &p = pointer();
         p.name = "TOUCHSCREEN";
         p.protocol = XCFG_PROTO_DURATOUCH280;
         p.emulate3Buttons = 0;
         p.sizeX = p.sizeY = 256;
         // The unwanted text for this case keeps its padding up to the equals sign, because a bare
         // "Depth" would also match the screen's own "Depth   = 8" line.
         p.depth = 5;
     },
     {"    Protocol = DuraTouch280;\n    OriginX      = 0;\n    OriginY      = 0;\n"
      "    Size         = 256x256;\n\n[SCREEN]"},
     {"Depth        ="}},

    // Screens.
    {"depth 16", [] { screen0().numberOfColors = 65536; }, {"    Depth   = 16;\n"}},
    {"depth 15", [] { screen0().numberOfColors = 32768; }, {"    Depth   = 15;\n"}},
    {"depth 24", [] { screen0().numberOfColors = 16777216; }, {"    Depth   = 24;\n"}},
    {"depth 4", [] { screen0().numberOfColors = 16; }, {"    Depth   = 4;\n"}},
    {"no colour count", [] { screen0().numberOfColors = 0; },
     {"    Monitor = \"ibm/vga.vda\";\n    EnergyStar = YES;\n"}, {"Depth"}},
    {"visual", [] { screen0().visualClass = 4; }, {"    Depth   = 8;\n    Visual  = TrueColor;\n"}},
    {"visual without a word", [] { screen0().visualClass = 9; }, {}, {"Visual"}},
    {"desktop", [] { screen0().desktopWidth = 1600; screen0().desktopHeight = 1200; },
     {"    Desktop = 1600x1200;\n    EnergyStar"}},
    {"desktop of 40000", [] {
         // 40000 does not fit a signed 16-bit field and is held as -25536. The writer must give it
         // back as 65536 - 25536 = 40000; the 30000 below fits as it is.
         screen0().desktopWidth = static_cast<int16_t>(40000);
         screen0().desktopHeight = static_cast<int16_t>(30000);
     },
     {"    Desktop = 40000x30000;\n"}},
    {"desktop with one side", [] { screen0().desktopWidth = 1600; }, {}, {"Desktop"}},
    {"screen size", [] {
         screen0().desktopWidth = 1600;
         screen0().desktopHeight = 1200;
         // One side is enough for a ScreenSize line, which then reads 320x0. A desktop with one
         // side gives no line at all.
         screen0().physicalWidth = 320;
     },
     {"    Desktop = 1600x1200;\n    ScreenSize = 320x0;\n    EnergyStar = YES;\n"}},
    {"EnergyStar off", [] { screen0().flags &= ~XCFG_FLAG_ENERGYSTAR; screen0().suspendTime = 60; },
     {"    Depth   = 8;\n    EnergyStar = NO;\n\n"}, {"SuspendTime", "OffTime"}},
    {"off time changed", [] { screen0().offTime = 1200; },
     {"    EnergyStar = YES;\n    SuspendTime = 900;\n    OffTime = 1200;\n"}},
    {"every cache bit", [] {
         ScreenRec &s = screen0();
         // Assigned and not or-ed, so the font cache bit goes and FontCache = NO appears. The
         // cache flags below lose their four bits the same way and gain the two that are written
         // as YES.
         s.flags = XCFG_FLAG_ENERGYSTAR | XCFG_FLAG_SOFTWARECURSOR;
         s.cacheFlags = XCFG_CACHE_FBONLY | XCFG_CACHE_GRAYVISONLY;
     },
     {"    EnergyStar = YES;\n    SoftwareCursor = YES;\n    FontCache = NO;\n"
      "    StippleCache = NO;\n    TileCache = NO;\n    PatternCache = NO;\n    PixmapCache = NO;\n"
      "    FbOnly = YES;\n    GrayVisOnly = YES;\n\n    [RESOLUTIONS]\n"}},
    {"one cache bit", [] { screen0().cacheFlags &= ~XCFG_CACHE_PATTERN; },
     {"    EnergyStar = YES;\n    PatternCache = NO;\n\n"}},
    {"frame buffer without a board", [] { screen0().physBase = static_cast<int32_t>(0xE0000000u); },
     {"    EnergyStar = YES;\n    PhysBase = 0xe0000000;\n\n"}},
    {"frame buffer of the board", [] {
         auto *board = static_cast<XQABoard *>(std::calloc(1, sizeof(XQABoard)));
         board->physBase = static_cast<int32_t>(0xD0000000u);
         screen0().board = board;
         // Equal to the board's address, so there is no line. PhysBase is written when the two
         // differ, and without a board when the address is set.
         screen0().physBase = board->physBase;
     },
     {}, {"PhysBase"}},
    {"frame buffer moved from the board's", [] {
         auto *board = static_cast<XQABoard *>(std::calloc(1, sizeof(XQABoard)));
         board->physBase = static_cast<int32_t>(0xD0000000u);
         screen0().board = board;
         // Zero is a real value here: it differs from the board's 0xD0000000 and is written with
         // all eight digits.
         screen0().physBase = 0;
     },
     {"    PhysBase = 0x00000000;\n"}},
    {"empty mode ring", [] { replaceModes(screen0(), nullptr); }, {"    [RESOLUTIONS]\n        0x0;\n"}},
    {"one mode", [] { replaceModes(screen0(), ring({{640, 480}})); },
     {"    [RESOLUTIONS]\n        640x480;\n"}, {"1024x768"}},
    {"no current choice, no configured names", [] { cboard = cmonitor = CatalogEntry{}; },
     {"[SCREEN]\n    Depth   = 8;\n"}, {"Board", "Monitor"}},
};

TEST_F(SsaveText, LinesOfEachSetting)
{
    for (const FragmentCase &c : kFragments) {
        SCOPED_TRACE(c.name);
        // Undoes the case before, including an operating system name of SCO or a cleared board
        // choice. The configuration file and the baseline set by SetUp stay as they are.
        lumenix::resetGlobals();
        lumenix::setOSName("LINUX");
        standardExample();
        c.change();
        const std::string text = saved();
        // The checks are not fatal, so one run reports each wrong line of each case along with the
        // whole text.
        for (const std::string &line : c.present)
            EXPECT_NE(text.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << text;
        for (const std::string &line : c.absent)
            EXPECT_EQ(text.find(line), std::string::npos) << "unwanted:\n" << line << "\nin:\n" << text;
    }
}

// Every number that reads as negative goes out in its unsigned form: a minus
// sign would be a token of its own and shift every later statement.
TEST_F(SsaveText, NoMinusSign)
{
    limitNoFile = limitStackSpace = limitDataSpace = -2;
    connBufSize = connBufWaterMark = -5;
    ddxInfo.screenGridX = ddxInfo.screenGridY = -3;
    PointerRec &p = pointer();
    p.name = "TOUCHSCREEN";
    p.protocol = XCFG_PROTO_DURATOUCH140;
    // As unsigned 32-bit numbers these read 4294967296 - 7 = 4294967289, the value looked for in
    // the BaudRate line below.
    p.baudRate = p.originX = p.originY = p.sizeX = p.sizeY = p.depth = -7;
    ScreenRec &s = screen0();
    // These fields are 16 bits wide, so -9 goes out as 65536 - 9 = 65527 and not as a 32-bit
    // number.
    s.desktopWidth = s.desktopHeight = s.physicalWidth = s.physicalHeight = -9;
    s.suspendTime = s.offTime = -11;
    s.physBase = -13;
    const std::string text = saved();
    // The whole file is searched, so the example's own strings and the header must not hold a
    // hyphen either.
    EXPECT_EQ(text.find('-'), std::string::npos) << text;
    EXPECT_NE(text.find("    BaudRate  = 4294967289;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Desktop = 65527x65527;\n"), std::string::npos) << text;

    // The tablet's and the mouse's numbers too.
    tablet(XCFG_PROTO_BITPADONE);
    p.linesPerInch = p.scaleX = p.scaleY = p.sizeX = -1;
    EXPECT_EQ(saved().find('-'), std::string::npos);
    // Back to a mouse, since EmulateTimeout is only written there. tablet() turned the emulation
    // off, so it has to be switched on again for the timeout to come out.
    p.name = "MOUSE";
    p.protocol = 0;
    p.emulate3Buttons = 1;
    p.emulate3Timeout = -1;
    EXPECT_EQ(saved().find('-'), std::string::npos);
}

// A string the reader would end early, take as a section header or run
// into the next line: nothing is written, the old file stays.
TEST_F(SsaveText, UnreadableStringsRefused)
{
    struct Place {
        const char *name;
        // Stores the value in one record just as a user's choice would, leaving the rest of the
        // example readable, so a refusal can only come from this string.
        void (*put)(const char *);
        bool listElement; // written as an element of a list
    };
    // Static, because a lambda without captures can still use them and because the catalog entries
    // point into their buffers until ssave has run.
    static std::string boardPath, monitorPath;
    const Place places[] = {
        {"font path piece", [](const char *v) { replaceString(defaultFontPath, (std::string("a/,") + v).c_str()); }, true},
        {"colour database", [](const char *v) { replaceString(rgbPath, v); }, true},
        {"layout", [](const char *v) { replaceString(ddxInfo.keyboard.layout, v); }, false},
        {"mouse device", [](const char *v) { replaceString(pointer().device, v); }, false},
        {"event queue device", [](const char *v) { pointer().source = 2; replaceString(pointer().device, v); }, false},
        {"board choice", [](const char *v) { boardPath = v; cboard.path = boardPath.data(); }, false},
        {"monitor choice", [](const char *v) { monitorPath = v; cmonitor.path = monitorPath.data(); }, false},
    };
    // ";" alone ends a list, quoted or not; as a statement's value it is read
    // back as it is.
    struct Value {
        const char *text;
        bool inListsOnly;
    };
    // In order: a quote inside, quotes around the text, a backslash that would take the closing
    // quote with it, and a bracket at the start that reads as a section header. The last one
    // counts for list elements only.
    const Value values[] = {{"dev\"ice", false}, {"\"quoted\"", false}, {"device\\", false},
                            {"[SCREEN]", false}, {";", true}};
    const std::string old = "// the old file\n";
    for (const Place &place : places) {
        for (const auto &[value, inListsOnly] : values) {
            // The lone semicolon is tried for the font path and the colour database; as a Layout
            // value it has to be accepted, which the next test checks.
            if (inListsOnly && !place.listElement)
                continue;
            SCOPED_TRACE(std::string(place.name) + ": " + value);
            // Clears the bad string of the round before, which would otherwise cause the refusal
            // by itself.
            lumenix::resetGlobals();
            standardExample();
            place.put(value);
            // The temporary stream is closed at the end of this statement, so the old text is on
            // disk before ssave runs.
            std::ofstream(target(), std::ios::binary) << old;
            EXPECT_EQ(ssave(target().c_str()), 0);
            EXPECT_EQ(readFile(target()), old);
            // The old file must be the only entry: a refused save may not leave a temporary file
            // beside it.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
        }
    }
}

// What the reader itself hands out goes back as it came: a kept \" and line
// ends inside a string.
TEST_F(SsaveText, ReaderStringsReadBack)
{
    // The counterparts of the refused strings: a quote with a backslash before it, a bracket that
    // is not first, a backslash that is not last, the empty string and a lone semicolon.
    const char *layouts[] = {"say \\\"hi\\\"", "two\nlines", "", "a]b[", "x\\y", "\\\"", ";"};
    for (const char *layout : layouts) {
        SCOPED_TRACE(layout);
        replaceString(ddxInfo.keyboard.layout, layout);
        ASSERT_EQ(ssave(target().c_str()), 1);
        VESAContext *root = VESAOpen(target().c_str());
        ASSERT_NE(root, nullptr);
        VESAContext *keyboard = VESASection(root, nullptr, "[KEYBOARD]");
        ASSERT_NE(keyboard, nullptr);
        // The writer spells this key "Layout", so the lookup relies on the reader ignoring the
        // case of keys.
        const char *read = VESAGetString(keyboard, "LAYOUT", nullptr);
        // Compared before either context is destroyed, so it does not matter which of them holds
        // the string.
        EXPECT_STREQ(read, layout);
        VESADestroy(keyboard);
        VESADestroy(root);
    }
}

// The first screen gets the current choice; the others keep the Board and
// Monitor their own sections name; a name the file does not give is left
// to the reader's default.
TEST_F(SsaveText, BoardAndMonitorOfEveryScreen)
{
    const fs::path config = dir_.path() / "configured.ini";
    // The three sections differ on purpose: keys in capitals, then Monitor before Board, then
    // neither name. The output has the same order and spelling for all of them.
    std::ofstream(config) << "[SCREEN]\n    BOARD = \"test/mono.xqa\";\n    MONITOR = \"test/multi.vda\";\n"
                             "[RESOLUTIONS] 640x480;\n"
                             "[SCREEN]\n    Monitor = \"test/interlaced.vda\";\n    Board = \"test/svga.xqa\";\n"
                             "[RESOLUTIONS] 640x480;\n"
                             "[SCREEN]\n    DEPTH = 4;\n[RESOLUTIONS] 640x480;\n";
    lumenix::setConfigFile(config.string());
    // With the example's screen this makes three, which are matched to the three sections of the
    // file by their position.
    addScreen();
    addScreen();
    ScreenRec &second = *ddxInfo.screens[1];
    // Only the names come from the old file. The depth and EnergyStar lines must follow the
    // records, so this screen is given values the file does not mention.
    second.numberOfColors = 65536;
    second.flags &= ~XCFG_FLAG_ENERGYSTAR;
    const std::string kSecond = "\n[SCREEN]\n    Board   = \"test/svga.xqa\";\n"
                                "    Monitor = \"test/interlaced.vda\";\n    Depth   = 16;\n"
                                "    EnergyStar = NO;\n";
    // The file says a depth of 4 but the record holds 256 colours, so 8 is expected. With no names
    // in its section the screen gets neither a Board nor a Monitor line.
    const std::string kThird = "\n[SCREEN]\n    Depth   = 8;\n";

    std::string text = saved();
    EXPECT_NE(text.find("\n[SCREEN]\n    Board   = \"ibm/vga.xqa\";\n    Monitor = \"ibm/vga.vda\";\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(kSecond), std::string::npos) << text;
    EXPECT_NE(text.find(kThird), std::string::npos) << text;

    // Without a current choice the first screen keeps its own names too.
    cboard = CatalogEntry{};
    text = saved();
    EXPECT_NE(text.find("\n[SCREEN]\n    Board   = \"test/mono.xqa\";\n    Monitor = \"ibm/vga.vda\";\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(kSecond), std::string::npos) << text;
}

} // namespace
