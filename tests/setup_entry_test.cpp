// The setup tool's entry run whole on the headless terminal, in a child
// process: the start screen, the warning after a faulty read, the first-run
// text, the main menu and the exit dialog, on homes of the test's own made
// from the bundled one. Whole screens are compared with golden files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "file_text.h"
#include "golden.h"
#include "headless.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "lumenix/terminal_layer.h"
#include "scratch_dir.h"
#include "setup/setup.h"
#include "setup/setup_save.h"

namespace fs = std::filesystem;

namespace {

using lumenix_test::Frame;
using lumenix_test::HeadlessRun;
using lumenix_test::readFile;
using lumenix_test::report;
using lumenix_test::writeFile;

const fs::path kShare = LUMENIX_SOURCE_DIR "/share";
const fs::path kData = LUMENIX_SOURCE_DIR "/tests/data/setup_entry";

// Where the child's host puts "/etc/Qorvel.ini", so the first-run check
// never looks at the machine's own /etc.
std::string g_systemConfig;

bool confineSystemConfig(std::string &path)
{
    if (path == SETUP_SYSTEM_CONFIG)
        path = g_systemConfig;
    return true;
}

// A server home made from the bundled one, with its own configuration.
class Home {
public:
    Home()
    {
        fs::copy(kShare, dir_.path(), fs::copy_options::recursive);
        fs::remove(path("etc/Qorvel.ini"));
    }
    fs::path path(const std::string &relative) const { return dir_.path() / relative; }
    std::string root() const { return dir_.path().string(); }
    void write(const std::string &relative, const std::string &text) const
    {
        writeFile(path(relative), text);
    }
    void configure(const std::string &text) const { write("etc/Qorvel.ini", text); }
    void configureFrom(const std::string &fixture) const { configure(readFile(kData / fixture)); }

private:
    lumenix_test::ScratchDir dir_{"setup_entry_"};
};

struct Run {
    std::string keys{};
    std::string config{};        // empty: etc/Qorvel.ini of the home
    bool systemConfig = true;    // "/etc/Qorvel.ini" exists: no first-run text
    std::string userHome = "-";  // HOME; "-" leaves it, empty unsets it
    std::string os = "LINUX";
    std::string logName{};       // the log file's name the host tells; empty: standard error
    void (*host)() = nullptr;    // the host's own doings after the contacts are read
    int columns = 80, lines = 25; // the terminal's size at the start
};

// Runs the tool as lumenix setup does: the host's paths, the support
// contacts, then setup.
HeadlessRun runTool(const Home &home, const Run &run)
{
    lumenix_test::ScratchDir scratch("setup_entry_run_");
    const std::string systemConfig = (scratch.path() / "Qorvel.ini").string();
    if (run.systemConfig)
        writeFile(systemConfig, "// the machine's configuration\n");
    const std::string log = (scratch.path() / "log").string();
    const std::string catalog = home.path("etc/Xsetup").string();
    const std::string size = "headless:" + std::to_string(run.columns) + "x" + std::to_string(run.lines);
    HeadlessRun r = lumenix_test::runHeadless({run.columns, run.lines, run.keys, catalog, size}, [&] {
        lumenix::setServerHome(home.root());
        lumenix::setConfigFile(run.config);
        lumenix::setOSName(run.os);
        g_systemConfig = systemConfig;
        lumenix::setPathHook(confineSystemConfig);
        if (run.userHome.empty())
            unsetenv("HOME");
        else if (run.userHome != "-")
            setenv("HOME", run.userHome.c_str(), 1);
        if (!run.logName.empty())
            if (std::FILE *file = std::fopen(log.c_str(), "w"))
                lumenix::setLogFile(file, run.logName);
        XcfgSiteInfo();
        if (run.host)
            run.host();
        setup(SETUP_VERSION);
        report("setup returned\n");
    });
    // The tool ends through texit or when the script runs out, never
    // otherwise (the sanitizer build's leak check would change the status).
    if (r.status != 0 && r.status != lumenix::kTerminalScriptEnd)
        ADD_FAILURE() << "the tool ended with status " << r.status << ":\n" << r.errors;
    return r;
}

// A frame with the home's path as <home>, and a box's right edge drawn one
// blank after what stands in it on such a row, so that screens do not
// depend on where the scratch home lies.
Frame normalised(const Frame &frame, const Home &home)
{
    static const std::string kEdge = "\u2502";
    Frame out = frame;
    for (std::string &row : out.chars) {
        for (size_t at; (at = row.find(home.root())) != std::string::npos;) {
            row.replace(at, home.root().size(), "<home>");
            size_t last = row.find_last_not_of(' ');
            if (last != std::string::npos && last + 1 >= kEdge.size() &&
                row.compare(last + 1 - kEdge.size(), kEdge.size(), kEdge) == 0) {
                size_t edge = last + 1 - kEdge.size();
                size_t text = row.find_last_not_of(' ', edge - 1);
                row = row.substr(0, text + 1) + " " + kEdge;
            }
        }
    }
    return out;
}

std::string screenOf(const Frame &frame, const Home &home)
{
    return lumenix_test::frameText(normalised(frame, home));
}

// Compares a frame with tests/data/setup_entry/<name>.screen.
void expectScreen(const HeadlessRun &run, size_t index, const Home &home, const std::string &name)
{
    ASSERT_LT(index, run.frames.size()) << "frames: " << run.frames.size() << "\n" << run.errors;
    SCOPED_TRACE("frame " + std::to_string(index) + ", " + run.frames[index].when);
    lumenix_test::expectGolden(normalised(run.frames[index], home), "setup_entry/" + name + ".screen");
}

// The rows of a frame, trailing blanks removed.
std::string rows(const Frame &f, int from, int to)
{
    std::string out;
    for (int y = from; y < to; ++y) {
        std::string row = f.chars.at(static_cast<size_t>(y));
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + '\n';
    }
    return out;
}

class SetupEntry : public ::testing::Test {
protected:
    void SetUp() override { home_.configure(readFile(kShare / "etc/Qorvel.ini")); }
    Home home_;
};

// --- The start screen ----------------------------------------------------

TEST_F(SetupEntry, StartScreenShowsTitleNoticeAndContacts)
{
    HeadlessRun r = runTool(home_, {.keys = "Enter"});
    expectScreen(r, 0, home_, "start");
    EXPECT_EQ(r.frames[0].when, "before Enter");
    EXPECT_EQ(r.beeps(), 0u);
}

TEST_F(SetupEntry, StartScreenLeavesNoGapForMissingContacts)
{
    // No fax (a host whose site information has none) and an empty FTP
    // string: the others stand on consecutive rows from row 18.
    home_.write("etc/Xsiteinfo", readFile(kData / "Xsiteinfo-nofax"));
    HeadlessRun r = runTool(home_, {.keys = "Enter", .host = [] {
                                        std::free(ddxInfo.supportFax);
                                        ddxInfo.supportFax = nullptr;
                                    }});
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(rows(r.frames[0], 17, 24), "\n"
                                         "    Phone: +49 30 555 0142\n"
                                         "    Email: help@example.net\n"
                                         "    WWW:   https://help.example.net/\n"
                                         "\n\n\n");
}

TEST_F(SetupEntry, OtherKeysOnTheStartScreenBeep)
{
    HeadlessRun r = runTool(home_, {.keys = "x Down Escape Enter"});
    ASSERT_GE(r.frames.size(), 5u);
    EXPECT_EQ(r.frames[3].when, "before Enter");
    EXPECT_EQ(screenOf(r.frames[3], home_), screenOf(r.frames[0], home_));
    EXPECT_EQ(r.frames[1].beeps + r.frames[2].beeps + r.frames[3].beeps, 3u);
    // Enter went on to the main menu.
    EXPECT_NE(r.last().text().find("Lumenix Setup"), std::string::npos);
}

TEST_F(SetupEntry, HelpOnTheStartScreenLeadsStraightToTheMenu)
{
    HeadlessRun r = runTool(home_, {.keys = "? Escape"});
    ASSERT_EQ(r.frames.size(), 3u) << r.errors;
    expectScreen(r, 1, home_, "start_help");
    expectScreen(r, 2, home_, "main_menu");
}

// --- The terminal's size -------------------------------------------------

// Too small at the start: the notice waits, every key but Escape beeps,
// and the start screen follows once the terminal is large enough.
TEST_F(SetupEntry, ASmallTerminalWaitsAtTheStart)
{
    HeadlessRun r = runTool(home_, {.keys = "x Resize:80x25 Enter", .columns = 80, .lines = 24});
    ASSERT_GE(r.frames.size(), 3u) << r.errors;
    EXPECT_NE(r.frames[0].text().find("It has 80 x 24 cells; the setup tool needs 80 x 25."),
              std::string::npos)
        << r.frames[0].text();
    EXPECT_EQ(r.frames[1].beeps, 1u);
    expectScreen(r, 2, home_, "start");
}

// Escape in the notice at the start ends the tool, writing nothing.
TEST_F(SetupEntry, EscapeOnASmallTerminalEndsWithoutSaving)
{
    const std::string before = readFile(home_.path("etc/Qorvel.ini"));
    HeadlessRun r = runTool(home_, {.keys = "Escape", .columns = 60, .lines = 20});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.last().when, "exit");
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(readFile(home_.path("etc/Qorvel.ini")), before);
}

// The main menu at 100 x 40 and back at 80 x 25 as it was.
TEST_F(SetupEntry, TheMainMenuFollowsTheTerminalsSize)
{
    HeadlessRun r = runTool(home_, {.keys = "Enter Down Resize:100x40 Resize:80x25 Up Escape"});
    ASSERT_GE(r.frames.size(), 5u) << r.errors;
    expectScreen(r, 3, home_, "main_menu_100x40");
    EXPECT_EQ(screenOf(r.frames[4], home_), screenOf(r.frames[2], home_));
    expectScreen(r, 5, home_, "main_menu");
}

TEST(SetupVersion, AnotherVersionDoesNothing)
{
    // The terminal stays closed: opening the real one here, without a
    // terminal, would end the test program.
    setup(SETUP_VERSION + 1);
    setup(0);
    EXPECT_EQ(tchars, nullptr);
    EXPECT_EQ(ddxInfo.numScreens, 0);
}

// --- The configuration read ------------------------------------------------

TEST_F(SetupEntry, MainMenuShowsTheBundledHome)
{
    HeadlessRun r = runTool(home_, {.keys = "Enter"});
    expectScreen(r, 1, home_, "main_menu");
    EXPECT_EQ(r.errors, "") << "a clean read logs nothing";
}

TEST_F(SetupEntry, MainMenuWithoutAKeyboardSection)
{
    home_.configureFrom("no_keyboard.ini");
    HeadlessRun r = runTool(home_, {.keys = "Enter"});
    expectScreen(r, 1, home_, "main_menu_no_keyboard");
}

TEST_F(SetupEntry, AnUnreadableFileWarnsAndFallsBackToTheVgaScreen)
{
    // A directory in the place of the file: it cannot be read, whoever runs.
    fs::create_directories(home_.path("unreadable.ini"));
    HeadlessRun r = runTool(home_, {.keys = "Enter Enter", .config = home_.path("unreadable.ini").string(),
                                    .logName = "/var/log/lumenix/setup.log"});
    ASSERT_EQ(r.frames.size(), 3u) << r.errors;
    expectScreen(r, 1, home_, "read_warning_unreadable");
    expectScreen(r, 2, home_, "main_menu_unreadable");
}

TEST_F(SetupEntry, AScreenThatFellBackToVgaWarnsWithTheCount)
{
    home_.configureFrom("vga_fallback.ini");
    HeadlessRun r = runTool(home_, {.keys = "Enter Enter"});
    ASSERT_EQ(r.frames.size(), 3u) << r.errors;
    expectScreen(r, 1, home_, "read_warning_fallback");
    expectScreen(r, 2, home_, "main_menu_fallback");
}

TEST_F(SetupEntry, AnIllegalByteWarnsAboutEveryReport)
{
    // "#" stops the reader; every section after it is lost and reported.
    home_.configure(readFile(kShare / "etc/Qorvel.ini") + "# a comment of another syntax\n");
    // As many problems as the check command counts: each distinct line of
    // the read's log once, however often the reader passed the byte.
    unsigned long logged = 0, lines = 0;
    {
        lumenix::resetGlobals();
        lumenix::setServerHome(home_.root());
        lumenix::setConfigFile("");
        lumenix::LogCapture log;
        XcfgConfig(XCFG_INTERFACE_VERSION);
        std::set<std::string> distinct;
        std::istringstream in(log.text());
        for (std::string line; std::getline(in, line); ++lines)
            distinct.insert(line);
        logged = distinct.size();
        lumenix::resetGlobals();
    }
    ASSERT_GT(logged, 0u);
    ASSERT_GT(lines, logged) << "the fixture should report one problem more than once";
    HeadlessRun r = runTool(home_, {.keys = "Enter Enter"});
    ASSERT_EQ(r.frames.size(), 3u);
    std::string popup = r.frames[1].text();
    EXPECT_NE(popup.find("Problems reported: " + std::to_string(logged) + " "), std::string::npos) << popup;
    EXPECT_NE(popup.find("standard error"), std::string::npos) << popup;
}

TEST_F(SetupEntry, AFileWithoutScreensGetsTheVgaScreenWithoutAWarning)
{
    home_.configure("[KEYBOARD]\n    Layout = \"de_DE.xkm\";\n");
    HeadlessRun r = runTool(home_, {.keys = "Enter"});
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_NE(r.frames[1].text().find("Lumenix Setup"), std::string::npos);
    EXPECT_NE(r.frames[1].text().find("Colors: 16 colors"), std::string::npos);
    EXPECT_NE(r.frames[1].text().find("Resolutions: 640x480 "), std::string::npos);
    EXPECT_EQ(r.errors, "");
}

// --- First run -------------------------------------------------------------

TEST_F(SetupEntry, TheFirstRunTextShowsWhileTheSystemConfigurationIsMissing)
{
    // Another configuration file than /etc/Qorvel.ini changes nothing.
    HeadlessRun missing = runTool(home_, {.keys = "Enter Escape", .systemConfig = false});
    ASSERT_EQ(missing.frames.size(), 3u);
    const std::string readme = readFile(kShare / "etc/README");
    const std::string firstLine = readme.substr(0, readme.find('\n'));
    EXPECT_EQ(missing.frames[1].chars[0].substr(0, firstLine.size()), firstLine);
    EXPECT_NE(missing.frames[1].text().find("?=help RETURN=continue"), std::string::npos);
    EXPECT_NE(missing.frames[2].text().find("Lumenix Setup"), std::string::npos);

    HeadlessRun present = runTool(home_, {.keys = "Enter", .systemConfig = true});
    ASSERT_EQ(present.frames.size(), 2u);
    EXPECT_NE(present.frames[1].text().find("Lumenix Setup"), std::string::npos);
}

TEST_F(SetupEntry, AMissingReadmeIsSkipped)
{
    fs::remove(home_.path("etc/README"));
    HeadlessRun r = runTool(home_, {.keys = "Enter", .systemConfig = false});
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_NE(r.frames[1].text().find("Lumenix Setup"), std::string::npos);
}

// --- The main menu and the exit dialog ---------------------------------------

TEST_F(SetupEntry, TheMenuKeepsItsCursorAcrossTurns)
{
    // Enter on Colors opens the video page, Escape leaves it; the menu comes
    // back with the cursor on the entry it was on.
    HeadlessRun r = runTool(home_, {.keys = "Enter Down Down Enter Escape Escape Escape"});
    ASSERT_EQ(r.frames.size(), 8u);
    EXPECT_NE(r.frames[4].text().find("Video Modes"), std::string::npos);
    for (size_t i : {3u, 5u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.frames[i].cursorX, 20);
        EXPECT_EQ(r.frames[i].cursorY, 12);
        EXPECT_EQ(r.frames[i].attrs[12].substr(20, 9), "111111111");
    }
}

TEST_F(SetupEntry, EachEntryOpensItsPage)
{
    // The entry, and what its page shows: a text of its own, or for the
    // video page the column its cursor starts in.
    struct Case {
        int entry;
        const char *shows;
        int cursorX, cursorY; // -1: not looked at
    } cases[] = {
        {CFG_BOARD, "Choose the graphics board", -1, -1},
        {CFG_MONITOR, "Choose the monitor connected", -1, -1},
        {CFG_COLORS, "Video Modes", 51, 14},
        // The standard VGA board's 16 colours list 320x200 first, which
        // needs half the board's lowest clock: the cursor starts below it.
        {CFG_RESOLUTIONS, "Video Modes", 8, 15},
        {CFG_DESKTOP, "Video Modes", 30, 14},
        {CFG_VISUAL, "\u2502PseudoColor", -1, -1},
        {CFG_DPMS, "\u2502Off", -1, -1},
        {CFG_LAYOUT, "\u2502Bulgarian", -1, -1},
        {CFG_MOUSE_TYPE, "\u2502MouseSystems", -1, -1},
        {CFG_MOUSE_DEVICE, "Device file the mouse is read from", -1, -1},
        {CFG_MOUSE_BUTTONS, "\u2502Emulate 3 Buttons", -1, -1},
        {CFG_RGB, "Colour name database", -1, -1},
        {CFG_FONT, "Font path: font directories", -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(cfg_headers[c.entry]);
        const std::string down = c.entry ? " Down*" + std::to_string(c.entry) : "";
        HeadlessRun r = runTool(home_, {.keys = "Enter" + down + " Enter Escape"});
        ASSERT_GE(r.frames.size(), 3u);
        const Frame &page = r.frames[r.frames.size() - 2];
        EXPECT_NE(page.text().find(c.shows), std::string::npos) << page.text();
        if (c.cursorX >= 0) {
            EXPECT_EQ(page.cursorX, c.cursorX);
            EXPECT_EQ(page.cursorY, c.cursorY);
        }
        // Escape leaves the page: the menu is back, the cursor on the entry.
        EXPECT_NE(r.last().text().find("Lumenix Setup"), std::string::npos);
        EXPECT_EQ(r.last().cursorY, 10 + c.entry);
    }
}

TEST_F(SetupEntry, TheExitDialogOpensOnReturnAndEscapeLeavesTheMenuAsItWas)
{
    HeadlessRun r = runTool(home_, {.keys = "Enter Escape Escape Escape Enter"});
    ASSERT_EQ(r.frames.size(), 6u);
    expectScreen(r, 2, home_, "exit_dialog");
    // Escape, and Enter on "Return to Main Menu", bring the menu back
    // exactly, status line included.
    const std::string menu = screenOf(r.frames[1], home_);
    EXPECT_EQ(screenOf(r.frames[3], home_), menu);
    EXPECT_EQ(screenOf(r.frames[5], home_), menu);
    EXPECT_EQ(r.status, lumenix::kTerminalScriptEnd);
}

TEST_F(SetupEntry, ExitWithoutSavingEndsTheToolAndWritesNothing)
{
    const std::string before = readFile(home_.path("etc/Qorvel.ini"));
    HeadlessRun r = runTool(home_, {.keys = "Enter Escape Up Enter"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.last().when, "exit");
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(readFile(home_.path("etc/Qorvel.ini")), before);
}

TEST_F(SetupEntry, SaveProposesTheConfigurationFileUnlessItLiesInTheHome)
{
    lumenix_test::ScratchDir elsewhere("setup_entry_config_");
    const fs::path outside = elsewhere.path() / "Qorvel.ini";
    writeFile(outside, readFile(kShare / "etc/Qorvel.ini"));
    struct Case {
        std::string config;
        std::string proposed;
    } cases[] = {
        {"", SETUP_SYSTEM_CONFIG},
        {outside.string(), outside.string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config);
        HeadlessRun r = runTool(home_, {.keys = "Enter Escape Home Enter Escape", .config = c.config});
        ASSERT_EQ(r.frames.size(), 6u);
        EXPECT_NE(r.frames[4].text().find(c.proposed), std::string::npos) << r.frames[4].text();
        // Escape in the editor is back in the main menu.
        EXPECT_EQ(screenOf(r.frames[5], home_), screenOf(r.frames[1], home_));
    }
}

// A catalog that lacks the save texts, or no catalog at all: the tool's
// own texts ask for the path and show the changes; nothing is written
// before the user has accepted both.
TEST_F(SetupEntry, WithoutTheSaveTextsTheToolsOwnAsk)
{
    std::string catalog = readFile(home_.path("etc/Xsetup"));
    for (const char *name : {"SAVE_MENU", "SAVE_CHANGES", "SAVE_ERROR", "SAVE_CONFIRM"}) {
        const size_t at = catalog.find(std::string("@@@@") + name);
        ASSERT_NE(at, std::string::npos);
        catalog.erase(at, catalog.find("@@@@", at + 4) - at);
    }
    lumenix_test::ScratchDir elsewhere("setup_entry_config_");
    const fs::path config = elsewhere.path() / "Qorvel.ini";
    const std::string old = readFile(kShare / "etc/Qorvel.ini") + "    // a comment of its own\n";
    for (bool withCatalog : {true, false}) {
        SCOPED_TRACE(withCatalog ? "catalog without the save texts" : "no catalog");
        if (withCatalog)
            home_.write("etc/Xsetup", catalog);
        else
            fs::remove(home_.path("etc/Xsetup"));
        writeFile(config, old);
        // The path is asked for; the script ends there: nothing written.
        HeadlessRun asked = runTool(home_, {.keys = "Enter Escape Home Enter", .config = config.string()});
        EXPECT_NE(asked.last().text().find("Save the configuration to this file"), std::string::npos)
            << asked.last().text();
        EXPECT_NE(asked.last().text().find(config.string()), std::string::npos);
        EXPECT_EQ(readFile(config), old);
        // Accepted: the change list; the script ends there: nothing written.
        HeadlessRun shown = runTool(home_, {.keys = "Enter Escape Home Enter Enter", .config = config.string()});
        EXPECT_NE(shown.last().text().find("Saving replaces this file"), std::string::npos)
            << shown.last().text();
        EXPECT_NE(shown.last().text().find("comment line"), std::string::npos) << shown.last().text();
        EXPECT_EQ(readFile(config), old);
        // Both accepted: written, the old text kept beside it.
        HeadlessRun saved =
            runTool(home_, {.keys = "Enter Escape Home Enter Enter Enter", .config = config.string()});
        EXPECT_EQ(saved.status, 0) << saved.errors;
        EXPECT_NE(readFile(config).find("// Lumenix 1.2, Build 1302\n"), std::string::npos);
        EXPECT_EQ(readFile(config.string() + ".bak"), old);
        EXPECT_NE(saved.errors.find("lumenix setup: the configuration was written to " + config.string() +
                                    "; the previous version is kept in " + config.string() + ".bak\n"),
                  std::string::npos)
            << saved.errors;
    }
}

// Without a catalog the start screen says where it was looked for.
TEST_F(SetupEntry, AMissingCatalogIsNamedOnTheStartScreen)
{
    fs::remove(home_.path("etc/Xsetup"));
    HeadlessRun r = runTool(home_, {.keys = "Enter"});
    ASSERT_GE(r.frames.size(), 1u);
    expectScreen(r, 0, home_, "start_without_catalog");
}

TEST_F(SetupEntry, APathTooLongAfterTheHomeDirectoryIsRefused)
{
    // "~/" with HOME of 1020 characters makes a path past the 1023 the
    // buffers hold: SAVE_ERROR names it as expanded, and nothing is written.
    const std::string userHome = "/" + std::string(1019, 'h');
    HeadlessRun r = runTool(home_, {.keys = "Enter Escape Home Enter Backspace*40 \"~/Qorvel.ini\" Enter Enter",
                                    .userHome = userHome});
    ASSERT_GE(r.frames.size(), 3u);
    const size_t popup = r.frames.size() - 2;
    expectScreen(r, popup, home_, "save_error_long");
    EXPECT_NE(r.frames[popup].text().find("/hhhhhhhh"), std::string::npos);
    EXPECT_NE(r.last().text().find("Lumenix Setup"), std::string::npos);
}

TEST_F(SetupEntry, SavingOverAFileReadWithProblemsAsksFirst)
{
    lumenix_test::ScratchDir elsewhere("setup_entry_config_");
    const fs::path config = elsewhere.path() / "Qorvel.ini";
    const std::string text = readFile(kShare / "etc/Qorvel.ini") + "# a comment of another syntax\n";
    writeFile(config, text);
    // The warning, the menu, "Exit with save" on the proposed file itself:
    // the question; Escape goes back to the name, Escape again to the menu.
    HeadlessRun r = runTool(home_, {.keys = "Enter Enter Escape Home Enter Enter Escape Escape",
                                    .config = config.string()});
    ASSERT_EQ(r.frames.size(), 9u) << r.errors;
    // The change list carries the warning in its head.
    const std::string list = r.frames[6].text();
    EXPECT_NE(list.find("The file was read with problems"), std::string::npos) << list;
    EXPECT_NE(list.find("Saving replaces this file:"), std::string::npos) << list;
    EXPECT_NE(list.find(config.string()), std::string::npos) << list;
    EXPECT_NE(r.frames[7].text().find("Save the configuration to this file"), std::string::npos);
    EXPECT_NE(r.frames[7].text().find(config.string()), std::string::npos);
    EXPECT_NE(r.frames[8].text().find("Lumenix Setup"), std::string::npos);
    EXPECT_EQ(readFile(config), text);
}

TEST_F(SetupEntry, ExitWithSaveWritesTheFileAndEndsTheTool)
{
    // Each typed path, where the file should be, and whether it is written.
    lumenix_test::ScratchDir user("setup_entry_user_");
    struct Case {
        std::string typed;
        fs::path target;
        bool written;
    } cases[] = {
        {"~/saved.ini", user.path() / "saved.ini", true},
        {(user.path() / "plain.ini").string(), user.path() / "plain.ini", true},
        {"~/no/such/dir/x.ini", user.path() / "no/such/dir/x.ini", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        HeadlessRun r = runTool(home_, {.keys = "Enter Escape Home Enter End Backspace*40 \"" + c.typed +
                                                "\" Enter Enter",
                                        .userHome = user.path().string()});
        ASSERT_GE(r.frames.size(), 2u);
        EXPECT_EQ(fs::exists(c.target), c.written);
        if (c.written) {
            EXPECT_EQ(r.status, 0) << r.errors;
            EXPECT_EQ(r.last().when, "exit");
            const std::string saved = readFile(c.target);
            EXPECT_NE(saved.find("Board   = \"ibm/vga.xqa\";"), std::string::npos) << saved;
            EXPECT_NE(saved.find("640x480,\n        640x350;"), std::string::npos) << saved;
        } else {
            const std::string popup = r.frames[r.frames.size() - 2].text();
            EXPECT_NE(popup.find("The configuration could not be saved"), std::string::npos) << popup;
            EXPECT_NE(popup.find(c.target.string()), std::string::npos) << popup;
            EXPECT_NE(r.last().text().find("Lumenix Setup"), std::string::npos);
        }
    }
}

TEST_F(SetupEntry, TheFallbackScreenIsSavedWithTheVgaBoardAndMonitor)
{
    lumenix_test::ScratchDir user("setup_entry_user_");
    fs::create_directories(home_.path("unreadable.ini"));
    HeadlessRun r = runTool(home_, {.keys = "Enter Enter Escape Home Enter End Backspace*80 \"~/vga.ini\" Enter",
                                    .config = home_.path("unreadable.ini").string(),
                                    .userHome = user.path().string()});
    EXPECT_EQ(r.status, 0) << r.errors;
    const std::string saved = readFile(user.path() / "vga.ini");
    EXPECT_NE(saved.find("Board   = \"ibm/vga.xqa\";\n    Monitor = \"ibm/vga.vda\";\n    Depth   = 4;"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[RESOLUTIONS]\n        640x480;"), std::string::npos) << saved;
}

TEST_F(SetupEntry, AConfirmedSaveWritesOverTheFileReadWithProblems)
{
    lumenix_test::ScratchDir elsewhere("setup_entry_config_");
    const fs::path config = elsewhere.path() / "Qorvel.ini";
    writeFile(config, readFile(kShare / "etc/Qorvel.ini") + "# a comment of another syntax\n");
    HeadlessRun r = runTool(home_, {.keys = "Enter Enter Escape Home Enter Enter Enter",
                                    .config = config.string()});
    EXPECT_EQ(r.status, 0) << r.errors;
    const std::string saved = readFile(config);
    EXPECT_EQ(saved.find('#'), std::string::npos);
    EXPECT_NE(saved.find("[SCREEN]"), std::string::npos);
}

// --- What a save changes, before it changes it ----------------------------

// Keys from the start screen to the change list of a save to path: the
// proposed name erased, path typed and accepted.
// pages: keys for the main menu before that.
std::string saveTo(const std::string &path, bool readWarning = false, const std::string &pages = "")
{
    return std::string(readWarning ? "Enter " : "") + "Enter " + (pages.empty() ? "" : pages + " ") +
           "Escape Home Enter End Backspace*40 \"" + path + "\" Enter";
}

// A configuration that differs from the one the tool holds in many ways.
const char *const kOtherConfiguration = "[FONTPATH]\n    \"/fonts/a\", \"/fonts/b\";\n[RGBPATH]\n    \"/rgb\";\n"
                                        "[SETTINGS]\n    SnfFormat = SUN;\n    NoBanner = YES;\n"
                                        "    FileLimit = 64;\n    Frobnicate = 2;\n"
                                        "[KEYBOARD]\n    Layout = \"de_DE.xkm\";\n    HotKeyExit = NO;\n"
                                        "[MOUSE]\n    Device = \"/dev/psaux\";\n    Protocol = MouseSystems;\n    BaudRate = 2400;\n"
                                        "[SCREEN]\n    Board = \"s3/trio.xqa\";\n    Monitor = \"nec/4fg.vda\";\n"
                                        "    Depth = 8;\n    Visual = PseudoColor;\n    Desktop = 1024x768;\n"
                                        "    EnergyStar = NO;\n    SoftwareCursor = YES;\n    FontCache = NO;\n"
                                        "    [RESOLUTIONS]\n        1024x768, 800x600;\n"
                                        "[SCREEN]\n    Depth = 16;\n    [RESOLUTIONS]\n        800x600;\n";

TEST_F(SetupEntry, TheChangeListShowsWhatTheSaveChanges)
{
    // The bundled configuration, with a key and a section the tool does not
    // write: power saving turned off and three-button emulation on, then
    // saved to a copy of itself.
    const std::string text = readFile(kShare / "etc/Qorvel.ini");
    home_.write("conf/Qorvel.ini", text + "[EXTRAS]\n    Colour = Blue;\n");
    const std::string target = home_.path("conf/Qorvel.ini").string();
    const std::string pages = "Down*6 Enter Home Enter Down*4 Enter Down Enter";
    HeadlessRun r = runTool(home_, {.keys = saveTo(target, false, pages), .config = target});
    EXPECT_EQ(r.status, lumenix::kTerminalScriptEnd);
    expectScreen(r, r.frames.size() - 1, home_, "changes");

    // Enter writes; the old text is kept, and the line after the terminal
    // says so.
    HeadlessRun saved = runTool(home_, {.keys = saveTo(target, false, pages) + " Enter", .config = target});
    EXPECT_EQ(saved.status, 0) << saved.errors;
    EXPECT_EQ(readFile(target + ".bak"), text + "[EXTRAS]\n    Colour = Blue;\n");
    EXPECT_EQ(saved.errors, "lumenix setup: the configuration was written to " + target +
                                "; the previous version is kept in " + target + ".bak\n");

    // Saved again: nothing changes, Enter leaves and writes nothing.
    const std::string written = readFile(target);
    HeadlessRun none = runTool(home_, {.keys = saveTo(target) + " Enter", .config = target});
    EXPECT_EQ(none.status, 0) << none.errors;
    expectScreen(none, none.frames.size() - 2, home_, "changes_none");
    EXPECT_EQ(readFile(target), written);
    EXPECT_EQ(readFile(target + ".bak"), text + "[EXTRAS]\n    Colour = Blue;\n");
    EXPECT_EQ(none.errors, "lumenix setup: nothing was written\n");
}

TEST_F(SetupEntry, ALongChangeListScrollsAndEscapeGoesBack)
{
    home_.write("other.ini", kOtherConfiguration);
    const std::string target = home_.path("other.ini").string();
    HeadlessRun r = runTool(home_, {.keys = saveTo(target) + " End PageUp Down Escape Escape"});
    ASSERT_GE(r.frames.size(), 6u);
    const size_t list = r.frames.size() - 6;
    expectScreen(r, list, home_, "changes_long");
    expectScreen(r, list + 1, home_, "changes_long_end");
    // PgUp moves a page less one line; Down one line.
    EXPECT_NE(screenOf(r.frames[list + 2], home_), screenOf(r.frames[list + 1], home_));
    EXPECT_NE(screenOf(r.frames[list + 3], home_), screenOf(r.frames[list + 2], home_));
    // Escape: the path editor again, on the typed name; nothing written.
    EXPECT_NE(r.frames[list + 4].text().find("Save the configuration to this file"), std::string::npos);
    EXPECT_EQ(readFile(home_.path("other.ini")), kOtherConfiguration);
    EXPECT_NE(r.last().text().find("Lumenix Setup"), std::string::npos);
}

// A file that does not read as a configuration is named so in the list.
TEST_F(SetupEntry, AFileThatIsNoConfigurationIsNamed)
{
    home_.write("notes.txt", "my notes\nnot a configuration\n");
    HeadlessRun r = runTool(home_, {.keys = saveTo(home_.path("notes.txt").string())});
    const std::string list = r.frames.at(r.frames.size() - 1).text();
    EXPECT_NE(list.find("This file is no configuration file"), std::string::npos) << list;
    EXPECT_EQ(readFile(home_.path("notes.txt")), "my notes\nnot a configuration\n");
}

// A relative name is taken under the server home: the full name is shown
// before a new file is made there.
TEST_F(SetupEntry, ARelativeNameIsShownExpandedFirst)
{
    HeadlessRun r = runTool(home_, {.keys = saveTo("saved.ini") + " Escape Escape"});
    const std::string popup = r.frames.at(r.frames.size() - 3).text();
    EXPECT_NE(popup.find("A new file will be written"), std::string::npos) << popup;
    EXPECT_NE(popup.find(home_.path("saved.ini").string()), std::string::npos) << popup;
    EXPECT_FALSE(fs::exists(home_.path("saved.ini")));
    HeadlessRun w = runTool(home_, {.keys = saveTo("saved.ini") + " Enter"});
    EXPECT_EQ(w.status, 0) << w.errors;
    EXPECT_TRUE(fs::exists(home_.path("saved.ini")));
    EXPECT_EQ(w.errors, "lumenix setup: the configuration was written to " + home_.path("saved.ini").string() +
                            "; no previous version was kept\n");
}

// --- Nothing the user set is lost ----------------------------------------

// Three screens, the second naming a board that is not there: the reader
// stops at it; the save writes the first from its record and the second
// and third back as they were read.
TEST_F(SetupEntry, ScreensAfterOneThatFailedAreWrittenBack)
{
    const std::string second = "[SCREEN]\n    Board = \"none/missing.xqa\";\n    Monitor = \"ibm/vga.vda\";\n"
                               "    Depth = 4;\n    [RESOLUTIONS]\n        640x480;\n";
    const std::string third = "// the third screen\n[SCREEN]\n    Board = \"ibm/vga.xqa\";\n"
                              "    Monitor = \"ibm/vga.vda\";\n    Depth = 4;\n    [RESOLUTIONS]\n"
                              "        640x350;\n";
    home_.write("three.ini", readFile(kShare / "etc/Qorvel.ini") + "\n" + second + third);
    const std::string target = home_.path("three.ini").string();
    HeadlessRun r = runTool(home_, {.keys = saveTo(target, true) + " Enter", .config = target});
    EXPECT_EQ(r.status, 0) << r.errors;
    const std::string saved = readFile(target);
    size_t screens = 0;
    for (size_t at = 0; (at = saved.find("[SCREEN]", at)) != std::string::npos; ++at)
        ++screens;
    EXPECT_EQ(screens, 3u) << saved;
    // As they stood, comments included, in their order.
    const size_t at = saved.find(second);
    EXPECT_NE(at, std::string::npos) << saved;
    EXPECT_NE(saved.find(third, at), std::string::npos) << saved;
    // The first screen from its record.
    EXPECT_NE(saved.find("    Board   = \"ibm/vga.xqa\";\n    Monitor = \"ibm/vga.vda\";\n    Depth   = 4;"),
              std::string::npos);
}

// Untouched values stay as read: on an SCO host the ISC font format read
// stays ISC; the font path and colour database keep the file's own
// (relative) elements, which the reader expanded.
TEST_F(SetupEntry, UntouchedValuesStayAsRead)
{
    const std::string text = readFile(kShare / "etc/Qorvel.ini");
    home_.write("sco.ini", text);
    const std::string target = home_.path("sco.ini").string();
    HeadlessRun r = runTool(home_, {.keys = saveTo(target) + " Enter", .config = target, .os = "SCO"});
    EXPECT_EQ(r.status, 0) << r.errors;
    const std::string saved = readFile(target);
    EXPECT_NE(saved.find("    SnfFormat = ISC;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[FONTPATH]\n    \"fonts/misc\";\n\n[RGBPATH]\n    \"etc/Xrgb\";\n"), std::string::npos)
        << saved;
    // A font path the user edited is written as edited.
    HeadlessRun edited = runTool(home_, {.keys = saveTo(target, false, "End Enter End \"/\" Enter") + " Enter",
                                         .config = target, .os = "SCO"});
    EXPECT_EQ(edited.status, 0) << edited.errors;
    EXPECT_NE(readFile(target).find("[FONTPATH]\n    \"" + home_.root() + "/fonts/misc//\";"), std::string::npos)
        << readFile(target);
}

// --- Paths compared as files ---------------------------------------------

TEST(SetupPaths, UnderComparesResolvedComponents)
{
    lumenix_test::ScratchDir dir("setup_paths_");
    fs::create_directories(dir.path() / "lumenix/etc");
    fs::create_directories(dir.path() / "lumenix-old/etc");
    fs::create_directory_symlink(dir.path() / "lumenix", dir.path() / "link");
    const std::string root = dir.path().string();
    const struct {
        std::string path, directory;
        bool under;
    } cases[] = {
        {root + "/lumenix/etc/Qorvel.ini", root + "/lumenix", true},
        {root + "/lumenix-old/etc/Qorvel.ini", root + "/lumenix", false},
        {root + "/link/etc/Qorvel.ini", root + "/lumenix", true},
        {root + "/lumenix/etc/Qorvel.ini", root + "/link/", true},
        {root + "/lumenix/../lumenix-old/x", root + "/lumenix", false},
        {root + "/lumenix", root + "/lumenix", true},
        {"/etc/Qorvel.ini", root + "/lumenix", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " in " + c.directory);
        EXPECT_EQ(sunder(c.path, c.directory), c.under);
    }
}

// The home given through a symbolic link (the build tree's is one): its
// bundled configuration is still never proposed.
TEST_F(SetupEntry, ASymlinkedHomeStillProposesTheSystemFile)
{
    lumenix_test::ScratchDir links("setup_entry_link_");
    const fs::path link = links.path() / "home";
    fs::create_directory_symlink(home_.root(), link);
    HeadlessRun viaLink = lumenix_test::runHeadless({80, 25, "", "", ""}, [&] {
        lumenix::setServerHome(link.string());
        lumenix::setConfigFile(home_.path("etc/Qorvel.ini").string());
        report("%s\n", sproposedpath().c_str());
    });
    EXPECT_EQ(viaLink.report, std::string(SETUP_SYSTEM_CONFIG) + "\n");
}

TEST_F(SetupEntry, HomeUnsetMakesTheTildePathOneFromTheRoot)
{
    HeadlessRun r = runTool(home_, {.keys = "Enter Escape Home Enter Backspace*40 \"~/no/such/dir/x.ini\" Enter Enter",
                                    .userHome = ""});
    ASSERT_GE(r.frames.size(), 3u);
    const std::string popup = r.frames[r.frames.size() - 2].text();
    EXPECT_NE(popup.find("│   /no/such/dir/x.ini "), std::string::npos) << popup;
    EXPECT_FALSE(fs::exists("/no/such/dir/x.ini"));
}

} // namespace
