// The server configuration file and the site-information file, read into a
// server home of each test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/Xcfg.h"
#include "config/config_private.h"
#include "host/host.h"
#include "lumenix/services.h"

namespace fs = std::filesystem;

namespace {

// None of the texts below writes this number, so finding it in a field after a reading means the
// reading left the field alone or wrote its current value back, as [CONNECTION] does with the
// host's values.
constexpr int kSentinel = 12345;
// SetUp takes this variable out of the environment, so that an inherited value cannot change the
// results. The path tests spell the name out inside their configuration texts, so both spellings
// have to change together.
constexpr const char *kUnset = "XCFG_TEST_UNSET";

// References into ddxInfo rather than copies: the tables below take field addresses through them,
// and the readers write to those same fields. They have to stand above the tables, because the
// objects of a file are initialised in the order of their definition.
KeyboardRec &kb = ddxInfo.keyboard;
PointerRec &ptr = ddxInfo.pointer;

// Gives a test a fresh server home in a temporary directory, globals in their reset state and a
// capture of the reader's messages. Tests put files in with write or readConfig, run a reader,
// then compare the globals and the complete log text. The readers' results live in process-wide
// variables, so a test that loops over cases has to call resetGlobals itself between them.
class XcfgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values left in the globals by a test that ran earlier in the same process would
        // otherwise pass for results of this one.
        lumenix::resetGlobals();
        std::string pattern = (fs::temp_directory_path() / "xcfg-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the directory, so it needs the writable
        // buffer of pattern, and the real name can be copied to home_ only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        fs::create_directories(home_ + "/etc");
        lumenix::setServerHome(home_);
        // With no file named, the reader falls back to etc/Qorvel.ini under the server home, which
        // is where readConfig writes. MissingFileIsReportedAndLeavesThePathsUnset tries both ways.
        lumenix::setConfigFile("");
        unsetenv(kUnset);
        log_.clear();
    }

    void TearDown() override
    {
        // The globals can hold strings from the last reading or from the test itself; resetting
        // them here keeps them from reaching the next test.
        lumenix::resetGlobals();
        fs::remove_all(home_);
    }

    // Puts text into a file under the server home, creating the directories on the way and
    // replacing an earlier file of that name. A second call with the same path is how a test
    // changes a file between two readings.
    void write(const std::string &relative, std::string_view text)
    {
        fs::path path = fs::path(home_) / relative;
        fs::create_directories(path.parent_path());
        // Binary mode keeps the bytes as given. The stream is a temporary, so it is flushed and
        // closed at the end of this statement and a reader that opens the file next finds all of
        // it.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Writes text as the configuration file and reads it with the right interface version,
    // returning the reader's result: 1 on success, 0 when the reading was given up. It does not
    // reset the globals, and the tests of a second reading depend on that; whoever needs a clean
    // start resets first.
    int readConfig(std::string_view text)
    {
        write("etc/Qorvel.ini", text);
        // After the call the log holds the messages of this one reading, so tests can compare it
        // as a whole.
        log_.clear();
        return XcfgConfig(XCFG_INTERFACE_VERSION);
    }

    // The reader quotes the full path in its messages, so this has to name the same file that
    // readConfig writes.
    std::string configPath() const { return home_ + "/etc/Qorvel.ini"; }

    // A message of the reader about the configuration file.
    std::string at(int line, std::string_view message) const
    {
        // For example at(2, "Invalid value\n") gives "[", the path of the file, ":2] Invalid
        // value" and the newline. The newline comes from the caller, so several reports can simply
        // be joined.
        return "[" + configPath() + ":" + std::to_string(line) + "] " + std::string(message);
    }

    // "~" at the start of expected stands for the server home.
    std::string underHome(std::string_view expected) const
    {
        // The home's name is known only at run time, while the tables hold fixed text:
        // "~/etc/Xrgb" becomes home_ followed by "/etc/Xrgb". The test for empty text comes first
        // because an empty view has no first character to look at.
        if (!expected.empty() && expected[0] == '~')
            return home_ + std::string(expected.substr(1));
        return std::string(expected);
    }

    // Works out from the machine running the test which mail program is to be found: /bin/mail is
    // preferred, then /usr/bin/mail, and null stands for neither being executable. The outcome
    // differs between machines, so it cannot be a constant in the tests.
    static const char *expectedMailProgram()
    {
        if (access("/bin/mail", X_OK) == 0)
            return "/bin/mail";
        if (access("/usr/bin/mail", X_OK) == 0)
            return "/usr/bin/mail";
        return nullptr;
    }

    // Holds no final slash, so whatever is joined to it as a string has to begin with one.
    std::string home_;
    // Compared in full rather than searched, so one unexpected message is enough to fail a test.
    lumenix::LogCapture log_;
};

// One integer a section sets. The field is preset to kSentinel, so a default
// that is never applied shows, and so does a section that touches what it
// should not.
struct IntCase {
    // The whole configuration file, which also serves as the trace label when the case fails.
    const char *text;
    // Points straight into a global, which the test presets before the reading and looks at
    // afterwards.
    int32_t *field;
    int expected;
    int errorLine = 0;
    // Null demands an empty log. Otherwise this is the message without its position but with its
    // newline, and it has to be the only one.
    const char *error = nullptr;
};

// One entry checks one field, so a text returns wherever it sets several. A missing key and a bad
// word are different cases: Parity gives 0 when absent but 3 for the unknown "Mark". Numbers
// follow the C prefixes, so 256, 0x100 and 0400 all give 256. Keys that say yes to a feature can
// fill a field that switches it off: SharedMemory = no sets noShmExtensions to 1. Scales are kept
// in thousandths, so 1.5 becomes 1500.
const IntCase kIntCases[] = {
    // Sections that are absent leave the host's values alone.
    {"", &connBufSize, kSentinel},
    {"", &limitNoFile, kSentinel},
    {"[KEYBOARD]\n", &limitNoFile, kSentinel},
    {"[SETTINGS]\n", &kb.hotKeyExit, kSentinel},
    {"[KEYBOARD]\n", &ptr.protocol, kSentinel},
    {"[MOUSE]\n", &kb.source, kSentinel},

    // [CONNECTION]: the host's current values are the defaults.
    {"[CONNECTION]\n", &connBufSize, kSentinel},
    {"[CONNECTION]\n", &connBufWaterMark, kSentinel},
    {"[CONNECTION]\nConnBufSize = 8192;\n", &connBufSize, 8192},
    {"[CONNECTION]\nConnBufSize = 8192;\n", &connBufWaterMark, kSentinel},
    {"[CONNECTION]\nConnBufWaterMark = 0x1000;\n", &connBufWaterMark, 4096},

    // [SETTINGS]
    {"[SETTINGS]\n", &defaultSnfFormat, 0},
    {"[SETTINGS]\nSnfFormat = sco;\n", &defaultSnfFormat, 1},
    {"[SETTINGS]\nSnfFormat = Sun;\n", &defaultSnfFormat, 2},
    {"[SETTINGS]\nSnfFormat = HP;\n", &defaultSnfFormat, 3},
    {"[SETTINGS]\nSnfFormat = VMS;\n", &defaultSnfFormat, 3, 2, "Invalid value\n"},
    {"[SETTINGS]\n", &limitNoFile, -1},
    {"[SETTINGS]\nFileLimit = 256;\n", &limitNoFile, 256},
    {"[SETTINGS]\nFileLimit = 0x100;\n", &limitNoFile, 256},
    {"[SETTINGS]\nFileLimit = 0400;\n", &limitNoFile, 256},
    {"[SETTINGS]\n", &limitStackSpace, -1},
    {"[SETTINGS]\nStackLimit = 8192;\n", &limitStackSpace, 8192},
    {"[SETTINGS]\n", &limitDataSpace, -1},
    {"[SETTINGS]\nDataLimit = 65536;\n", &limitDataSpace, 65536},
    {"[SETTINGS]\n", &noShmExtensions, 0},
    {"[SETTINGS]\nSharedMemory = no;\n", &noShmExtensions, 1},
    // A quoted word is not a member of the truth words: true after the error.
    {"[SETTINGS]\nSharedMemory = \"no\";\n", &noShmExtensions, 0, 2, "Invalid value\n"},
    {"[SETTINGS]\n", &noTestExtensions, 0},
    {"[SETTINGS]\nTestExtensions = False;\n", &noTestExtensions, 1},
    {"[SETTINGS]\n", &terminateAtReset, 0},
    {"[SETTINGS]\nTerminateAtReset = yes;\n", &terminateAtReset, 1},
    {"[SETTINGS]\nTerminateAtReset = maybe;\n", &terminateAtReset, 1, 2, "Invalid value\n"},
    {"[SETTINGS]\n", &disableBackingStore, 1},
    {"[SETTINGS]\nBackingStore = Yes;\n", &disableBackingStore, 0},
    {"[SETTINGS]\n", &disableSaveUnders, 1},
    {"[SETTINGS]\nSaveUnders = true;\n", &disableSaveUnders, 0},

    // [KEYBOARD], and the keyboard half of [XQUEUE]
    {"[KEYBOARD]\n", &kb.hotKeyExit, 1},
    {"[KEYBOARD]\nHotKeyExit = no;\n", &kb.hotKeyExit, 0},
    {"[KEYBOARD]\n", &kb.hotKeyVT, 1},
    {"[KEYBOARD]\nHotKeyVT = false;\n", &kb.hotKeyVT, 0},
    {"[KEYBOARD]\n", &kb.hotKeyZoom, 1},
    {"[KEYBOARD]\nHotKeyZoom = No;\n", &kb.hotKeyZoom, 0},
    {"[KEYBOARD]\n", &kb.serverNumLock, 1},
    {"[KEYBOARD]\nServerNumLock = no;\n", &kb.serverNumLock, 0},
    {"[KEYBOARD]\nServerNumLock = off;\n", &kb.serverNumLock, 1, 2, "Invalid value\n"},
    {"[KEYBOARD]\n", &kb.keyboardParam1, 30},
    {"[KEYBOARD]\n", &kb.keyboardParam2, 500},
    {"[KEYBOARD]\n", &kb.kind, 2},
    {"[KEYBOARD]\n", &kb.source, 1},
    {"[XQUEUE]\n", &kb.source, 2},
    {"[XQUEUE]\nHotKeyVT = no;\n", &kb.hotKeyVT, 0},

    // [MOUSE], and the pointer half of [XQUEUE]
    {"[MOUSE]\n", &ptr.protocol, 0},
    {"[MOUSE]\nProtocol = MouseMan;\n", &ptr.protocol, 0},
    {"[MOUSE]\nProtocol = MouseSystems;\n", &ptr.protocol, 1},
    {"[MOUSE]\nProtocol = Logitech;\n", &ptr.protocol, 2},
    {"[MOUSE]\nProtocol = BusMouse;\n", &ptr.protocol, 3},
    {"[MOUSE]\nProtocol = ps/2;\n", &ptr.protocol, 4},
    {"[MOUSE]\nProtocol = Serial;\n", &ptr.protocol, 4, 2, "Invalid value\n"},
    {"[MOUSE]\n", &ptr.baudRate, 0},
    {"[MOUSE]\nBaudRate = 1200;\n", &ptr.baudRate, 1200},
    {"[MOUSE]\n", &ptr.emulate3Buttons, 0},
    {"[MOUSE]\nEmulate3Buttons = yes;\n", &ptr.emulate3Buttons, 1},
    {"[MOUSE]\n", &ptr.emulate3Timeout, 250},
    {"[MOUSE]\nEmulateTimeout = 100;\n", &ptr.emulate3Timeout, 100},
    {"[MOUSE]\n", &ptr.chordMiddle, 0},
    {"[MOUSE]\nChordMiddle = TRUE;\n", &ptr.chordMiddle, 1},
    {"[MOUSE]\n", &ptr.handle, -1},
    {"[MOUSE]\n", &ptr.buttons, 3},
    {"[MOUSE]\n", &ptr.kind, 1},
    {"[MOUSE]\n", &ptr.source, 1},
    {"[MOUSE]\n", &ptr.parity, kSentinel},
    {"[XQUEUE]\n", &ptr.source, 2},
    {"[XQUEUE]\n", &ptr.buttons, 3},
    {"[XQUEUE]\nProtocol = Logitech;\n", &ptr.protocol, 2},

    // [TABLET]
    {"[TABLET]\n", &ptr.protocol, 5},
    {"[TABLET]\nProtocol = BitPadOne;\n", &ptr.protocol, 6},
    {"[TABLET]\nProtocol = Microsoft;\n", &ptr.protocol, 6, 2, "Invalid value\n"},
    {"[TABLET]\n", &ptr.baudRate, 0},
    {"[TABLET]\nBaudRate = 9600;\n", &ptr.baudRate, 9600},
    {"[TABLET]\n", &ptr.parity, 0},
    {"[TABLET]\nParity = None;\n", &ptr.parity, 1},
    {"[TABLET]\nParity = even;\n", &ptr.parity, 2},
    {"[TABLET]\nParity = Odd;\n", &ptr.parity, 3},
    {"[TABLET]\nParity = Mark;\n", &ptr.parity, 3, 2, "Invalid value\n"},
    {"[TABLET]\n", &ptr.stopBits, 0},
    {"[TABLET]\nStopBits = 1;\n", &ptr.stopBits, 1},
    {"[TABLET]\nStopBits = 2;\n", &ptr.stopBits, 2},
    {"[TABLET]\nStopBits = Default;\n", &ptr.stopBits, 0},
    {"[TABLET]\nStopBits = 3;\n", &ptr.stopBits, 2, 2, "Invalid value\n"},
    {"[TABLET]\n", &ptr.linesPerInch, 200},
    {"[TABLET]\nLinesPerInch = 1000;\n", &ptr.linesPerInch, 1000},
    {"[TABLET]\n", &ptr.scaleX, 1000},
    {"[TABLET]\nScaleX = 1.5;\n", &ptr.scaleX, 1500},
    {"[TABLET]\n", &ptr.scaleY, 1000},
    {"[TABLET]\nScaleY = \"0.25\";\n", &ptr.scaleY, 250},
    {"[TABLET]\n", &ptr.buttons, 4},
    {"[TABLET]\nTransducer = Stylus;\n", &ptr.buttons, 2},
    {"[TABLET]\nTransducer = Puck;\n", &ptr.buttons, 4, 2, "Invalid value\n"},
    {"[TABLET]\n", &ptr.sizeX, 0},
    {"[TABLET]\n", &ptr.sizeY, 0},
    {"[TABLET]\nSize = 1200x900;\n", &ptr.sizeX, 1200},
    {"[TABLET]\nSize = 1200x900;\n", &ptr.sizeY, 900},
    {"[TABLET]\nSize = \"1200XX900\";\n", &ptr.sizeY, 900},
    {"[TABLET]\nSize = 1200;\n", &ptr.sizeX, 0, 2,
     "two numbers joined by x expected (SIZE 1200)\n"},
    {"[TABLET]\n", &ptr.handle, -1},
    {"[TABLET]\n", &ptr.emulate3Buttons, 0},
    {"[TABLET]\n", &ptr.chordMiddle, 0},
    {"[TABLET]\n", &ptr.kind, 1},
    {"[TABLET]\n", &ptr.source, 1},
    {"[TABLET]\n", &ptr.emulate3Timeout, kSentinel},

    // [TOUCHSCREEN]
    {"[TOUCHSCREEN]\n", &ptr.protocol, 7},
    {"[TOUCHSCREEN]\nProtocol = DuraTouch140;\n", &ptr.protocol, 8},
    {"[TOUCHSCREEN]\nProtocol = DuraTouch4000;\n", &ptr.protocol, 9},
    {"[TOUCHSCREEN]\nProtocol = DuraTouch;\n", &ptr.protocol, 9, 2, "Invalid value\n"},
    {"[TOUCHSCREEN]\n", &ptr.baudRate, 0},
    {"[TOUCHSCREEN]\nBaudRate = 2400;\n", &ptr.baudRate, 2400},
    {"[TOUCHSCREEN]\n", &ptr.originX, 0},
    {"[TOUCHSCREEN]\nOriginX = 10;\n", &ptr.originX, 10},
    {"[TOUCHSCREEN]\n", &ptr.originY, 0},
    {"[TOUCHSCREEN]\nOriginY = 20;\n", &ptr.originY, 20},
    {"[TOUCHSCREEN]\n", &ptr.depth, 5},
    {"[TOUCHSCREEN]\nDepth = 8;\n", &ptr.depth, 8},
    // The size follows the controller unless it is given.
    {"[TOUCHSCREEN]\n", &ptr.sizeX, 256},
    {"[TOUCHSCREEN]\n", &ptr.sizeY, 256},
    {"[TOUCHSCREEN]\nProtocol = DuraTouch140;\n", &ptr.sizeX, 4096},
    {"[TOUCHSCREEN]\nProtocol = DuraTouch4000;\n", &ptr.sizeY, 4096},
    {"[TOUCHSCREEN]\nSize = 1024X768;\n", &ptr.sizeX, 1024},
    {"[TOUCHSCREEN]\nSize = 1024X768;\n", &ptr.sizeY, 768},
    {"[TOUCHSCREEN]\nSize = X768;\n", &ptr.sizeY, 256, 2,
     "two numbers joined by x expected (SIZE X768)\n"},
    {"[TOUCHSCREEN]\n", &ptr.handle, -1},
    {"[TOUCHSCREEN]\n", &ptr.buttons, 1},
    {"[TOUCHSCREEN]\n", &ptr.emulate3Buttons, 0},
    {"[TOUCHSCREEN]\n", &ptr.chordMiddle, 0},
    {"[TOUCHSCREEN]\n", &ptr.kind, 1},
    {"[TOUCHSCREEN]\n", &ptr.source, 1},
    {"[TOUCHSCREEN]\n", &ptr.scaleX, kSentinel},
};

// Runs the table against a reset state per entry. The sentinel goes in after resetGlobals, since
// the reset would wipe it out, and before the reading, which is the step under test.
TEST_F(XcfgTest, EveryKeyTakesItsValueItsDefaultOrItsFallback)
{
    for (const IntCase &c : kIntCases) {
        SCOPED_TRACE(c.text);
        lumenix::resetGlobals();
        *c.field = kSentinel;
        // A bad value is reported and replaced but does not fail the reading, so 1 is expected for
        // the entries with an error too. A result of 0 ends the test here, leaving the remaining
        // entries untried.
        ASSERT_EQ(readConfig(c.text), 1);
        EXPECT_EQ(*c.field, c.expected);
        EXPECT_EQ(log_.text(), c.error ? at(c.errorLine, c.error) : "");
    }
}

// A statement of another length than four tokens (a negative value, a
// missing ";") puts the later statements of its section out of step: their
// keys take their defaults, and every lookup that steps over the shifted
// statement reports it.
TEST_F(XcfgTest, StatementsOutOfStepAreReportedByEveryLookupPastThem)
{
    // One message repeated without a break; a case lists its reports in the order the log shows
    // them.
    struct Report {
        int line;
        const char *message;
        int times;
    };
    // "ConnBufSize = -1;" has five tokens: key, "=", "-", "1" and ";". In the [KEYBOARD] case
    // HotKeyExit stands where the ";" of Layout belongs, so it is not seen as a key and keeps its
    // default of 1. The numbers of repeats depend on how many keys the reader looks up after the
    // broken statement, so a key added to a section, or looked up in another order, changes them.
    const struct {
        const char *text;
        int32_t *field;
        int expected;
        std::vector<Report> log;
    } cases[] = {
        // "-" is the value read: not a number, so the current value stays.
        {"[CONNECTION]\nConnBufSize = -1;\n", &connBufSize, kSentinel,
         {{2, "integer number expected (CONNBUFSIZE -)\n", 1},
          {2, "';' expected after CONNBUFSIZE\n", 1}}},
        // A negative limit cannot be read back; SNFFORMAT is looked up first.
        {"[SETTINGS]\nFileLimit = -1;\n", &limitNoFile, -1,
         {{2, "';' expected after FILELIMIT\n", 1},
          {2, "integer number expected (FILELIMIT -)\n", 1},
          {2, "';' expected after FILELIMIT\n", 10}}},
        {"[SETTINGS]\nFileLimit = -1;\nStackLimit = 64;\n", &limitStackSpace, -1,
         {{2, "';' expected after FILELIMIT\n", 1},
          {2, "integer number expected (FILELIMIT -)\n", 1},
          {2, "';' expected after FILELIMIT\n", 10}}},
        // Without its ";" the layout swallows the key after it.
        {"[KEYBOARD]\nLayout = \"de_DE.xkm\"\nHotKeyExit = no;\n", &kb.hotKeyExit, 1,
         {{2, "';' expected after LAYOUT\n", 4}}},
    };
    // Expands the reports into one text and compares it with the complete log. For the FileLimit
    // cases that makes twelve lines: one from the lookup before, one about the value itself and
    // ten from the lookups after it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        lumenix::resetGlobals();
        *c.field = kSentinel;
        ASSERT_EQ(readConfig(c.text), 1);
        EXPECT_EQ(*c.field, c.expected);
        std::string want;
        for (const Report &r : c.log)
            for (int i = 0; i < r.times; ++i)
                want += at(r.line, r.message);
        EXPECT_EQ(log_.text(), want);
    }
}

// Like IntCase but for strings, and without an error, because the test expects an empty log for
// all of these texts.
struct StringCase {
    const char *text;
    // The address of the global pointer, not of the text: the reading puts a new pointer there, so
    // it has to be followed afterwards.
    char **field;
    const char *expected;
};

// Quoted values keep their letters, unquoted ones arrive in upper case: fr.xkm is read as FR.XKM,
// without a message. [XQUEUE] appears with both a layout and a device because it fills the
// keyboard and the pointer record.
const StringCase kStringCases[] = {
    {"[KEYBOARD]\n", &kb.layout, "en_US.xkm"},
    {"[KEYBOARD]\nLayout = \"de_CH.xkm\";\n", &kb.layout, "de_CH.xkm"},
    {"[KEYBOARD]\nLayout = fr.xkm;\n", &kb.layout, "FR.XKM"},
    {"[XQUEUE]\nLayout = \"sv_SE.xkm\";\n", &kb.layout, "sv_SE.xkm"},
    {"[MOUSE]\n", &ptr.device, "/dev/tty00"},
    {"[MOUSE]\nDevice = \"/dev/psaux\";\n", &ptr.device, "/dev/psaux"},
    {"[XQUEUE]\nDevice = \"/dev/mouse\";\n", &ptr.device, "/dev/mouse"},
    {"[TABLET]\n", &ptr.device, "/dev/tty00"},
    {"[TABLET]\nDevice = \"/dev/ttyS1\";\n", &ptr.device, "/dev/ttyS1"},
    {"[TOUCHSCREEN]\n", &ptr.device, "/dev/tty00"},
    {"[TOUCHSCREEN]\nDevice = \"/dev/ttyS2\";\n", &ptr.device, "/dev/ttyS2"},
};

// Defaults and given values are checked alike: the slot must hold a string with the right
// contents, and the reader must have said nothing.
TEST_F(XcfgTest, DeviceStringsAreOwnedCopies)
{
    for (const StringCase &c : kStringCases) {
        SCOPED_TRACE(c.text);
        lumenix::resetGlobals();
        ASSERT_EQ(readConfig(c.text), 1);
        ASSERT_NE(*c.field, nullptr);
        EXPECT_STREQ(*c.field, c.expected);
        EXPECT_EQ(log_.text(), "");
    }
}

// The device sections write to the same two records one after the other, so a later one overwrites
// what it sets and leaves the rest. [XQUEUE] goes first, then the section of the single device.
// The three readings put the sections in the file against that order to show that it does not
// matter.
TEST_F(XcfgTest, DeviceSectionsApplyInTheirOwnOrderNotTheFileOrder)
{
    // [XQUEUE] sets both devices; a later [KEYBOARD] takes the keyboard only.
    ASSERT_EQ(readConfig("[KEYBOARD]\nLayout = \"de_DE.xkm\";\n"
                         "[XQUEUE]\nLayout = \"us.xkm\";\nDevice = \"/dev/mouse\";\n"),
              1);
    EXPECT_STREQ(kb.layout, "de_DE.xkm");
    // [XQUEUE] had set 2 here; [KEYBOARD] replaced it together with the layout, although it comes
    // first in the file.
    EXPECT_EQ(kb.source, 1);
    EXPECT_STREQ(ptr.device, "/dev/mouse");
    EXPECT_STREQ(ptr.name, "MOUSE");
    // No section of a pointer device follows, so the record stays as [XQUEUE] filled it, under the
    // name the mouse reader gives.
    EXPECT_EQ(ptr.source, 2);

    // Mouse, then tablet, then touch screen, wherever they stand in the file.
    lumenix::resetGlobals();
    // All three sections fill the pointer record here, and the tablet's is the last to be applied.
    ASSERT_EQ(readConfig("[TABLET]\nDevice = \"/dev/tablet\";\n"
                         "[MOUSE]\nDevice = \"/dev/mouse\";\nProtocol = PS/2;\n"
                         "Emulate3Buttons = yes;\nEmulateTimeout = 100;\nChordMiddle = yes;\n"
                         "[XQUEUE]\nDevice = \"/dev/queue\";\n"),
              1);
    EXPECT_STREQ(ptr.name, "TABLET");
    EXPECT_STREQ(ptr.device, "/dev/tablet");
    // The tablet section names no protocol, yet PS/2 from [MOUSE] is gone: a section writes its
    // defaults over earlier values, not just the keys it contains. The same holds for the two
    // button settings below.
    EXPECT_EQ(ptr.protocol, XCFG_PROTO_MMSERIES);
    EXPECT_EQ(ptr.buttons, 4);
    EXPECT_EQ(ptr.source, 1);
    EXPECT_EQ(ptr.emulate3Buttons, 0);
    EXPECT_EQ(ptr.chordMiddle, 0);
    EXPECT_EQ(ptr.emulate3Timeout, 100); // only the mouse sets it
    // There is no [KEYBOARD] in this file, so the source that [XQUEUE] gave the keyboard remains.
    EXPECT_EQ(kb.source, 2);

    lumenix::resetGlobals();
    // The touch screen is applied after the tablet even though its section stands first, so its
    // device, protocol and button count win.
    ASSERT_EQ(readConfig("[TOUCHSCREEN]\nDevice = \"/dev/touch\";\n"
                         "[TABLET]\nDevice = \"/dev/tablet\";\nScaleX = 2;\n"),
              1);
    EXPECT_STREQ(ptr.name, "TOUCHSCREEN");
    EXPECT_STREQ(ptr.device, "/dev/touch");
    EXPECT_EQ(ptr.protocol, XCFG_PROTO_DURATOUCH280);
    EXPECT_EQ(ptr.buttons, 1);
    EXPECT_EQ(ptr.scaleX, 2000); // only the tablet sets it
    EXPECT_EQ(log_.text(), "");
}

// The second sections differ from the first in the keys they repeat and in one they add, so both
// overwriting and merging would show.
TEST_F(XcfgTest, OnlyTheFirstOccurrenceOfASectionCounts)
{
    ASSERT_EQ(readConfig("[KEYBOARD]\nLayout = \"first.xkm\";\n"
                         "[SETTINGS]\nFileLimit = 10;\n"
                         "[KEYBOARD]\nLayout = \"second.xkm\";\nHotKeyExit = no;\n"
                         "[SETTINGS]\nFileLimit = 20;\n"),
              1);
    EXPECT_STREQ(kb.layout, "first.xkm");
    // The second [KEYBOARD] says no, but the first does not mention the key, so its default of 1
    // stands. Sections of the same name are not merged.
    EXPECT_EQ(kb.hotKeyExit, 1);
    EXPECT_EQ(limitNoFile, 10);
}

// Calls the section readers directly on records of the test's own. Filling in source is left to
// the code that calls them, which is why the number put there beforehand has to survive.
TEST_F(XcfgTest, DeviceReadersFillTheRecordButLeaveItsSource)
{
    write("devices.ini", "[KEYBOARD]\n[MOUSE]\n[TABLET]\n[TOUCHSCREEN]\n");
    VESAContext *root = VESAOpen((home_ + "/devices.ini").c_str());
    ASSERT_NE(root, nullptr);
    const struct {
        const char *section;
        // The three pointer readers share this signature, so one loop can drive them all.
        int (*read)(PointerRec *, VESAContext *);
        const char *name;
    } pointers[] = {
        {"[MOUSE]", XcfgMouse, "MOUSE"},
        {"[TABLET]", XcfgTablet, "TABLET"},
        {"[TOUCHSCREEN]", XcfgTouchScreen, "TOUCHSCREEN"},
    };
    for (const auto &p : pointers) {
        SCOPED_TRACE(p.section);
        VESAContext *section = VESASection(root, nullptr, p.section);
        ASSERT_NE(section, nullptr);
        // Zeroed, so the record's string pointers start out null and not as garbage.
        PointerRec pointer{};
        // Neither 1 nor 2, the numbers a full reading gives for a device's own section and for
        // [XQUEUE], so a write by the reader would be noticed.
        pointer.source = 7;
        EXPECT_EQ(p.read(&pointer, section), 1);
        EXPECT_STREQ(pointer.name, p.name);
        EXPECT_STREQ(pointer.device, "/dev/tty00");
        EXPECT_EQ(pointer.source, 7);
        // A null record is refused with 0. For the keyboard below, the null section is tried
        // instead.
        EXPECT_EQ(p.read(nullptr, section), 0);
        // The device string belongs to whoever owns the record, here the test, and goes back
        // through Xfree. The name is not released.
        Xfree(pointer.device);
        // A section is a context of its own and is destroyed separately; the root it came from is
        // destroyed last.
        VESADestroy(section);
    }
    VESAContext *section = VESASection(root, nullptr, "[KEYBOARD]");
    ASSERT_NE(section, nullptr);
    KeyboardRec keyboard{};
    keyboard.source = 7;
    EXPECT_EQ(XcfgKeyboard(&keyboard, section), 1);
    EXPECT_STREQ(keyboard.name, "KEYBOARD");
    EXPECT_EQ(keyboard.source, 7);
    EXPECT_EQ(XcfgKeyboard(&keyboard, nullptr), 0);
    Xfree(keyboard.layout);
    VESADestroy(section);
    VESADestroy(root);
    EXPECT_EQ(log_.text(), "");
}

// The grid and wrap expected after reading text. The error fields work as in IntCase.
struct GridCase {
    const char *text;
    int x, y, wrap;
    int errorLine = 0;
    const char *error = nullptr;
};

// Without a ScreenWrap the wrap follows the grid: 1 when no valid grid is given, 3 when one is.
// Even 32767x1 gives 3, so one side at its default is not enough to keep 1. A rejected grid such
// as "2" counts as not given, so both numbers and the wrap keep their defaults. A ScreenWrap that
// is given decides alone, and an unknown word there is read as 3.
TEST_F(XcfgTest, ScreenGridDecidesTheDefaultWrap)
{
    const GridCase cases[] = {
        {"", 32767, 32767, 1},
        {"[SETTINGS]\n", 32767, 32767, 1},
        {"[SETTINGS]\nScreenGrid = 2x1;\n", 2, 1, 3},
        {"[SETTINGS]\nScreenGrid = \"3XX2\";\n", 3, 2, 3},
        {"[SETTINGS]\nScreenGrid = 32767x1;\n", 32767, 1, 3},
        {"[SETTINGS]\nScreenGrid = 2x1;\nScreenWrap = Vertical;\n", 2, 1, 2},
        {"[SETTINGS]\nScreenWrap = unrestricted;\n", 32767, 32767, 0},
        {"[SETTINGS]\nScreenWrap = None;\n", 32767, 32767, 3},
        {"[SETTINGS]\nScreenWrap = Horizontal;\nScreenGrid = 1x2;\n", 1, 2, 1},
        {"[SETTINGS]\nScreenWrap = sideways;\n", 32767, 32767, 3, 2, "Invalid value\n"},
        {"[SETTINGS]\nScreenGrid = 2;\n", 32767, 32767, 1, 2,
         "two numbers joined by x expected (SCREENGRID 2)\n"},
    };
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.text);
        lumenix::resetGlobals();
        // No case expects 5 or 9, so a value the reader failed to set would show. The cases
        // without ScreenGrid or even without [SETTINGS] still expect 32767, so these defaults do
        // not depend on the section.
        ddxInfo.screenGridX = ddxInfo.screenGridY = 5;
        ddxInfo.screenWrap = 9;
        ASSERT_EQ(readConfig(c.text), 1);
        EXPECT_EQ(ddxInfo.screenGridX, c.x);
        EXPECT_EQ(ddxInfo.screenGridY, c.y);
        EXPECT_EQ(ddxInfo.screenWrap, c.wrap);
        EXPECT_EQ(log_.text(), c.error ? at(c.errorLine, c.error) : "");
    }
}

TEST_F(XcfgTest, ABadPairIsReportedOnceOnItsValuesLine)
{
    // The over-long value is cut and reported by the lookup; finding the
    // line for the pair's own report must not read the section again.
    const std::string digits(1100, '9');
    write("pair.ini", "[S]\n\nSize = \"" + digits + "\";\n");
    VESAContext *root = VESAOpen((home_ + "/pair.ini").c_str());
    ASSERT_NE(root, nullptr);
    VESAContext *section = VESASection(root, nullptr, "[S]");
    ASSERT_NE(section, nullptr);
    // The counter runs on across readings, so it is set to zero here for the final check to count
    // this lookup alone.
    VESAErrors = 0;
    long x = 0, y = 0;
    // The fourth argument is the default in the same notation as the file: once the value is
    // rejected, "3X4" supplies x = 3 and y = 4.
    xcfgGetPair(section, "SIZE", "3X4", &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    const std::string prefix = "[" + home_ + "/pair.ini:3] ";
    EXPECT_EQ(log_.text(), prefix + "token too long, cut to 1023 characters\n" + prefix +
                               "two numbers joined by x expected (SIZE " + digits.substr(0, 1023) +
                               ")\n");
    // One for the cut and one for the pair, matching the two messages above.
    EXPECT_EQ(VESAErrors, 2);
    VESADestroy(section);
    VESADestroy(root);
}

// A banner switched off before the reading, for instance by the host, cannot be switched on by the
// file. Where [SETTINGS] is present, a value other than zero also comes out as 1, so 2 becomes 1;
// without the section it stays 2.
TEST_F(XcfgTest, NoBannerCannotTurnTheBannerBackOn)
{
    const struct {
        int before;
        const char *text;
        int after;
    } cases[] = {
        {0, "", 0},
        {0, "[SETTINGS]\n", 0},
        {0, "[SETTINGS]\nNoBanner = yes;\n", 1},
        {1, "[SETTINGS]\nNoBanner = no;\n", 1},
        {2, "[SETTINGS]\nNoBanner = no;\n", 1},
        {2, "", 2},
        // The key is not even looked at: no message for its bad word.
        {1, "[SETTINGS]\nNoBanner = perhaps;\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        lumenix::resetGlobals();
        // Has to follow resetGlobals, which would undo it.
        ddxNoBanner = c.before;
        ASSERT_EQ(readConfig(c.text), 1);
        EXPECT_EQ(ddxNoBanner, c.after);
        EXPECT_EQ(log_.text(), "");
    }
}

// The file is valid and would set the limit, the keyboard and the paths, so untouched globals show
// that the version is checked before anything else is done.
TEST_F(XcfgTest, WrongInterfaceVersionChangesNothing)
{
    write("etc/Qorvel.ini", "[SETTINGS]\nFileLimit = 10;\n[KEYBOARD]\n");
    ddxInfo.screenWrap = 9;
    ddxInfo.screenGridX = 5;
    // Tried are zero, a number that differs above the low 16 bits and one that is a single step
    // too high, so a newer version is refused just as an older one is.
    for (int version : {0, XCFG_INTERFACE_VERSION - 0x10000, XCFG_INTERFACE_VERSION + 1}) {
        EXPECT_EQ(XcfgConfig(version), 0);
        // The check comes ahead of the grid and wrap defaults as well: in the next test, where the
        // version is right but the file is missing, these two fields do change.
        EXPECT_EQ(ddxInfo.screenWrap, 9);
        EXPECT_EQ(ddxInfo.screenGridX, 5);
        EXPECT_EQ(limitNoFile, -1);
        EXPECT_EQ(kb.layout, nullptr);
        EXPECT_EQ(rgbPath, nullptr);
        EXPECT_EQ(defaultFontPath, nullptr);
    }
    EXPECT_EQ(log_.text(), "");
}

// Runs once with the usual path and once with a path named by the host. The message quotes the
// path that was tried but calls the file Qorvel.ini in both rounds.
TEST_F(XcfgTest, MissingFileIsReportedAndLeavesThePathsUnset)
{
    for (bool named : {false, true}) {
        std::string path = named ? home_ + "/elsewhere/server.ini" : configPath();
        lumenix::setConfigFile(named ? path : "");
        log_.clear();
        ddxInfo.screenWrap = 9;
        EXPECT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 0);
        EXPECT_EQ(log_.text(), "Failed to open Qorvel.ini file \"" + path + "\".\n");
        EXPECT_EQ(rgbPath, nullptr);
        EXPECT_EQ(defaultFontPath, nullptr);
        // Grid and wrap get their defaults before the file is opened, so they are set even though
        // the reading returns 0. The paths are filled in later and stay null.
        EXPECT_EQ(ddxInfo.screenWrap, 1);
        EXPECT_EQ(ddxInfo.screenGridX, 32767);
        EXPECT_EQ(ddxInfo.screenGridY, 32767);
    }
}

// A file with nothing but a comment is a successful reading. The paths get defaults under the
// server home, while the devices get none at all, because a device's defaults come with its
// section.
TEST_F(XcfgTest, AnEmptyFileGivesTheHomeDefaults)
{
    ASSERT_EQ(readConfig("// nothing configured\n"), 1);
    EXPECT_STREQ(rgbPath, (home_ + "/etc/Xrgb").c_str());
    // This home has no fonts directory, so the default path is taken without the test for
    // fonts.dir that listed directories have to pass.
    EXPECT_STREQ(defaultFontPath, (home_ + "/fonts/misc/").c_str());
    EXPECT_EQ(kb.layout, nullptr);
    EXPECT_EQ(kb.name, nullptr);
    EXPECT_EQ(ptr.device, nullptr);
    EXPECT_EQ(ptr.name, nullptr);
    EXPECT_EQ(log_.text(), "");
}

// A directory is accepted when it holds a fonts.dir, and joins the path in full and with one final
// slash; a relative one is looked for under the server home. Font servers are passed on as
// written. The rejected elements are quoted in the message as the file has them, not expanded.
TEST_F(XcfgTest, FontPathKeepsServersAndDirectoriesWithFontsDir)
{
    write("fonts/misc/fonts.dir", "0\n");
    write("fonts/75dpi/fonts.dir", "0\n");
    // Exists but has no fonts.dir, so it is refused for its contents and not for being absent.
    fs::create_directories(home_ + "/fonts/empty");
    std::string misc = home_ + "/fonts/misc/";
    const struct {
        std::string list;
        std::string path;
        std::string log;
    } cases[] = {
        {"\"tcp/fonts.example.org:7100\", \"fonts/misc\", \"fonts/empty\"",
         "tcp/fonts.example.org:7100," + misc,
         "Illegal element in fontpath \"fonts/empty\".\n"},
        // An absolute directory keeps its one final slash.
        {"\"" + misc + "\", \"fonts/75dpi\"", misc + "," + home_ + "/fonts/75dpi/", ""},
        // A variable that is not set drops its element without a word.
        {"\"$XCFG_TEST_UNSET/fonts\", \"fonts/misc\"", misc, ""},
        // Unquoted words are upper-cased, and font servers are told apart
        // by their lower-case prefix only.
        {"fonts/misc, tcp/fonthost, \"fonts/misc\"", misc,
         "Illegal element in fontpath \"FONTS/MISC\".\n"
         "Illegal element in fontpath \"TCP/FONTHOST\".\n"},
        // Nothing acceptable: the server home's fonts.
        {"\"fonts/empty\", \"fonts/none\"", misc,
         "Illegal element in fontpath \"fonts/empty\".\n"
         "Illegal element in fontpath \"fonts/none\".\n"},
        {"", misc, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        lumenix::resetGlobals();
        // The empty list turns into a section with a lone ";", which is a valid list without
        // elements.
        ASSERT_EQ(readConfig("[FONTPATH]\n" + c.list + ";\n"), 1);
        EXPECT_STREQ(defaultFontPath, c.path.c_str());
        EXPECT_EQ(log_.text(), c.log);
    }
}

// 256 elements are the most the list can hold. With one more the whole list is dropped, not just
// the last element, and the default path takes its place without a message.
TEST_F(XcfgTest, FontPathListLongerThanItsSlotsCountsAsEmpty)
{
    for (int count : {256, 257}) {
        SCOPED_TRACE(count);
        lumenix::resetGlobals();
        std::string list, joined;
        for (int i = 0; i < count; ++i) {
            std::string element = "tcp/host" + std::to_string(i);
            // The elements are separated by a newline alone, unlike the lists with commas in the
            // other tests; the reader takes both.
            list += "\"" + element + "\"\n";
            joined += (i ? "," : "") + element;
        }
        ASSERT_EQ(readConfig("[FONTPATH]\n" + list + ";\n"), 1);
        EXPECT_STREQ(defaultFontPath,
                     count == 256 ? joined.c_str() : (home_ + "/fonts/misc/").c_str());
        EXPECT_EQ(log_.text(), "");
    }
}

// Font servers serve as elements because they need no directory. The size of the last one is
// varied around the limit: with 735 characters the path has 32031 + 1 + 735 = 32767, with 736 it
// would need one more than there is.
TEST_F(XcfgTest, FontPathStopsBeforeItsBufferOverflows)
{
    // 32 elements of 1000 characters joined by commas take 32031 of the
    // 32767 characters the 32768-byte path holds besides its NUL. A 33rd
    // element of 735 fills it exactly, with its comma; one of 736 does not fit.
    auto element = [](int i, size_t length) {
        // The number makes elements distinct, the padding brings them to the wanted length:
        // element(3, 1000) is "tcp/3-" and 994 times "a". The length must not be below that of the
        // prefix, or the unsigned subtraction would wrap round to a huge count.
        std::string e = "tcp/" + std::to_string(i) + "-";
        e.append(length - e.size(), 'a');
        return e;
    };
    const struct {
        // The length of the 33rd element. With 734 the path ends one character short of the limit,
        // which is still too little for a comma and "tcp/after".
        size_t last;
        bool after; // "tcp/after" follows
        // Whether the 33rd element is taken; if not, the path ends after the 32 elements of 1000
        // characters.
        bool fits;
    } cases[] = {
        {734, true, true}, {735, false, true}, {735, true, true}, {736, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + (c.after ? " and tcp/after" : ""));
        lumenix::resetGlobals();
        std::string list, joined;
        for (int i = 0; i < 32; ++i) {
            list += "\"" + element(i, 1000) + "\",\n";
            joined += (i ? "," : "") + element(i, 1000);
        }
        list += "\"" + element(32, c.last) + "\"";
        if (c.after)
            list += ",\n\"tcp/after\"";
        ASSERT_EQ(readConfig("[FONTPATH]\n" + list + ";\n"), 1);
        const std::string expected = c.fits ? joined + "," + element(32, c.last) : joined;
        EXPECT_EQ(defaultFontPath, expected);
        EXPECT_LE(expected.size(), 32767u);
        // Whichever element does not fit is named, and nothing after it is taken.
        const char *tooLong = nullptr;
        // Kept in a variable of its own because tooLong may point into it until the log has been
        // compared.
        const std::string last = element(32, c.last);
        if (!c.fits)
            tooLong = last.c_str();
        else if (c.after)
            tooLong = "tcp/after";
        EXPECT_EQ(log_.text(), tooLong ? "Font path too long, \"" + std::string(tooLong) +
                                             "\" and later elements left out.\n"
                                       : "");
    }
}

// Nothing creates these files, so the colour path is taken without looking for it, unlike a font
// directory. An element whose variable is not set counts as none and leaves the default. Only a
// relative path is put under the server home.
TEST_F(XcfgTest, RgbPathIsTheFirstElementExpanded)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"[RGBPATH]\n\"etc/colours\", \"etc/ignored\";\n", "~/etc/colours"},
        {"[RGBPATH]\n\"/usr/share/X11/rgb.txt\";\n", "/usr/share/X11/rgb.txt"},
        {"[RGBPATH]\netc/colours;\n", "~/ETC/COLOURS"},
        {"[RGBPATH]\n\"$XCFG_TEST_UNSET/rgb\";\n", "~/etc/Xrgb"},
        {"[RGBPATH]\n;\n", "~/etc/Xrgb"},
        {"", "~/etc/Xrgb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        lumenix::resetGlobals();
        ASSERT_EQ(readConfig(c.text), 1);
        EXPECT_STREQ(rgbPath, underHome(c.expected).c_str());
        EXPECT_EQ(log_.text(), "");
    }
}

// The variable stands for the absolute server home here, so the expanded elements must not have
// the home put in front of them a second time.
TEST_F(XcfgTest, VariablesExpandInBothPaths)
{
    // Needed for the font directory to be accepted; the colour file gets by without existing.
    write("fonts/misc/fonts.dir", "0\n");
    setenv(kUnset, home_.c_str(), 1);
    ASSERT_EQ(readConfig("[FONTPATH]\n\"$XCFG_TEST_UNSET/fonts/misc\";\n"
                         "[RGBPATH]\n\"$XCFG_TEST_UNSET/etc/rgb.txt\";\n"),
              1);
    // Removed before the checks so that a failing one cannot leave it behind. Should the reading
    // above end the test, SetUp of the next test removes it.
    unsetenv(kUnset);
    EXPECT_STREQ(defaultFontPath, (home_ + "/fonts/misc/").c_str());
    EXPECT_STREQ(rgbPath, (home_ + "/etc/rgb.txt").c_str());
    EXPECT_EQ(log_.text(), "");
}

TEST_F(XcfgTest, AFailedScreenEndsTheReadingBeforeTheDefaults)
{
    // The sections before the screens are applied; the home defaults are not.
    ASSERT_EQ(readConfig("[RGBPATH]\n\"etc/colours\";\n[KEYBOARD]\n[SCREEN]\nDepth = 8;\n"), 0);
    // The screen loader's own message; where it places it is its business.
    const std::string &log = log_.text();
    // Finding the text at position 0 means the log starts with it. The line number is deliberately
    // left out of the comparison.
    EXPECT_EQ(log.rfind("[" + configPath() + ":", 0), 0u) << log;
    EXPECT_TRUE(log.ends_with("] missing [RESOLUTIONS] section\n")) << log;
    // One newline means one message: the failure is not reported again on the way out.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_STREQ(rgbPath, (home_ + "/etc/colours").c_str());
    // The default font path is put in after the screens, so a reading that ends there leaves it
    // null. The colour path is set because its own section was applied earlier.
    EXPECT_EQ(defaultFontPath, nullptr);
    EXPECT_STREQ(kb.layout, "en_US.xkm");
}

// Site information

const char *const kDefaultContacts[6] = {
    "+1 555 0100",
    "+1 555 0199",
    "support@lumenix.example.org",
    "ftp.lumenix.example.org",
    "https://www.lumenix.example.org/support",
    "bugs@lumenix.example.org",
};

// Collects the six contacts in the order of kDefaultContacts, so the two can be compared by index.
// The pointers are borrowed from ddxInfo and may be stale after another reading or a reset, so the
// list has to be fetched anew each time.
std::vector<const char *> contacts()
{
    return {ddxInfo.supportPhone, ddxInfo.supportFax, ddxInfo.supportEmail,
            ddxInfo.supportFtp,   ddxInfo.supportWeb, ddxInfo.bugReportEmail};
}

// A missing file leaves even the mail program alone, although that does not come from the file;
// the next test shows it being set once the file can be opened.
TEST_F(XcfgTest, SiteInformationWithoutAFileChangesNothing)
{
    ddxInfo.supportPhone = strdup("+1 555 0123");
    ddxInfo.mailProgram = "before";
    XcfgSiteInfo();
    EXPECT_EQ(log_.text(), "Failed to open Xsiteinfo file \"" + home_ + "/etc/Xsiteinfo\".\n");
    EXPECT_STREQ(ddxInfo.supportPhone, "+1 555 0123");
    EXPECT_STREQ(ddxInfo.mailProgram, "before");
    EXPECT_EQ(ddxInfo.supportEmail, nullptr);
}

TEST_F(XcfgTest, SiteInformationWithoutItsSectionSetsOnlyTheMailProgram)
{
    // The key is one the reader knows, but it stands in a foreign section and so must not be
    // picked up.
    write("etc/Xsiteinfo", "[OTHER]\nSupportPhone = \"+1 555 0111\";\n");
    char *phone = strdup("+1 555 0123");
    ddxInfo.supportPhone = phone;
    ddxInfo.mailProgram = "before";
    XcfgSiteInfo();
    EXPECT_EQ(log_.text(), "");
    // Compares addresses, not text: the host's own string has to stay in place and must not be
    // exchanged for an equal copy.
    EXPECT_EQ(ddxInfo.supportPhone, phone);
    EXPECT_EQ(ddxInfo.supportFax, nullptr);
    EXPECT_EQ(ddxInfo.mailProgram, expectedMailProgram());
}

// Once [SITE_INFO] exists, a contact it does not name gets the built-in one. The last case gives a
// single key in lower case, so the other five must still be filled with their defaults.
TEST_F(XcfgTest, SiteInformationTakesEachKeyOrItsDefault)
{
    const struct {
        const char *text;
        std::vector<const char *> expected;
    } cases[] = {
        {"[SITE_INFO]\n",
         {kDefaultContacts[0], kDefaultContacts[1], kDefaultContacts[2], kDefaultContacts[3],
          kDefaultContacts[4], kDefaultContacts[5]}},
        {"[SITE_INFO]\nSupportPhone = \"+49 30 5550\";\nSupportFax = \"+49 30 5551\";\n"
         "SupportEmail = \"help@site.example\";\nSupportFtp = \"ftp.site.example\";\n"
         "SupportWeb = \"http://site.example/\";\nBugReportEmail = \"bugs@site.example\";\n",
         {"+49 30 5550", "+49 30 5551", "help@site.example", "ftp.site.example",
          "http://site.example/", "bugs@site.example"}},
        {"// only one of ours\n[SITE_INFO]\nsupportweb = \"\";\n",
         {kDefaultContacts[0], kDefaultContacts[1], kDefaultContacts[2], kDefaultContacts[3], "",
          kDefaultContacts[5]}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        lumenix::resetGlobals();
        write("etc/Xsiteinfo", c.text);
        ddxInfo.mailProgram = "before";
        XcfgSiteInfo();
        EXPECT_EQ(log_.text(), "");
        // Fetched after the reading, since the reading puts new pointers into ddxInfo.
        std::vector<const char *> got = contacts();
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_NE(got[i], nullptr) << i;
            EXPECT_STREQ(got[i], c.expected[i]) << i;
        }
        EXPECT_EQ(ddxInfo.mailProgram, expectedMailProgram());
    }
}

// A second reading, as when the setup tool reads the file the host read
// already. The leak checker of the sanitizer build sees a string of the first
// reading that nobody releases; what another owner put in must survive it.

TEST_F(XcfgTest, ASecondReadingReleasesOnlyWhatTheFirstLeftInPlace)
{
    // Gives a value for each of the four owned strings followed here, so the first reading leaves
    // none of them null.
    const std::string full = "[FONTPATH]\n\"tcp/fs:7100\";\n[RGBPATH]\n\"etc/rgb\";\n"
                             "[KEYBOARD]\nLayout = \"de_DE.xkm\";\n"
                             "[MOUSE]\nDevice = \"/dev/mouse\";\n";
    // The four cases combine two questions: does the second file set the value again, and does the
    // slot still hold the string of the first reading? Paths are set by every successful reading,
    // from the default if need be, whereas the devices keep what they have when their sections are
    // gone.
    const struct {
        const char *name;
        std::string second;
        bool otherOwner; // the setup tool replaced every value in between
        const char *layout, *device, *fontPath;
    } cases[] = {
        {"the same file again", full, false, "de_DE.xkm", "/dev/mouse", "tcp/fs:7100"},
        {"a file without the sections keeps the devices", "", false, "de_DE.xkm", "/dev/mouse",
         "~/fonts/misc/"},
        {"another owner's values stay theirs", full, true, "de_DE.xkm", "/dev/mouse",
         "tcp/fs:7100"},
        {"another owner's devices stand", "", true, "setup's", "setup's", "~/fonts/misc/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lumenix::resetGlobals();
        lumenix::setServerHome(home_);
        ASSERT_EQ(readConfig(full), 1);
        // The setup tool keeps what it replaces for the rest of its run.
        std::vector<char *> others, kept;
        if (c.otherOwner)
            for (char **slot : {&defaultFontPath, &rgbPath, &kb.layout, &ptr.device}) {
                // Taken out of its slot, the reader's block passes to the test. It is kept until
                // after the second reading, so that a release of it there would clash with the
                // Xfree at the end.
                kept.push_back(*slot);
                *slot = strdup("setup's");
                // The copies are separate blocks with equal text, so the address can tell later
                // which of them is still in its slot.
                others.push_back(*slot);
            }
        ASSERT_EQ(readConfig(c.second), 1);
        EXPECT_STREQ(kb.layout, c.layout);
        EXPECT_STREQ(ptr.device, c.device);
        // The right side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(defaultFontPath, underHome(c.fontPath));
        // Read after the second reading: the sanitizer stops at a value that
        // was released under its owner.
        for (char *other : others) {
            EXPECT_STREQ(other, "setup's");
            // Copies still in a slot are left to the reset of the globals. In the last case those
            // are the layout and the device, while the two paths have been replaced and are
            // released here.
            if (other != defaultFontPath && other != rgbPath && other != kb.layout &&
                other != ptr.device)
                std::free(other);
        }
        // These came from the reader and go back through Xfree, while the copies from strdup go to
        // free.
        for (char *block : kept)
            Xfree(block);
    }
}

// A second reading of the site file sets all the contacts again. It may release the phone number
// it put in itself, but not the fax number that the host put in its place.
TEST_F(XcfgTest, ASecondSiteReadingReplacesTheFirstsContacts)
{
    write("etc/Xsiteinfo", "[SITE_INFO]\nSupportPhone = \"+1 555 0111\";\n");
    XcfgSiteInfo();
    // The host puts its own value in place of the reader's and keeps that,
    // as the setup tool keeps what it replaces.
    char *readers = ddxInfo.supportFax;
    char *fax = strdup("the host's fax");
    ddxInfo.supportFax = fax;
    write("etc/Xsiteinfo", "[SITE_INFO]\nSupportPhone = \"+1 555 0222\";\n");
    XcfgSiteInfo();
    EXPECT_STREQ(ddxInfo.supportPhone, "+1 555 0222");
    // The file gives no fax number, so the default returns even though the host had set one of its
    // own.
    EXPECT_STREQ(ddxInfo.supportFax, kDefaultContacts[1]);
    // The host's block is out of its slot but must still be readable, since the reader did not
    // allocate it.
    EXPECT_STREQ(fax, "the host's fax");
    std::free(fax);
    Xfree(readers);
}

// XcfgRelease has to tell its own blocks from those the host put into the same records: it empties
// the screens and the paths but leaves a foreign layout where it is.
TEST_F(XcfgTest, ReleaseTakesTheReadersPartsAndLeavesTheOthers)
{
    // A screen cannot be loaded from the configuration file alone, so the bundled timings and the
    // descriptions of a board and a monitor are copied into the test's home.
    for (const char *file : {"etc/Xtimings", "boards/ibm/vga.xqa", "monitors/ibm/vga.vda"}) {
        fs::create_directories(fs::path(home_ + "/" + file).parent_path());
        fs::copy_file(std::string(LUMENIX_SOURCE_DIR) + "/share/" + file, home_ + "/" + file);
    }
    const std::string screen = "[SCREEN]\nDepth = 4;\n[RESOLUTIONS]\n640x480;\n";
    // Unlike the other sections, a repeated [SCREEN] is not ignored: the same text twice gives two
    // screens.
    ASSERT_EQ(readConfig(screen + screen), 1) << log_.text();
    ASSERT_EQ(ddxInfo.numScreens, 2);
    // A derived clock table goes with its screen; a driver's name is the
    // host's, a layout put in by the setup tool its own.
    const uint32_t durations[] = {100, 200};
    // Makes the first screen hold a table that was not read from a file, so that the release has
    // such a block to deal with as well.
    XcfgCalculateClocks(ddxInfo.screens[0], 2, durations, 0, 25175);
    char *driver = strdup("vga");
    ddxInfo.screens[1]->driverName = driver;
    char *layout = strdup("setup's");
    kb.layout = layout;
    XcfgRelease();
    EXPECT_EQ(ddxInfo.numScreens, 0);
    // The slot itself is cleared, not just the count, so no pointer to a released screen is left.
    EXPECT_EQ(ddxInfo.screens[0], nullptr);
    EXPECT_EQ(defaultFontPath, nullptr);
    EXPECT_EQ(kb.layout, layout);
    // Its screen is gone, but the name must still be readable: the sanitizer would stop here if
    // the release had taken it along.
    EXPECT_STREQ(driver, "vga");
    std::free(driver);
    // Released by the host with the rest of what stayed (TearDown).
}

// The bundled server home

TEST_F(XcfgTest, BundledServerHomeReadsCleanly)
{
    const std::string share = LUMENIX_SOURCE_DIR "/share";
    // Points at the source tree instead of the temporary home, so this test must not write any
    // file there. TearDown removes home_ alone.
    lumenix::setServerHome(share);
    ASSERT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 1);
    XcfgSiteInfo();
    // One check for both files: the bundled configuration and site information must be read
    // without a single message.
    EXPECT_EQ(log_.text(), "");
    EXPECT_STREQ(defaultFontPath, (share + "/fonts/misc/").c_str());
    EXPECT_STREQ(rgbPath, (share + "/etc/Xrgb").c_str());
    EXPECT_EQ(access(rgbPath, R_OK), 0);
    EXPECT_EQ(connBufSize, lumenix::kDefaultConnBufSize);
    EXPECT_EQ(connBufWaterMark, lumenix::kDefaultConnBufWaterMark);
    EXPECT_EQ(defaultSnfFormat, 0);
    EXPECT_EQ(limitNoFile, -1);
    EXPECT_EQ(noShmExtensions, 0);
    EXPECT_EQ(disableBackingStore, 1);
    EXPECT_EQ(ddxNoBanner, 0);
    EXPECT_EQ(ddxInfo.screenWrap, 1);
    EXPECT_EQ(ddxInfo.screenGridX, 32767);
    EXPECT_STREQ(kb.layout, "en_US.xkm");
    EXPECT_EQ(kb.source, 1);
    EXPECT_EQ(kb.hotKeyExit, 1);
    EXPECT_STREQ(ptr.name, "MOUSE");
    // The device and the protocol below differ from the defaults, /dev/tty00 and 0, so they show
    // that the bundled file's own [MOUSE] was read.
    EXPECT_STREQ(ptr.device, "/dev/input/mice");
    EXPECT_EQ(ptr.protocol, XCFG_PROTO_PS2);
    EXPECT_EQ(ptr.baudRate, 0);
    EXPECT_EQ(ptr.emulate3Timeout, 250);
    EXPECT_EQ(ptr.source, 1);
    std::vector<const char *> got = contacts();
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_STREQ(got[i], kDefaultContacts[i]) << i;
}

// Checks the two data files themselves, without a reader: the layout and names of the colour list,
// and the count at the head of the font index.
TEST_F(XcfgTest, BundledColourDatabaseAndFontIndexAreWellFormed)
{
    const std::string share = LUMENIX_SOURCE_DIR "/share";
    std::ifstream rgb(share + "/etc/Xrgb");
    ASSERT_TRUE(rgb);
    // "R G B\t\tname", the numbers right-aligned in three columns.
    std::set<std::string> names;
    std::string line;
    while (std::getline(rgb, line)) {
        int r = -1, g = -1, b = -1, used = 0;
        // %n stores how many characters were used and does not count as a field, so the result is
        // still 3. Three columns of three with two blanks make 11; a line such as "0 0 0" would
        // give 5 and fail the next check.
        ASSERT_EQ(std::sscanf(line.c_str(), "%3d %3d %3d%n", &r, &g, &b, &used), 3) << line;
        EXPECT_EQ(used, 11) << line;
        for (int v : {r, g, b})
            EXPECT_TRUE(v >= 0 && v <= 255) << line;
        ASSERT_EQ(line.compare(used, 2, "\t\t"), 0) << line;
        std::string name = line.substr(used + 2);
        // The test for an empty name comes first because front and back may not be called on an
        // empty string.
        EXPECT_TRUE(!name.empty() && name.front() != ' ' && name.back() != ' ') << line;
        // insert reports false when the name is already there, which makes a duplicate line fail.
        // Names are compared exactly, so "navy blue" and "NavyBlue" are two entries.
        EXPECT_TRUE(names.insert(name).second) << "twice: " << line;
    }
    // A sample of what has to be present, including both ways of writing a name of two words and
    // both spellings of grey.
    for (const char *name : {"snow", "ghost white", "GhostWhite", "black", "white", "red",
                             "navy blue", "NavyBlue", "gray0", "grey50", "gray100", "DarkSlateGrey"})
        EXPECT_TRUE(names.count(name)) << name;

    std::ifstream dir(share + "/fonts/misc/fonts.dir");
    ASSERT_TRUE(dir);
    int entries = -1;
    // Reads the number alone and leaves the rest of its line in the stream. The loop below gets
    // that rest as an empty line first, which is one reason why it skips empty lines.
    dir >> entries;
    std::vector<std::string> rest;
    for (std::string l; std::getline(dir, l);)
        if (!l.empty())
            rest.push_back(l);
    EXPECT_GE(entries, 0);
    // The first line states how many entries follow, so an index beginning with 0 must have no
    // further lines with text.
    EXPECT_EQ(rest.size(), static_cast<size_t>(entries));
}

} // namespace
