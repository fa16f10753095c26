// The X.Org configuration made of what was read: the keyboard layouts
// against the XKB data installed here, and the mappings whose choices are
// easy to get wrong (depths, screen placement, font path elements), on
// small hand-made screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "lumenix/services.h"
#include "lumenix/xorg_conf.h"

namespace {

// The names one section ("! layout", "! variant") of an XKB
// rules list gives; variants as "variant layout".
std::set<std::string> xkbNames(const std::string &section)
{
    // A list that cannot be opened leaves the loop unentered and the set empty; the layout test
    // asserts on that before it looks up any name.
    std::ifstream in("/usr/share/X11/xkb/rules/base.lst");
    std::set<std::string> names;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 makes rfind a prefix test. Each header sets the flag
        // anew, so a section ends where the next one begins.
        if (line.rfind("! ", 0) == 0) {
            inside = line == "! " + section;
            continue;
        }
        std::istringstream words(line);
        std::string name, layout;
        if (!inside || !(words >> name))
            continue;
        // A variant row carries its layout as the second word with a colon, so "dvorak us: English
        // (Dvorak)" becomes "dvorak us". Keeping the layout matters because the same variant name
        // can occur under several layouts.
        if (section == "variant" && words >> layout && layout.back() == ':')
            name += " " + layout.substr(0, layout.size() - 1);
        names.insert(name);
    }
    return names;
}

// xkbcomp's complaints about a keymap of these symbols, empty when none.
std::string compileErrors(const std::string &symbols)
{
    const std::string dir = ::testing::TempDir();
    const std::string keymap = dir + "/lumenix_keymap.xkb", out = dir + "/lumenix_keymap.out";
    // The stream is a temporary, destroyed at the end of this statement, so the keymap is flushed
    // and closed before xkbcomp reads it. A named stream would have to be closed first.
    std::ofstream(keymap) << "xkb_keymap {\n  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                             "  xkb_types { include \"complete\" };\n  xkb_compat { include \"complete\" };\n"
                             "  xkb_symbols { include \"pc+" << symbols << "+inet(evdev)\" };\n};\n";
    // Both output streams go to one file, which the next lines read back. The file names are
    // fixed, so each call overwrites the last and calls must not run at the same time in one
    // directory.
    const int status = std::system(("xkbcomp -w 0 '" + keymap + "' '" + dir + "/lumenix_keymap.xkm' >'" + out +
                                    "' 2>&1")
                                       .c_str());
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    // Either sign is enough to count as failure: a nonzero status or the word Error in the output.
    // The number is what std::system returned, which on POSIX is a wait status, so exit code 1
    // shows as 256.
    if (status != 0 || text.str().find("Error") != std::string::npos)
        return "status " + std::to_string(status) + ": " + text.str();
    return "";
}

// Each keyboard file in the list is taken through three steps: its entry in the layout table, the
// names in the installed rules list, and a real compile of the symbols. The compile needs xkbcomp
// on the path.
TEST(XorgConf, EveryKeyboardLayoutIsOneXkbKnows)
{
    const std::set<std::string> layouts = xkbNames("layout"), variants = xkbNames("variant");
    ASSERT_FALSE(layouts.empty()) << "no XKB rules list (xkb-data) in /usr/share/X11/xkb/rules";
    std::ifstream list(LUMENIX_SOURCE_DIR "/share/etc/Xkeyboards");
    int files = 0;
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string file;
        if (line.empty() || line[0] == '#' || !(words >> file))
            continue;
        ++files;
        SCOPED_TRACE(file);
        const lumenix::XkbLayout *l = lumenix::xkbLayoutFor(file);
        ASSERT_NE(l, nullptr) << "no XKB names for it";
        EXPECT_TRUE(layouts.count(l->layout)) << l->layout;
        // An empty variant means the layout's basic form. The pointer is dereferenced unchecked
        // here, so a table entry must use an empty string and not null.
        if (*l->variant) {
            EXPECT_TRUE(variants.count(std::string(l->variant) + " " + l->layout)) << l->variant;
        }
        // Builds the symbols name as XKB includes it: "us" alone, or "us(dvorak)" with a variant.
        const std::string symbols =
            std::string(l->layout) + (*l->variant ? std::string("(") + l->variant + ")" : "");
        EXPECT_EQ(compileErrors(symbols), "");
    }
    // The loop only goes from the list to the table; comparing the sizes also catches a table
    // entry added without a line in the list.
    EXPECT_EQ(files, static_cast<int>(lumenix::xkbLayouts().size()));
    // The check itself sees an unknown layout.
    EXPECT_NE(compileErrors("zz"), "");
}

// A screen of one 640x480 mode at 25.175 MHz.
struct Screen {
    ModeRec mode{};
    ScreenRec screen{};
    // The constructor stores pointers to its own members, so a copied or moved Screen would still
    // point into the old object. Tests keep these as locals and pass their addresses.
    explicit Screen(uint32_t colours)
    {
        mode.name = const_cast<char *>("640X480");
        mode.clock = 25175;
        mode.width = 640;
        mode.height = 480;
        mode.hTotal = 800;
        mode.hSyncStart = 656;
        mode.hSync = 96;
        mode.vTotal = 525;
        mode.vSyncStart = 490;
        mode.vSync = 2;
        // A single mode is a ring of one, linked to itself in both directions.
        mode.next = mode.prev = &mode;
        screen.modes = &mode;
        screen.numberOfColors = colours;
        screen.bitsPerPixel = 8;
        screen.visualClass = -1;
        screen.flags = XCFG_FLAG_FONTCACHE;
        screen.cacheFlags = 0x0f;
    }
};

// Tests put addresses of their own locals into the host's globals. Those locals are gone by the
// time TearDown runs, so it clears the screen pointers and the font path before resetting the
// globals.
class XorgConfScreens : public ::testing::Test {
protected:
    void SetUp() override { lumenix::resetGlobals(); }
    void TearDown() override
    {
        ddxInfo.numScreens = 0;
        for (ScreenRec *&s : ddxInfo.screens)
            s = nullptr;
        defaultFontPath = nullptr;
        lumenix::resetGlobals();
    }
    // Installs the screens and generates with a default request. The globals stay set afterwards,
    // so a test can change them and generate again. The vector must not hold more screens than
    // ddxInfo.screens has slots.
    lumenix::XorgConf make(std::vector<Screen *> screens)
    {
        ddxInfo.numScreens = static_cast<int32_t>(screens.size());
        for (size_t i = 0; i < screens.size(); ++i)
            ddxInfo.screens[i] = &screens[i]->screen;
        return lumenix::makeXorgConf({});
    }
    static bool hasNote(const lumenix::XorgConf &c, const std::string &part)
    {
        for (const std::string &n : c.notes)
            if (n.find(part) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(XorgConfScreens, DepthFollowsTheColourCount)
{
    // Counts that match a depth exactly give no note: 32768 is 2 to the 15th, hence depth 15.
    // Others move up to a depth that holds them and are noted, as 16 colours at depth 8 or 2 to
    // the 20th at depth 24.
    struct Case {
        uint32_t colours;
        int depth;
        bool note;
    } cases[] = {{2, 8, true},          {16, 8, true},    {256, 8, false},        {32768, 15, false},
                 {65536, 16, false},    {1u << 20, 24, true}, {16777216, 24, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colours);
        Screen s(c.colours);
        const lumenix::XorgConf conf = make({&s});
        EXPECT_NE(conf.text.find("    DefaultDepth " + std::to_string(c.depth) + "\n"), std::string::npos);
        EXPECT_NE(conf.text.find("        Depth " + std::to_string(c.depth) + "\n"), std::string::npos);
        EXPECT_EQ(hasNote(conf, std::to_string(c.colours) + " colours"), c.note);
    }
}

TEST_F(XorgConfScreens, AVisualTheDepthLacksIsNamedNotWritten)
{
    Screen s(65536);
    s.screen.visualClass = 3; // PseudoColor, which exists only up to 8 bits
    const lumenix::XorgConf conf = make({&s});
    EXPECT_EQ(conf.text.find("Visual \""), std::string::npos);
    EXPECT_TRUE(hasNote(conf, "the visual PseudoColor is not one X.Org offers at depth 16"));
}

TEST_F(XorgConfScreens, ScreensArePlacedAsTheGridSays)
{
    Screen a(256), b(256), c(256);
    // As the reader leaves them without SCREENGRID and SCREENWRAP.
    ddxInfo.screenGridX = ddxInfo.screenGridY = 32767;
    ddxInfo.screenWrap = 1;
    const lumenix::XorgConf row = make({&a, &b, &c});
    EXPECT_NE(row.text.find("    Screen 1 \"Screen1\" RightOf \"Screen0\"\n"
                            "    Screen 2 \"Screen2\" RightOf \"Screen1\"\n"),
              std::string::npos)
        << row.text;
    EXPECT_TRUE(hasNote(row, "ScreenWrap HORIZONTAL"));

    // With two columns, screen 2 starts the second row, so it goes below screen 0, the one a full
    // row earlier. In the first case the grid was far wider than three screens and all stood in
    // one row.
    ddxInfo.screenGridX = 2;
    ddxInfo.screenGridY = 2;
    ddxInfo.screenWrap = 3;
    const lumenix::XorgConf grid = make({&a, &b, &c});
    EXPECT_NE(grid.text.find("    Screen 1 \"Screen1\" RightOf \"Screen0\"\n"
                             "    Screen 2 \"Screen2\" Below \"Screen0\"\n"),
              std::string::npos)
        << grid.text;
    EXPECT_FALSE(hasNote(grid, "ScreenWrap"));
}

TEST_F(XorgConfScreens, FontPathElementsXorgCannotHoldAreNamed)
{
    Screen s(256);
    // Three elements split at the commas. The middle one contains a double quote, which would end
    // the quoted string in the configuration early; its neighbours must still come out in order.
    char path[] = "tcp/fonts:7100,/fonts/a\"b/,/fonts/misc/";
    defaultFontPath = path;
    const lumenix::XorgConf conf = make({&s});
    EXPECT_NE(conf.text.find("    FontPath \"tcp/fonts:7100\"\n    FontPath \"/fonts/misc/\"\n"), std::string::npos)
        << conf.text;
    EXPECT_EQ(conf.text.find("FontPath \"/fonts/a"), std::string::npos);
    EXPECT_TRUE(hasNote(conf, "font path element \"/fonts/a\"b/\" left out"));
}

// Sync ends are start plus width: 656 + 96 = 752 and 490 + 2 = 492. VideoRam is in KiB, 640 x 480
// x 4 / 1024 = 1200, and DacSpeed is 25.175 MHz rounded up to 26.
TEST_F(XorgConfScreens, ModesAreTheComputedOnesAndTheDriverHoldsThem)
{
    Screen s(16777216);
    const lumenix::XorgConf conf = make({&s});
    EXPECT_NE(conf.text.find("    Modeline \"640x480\" 25.175 640 656 752 800 480 490 492 525 -hsync -vsync\n"),
              std::string::npos);
    EXPECT_NE(conf.text.find("        Modes \"640x480\"\n"), std::string::npos);
    EXPECT_NE(conf.text.find("    Option \"DefaultModes\" \"false\"\n"), std::string::npos);
    // 640 x 480 pixels of 4 bytes; the clock ceiling at the mode's clock.
    EXPECT_NE(conf.text.find("    VideoRam 1200\n    DacSpeed 26\n"), std::string::npos) << conf.text;
}

// The dummy driver's outputs run no interlaced mode: it is left out, said
// in a note, and a screen left without a mode is an error; another driver
// gets it with its flag.
TEST_F(XorgConfScreens, InterlacedModesAndTheDummyDriver)
{
    Screen s(256);
    // With this flag the height counts one field, so 384 lines appear as 768 in the mode's name.
    // That name follows the sizes, since mode.name still says 640X480.
    s.mode.scanType = 1;
    s.mode.height = 384; // lines of a field
    s.mode.width = 1024;
    lumenix::XorgConf conf = make({&s});
    EXPECT_EQ(conf.text.find("Modeline \"1024x768\""), std::string::npos);
    EXPECT_TRUE(hasNote(conf, "the dummy driver runs no interlaced mode: 1024x768 is left out"));
    EXPECT_EQ(conf.error, "screen 0 has no mode that X.Org's dummy driver can run");

    lumenix::XorgConfRequest modesetting;
    modesetting.driver = "modesetting";
    // Runs on the screen that make() left in the globals; only the driver differs.
    conf = lumenix::makeXorgConf(modesetting);
    EXPECT_NE(conf.text.find("Modeline \"1024x768\""), std::string::npos);
    EXPECT_NE(conf.text.find(" Interlace\n"), std::string::npos);
    EXPECT_EQ(conf.error, "");
}

TEST_F(XorgConfScreens, NoScreenIsAnError)
{
    EXPECT_EQ(make({}).error, "the configuration has no screen");
}

// X.Org reads at most eight sync ranges a monitor: a ring of more modes
// gets eight ranges that still hold every mode's rates.
TEST_F(XorgConfScreens, ManyModesFitXorgsEightSyncRanges)
{
    Screen s(256);
    ModeRec more[11];
    ModeRec *last = &s.mode;
    for (int i = 0; i < 11; ++i) {
        // The copy brings along the links of s.mode, so both are rewritten: prev below, next on
        // the following pass or when the ring is closed after the loop.
        more[i] = s.mode;
        more[i].width = static_cast<uint16_t>(640 + 8 * (i + 1)); // a name of its own
        more[i].clock = static_cast<uint32_t>(25175 + 2000 * (i + 1));
        last->next = &more[i];
        more[i].prev = last;
        last = &more[i];
    }
    last->next = &s.mode;
    s.mode.prev = last;
    const lumenix::XorgConf conf = make({&s});
    for (const char *key : {"    HorizSync ", "    VertRefresh "}) {
        SCOPED_TRACE(key);
        const size_t at = conf.text.find(key);
        ASSERT_NE(at, std::string::npos);
        const std::string line = conf.text.substr(at, conf.text.find('\n', at) - at);
        // Seven commas separate eight ranges, although the ring holds twelve modes with twelve
        // different clocks.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
    }
    // Every mode's line rate lies in one of them: 31.47 kHz to 59.0 kHz.
    EXPECT_NE(conf.text.find("    HorizSync 31.46-"), std::string::npos) << conf.text;
    // The totals are the same in all modes, so the fastest clock sets the top: 47175 / 800 =
    // 58.969 kHz, written as 58.97. The slowest, 25175 / 800 = 31.469, is written as 31.46, so
    // rounding widens the range at both ends.
    EXPECT_NE(conf.text.find("-58.97\n"), std::string::npos) << conf.text;
}

} // namespace
