// The host's terminal layer on its headless back end: the key script, the
// screen dumps, what a refresh sends, the ways out and their statuses.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../lumenix/terminal_layer.h"
#include "../setup/stool.h"
#include "headless.h"
#include "scratch_dir.h"

namespace {

using lumenix::ScriptKey;
using lumenix_test::HeadlessRun;
using lumenix_test::HeadlessSetup;
using lumenix_test::report;
using lumenix_test::runHeadless;

// ScriptKey keeps a hangup in a flag beside its code, so the tests fold both into one int; a
// negative value cannot be mistaken for a character code.
constexpr int kHangup = -1; // a hangup in an expected key list

struct ScriptCase {
    const char *script;
    std::vector<int> keys;
};

// Each row pairs a script with the keys it must give, in order. Blanks, tabs and newlines only
// separate words, so "m\no" is two keys. A repeat count applies to the whole word before it:
// "ab"*2 gives a b a b, not a b b. A star is an ordinary key when it stands alone or inside
// quotes, so "* **2" is one star and then a star repeated twice, three in all. Bytes above 127
// must come out as positive codes, 0xE9 and not a negative char.
const ScriptCase kScripts[] = {
    {"", {}},
    {" \n\t ", {}},
    {"Down up ENTER", {TKEY_DOWN, TKEY_UP, TKEY_ENTER}},
    {"Backspace Down End Home Left PageDown PageUp Right Up Delete Redraw Escape Enter Space",
     {TKEY_BACKSPACE, TKEY_DOWN, TKEY_END, TKEY_HOME, TKEY_LEFT, TKEY_PGDN, TKEY_PGUP, TKEY_RIGHT,
      TKEY_UP, TKEY_DELETE, TKEY_REDRAW, TKEY_ESCAPE, TKEY_ENTER, ' '}},
    {"\"mo\" ?", {'m', 'o', '?'}},
    {"m\no", {'m', 'o'}},
    {"Down*3", {TKEY_DOWN, TKEY_DOWN, TKEY_DOWN}},
    {"\"ab\"*2", {'a', 'b', 'a', 'b'}},
    {"\\xE9 \\x41 \\xa0", {0xE9, 'A', 0xA0}},
    {"\"a b\\\"c\\\\\"", {'a', ' ', 'b', '"', 'c', '\\'}},
    {"\"a*b\"", {'a', '*', 'b'}},
    {"* **2", {'*', '*', '*'}},
    {"Hangup Enter", {kHangup, TKEY_ENTER}},
    {"\"\xe9\"", {0xE9}},
};

TEST(KeyScript, ParsesEveryForm)
{
    for (const ScriptCase &c : kScripts) {
        std::vector<ScriptKey> keys;
        std::string error;
        ASSERT_TRUE(lumenix::parseKeyScript(c.script, keys, error)) << c.script << ": " << error;
        std::vector<int> got;
        // The code of a hangup entry is left out of the comparison; only the flag counts there.
        for (const ScriptKey &k : keys)
            got.push_back(k.hangup ? kHangup : k.code);
        EXPECT_EQ(got, c.keys) << c.script;
    }
}

TEST(KeyScript, RefusesWhatIsNoKey)
{
    // The error column holds just a part of the expected message, since the check below searches
    // for it. The rows sit at the edges of what is allowed: a count of 0 and one of 1000001, a
    // size of 0, a coordinate of -1, and text left over after a complete size.
    const struct {
        const char *script;
        const char *error;
    } cases[] = {
        {"Dwn", "key script word Dwn: unknown key"},
        {"Down \"abc", "key script word \"abc: unterminated text"},
        {"Down*0", "the repeat count must be 1 to 1000000"},
        {"Down*x", "the repeat count must be 1 to 1000000"},
        {"Down*1000001", "the repeat count must be 1 to 1000000"},
        {"\\x1B", "\\x takes a character code"},
        {"\\x7f", "\\x takes a character code"},
        {"\\xZZ", "\\x takes a character code"},
        {"\"a\tb\"", "text holds a control character"},
        {"\x01", "a control character is no key"},
        {"\"\x85\"", "text holds a control character"},
        {"Resize:0x25", "Resize takes COLSxLINES, each 1 to 4096"},
        {"Resize:80x", "Resize takes COLSxLINES"},
        {"Resize:80x25x", "Resize takes COLSxLINES"},
        {"Click:5", "Click takes X,Y, each 0 to 4095"},
        {"Click:-1,2", "Click takes X,Y"},
    };
    for (const auto &c : cases) {
        std::vector<ScriptKey> keys;
        std::string error;
        EXPECT_FALSE(lumenix::parseKeyScript(c.script, keys, error)) << c.script;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.script << ": " << error;
    }
}

// Round trip: keyScriptName writes a key as script text and parseKeyScript must turn that text
// into exactly one equal key. A new key kind needs both functions extended, and an entry in the
// list here.
TEST(KeyScript, NamesReadBackAsTheSameKey)
{
    std::vector<ScriptKey> all;
    for (int code : {TKEY_BACKSPACE, TKEY_DOWN, TKEY_END, TKEY_HOME, TKEY_LEFT, TKEY_PGDN, TKEY_PGUP,
                     TKEY_RIGHT, TKEY_UP, TKEY_DELETE, TKEY_REDRAW, TKEY_ESCAPE, TKEY_ENTER})
        all.push_back({code, false});
    // Codes below 32 and from 127 to 159 are control characters, which the parser refuses, so they
    // have no name to read back. The range does include the space, quote, star and backslash,
    // which mean something to the script syntax and must survive being named.
    for (int c = 32; c < 256; ++c)
        if (c < 127 || c >= 160)
            all.push_back({c, false});
    all.push_back({0, true});
    // For a resize x and y carry columns and lines, for a click the cell; the click at column 0
    // covers the lowest coordinate allowed.
    all.push_back({TKEY_RESIZE, false, 100, 40});
    all.push_back({TKEY_CLICK, false, 0, 7});
    for (const ScriptKey &k : all) {
        std::vector<ScriptKey> back;
        std::string error;
        std::string name = lumenix::keyScriptName(k);
        ASSERT_TRUE(lumenix::parseKeyScript(name, back, error)) << name << ": " << error;
        // Stops the test on a wrong count, because back[0] below would not exist for an empty
        // result.
        ASSERT_EQ(back.size(), 1u) << name;
        EXPECT_EQ(back[0].code, k.code) << name;
        EXPECT_EQ(back[0].hangup, k.hangup) << name;
        EXPECT_EQ(back[0].x, k.x) << name;
        EXPECT_EQ(back[0].y, k.y) << name;
    }
}

TEST(Headless, DumpFormat)
{
    HeadlessRun run = runHeadless({6, 2, "Enter", "", ""}, [] {
        // Base attribute 1 with @B switched on around the b gives the attribute row 1311: the b
        // has 3, its neighbours 1. The escape byte must not reach the terminal and shows as a
        // shaded block.
        tdraw(1, 0, 0, "a@Bb@B\xe9\x1b");
        tdraw(0, 0, 1, "@SL-r");
        trefresh(0);
        tcursor(2, 1);
        report("key %x\n", static_cast<unsigned>(tgetc()));
        tbeep();
    });
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.report, "key 100000\n");
    // Seven cells are marked and sent: four in the first row, three in the second. Each frame
    // counts from the frame before it, so the exit frame has 0 marked and 0 sent but the one beep
    // made after the key. Cells never drawn have a dot in the attribute rows.
    EXPECT_EQ(run.dump, "frame 1 before Enter cursor 2 1 marked 7 sent 7 beeps 0 size 6x2\n"
                        "ab\u00e9\u2592  \n"
                        "\u250c\u2500\u2518   \n"
                        "1311..\n"
                        "444...\n"
                        "frame 2 exit cursor 2 1 marked 0 sent 0 beeps 1 size 6x2\n"
                        "ab\u00e9\u2592  \n"
                        "\u250c\u2500\u2518   \n"
                        "1311..\n"
                        "444...\n");
}

TEST(Headless, DumpShowsOnlyWhatWasRefreshed)
{
    HeadlessRun run = runHeadless({4, 1, "", "", ""}, [] {
        tdraw(0, 0, 0, "ab");
        trefresh(0);
        // Drawn but never refreshed, so the exit frame must still show the earlier text.
        tdraw(0, 0, 0, "xy");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.last().text(), "ab\n");
}

// A refresh looks only at cells marked changed and sends only those that
// differ from what the terminal shows; a full one sends every cell.
TEST(Headless, RefreshSendsOnlyCellsThatDiffer)
{
    // The script's four keys match the four tgetc calls; each wait records a frame, and the exit
    // adds the fifth.
    HeadlessRun run = runHeadless({10, 3, "x x x x", "", ""}, [] {
        tdraw(0, 0, 0, "abc");
        trefresh(0);
        tgetc();
        tdraw(0, 0, 0, "abc");
        trefresh(0);
        tgetc();
        tdraw(0, 0, 0, "abd");
        trefresh(0);
        tgetc();
        trefresh(1);
        tgetc();
    });
    ASSERT_EQ(run.frames.size(), 5u);
    // Drawing marks cells even when the text is the same, so the second frame has 3 marked and 0
    // sent. Changing abc to abd marks 3 and sends 1. The full refresh finds nothing marked yet
    // sends all 10 x 3 = 30 cells.
    const unsigned long marked[] = {3, 3, 3, 0};
    const unsigned long sent[] = {3, 0, 1, 30};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.frames[i].marked, marked[i]) << "frame " << i + 1;
        EXPECT_EQ(run.frames[i].sent, sent[i]) << "frame " << i + 1;
    }
    EXPECT_EQ(run.last().text(), "abd\n\n\n");
}

TEST(Headless, RefreshClearsTheChangedMarks)
{
    HeadlessRun run = runHeadless({4, 1, "", "", ""}, [] {
        tdraw(0, 0, 0, "ab");
        trefresh(0);
        // The cells were drawn with attribute 0, so a change mark left behind in tattribs would
        // show up as a nonzero value.
        report("%d %d %d\n", tattribs[0], tattribs[1], tattribs[2]);
    });
    EXPECT_EQ(run.report, "0 0 0\n");
}

TEST(Headless, StatusesOfTheWaysOut)
{
    // The body waits for one key. Only the first script supplies it; with an empty script or a
    // hangup, tgetc ends the run instead of returning, so nothing is reported.
    const struct {
        const char *keys;
        int status;
        const char *report;
        const char *when;
    } cases[] = {
        {"a", lumenix::kTerminalExit, "went on\n", "exit"},
        {"", lumenix::kTerminalScriptEnd, "", "end"},
        {"Hangup a", lumenix::kTerminalHangup, "", "hangup"},
    };
    for (const auto &c : cases) {
        HeadlessRun run = runHeadless({80, 25, c.keys, "", ""}, [] {
            tgetc();
            report("went on\n");
            texit();
        });
        EXPECT_EQ(run.status, c.status) << c.keys;
        EXPECT_EQ(run.report, c.report) << c.keys;
        EXPECT_EQ(run.last().when, c.when) << c.keys;
    }
}

// Signals are held off outside a wait for a key: what the tool is doing
// (a file being saved) finishes, and the next wait acts on them.
TEST(Headless, SignalsActAtTheNextWait)
{
    const struct {
        int signo;
        int status;
        const char *when;
    } cases[] = {
        {SIGHUP, lumenix::kTerminalHangup, "hangup"},
        {SIGTERM, lumenix::kTerminalTerminate, "terminate"},
        {SIGINT, lumenix::kTerminalInterrupt, "interrupt"},
    };
    for (const auto &c : cases) {
        int signo = c.signo;
        HeadlessRun run = runHeadless({80, 25, "a b", "", ""}, [signo] {
            // The run signals itself before its first wait. The line reported next proves that it
            // was not ended on the spot, and the missing "got a key" that the signal wins over the
            // keys still waiting in the script.
            kill(getpid(), signo);
            report("went on\n");
            tgetc();
            report("got a key\n");
        });
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.report, "went on\n");
        EXPECT_EQ(run.last().when, c.when);
    }
}

TEST(Headless, SizeAndCursor)
{
    HeadlessRun run = runHeadless({100, 30, "a", "", ""}, [] {
        report("%d x %d\n", tcolums, tlines);
        // Positions off the screen are clamped to its edges: on 100 x 30, column 500 becomes 99
        // and line -3 becomes 0.
        tcursor(500, -3);
        tgetc();
    });
    EXPECT_EQ(run.report, "100 x 30\n");
    ASSERT_FALSE(run.frames.empty());
    EXPECT_EQ(run.frames[0].cursorX, 99);
    EXPECT_EQ(run.frames[0].cursorY, 0);
    EXPECT_EQ(run.frames[0].chars.size(), 30u);
    // The last setting is the terminal's name as given; without a size in it the screen is 80 x
    // 25.
    HeadlessRun plain = runHeadless({80, 25, "", "", "headless"}, [] { report("%d x %d\n", tcolums, tlines); });
    EXPECT_EQ(plain.report, "80 x 25\n");
}

TEST(Headless, RefusesBadSettings)
{
    const struct {
        const char *terminal;
        const char *keys;
        const char *message;
    } cases[] = {
        {"headless:80", "", "LUMENIX_TERMINAL=headless:80: the size must be COLSxLINES"},
        {"headless:0x5", "", "the size must be COLSxLINES, each 1 to 4096"},
        {"headless:4097x5", "", "the size must be COLSxLINES"},
        {"headless:80x25x", "", "the size must be COLSxLINES"},
        {"headless:+80x25", "", "the size must be COLSxLINES"},
        {"headless:x", "", "the size must be COLSxLINES"},
        {"tty", "", "LUMENIX_TERMINAL=tty: expected curses, headless or headless:COLSxLINES"},
        {"headless", "Dwn", "LUMENIX_KEYS: key script word Dwn: unknown key"},
        // The real terminal, with standard input and output redirected.
        {"curses", "", "lumenix: setup needs a terminal; input or output is redirected\n"},
    };
    for (const auto &c : cases) {
        HeadlessRun run = runHeadless({80, 25, c.keys, "", c.terminal}, [] { report("opened\n"); });
        EXPECT_EQ(run.status, lumenix::kTerminalFailed) << c.terminal;
        // An empty report shows that the refusal came before the body ran, not partway through it.
        EXPECT_EQ(run.report, "") << c.terminal;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.terminal << ": " << run.errors;
    }
}

TEST(Headless, LoadsTheCatalogWhole)
{
    lumenix_test::ScratchDir dir("terminal_");
    const std::string path = (dir.path() / "Xsetup").string();
    // Long enough that a catalog read in a single small block would be cut; the length and the
    // last three characters together show that the tail arrived.
    std::string text = "@@@@A\n" + std::string(200000, 'x') + "\n@@@@B\nend";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // run opens it.
    std::ofstream(path) << text;
    HeadlessRun run = runHeadless({80, 25, "", path, ""}, [] {
        report("%zu %s\n", tcatalog ? std::strlen(tcatalog) : 0, tcatalog ? tcatalog + std::strlen(tcatalog) - 3 : "none");
    });
    EXPECT_EQ(run.report, std::to_string(text.size()) + " end\n");
    // Missing, a FIFO without a writer (which would hold the start for
    // ever), a directory, a device: no catalog, at once.
    const std::string fifo = (dir.path() / "fifo").string();
    // The owner may read and write the FIFO, so it is refused for its kind and not for its
    // permissions.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &refused : {(dir.path() / "none").string(), fifo, dir.path().string(),
                                       std::string("/dev/zero")}) {
        HeadlessRun run2 = runHeadless({80, 25, "", refused, ""},
                                       [] { report("%s\n", tcatalog ? "catalog" : "none"); });
        EXPECT_EQ(run2.report, "none\n") << refused;
    }
}

} // namespace
