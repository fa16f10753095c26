// The reference host as an administrator runs it: build/lumenix with its
// options and the check command, in the build tree and installed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "run_command.h"

namespace {

using lumenix_test::readFile;
using lumenix_test::shellQuote;

const std::string kLumenix = LUMENIX_BINARY_DIR "/lumenix";
const std::string kData = LUMENIX_SOURCE_DIR "/tests/data/lumenix_cli";

class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/lumenix-cli-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~TempDir()
    {
        if (!path_.empty())
            std::system(("rm -rf " + shellQuote(path_)).c_str());
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

using Result = lumenix_test::CaughtRun;

// Runs a shell command line with its output and errors caught apart.
Result run(const std::string &command)
{
    TempDir tmp;
    return lumenix_test::runCaught(command + " </dev/null", tmp.path());
}

std::string lumenix(const std::string &args) { return shellQuote(kLumenix) + " " + args; }

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The bundled screen's board line, which mode timing always logs: check
// shows it only with --debug (or keeps it in the --log file), since on a
// clean run it would read as a problem.
constexpr const char *kVgaBoardLine = "vga,0: IBM VGA,VGA DAC (256k, [25.175,28.322MHz])\n";

#define EXPECT_CONTAINS(text, part) \
    EXPECT_TRUE(contains(text, part)) << "missing: " << (part) << "\nin:\n" << (text)

TEST(LumenixCheck, BundledHomeIsClean)
{
    Result r = run(lumenix("check"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_CONTAINS(r.out, "Configuration file:    " LUMENIX_BINARY_DIR "/share/etc/Qorvel.ini\n");
    EXPECT_CONTAINS(r.out, "Server home:           " LUMENIX_BINARY_DIR "/share\n");
    EXPECT_CONTAINS(r.out, "Problems while reading: 0\n");
    EXPECT_CONTAINS(r.out, "Configuration OK.\n");
}

// What each option changes, seen in the summary.
TEST(LumenixCheck, SummaryOfAnotherHome)
{
    const std::string home = kData + "/home";
    Result r = run(lumenix("--home " + shellQuote(home) + " --os SCO check"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expected[] = {
        "Configuration file:    " + home + "/etc/Qorvel.ini\n",
        "Server home:           " + home + "\n",
        "Operating system:      SCO\n",
        // One element per line, in the file's order.
        "Font path:\n  " + home + "/fonts/misc/\n  tcp/fonts.example.org:7100\n",
        "Colour database:       /usr/share/X11/rgb.txt\n",
        "Connection buffers:    size 8192, water mark 4096\n",
        "  SNF format           SCO\n",
        "  file limit           256\n",
        "  stack limit          unlimited\n",
        "  shared memory        no\n",
        "  test extensions      yes\n",
        "  backing store        yes\n",
        "  save unders          no\n",
        "  screen grid          2x1\n",
        // A grid without SCREENWRAP does not wrap.
        "  screen wrap          NONE\n",
        "Keyboard:              [KEYBOARD]\n",
        "  layout               de_DE.xkm\n",
        "  hot keys             exit yes, VT yes, zoom no\n",
        "Pointer:               TABLET, from [TABLET]\n",
        "  device               /dev/ttyS1\n",
        "  protocol             BITPADONE\n",
        "  baud rate            9600\n",
        "  transducer           STYLUS\n",
        "  buttons              2\n",
        "  parity               EVEN\n",
        "  stop bits            DEFAULT\n",
        "  lines per inch       200\n",
        "  scale                1.500 x 1.000\n",
        "  size                 1200x900\n",
        "  phone                +1 555 0100\n",
        "  e-mail               help@example.org\n",
        "Problems while reading: 0\n",
        "Configuration OK.\n",
    };
    for (const std::string &line : expected)
        EXPECT_CONTAINS(r.out, line);
}

// Every problem is shown as it is logged and makes check fail.
TEST(LumenixCheck, ProblemsAreShownAndFail)
{
    const std::string bad = kData + "/bad.ini";
    const std::string home = kData + "/home";
    struct Case {
        const char *name;
        std::string args;
        std::vector<std::string> errors;
        std::string summary;
    } cases[] = {
        {"bad word, bad number, illegal character",
         "--config " + shellQuote(bad) + " check",
         {"[" + bad + ":2] Invalid value\n",
          "[" + bad + ":3] integer number expected (FILELIMIT MANY)\n",
          "[" + bad + ":6] illegal character 64 (reported 11 times)\n"},
         "  SNF format           HP\n"},
        {"missing configuration file",
         "--config /nonexistent/Qorvel.ini check",
         {"Failed to open Qorvel.ini file \"/nonexistent/Qorvel.ini\".\n"},
         "The configuration was not read.\n"},
        {"font directory without fonts.dir",
         "--home " + shellQuote(home) + " --config " + shellQuote(kData + "/badfont.ini") + " check",
         {"Illegal element in fontpath \"fonts/none\".\n"},
         "Font path:\n  " + home + "/fonts/misc/\nColour database"},
        {"server home without site information",
         "--home /nonexistent/home --config " + shellQuote(kData + "/minimal.ini") + " check",
         {"Failed to open Xsiteinfo file \"/nonexistent/home/etc/Xsiteinfo\".\n"
          "  /nonexistent/home/etc/Xsiteinfo: No such file or directory\n"},
         "Problems while reading: 2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run(lumenix(c.args));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        for (const std::string &e : c.errors)
            EXPECT_CONTAINS(r.err, e);
        EXPECT_CONTAINS(r.out, c.summary);
        EXPECT_FALSE(contains(r.out, "Problems while reading: 0\n")) << r.out;
        EXPECT_CONTAINS(r.out, "Configuration has problems.\n");
    }
}

// A bad byte is reported by every search that passes it: check shows it
// once, with how often it came, and counts it as one problem; the log file
// keeps every report.
TEST(LumenixCheck, RepeatedReportsAreShownOnce)
{
    const std::string bad = kData + "/bad.ini";
    const std::string shown =
        "[" + bad + ":6] illegal character 64 (reported 11 times)\n"
        "[" + bad + ":2] Invalid value\n"
        "  SnfFormat in [SETTINGS] takes ISC, SCO, SUN or HP; \"VMS\" is read as HP\n"
        "[" + bad + ":3] integer number expected (FILELIMIT MANY)\n"
        "  FileLimit in [SETTINGS] takes an integer (decimal, 0x hexadecimal or 0 octal)\n"
        "[" + bad + "] no [SCREEN] section: the server would have no screen\n";
    Result r = run(lumenix("--config " + shellQuote(bad) + " check"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, shown);
    EXPECT_CONTAINS(r.out, "Problems while reading: 4 in 13 log lines\n");

    TempDir tmp;
    const std::string log = tmp.path() + "/server.log";
    r = run(lumenix("--log " + shellQuote(log) + " --config " + shellQuote(bad) + " check"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, shown);
    EXPECT_CONTAINS(r.out, "Problems while reading: 4 in 13 log lines (see " + log + ")\n");
    std::vector<std::string> logged;
    std::istringstream in(readFile(log));
    for (std::string line; std::getline(in, line);)
        logged.push_back(line);
    EXPECT_EQ(logged.size(), 13u);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "[" + bad + ":6] illegal character 64"), 11);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "[" + bad + ":2] Invalid value"), 1);
}

TEST(LumenixCheck, ConfigIsRelativeToTheCurrentDirectory)
{
    Result r = run("cd " + shellQuote(kData) + " && " +
                lumenix("--home home --config home/etc/Qorvel.ini check"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_CONTAINS(r.out, "Configuration file:    home/etc/Qorvel.ini\n");
    EXPECT_CONTAINS(r.out, "Font path:\n  home/fonts/misc/\n");
}

// An installed host finds its modules and the bundled home from where it
// was installed.
TEST(LumenixCheck, WorksAfterInstall)
{
    TempDir prefix;
    Result install = run(shellQuote(LUMENIX_CMAKE_COMMAND) + " --install " + shellQuote(LUMENIX_BINARY_DIR) +
                      " --prefix " + shellQuote(prefix.path()));
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    Result r = run(shellQuote(prefix.path() + "/bin/lumenix") + " check");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_CONTAINS(r.out, "Server home:           " + prefix.path() + "/share/lumenix\n");
    EXPECT_CONTAINS(r.out, "Configuration OK.\n");
}

TEST(LumenixCheck, MissingModuleIsNamed)
{
    // The host alone, first with no module directory beside it, then with an
    // empty one.
    TempDir tmp;
    const std::string copy = tmp.path() + "/lumenix";
    ASSERT_EQ(run("cp " + shellQuote(kLumenix) + " " + shellQuote(copy)).status, 0);
    const std::string command = shellQuote(copy) + " --home " + shellQuote(kData + "/home") + " check";
    Result r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_CONTAINS(r.err, "cannot load module \"config\": module directory");
    EXPECT_EQ(r.out, "");

    ASSERT_EQ(mkdir((tmp.path() + "/modules").c_str(), 0755), 0);
    r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_CONTAINS(r.err, "cannot load module \"config\" (" + tmp.path() + "/modules/config.so)");
    EXPECT_EQ(r.out, "");
}

// Options mean the same before and after the command; an option's value and
// every word after "--" are taken as they are.
TEST(LumenixOptions, BeforeAndAfterTheCommand)
{
    const std::string home = shellQuote(kData + "/home");
    const std::string config = shellQuote(kData + "/home/etc/Qorvel.ini");
    Result before = run(lumenix("--home " + home + " --os SCO --config " + config + " check"));
    EXPECT_EQ(before.status, 0) << before.out << before.err;
    EXPECT_CONTAINS(before.out, "Operating system:      SCO\n");
    for (const std::string &args : {"check --home " + home + " --os SCO --config " + config,
                                    "--home " + home + " check --os=SCO --config " + config}) {
        SCOPED_TRACE(args);
        Result after = run(lumenix(args));
        EXPECT_EQ(after.status, before.status);
        EXPECT_EQ(after.out, before.out);
        EXPECT_EQ(after.err, before.err);
    }

    const std::string board = LUMENIX_SOURCE_DIR "/share/boards/ibm/vga.xqa";
    Result plain = run(lumenix("board " + shellQuote(board)));
    EXPECT_EQ(plain.status, 0) << plain.err;
    Result dashed = run(lumenix("board -- " + shellQuote(board)));
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, plain.out);
    // After "--" a word like an option is a file name.
    Result odd = run(lumenix("board -- --home"));
    EXPECT_EQ(odd.status, 1);
    EXPECT_EQ(odd.err, "lumenix: board: --home: No such file or directory\n");
}

// --help after a command shows that command's use, and only the options
// that concern it.
TEST(LumenixOptions, HelpForOneCommand)
{
    for (const char *args : {"check --help", "--help check", "check -h"}) {
        SCOPED_TRACE(args);
        Result r = run(lumenix(args));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("usage: lumenix [options] check\n", 0), 0u) << r.out;
        EXPECT_CONTAINS(r.out, "--clock-per-byte");
        EXPECT_CONTAINS(r.out, "--config FILE");
        EXPECT_FALSE(contains(r.out, "--display")) << r.out;
        EXPECT_FALSE(contains(r.out, "vdif")) << r.out;
    }
    Result vdif = run(lumenix("vdif compile --help"));
    EXPECT_EQ(vdif.status, 0) << vdif.err;
    EXPECT_CONTAINS(vdif.out, "usage: lumenix [options] vdif dump FILE\n"
                              "       lumenix [options] vdif compile IN.vda OUT.vdb\n");
}

TEST(LumenixOptions, HelpAndMistakes)
{
    Result help = run(lumenix("--help"));
    EXPECT_EQ(help.status, 0);
    for (const char *word : {"check", "--home DIR", "--config FILE", "--log FILE", "--os NAME"})
        EXPECT_CONTAINS(help.out, word);

    struct Case {
        const char *args;
        const char *error;
    } cases[] = {
        {"--frobnicate check", "unknown option --frobnicate"},
        {"--home", "option --home needs a value"},
        {"frobnicate", "unknown command frobnicate"},
        {"", "usage: lumenix"},
        {"check extra", "unexpected argument extra"},
        {"check --frobnicate", "unknown option --frobnicate"},
        {"check --config", "option --config needs a value"},
        {"frobnicate --help", "unknown command frobnicate"},
        {"xserver extra", "usage: lumenix xserver"},
        {"xserver --", "no command after --"},
        {"--log /nonexistent/dir/x.log check", "cannot open log file /nonexistent/dir/x.log"},
        {"setup extra", "unexpected argument extra"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        Result r = run(lumenix(c.args));
        EXPECT_EQ(r.status, 2);
        EXPECT_CONTAINS(r.err, c.error);
    }
}

// lumenix setup needs a terminal: without one it says so and reads nothing.
TEST(LumenixSetup, RefusesToRunWithoutATerminal)
{
    Result r = run(lumenix("--home " + shellQuote(kData + "/home") + " setup"));
    EXPECT_EQ(r.status, 1);
    EXPECT_CONTAINS(r.err, "terminal");
    EXPECT_EQ(r.out, "");
}

// setup.so is not linked against config.so: its calls into it (left
// undefined, as setup_module_exports checks) are bound by name, to the
// config.so that the host loaded with its names global.
TEST(LumenixSetup, BindsTheConfigModuleByName)
{
    Result r = run("readelf -d " + shellQuote(LUMENIX_MODULE_DIR "/setup.so"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_CONTAINS(r.out, "(NEEDED)");
    EXPECT_FALSE(contains(r.out, "config.so")) << r.out;
}

// The tool, started by the host on the headless terminal, reads the
// configuration through config.so (its calls bound by name) and proposes
// the configuration file as an absolute path, also when the host was given
// relative ones: the host would take a relative path under the server home.
TEST(LumenixSetup, ProposesTheConfigurationFileAsAnAbsolutePath)
{
    TempDir tmp;
    const std::string share = LUMENIX_SOURCE_DIR "/share";
    ASSERT_EQ(run("cp -r " + shellQuote(share) + " " + shellQuote(tmp.path() + "/home") + " && cp " +
                  shellQuote(share + "/etc/Qorvel.ini") + " " + shellQuote(tmp.path() + "/mine.ini"))
                  .status,
              0);
    // Past the first-run text where this machine has no /etc/Qorvel.ini,
    // then the exit dialog and "Exit with save".
    struct stat st;
    const std::string start = stat("/etc/Qorvel.ini", &st) == 0 ? "Enter" : "Enter Enter";
    struct Case {
        std::string args;
        std::string proposed;
    } cases[] = {
        {"--home home --config mine.ini", tmp.path() + "/mine.ini"},
        {"--home ./home --config home/etc/../etc/Qorvel.ini", "/etc/Qorvel.ini"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const std::string dump = tmp.path() + "/screens";
        Result r = run("cd " + shellQuote(tmp.path()) + " && LUMENIX_TERMINAL=headless LUMENIX_KEYS=" +
                       shellQuote(start + " Escape Home Enter") + " LUMENIX_SCREEN=" + shellQuote(dump) + " " +
                       lumenix(c.args + " setup"));
        EXPECT_EQ(r.status, 3) << r.err;
        const std::string screens = readFile(dump);
        EXPECT_CONTAINS(screens, "Keyboard Layout: English (US)");
        const size_t last = screens.rfind("frame ");
        ASSERT_NE(last, std::string::npos);
        EXPECT_CONTAINS(screens.substr(last), "\u2502   " + c.proposed + " ");
    }
}

} // namespace
