// The settings pages on the headless terminal, each in a child process
// driven by a key script: which list or editor a page shows and where, what
// Enter and Escape leave in the records, the mouse page's popups on each
// host system, and the editors' refusal of values the configuration file
// could not give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "golden.h"
#include "headless.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "scratch_dir.h"
#include "setup_fixture.h"
#include "setup/sdpms.h"
#include "setup/setup.h"
#include "setup/slayout.h"
#include "setup/smouse.h"
#include "setup/spath.h"
#include "setup/ssave.h"
#include "setup/svideo.h"
#include "setup/svisual.h"

namespace fs = std::filesystem;

namespace {

int nlayouts() { return static_cast<int>(slayoutlist().size()); }

using lumenix_test::expectGolden;
using lumenix_test::Frame;
using lumenix_test::HeadlessRun;
using lumenix_test::report;
using lumenix_test::runHeadless;

// The message catalog the child's pages take their texts from. catalogWithout makes copies of it
// that lack one message.
const std::string kCatalog = LUMENIX_SOURCE_DIR "/tests/data/spages/Xsetup";

using lumenix_test::value;

// Whether any frame shows text.
bool shown(const HeadlessRun &r, const std::string &text)
{
    // Each frame is searched by itself, so a popup that was closed again is still found. A run
    // without frames gives false.
    for (const Frame &f : r.frames)
        if (f.text().find(text) != std::string::npos)
            return true;
    return false;
}

// The character at (x, y) of a frame, as the terminal shows it.
std::string cell(const Frame &f, int x, int y)
{
    // Rows are UTF-8: walk to the x-th character.
    const std::string &row = f.chars.at(static_cast<size_t>(y));
    // A byte offset, which runs ahead of the column once the row holds a box character of three
    // bytes.
    size_t i = 0;
    // Each round steps over one lead byte and the continuation bytes after it, those of the form
    // 10xxxxxx. From a box corner at offset 0 the next character is thus found at offset 3. A row
    // that is too short stops the walk at its end.
    for (int n = 0; n < x && i < row.size(); ++n)
        do
            ++i;
        while (i < row.size() && (static_cast<unsigned char>(row[i]) & 0xC0) == 0x80);
    size_t end = i + 1;
    while (end < row.size() && (static_cast<unsigned char>(row[end]) & 0xC0) == 0x80)
        ++end;
    // Past the end of the row this is an empty string, so a comparison fails and nothing is read
    // out of range.
    return row.substr(i, end - i);
}

// A list box of w x h at (x, y) in a frame: its four corners are there.
void expectBox(const Frame &f, int x, int y, int w, int h)
{
    // The far corners lie at x + w - 1 and y + h - 1: a box of 16 x 5 at (19, 12) ends in column
    // 34 and row 16. Its entries take the rows between, h - 2 of them.
    EXPECT_EQ(cell(f, x, y), "\u250c");
    EXPECT_EQ(cell(f, x + w - 1, y), "\u2510");
    EXPECT_EQ(cell(f, x, y + h - 1), "\u2514");
    EXPECT_EQ(cell(f, x + w - 1, y + h - 1), "\u2518");
}

// A key script that types text, one key a character.
std::string typing(const std::string &text)
{
    std::string keys;
    // Unsigned, so that a byte above 0x7F gives two hex digits and is not widened as a negative
    // number.
    for (unsigned char c : text) {
        char word[8];
        // The word takes five characters and the end mark, which fits the buffer. Its trailing
        // blank separates the keys, so a caller can append "Enter " directly.
        std::snprintf(word, sizeof word, "\\x%02X ", c);
        keys += word;
    }
    return keys;
}

// A page runs in the child on a copy of the records the test has set, and what it changes there
// does not come back. Tests therefore print the results with report() and compare that text, and a
// second run starts again from the same records.
class PagesTest : public lumenix_test::SetupHomeTest {
protected:
    PagesTest() : SetupHomeTest("spages_") {}

    void SetUp() override
    {
        SetupHomeTest::SetUp();
        // No visual chosen, set after the base class has put up its screen. Tests that need
        // another class set it themselves.
        screen_.visualClass = -1;
    }

    // Every run ends with the page's report, the tool ending the terminal:
    // a page that waited for more keys than the script has ends it with 3,
    // and a leak in the child makes the sanitizer build's leak check fail it.
    HeadlessRun run(const std::string &keys, const std::function<void()> &body,
                    const std::string &catalog = kCatalog)
    {
        // The sizes and cursor rows in the tests below are for this terminal of 80 by 25.
        HeadlessRun r = runHeadless({80, 25, keys, catalog, ""}, body);
        EXPECT_EQ(r.status, 0) << r.errors;
        return r;
    }

    // The test catalog without the named message.
    std::string catalogWithout(const std::string &name)
    {
        std::ifstream in(kCatalog, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string catalog = text.str();
        // The line end is part of the search, so a message whose name only begins with this one is
        // not taken for it.
        const size_t at = catalog.find("@@@@" + name + "\n");
        EXPECT_NE(at, std::string::npos) << name;
        // The search starts behind the message's own four marks, or it would find them again. When
        // no other message follows, the text is cut to its end.
        const size_t next = catalog.find("@@@@", at + 4);
        catalog.erase(at, next == std::string::npos ? std::string::npos : next - at);
        // The message's name is part of the file name, so copies made in the same test do not
        // overwrite each other.
        const std::string path = (home_.path() / ("Xsetup-" + name)).string();
        std::ofstream(path, std::ios::binary) << catalog;
        return path;
    }

};

// --- Visual class ---------------------------------------------------------

TEST_F(PagesTest, TheVisualListFollowsTheColourModel)
{
    enum { kNone = -1 };
    struct Box {
        int row, height; // column 19, width 16 for every list
    };
    // A class the list does not hold is dropped even on Escape: "gray, fixed, Escape" goes in with
    // 1, starts on Default and comes out as -1. A class that is in the list survives Escape.
    // Without a visual the class also falls to -1, but a model without a list leaves it alone.
    const struct Case {
        const char *what;
        int colorModel, bitsRgb, classIn;
        const char *keys;
        Box box;        // height 0: no list
        // Default is the first entry. In the indexed list, whose box starts at row 8, it stands on
        // row 9 and class n on row 10 + n, so class 4 starts at row 14.
        int cursorRow;  // where the list starts
        int classOut;
        const char *word;
    } cases[] = {
        {"no visual", kNone, 6, 4, "", {0, 0}, 0, -1, "Default"},
        {"gray, programmable", 0, 6, 1, "Up Enter", {12, 5}, 15, 0, "StaticGray"},
        {"gray, programmable, Default", 0, 6, -1, "Down Down Enter", {12, 5}, 13, 1, "GrayScale"},
        {"gray, fixed", 0, 0, 1, "Down Enter", {13, 4}, 14, 0, "StaticGray"},
        {"gray, fixed, Escape", 0, 0, 1, "Escape", {13, 4}, 14, -1, "Default"},
        {"indexed", 1, 0, 4, "Home Enter", {8, 9}, 14, -1, "Default"},
        {"indexed, Escape", 1, 0, 2, "Down Escape", {8, 9}, 12, 2, "StaticColor"},
        {"indexed, DirectColor", 1, 6, -1, "End Enter", {8, 9}, 9, 5, "DirectColor"},
        {"direct, programmable", 2, 6, 5, "Up Enter", {12, 5}, 15, 4, "TrueColor"},
        {"direct, fixed", 2, 0, 5, "Down Enter", {13, 4}, 14, 4, "TrueColor"},
        {"direct, fixed, Escape", 2, 0, 5, "Escape", {13, 4}, 14, -1, "Default"},
        {"a model without a list", 7, 0, 2, "", {0, 0}, 0, 2, "StaticColor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XQAVisual visual{};
        visual.colorModel = static_cast<uint8_t>(c.colorModel);
        // Set in the parent before the run, so the child sees the pointer and the local visual
        // behind it as they are here.
        cvisual = c.colorModel == kNone ? nullptr : &visual;
        // Zero stands for the fixed palette here: the gray and direct lists then have two entries
        // in place of three, and their box is one row lower and shorter.
        screen_.bitsRgb = static_cast<uint8_t>(c.bitsRgb);
        screen_.visualClass = static_cast<int8_t>(c.classIn);
        HeadlessRun r = run(c.keys, [] {
            sselectvisual();
            // Prints the record and the word shown in the configuration list, so a page that
            // updates only one of them is caught.
            report("%d %s\n", sfirstscreen()->visualClass, value(CFG_VISUAL).c_str());
        });
        EXPECT_EQ(r.report, std::to_string(c.classOut) + " " + c.word + "\n");
        ASSERT_FALSE(r.frames.empty());
        if (c.box.height == 0) {
            EXPECT_EQ(r.frames.size(), 1u); // only the frame at exit: no list
            continue;
        }
        expectBox(r.frames[0], 19, c.box.row, 16, c.box.height);
        EXPECT_EQ(r.frames[0].cursorY, c.cursorRow);
        // One column inside the left border, which stands in column 19.
        EXPECT_EQ(r.frames[0].cursorX, 20);
    }
}

// The table above checks the frame's corners and the cursor; this compares the whole screen,
// entries included, with the list open on class 3.
TEST_F(PagesTest, TheIndexedVisualList)
{
    XQAVisual visual{};
    visual.colorModel = 1;
    cvisual = &visual;
    screen_.visualClass = 3;
    HeadlessRun r = run("Escape", [] { sselectvisual(); });
    ASSERT_FALSE(r.frames.empty());
    expectGolden(r.frames[0], "spages/visual_indexed.txt");
}

// --- Power saving -----------------------------------------------------------

TEST_F(PagesTest, PowerSavingTurnsTheEnergyStarFlag)
{
    // Off stands on row 14 and On on row 15, and the list starts on the present state. The font
    // cache bit in the first two rows must come through unchanged, since the page may touch only
    // its own flag.
    const struct {
        uint8_t flags;
        const char *keys;
        int cursorRow;
        uint8_t flagsOut;
        const char *word;
    } cases[] = {
        {XCFG_FLAG_ENERGYSTAR | XCFG_FLAG_FONTCACHE, "Up Enter", 15, XCFG_FLAG_FONTCACHE, "Off"},
        {XCFG_FLAG_FONTCACHE, "Down Enter", 14, XCFG_FLAG_ENERGYSTAR | XCFG_FLAG_FONTCACHE, "On"},
        {XCFG_FLAG_ENERGYSTAR, "Enter", 15, XCFG_FLAG_ENERGYSTAR, "On"},
        {XCFG_FLAG_ENERGYSTAR, "Up Escape", 15, XCFG_FLAG_ENERGYSTAR, "On"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        screen_.flags = c.flags;
        HeadlessRun r = run(c.keys, [] {
            sselectdpms();
            report("%x %s\n", sfirstscreen()->flags, value(CFG_DPMS).c_str());
        });
        char expected[64];
        // The same format as the report in the child, so the flags compare as text in hex.
        std::snprintf(expected, sizeof expected, "%x %s\n", c.flagsOut, c.word);
        EXPECT_EQ(r.report, expected);
        ASSERT_FALSE(r.frames.empty());
        expectBox(r.frames[0], 19, 13, 10, 4);
        EXPECT_EQ(r.frames[0].cursorY, c.cursorRow);
    }
}

// --- Keyboard layout -----------------------------------------------------

TEST_F(PagesTest, TheLayoutPageStoresACopyOfTheFileName)
{
    // Each line is a file name, a blank and the title; the title may hold blanks itself.
    write("etc/Xkeyboards", "us.xkm English (US)\n"
                            "de.xkm German\n"
                            "fr.xkm French\n");
    ddxInfo.keyboard.layout = strdup("fr.xkm");
    // Needs both the list file and the present layout, so it follows them. It runs in the parent,
    // and both runs below inherit its list.
    squerylayout();
    // English, French, German: the list starts on French.
    HeadlessRun r = run("Down Enter", [] {
        sselectlayout();
        // The last value compares the pointers and not the texts: 1 means the record holds its own
        // copy and does not share the string of the list entry.
        report("%s %s %s %d\n", ddxInfo.keyboard.layout, clayout.file, value(CFG_LAYOUT).c_str(),
               ddxInfo.keyboard.layout != clayout.file);
    });
    EXPECT_EQ(r.report, "de.xkm de.xkm German 1\n");
    ASSERT_FALSE(r.frames.empty());
    expectGolden(r.frames[0], "spages/layout.txt");

    // Starts on French again, because the first run's choice of German stayed in its own child.
    HeadlessRun cancelled = run("Down Escape", [] {
        sselectlayout();
        report("%s %s\n", ddxInfo.keyboard.layout, value(CFG_LAYOUT).c_str());
    });
    EXPECT_EQ(cancelled.report, "fr.xkm French\n");
}

TEST_F(PagesTest, LayoutsTheFileCouldNotHoldAreNotOffered)
{
    write("etc/Xkeyboards", "a\"b.xkm Quote\n"
                            "[x.xkm Bracket\n"
                            "back\\ Backslash\n"
                            "a\\\"b.xkm Escaped quote\n"
                            "x[.xkm Inner bracket\n"
                            "us.xkm English (US)\n");
    squerylayout();
    std::vector<std::string> files;
    for (int i = 0; i < nlayouts(); ++i)
        files.push_back(slayoutlist()[i].file);
    EXPECT_EQ(files, (std::vector<std::string>{"us.xkm", "a\\\"b.xkm", "x[.xkm"}));
}

TEST_F(PagesTest, WithoutLayoutsThePageChangesNothing)
{
    ddxInfo.keyboard.layout = strdup("us.xkm");
    squerylayout();
    ASSERT_EQ(nlayouts(), 0);
    HeadlessRun r = run("Enter Down Escape", [] {
        sselectlayout();
        report("%s %s\n", ddxInfo.keyboard.layout, value(CFG_LAYOUT).c_str());
    });
    EXPECT_EQ(r.report, "us.xkm (null)\n");
    EXPECT_EQ(r.beeps(), 1u); // Enter on the empty list
}

// --- Mouse type ------------------------------------------------------------

struct Pointer {
    // Source 1 is a mouse on its own device and 2 the event queue. The protocol has the same
    // number as its list entry, up to 4 for PS/2.
    int source, protocol;
    const char *device;
};

// Puts a pointer into the configuration as a reading would leave it.
void setPointer(const Pointer &in)
{
    PointerRec &p = ddxInfo.pointer;
    p.source = in.source;
    p.protocol = in.protocol;
    std::free(p.device);
    p.device = strdup(in.device);
}

// The record and the two shown texts go out side by side, because they can differ on purpose:
// under the event queue the record keeps its device while the list shows <unused>.
void reportPointer()
{
    const PointerRec &p = ddxInfo.pointer;
    report("%d %d %s | %s | %s\n", p.source, p.protocol, p.device ? p.device : "(null)",
           value(CFG_MOUSE_TYPE).c_str(), value(CFG_MOUSE_DEVICE).c_str());
}

// The device files the mouse pages look for lie under a scratch root
// instead of the machine's /dev.
std::string g_deviceRoot;

bool confineDevices(std::string &path)
{
    if (path.rfind("/dev/", 0) == 0)
        path = g_deviceRoot + path;
    return true;
}

class DeviceRoot {
public:
    DeviceRoot() : dir_("mouse_devices.")
    {
        g_deviceRoot = dir_.path().string();
        lumenix::setPathHook(confineDevices);
    }
    ~DeviceRoot() { lumenix::setPathHook(nullptr); }
    void add(const std::string &path)
    {
        std::filesystem::create_directories(std::filesystem::path(g_deviceRoot + path).parent_path());
        std::ofstream(g_deviceRoot + path).put('\n');
    }

private:
    lumenix_test::ScratchDir dir_;
};

TEST_F(PagesTest, TheMouseTypePageOnEachHost)
{
    const DeviceRoot devices; // none of the devices the pages look for
    // List entries: 0 Microsoft, 1 MouseSystems, 2 Logitech, 3 BusMouse,
    // 4 PS/2, 5 Xqueue. A popup is closed with Enter.
    const struct Case {
        const char *os;
        Pointer in;
        const char *keys;
        const char *out;
        const char *popup; // the popup's text, or null for none
    } cases[] = {
        {"LINUX", {1, 0, "/dev/ttyS0"}, "Down Enter", "1 1 /dev/ttyS0 | MouseSystems | /dev/ttyS0\n", nullptr},
        {"LINUX", {1, 0, "/dev/ttyS0"}, "Down*4 Enter", "1 4 /dev/mouse | PS/2 | /dev/mouse\n", nullptr},
        {"LINUX", {1, 4, "/dev/mouse"}, "Up Up Enter", "1 2 /dev/ttyS0 | Logitech C7/S9 | /dev/ttyS0\n",
         nullptr},
        {"LINUX", {1, 3, "/dev/mouse"}, "Down Enter", "1 4 /dev/mouse | PS/2 | /dev/mouse\n", nullptr},
        {"LINUX", {1, 1, "/dev/ttyS1"}, "Enter", "1 1 /dev/ttyS1 | MouseSystems | /dev/ttyS1\n", nullptr},
        {"LINUX", {2, 0, "/dev/tty00"}, "Home Enter", "1 0 /dev/ttyS0 | Microsoft / MouseMan | /dev/ttyS0\n",
         nullptr},
        {"LINUX", {1, 0, "/dev/ttyS0"}, "End Enter Enter", "1 0 /dev/ttyS0 | Microsoft / MouseMan | /dev/ttyS0\n",
         "No event queue on LINUX."},
        {"LINUX", {1, 0, "/dev/ttyS0"}, "Down Escape", "1 0 /dev/ttyS0 | Microsoft / MouseMan | /dev/ttyS0\n",
         nullptr},
        {"SCO", {2, 0, "/dev/tty00"}, "Home Enter Enter", "1 0 /dev/tty1a | Microsoft / MouseMan | /dev/tty1a\n",
         "Own device on SCO."},
        {"SCO", {1, 0, "/dev/tty1a"}, "Down Down Down Enter Enter", "1 3 /dev/tty1a | BusMouse | /dev/tty1a\n",
         "Own device on SCO."},
        {"SCO", {1, 0, "/dev/tty1a"}, "End Enter", "2 0 /dev/tty1a | Xqueue | <unused>\n", nullptr},
        {"SVR4", {1, 0, "/dev/tty00"}, "End Enter", "2 0 /dev/tty00 | Xqueue | <unused>\n", nullptr},
        {"SVR4", {1, 0, "/dev/tty01"}, "Down*4 Enter Enter", "1 4 /dev/tty01 | PS/2 | /dev/tty01\n",
         "Own device on SVR4."},
        {"SVR4", {2, 4, "/dev/tty00"}, "Up Enter Enter", "1 4 /dev/tty00 | PS/2 | /dev/tty00\n",
         "Own device on SVR4."},
        {"Plan9", {1, 0, "/dev/ttyS0"}, "Down*4 Enter", "1 4 /dev/ttyS0 | PS/2 | /dev/ttyS0\n", nullptr},
        {"Plan9", {1, 0, "/dev/ttyS0"}, "End Enter Enter", "1 0 /dev/ttyS0 | Microsoft / MouseMan | /dev/ttyS0\n",
         "No event queue on Plan9."},
        {"linux", {2, 0, "/dev/ttyS0"}, "Home Enter", "1 0 /dev/ttyS0 | Microsoft / MouseMan | /dev/ttyS0\n",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.os) + ": " + c.keys);
        lumenix::setOSName(c.os);
        setPointer(c.in);
        HeadlessRun r = run(c.keys, [] {
            squerymouse(); // as the tool's start leaves the values
            sselectmouse();
            reportPointer();
        });
        EXPECT_EQ(r.report, c.out);
        ASSERT_FALSE(r.frames.empty());
        expectBox(r.frames[0], 19, 11, 22, 8);
        if (c.popup) {
            EXPECT_TRUE(shown(r, c.popup));
            EXPECT_TRUE(shown(r, "ENTER=continue"));
        } else {
            EXPECT_FALSE(shown(r, "event queue on"));
            EXPECT_FALSE(shown(r, "Own device on"));
        }
        EXPECT_EQ(r.beeps(), 0u);
    }
}


// Where Linux has its common mouse device, PS/2 is offered on it instead of
// /dev/mouse; a device the pointer has while it keeps its port stays.
TEST_F(PagesTest, LinuxOffersItsCommonMouseDeviceWhereItExists)
{
    const struct Case {
        bool mice; // /dev/input/mice exists
        Pointer in;
        const char *keys;
        const char *out;
    } cases[] = {
        {true, {1, 0, "/dev/ttyS0"}, "Down*4 Enter", "1 4 /dev/input/mice | PS/2 | /dev/input/mice\n"},
        {false, {1, 0, "/dev/ttyS0"}, "Down*4 Enter", "1 4 /dev/mouse | PS/2 | /dev/mouse\n"},
        {true, {1, 4, "/dev/mouse"}, "Enter", "1 4 /dev/mouse | PS/2 | /dev/mouse\n"},
        {true, {1, 0, "/dev/ttyS0"}, "Down*3 Enter", "1 3 /dev/mouse | BusMouse | /dev/mouse\n"},
        {true, {1, 4, "/dev/input/mice"}, "Home Enter", "1 0 /dev/ttyS0 | Microsoft / MouseMan | /dev/ttyS0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mice ? "mice, " : "no mice, ") + c.in.device + ": " + c.keys);
        DeviceRoot devices;
        if (c.mice)
            devices.add("/dev/input/mice");
        lumenix::setOSName("LINUX");
        setPointer(c.in);
        HeadlessRun r = run(c.keys, [] {
            squerymouse();
            sselectmouse();
            reportPointer();
        });
        EXPECT_EQ(r.report, c.out);
    }
}

TEST_F(PagesTest, TheMouseListAndItsPopup)
{
    lumenix::setOSName("SCO");
    // With the event queue as source the list starts on its last entry, so a single Up reaches
    // PS/2.
    ddxInfo.pointer.source = 2;
    ddxInfo.pointer.device = strdup("/dev/tty00");
    // Escape does not close the popup: it beeps.
    HeadlessRun r = run("Up Enter Escape Enter", [] {
        sselectmouse();
        reportPointer();
    });
    // One frame for each of the four keys, taken before the key is read, and one at exit. Frame 0
    // is the list, 1 the list after Up, 2 the popup and 3 the popup again after the beep.
    ASSERT_EQ(r.frames.size(), 5u);
    expectGolden(r.frames[0], "spages/mouse_list.txt");
    expectGolden(r.frames[2], "spages/mouse_warning.txt");
    EXPECT_EQ(r.frames[3].beeps, 1u);
    EXPECT_EQ(r.report, "1 4 /dev/tty00 | PS/2 | /dev/tty00\n");
}

TEST_F(PagesTest, ATabletPointerStartsTheListOnItsFirstEntry)
{
    lumenix::setOSName("LINUX");
    ddxInfo.pointer.source = 1;
    // This protocol has number 6, one past the last of the six entries. The list then starts on
    // row 12, the first row inside the box, and Escape must leave the tablet as it was.
    ddxInfo.pointer.protocol = XCFG_PROTO_BITPADONE;
    ddxInfo.pointer.device = strdup("/dev/ttyS1");
    HeadlessRun r = run("Escape", [] {
        squerymouse();
        sselectmouse();
        reportPointer();
    });
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(r.frames[0].cursorY, 12);
    EXPECT_EQ(r.report, "1 6 /dev/ttyS1 | BitPadOne | /dev/ttyS1\n");
}

TEST_F(PagesTest, MissingPopupMessagesSkipThePopupsOnly)
{
    // The message only informs; the decision does not depend on it. Without the warning PS/2 is
    // still stored, and without the error text the event queue is still refused on LINUX and the
    // old mouse stays.
    const struct {
        const char *os;
        const char *missing;
        const char *keys;
        const char *out;
    } cases[] = {
        {"SCO", "XQUEUE_WARNING", "Down*4 Enter", "1 4 /dev/tty1a | PS/2 | /dev/tty1a\n"},
        {"LINUX", "XQUEUE_ERROR", "End Enter", "1 0 /dev/tty1a | Microsoft / MouseMan | /dev/tty1a\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.missing);
        lumenix::setOSName(c.os);
        PointerRec &p = ddxInfo.pointer;
        p.source = 1;
        p.protocol = 0;
        std::free(p.device);
        p.device = strdup("/dev/tty1a");
        HeadlessRun r = run(c.keys, [] {
            sselectmouse();
            reportPointer();
        }, catalogWithout(c.missing));
        // Had a popup waited for Enter, the script would have run out first.
        EXPECT_EQ(r.report, c.out);
    }
}

// --- Mouse buttons ---------------------------------------------------------

TEST_F(PagesTest, MouseButtons)
{
    // Row 16 is Default, 17 the emulation and 18 the chord. Each choice sets one flag and clears
    // the other. With both set the list starts on the emulation, and Enter there also clears the
    // chord; Escape leaves both alone.
    const struct {
        int emulate, chord;
        const char *keys;
        int cursorRow;
        const char *out;
    } cases[] = {
        {0, 0, "Down Enter", 16, "1 0 Emulate 3 Buttons\n"},
        {1, 0, "Down Enter", 17, "0 1 Chord Middle\n"},
        {0, 1, "Home Enter", 18, "0 0 Default\n"},
        {1, 1, "Enter", 17, "1 0 Emulate 3 Buttons\n"},
        {0, 1, "Up Escape", 18, "0 1 Chord Middle\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        ddxInfo.pointer.emulate3Buttons = c.emulate;
        ddxInfo.pointer.chordMiddle = c.chord;
        // Refreshes the shown text from the flags just set, since the Escape case reports it
        // without the page having changed anything.
        squerymouse();
        HeadlessRun r = run(c.keys, [] {
            sselectemulation();
            const PointerRec &p = ddxInfo.pointer;
            report("%d %d %s\n", p.emulate3Buttons, p.chordMiddle, value(CFG_MOUSE_BUTTONS).c_str());
        });
        EXPECT_EQ(r.report, c.out);
        ASSERT_FALSE(r.frames.empty());
        expectBox(r.frames[0], 19, 15, 19, 5);
        EXPECT_EQ(r.frames[0].cursorY, c.cursorRow);
    }
}

// --- Editors ---------------------------------------------------------------

TEST_F(PagesTest, TheDeviceEditor)
{
    ddxInfo.pointer.source = 1;
    ddxInfo.pointer.device = strdup("/dev/ttyS0");
    // The editor opens with the cursor behind the text, so Backspace takes the 0 of ttyS0 and the
    // 1 replaces it.
    HeadlessRun r = run("Backspace 1 Enter", [] {
        sselectdevice();
        reportPointer();
    });
    ASSERT_FALSE(r.frames.empty());
    expectGolden(r.frames[0], "spages/device_editor.txt");
    EXPECT_EQ(r.report, "1 0 /dev/ttyS1 | Microsoft / MouseMan | /dev/ttyS1\n");

    HeadlessRun cancelled = run("Backspace Escape", [] {
        sselectdevice();
        reportPointer();
    });
    EXPECT_EQ(cancelled.report, "1 0 /dev/ttyS0 | Microsoft / MouseMan | /dev/ttyS0\n");

    // The event queue has no device: the page does nothing at all.
    ddxInfo.pointer.source = 2;
    // The script is empty: a page that waited for a key would run out of keys and fail the status
    // check in run().
    HeadlessRun queue = run("", [] {
        squerymouse();
        sselectdevice();
        reportPointer();
    });
    EXPECT_EQ(queue.report, "2 0 /dev/ttyS0 | Xqueue | <unused>\n");
    // Only the frame at exit, so no editor was drawn.
    EXPECT_EQ(queue.frames.size(), 1u);
}

// Each editor on a value typed into an empty field: refused ones bring up
// the EDIT_ERROR popup, after which the editor opens on the text again.
TEST_F(PagesTest, EditorsRefuseWhatTheFileCouldNotGiveBack)
{
    enum Page { kDevice, kRgb, kFont };
    const struct Case {
        Page page;
        const char *text;
        bool refused;
    } cases[] = {
        {kDevice, "/dev/a\"b", true},
        {kDevice, "\"", true},
        {kDevice, "/dev/a\\\"b", false},
        {kDevice, "[mouse", true},
        {kDevice, "mouse[", false},
        {kDevice, "/dev/mouse\\", true},
        {kDevice, "\\/dev/mouse", false},
        {kRgb, "/usr/lib/\"rgb", true},
        {kRgb, "[rgb", true},
        {kRgb, "/usr/lib/rgb\\", true},
        {kRgb, "/usr/lib/rgb", false},
        {kFont, "fonts/misc/,[fonts/75dpi/", true},
        {kFont, "fonts/misc/\\,fonts/75dpi/", true},
        {kFont, "fonts/misc/,fonts/\"75dpi/", true},
        {kFont, "[fonts/misc/", true},
        {kFont, "fonts/misc/, [fonts/75dpi/", false},
        {kFont, "fonts/misc/,fonts/75dpi/,", false},
        {kFont, "fonts/misc/,,fonts/[75dpi/", false},
        {kFont, "fonts/misc/,fonts/75dpi\\", true},
        // What the reader would leave out: a directory without a fonts.dir,
        // one not there; a font server is taken as it is.
        {kFont, "fonts/misc/,fonts/empty/", true},
        {kFont, "fonts/misc/,fonts/none/", true},
        {kFont, "fonts/misc/,tcp/fontserver:7100", false},
    };
    // The directories the accepted font paths name, each with its index,
    // and one without (the server home itself has one, for the empty
    // element).
    for (const char *dir : {"fonts/misc", "fonts/75dpi", "fonts/[75dpi", " [fonts/75dpi", "."}) {
        std::filesystem::create_directories(home_.path() / dir);
        write(std::string(dir) + "/fonts.dir", "0\n");
    }
    std::filesystem::create_directories(home_.path() / "fonts/empty");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ddxInfo.pointer.source = 1;
        std::free(ddxInfo.pointer.device);
        ddxInfo.pointer.device = strdup("");
        std::free(rgbPath);
        rgbPath = strdup("");
        std::free(defaultFontPath);
        defaultFontPath = strdup("");
        const Page page = c.page;
        // Accepted: stored at once. Refused: Enter closes the popup, the
        // editor shows the text again, Escape leaves the value as it was.
        const std::string keys = typing(c.text) + "Enter " + (c.refused ? "Enter Escape" : "");
        HeadlessRun r = run(keys, [page] {
            const char *stored = nullptr;
            int item = 0;
            switch (page) {
            case kDevice: sselectdevice(); stored = ddxInfo.pointer.device; item = CFG_MOUSE_DEVICE; break;
            case kRgb: sselectrgb(); stored = rgbPath; item = CFG_RGB; break;
            case kFont: sselectfont(); stored = defaultFontPath; item = CFG_FONT; break;
            }
            report("[%s] [%s]\n", stored, value(item).c_str());
        });
        const std::string stored = c.refused ? "" : c.text;
        EXPECT_EQ(r.report, "[" + stored + "] [" + stored + "]\n");
        EXPECT_EQ(shown(r, "Cannot be saved."), c.refused);
        if (c.refused) {
            // The frame before Escape: the editor again, on the typed text.
            ASSERT_GE(r.frames.size(), 3u);
            const Frame &again = r.frames[r.frames.size() - 2];
            EXPECT_EQ(again.text().find("Cannot be saved."), std::string::npos);
            EXPECT_NE(again.text().find(c.text), std::string::npos);
        }
        EXPECT_EQ(r.beeps(), 0u);
    }
    // The check is the writer's own, a piece at a time for the font path.
    EXPECT_TRUE(ssavefontreadable(""));
    EXPECT_TRUE(ssavefontreadable(","));
    EXPECT_FALSE(ssavefontreadable("a,\\"));
}

TEST_F(PagesTest, ARefusedValueCanBeMendedInTheEditor)
{
    rgbPath = strdup("/usr/lib/rgb");
    HeadlessRun r = run("\\x5C Enter Enter Backspace Enter", [] {
        sselectrgb();
        report("%s\n", rgbPath);
    });
    EXPECT_EQ(r.report, "/usr/lib/rgb\n");
    ASSERT_EQ(r.frames.size(), 6u);
    expectGolden(r.frames[2], "spages/edit_error.txt");
    // Without the EDIT_ERROR message in the catalog the tool's own text
    // gives the refusal and its reason; the editor then opens again.
    HeadlessRun quiet = run("\\x5C Enter Enter Backspace / Enter", [] {
        sselectrgb();
        report("%s\n", rgbPath);
    }, catalogWithout("EDIT_ERROR"));
    EXPECT_EQ(quiet.report, "/usr/lib/rgb/\n");
    EXPECT_EQ(quiet.beeps(), 0u);
    ASSERT_GE(quiet.frames.size(), 3u);
    EXPECT_NE(quiet.frames[2].text().find("a backslash at its end"), std::string::npos)
        << quiet.frames[2].text();
}

TEST_F(PagesTest, AnEditorWithoutItsMessageChangesNothing)
{
    ddxInfo.pointer.source = 1;
    ddxInfo.pointer.device = strdup("/dev/ttyS0");
    rgbPath = strdup("/usr/lib/rgb");
    defaultFontPath = strdup("/fonts/misc/");
    // Pairs each editor page with the message it is built from. All three values are reported
    // every time, so a page that changed one of the others would show as well.
    const struct {
        const char *missing;
        void (*page)();
    } cases[] = {
        {"DEVICE_MENU", sselectdevice},
        {"RGB_MENU", sselectrgb},
        {"FONT_MENU", sselectfont},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.missing);
        auto page = c.page;
        HeadlessRun r = run("", [page] {
            page();
            report("%s %s %s\n", ddxInfo.pointer.device, rgbPath, defaultFontPath);
        }, catalogWithout(c.missing));
        EXPECT_EQ(r.report, "/dev/ttyS0 /usr/lib/rgb /fonts/misc/\n");
        // No editor frame, only the one at exit: the page returns at once without waiting for a
        // key.
        EXPECT_EQ(r.frames.size(), 1u);
    }
}

TEST_F(PagesTest, ALongFontPathIsKeptWhole)
{
    // Far longer than the editor's 8191 characters, as the reader takes it.
    // One font directory (of two names, Delete on the first character
    // making the one the other), then font servers.
    std::string path = "xfonts/,";
    for (int i = 0; path.size() < 20000; ++i)
        path += "tcp/fontserver" + std::to_string(i) + ":7100,";
    path.resize(20000);
    path.back() = '/';
    for (const char *dir : {"xfonts", "fonts"}) {
        std::filesystem::create_directories(home_.path() / dir);
        write(std::string(dir) + "/fonts.dir", "0\n");
    }
    defaultFontPath = strdup(path.c_str());
    const struct {
        const char *keys;
        std::string out;
    } cases[] = {
        {"Enter", path},
        // Full: typing beeps; deleting works.
        {"x Backspace Enter", path.substr(0, path.size() - 1)},
        {"Home Delete Enter", path.substr(1)},
        {"Escape", path},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string expected = c.out;
        HeadlessRun r = run(c.keys, [&expected] {
            sselectfont();
            report("%zu %d %d\n", std::strlen(defaultFontPath), defaultFontPath == expected,
                   cfg_items[CFG_FONT] == defaultFontPath);
        });
        EXPECT_EQ(r.report, std::to_string(c.out.size()) + " 1 1\n");
        EXPECT_EQ(r.beeps(), std::string(c.keys).rfind("x ", 0) == 0 ? 1u : 0u);
    }
    HeadlessRun r = run("Escape", [] { sselectfont(); });
    ASSERT_FALSE(r.frames.empty());
    expectGolden(r.frames[0], "spages/font_editor.txt");
}

} // namespace
