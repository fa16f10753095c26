// Board descriptions: reading .xqa files into board records, and binding a
// board and the visual of a screen's depth to the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/config_private.h"
#include "config/xqa.h"
#include "host/host.h"
#include "lumenix/services.h"

#include "run_command.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Writes small board descriptions to a scratch file, has them read, and checks the records, the
// messages and the VESAErrors count that result. Reading tests go through query, whose Board frees
// the record when it leaves scope. Binding tests pass a screen from newScreen to XcfgXQA; there
// the record belongs to the screen and goes away with it in resetGlobals. VESAErrors and the
// screen list are global, so the fixture clears them before and after each test. The last tests
// use the bundled board and run the board command as a separate process.
struct FreeBoard {
    void operator()(XQABoard *board) const { xqaFreeBoard(board); }
};
using Board = std::unique_ptr<XQABoard, FreeBoard>;

using Sizes = std::vector<std::pair<int, int>>;

// A count of 0 or -1 gives an empty list without touching the pointer, which is null for an absent
// or refused list.
Sizes sizesOf(int32_t count, const XQASize *sizes)
{
    Sizes out;
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back(sizes[i].width, sizes[i].height);
    return out;
}

// A numClocks of 0 does not mean an empty list: it marks a programmable range, stored as two
// entries, lowest and highest. MAXPCLK = 80 alone gives {0, 80000}. A positive count is a fixed
// table, and a negative one means there is no clock information and nothing to read.
std::vector<int32_t> clocksOf(const XQABoard *board)
{
    int32_t n = board->numClocks == 0 ? 2 : board->numClocks;
    return n > 0 ? std::vector<int32_t>(board->clocks, board->clocks + n) : std::vector<int32_t>{};
}

class XqaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumenix::resetGlobals();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a path
        // outside the scratch directory.
        ASSERT_FALSE(dir_.empty());
        path_ = (dir_ / "board.xqa").string();
        VESAErrors = 0;
    }
    void TearDown() override
    {
        // This runs before the fixture's members are destroyed, so the log capture and the
        // directory still exist while the screens are released.
        lumenix::resetGlobals();
        VESAErrors = 0;
    }

    // Each call replaces the contents of the same file, so a path obtained earlier then leads to
    // the new text. The stream is a temporary and closes before the return, which makes the text
    // complete for the reader. The pointer belongs to path_ and holds as long as that string is
    // unchanged.
    const char *write(const std::string &text)
    {
        std::ofstream(path_, std::ios::binary) << text;
        return path_.c_str();
    }
    // The Board is null when the reader refuses the file, so tests check it before using its
    // fields.
    Board query(const std::string &text) { return Board(XQAQuery(write(text))); }

    // A zero-filled screen owned by ddxInfo, so resetGlobals releases it and
    // the board bound to it.
    ScreenRec *newScreen(uint32_t colors)
    {
        // Zero filling matters to the binding tests: a null board, a physBase of 0 and a
        // bitsPerPixel of 0 are the states they start from.
        auto *screen = static_cast<ScreenRec *>(Xcalloc(sizeof(ScreenRec)));
        screen->numberOfColors = colors;
        ddxInfo.screens[ddxInfo.numScreens++] = screen;
        return screen;
    }

    std::string at(int line) const { return "[" + path_ + ":" + std::to_string(line) + "] "; }

    lumenix_test::ScratchDir scratch_{"xqa_test."};
    // Refers into scratch_, so it must stay declared after it: members are initialised in order of
    // declaration.
    const fs::path &dir_ = scratch_.path();
    std::string path_;
    // Collects messages over the whole test; a test that compares the full text more than once
    // clears it in between.
    lumenix::LogCapture log_;
};

// ---------------------------------------------------------------- reading

TEST_F(XqaTest, HeaderOnlyBoardTakesEveryDefault)
{
    Board b = query("[ADAPTER_INFO]\n");
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->module, "vga.ddx");
    for (const char *s : {b->vendor, b->board, b->graphicsChip, b->ramdac, b->clockChip})
        EXPECT_STREQ(s, "");
    EXPECT_EQ(b->videoMemory, 256);
    EXPECT_EQ(b->winAAttributes, 0);
    EXPECT_EQ(b->winBAttributes, 0);
    EXPECT_EQ(b->physBase, 0);
    EXPECT_EQ(b->memoryClock, 0);
    EXPECT_EQ(b->maxHorTotal, 65535);
    EXPECT_EQ(b->maxVerTotal, 65535);
    // Interlace is the one flag that is on when its key is missing; the other two have to be
    // switched on by the file.
    EXPECT_EQ(b->flags, XQA_INTERLACED);
    // No clock information is -1, because 0 already stands for a programmable range.
    EXPECT_EQ(b->numClocks, -1);
    EXPECT_EQ(b->clocks, nullptr);
    EXPECT_EQ(b->numVisuals, 0);
    EXPECT_EQ(log_.text(), "");
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(XqaTest, AdapterKeysAreRead)
{
    // Keys and words appear in mixed case to show that case is ignored, while quoted strings must
    // keep theirs. Several statements may share a line, since the semicolon ends a statement and
    // the line end does not.
    Board b = query("[ADAPTER_INFO]\n"
                    "  MODULE = \"s3.ddx\"; Vendor = \"Number Nine\"; BOARD = \"GXE\";\n"
                    "  GRAPHICSCHIP = \"S3 928\"; RAMDAC = \"Bt485\"; CLOCK = \"ICD2061A\";\n"
                    "  VIDEOMEMORY = 2048; WINAATTRIBUTES = READWRITE; WINBATTRIBUTES = readonly;\n"
                    "  WINGRANULARITY = 64; WINSIZE = 64; WINABASE = 0xA0000; WINBBASE = 0;\n"
                    "  PHYSBASE = 0x7C000000; MEMORYCLOCK = 50.0; MAXHORTOTAL = 4096;\n"
                    "  MAXVERTOTAL = 02000; INTERLACED = UNSUPPORTED; SYNCONGREEN = SUPPORTED;\n"
                    "  COMPOSITESYNC = SUPPORTED;\n");
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->module, "s3.ddx");
    EXPECT_STREQ(b->vendor, "Number Nine");
    EXPECT_STREQ(b->board, "GXE");
    EXPECT_STREQ(b->graphicsChip, "S3 928");
    EXPECT_STREQ(b->ramdac, "Bt485");
    EXPECT_STREQ(b->clockChip, "ICD2061A");
    EXPECT_EQ(b->videoMemory, 2048);
    // The attribute words are bit sets: READONLY is 3 and WRITEONLY is 5, and READWRITE is the two
    // combined, 7.
    EXPECT_EQ(b->winAAttributes, 7);
    EXPECT_EQ(b->winBAttributes, 3);
    EXPECT_EQ(b->winGranularity, 64);
    EXPECT_EQ(b->winSize, 64);
    EXPECT_EQ(b->winABase, 0xA0000);
    EXPECT_EQ(b->physBase, 0x7C000000);
    // Clocks are written in MHz with a fraction and stored as whole thousandths, so 50.0 becomes
    // 50000.
    EXPECT_EQ(b->memoryClock, 50000);
    EXPECT_EQ(b->maxHorTotal, 4096);
    EXPECT_EQ(b->maxVerTotal, 1024); // octal
    // INTERLACED = UNSUPPORTED has to remove a flag that is set by default, so its absence here
    // shows that the key was read.
    EXPECT_EQ(b->flags, XQA_SYNCONGREEN | XQA_COMPOSITESYNC);
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(XqaTest, ClockInformation)
{
    std::string table257 = "[PCLK_TABLE]";
    for (int i = 0; i < 257; ++i)
        table257 += " 25.175";
    // Each entry, with its leading space, is 7 characters long. Cutting off the last 7 leaves
    // exactly 256 entries, the largest table accepted.
    std::string table256 = table257.substr(0, table257.size() - 7);
    struct Case {
        const char *name;
        std::string body;
        int32_t numClocks;
        std::vector<int32_t> clocks;
        int errors;
    } cases[] = {
        {"programmable range wins over a table",
         "MAXPCLK = 135.0; MINPCLK = 25.0;\n[PCLK_TABLE] 25.175 28.322;\n", 0, {25000, 135000}, 0},
        {"programmable without a lower bound", "MAXPCLK = 80;\n", 0, {0, 80000}, 0},
        {"fixed table", "[PCLK_TABLE] 25.175 28.322 40.0;\n", 3, {25175, 28322, 40000}, 0},
        {"table ended by a header", "[PCLK_TABLE] 25.175, 28.322\n[VISUAL]\n", 2, {25175, 28322}, 0},
        {"zero MAXPCLK looks for the table", "MAXPCLK = 0;\n[PCLK_TABLE] 36;\n", 1, {36000}, 0},
        {"no clocks at all", "", -1, {}, 0},
        {"empty table means no clock information", "[PCLK_TABLE] ;\n", -1, {}, 0},
        {"invalid value refuses the table", "[PCLK_TABLE] 25.175 fast;\n", -1, {}, 1},
        {"256 entries fit", table256 + ";\n", 256, std::vector<int32_t>(256, 25175), 0},
        {"257 entries are refused", table257 + ";\n", -1, {}, 0},
        {"table after the visuals is found",
         "[VISUAL]\nNUMBEROFCOLORS = 16;\n[PCLK_TABLE] 28.322;\n", 1, {28322}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The count is global and adds up, so it is cleared for each case to be compared on its
        // own.
        VESAErrors = 0;
        // A table is taken whole or not at all: one bad word also discards the good 25.175 before
        // it. The bad word counts as an error, but a table that is too long is dropped without
        // one. A MAXPCLK above zero makes the reader ignore the table.
        Board b = query("[ADAPTER_INFO]\n" + c.body);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->numClocks, c.numClocks);
        EXPECT_EQ(clocksOf(b.get()), c.clocks);
        // A refused table must not leave a pointer behind, even when some of its entries had
        // already been read.
        if (c.numClocks < 0) {
            EXPECT_EQ(b->clocks, nullptr);
        }
        EXPECT_EQ(VESAErrors, c.errors);
    }
}

TEST_F(XqaTest, ClockTableIsReadAfterEveryAdapterKey)
{
    // The messages come in reading order: the adapter keys in their fixed
    // order, then the [PCLK_TABLE] list.
    Board b = query("[ADAPTER_INFO]\n"
                    "MAXHORTOTAL = wide;\n"
                    "COMPOSITESYNC = YES;\n"
                    "[PCLK_TABLE] 25.175 fast;\n");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->numClocks, -1);
    // The number message repeats the offending word in upper case, so "wide" in the file appears
    // as WIDE.
    EXPECT_EQ(log_.text(), at(2) + "integer number expected (MAXHORTOTAL WIDE)\n" + at(3) +
                               "Invalid value\n" + at(4) + "Invalid value\n");
}

TEST_F(XqaTest, TableOfASecondAdapterSectionIsNotTheFirstOnes)
{
    // The second header ends the search for the first section's table, so the clocks are not
    // credited to a board they do not belong to.
    Board b = query("[ADAPTER_INFO]\n[ADAPTER_INFO]\n[PCLK_TABLE] 25.175;\n");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->numClocks, -1);
}

TEST_F(XqaTest, WordsNotInTheirListAreReportedAndFallBack)
{
    Board b = query("[ADAPTER_INFO]\n"
                    "INTERLACED = YES;\n"
                    "WINAATTRIBUTES = BOTH;\n"
                    "SYNCONGREEN = SUPPORTED;\n"
                    "[VISUAL]\n"
                    "MEMORYMODEL = BANKED;\n"
                    "COLORMODEL = RGB;\n"
                    "[VISUAL]\n"
                    "MEMORYMODEL = packed;\n"
                    "COLORMODEL = Gray;\n");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->flags, XQA_SYNCONGREEN); // interlace left unsupported
    EXPECT_EQ(b->winAAttributes, 0);
    ASSERT_EQ(b->numVisuals, 2);
    // An unknown word does not act like a missing key. BANKED gives 7, where a missing MEMORYMODEL
    // gives 3, and RGB gives 2, the same value as DIRECT, where a missing COLORMODEL gives 1.
    EXPECT_EQ(b->visuals[0].memoryModel, 7);
    EXPECT_EQ(b->visuals[0].colorModel, 2);
    EXPECT_EQ(b->visuals[1].memoryModel, 4);
    EXPECT_EQ(b->visuals[1].colorModel, 0);
    // One error for each unknown word: YES, BOTH, BANKED and RGB. The accepted words of the second
    // visual add none.
    EXPECT_EQ(VESAErrors, 4);
    // Keys are read in a fixed order: the window attributes before interlace.
    EXPECT_EQ(log_.text(), at(3) + "Invalid value\n" + at(2) + "Invalid value\n" + at(6) +
                               "Invalid value\n" + at(7) + "Invalid value\n");
}

TEST_F(XqaTest, VisualKeysAndDefaults)
{
    Board b = query("[ADAPTER_INFO]\n"
                    "[VISUAL]\n"
                    "  BITSPERPIXEL = 16; MEMORYMODEL = DIRECTCOLOR; COLORMODEL = DIRECT;\n"
                    "  BITSRGB = 8; REDSIZE = 5; REDPOSITION = 11; GREENSIZE = 6;\n"
                    "  GREENPOSITION = 5; BLUESIZE = 5; BLUEPOSITION = 0;\n"
                    "  BLACKPIXEL = 0; WHITEPIXEL = 0xFFFF; NUMBEROFCOLORS = 65536;\n"
                    "  MAXPIXELCLOCK = 80.0;\n"
                    "[VISUAL]\n");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->numVisuals, 2);
    const XQAVisual &v = b->visuals[0];
    EXPECT_EQ(v.bitsPerPixel, 16);
    EXPECT_EQ(v.memoryModel, 6);
    EXPECT_EQ(v.colorModel, 2);
    EXPECT_EQ(v.bitsRgb, 8);
    // The sizes and positions describe a 5-6-5 pixel: blue in bits 0 to 4, green in 5 to 10 and
    // red in 11 to 15. Together they fill the 16 bits.
    EXPECT_EQ(v.redSize, 5);
    EXPECT_EQ(v.redPosition, 11);
    EXPECT_EQ(v.greenSize, 6);
    EXPECT_EQ(v.greenPosition, 5);
    EXPECT_EQ(v.blueSize, 5);
    EXPECT_EQ(v.bluePosition, 0);
    EXPECT_EQ(v.whitePixel, 0xFFFFu);
    EXPECT_EQ(v.numberOfColors, 65536u);
    EXPECT_EQ(v.maxPixelClock, 80000);

    // The second section is empty, so these are pure defaults. They also show that nothing carries
    // over from the visual before it.
    const XQAVisual &d = b->visuals[1];
    EXPECT_EQ(d.bitsPerPixel, 0);
    EXPECT_EQ(d.memoryModel, 3); // PLANAR
    EXPECT_EQ(d.colorModel, 1);  // INDEXED
    EXPECT_EQ(d.numberOfColors, 0u);
    // In the same thousandths as above, this default is 1000 MHz, so a visual that gives no limit
    // hardly restricts the clock.
    EXPECT_EQ(d.maxPixelClock, 1000000);
    EXPECT_EQ(d.numResolutions, 0);
    EXPECT_EQ(d.resolutions, nullptr);
    EXPECT_EQ(d.numDesktops, 0);
    EXPECT_EQ(d.desktops, nullptr);
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(XqaTest, ResolutionAndDesktopLists)
{
    std::string many = "[DESKTOPS]";
    // One entry more than a list may hold.
    for (int i = 0; i < 257; ++i)
        many += " 800x600";
    Board b = query("[ADAPTER_INFO]\n"
                    "[VISUAL]\n"
                    "NUMBEROFCOLORS = 256;\n"
                    "[RESOLUTIONS] 640x480 800X600, 1024xx768;\n"
                    "[DESKTOPS] 1024x768 1280x1024;\n"
                    "[VISUAL]\n"                    // no lists of its own
                    "NUMBEROFCOLORS = 16;\n"
                    "[VISUAL]\n"
                    "[RESOLUTIONS] 640 x480 \"320x200\";\n" +
                    many + ";\n");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->numVisuals, 3);
    const XQAVisual &v = b->visuals[0];
    // Either case of the "x", a doubled "x" and a comma between entries are all tolerated.
    EXPECT_EQ(sizesOf(v.numResolutions, v.resolutions),
              (Sizes{{640, 480}, {800, 600}, {1024, 768}}));
    EXPECT_EQ(sizesOf(v.numDesktops, v.desktops), (Sizes{{1024, 768}, {1280, 1024}}));

    // The nested search gives up at the next [VISUAL] header.
    EXPECT_EQ(b->visuals[1].numResolutions, 0);
    EXPECT_EQ(b->visuals[1].numDesktops, 0);

    // Words of another shape leave what could not be read at 0; a list of
    // more than 256 entries is refused.
    const XQAVisual &w = b->visuals[2];
    // The stray space splits "640 x480" into two words. "640" has a width but no height, and
    // "x480" has no width to begin with, so its height is not read either. The quoted size reads
    // like a bare one.
    EXPECT_EQ(sizesOf(w.numResolutions, w.resolutions), (Sizes{{640, 0}, {0, 0}, {320, 200}}));
    // A refused list has a count of -1, which keeps it apart from a visual that has no list and
    // gets 0.
    EXPECT_EQ(w.numDesktops, -1);
    EXPECT_EQ(w.desktops, nullptr);
}

TEST_F(XqaTest, MissingAdapterSectionIsReported)
{
    EXPECT_EQ(query("[VISUAL]\nNUMBEROFCOLORS = 256;\n"), nullptr);
    // The message carries the path without a line number, since a missing section has no line to
    // point to.
    EXPECT_EQ(log_.text(), "[" + path_ + "] missing/invalid [ADAPTER_INFO] section\n");
    EXPECT_EQ(VESAErrors, 1);
}

TEST_F(XqaTest, UnopenableFileIsQuiet)
{
    // The reader leaves it to its caller to report a file that cannot be opened; XcfgXQA prints
    // its own message for that.
    EXPECT_EQ(XQAQuery((dir_ / "none.xqa").c_str()), nullptr);
    EXPECT_EQ(log_.text(), "");
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(XqaTest, MalformedValuesAreReportedAndReadingGoesOn)
{
    Board b = query("[ADAPTER_INFO]\n"
                    "VIDEOMEMORY = lots;\n"
                    "MEMORYCLOCK = fast;\n"
                    "VENDOR = \"Acme\";\n");
    ASSERT_TRUE(b);
    // VENDOR comes after both bad lines, so reading it shows that a malformed value does not stop
    // the reader.
    EXPECT_STREQ(b->vendor, "Acme");
    // A malformed clock is -1, which can be told from the 0 of a missing key.
    EXPECT_EQ(b->memoryClock, -1);
    EXPECT_EQ(VESAErrors, 2);
    EXPECT_EQ(log_.text(), at(2) + "integer number expected (VIDEOMEMORY LOTS)\n" + at(3) +
                               "Invalid value\n");
}

// A statement without its ";" hides the keys after it. The reader reports
// it, so the board does not load cleanly and the board command fails.
TEST_F(XqaTest, StatementOutOfStepIsReportedAndFailsTheBoardCommand)
{
    // The first statement has no semicolon, so the reader takes VIDEOMEMORY as part of it and
    // never sees it as a key.
    const char *text = "[ADAPTER_INFO]\n"
                       "VENDOR = \"Acme\"\n"
                       "VIDEOMEMORY = 1024;\n";
    Board b = query(text);
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->vendor, "Acme");
    EXPECT_EQ(b->videoMemory, 256); // the swallowed key's default
    // Only some error is required, not an exact number; the message below says which one matters.
    EXPECT_GT(VESAErrors, 0);
    const std::string report = at(2) + "';' expected after VENDOR\n";
    EXPECT_NE(log_.text().find(report), std::string::npos) << log_.text();

    // The command reads the same file, which is still on disk. It runs in its own process, so the
    // count raised above cannot affect its status.
    const lumenix_test::CommandResult r =
        lumenix_test::runCommand(LUMENIX_BINARY_DIR "/lumenix board " + path_);
    // A record was still produced for this text, so the failing status has to come from the
    // reported error and not from a missing board.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(report), std::string::npos) << r.output;
}

// ---------------------------------------------------------------- binding

constexpr const char *kTwoVisuals = "[ADAPTER_INFO]\n"
                                    "  VENDOR = \"Acme\"; BOARD = \"Pixel 2\"; GRAPHICSCHIP = \"AC1\";\n"
                                    "  RAMDAC = \"DAC\"; CLOCK = \"CLK\"; VIDEOMEMORY = 1024;\n"
                                    "  WINAATTRIBUTES = READWRITE; WINBATTRIBUTES = WRITEONLY;\n"
                                    "  WINGRANULARITY = 4; WINSIZE = 64; WINABASE = 0xA0000;\n"
                                    "  WINBBASE = 0xB0000; PHYSBASE = 0xE0000000; MEMORYCLOCK = 45;\n"
                                    "  MAXHORTOTAL = 2048; MAXVERTOTAL = 1024;\n"
                                    "  INTERLACED = UNSUPPORTED; SYNCONGREEN = SUPPORTED;\n"
                                    "  [PCLK_TABLE] 25.175 28.322;\n"
                                    "[VISUAL]\n"
                                    "  BITSPERPIXEL = 8; MEMORYMODEL = PACKED; BITSRGB = 6;\n"
                                    "  WHITEPIXEL = 1; NUMBEROFCOLORS = 256; MAXPIXELCLOCK = 75;\n"
                                    "  [DESKTOPS] 1024x768;\n"
                                    "[VISUAL]\n"
                                    "  BITSPERPIXEL = 9; NUMBEROFCOLORS = 256;\n"
                                    "[VISUAL]\n"
                                    "  BITSPERPIXEL = 16; MEMORYMODEL = DIRECTCOLOR;\n"
                                    "  COLORMODEL = DIRECT; REDSIZE = 5; REDPOSITION = 11;\n"
                                    "  GREENSIZE = 6; GREENPOSITION = 5; BLUESIZE = 5;\n"
                                    "  WHITEPIXEL = 0xFFFF; NUMBEROFCOLORS = 65536;\n"
                                    "  MAXPIXELCLOCK = 40;\n";

TEST_F(XqaTest, BindingCopiesTheBoardAndTheFirstVisualOfTheDepth)
{
    const char *path = write(kTwoVisuals);
    ScreenRec *s = newScreen(256);
    // Interlace is set although the board does not support it, so binding has to clear it. Font
    // caching is no board matter and must survive, and desktops stay because the chosen visual
    // lists one.
    s->flags = XCFG_FLAG_DESKTOPS | XCFG_FLAG_INTERLACE | XCFG_FLAG_FONTCACHE;
    ASSERT_EQ(XcfgXQA(s, path), 1);
    ASSERT_NE(s->board, nullptr);
    const XQABoard *b = s->board;
    // Strings and clocks are shared with the board.
    EXPECT_EQ(s->vendor, b->vendor);
    // For char pointers EXPECT_EQ compares addresses, so these checks prove that the screen holds
    // no copies. The board record must therefore live as long as the screen uses the strings.
    EXPECT_EQ(s->boardName, b->board);
    EXPECT_EQ(s->graphicsChip, b->graphicsChip);
    EXPECT_EQ(s->ramdac, b->ramdac);
    EXPECT_EQ(s->clockChip, b->clockChip);
    EXPECT_EQ(s->clocks, b->clocks);
    EXPECT_EQ(s->numClocks, 2);
    EXPECT_STREQ(s->boardName, "Pixel 2");
    EXPECT_EQ(s->videoMemory, 1024);
    EXPECT_EQ(s->winAAttributes, 7);
    EXPECT_EQ(s->winBAttributes, 5);
    EXPECT_EQ(s->winGranularity, 4);
    EXPECT_EQ(s->winSize, 64);
    EXPECT_EQ(s->winABase, 0xA0000);
    EXPECT_EQ(s->winBBase, 0xB0000);
    EXPECT_EQ(s->memoryClock, 45000);
    EXPECT_EQ(s->maxHorTotal, 2048);
    EXPECT_EQ(s->maxVerTotal, 1024);
    // Board flags replace the screen's; the others stay.
    EXPECT_EQ(s->flags, XCFG_FLAG_SYNCONGREEN | XCFG_FLAG_DESKTOPS | XCFG_FLAG_FONTCACHE);
    // The first 256-colour visual, not the second.
    EXPECT_EQ(s->bitsPerPixel, 8);
    EXPECT_EQ(s->memoryModel, 4);
    // This visual has no COLORMODEL, so the reader's default, INDEXED, is what reaches the screen.
    EXPECT_EQ(s->colorModel, 1);
    EXPECT_EQ(s->bitsRgb, 6);
    EXPECT_EQ(s->whitePixel, 1u);
    EXPECT_EQ(s->numberOfColors, 256u);
    EXPECT_EQ(s->maxPixelClock, 75000);
    EXPECT_EQ(log_.text(), "");

    // The 65536 colours lead past both 256-colour visuals to the third one.
    ScreenRec *t = newScreen(65536);
    t->flags = XCFG_FLAG_DESKTOPS;
    ASSERT_EQ(XcfgXQA(t, path), 1);
    EXPECT_EQ(t->bitsPerPixel, 16);
    EXPECT_EQ(t->redSize, 5);
    EXPECT_EQ(t->redPosition, 11);
    EXPECT_EQ(t->greenSize, 6);
    EXPECT_EQ(t->greenPosition, 5);
    EXPECT_EQ(t->blueSize, 5);
    EXPECT_EQ(t->whitePixel, 0xFFFFu);
    EXPECT_EQ(t->maxPixelClock, 40000);
    EXPECT_EQ(t->flags & XCFG_FLAG_DESKTOPS, 0); // this visual lists no desktops
}

TEST_F(XqaTest, FrameBufferAddressFromTheConfigurationWins)
{
    const char *path = write(kTwoVisuals);
    // A physBase of 0 counts as not configured, so the board's address is used. 0xE0000000 does
    // not fit a positive int32_t; the cast keeps its bits and gives -536870912, the form in which
    // the record holds it.
    struct Case {
        int32_t configured;
        int32_t expected;
    } cases[] = {{0, static_cast<int32_t>(0xE0000000)}, {0x08000000, 0x08000000}};
    for (const Case &c : cases) {
        ScreenRec *s = newScreen(256);
        s->physBase = c.configured;
        EXPECT_EQ(XcfgXQA(s, path), 1);
        EXPECT_EQ(s->physBase, c.expected);
    }
}

TEST_F(XqaTest, NoVisualForTheDepthNamesTheDepth)
{
    const char *path = write(kTwoVisuals);
    // The depth is the base-two logarithm of the colour count: 16 is 2 to the 4th and 16777216 is
    // 2 to the 24th. No colours at all gives -1.
    struct Case {
        uint32_t colors;
        int depth;
    } cases[] = {{16, 4}, {16777216, 24}, {0, -1}};
    for (const Case &c : cases) {
        // Each case compares the entire log, so the message of the case before it has to go first.
        log_.clear();
        ScreenRec *s = newScreen(c.colors);
        EXPECT_EQ(XcfgXQA(s, path), 0);
        EXPECT_EQ(log_.text(), "No matching [VISUAL] section found in " + path_ + " for Depth " +
                                   std::to_string(c.depth) + ".\n");
        // The board and its facts stay in the screen.
        EXPECT_NE(s->board, nullptr);
        EXPECT_EQ(s->videoMemory, 1024);
        EXPECT_EQ(s->physBase, static_cast<int32_t>(0xE0000000));
        // Still the zero of the new screen: with no match, none of a visual's fields are copied.
        EXPECT_EQ(s->bitsPerPixel, 0);
    }

    log_.clear();
    ScreenRec *s = newScreen(256);
    // A board without visuals fails in the same way as one whose visuals all have another depth.
    // The call also replaces the two-visual file, so path now leads to this text.
    EXPECT_EQ(XcfgXQA(s, write("[ADAPTER_INFO]\n")), 0);
    EXPECT_EQ(log_.text(), "No matching [VISUAL] section found in " + path_ + " for Depth 8.\n");
}

TEST_F(XqaTest, UnreadableBoardFailsToOpen)
{
    ScreenRec *s = newScreen(256);
    std::string missing = (dir_ / "none.xqa").string();
    EXPECT_EQ(XcfgXQA(s, missing.c_str()), 0);
    EXPECT_EQ(log_.text(), "Failed to open XQA file \"" + missing + "\".\n");
    // The screen keeps its null board, unlike the case where the board loads but no visual
    // matches.
    EXPECT_EQ(s->board, nullptr);

    log_.clear();
    // This file opens but yields no board, so two messages appear in order: the reader names the
    // cause, then the binding reports that it has no board.
    EXPECT_EQ(XcfgXQA(s, write("// no adapter\n")), 0);
    EXPECT_EQ(log_.text(), "[" + path_ + "] missing/invalid [ADAPTER_INFO] section\n" +
                               "Failed to open XQA file \"" + path_ + "\".\n");
}

// ---------------------------------------------------------------- bundled

TEST_F(XqaTest, BundledVgaBoard)
{
    const std::string path = LUMENIX_SOURCE_DIR "/share/boards/ibm/vga.xqa";
    Board b(XQAQuery(path.c_str()));
    ASSERT_TRUE(b);
    EXPECT_EQ(VESAErrors, 0);
    EXPECT_EQ(log_.text(), "");
    EXPECT_STREQ(b->module, "vga.ddx");
    EXPECT_EQ(b->videoMemory, 256);
    EXPECT_EQ(clocksOf(b.get()), (std::vector<int32_t>{25175, 28322}));
    // The file has to switch interlace off itself, because a board that does not mention it gets
    // the flag.
    EXPECT_EQ(b->flags & XQA_INTERLACED, 0);
    EXPECT_EQ(b->physBase, 0);
    ASSERT_EQ(b->numVisuals, 2);
    const XQAVisual &planar = b->visuals[0];
    EXPECT_EQ(planar.numberOfColors, 16u);
    EXPECT_EQ(planar.bitsPerPixel, 4);
    EXPECT_EQ(planar.memoryModel, 3);
    EXPECT_EQ(sizesOf(planar.numResolutions, planar.resolutions),
              (Sizes{{640, 480}, {640, 350}, {640, 200}, {320, 200}}));
    const XQAVisual &packed = b->visuals[1];
    EXPECT_EQ(packed.numberOfColors, 256u);
    EXPECT_EQ(packed.bitsPerPixel, 8);
    EXPECT_EQ(packed.memoryModel, 4);
    EXPECT_EQ(sizesOf(packed.numResolutions, packed.resolutions), (Sizes{{320, 200}}));

    // Every offered size fits the memory the format can address: all
    // 256 KiB in 16 colours, 64 KiB in 256 colours.
    for (const XQAVisual *v : {&planar, &packed}) {
        long bytes = v->bitsPerPixel == 4 ? 256 * 1024 : 64 * 1024;
        // The product is formed before the division by 8, since 4 / 8 on its own would be 0 in
        // integers. For example, 640x480 at 4 bits takes 153600 of 262144 bytes, and 320x200 at 8
        // bits takes 64000 of 65536.
        for (const auto &[w, h] : sizesOf(v->numResolutions, v->resolutions))
            EXPECT_LE(long(w) * h * v->bitsPerPixel / 8, bytes) << w << "x" << h;
        for (const auto &[w, h] : sizesOf(v->numDesktops, v->desktops))
            EXPECT_LE(long(w) * h * v->bitsPerPixel / 8, bytes) << w << "x" << h;
    }

    // The file is also bound at both colour counts, which shows that each of its visuals can be
    // found from a screen's depth.
    for (uint32_t colors : {16u, 256u}) {
        ScreenRec *s = newScreen(colors);
        EXPECT_EQ(XcfgXQA(s, path.c_str()), 1) << colors;
    }
}

TEST_F(XqaTest, BoardCommandPrintsTheBundledBoardCleanly)
{
    // The directory macros are string literals, so they join with the text around them into one
    // command at compile time.
    const lumenix_test::CommandResult r = lumenix_test::runCommand(
        LUMENIX_BINARY_DIR "/lumenix board " LUMENIX_SOURCE_DIR "/share/boards/ibm/vga.xqa");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("2 fixed: 25.175 28.322 MHz"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("resolutions        640x480 640x350 640x200 320x200"),
              std::string::npos)
        << r.output;
    // Reader messages begin with a bracket, so finding none means there were none. The check
    // relies on the command printing no bracket in its normal output.
    EXPECT_EQ(r.output.find("["), std::string::npos) << r.output; // no reader message
}

TEST_F(XqaTest, BoardCommandFailsOnAnUnreadableBoard)
{
    write("[ADAPTER_INFO]\nVIDEOMEMORY = lots;\n");
    // Two different failures must give the same status: a file that loads but has a bad value, and
    // a file that is not there.
    for (const std::string &file : {path_, (dir_ / "none.xqa").string()}) {
        const lumenix_test::CommandResult r =
            lumenix_test::runCommand(LUMENIX_BINARY_DIR "/lumenix board " + file);
        EXPECT_EQ(r.status, 1) << r.output;
        // Only the first file has a line to complain about; for the missing one the status alone
        // is checked.
        if (file == path_) {
            EXPECT_NE(r.output.find("[" + path_ + ":2] integer number expected"),
                      std::string::npos)
                << r.output;
        }
    }
}

} // namespace
