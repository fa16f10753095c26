// The bundled board library: the generator writes exactly the files that are
// bundled, every board loads cleanly and offers the sizes its memory holds,
// the shipped index files list the library as the setup tool names it, and
// lumenix check sets up every board's modes against a multisync monitor.
//
// Whole outputs are compared with golden files under
// tests/data/board_library. After a deliberate change, run the test with
// LUMENIX_UPDATE_GOLDEN=1 to write them anew, and read the difference.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/config_private.h"
#include "config/vdif.h"
#include "config/vdif_walk.h"
#include "config/xqa.h"
#include "host/host.h"
#include "lumenix/services.h"
#include "setup/sboard_name.h"

#include "run_command.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using lumenix_test::runCommand;
using lumenix_test::ScratchDir;

const fs::path kSource = LUMENIX_SOURCE_DIR;
const fs::path kShare = kSource / "share";
const fs::path kData = kSource / "tests/data/board_library";
const std::string kLumenix = LUMENIX_BINARY_DIR "/lumenix";

struct FreeBoard {
    void operator()(XQABoard *board) const { lumenix::releaseBoard(board); }
};
using Board = std::unique_ptr<XQABoard, FreeBoard>;

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// Compares text with a golden file, or writes the file when asked to.
void expectGolden(const std::string &text, const fs::path &golden)
{
    if (std::getenv("LUMENIX_UPDATE_GOLDEN")) {
        writeFile(golden, text);
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; the output was:\n" << text;
    EXPECT_EQ(text, readFile(golden)) << "against " << golden;
}

// The regular files under dir, as paths relative to it, sorted.
std::vector<std::string> filesUnder(const fs::path &dir)
{
    std::vector<std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

// "vendor/file.xqa" of every bundled board.
std::vector<std::string> bundledBoards()
{
    std::vector<std::string> boards;
    for (const std::string &f : filesUnder(kShare / "boards"))
        if (sname::isBoardFile(fs::path(f).filename().string()))
            boards.push_back(f);
    return boards;
}

Board loadBoard(const std::string &relative)
{
    return Board(XQAQuery((kShare / "boards" / relative).c_str()));
}

bool nameRuleHolds(const std::string &part)
{
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

class BoardLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumenix::resetGlobals();
        VESAErrors = 0;
    }
    void TearDown() override
    {
        lumenix::resetGlobals();
        VESAErrors = 0;
    }
};

// ---------------------------------------------------------------------------
// The generator.

std::string generate(const fs::path &data, const fs::path &out)
{
    const auto r = runCommand("python3 " + quote((kSource / "tools/make_boards.py").string()) +
                              " --data " + quote(data.string()) + " --out " + quote(out.string()));
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// From the bundled data the generator writes every bundled board but the
// hand-written VGA, byte for byte, says which rows it left out and why, and
// removes only the files it wrote itself for rows that are gone.
TEST_F(BoardLibrary, GeneratorWritesTheBundledFiles)
{
    ScratchDir scratch("board_library.");
    const fs::path out = scratch.path() / "boards";
    const std::string marked = "// Generated by tools/make_boards.py from an older table.\n";
    writeFile(out / "gone/old.xqa", marked);
    writeFile(out / "own/mine.xqa", "// Written by hand.\n");

    expectGolden(generate(kSource / "tools/data/boards/boards.csv", out),
                 kData / "generator/bundled.out");

    EXPECT_FALSE(fs::exists(out / "gone")) << "a generated file of a vanished row stays";
    EXPECT_TRUE(fs::exists(out / "own/mine.xqa")) << "a file of someone else's was removed";
    fs::remove_all(out / "own");
    std::vector<std::string> bundled = bundledBoards();
    bundled.erase(std::remove(bundled.begin(), bundled.end(), "ibm/vga.xqa"), bundled.end());
    ASSERT_EQ(filesUnder(out), bundled);
    for (const std::string &f : bundled) {
        SCOPED_TRACE(f);
        EXPECT_EQ(readFile(out / f), readFile(kShare / "boards" / f));
    }
}

// Rows that are left out (no memory, no clocks, a quote in a name, nothing
// that fits), a format left out for memory, stand-ins for a virtual adapter
// and the keys that documented figures give.
TEST_F(BoardLibrary, GeneratorOnEdgeRows)
{
    ScratchDir scratch("board_library.");
    const fs::path out = scratch.path() / "boards";
    const fs::path dir = kData / "generator";
    expectGolden(generate(dir / "edge.csv", out), dir / "edge.out");
    const std::vector<std::string> files = filesUnder(out);
    EXPECT_EQ(files, (std::vector<std::string>{"test-vm/virtual.xqa", "test/tiny-1mb.xqa",
                                               "test/zeros-and-fixed.xqa"}));
    for (const std::string &f : files)
        expectGolden(readFile(out / f), dir / "edge" / f);

    // The first row must be the standard VGA, which is never written.
    const fs::path noVga = scratch.path() / "novga.csv";
    std::string table = readFile(dir / "edge.csv");
    replaceAll(table, "IBM,VGA,", "IBM,PGA,");
    writeFile(noVga, table);
    const auto r = runCommand("python3 " + quote((kSource / "tools/make_boards.py").string()) +
                              " --data " + quote(noVga.string()) + " --out " +
                              quote((scratch.path() / "none").string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("the first row must be the standard VGA"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(scratch.path() / "none"));
}

// ---------------------------------------------------------------------------
// The descriptions.

// Every bundled board reads without a single report, and lumenix board
// prints it.
TEST_F(BoardLibrary, EveryBoardLoadsWithoutAReport)
{
    const std::vector<std::string> boards = bundledBoards();
    ASSERT_GT(boards.size(), 30u);
    for (const std::string &f : boards) {
        SCOPED_TRACE(f);
        std::string log;
        {
            lumenix::LogCapture capture;
            Board board = loadBoard(f);
            ASSERT_TRUE(board);
            EXPECT_GT(board->numVisuals, 0);
            EXPECT_NE(board->numClocks, -1);
            log = capture.text();
        }
        EXPECT_EQ(VESAErrors, 0);
        EXPECT_EQ(log, "");
        const std::string path = (kShare / "boards" / f).string();
        const auto r = runCommand(quote(kLumenix) + " board " + quote(path));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.rfind(path + "\n  module               \"vga.ddx\"\n", 0), 0u) << r.output;
    }
}

struct Format {
    int bpp;
    uint32_t colors;
    int memoryModel, colorModel;
    int red[2], green[2], blue[2]; // size, position
    uint32_t white;
};

// The convention every format entry of the table expands by.
constexpr Format kFormats[] = {
    {4, 16, 3, 1, {0, 0}, {0, 0}, {0, 0}, 15},
    {8, 256, 4, 1, {0, 0}, {0, 0}, {0, 0}, 15},
    {15, 32768, 6, 2, {5, 10}, {5, 5}, {5, 0}, 0x7FFF},
    {16, 65536, 6, 2, {5, 11}, {6, 5}, {5, 0}, 0xFFFF},
    {24, 16777216, 6, 2, {8, 16}, {8, 8}, {8, 0}, 0xFFFFFF},
    {32, 16777216, 6, 2, {8, 16}, {8, 8}, {8, 0}, 0xFFFFFF},
};

using Size = std::pair<int, int>;
const std::vector<Size> kSizes = {{640, 480},   {800, 600},   {1024, 768},  {1152, 900},
                                  {1280, 1024}, {1600, 1200}, {1920, 1440}, {2048, 2048}};

// The largest standard size that fits each memory size at 4, 8, 15/16, 24
// and 32 bits per pixel: the table of the data's own notes, worked by hand.
const std::map<int, std::vector<Size>> kLargest = {
    {1024, {{1600, 1200}, {1152, 900}, {800, 600}, {640, 480}, {0, 0}}},
    {2048, {{2048, 2048}, {1600, 1200}, {1152, 900}, {800, 600}, {800, 600}}},
    {2304, {{2048, 2048}, {1600, 1200}, {1152, 900}, {1024, 768}, {800, 600}}},
    {3072, {{2048, 2048}, {1920, 1440}, {1280, 1024}, {1152, 900}, {1024, 768}}},
    {4096, {{2048, 2048}, {2048, 2048}, {1600, 1200}, {1280, 1024}, {1152, 900}}},
    {8192, {{2048, 2048}, {2048, 2048}, {2048, 2048}, {1920, 1440}, {1600, 1200}}},
    {16384, {{2048, 2048}, {2048, 2048}, {2048, 2048}, {2048, 2048}, {2048, 2048}}},
};

int column(int bpp) { return bpp == 4 ? 0 : bpp == 8 ? 1 : bpp <= 16 ? 2 : bpp == 24 ? 3 : 4; }

std::vector<Size> sizesOf(int32_t count, const XQASize *sizes)
{
    std::vector<Size> out;
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back(sizes[i].width, sizes[i].height);
    return out;
}

// Each generated format is the convention's, in order of bits per pixel,
// and offers exactly the standard sizes its memory holds: up to the largest
// that fits, or fewer where the chip rounds its lines up to wider pitches.
TEST_F(BoardLibrary, FormatsOfferTheSizesTheirMemoryHolds)
{
    for (const std::string &f : bundledBoards()) {
        if (f == "ibm/vga.xqa")
            continue; // hand-written, with the VGA's own modes
        SCOPED_TRACE(f);
        Board board = loadBoard(f);
        ASSERT_TRUE(board);
        ASSERT_TRUE(kLargest.count(board->videoMemory)) << board->videoMemory;
        const bool pitched = std::strstr(board->graphicsChip, "CL-GD546") != nullptr;
        int lastBpp = 0;
        for (int32_t i = 0; i < board->numVisuals; ++i) {
            const XQAVisual &v = board->visuals[i];
            SCOPED_TRACE(std::to_string(v.bitsPerPixel) + " bits per pixel");
            EXPECT_GT(v.bitsPerPixel, lastBpp);
            lastBpp = v.bitsPerPixel;
            const Format *format = nullptr;
            for (const Format &c : kFormats)
                if (c.bpp == v.bitsPerPixel && c.colors == v.numberOfColors)
                    format = &c;
            ASSERT_NE(format, nullptr) << v.numberOfColors << " colours";
            EXPECT_EQ(v.memoryModel, format->memoryModel);
            EXPECT_EQ(v.colorModel, format->colorModel);
            EXPECT_EQ((std::vector<int>{v.redSize, v.redPosition, v.greenSize, v.greenPosition,
                                        v.blueSize, v.bluePosition}),
                      (std::vector<int>{format->red[0], format->red[1], format->green[0],
                                        format->green[1], format->blue[0], format->blue[1]}));
            EXPECT_EQ(v.blackPixel, 0u);
            EXPECT_EQ(v.whitePixel, format->white);
            EXPECT_EQ(v.bitsRgb == 6 || v.bitsRgb == 8, v.colorModel == 1) << int(v.bitsRgb);
            EXPECT_GT(v.maxPixelClock, 0);

            const std::vector<Size> sizes = sizesOf(v.numResolutions, v.resolutions);
            EXPECT_EQ(sizesOf(v.numDesktops, v.desktops), sizes);
            ASSERT_FALSE(sizes.empty());
            // A prefix of the standard list, every size within the memory.
            EXPECT_TRUE(std::equal(sizes.begin(), sizes.end(), kSizes.begin()));
            for (auto [w, h] : sizes) {
                const long line = v.bitsPerPixel == 4 ? w / 2 : long(w) * ((v.bitsPerPixel + 7) / 8);
                EXPECT_LE(line * h, long(board->videoMemory) * 1024) << w << "x" << h;
            }
            const Size largest = kLargest.at(board->videoMemory)[column(v.bitsPerPixel)];
            const auto at = std::find(kSizes.begin(), kSizes.end(), largest);
            ASSERT_NE(at, kSizes.end());
            if (pitched) {
                EXPECT_LE(sizes.size(), size_t(at - kSizes.begin() + 1));
            } else {
                EXPECT_EQ(sizes.back(), largest);
            }
        }
    }
}

// Of two formats of 16777216 colours the packed 24-bit one comes first, so
// that it is the one depth 24 binds, and the description says so.
TEST_F(BoardLibrary, DepthTwentyFourBindsThePackedFormat)
{
    int pairs = 0;
    for (const std::string &f : bundledBoards()) {
        SCOPED_TRACE(f);
        Board board = loadBoard(f);
        ASSERT_TRUE(board);
        std::vector<int> bpps;
        for (int32_t i = 0; i < board->numVisuals; ++i)
            if (board->visuals[i].numberOfColors == 16777216)
                bpps.push_back(board->visuals[i].bitsPerPixel);
        if (bpps.size() < 2)
            continue;
        ++pairs;
        EXPECT_EQ(bpps, (std::vector<int>{24, 32}));
        EXPECT_NE(readFile(kShare / "boards" / f).find("Depth 24 binds the first:"),
                  std::string::npos);

        auto *screen = static_cast<ScreenRec *>(Xcalloc(sizeof(ScreenRec)));
        screen->numberOfColors = 1u << 24;
        ddxInfo.screens[ddxInfo.numScreens++] = screen; // released with the globals
        ASSERT_EQ(XcfgXQA(screen, (kShare / "boards" / f).c_str()), 1);
        EXPECT_EQ(screen->bitsPerPixel, 24);
        lumenix::resetGlobals();
    }
    EXPECT_GT(pairs, 5);
}

// ---------------------------------------------------------------------------
// The index files.

struct IndexLine {
    std::string path, name;
};

// The lines of an index file, split at the first TAB; a line of another
// form fails the test.
std::vector<IndexLine> readIndex(const fs::path &index)
{
    std::vector<IndexLine> lines;
    const std::string text = readFile(index);
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    for (const std::string &line : linesOf(text)) {
        EXPECT_LE(line.size() + 1, sname::kIndexLineMax) << line;
        const size_t tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        if (tab == std::string::npos)
            continue;
        lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return lines;
}

// Each bundled description is listed once, under the name the catalogs
// give it, no name twice, in the order the catalogs sort, and every path
// keeps to the file-name rule.
TEST_F(BoardLibrary, IndexFilesListTheLibrary)
{
    struct Catalog {
        const char *index, *directory;
        bool (*isDescription)(std::string_view);
        std::string (*name)(const fs::path &);
    } catalogs[] = {
        {"Xboards", "boards", sname::isBoardFile,
         [](const fs::path &p) {
             Board b(XQAQuery(p.c_str()));
             return b ? sname::boardName(b->vendor, b->board, b->videoMemory) : std::string("?");
         }},
        {"Xmonitors", "monitors", sname::isMonitorFile,
         [](const fs::path &p) {
             VDIFHeader *image = VDIFQuery(p.c_str());
             if (!image)
                 return std::string("?");
             const vdif::Walk walk(image);
             const char *maker = walk.string(walk.header().manufacturer);
             const char *model = walk.string(walk.header().modelNumber);
             std::string name = sname::monitorName(maker ? maker : "?", model ? model : "?");
             Xfree(image);
             return name;
         }},
    };
    lumenix::setServerHome(kShare.string()); // monitors name timings of its etc/Xtimings
    for (const Catalog &c : catalogs) {
        SCOPED_TRACE(c.index);
        const std::vector<IndexLine> lines = readIndex(kShare / "etc" / c.index);
        std::vector<std::string> files;
        for (const std::string &f : filesUnder(kShare / c.directory))
            if (c.isDescription(fs::path(f).filename().string()))
                files.push_back(f);
        std::vector<std::string> listed;
        std::set<std::string> names;
        for (size_t i = 0; i < lines.size(); ++i) {
            const IndexLine &l = lines[i];
            SCOPED_TRACE(l.path);
            listed.push_back(l.path);
            EXPECT_TRUE(names.insert(l.name).second) << "a second entry named " << l.name;
            EXPECT_EQ(l.name, c.name(kShare / c.directory / l.path));
            if (i > 0) {
                EXPECT_LT(std::strcmp(lines[i - 1].name.c_str(), l.name.c_str()), 0);
            }
            const fs::path p(l.path);
            EXPECT_EQ(std::distance(p.begin(), p.end()), 2);
            for (const fs::path &part : p)
                EXPECT_TRUE(nameRuleHolds(part.string())) << part;
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, files);
    }
    EXPECT_EQ(VESAErrors, 0);
}

struct CommandRun {
    int status;
    std::string output;
};

CommandRun catalogIndex(const fs::path &home)
{
    const auto r = runCommand(quote(kLumenix) + " --home " + quote(home.string()) + " catalog index");
    std::string output = r.output;
    replaceAll(output, home.string(), "<home>");
    return {r.status, output};
}

// lumenix catalog index, run on a copy of the bundled home, writes the
// shipped index files byte for byte.
TEST_F(BoardLibrary, CatalogIndexWritesTheShippedFiles)
{
    ScratchDir scratch("board_library.");
    const fs::path home = scratch.path();
    writeFile(home / "etc/Xtimings", readFile(kShare / "etc/Xtimings"));
    fs::create_directory_symlink(kShare / "boards", home / "boards");
    fs::create_directory_symlink(kShare / "monitors", home / "monitors");
    const CommandRun r = catalogIndex(home);
    EXPECT_EQ(r.status, 0) << r.output;
    const size_t boards = bundledBoards().size();
    EXPECT_EQ(r.output, "<home>/etc/Xboards: " + std::to_string(boards) +
                            " boards\n<home>/etc/Xmonitors: " +
                            std::to_string(readIndex(kShare / "etc/Xmonitors").size()) +
                            " monitors\n");
    for (const char *index : {"Xboards", "Xmonitors"}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(readFile(home / "etc" / index), readFile(kShare / "etc" / index));
        struct stat st;
        ASSERT_EQ(stat((home / "etc" / index).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
}

// The command finds what the setup tool's scan finds: vendor directories
// not beginning with ".", regular files longer than four characters with
// the suffix (".xqa" exactly; ".vda" or ".vdb" in any case). It leaves out,
// and says so, what would not read back from the index or cannot be read.
TEST_F(BoardLibrary, CatalogIndexFollowsTheScanRules)
{
    ScratchDir scratch("board_library.");
    const fs::path home = scratch.path();
    const std::string vga = readFile(kShare / "boards/ibm/vga.xqa");
    const std::string monitor = readFile(kShare / "monitors/ibm/vga.vda");
    auto board = [&](const char *vendor, const char *name) {
        std::string text = vga;
        replaceAll(text, "VENDOR = \"IBM\";", std::string("VENDOR = \"") + vendor + "\";");
        replaceAll(text, "BOARD = \"VGA\";", std::string("BOARD = \"") + name + "\";");
        return text;
    };
    writeFile(home / "boards/acme/one.xqa", board("Acme", "One"));
    writeFile(home / "boards/acme/tab.xqa", board("Acme", "Tab\there"));
    writeFile(home / "boards/acme/UPPER.XQA", board("Acme", "Upper"));
    writeFile(home / "boards/acme/.xqa", board("Acme", "Dot"));
    writeFile(home / "boards/acme/notes.txt", "not a description\n");
    writeFile(home / "boards/acme/broken.xqa", "[VISUAL]\n");
    writeFile(home / "boards/.hidden/two.xqa", board("Acme", "Hidden"));
    writeFile(home / "boards/odd vendor/three.xqa", board("Acme", "Blank"));
    writeFile(home / "boards/plain.xqa", board("Acme", "Top level"));
    writeFile(home / "boards/zeta/four.xqa", board("Zeta", "Four"));
    ASSERT_EQ(mkfifo((home / "boards/acme/fifo.xqa").c_str(), 0644), 0);
    writeFile(home / "etc/Xtimings", readFile(kShare / "etc/Xtimings"));
    writeFile(home / "monitors/ibm/VGA.VDA", monitor);
    writeFile(home / "monitors/ibm/copy.vdb.txt", monitor);
    writeFile(home / "etc/Xboards", "old\tindex\n");
    writeFile(home / "etc/Xmonitors", "old\tindex\n");

    const std::string leftOut =
        "[<home>/boards/acme/broken.xqa] missing/invalid [ADAPTER_INFO] section\n"
        "lumenix catalog: <home>/boards/acme/broken.xqa: not a usable description, left out\n"
        "lumenix catalog: <home>/boards/odd vendor/three.xqa: left out: its path holds a blank "
        "or control character, or its index line would be longer than 1022 characters\n";
    CommandRun r = catalogIndex(home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, leftOut +
              "<home>/etc/Xboards: 3 boards\n"
              "<home>/etc/Xmonitors: 1 monitors\n");
    EXPECT_EQ(readFile(home / "etc/Xboards"),
              "acme/one.xqa\tAcme One, 256k\n"
              "acme/tab.xqa\tAcme Tab here, 256k\n"
              "zeta/four.xqa\tZeta Four, 256k\n");
    EXPECT_EQ(readFile(home / "etc/Xmonitors"), "ibm/VGA.VDA\tIBM VGA\n");

    // A description directory that is not there leaves its index alone; an
    // index that cannot be written is said and leaves the old one in place.
    fs::remove_all(home / "monitors");
    fs::remove(home / "etc/Xboards");
    writeFile(home / "etc/Xboards/in the way", "");
    r = catalogIndex(home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, leftOut +
              "lumenix catalog: cannot write <home>/etc/Xboards: Is a directory\n"
              "lumenix catalog: cannot read <home>/monitors: No such file or directory\n");
    EXPECT_TRUE(fs::exists(home / "etc/Xboards/in the way"));
    EXPECT_EQ(readFile(home / "etc/Xmonitors"), "ibm/VGA.VDA\tIBM VGA\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "etc"), fs::directory_iterator()), 3)
        << "a temporary file stayed behind";

    const auto usage = runCommand(quote(kLumenix) + " catalog");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.output, "usage: lumenix catalog index\n");
}

// ---------------------------------------------------------------------------
// Mode set-up on every board.

// The colour counts of a board's visuals in file order, each once, with
// the visual each binds: the first of its count.
std::vector<const XQAVisual *> boundVisuals(const XQABoard &board)
{
    std::vector<const XQAVisual *> bound;
    for (int32_t i = 0; i < board.numVisuals; ++i) {
        const XQAVisual &v = board.visuals[i];
        if (std::none_of(bound.begin(), bound.end(),
                         [&](const XQAVisual *b) { return b->numberOfColors == v.numberOfColors; }))
            bound.push_back(&v);
    }
    return bound;
}

int depthOf(uint32_t colors) { return colors ? __builtin_ctz(colors) : -1; }

// A configuration with one screen for each colour count of the board, on
// the multisync monitor, asking for every size the visual lists, smallest
// first, and for 2048x2048 at 712 MHz, which no board can run.
std::string configurationFor(const std::string &board, const XQABoard &record)
{
    std::string text = "// Every format of " + board + " on the multisync monitor.\n";
    for (const XQAVisual *v : boundVisuals(record)) {
        std::vector<Size> sizes = sizesOf(v->numResolutions, v->resolutions);
        if (std::find(sizes.begin(), sizes.end(), Size{2048, 2048}) == sizes.end())
            sizes.push_back({2048, 2048});
        text += "[SCREEN]\n    BOARD = \"" + board + "\";\n    MONITOR = \"test/multisync.vda\";\n";
        text += "    DEPTH = " + std::to_string(depthOf(v->numberOfColors)) + ";\n    [RESOLUTIONS]";
        for (auto [w, h] : sizes)
            text += " " + std::to_string(w) + "x" + std::to_string(h);
        text += ";\n";
    }
    return text;
}

// For every bundled board, each screen prints a Modeline for a mode that
// the visual lists and the monitor has a timing for within the board's
// limits, and explains a mode beyond them. The whole output is compared:
// the part before the screens, the same for every board, with one golden
// file; the screens and the log lines among them with one per board.
TEST_F(BoardLibrary, CheckSetsUpEveryBoard)
{
    ScratchDir scratch("board_library.");
    const fs::path home = scratch.path();
    fs::create_directory_symlink(kShare / "boards", home / "boards");
    writeFile(home / "monitors/test/multisync.vda", readFile(kData / "monitors/test/multisync.vda"));
    writeFile(home / "etc/Xtimings", readFile(kShare / "etc/Xtimings"));
    writeFile(home / "etc/Xsiteinfo", readFile(kShare / "etc/Xsiteinfo"));

    for (const std::string &f : bundledBoards()) {
        SCOPED_TRACE(f);
        Board board = loadBoard(f);
        ASSERT_TRUE(board);
        writeFile(home / "etc/Qorvel.ini", configurationFor(f, *board));
        const auto r = runCommand(quote(kLumenix) + " --home " + quote(home.string()) +
                                  " --os LINUX check");
        EXPECT_EQ(r.status, 1) << "every screen has a mode it cannot run";

        std::string head, screens;
        bool inScreens = false;
        for (std::string line : linesOf(r.output)) {
            replaceAll(line, home.string(), "<home>");
            if (line.rfind("Mail program:", 0) == 0)
                line = "Mail program:          <mail program>";
            inScreens = inScreens || line.rfind("Screens:", 0) == 0;
            (inScreens ? screens : head) += line + "\n";
        }
        expectGolden(head, kData / "check_head.out");
        fs::path golden = kData / "check" / f;
        golden.replace_extension(".out");
        expectGolden(screens, golden);

        // What the output must show, screen by screen.
        const size_t count = boundVisuals(*board).size();
        std::vector<std::string> blocks;
        for (const std::string &line : linesOf(screens)) {
            if (line.rfind("Screen ", 0) == 0 && line.back() == ':')
                blocks.emplace_back();
            if (!blocks.empty())
                blocks.back() += line + "\n";
        }
        ASSERT_EQ(blocks.size(), count) << screens;
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("screen " + std::to_string(i));
            const std::string &block = blocks[i];
            // The VGA's 256-colour format offers 320x200 alone, which the
            // multisync monitor has no timing for.
            if (!(f == "ibm/vga.xqa" && boundVisuals(*board)[i]->numberOfColors == 256)) {
                EXPECT_NE(block.find("\n      Modeline \""), std::string::npos) << block;
            }
            EXPECT_NE(block.find("\n      \"2048x2048@120\" (120.07 Hz): pixel clock 712.000 MHz "
                                 "above the ceiling of "),
                      std::string::npos)
                << block;
        }
    }
}

} // namespace
