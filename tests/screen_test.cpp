// [SCREEN] sections read through XcfgConfig: screen records, mode rings,
// monitor and board paths, the fallback to the standard VGA descriptions and
// the nine screen slots of ddxInfo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "config/xqa.h"
#include "lumenix/services.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The macro is joined to a string here, so the build has to define it as a string. kData below is
// made from kSource, which works because globals of one file are initialised in the order they are
// defined.
const std::string kSource = LUMENIX_SOURCE_DIR;
const std::string kData = kSource + "/tests/data/screen";

// A server home of its own for each test: the standard VGA descriptions and
// established timings of the bundled home, the test boards and monitors of
// tests/data/screen, and the configuration file the test writes.
class ScreenTest : public ::testing::Test {
protected:
    // Builds the home from the inside out: directories first, since copy_file does not create a
    // missing parent, then the bundled files, then the test data merged into the same boards and
    // monitors trees.
    void SetUp() override
    {
        lumenix::resetGlobals();
        home_ = scratch_.path();
        // With an empty home_ the joins below would give relative paths such as "etc", and the
        // files would land in the working directory.
        ASSERT_FALSE(home_.empty());
        for (const char *dir : {"etc", "boards/ibm", "monitors/ibm"})
            fs::create_directories(home_ / dir);
        for (const char *file : {"etc/Xtimings", "boards/ibm/vga.xqa", "monitors/ibm/vga.vda"})
            fs::copy_file(kSource + "/share/" + file, home_ / file);
        // The target exists already, so the contents of the source directory are merged into it.
        // No overwrite option is given: a test board with the same relative path as a file copied
        // above would make the copy throw.
        fs::copy(kData + "/boards", home_ / "boards", fs::copy_options::recursive);
        fs::copy(kData + "/monitors", home_ / "monitors", fs::copy_options::recursive);
        // Comes after the copying, so the home is complete before the library is told of it.
        lumenix::setServerHome(home_.string());
    }
    // Runs before the members are destroyed, so the scratch directory still exists while the
    // library's globals are reset.
    void TearDown() override
    {
        lumenix::resetGlobals();
        lumenix::setConfigFile("");
    }

    // Writes the configuration file and reads it.
    int configure(const std::string &text)
    {
        // Must stay the same path as configPath() gives, because the expected log messages are
        // built from that.
        const fs::path path = home_ / "etc/Qorvel.ini";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // whole text is on disk before XcfgConfig opens it. An earlier configuration of the same
        // test is overwritten.
        std::ofstream(path) << text;
        lumenix::setConfigFile(path.string());
        // A reading starts the two paths afresh; the host releases the old ones.
        std::free(rgbPath);
        std::free(defaultFontPath);
        // Without the null pointers a second configure() in one test could free the same blocks
        // again.
        rgbPath = defaultFontPath = nullptr;
        // Drops what earlier readings logged, so a test can compare log.text() with the messages
        // of this reading alone.
        log.clear();
        // The tests expect 1 from a reading that went through, even when it logged an out-of-range
        // DEPTH or surplus screens, and 0 when a section was missing or a monitor or board had to
        // be replaced. The globals are not reset here, so screens add up over several calls.
        return XcfgConfig(XCFG_INTERFACE_VERSION);
    }

    std::string configPath() const { return (home_ / "etc/Qorvel.ini").string(); }

    // Walks the ring from its head along next and gives the names in list order; an empty list,
    // held as a null head, gives an empty vector.
    static std::vector<std::string> modeNames(const ScreenRec *s)
    {
        std::vector<std::string> names;
        const ModeRec *m = s->modes;
        if (!m)
            return names;
        do {
            names.push_back(m->name);
            m = m->next;
        } while (m != s->modes && names.size() < 300);
        return names;
    }

    // The model name is reached by two offsets: from the header's start to the string table, then
    // from there to the text. The monitor must not be null, so tests in which it may be missing
    // check that first.
    static std::string monitorModel(const ScreenRec *s)
    {
        const VDIFHeader *h = s->monitor;
        return reinterpret_cast<const char *>(h) + h->offsetStringTable + h->modelNumber;
    }

    // Declared before home_ and log, so it is destroyed last and the directory outlives both.
    lumenix_test::ScratchDir scratch_{"lumenix_screen_"};
    fs::path home_;
    lumenix::LogCapture log;
};

// The first screen has no statements and shows the defaults; the second sets nearly everything to
// something else, so a value that leaked from one screen to the other would show.
TEST_F(ScreenTest, StatementsAndTheirDefaults)
{
    ASSERT_EQ(configure("[SCREEN]\n"
                        "[RESOLUTIONS] 640x480;\n"
                        "[SCREEN]\n"
                        "VISUAL = TrueColor; DESKTOP = 1024x768; SCREENSIZE = 320X240;\n"
                        "ENERGYSTAR = NO; SOFTWARECURSOR = YES; FONTCACHE = NO;\n"
                        "STIPPLECACHE = NO; TILECACHE = NO; PATTERNCACHE = NO; PIXMAPCACHE = NO;\n"
                        "FBONLY = YES; GRAYVISONLY = YES; SUSPENDTIME = 60; OFFTIME = 0x78;\n"
                        "DEPTH = 16; PHYSBASE = 0xF0000000;\n"
                        "MONITOR = \"test/multi.vda\"; BOARD = \"test/svga.xqa\";\n"
                        "[RESOLUTIONS] 1024x768;\n"),
              1)
        << log.text();
    ASSERT_EQ(ddxInfo.numScreens, 2);

    const ScreenRec *d = ddxInfo.screens[0];
    EXPECT_EQ(d->visualClass, -1);
    EXPECT_EQ(d->desktopWidth, 0);
    EXPECT_EQ(d->physicalWidth, 0);
    // The mask limits the comparison to bits 4 to 7, so other bits in flags do not matter here.
    EXPECT_EQ(d->flags & 0xF0, XCFG_FLAG_ENERGYSTAR | XCFG_FLAG_FONTCACHE);
    EXPECT_EQ(d->cacheFlags, XCFG_CACHE_STIPPLE | XCFG_CACHE_TILE | XCFG_CACHE_PATTERN | XCFG_CACHE_PIXMAP);
    EXPECT_EQ(d->suspendTime, 900);
    EXPECT_EQ(d->offTime, 1800);
    // The default depth is thus 8, as 2 to the power of 8 is 256.
    EXPECT_EQ(d->numberOfColors, 256u);
    EXPECT_EQ(d->panAlignX, 8);
    EXPECT_EQ(d->panAlignY, 1);
    EXPECT_EQ(d->hostWord5, -1);
    EXPECT_EQ(d->screenNumber, 0);
    EXPECT_EQ(d->driverName, nullptr);
    EXPECT_EQ(std::string(d->boardName), "VGA"); // the defaults are the standard VGA
    EXPECT_EQ(monitorModel(d), "VGA");

    const ScreenRec *s = ddxInfo.screens[1];
    // TrueColor is class 4 in the X protocol; the -1 above stands for no class chosen.
    EXPECT_EQ(s->visualClass, 4);
    EXPECT_EQ(s->desktopWidth, 1024);
    EXPECT_EQ(s->desktopHeight, 768);
    EXPECT_EQ(s->physicalWidth, 320);
    EXPECT_EQ(s->physicalHeight, 240);
    // The two NO statements have to clear bits that are on by default, and the YES has to set one
    // that is off. The cache flags below work alike: four defaults cleared, two bits set.
    EXPECT_EQ(s->flags & 0xF0, XCFG_FLAG_SOFTWARECURSOR);
    EXPECT_EQ(s->cacheFlags, XCFG_CACHE_FBONLY | XCFG_CACHE_GRAYVISONLY);
    EXPECT_EQ(s->suspendTime, 60);
    // Written as 0x78 in the text, which is 7 * 16 + 8 = 120, so hexadecimal numbers are read too.
    EXPECT_EQ(s->offTime, 120);
    EXPECT_EQ(s->numberOfColors, 65536u);
    EXPECT_EQ(s->bitsPerPixel, 16); // the board's 65536-colour visual
    // The cast compares the 32-bit pattern, as the top bit of this address is set and would make a
    // signed 32-bit value negative.
    EXPECT_EQ(static_cast<uint32_t>(s->physBase), 0xF0000000u); // the configuration's, not the board's
    EXPECT_EQ(std::string(s->boardName), "Test SVGA");
    EXPECT_EQ(monitorModel(s), "Multisync");
}

// The list mixes the forms a mode can take: unquoted, quoted, a word without numbers and a size
// without its height. None of them is refused; each becomes a mode in its place.
TEST_F(ScreenTest, ModeRingInListOrder)
{
    ASSERT_EQ(configure("[SCREEN]\n"
                        "MONITOR = \"test/multi.vda\"; BOARD = \"test/svga.xqa\";\n"
                        "[RESOLUTIONS] 640x480 \"800x600\" 1024X768 FOO 1280x;\n"),
              1)
        << log.text();
    const ScreenRec *s = ddxInfo.screens[0];
    // Unquoted words are upper-cased by the reader; quoted ones are kept.
    EXPECT_EQ(modeNames(s), (std::vector<std::string>{"640X480", "800x600", "1024X768", "FOO", "1280X"}));
    const ModeRec *first = s->modes;
    EXPECT_EQ(first->width, 640);
    EXPECT_EQ(first->height, 480);
    EXPECT_EQ(first->next->width, 800);
    EXPECT_EQ(first->prev->width, 1280); // the ring closes both ways
    EXPECT_EQ(first->prev->height, 0);   // a number the text does not give stays 0
    // Two steps back from the head of five modes is the fourth, FOO, which has no number at all.
    EXPECT_EQ(first->prev->prev->width, 0);
    EXPECT_EQ(first->prev->next, first);
    EXPECT_EQ(first->next->prev, first);
    // Reading the configuration gives names and sizes only; the clock is filled in by
    // XcfgSetupScreen, as the last test shows.
    EXPECT_EQ(first->clock, 0u);
}

// The two smallest lists: a single mode has to be its own neighbour on both sides, and no mode at
// all has to leave a null pointer.
TEST_F(ScreenTest, OneModeRingAndEmptyLists)
{
    struct Case {
        std::string list;
        size_t modes;
    } cases[] = {{"640x480", 1}, {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        // Needed in each round: readings append, so without it screens[0] would still be the
        // screen of the round before.
        lumenix::resetGlobals();
        ASSERT_EQ(configure("[SCREEN]\n[RESOLUTIONS] " + c.list + ";\n"), 1) << log.text();
        const ScreenRec *s = ddxInfo.screens[0];
        EXPECT_EQ(modeNames(s).size(), c.modes);
        if (c.modes == 1) {
            EXPECT_EQ(s->modes->next, s->modes);
            EXPECT_EQ(s->modes->prev, s->modes);
        } else {
            EXPECT_EQ(s->modes, nullptr);
        }
    }
}

// 257 entries are one more than the list has slots for. The whole list is dropped rather than cut
// to 256, and the reading still counts as successful.
TEST_F(ScreenTest, ListLongerThanItsSlotsCountsAsEmpty)
{
    std::string list;
    for (int i = 0; i < 257; ++i)
        list += "640x480 ";
    ASSERT_EQ(configure("[SCREEN]\n[RESOLUTIONS] " + list + ";\n"), 1) << log.text();
    EXPECT_EQ(ddxInfo.screens[0]->modes, nullptr); // and the 256 texts read are released
}

TEST_F(ScreenTest, MissingResolutions)
{
    // The nested search stops at the next [SCREEN] header, even though that
    // screen has a [RESOLUTIONS] list of its own.
    EXPECT_EQ(configure("[SCREEN]\n"
                        "DEPTH = 4;\n"
                        "[SCREEN]\n"
                        "[RESOLUTIONS] 640x480;\n"),
              0);
    EXPECT_EQ(log.text(), "[" + configPath() + ":1] missing [RESOLUTIONS] section\n");
    // The incomplete screen keeps its slot in the table, while the second one, though well formed,
    // is not read.
    ASSERT_EQ(ddxInfo.numScreens, 1);
    const ScreenRec *s = ddxInfo.screens[0];
    // DEPTH = 4 gives 2 to the power of 4, so the statements are applied before the missing
    // section is noticed; monitor and board come later and stay null.
    EXPECT_EQ(s->numberOfColors, 16u); // its statements were read
    EXPECT_EQ(s->modes, nullptr);
    EXPECT_EQ(s->monitor, nullptr);
    EXPECT_EQ(s->board, nullptr);
}

// A replaced monitor still makes the reading return 0, but the screen stays usable enough to have
// a monitor and its modes.
TEST_F(ScreenTest, MonitorFallback)
{
    EXPECT_EQ(configure("[SCREEN]\nMONITOR = \"nosuch/monitor.vda\"; BOARD = \"test/svga.xqa\";\n"
                        "[RESOLUTIONS] 640x480;\n"),
              0);
    EXPECT_EQ(log.text(), "Failed to open VDIF file \"nosuch/monitor.vda\".\n");
    ASSERT_EQ(ddxInfo.numScreens, 1);
    const ScreenRec *s = ddxInfo.screens[0];
    ASSERT_NE(s->monitor, nullptr);
    EXPECT_EQ(monitorModel(s), "VGA"); // the standard VGA monitor
    EXPECT_EQ(s->board, nullptr);      // no board is loaded after a monitor failure
    ASSERT_NE(s->modes, nullptr);
}

// With the standard monitor removed as well, the log still holds one message, for the configured
// file: the failure of the fallback itself is not reported.
TEST_F(ScreenTest, MonitorFallbackThatFailsToo)
{
    fs::remove(home_ / "monitors/ibm/vga.vda");
    EXPECT_EQ(configure("[SCREEN]\nMONITOR = \"nosuch.vda\";\n[RESOLUTIONS] 640x480;\n"), 0);
    EXPECT_EQ(log.text(), "Failed to open VDIF file \"nosuch.vda\".\n");
    EXPECT_EQ(ddxInfo.screens[0]->monitor, nullptr);
}

TEST_F(ScreenTest, BoardFallback)
{
    // XQA messages name the full path under boards/, whereas the VDIF messages in the tests above
    // repeat the value as written. The third case expects two messages, since the VGA board is
    // tried for depth 16 and refused too, yet it remains the screen's board.
    struct Case {
        const char *what;
        const char *board;
        const char *depth;
        std::string message;
        const char *boardName; // of the board the screen ends with
    } cases[] = {
        {"missing board file", "nosuch/board.xqa", "4",
         "Failed to open XQA file \"" + home_.string() + "/boards/nosuch/board.xqa\".\n", "VGA"},
        {"board without a visual for the depth", "test/mono.xqa", "4",
         "No matching [VISUAL] section found in " + home_.string() + "/boards/test/mono.xqa for Depth 4.\n", "VGA"},
        {"depth the VGA cannot do either", "test/mono.xqa", "16",
         "No matching [VISUAL] section found in " + home_.string() + "/boards/test/mono.xqa for Depth 16.\n"
         "No matching [VISUAL] section found in " + home_.string() + "/boards/ibm/vga.xqa for Depth 16.\n",
         "VGA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lumenix::resetGlobals();
        EXPECT_EQ(configure(std::string("[SCREEN]\nMONITOR = \"test/multi.vda\"; BOARD = \"") + c.board +
                            "\"; DEPTH = " + c.depth + ";\n[RESOLUTIONS] 640x480;\n"),
                  0);
        EXPECT_EQ(log.text(), c.message);
        ASSERT_EQ(ddxInfo.numScreens, 1);
        const ScreenRec *s = ddxInfo.screens[0];
        EXPECT_EQ(monitorModel(s), "Multisync"); // its own monitor
        ASSERT_NE(s->board, nullptr);
        EXPECT_EQ(std::string(s->boardName), c.boardName);
        // Nothing of the refused board stays: the VGA's clocks and address.
        EXPECT_EQ(s->clocks, s->board->clocks);
        EXPECT_EQ(s->numClocks, 2);
        // The configurations here give no PHYSBASE, so an address other than 0 could only have
        // come from a board.
        EXPECT_EQ(s->physBase, 0);
    }
}

// Three spellings that must lead to the same two files, so the expected monitor and board are the
// same for each case.
TEST_F(ScreenTest, PathRules)
{
    const std::string absolute = home_.string() + "/monitors/test/multi.vda";
    // The variable points into boards/test, so the monitor's path climbs two levels, back to the
    // home, before going down into monitors/test.
    setenv("LUMENIX_SCREEN_TEST_DIR", (home_ / "boards/test").c_str(), 1);
    struct Case {
        const char *what;
        std::string monitor, board;
    } cases[] = {
        {"relative to monitors/ and boards/", "test/multi.vda", "test/svga.xqa"},
        {"absolute", absolute, home_.string() + "/boards/test/svga.xqa"},
        {"from a variable", "$LUMENIX_SCREEN_TEST_DIR/../../monitors/test/multi.vda",
         "$LUMENIX_SCREEN_TEST_DIR/svga.xqa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lumenix::resetGlobals();
        ASSERT_EQ(configure("[SCREEN]\nMONITOR = \"" + c.monitor + "\"; BOARD = \"" + c.board +
                            "\";\n[RESOLUTIONS] 640x480;\n"),
                  1)
            << log.text();
        EXPECT_EQ(monitorModel(ddxInfo.screens[0]), "Multisync");
        EXPECT_EQ(std::string(ddxInfo.screens[0]->boardName), "Test SVGA");
    }
    // An unset variable cannot be expanded: the fallback, with the value as written.
    lumenix::resetGlobals();
    EXPECT_EQ(configure("[SCREEN]\nMONITOR = \"$LUMENIX_SCREEN_TEST_UNSET/x.vda\";\n[RESOLUTIONS] 640x480;\n"), 0);
    EXPECT_EQ(log.text(), "Failed to open VDIF file \"$LUMENIX_SCREEN_TEST_UNSET/x.vda\".\n");
    EXPECT_EQ(monitorModel(ddxInfo.screens[0]), "VGA");
    unsetenv("LUMENIX_SCREEN_TEST_DIR");
}

// The first half gives each screen a different width to prove the order; the second puts the bad
// screen in the middle, so that what follows it can be seen to be skipped.
TEST_F(ScreenTest, ScreensInFileOrderAndAFailureStopsTheWalk)
{
    const std::string good = "[SCREEN]\nMONITOR = \"test/multi.vda\"; BOARD = \"test/svga.xqa\";\n";
    ASSERT_EQ(configure(good + "[RESOLUTIONS] 640x480;\n" + good + "[RESOLUTIONS] 800x600;\n" + good +
                        "[RESOLUTIONS] 1024x768;\n"),
              1)
        << log.text();
    ASSERT_EQ(ddxInfo.numScreens, 3);
    EXPECT_EQ(ddxInfo.screens[0]->modes->width, 640);
    EXPECT_EQ(ddxInfo.screens[1]->modes->width, 800);
    EXPECT_EQ(ddxInfo.screens[2]->modes->width, 1024);

    lumenix::resetGlobals();
    EXPECT_EQ(configure(good + "[RESOLUTIONS] 640x480;\n"
                               "[SCREEN]\nMONITOR = \"nosuch.vda\";\n[RESOLUTIONS] 800x600;\n" +
                        good + "[RESOLUTIONS] 1024x768;\n"),
              0);
    // The failed screen itself is counted: one good screen plus the one with the missing monitor.
    EXPECT_EQ(ddxInfo.numScreens, 2); // the third is not read
    EXPECT_EQ(ddxInfo.screens[2], nullptr);
}

// No reset between the two readings: one screen from the first and two from the second make three.
TEST_F(ScreenTest, ReadingAgainAppends)
{
    const std::string text = "[SCREEN]\n[RESOLUTIONS] 640x480;\n";
    ASSERT_EQ(configure(text), 1);
    ASSERT_EQ(configure(text + text), 1);
    EXPECT_EQ(ddxInfo.numScreens, 3);
}

TEST_F(ScreenTest, AtMostNineScreens)
{
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "[SCREEN]\n[RESOLUTIONS] " + std::to_string(100 + i) + "x100;\n";
    // The tenth screen's header stands on line 19.
    EXPECT_EQ(configure(text), 1);
    EXPECT_EQ(log.text(), "[" + configPath() +
                              ":19] more than 9 [SCREEN] sections: this one and all later ones are ignored\n");
    // Surplus screens are reported but do not make the reading fail, unlike a missing monitor or
    // board.
    ASSERT_EQ(ddxInfo.numScreens, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ddxInfo.screens[i]->modes->width, 100 + i);

    // A table already full: the next reading adds nothing.
    EXPECT_EQ(configure("[SCREEN]\n[RESOLUTIONS] 640x480;\n"), 1);
    EXPECT_EQ(ddxInfo.numScreens, 9);
    EXPECT_EQ(log.text(), "[" + configPath() +
                              ":1] more than 9 [SCREEN] sections: this one and all later ones are ignored\n");
}

// Calls XcfgGraphics directly, without XcfgConfig around it, to show that it guards the table
// itself: it must refuse the screen and leave the slots alone.
TEST_F(ScreenTest, XcfgGraphicsOnAFullTable)
{
    std::string text;
    for (int i = 0; i < 9; ++i)
        text += "[SCREEN]\n[RESOLUTIONS] 640x480;\n";
    ASSERT_EQ(configure(text), 1);
    ScreenRec *before[XCFG_MAX_SCREENS];
    // Copies the nine pointers, not the records, so the comparison below shows that no slot was
    // replaced.
    std::memcpy(before, ddxInfo.screens, sizeof before);

    VESAContext *root = VESAOpen(configPath().c_str());
    ASSERT_NE(root, nullptr);
    VESAContext *screen = VESASection(root, nullptr, "[SCREEN]");
    // Drops the messages of the set-up, so the report looked for below can only come from
    // XcfgGraphics.
    log.clear();
    EXPECT_EQ(XcfgGraphics(screen), 0);
    EXPECT_EQ(ddxInfo.numScreens, 9);
    EXPECT_EQ(std::memcmp(before, ddxInfo.screens, sizeof before), 0);
    EXPECT_NE(log.text().find("more than 9 [SCREEN] sections"), std::string::npos);
    // The section was opened from root, so it is released before it.
    VESADestroy(screen);
    VESADestroy(root);
}

TEST_F(ScreenTest, BadValuesGiveTheDefaults)
{
    // A colour count is 2 to the power of the depth: beyond 31 it does not
    // fit. The report names the DEPTH statement's own line.
    const struct {
        const char *statements;
        int line;
        const char *depth;
    } depths[] = {
        {"DEPTH = 40;\n", 2, "40"},
        {"Visual = PseudoColor;\n\n  Depth =\n    0x20;\n", 5, "32"},
        {"SuspendTime = 600; Depth = 4294967295;\n", 2, "-1"},
    };
    for (const auto &d : depths) {
        SCOPED_TRACE(d.statements);
        lumenix::resetGlobals();
        EXPECT_EQ(configure(std::string("[SCREEN]\n") + d.statements + "[RESOLUTIONS] 640x480;\n"),
                  1);
        EXPECT_EQ(log.text(), "[" + configPath() + ":" + std::to_string(d.line) + "] DEPTH " +
                                  d.depth + " out of range (0 to 31)\n");
        // The refused depth leaves the default colour count in place, and the reading goes on.
        EXPECT_EQ(ddxInfo.screens[0]->numberOfColors, 256u);
    }

    lumenix::resetGlobals();
    EXPECT_EQ(configure("[SCREEN]\nVISUAL = PURPLE; DEPTH = 31;\n[RESOLUTIONS] 640x480;\n"), 0);
    // Searched for rather than compared whole, since the depth without a matching visual can add
    // messages of its own.
    EXPECT_NE(log.text().find("Invalid value\n"), std::string::npos) << log.text();
    EXPECT_EQ(ddxInfo.screens[0]->visualClass, -1);
    // 31 is the largest depth allowed: 2 to the power of 31 still fits an unsigned 32-bit count.
    EXPECT_EQ(ddxInfo.screens[0]->numberOfColors, 0x80000000u); // no board has such a visual
}

TEST_F(ScreenTest, ScreensAreReadyForTheModeTimings)
{
    // The whole road: configuration, board, monitor, then a driver's set-up.
    ASSERT_EQ(configure("[SCREEN]\nMONITOR = \"test/multi.vda\"; BOARD = \"test/svga.xqa\";\n"
                        "DESKTOP = 1024x768;\n[RESOLUTIONS] 800x600 1024x768 640x480;\n"),
              1)
        << log.text();
    // Not const, unlike in the other tests, because XcfgSetupScreen fills in the modes and the
    // viewport.
    ScreenRec *s = ddxInfo.screens[0];
    log.clear();
    ASSERT_EQ(XcfgSetupScreen(s, 0, 0), 1) << log.text();
    // Clocks are in kHz: 40000 is the 40 MHz of 800x600 at 60 Hz, with 1056 pixels to a full line.
    EXPECT_EQ(s->modes->clock, 40000u);
    EXPECT_EQ(s->modes->hTotal, 1056);
    EXPECT_EQ(s->modes->next->clock, 75000u); // 70 Hz over 60 Hz and 87 Hz interlaced
    // One step back from the head is the last mode of the list, 640x480, with the usual VGA clock
    // of 25.175 MHz.
    EXPECT_EQ(s->modes->prev->clock, 25175u);
    // The first mode is centred on the desktop: (1024 - 800) / 2 = 112 across and (768 - 600) / 2
    // = 84 down.
    EXPECT_EQ(s->viewportX, 112);
    EXPECT_EQ(s->viewportY, 84);
}

} // namespace
