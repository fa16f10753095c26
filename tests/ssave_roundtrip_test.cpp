// A configuration read, written by ssave and read again gives the same
// records, except for the differences named in each case (the list of
// fuzz/ssave_roundtrip.h, which the ssave fuzz harness holds the writer to
// as well).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "fuzz/ssave_roundtrip.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "scratch_dir.h"
#include "ssave_helpers.h"
#include "setup/sboard.h"
#include "setup/ssave.h"

namespace fs = std::filesystem;
namespace rt = lumenix::roundtrip;

namespace {

using lumenix_test::readFile;
using lumenix_test::replaceString;

// The build passes the source tree's path in as a macro. SetUp copies boards, monitors and timings
// from below it, so the tests work on copies and leave the tree as it is.
const std::string kSource = LUMENIX_SOURCE_DIR;

// The usual sections of the cases; each case adds or replaces some.
const std::string kFonts = "[FONTPATH] \"fonts/misc\" \"fonts/75dpi/\";\n[RGBPATH] \"etc/Xrgb\";\n";
// kKeyboard, kMouse and kScreen must stay above kCases: all are built at run time in the order
// they are defined in this file, and kCases joins them into its texts.
const std::string kKeyboard = "[KEYBOARD] Layout = \"de_DE.xkm\";\n";
const std::string kMouse = "[MOUSE] Device = \"/dev/ttyS0\"; Protocol = MouseSystems;\n";
// A screen and its resolutions go together, as in both halves of kTwoScreens. Cases that change
// ddxInfo.screens[0] in memory need this section, or another [SCREEN], in their text.
const std::string kScreen = "[SCREEN] Board = \"ibm/vga.xqa\"; Monitor = \"ibm/vga.vda\";\n"
                            "[RESOLUTIONS] 1024x768 800x600 640x480;\n";

// Takes the body of the section without its heading. The other sections are the usual ones, so a
// difference in the result comes from the settings given.
std::string withSettings(const std::string &settings)
{
    return kFonts + "[SETTINGS]\n" + settings + "\n" + kKeyboard + kMouse + kScreen;
}

// Takes whole sections, headings included, and adds no mouse of its own. The text may therefore
// hold a tablet, several pointers, or a second [KEYBOARD] after the usual one, as the hot key case
// does.
std::string withPointer(const std::string &pointer)
{
    return kFonts + kKeyboard + pointer + kScreen;
}

// Takes fields of one screen without the heading. No board or monitor is added: "TileCache = NO;"
// becomes a [SCREEN] with that single field and a 640x480 list, and the reader fills in the rest.
// A case that needs a certain board names it in its fields.
std::string withScreen(const std::string &screen)
{
    return kFonts + kKeyboard + kMouse + "[SCREEN]\n" + screen + "\n[RESOLUTIONS] 640x480;\n";
}

// Two screens on boards of their own.
const std::string kTwoScreens =
    kFonts + kKeyboard + kMouse +
    "[SCREEN] Board = \"test/svga.xqa\"; Monitor = \"test/multi.vda\"; Depth = 16;\n"
    "    Visual = TrueColor; Desktop = 1024x768;\n[RESOLUTIONS] 800x600 640x480;\n"
    "[SCREEN] Board = \"ibm/vga.xqa\"; Monitor = \"ibm/vga.vda\"; Depth = 4; EnergyStar = NO;\n"
    "[RESOLUTIONS] 640x480;\n";

// One row of the table below, filled by position: a case that gives differences but no change has
// to write nullptr between them. An empty list of differences means that the records must come
// back exactly as they were.
struct RoundTrip {
    const char *name;
    std::string text;
    // What a page changes in memory before the save.
    void (*change)() = nullptr;
    // The differences of the shared list that this case makes, in list order.
    std::vector<std::string> differences = {};
    // The system name that startHost sets before both readings. It matters where the reader treats
    // a value by system, as with the ISC font format on SCO.
    const char *os = "LINUX";
};

// Static storage keeps the pointer that a case puts into cboard.path valid after its lambda has
// returned, while ssave runs.
char gSvgaPath[] = "test/svga.xqa";

// Font server elements that, joined by commas, fill the 32767 characters a
// font path holds: 32 of 1000 characters and one of 735.
std::string fontPathOfItsLimit()
{
    std::string path;
    // The sum is 32 * 1000 + 735 = 32735 characters of elements and 32 commas between them, 32767
    // in all. Changing the count or a length moves the path off the limit that its case is about.
    for (int i = 0; i < 33; ++i) {
        std::string element = "tcp/" + std::to_string(i) + "-";
        // The padding counts what the prefix already takes: "tcp/0-" has 6 characters and gets 994
        // more, while the last, "tcp/32-", has 7 and gets 728. The number in the prefix keeps the
        // elements distinct.
        element.append((i < 32 ? 1000 : 735) - element.size(), 'a');
        path += (i ? "," : "") + element;
    }
    return path;
}

// Rows without a change test the reader and writer on a file's own values; rows with one put
// values into memory that a file might not be able to give. The lambdas capture nothing, as they
// are stored as plain function pointers, and so work on the host's globals. A new row must read
// without a line in the log and name its differences in the order of the shared list.
const RoundTrip kCases[] = {
    {"serial mouse",
     withPointer("[MOUSE] Device = \"/dev/ttyS0\"; Protocol = MouseSystems; BaudRate = 1200;\n"
                 "    Emulate3Buttons = YES; EmulateTimeout = 100; ChordMiddle = YES;\n")},
    {"PS/2 mouse", withPointer("[MOUSE] Device = \"/dev/psaux\"; Protocol = PS/2;\n")},
    {"mouse on the defaults", withPointer("[MOUSE]\n")},
    {"event queue",
     kFonts + "[XQUEUE] Layout = \"fr_FR.xkm\"; Device = \"/dev/input/mice\"; Protocol = PS/2;\n"
              "    BaudRate = 1200; HotKeyVT = NO; Emulate3Buttons = YES; EmulateTimeout = 100;\n"
              "    ChordMiddle = YES;\n" + kScreen},
    {"event queue on the defaults", kFonts + "[XQUEUE]\n" + kScreen},
    {"event queue and a keyboard", kFonts + "[XQUEUE] Protocol = Logitech;\n" + kKeyboard + kScreen,
     nullptr, {"keyboard in the pointer's section"}},
    {"event queue and a tablet",
     kFonts + "[XQUEUE] EmulateTimeout = 100;\n[TABLET] Protocol = BitPadOne; Size = 100x100;\n" + kScreen,
     nullptr, {"keyboard in the pointer's section", "fields of other pointer kinds: the host's"}},
    {"BitPadOne tablet",
     withPointer("[TABLET] Device = \"/dev/ttyS1\"; Protocol = BitPadOne; BaudRate = 9600;\n"
                 "    Parity = Even; StopBits = 2; LinesPerInch = 1000; ScaleX = 1.5; ScaleY = 0.025;\n"
                 "    Transducer = Stylus; Size = 2200x1700;\n")},
    {"MMSeries tablet", withPointer("[TABLET] Protocol = MMSeries; Parity = None; StopBits = 1;\n")},
    {"MMSeries tablet with a size", withPointer("[TABLET] Protocol = MMSeries; Size = 1000x800;\n"),
     nullptr, {"tablet size only for BitPadOne"}},
    {"touch screen",
     withPointer("[TOUCHSCREEN] Device = \"/dev/ttyS2\"; Protocol = DuraTouch140; BaudRate = 9600;\n"
                 "    OriginX = 10; OriginY = 20; Size = 2048x1024; Depth = 7;\n")},
    {"touch screen on the defaults", withPointer("[TOUCHSCREEN]\n")},
    {"mouse and tablet", withPointer("[MOUSE] EmulateTimeout = 100;\n[TABLET] Protocol = BitPadOne;\n"),
     nullptr, {"fields of other pointer kinds: the host's"}},
    {"tablet and touch screen", withPointer("[TABLET] LinesPerInch = 400;\n[TOUCHSCREEN]\n"), nullptr,
     {"fields of other pointer kinds: the host's"}},
    {"no pointer section", kFonts + kKeyboard + kScreen, nullptr,
     {"pointer of its protocol's kind", "emulation off: the default timeout",
      "no device: the default one"}},
    {"no keyboard section", kFonts + kMouse + kScreen, nullptr,
     {"keyboard as a keyboard section sets it", "no layout: the default one",
      "keyboard in the pointer's section"}},
    {"hot keys off and a kept quote",
     withPointer("[KEYBOARD] Layout = \"my \\\"own\\\"\nlayout\"; HotKeyExit = NO; HotKeyVT = NO;\n"
                 "    HotKeyZoom = NO; ServerNumLock = NO;\n" + kMouse)},

    {"no grid, vertical wrap", withSettings("ScreenWrap = Vertical;")},
    {"no grid, no wrap", withSettings("ScreenWrap = None;")},
    {"grid alone", withSettings("ScreenGrid = 2x1;")},
    {"grid, unrestricted wrap", withSettings("ScreenGrid = 2x1; ScreenWrap = Unrestricted;")},
    {"grid, horizontal wrap", withSettings("ScreenGrid = 3X2; ScreenWrap = Horizontal;")},
    {"grid beyond 16 bits", withSettings("ScreenGrid = 65535x32767;")},
    {"no grid written as one", withSettings("ScreenGrid = 32767x32767; ScreenWrap = None;")},
    {"limits and flags",
     withSettings("SnfFormat = HP; FileLimit = 0xFFFFFFFE; StackLimit = 8388608; DataLimit = 0;\n"
                  "SharedMemory = NO; TestExtensions = NO; TerminateAtReset = YES;\n"
                  "BackingStore = NO; SaveUnders = NO; NoBanner = YES;")},
    {"ISC fonts on SCO", withSettings("SnfFormat = ISC;"), nullptr,
     {"ISC font format on SCO reads as SCO"}, "SCO"},
    {"connection buffers",
     kFonts + "[CONNECTION] ConnBufSize = 8192; ConnBufWaterMark = 4096;\n" + kKeyboard + kMouse + kScreen},

    {"desktop of 40000", withScreen("Desktop = 40000x30000;")},
    {"desktop with one side", withScreen("Desktop = 1024x0;"), nullptr,
     {"desktop with a side of 0: none"}},
    {"screen size", withScreen("ScreenSize = 320x240; Desktop = 1024x768;")},
    {"every cache bit",
     withScreen("EnergyStar = NO; SoftwareCursor = YES; FontCache = NO; StippleCache = NO;\n"
                "TileCache = NO; PatternCache = NO; PixmapCache = NO; FbOnly = YES; GrayVisOnly = YES;")},
    {"one cache bit", withScreen("TileCache = NO;")},
    {"power saving times", withScreen("SuspendTime = 900; OffTime = 1200;")},
    {"power saving off with times", withScreen("EnergyStar = NO; SuspendTime = 600;"), nullptr,
     {"power saving off: the default times"}},
    {"frame buffer of its own", withScreen("Board = \"test/svga.xqa\"; PhysBase = 0xE8000000;")},
    {"frame buffer of the board", withScreen("Board = \"test/svga.xqa\"; PhysBase = 0xE0000000;")},
    {"two screens with different boards", kTwoScreens},
    {"current board as configured", kTwoScreens, [] { cboard.path = gSvgaPath; }},
    {"empty mode ring", kFonts + kKeyboard + kMouse + "[SCREEN]\n[RESOLUTIONS] ;\n", nullptr,
     {"empty mode ring: one 0x0 mode"}},

    // What the pages change.
    {"empty font path", kFonts + kKeyboard + kMouse + kScreen, [] { replaceString(defaultFontPath, ""); },
     {"font path as the reader accepts it"}},
    {"font path of empty pieces", kFonts + kKeyboard + kMouse + kScreen,
     [] { replaceString(defaultFontPath, ",,"); }, {"font path as the reader accepts it"}},
    {"font path ending in a comma", kFonts + kKeyboard + kMouse + kScreen,
     [] { replaceString(defaultFontPath, (std::string(defaultFontPath) + ",").c_str()); },
     {"font path as the reader accepts it"}},
    {"font path element of 1500 characters", kFonts + kKeyboard + kMouse + kScreen,
     [] { replaceString(defaultFontPath, ("tcp/" + std::string(1496, 'h') + "," + defaultFontPath).c_str()); },
     {"font path as the reader accepts it"}},
    {"font path of exactly its limit", kFonts + kKeyboard + kMouse + kScreen,
     [] { replaceString(defaultFontPath, fontPathOfItsLimit().c_str()); }},
    {"font path piece over two lines", kFonts + kKeyboard + kMouse + kScreen,
     [] { replaceString(defaultFontPath, "tcp/a,b\nc"); }, {"font path as the reader accepts it"}},
    {"colour database edited", kFonts + kKeyboard + kMouse + kScreen,
     [] { replaceString(rgbPath, "etc/Xrgb.local"); }, {"colour database expanded, or the home's"}},
    {"tablet made a mouse on the mouse page",
     withPointer("[TABLET] Protocol = MMSeries; LinesPerInch = 400; Transducer = Stylus;\n"),
     [] { ddxInfo.pointer.protocol = XCFG_PROTO_LOGITECH; },
     {"pointer of its protocol's kind", "fields of other pointer kinds: the host's",
      "emulation off: the default timeout"}},
    {"event queue chosen on the mouse page", withPointer("[MOUSE] Protocol = Logitech;\n"),
     [] { ddxInfo.pointer.source = 2; }, {"keyboard in the pointer's section"}},
    {"event queue chosen for a tablet",
     withPointer("[TABLET] Protocol = BitPadOne; LinesPerInch = 400; Size = 10x10;\n"),
     [] { ddxInfo.pointer.source = 2; },
     {"keyboard in the pointer's section", "pointer of its protocol's kind",
      "protocol of another kind: the section's default", "fields of other pointer kinds: the host's",
      "emulation off: the default timeout"}},
    {"transducer without a word", withPointer("[TABLET]\n"), [] { ddxInfo.pointer.buttons = 3; },
     {"transducer without a word: cursor"}},
    {"values without a word", kFonts + kKeyboard + kMouse + kScreen,
     [] {
         // Three numbers for which the writer has no word. Setting them in one save shows that
         // each falls back on its own.
         defaultSnfFormat = 7;
         ddxInfo.screenWrap = -4;
         ddxInfo.screens[0]->visualClass = 9;
     },
     {"settings without a word take the default"}},
    {"truth values beyond 1", kFonts + kKeyboard + kMouse + kScreen,
     [] {
         // All three are nonzero, so they count as true, but none is 1. The file holds just YES or
         // NO, so the numbers themselves cannot come back.
         noShmExtensions = 5;
         ddxInfo.keyboard.hotKeyVT = 2;
         ddxInfo.pointer.chordMiddle = -1;
     },
     {"truth values as 0 or 1"}},
    {"ring longer than a list", kFonts + kKeyboard + kMouse + kScreen,
     [] {
         // The modes form a ring linked both ways, so head->prev is the last one. Each new mode
         // goes in behind it and the head stays put, which leaves the modes from the file at the
         // front, within the 256 that are kept.
         ModeRec *head = ddxInfo.screens[0]->modes;
         for (int i = 0; i < 300; ++i) {
             auto *m = static_cast<ModeRec *>(std::calloc(1, sizeof(ModeRec)));
             // Widths run from 0 to 299 with a height of 1, so each added mode differs from the
             // others and a lost or misplaced one shows in the comparison.
             m->width = static_cast<uint16_t>(i);
             m->height = 1;
             m->next = head;
             m->prev = head->prev;
             // The old last mode must be linked to the new one before head->prev is overwritten,
             // since that is the way to reach it. With a single mode in the ring, head->prev is
             // head itself and the same steps hold.
             head->prev->next = m;
             head->prev = m;
         }
     },
     {"ring longer than a list: its first 256 modes"}},
};

// Gives each test a scratch server home with the catalogs and font directories that the texts of
// the cases name. The host keeps its state in globals, so startHost clears them before each
// reading and TearDown clears them after the test.
class SsaveRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = scratch_.path();
        // With an empty path the directories below would be made relative to the working
        // directory. A failure here ends the setup, and the test body is not run.
        ASSERT_FALSE(home_.empty());
        for (const char *dir : {"etc", "boards", "monitors", "fonts/misc", "fonts/75dpi"})
            fs::create_directories(home_ / dir);
        // The target directory exists already, so the contents of the source go into it, not the
        // directory itself.
        fs::copy(kSource + "/share/boards", home_ / "boards", fs::copy_options::recursive);
        fs::copy(kSource + "/share/monitors", home_ / "monitors", fs::copy_options::recursive);
        // The tests' own boards join the shipped ones in the same directory. No overwrite option
        // is given, so a file of the same name in both trees makes the copy throw.
        fs::copy(kSource + "/tests/data/screen/boards", home_ / "boards", fs::copy_options::recursive);
        fs::copy(kSource + "/tests/data/screen/monitors", home_ / "monitors",
                 fs::copy_options::recursive);
        fs::copy_file(kSource + "/share/etc/Xtimings", home_ / "etc/Xtimings");
        // An index that lists no fonts, which makes each of the two directories in kFonts a font
        // directory without needing a font.
        std::ofstream(home_ / "fonts/misc/fonts.dir") << "0\n";
        std::ofstream(home_ / "fonts/75dpi/fonts.dir") << "0\n";
        lumenix::setServerHome(home_.string());
    }
    void TearDown() override
    {
        lumenix::resetGlobals();
        lumenix::setConfigFile("");
        // A case may have pointed cboard at a string of this file. The entries are reset here by
        // hand, as SameRecordsBack also does before each case.
        cboard = cmonitor = CatalogEntry{};
    }

    // A host as it starts, reading path.
    unsigned long startHost(const RoundTrip &c, const fs::path &path)
    {
        // The reset comes first, so that nothing of the previous reading is left and both readings
        // of a case start alike. The baseline is taken before XcfgConfig runs, while the host
        // still has its starting values.
        lumenix::resetGlobals();
        lumenix::setOSName(c.os);
        lumenix::setConfigFile(path.string());
        ssavebaseline();
        // Counted last, so that lines printed during the start are not taken for reports of the
        // reader.
        return lumenix::logLineCount();
    }

    lumenix_test::ScratchDir scratch_{"ssave_roundtrip_"};
    fs::path home_;
};

TEST_F(SsaveRoundTrip, SameRecordsBack)
{
    const fs::path config = home_ / "etc/Qorvel.ini";
    const fs::path saved = home_ / "etc/saved.ini";
    for (const RoundTrip &c : kCases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // in the file before the host reads it.
        std::ofstream(config, std::ios::binary) << c.text;
        lumenix::LogCapture log;
        cboard = cmonitor = CatalogEntry{};
        unsigned long lines = startHost(c, config);
        rt::Host host;
        // Taken between the start and the reading, so it holds the values the host has without a
        // configuration. rt::expect needs them for fields that the saved file does not carry.
        host.preset = rt::capture();
        int reports = 0;
        bool moreReports = false;
        host.reports = &reports;
        host.moreReports = &moreReports;
        ASSERT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 1) << log.text();
        // The source text must be read without a report. Otherwise the case would compare records
        // of a configuration that was partly refused. Like every ASSERT in this loop, a failure
        // also ends the cases after it.
        ASSERT_EQ(lumenix::logLineCount(), lines) << log.text();
        if (c.change)
            c.change();
        // Captured after the change and before the save, so these are the records that the writer
        // is given.
        rt::Records written = rt::capture();
        ASSERT_EQ(ssave(saved.c_str()), 1);

        // The same start with the saved file. It clears the globals, so whatever the second
        // capture finds comes from that file or from the host's defaults.
        lines = startHost(c, saved);
        // Messages from here on show the second reading alone.
        log.clear();
        ASSERT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 1) << log.text();
        const unsigned long printed = lumenix::logLineCount() - lines;
        const rt::Records read = rt::capture();
        // This has to run before the checks below. It turns the written records into what the
        // reader should give back, and fills reports and moreReports through the pointers in host.
        // The names must match in number and order, so a difference that a case lists but does not
        // make fails as well.
        EXPECT_EQ(rt::expect(written, host), c.differences);
        EXPECT_EQ(rt::differences(written, read), "") << readFile(saved);
        if (moreReports) {
            // Here the count of reports is a lower bound; in the other branch it is exact, so a
            // case with 0 reports must be read back in silence.
            EXPECT_GE(printed, static_cast<unsigned long>(reports)) << log.text();
        } else {
            EXPECT_EQ(printed, static_cast<unsigned long>(reports)) << log.text();
        }
    }
}

// Every difference of the list is made by some case: none stands there
// without a configuration that shows it.
TEST_F(SsaveRoundTrip, EveryDifferenceShown)
{
    // This looks at the lists in kCases and runs no configuration; SameRecordsBack is what holds
    // those lists to the writer's behaviour. A difference added to the shared list fails here
    // until a case names it.
    for (const rt::Difference &d : rt::kDifferences) {
        bool shown = false;
        for (const RoundTrip &c : kCases)
            for (const std::string &name : c.differences)
                shown |= name == d.name;
        EXPECT_TRUE(shown) << d.name;
    }
}

} // namespace
