// lumenix check as an administrator meets it: typos named with what was
// meant, files that are no configuration refused, and the conventions of a
// Unix tool (--version, help within 80 columns, "-" for standard input,
// exit codes). The reading of FIFOs, devices and directories is bounded for
// every command that reads a file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace {

using lumenix_test::readFile;
using lumenix_test::runCaught;
using lumenix_test::shellQuote;
using lumenix_test::writeFile;
using Result = lumenix_test::CaughtRun;

const std::string kLumenix = LUMENIX_BINARY_DIR "/lumenix";
const std::string kSource = LUMENIX_SOURCE_DIR;
const std::string kBundled = kSource + "/share";

// Runs "lumenix ARGS" under a time limit, standard input from input (a
// shell redirection or pipe stage; /dev/null when empty), output and errors
// caught apart. A command that blocks is killed and gives status 124.
Result lumenix(const std::string &args, const std::string &dir, const std::string &input = "")
{
    const std::string in = input.empty() ? " </dev/null" : " " + input;
    return runCaught("timeout 20 " + shellQuote(kLumenix) + " " + args + in, dir);
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

#define EXPECT_CONTAINS(text, part) \
    EXPECT_TRUE(contains(text, part)) << "missing: " << (part) << "\nin:\n" << (text)

// A clean configuration of the bundled home after extra, which begins on
// line 1.
std::string configuration(const std::string &extra)
{
    return extra + "\n[SCREEN]\nDepth = 4;\n[RESOLUTIONS] 640x480;\n";
}

class CheckCommand : public testing::Test {
protected:
    lumenix_test::ScratchDir scratch{"check_command_"};
    std::string dir() const { return scratch.path().string(); }
    std::string file(const std::string &name) const { return dir() + "/" + name; }
};

// Misspelt names, at least one in every section: each is named with its
// line and section and, where it is a near miss, with the name meant. An
// unknown name fails check; --lenient passes it as a warning, while what
// the reader itself reports fails either way.
TEST_F(CheckCommand, MisspeltNamesAreNamedWithTheirSuggestion)
{
    struct Case {
        const char *what;
        std::string extra; // added to a clean configuration, from line 3 on
        std::string shown; // after "[file:line] "
        int line;
        int status;        // without --lenient
        int lenientStatus;
    } cases[] = {
        {"[FONTPATH]", "[FONTPAHT]\n\"fonts/misc\"\n",
         "unknown section \"[FONTPAHT]\"; did you mean \"[FONTPATH]\"?", 1, 1, 0},
        {"[RGBPATH]", "[RGBPTH]\n\"etc/Xrgb\";\n",
         "unknown section \"[RGBPTH]\"; did you mean \"[RGBPATH]\"?", 1, 1, 0},
        {"[CONNECTION]", "[CONNECTION]\nConnBufSise = 4096;\n",
         "unknown key \"ConnBufSise\" in [CONNECTION]; did you mean \"ConnBufSize\"?", 2, 1, 0},
        {"[SETTINGS]", "[SETTINGS]\nSnfFromat = ISC;\n",
         "unknown key \"SnfFromat\" in [SETTINGS]; did you mean \"SnfFormat\"?", 2, 1, 0},
        {"[XQUEUE] takes the mouse's keys too", "[XQUEUE]\nProtocl = PS/2;\n",
         "unknown key \"Protocl\" in [XQUEUE]; did you mean \"Protocol\"?", 2, 1, 0},
        {"[KEYBOARD], two letters swapped", "[KEYBOARD]\nLayuot = \"de_DE.xkm\";\n",
         "unknown key \"Layuot\" in [KEYBOARD]; did you mean \"Layout\"?", 2, 1, 0},
        {"a letter too many", "[KEYBOARD]\nHotKeyExitt = no;\n",
         "unknown key \"HotKeyExitt\" in [KEYBOARD]; did you mean \"HotKeyExit\"?", 2, 1, 0},
        {"[MOUSE] section", "[MOUSSE]\nDevice = \"/dev/ttyS0\";\n",
         "unknown section \"[MOUSSE]\"; did you mean \"[MOUSE]\"?", 1, 1, 0},
        {"[TABLET]", "[TABLET]\nLinesPerInche = 500;\n",
         "unknown key \"LinesPerInche\" in [TABLET]; did you mean \"LinesPerInch\"?", 2, 1, 0},
        {"[TOUCHSCREEN]", "[TOUCHSCREEN]\nOrigenX = 10;\n",
         "unknown key \"OrigenX\" in [TOUCHSCREEN]; did you mean \"OriginX\"?", 2, 1, 0},
        {"[SCREEN]", "[SCREEN]\nDeptth = 4;\n[RESOLUTIONS] 640x480;\n",
         "unknown key \"Deptth\" in [SCREEN]; did you mean \"Depth\"?", 2, 1, 0},
        {"a key of another section is not near", "[MOUSE]\nLayout = \"de_DE.xkm\";\n",
         "unknown key \"Layout\" in [MOUSE]\n", 2, 1, 0},
        {"a name near none", "[MOUSE]\nColour = red;\n", "unknown key \"Colour\" in [MOUSE]\n",
         2, 1, 0},
        {"[RESOLUTIONS]: the reader misses the list too",
         "[SCREEN]\nDepth = 4;\n[RESOLUTION] 640x480;\n",
         "unknown section \"[RESOLUTION]\"; did you mean \"[RESOLUTIONS]\"?", 3, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ini = file("typo.ini");
        writeFile(ini, configuration(c.extra));
        const std::string prefix = "[" + ini + ":" + std::to_string(c.line) + "] ";
        Result r = lumenix("--config " + shellQuote(ini) + " check", dir());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_CONTAINS(r.err, prefix + c.shown);
        r = lumenix("--config " + shellQuote(ini) + " check --lenient", dir());
        EXPECT_EQ(r.status, c.lenientStatus) << r.err;
        EXPECT_CONTAINS(r.err, prefix + "warning: " + c.shown);
    }
}

// A word outside a key's list is the reader's own report; check adds the
// key, its section, the words it takes, what the reader made of it and the
// word meant.
TEST_F(CheckCommand, RefusedWordsAreExplained)
{
    const std::string ini = file("words.ini");
    writeFile(ini, configuration("[MOUSE]\nProtocol = Mikrosoft;\nChordMiddle = yess;\n"));
    Result r = lumenix("--config " + shellQuote(ini) + " check --lenient", dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "[" + ini + ":2] Invalid value\n"
                     "  Protocol in [MOUSE] takes Microsoft, MouseMan, MouseSystems, Logitech, "
                     "BusMouse or PS/2; \"Mikrosoft\" is read as PS/2; did you mean \"Microsoft\"?\n"
                     "[" + ini + ":3] Invalid value\n"
                     "  ChordMiddle in [MOUSE] takes No, False, Yes or True; \"yess\" is read as "
                     "Yes; did you mean \"Yes\"?\n");
}

// The bundled configuration and every configuration among the fixtures
// hold no name the reader does not know (but the typos' own fixture).
TEST_F(CheckCommand, BundledAndFixtureConfigurationsHaveNoUnknownNames)
{
    std::vector<std::string> configs = {kBundled + "/etc/Qorvel.ini"};
    const std::string list = file("list");
    std::system(("find " + shellQuote(kSource + "/tests/data") + " -name Qorvel.ini -o -name '*.ini' >" +
                 shellQuote(list))
                    .c_str());
    std::istringstream found(readFile(list));
    for (std::string path; std::getline(found, path);)
        if (!contains(path, "/check_names/"))
            configs.push_back(path);
    ASSERT_GT(configs.size(), 5u);
    for (const std::string &config : configs) {
        SCOPED_TRACE(config);
        const Result r = lumenix("--config " + shellQuote(config) + " check", dir());
        EXPECT_FALSE(contains(r.err, "] unknown ")) << r.err;
    }
    const Result bundled = lumenix("check", dir());
    EXPECT_EQ(bundled.status, 0) << bundled.err;
    EXPECT_EQ(bundled.err, "");
}

// What is no configuration is a problem, and check never waits on a file:
// a FIFO or a device is refused for its type before anything is read, and
// so is a file past the size limit.
TEST_F(CheckCommand, WhatIsNoConfigurationIsAProblem)
{
    ASSERT_EQ(mkfifo(file("fifo.ini").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(file("adir.ini").c_str(), 0700), 0);
    ASSERT_EQ(symlink("loop.ini", file("loop.ini").c_str()), 0);
    ASSERT_EQ(truncate((writeFile(file("big.ini"), ""), file("big.ini")).c_str(), (1 << 20) + 1), 0);
    writeFile(file("empty.ini"), "");
    writeFile(file("prose.ini"), "This is a letter, not a configuration\n");
    writeFile(file("nul.ini"), configuration("[KEYBOARD]\n") + std::string(3, '\0'));
    writeFile(file("cut.ini"),
              "[KEYBOARD]\nLayout = \"de" + std::string(1, '\0') + "DE.xkm\";\n[SCREEN]\n"
              "[RESOLUTIONS] 640x480;\n");
    writeFile(file("noscreen.ini"), "[KEYBOARD]\nLayout = \"de_DE.xkm\";\n");
    writeFile(file("twice.ini"), configuration("[SETTINGS]\nSnfFormat = SUN;\n[SETTINGS]\n"));
    struct Case {
        std::string file;
        std::string shown; // on standard error
    } cases[] = {
        {"fifo.ini", "  " + file("fifo.ini") + ": a FIFO, not a regular file\n"},
        {"adir.ini", "  " + file("adir.ini") + ": a directory, not a regular file\n"},
        {"loop.ini", "  " + file("loop.ini") + ": Too many levels of symbolic links\n"},
        {"big.ini", "  " + file("big.ini") +
                        ": 1048577 bytes, larger than 1 MiB, the limit for a configuration\n"},
        {"empty.ini", "[" + file("empty.ini") + "] no section at all: this is no configuration\n"},
        {"prose.ini", "[" + file("prose.ini") +
                          ":1] text before the first section belongs to none and is not read\n"},
        {"nul.ini", ":6] 3 NUL bytes, the first here: a configuration is text\n"},
        {"cut.ini", "[" + file("cut.ini") + ":2] 1 NUL byte, the first here: a configuration is text\n"},
        {"noscreen.ini", "[" + file("noscreen.ini") + "] no [SCREEN] section: the server would have no screen\n"},
        {"twice.ini", "[" + file("twice.ini") +
                          ":3] second [SETTINGS] section is not read: only the first, on line 1, counts\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = lumenix("--config " + shellQuote(file(c.file)) + " check", dir());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_CONTAINS(r.err, c.shown);
        EXPECT_CONTAINS(r.out, "Configuration has problems.\n");
    }
    // A zeroed file does not pass a "check ||" guard.
    ASSERT_EQ(truncate((writeFile(file("zero.ini"), ""), file("zero.ini")).c_str(), 4096), 0);
    EXPECT_EQ(lumenix("--config " + shellQuote(file("zero.ini")) + " check", dir()).status, 1);
}

// The reader's rule holds for the files the configuration names too: a
// monitor that is a FIFO is refused at once, not waited on.
TEST_F(CheckCommand, FilesTheConfigurationNamesAreReadUnderTheSameRule)
{
    ASSERT_EQ(mkfifo(file("monitor.vda").c_str(), 0600), 0);
    const std::string ini = file("fifo-monitor.ini");
    writeFile(ini, "[SCREEN]\nMonitor = \"" + file("monitor.vda") + "\";\nDepth = 4;\n"
                   "[RESOLUTIONS] 640x480;\n");
    const Result r = lumenix("--config " + shellQuote(ini) + " check", dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_CONTAINS(r.err, "Failed to open VDIF file \"" + file("monitor.vda") + "\".\n  " +
                               file("monitor.vda") + ": a FIFO, not a regular file\n");
}

// Every command that reads a FILE refuses what is no regular file, naming
// its kind, and never blocks or grows without bound.
TEST_F(CheckCommand, CommandsRefuseWhatIsNoRegularFile)
{
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string args;
        std::string err;
    } cases[] = {
        {"vdif dump /dev/zero", "lumenix: vdif: /dev/zero: a character device, not a regular file\n"},
        {"vdif dump " + file("fifo"), "lumenix: vdif: " + file("fifo") + ": a FIFO, not a regular file\n"},
        {"vdif compile " + file("fifo") + " " + file("out.vdb"),
         "lumenix: vdif: " + file("fifo") + ": a FIFO, not a regular file\n"},
        {"vdif dump " + dir(), "lumenix: vdif: " + dir() + ": a directory, not a regular file\n"},
        {"vdif from-edid /dev/urandom",
         "lumenix: vdif: cannot read /dev/urandom: a character device, not a regular file\n"},
        {"vdif from-edid " + file("fifo"),
         "lumenix: vdif: cannot read " + file("fifo") + ": a FIFO, not a regular file\n"},
        {"board " + file("fifo"), "lumenix: board: " + file("fifo") + ": a FIFO, not a regular file\n"},
        {"board " + dir(), "lumenix: board: " + dir() + ": a directory, not a regular file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = lumenix(c.args, dir());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// "-" reads standard input wherever a FILE is read: what it prints is what
// the file gives, standard input named in place of the path.
TEST_F(CheckCommand, DashReadsStandardInput)
{
    const std::string vga = kSource + "/share/monitors/ibm/vga.vda";
    const std::string board = kSource + "/share/boards/ibm/vga.xqa";
    const std::string edid = kSource + "/tests/data/edid/ed_acer-xv273k-dp1.bin.txt";
    struct Case {
        std::string piped, fromFile; // the same command on standard input and on the file
        std::string input;
        std::string name;            // how the file is named in the output
    } cases[] = {
        {"vdif dump -", "vdif dump " + shellQuote(vga), "<" + shellQuote(vga), vga},
        {"board -", "board " + shellQuote(board), "<" + shellQuote(board), board},
        {"vdif from-edid -", "vdif from-edid " + shellQuote(edid), "<" + shellQuote(edid), edid},
        {"--config - check", "--config " + shellQuote(kBundled + "/etc/Qorvel.ini") + " check",
         "<" + shellQuote(kBundled + "/etc/Qorvel.ini"), kBundled + "/etc/Qorvel.ini"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.piped);
        const Result file = lumenix(c.fromFile, dir());
        // Through a pipe, as well as redirected.
        const std::string pipeline = "cat " + c.input.substr(1) + " | timeout 20 " + shellQuote(kLumenix) +
                                     " " + c.piped + " >" + shellQuote(dir() + "/pout") + " 2>" +
                                     shellQuote(dir() + "/perr");
        const int raw = std::system(pipeline.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), file.status) << readFile(dir() + "/perr");
        std::string out = readFile(dir() + "/pout");
        std::string expected = file.out;
        for (const std::string &from : {std::string("standard input"), std::string("/dev/stdin")})
            for (size_t at; (at = out.find(from)) != std::string::npos;)
                out.replace(at, from.size(), c.name);
        EXPECT_EQ(out, expected);
        const Result redirected = lumenix(c.piped, dir(), c.input);
        EXPECT_EQ(redirected.status, file.status) << redirected.err;
    }
}

// Standard input is held to the size limit of its kind, and a terminal is
// refused rather than waited on; setup, which saves where it read, refuses
// "--config -".
TEST_F(CheckCommand, StandardInputHasLimits)
{
    const std::string big = "head -c 5000000 /dev/zero | " + shellQuote(kLumenix) + " board - 2>" +
                            shellQuote(file("err"));
    int raw = std::system(("bash -c " + shellQuote(big)).c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(readFile(file("err")),
              "lumenix: board: standard input: more than 4 MiB, the limit for a description\n");
    const Result r = lumenix("setup --config -", dir());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lumenix: setup: --config - is refused: setup saves where it read\n");
}

// A board or monitor named as the configuration names it is found under the
// server home when it is not there as given; one that is in neither place
// is named as given.
TEST_F(CheckCommand, DescriptionPathsResolveAsTheConfigurationResolvesThem)
{
    Result r = lumenix("board ibm/vga.xqa", dir());
    EXPECT_EQ(r.status, 0) << r.err;
    const Result full = lumenix("board " + shellQuote(kBundled + "/boards/ibm/vga.xqa"), dir());
    // The board as named, then what the file under the home holds.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "ibm/vga.xqa");
    EXPECT_EQ(r.out.substr(r.out.find('\n')), full.out.substr(full.out.find('\n')));
    r = lumenix("vdif dump ibm/vga.vda", dir());
    EXPECT_EQ(r.status, 0) << r.err;
    r = lumenix("board nosuch/board.xqa", dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lumenix: board: nosuch/board.xqa: No such file or directory\n");
}

TEST_F(CheckCommand, VersionNamesReleaseBuildAndInterface)
{
    const Result r = lumenix("--version", dir());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("lumenix 1.3\nbuild ", 0), 0u) << r.out;
    EXPECT_CONTAINS(r.out, "\nmodule interface version 0x5160000\n");
    EXPECT_CONTAINS(r.out, "\nconfiguration files written as release 1.2, build 1302\n");
}

// Every help text fits an 80-column terminal, the general one and each
// command's, and each is asked for with exit status 0; usage errors give 2.
TEST_F(CheckCommand, HelpFitsEightyColumnsAndExitCodesAreStable)
{
    std::vector<std::string> helps = {"--help"};
    for (const char *command : {"check", "vdif", "board", "catalog", "xserver", "idle", "setup"})
        helps.push_back(std::string(command) + " --help");
    for (const std::string &help : helps) {
        SCOPED_TRACE(help);
        const Result r = lumenix(help, dir());
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.out.empty());
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_EQ(lumenix("--no-such-option check", dir()).status, 2);
    EXPECT_EQ(lumenix("nosuchcommand", dir()).status, 2);
    EXPECT_EQ(lumenix("", dir()).status, 2);
    EXPECT_EQ(lumenix("vdif dump", dir()).status, 2);
}

} // namespace

namespace {

// A file name with control bytes is printed escaped, so that it cannot
// rewrite the terminal it is shown on.
TEST_F(CheckCommand, NamesWithControlBytesArePrintedEscaped)
{
    for (const char *sub : {"/boards/v", "/monitors/v", "/etc"})
        ASSERT_EQ(std::system(("mkdir -p " + shellQuote(dir() + "/home" + sub)).c_str()), 0);
    const std::string name = dir() + "/home/monitors/v/a\x1b[2Jb.vda";
    writeFile(name, readFile(kBundled + "/monitors/ibm/vga.vda"));
    writeFile(dir() + "/home/etc/Xtimings", readFile(kBundled + "/etc/Xtimings"));
    const Result r = lumenix("--home " + shellQuote(dir() + "/home") + " catalog index", dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lumenix: catalog: " + dir() +
                         "/home/monitors/v/a\\x1b[2Jb.vda: left out: its path holds a blank or "
                         "control character, or its index line would be longer than 1022 "
                         "characters\n");

    const std::string ini = file("bad\ttab\x07.ini");
    writeFile(ini, "[SCREEN]\nDepth = 4;\n[RESOLUTIONS] 640x480;\n[SCREN]\n");
    const Result c = lumenix("--config " + shellQuote(ini) + " check", dir());
    EXPECT_CONTAINS(c.err, "[" + dir() + "/bad\\ttab\\x07.ini:4] unknown section \"[SCREN]\"");
}

} // namespace
