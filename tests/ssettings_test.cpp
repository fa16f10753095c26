// The main-menu values of the settings pages: visual class, power saving,
// keyboard layout, pointer, colour database and font path, on records set
// up by the test and on configurations read from a home of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "setup_fixture.h"
#include "setup/sboard.h"
#include "setup/sdpms.h"
#include "setup/setup.h"
#include "setup/slayout.h"
#include "setup/smouse.h"
#include "setup/spath.h"
#include "setup/svideo.h"
#include "setup/svisual.h"

namespace fs = std::filesystem;

namespace {

// The cast to int lets loop counters and LAYOUTS_MAX be compared with the list size without mixing
// signed and unsigned values.
int nlayouts() { return static_cast<int>(slayoutlist().size()); }

using lumenix_test::value;

// Most tests fill screen_, ddxInfo or the path globals by hand and then call a query. Those that
// go through configure() have the configuration reader fill them instead. Either way the result is
// read back from cfg_items, directly or through value().
class SettingsTest : public lumenix_test::SetupHomeTest {
protected:
    SettingsTest() : SetupHomeTest("ssettings_") {}

    // Reads a configuration file of the test's home, which holds the
    // bundled VGA board and monitor, into ddxInfo.
    void configure(const std::string &text)
    {
        // The globals are reset before the new file is read, so a test may call configure() twice
        // and see only what the second file sets.
        detachScreen();
        lumenix::resetGlobals();
        const fs::path share = LUMENIX_SOURCE_DIR "/share";
        for (const char *file : {"boards/ibm/vga.xqa", "monitors/ibm/vga.vda", "etc/Xtimings"}) {
            // copy_file() does not create missing directories, so the parent path has to exist
            // before the copy.
            fs::create_directories((home_.path() / file).parent_path());
            // Without overwrite_existing a second configure() in the same test would throw here,
            // because the files of the first call are still in place.
            fs::copy_file(share / file, home_.path() / file, fs::copy_options::overwrite_existing);
        }
        write("etc/Qorvel.ini", text);
        lumenix::LogCapture log;
        // The result of the reader is not checked and the captured log is not compared, so a
        // failed read shows up only through the values a test expects afterwards.
        XcfgConfig(XCFG_INTERFACE_VERSION);
    }
};

// squeryvisual() does two things that are checked together: it may rewrite the class in the screen
// record, and it sets the menu word. A class missing from the list for the colour model and
// hardware becomes -1 and reads "Default". For example, model 2 with bitsRgb 0 turns class 5 into
// -1, while with bitsRgb 6 class 5 stays and reads "DirectColor".
TEST_F(SettingsTest, TheVisualClassIsKeptOnlyWhereTheColourModelAllowsIt)
{
    // The value lies outside the range of real colour models, so it can mark the row in which
    // cvisual is null. In that row even class 4 is dropped to -1.
    enum { kNone = -1 };
    struct Case {
        int colorModel; // kNone: no current visual
        int bitsRgb;
        int classIn;
        int classOut;
        const char *word;
    } cases[] = {
        {kNone, 6, 4, -1, "Default"},
        {0, 6, 1, 1, "GrayScale"},    // gray, programmable
        {0, 6, 0, 0, "StaticGray"},
        {0, 6, 3, -1, "Default"},
        {0, 0, 1, -1, "Default"},     // gray, fixed: GrayScale goes
        {0, 0, 0, 0, "StaticGray"},
        {1, 0, 4, 4, "TrueColor"},    // indexed keeps any class
        {1, 6, 1, 1, "GrayScale"},
        {1, 6, -1, -1, "Default"},
        {2, 6, 5, 5, "DirectColor"},  // direct, programmable
        {2, 6, 4, 4, "TrueColor"},
        {2, 6, 3, -1, "Default"},
        {2, 0, 5, -1, "Default"},     // direct, fixed: DirectColor goes
        {2, 0, 4, 4, "TrueColor"},
        {7, 0, 2, 2, "StaticColor"},  // a model without a list keeps it too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.colorModel << " bitsRgb " << c.bitsRgb
                                        << " class " << c.classIn);
        XQAVisual visual{};
        visual.colorModel = static_cast<uint8_t>(c.colorModel);
        // cvisual points at the visual of this pass, so the colour model must be stored in it
        // before squeryvisual() runs.
        cvisual = c.colorModel == kNone ? nullptr : &visual;
        screen_.bitsRgb = static_cast<uint8_t>(c.bitsRgb);
        // The field is signed, which lets -1 stand for "no class chosen" next to the classes 0 to
        // 5.
        screen_.visualClass = static_cast<int8_t>(c.classIn);
        squeryvisual();
        EXPECT_EQ(screen_.visualClass, c.classOut);
        EXPECT_EQ(value(CFG_VISUAL), c.word);
    }
}

// The lists are compared by address, so svisuallist() must return the shared tables themselves and
// not copies. Its second argument tells whether the hardware is programmable and picks between the
// two gray and the two direct lists. The closing loop adds 1 to a class to index visuals_index,
// because entry 0 belongs to class -1; class 4 is therefore found at entry 5.
TEST_F(SettingsTest, VisualListsFollowTheColourModelAndTheHardware)
{
    XQAVisual visual{};
    // No visual gives no list, just as the unknown model 3 does further down.
    EXPECT_EQ(svisuallist(nullptr, true), nullptr);
    visual.colorModel = 0;
    EXPECT_EQ(svisuallist(&visual, true), &visual_gray);
    EXPECT_EQ(svisuallist(&visual, false), &visual_sgray);
    visual.colorModel = 1;
    EXPECT_EQ(svisuallist(&visual, false), &visual_index);
    visual.colorModel = 2;
    EXPECT_EQ(svisuallist(&visual, true), &visual_direct);
    EXPECT_EQ(svisuallist(&visual, false), &visual_sdirect);
    visual.colorModel = 3;
    EXPECT_EQ(svisuallist(&visual, true), nullptr);
    // Each entry of a list stands for the class of its word.
    for (const VisualList *list : {&visual_gray, &visual_sgray, &visual_index, &visual_direct, &visual_sdirect})
        for (int i = 0; i < list->count; ++i)
            EXPECT_STREQ(list->words[i], visuals_index[list->classes[i] + 1]);
}

TEST_F(SettingsTest, PowerSavingIsTheEnergyStarFlag)
{
    // The font cache flag is set in both halves of the test, so the value can change only through
    // the energy bit. A query that merely tested flags for nonzero would fail the second half.
    screen_.flags = XCFG_FLAG_ENERGYSTAR | XCFG_FLAG_FONTCACHE;
    squerydpms();
    EXPECT_EQ(value(CFG_DPMS), "On");
    screen_.flags = XCFG_FLAG_FONTCACHE;
    squerydpms();
    EXPECT_EQ(value(CFG_DPMS), "Off");
}

// The rows cover the precedence rules as well as the names. Source 2 shows "Xqueue" and "<unused>"
// even though a protocol and a device are set. With both button options on, emulation wins over
// chording. A null device and a protocol without a name, such as 42, both read back as "(null)".
TEST_F(SettingsTest, PointerValues)
{
    struct Case {
        int source, protocol;
        const char *device;
        int emulate, chord;
        const char *type, *shownDevice, *buttons;
    } cases[] = {
        {1, XCFG_PROTO_MICROSOFT, "/dev/ttyS0", 0, 0, "Microsoft / MouseMan", "/dev/ttyS0", "Default"},
        {1, XCFG_PROTO_LOGITECH, "/dev/ttyS1", 1, 0, "Logitech C7/S9", "/dev/ttyS1", "Emulate 3 Buttons"},
        {1, XCFG_PROTO_PS2, "/dev/mouse", 0, 1, "PS/2", "/dev/mouse", "Chord Middle"},
        {1, XCFG_PROTO_BUSMOUSE, "/dev/logi", 1, 1, "BusMouse", "/dev/logi", "Emulate 3 Buttons"},
        {2, XCFG_PROTO_PS2, "/dev/mouse", 0, 0, "Xqueue", "<unused>", "Default"},
        {1, XCFG_PROTO_BITPADONE, "/dev/tty01", 0, 0, "BitPadOne", "/dev/tty01", "Default"},
        {1, XCFG_PROTO_DURATOUCH4000, "/dev/tty02", 0, 0, "DuraTouch4000", "/dev/tty02", "Default"},
        {1, XCFG_PROTO_MMSERIES, nullptr, 0, 0, "MMSeries", "(null)", "Default"},
        {1, 42, "/dev/x", 0, 0, "(null)", "/dev/x", "Default"},
    };
    PointerRec &p = ddxInfo.pointer;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        p.source = c.source;
        p.protocol = c.protocol;
        // The record wants a writable pointer, but the cases hold string literals, so nothing may
        // write to or free the device while the loop runs.
        p.device = const_cast<char *>(c.device);
        p.emulate3Buttons = c.emulate;
        p.chordMiddle = c.chord;
        squerymouse();
        EXPECT_EQ(value(CFG_MOUSE_TYPE), c.type);
        EXPECT_EQ(value(CFG_MOUSE_DEVICE), c.shownDevice);
        EXPECT_EQ(value(CFG_MOUSE_BUTTONS), c.buttons);
    }
    // The last case left a string literal in the record. Literals must not be freed, so the field
    // goes back to null before the test ends.
    p.device = nullptr;
}

// The lookup is case-sensitive: "LINUX" has a row and "Linux" has none. Empty and null names also
// give null, so a caller has to check the result before using it.
TEST_F(SettingsTest, DeviceRowsAreFoundByTheExactSystemName)
{
    const MouseDevices *linux = smousedevices("LINUX");
    // The assertion ends the test here on a missing row, before the lines below would follow a
    // null pointer.
    ASSERT_NE(linux, nullptr);
    EXPECT_STREQ(linux->device[XCFG_PROTO_MICROSOFT], "/dev/ttyS0");
    EXPECT_STREQ(linux->device[XCFG_PROTO_PS2], "/dev/mouse");
    EXPECT_FALSE(linux->eventQueue);
    const MouseDevices *sco = smousedevices("SCO");
    ASSERT_NE(sco, nullptr);
    EXPECT_TRUE(sco->eventQueue);
    // A null entry in a row means that the system has no device name for that protocol.
    EXPECT_EQ(sco->device[XCFG_PROTO_BUSMOUSE], nullptr);
    ASSERT_NE(smousedevices("BSD/OS"), nullptr);
    EXPECT_STREQ(smousedevices("BSD/OS")->device[XCFG_PROTO_PS2], "/dev/pcaux0");
    EXPECT_EQ(smousedevices("Linux"), nullptr);
    EXPECT_EQ(smousedevices(""), nullptr);
    EXPECT_EQ(smousedevices(nullptr), nullptr);
    // The event queue is offered exactly on the System V hosts that have it.
    std::vector<std::string> queues;
    for (const MouseDevices &row : mouse_devices)
        if (row.eventQueue)
            queues.push_back(row.osName);
    // The names are gathered in table order, so this comparison fixes the order of the three rows
    // as well as their flags.
    EXPECT_EQ(queues, (std::vector<std::string>{"SCO", "SINIX", "SVR4"}));
}

TEST_F(SettingsTest, PathsAreShownAsTheyAre)
{
    squeryrgb();
    squeryfont();
    // With the paths not yet set, the queries leave the items null and put no placeholder text in
    // them.
    EXPECT_EQ(cfg_items[CFG_RGB], nullptr);
    EXPECT_EQ(cfg_items[CFG_FONT], nullptr);
    rgbPath = strdup("/usr/lib/X11/rgb");
    defaultFontPath = strdup("/a/,/b/, c");
    squeryrgb();
    squeryfont();
    // This compares pointers: the item is the path string itself, not a copy, and so it is valid
    // only as long as rgbPath keeps that string.
    EXPECT_EQ(cfg_items[CFG_RGB], rgbPath);
    EXPECT_EQ(value(CFG_FONT), "/a/,/b/, c");
}

// The keyboard layout list.

std::vector<std::string> descriptions()
{
    // Joining file and description into one string per entry, in list order, lets a single
    // comparison check the parsing and the sorting together.
    std::vector<std::string> out;
    for (int i = 0; i < nlayouts(); ++i)
        out.push_back(std::string(slayoutlist()[i].file) + "=" + slayoutlist()[i].description);
    return out;
}

TEST_F(SettingsTest, LayoutLinesNeedAFileAndADescription)
{
    // The lines try the edges of the parser. Leading blanks are skipped, a tab separates as well
    // as a space, and trailing blanks stay in the description. A carriage return is dropped, and a
    // file name without a description gives no entry. A hash starts a comment only in the first
    // column, so the indented one becomes a file named "#". Its description begins with a
    // lower-case letter and therefore sorts after "Without".
    write("etc/Xkeyboards", "# comment line\n"
                            "\n"
                            "de_DE.xkm German\n"
                            "   fr_FR.xkm\tFrench  (AZERTY) \n"
                            "lonely.xkm\n"
                            "lonely2.xkm   \n"
                            " # not.xkm a comment, the hash is not first\n"
                            "en_US.xkm English (US)\r\n"
                            "last.xkm Without line end");
    ddxInfo.keyboard.layout = strdup("fr_FR.xkm");
    squerylayout();
    // Sorted by description, byte by byte.
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"en_US.xkm=English (US)", "fr_FR.xkm=French  (AZERTY) ",
                                                        "de_DE.xkm=German", "last.xkm=Without line end",
                                                        "#=not.xkm a comment, the hash is not first"}));
    EXPECT_STREQ(clayout.file, "fr_FR.xkm");
    EXPECT_EQ(value(CFG_LAYOUT), "French  (AZERTY) ");
}

TEST_F(SettingsTest, TheLastMatchingLayoutInSortedOrderIsCurrent)
{
    // Sorting gives "German", "US, first", "US, second". Both US entries name us.xkm, and the
    // later one in that order, at index 2, becomes current although it stands first in the file.
    write("etc/Xkeyboards", "us.xkm US, second\n"
                            "de.xkm German\n"
                            "us.xkm US, first\n");
    ddxInfo.keyboard.layout = strdup("us.xkm");
    squerylayout();
    EXPECT_EQ(value(CFG_LAYOUT), "US, second");
    // Pointer equality again: clayout shares the description string of the list entry, so it must
    // not be used once the list has been replaced.
    EXPECT_EQ(clayout.description, slayoutlist()[2].description);

    // No keyboard section leaves no layout to match.
    std::free(ddxInfo.keyboard.layout);
    // The string has just been freed, so the field must be cleared before the next query compares
    // it with the list.
    ddxInfo.keyboard.layout = nullptr;
    squerylayout();
    EXPECT_EQ(nlayouts(), 3);
    EXPECT_EQ(cfg_items[CFG_LAYOUT], nullptr);
    // The earlier match is cleared from clayout as well as from the menu item, although the list
    // still has its three entries.
    EXPECT_EQ(clayout.file, nullptr);

    ddxInfo.keyboard.layout = strdup("xx.xkm");
    squerylayout();
    EXPECT_EQ(cfg_items[CFG_LAYOUT], nullptr);
}

TEST_F(SettingsTest, ALayoutListOfMoreThanItsCapacityKeepsItsFirstEntries)
{
    std::string text;
    for (int i = 0; i < LAYOUTS_MAX + 20; ++i) {
        // Comments and blank lines must not use up capacity. Two of them precede every entry, yet
        // the full LAYOUTS_MAX entries are still expected.
        text += "# comment\n\n";
        char line[64];
        // The zero-padded number makes byte order equal to file order, so sorting leaves k000
        // first and k127 last. Without the padding, "Layout 10" would sort before "Layout 2".
        std::snprintf(line, sizeof line, "k%03d.xkm Layout %03d\n", i, i);
        text += line;
    }
    write("etc/Xkeyboards", text);
    // k127.xkm is the last entry that fits, which shows that the match covers the final slot of
    // the list too.
    ddxInfo.keyboard.layout = strdup("k127.xkm");
    squerylayout();
    ASSERT_EQ(nlayouts(), LAYOUTS_MAX);
    EXPECT_STREQ(slayoutlist()[0].file, "k000.xkm");
    EXPECT_STREQ(slayoutlist()[LAYOUTS_MAX - 1].file, "k127.xkm");
    EXPECT_EQ(value(CFG_LAYOUT), "Layout 127");
}

TEST_F(SettingsTest, ALongLineIsReadOnAsAFurtherLine)
{
    // 2047 characters are taken at once; the rest of the line is a line of
    // its own.
    std::string first = "long.xkm " + std::string(LAYOUT_LINE_MAX - 9, 'd');
    // The name and its blank take 9 characters, so first is exactly LAYOUT_LINE_MAX long and
    // "tail.xkm Tail" starts the next read. The description of d's sorts last because lower-case
    // letters follow the capitals of "Short" and "Tail".
    write("etc/Xkeyboards", first + "tail.xkm Tail\nshort.xkm Short\n");
    squerylayout();
    ASSERT_EQ(nlayouts(), 3);
    EXPECT_STREQ(slayoutlist()[0].file, "short.xkm");
    EXPECT_STREQ(slayoutlist()[1].file, "tail.xkm");
    EXPECT_STREQ(slayoutlist()[2].file, "long.xkm");
    EXPECT_EQ(std::strlen(slayoutlist()[2].description), static_cast<size_t>(LAYOUT_LINE_MAX - 9));
}

TEST_F(SettingsTest, NoLayoutListLeavesTheValueUnset)
{
    write("etc/Xkeyboards", "us.xkm US\n");
    ddxInfo.keyboard.layout = strdup("us.xkm");
    squerylayout();
    EXPECT_EQ(nlayouts(), 1);
    // Removing the file between two queries shows that the list is read anew on each one: the old
    // entry disappears, and the current layout goes with it even though the keyboard record still
    // names us.xkm.
    fs::remove(home_.path() / "etc/Xkeyboards");
    squerylayout();
    EXPECT_EQ(nlayouts(), 0);
    EXPECT_EQ(cfg_items[CFG_LAYOUT], nullptr);
    EXPECT_EQ(clayout.description, nullptr);
}

// All queries on configurations as the reader leaves them.

TEST_F(SettingsTest, ValuesOfAConfigurationWithoutDeviceSections)
{
    write("etc/Xkeyboards", "en_US.xkm English (US)\n");
    // The file has no keyboard or pointer section, so the values below are what the reader
    // supplies by itself. The queries have to follow this call, because it resets the globals they
    // read.
    configure("[SETTINGS]\n");
    squerylayout();
    squerymouse();
    squeryrgb();
    squeryfont();
    EXPECT_EQ(ddxInfo.keyboard.layout, nullptr);
    EXPECT_EQ(cfg_items[CFG_LAYOUT], nullptr);
    EXPECT_EQ(value(CFG_MOUSE_TYPE), "Microsoft / MouseMan");
    EXPECT_EQ(cfg_items[CFG_MOUSE_DEVICE], ddxInfo.pointer.device);
    EXPECT_EQ(value(CFG_MOUSE_BUTTONS), "Default");
    EXPECT_EQ(cfg_items[CFG_RGB], rgbPath);
    EXPECT_EQ(cfg_items[CFG_FONT], defaultFontPath);
}

TEST_F(SettingsTest, ValuesOfConfiguredDevices)
{
    write("etc/Xkeyboards", "de_DE.xkm German\nen_US.xkm English (US)\n");
    // The pointer is described in a TABLET section here, and its protocol and device appear under
    // the ordinary mouse entries.
    configure("[KEYBOARD]\n Layout = \"de_DE.xkm\";\n"
              "[TABLET]\n Device = \"/dev/ttyS1\";\n Protocol = BitPadOne;\n"
              "[SCREEN]\n Depth = 4;\n EnergyStar = No;\n");
    squerylayout();
    squerymouse();
    EXPECT_EQ(value(CFG_LAYOUT), "German");
    EXPECT_EQ(value(CFG_MOUSE_TYPE), "BitPadOne");
    EXPECT_EQ(value(CFG_MOUSE_DEVICE), "/dev/ttyS1");
    // The screen now comes from the file just read, so it has to be found before squerydpms() can
    // show its EnergyStar = No as "Off".
    ASSERT_NE(sfirstscreen(), nullptr);
    squerydpms();
    EXPECT_EQ(value(CFG_DPMS), "Off");

    // An XQUEUE section supplies both the layout and the pointer. Nothing of the first file may
    // remain, so the device reads "<unused>" and no longer /dev/ttyS1.
    configure("[XQUEUE]\n Layout = \"en_US.xkm\";\n Emulate3Buttons = Yes;\n");
    squerylayout();
    squerymouse();
    EXPECT_EQ(value(CFG_LAYOUT), "English (US)");
    EXPECT_EQ(value(CFG_MOUSE_TYPE), "Xqueue");
    EXPECT_EQ(value(CFG_MOUSE_DEVICE), "<unused>");
    EXPECT_EQ(value(CFG_MOUSE_BUTTONS), "Emulate 3 Buttons");
}

TEST_F(SettingsTest, TheBundledHomeHasAValueForEveryEntry)
{
    // This test does not go through configure(), so it empties the screen table itself before the
    // reader fills it.
    ddxInfo.screens[0] = nullptr;
    ddxInfo.numScreens = 0;
    const std::string share = LUMENIX_SOURCE_DIR "/share";
    // The home is the bundled directory itself, not a copy, so this test only reads from it.
    lumenix::setServerHome(share);
    lumenix::LogCapture log;
    ASSERT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 1);
    ScreenRec *screen = sfirstscreen();
    ASSERT_NE(screen, nullptr);
    // The catalogs match the configured board and monitor.
    cboard.info = screen->board;
    cmonitor.info = screen->monitor;
    // The board and monitor are chosen first, then the video state is reset, and only then is it
    // queried, so that squeryvideo() works from this pair.
    svreset();
    squeryvideo();
    squeryvisual();
    squerydpms();
    squerylayout();
    squerymouse();
    squeryrgb();
    squeryfont();
    // The strings stand in the order of the CFG_ entries from CFG_COLORS to CFG_FONT, eleven in
    // all. An entry added in that range needs its string at the same place here, or the index in
    // the loop below runs past the end.
    const std::vector<std::string> expected = {
        "16 colors", "640x480, 640x350", "Disabled", "Default", "On", "English (US)",
        "PS/2", "/dev/input/mice", "Default", share + "/etc/Xrgb", share + "/fonts/misc/"};
    for (int i = CFG_COLORS; i <= CFG_FONT; ++i)
        EXPECT_EQ(value(i), expected[i - CFG_COLORS]) << cfg_headers[i];
    EXPECT_EQ(log.text(), "");
    // Both records still point at the board and monitor of this configuration, so they are emptied
    // and the video state is reset once more for whatever test runs next.
    cboard = {};
    cmonitor = {};
    svreset();
}

} // namespace
