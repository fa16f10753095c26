// What the host's dump commands print, compared whole with golden files:
// lumenix check, vdif dump and board on the bundled home and on fixtures,
// so that no line of their output changes unseen. What depends on the
// machine is normalised here, not left out: paths of the server home, the
// sources and the scratch directory become <home>, <source> and <scratch>,
// and the value of the mail program and operating system lines becomes
// <mail program> and <os>.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file_text.h"
#include "golden.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace {

using lumenix_test::readFile;
using lumenix_test::runCaught;
using lumenix_test::shellQuote;
using Output = lumenix_test::CaughtRun;

const std::string kSource = LUMENIX_SOURCE_DIR;
const std::string kData = kSource + "/tests/data";
const std::string kBundledHome = LUMENIX_BINARY_DIR "/share";

// Runs build/lumenix with the arguments (a shell word list), its output and
// log caught apart.
Output lumenix(const std::string &args, const std::string &scratch)
{
    return runCaught(shellQuote(LUMENIX_BINARY_DIR "/lumenix") + " " + args + " </dev/null", scratch);
}

// The lines that depend on the machine, made the same everywhere. paths
// pairs each path with its placeholder; a longer path is replaced before
// one that is a prefix of it.
std::string normalised(const std::string &text, std::vector<std::pair<std::string, std::string>> paths)
{
    std::sort(paths.begin(), paths.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    static const std::pair<const char *, const char *> kValues[] = {
        {"Mail program:", "<mail program>"},
        {"Operating system:", "<os>"},
    };
    std::string result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (const auto &[path, placeholder] : paths)
            for (size_t at; !path.empty() && (at = line.find(path)) != std::string::npos;)
                line.replace(at, path.size(), placeholder);
        for (const auto &[label, placeholder] : kValues)
            if (line.rfind(label, 0) == 0) {
                const size_t value = line.find_first_not_of(' ', std::string(label).size());
                line = line.substr(0, value) + placeholder;
            }
        result += line;
        if (!lines.eof())
            result += '\n';
    }
    return result;
}

struct Case {
    const char *golden;  // tests/data/<golden>.out and .err
    std::string args;    // <scratch> stands for the scratch directory
    std::string home;    // the server home the output names
    int status;
    std::string prepare; // lumenix arguments run first, or ""
};

std::string withScratch(std::string args, const std::string &scratch)
{
    for (size_t at; (at = args.find("<scratch>")) != std::string::npos;)
        args.replace(at, 9, scratch);
    return args;
}

TEST(CommandGolden, DumpsOfTheBundledHomeAndFixtures)
{
    const std::string cli = kData + "/lumenix_cli";
    const std::string explain = kData + "/check_explain";
    const std::string screen = kData + "/screen";
    const std::string xorg = kData + "/xorg";
    const Case cases[] = {
        // lumenix check as an administrator runs it first, on the bundled
        // home; on another home; with problems; without a timing for a mode.
        {"golden/check_bundled", "check", kBundledHome, 0, ""},
        {"golden/check_cli_home", "--home " + shellQuote(cli + "/home") + " check", cli + "/home", 0, ""},
        {"golden/check_bad", "--config " + shellQuote(cli + "/bad.ini") + " check", kBundledHome, 1, ""},
        {"golden/check_no_config", "--config /nonexistent/Qorvel.ini check", kBundledHome, 1, ""},
        {"check_explain/check", "--home " + shellQuote(explain) + " check", explain, 1, ""},
        // Typos in every kind of name, each with what was meant, and the
        // same passed as warnings.
        {"golden/check_names", "--config " + shellQuote(kData + "/check_names/names.ini") + " check",
         kBundledHome, 1, ""},
        {"golden/check_names_lenient",
         "--config " + shellQuote(kData + "/check_names/names.ini") + " check --lenient", kBundledHome, 1,
         ""},
        // Monitor descriptions: text ones as converted, a binary one as loaded.
        {"golden/vdif_vga", "vdif dump " + shellQuote(kSource + "/share/monitors/ibm/vga.vda"),
         kBundledHome, 0, ""},
        {"golden/vdif_multi", "vdif dump " + shellQuote(screen + "/monitors/test/multi.vda"),
         kBundledHome, 0, ""},
        {"golden/vdif_interlaced", "vdif dump " + shellQuote(screen + "/monitors/test/interlaced.vda"),
         kBundledHome, 0, ""},
        {"golden/vdif_explain", "vdif dump " + shellQuote(explain + "/monitors/test/explain.vda"),
         kBundledHome, 0, ""},
        {"golden/vdif_compiled", "vdif dump <scratch>/multi.vdb", kBundledHome, 0,
         "vdif compile " + shellQuote(screen + "/monitors/test/multi.vda") + " <scratch>/multi.vdb"},
        // Boards: fixed clocks, programmable clocks, several visuals.
        {"golden/board_vga", "board " + shellQuote(kSource + "/share/boards/ibm/vga.xqa"), kBundledHome,
         0, ""},
        {"golden/board_svga", "board " + shellQuote(screen + "/boards/test/svga.xqa"), kBundledHome, 0,
         ""},
        {"golden/board_mono", "board " + shellQuote(screen + "/boards/test/mono.xqa"), kBundledHome, 0,
         ""},
        {"golden/board_table", "board " + shellQuote(explain + "/boards/test/table.xqa"), kBundledHome,
         0, ""},
        // The configuration as X.Org's: the bundled one; one with every
        // setting X.Org has a place for; another driver; a driver name
        // that cannot be written; a misspelt key.
        {"golden/xorg_conf_bundled", "xorg-conf", kBundledHome, 0, ""},
        {"golden/xorg_conf_every_setting", "--home " + shellQuote(xorg) + " xorg-conf", xorg, 0, ""},
        {"golden/xorg_conf_modesetting",
         "--home " + shellQuote(xorg) + " --config " + shellQuote(xorg + "/uhd.ini") + " xorg-conf --driver modesetting",
         xorg, 0, ""},
        {"golden/xorg_conf_bad_driver", "xorg-conf --driver 'dummy\" Option'", kBundledHome, 2, ""},
        // A name the reader does not know stops check, not the server.
        {"golden/xorg_conf_unknown_name",
         "--home " + shellQuote(xorg) + " --config " + shellQuote(kData + "/check_names/xorg-unknown-name.ini") + " xorg-conf",
         xorg, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        lumenix_test::ScratchDir scratch("command_golden_");
        ASSERT_FALSE(scratch.path().empty());
        const std::string dir = scratch.path().string();
        if (!c.prepare.empty()) {
            ASSERT_EQ(lumenix(withScratch(c.prepare, dir), dir).status, 0);
        }
        const Output r = lumenix(withScratch(c.args, dir), dir);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::vector<std::pair<std::string, std::string>> paths = {
            {c.home, "<home>"}, {kSource, "<source>"}, {dir, "<scratch>"}};
        lumenix_test::expectGoldenText(normalised(r.out, paths), std::string(c.golden) + ".out");
        lumenix_test::expectGoldenText(normalised(r.err, paths), std::string(c.golden) + ".err");
    }
}

// A configuration with problems starts no X server and writes no X.Org
// file: both commands print exactly what lumenix check prints (output and
// log in their order), then one line of their own, and exit 1.
TEST(CommandGolden, BrokenConfigurationsGiveChecksReport)
{
    const std::string xorg = kData + "/xorg";
    struct Refusal {
        const char *config;
        const char *command;
        const char *last;
    };
    const Refusal refusals[] = {
        {"nonexistent.ini", "xserver",
         "lumenix: xserver: the configuration has problems (lumenix check shows them above); no X "
         "server was started\n"},
        {"no-monitor.ini", "xserver -- true",
         "lumenix: xserver: the configuration has problems (lumenix check shows them above); no X "
         "server was started\n"},
        {"no-timing.ini", "xserver",
         "lumenix: xserver: the configuration has problems (lumenix check shows them above); no X "
         "server was started\n"},
        {"no-timing.ini", "xorg-conf -o <scratch>/xorg.conf",
         "lumenix: xorg-conf: the configuration has problems (lumenix check shows them above); "
         "nothing was written\n"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(std::string(r.config) + " " + r.command);
        lumenix_test::ScratchDir scratch("command_refusal_");
        ASSERT_FALSE(scratch.path().empty());
        const std::string dir = scratch.path().string();
        const std::string options = "--home " + shellQuote(xorg) + " --config " + shellQuote(xorg + "/" + r.config);
        const std::string report = dir + "/report";
        const int raw = std::system((shellQuote(LUMENIX_BINARY_DIR "/lumenix") + " " + options + " check >" +
                                     shellQuote(report) + " 2>&1 </dev/null")
                                        .c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
        const Output o = lumenix(options + " " + withScratch(r.command, dir), dir);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, readFile(report) + r.last);
        EXPECT_FALSE(std::filesystem::exists(dir + "/xorg.conf"));
    }
}

// -o writes what standard output would show, through the safe replace:
// an old file is replaced whole, and a file that cannot be written is left
// as it was.
TEST(CommandGolden, XorgConfWritesTheFile)
{
    const std::string xorg = kData + "/xorg";
    lumenix_test::ScratchDir scratch("command_xorg_conf_");
    ASSERT_FALSE(scratch.path().empty());
    const std::string dir = scratch.path().string();
    const std::string home = "--home " + shellQuote(xorg) + " ";
    const Output shown = lumenix(home + "xorg-conf", dir);
    ASSERT_EQ(shown.status, 0);
    std::ofstream(dir + "/xorg.conf") << "an old file, longer than nothing\n";
    const Output written = lumenix(home + "xorg-conf -o " + shellQuote(dir + "/xorg.conf"), dir);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(readFile(dir + "/xorg.conf"), shown.out);
    EXPECT_NE(written.err.find("lumenix: wrote " + dir + "/xorg.conf\n"), std::string::npos) << written.err;

    const Output refused = lumenix(home + "xorg-conf -o " + shellQuote(dir + "/missing/xorg.conf"), dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot write " + dir + "/missing/xorg.conf"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

} // namespace
