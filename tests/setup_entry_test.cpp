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
#include <sstream>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "golden.h"
#include "headless.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "lumenix/terminal_layer.h"
#include "scratch_dir.h"
#include "setup/setup.h"

namespace fs = std::filesystem;

namespace {

using lumenix_test::Frame;
using lumenix_test::HeadlessRun;
using lumenix_test::report;

const fs::path kShare = LUMENIX_SOURCE_DIR "/share";
const fs::path kData = LUMENIX_SOURCE_DIR "/tests/data/setup_entry";

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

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
    HeadlessRun r = lumenix_test::runHeadless({80, 25, run.keys, catalog, ""}, [&] {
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
    // As many problems as the configuration's read logs lines.
    unsigned long logged = 0;
    {
        lumenix::resetGlobals();
        lumenix::setServerHome(home_.root());
        lumenix::setConfigFile("");
        lumenix::LogCapture log;
        XcfgConfig(XCFG_INTERFACE_VERSION);
        logged = static_cast<unsigned long>(std::count(log.text().begin(), log.text().end(), '\n'));
        lumenix::resetGlobals();
    }
    ASSERT_GT(logged, 0u);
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
        {CFG_RESOLUTIONS, "Video Modes", 8, 14},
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

TEST_F(SetupEntry, WithoutTheSaveTextTheProposedFileIsSaved)
{
    // A catalog that lacks SAVE_MENU: there is nothing to ask with.
    std::string catalog = readFile(home_.path("etc/Xsetup"));
    const size_t at = catalog.find("@@@@SAVE_MENU");
    ASSERT_NE(at, std::string::npos);
    catalog.erase(at, catalog.find("@@@@", at + 4) - at);
    home_.write("etc/Xsetup", catalog);
    lumenix_test::ScratchDir elsewhere("setup_entry_config_");
    const fs::path config = elsewhere.path() / "Qorvel.ini";
    writeFile(config, readFile(kShare / "etc/Qorvel.ini"));
    HeadlessRun r = runTool(home_, {.keys = "Enter Escape Home Enter", .config = config.string()});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(readFile(config).find("// Lumenix 1.2, Build 1302\n"), std::string::npos);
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
    expectScreen(r, 6, home_, "save_confirm");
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
