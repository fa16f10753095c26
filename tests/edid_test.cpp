// The EDID import against edid-decode's reading of real EDIDs: every sample
// and every EDID of the bundled monitor library must decode to the identity,
// range limits and timings edid-decode lists (bad blocks and unusable
// timings left out), give a description that loads without a report, and
// every timing of that description must come back through the mode
// computation with the EDID's own counts. Then the refusals, the hex text
// forms, the formula timings and the command itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_private.h"
#include "config/vdif.h"
#include "config/vdif_walk.h"
#include "config/vesa.h"
#include "fuzz/edid_roundtrip.h"
#include "lumenix/edid.h"
#include "lumenix/services.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using lumenix::edid::Decoded;
using lumenix::edid::Monitor;
using lumenix::edid::Timing;

// The path constants below are built from this one at start-up. Globals of one source file are
// initialised in the order they are written, so it has to stay above them.
const std::string kSource = LUMENIX_SOURCE_DIR;
const std::string kSamples = kSource + "/tests/data/edid";
const std::string kLibraryEdids = kSource + "/tools/data/edid";

// A file that cannot be opened gives an empty vector and no failure here. A test that patches
// bytes at fixed offsets therefore has to check the size or the decoding of the sample first.
std::vector<uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps CR LF and every other byte as stored, which the comparisons with expected
// command output rely on. A missing file reads as an empty string.
std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A directory iterator promises no order, so the paths are sorted to make runs and their failures
// repeatable. The edid-decode text beside a sample ends in .bin.txt, whose extension is .txt, and
// is passed over.
std::vector<std::string> edidFiles(const std::string &dir)
{
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".bin")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// ---------------------------------------------------------------------------
// edid-decode's text.

// One timing line of edid-decode ("DMT 0x04:   640x480    59.940476 Hz
// 4:3     31.469 kHz     25.175000 MHz"), with its porches for a DTD.
struct Listed {
    // The number from the last "Block" heading. It lets a timing be skipped when its block has a
    // bad checksum.
    int block = 0;
    std::string label;
    unsigned width = 0, height = 0; // frame lines
    bool interlaced = false;
    double refresh = 0, hfreq = 0;
    // The check reads -1 as a timing that edid-decode lists without being able to compute it,
    // which the import must leave out with a warning.
    long clock = -1; // kHz; -1: not given
    // Set once the horizontal and the vertical line have been read. A detailed timing needs both
    // before its counts mean anything.
    bool porches = false, vPorches = false;
    // Signed on purpose: a sync that runs past the total leaves a negative back porch, and
    // dropped() looks for exactly that.
    long hFront = 0, hSync = 0, hBack = 0, hBorder = 0, vFront = 0, vSync = 0, vBack = 0, vBorder = 0;
    bool hPositive = false, vPositive = false;
    bool stereo = false; // a DTD's flags name a stereo format
};

// What the comparison needs from one edid-decode text. Identity, signal and range come from block
// 0; the timings come from each block that is read, with their block number so that those of bad
// blocks can be set aside.
struct EdidDecodeText {
    std::string manufacturer;
    unsigned model = 0;
    std::string name;
    bool analog = false, separateSync = false;
    bool range = false;
    // The words between the brackets of the "Monitor ranges (...)" line. "Secondary GTF" is the
    // value that makes the start frequency count.
    std::string rangeKind;
    unsigned minV = 0, maxV = 0, minH = 0, maxH = 0;
    long maxClock = 0;           // kHz; 0: none given
    unsigned secondaryStart = 0; // kHz: where a secondary GTF curve starts
    // Blocks whose checksum line says what it "should be". Their detailed timings are not expected
    // from the import.
    std::set<int> badBlocks;
    std::vector<Listed> named;    // established and standard timings
    std::vector<Listed> detailed; // DTDs of the base and CTA-861 blocks, then DisplayID's
};

// Strips spaces alone; tabs and carriage returns stay. A string of nothing but spaces becomes
// empty, since no first other character is found.
std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Returns false when there is no colon, no refresh in Hz or no WxH size; the label may be filled
// in by then. The sample line above gives label "DMT 0x04", 640 by 480, 59.940476 Hz, 31.469 kHz
// and a clock of 25175 kHz.
bool parseTimingLine(const std::string &text, Listed &t)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    // "DTD  1" where there are ten or more.
    std::istringstream label(text.substr(0, colon));
    // Joining the words with single spaces turns "DTD  1" into "DTD 1", the form that the import's
    // origins and warnings use and are compared with.
    for (std::string word; label >> word;)
        t.label += (t.label.empty() ? "" : " ") + word;
    std::istringstream in(text.substr(colon + 1));
    std::string size, hz, aspect, khz, mhzWord;
    double mhz = -1;
    if (!(in >> size >> t.refresh >> hz) || hz != "Hz")
        return false;
    // For "1920x1080i" the scan stops after 1080 and still counts two numbers; the trailing i is
    // picked up by the next statement as the sign of interlacing.
    if (std::sscanf(size.c_str(), "%ux%u", &t.width, &t.height) != 2)
        return false;
    t.interlaced = size.back() == 'i';
    t.stereo = text.find("interleaved") != std::string::npos || text.find("sequential") != std::string::npos;
    // The clock is stored only when the line goes on with both a kHz and a MHz figure. Otherwise
    // it keeps its -1. Rounding matters because 25.175 times 1000 need not be exact in floating
    // point.
    if (in >> aspect >> t.hfreq >> khz >> mhz >> mhzWord && khz == "kHz" && mhzWord == "MHz")
        t.clock = std::lround(mhz * 1000);
    return true;
}

// "Hfront   88 Hsync  44 Hback  148 Hpol P" and its vertical line; the
// second vertical line of an interlaced timing (the other field) is left.
void parsePorches(const std::string &line, Listed &t)
{
    // Maps each word to the member that its number fills, so one loop serves both lines. Words
    // that are not in the map and are not a polarity are read with their value and ignored.
    static const std::map<std::string, long Listed::*> kCounts = {
        {"Hfront", &Listed::hFront},   {"Hsync", &Listed::hSync},    {"Hback", &Listed::hBack},
        {"Hborder", &Listed::hBorder}, {"Vfront", &Listed::vFront},  {"Vsync", &Listed::vSync},
        {"Vback", &Listed::vBack},     {"Vborder", &Listed::vBorder}};
    const bool horizontal = line.find("Hfront") != std::string::npos;
    if (!horizontal && t.vPorches)
        return;
    // The line is read as pairs of word and value. A value of "+0.5" ends the loop: strtol would
    // make it 0, and a word that came a second time would lose the count already stored.
    std::istringstream in(line);
    for (std::string word, value; in >> word >> value && value != "+0.5";) {
        if (auto count = kCounts.find(word); count != kCounts.end())
            t.*(count->second) = std::strtol(value.c_str(), nullptr, 10);
        else if (word == "Hpol")
            t.hPositive = value == "P";
        else if (word == "Vpol")
            t.vPositive = value == "P";
    }
    (horizontal ? t.porches : t.vPorches) = true;
}

// edid-decode reads every block of the file; the import reads the blocks
// the base block announces (a dump that wrapped around has more).
EdidDecodeText parseEdidDecode(const std::string &path, int blocks)
{
    // A single pass over the lines with three pieces of state: the current block, the section that
    // decides which list a timing joins, and the last timing, which receives the porch lines that
    // follow it.
    EdidDecodeText d;
    std::istringstream in(readText(path));
    // Lines ahead of the first "Block" heading belong to no block, so the tests for block 0 below
    // do not match them.
    int block = -1;
    enum class Section { None, Named, Detailed } section = Section::None;
    // Points into d.named or d.detailed. A push_back may move the elements, so the pointer is
    // taken anew after each push and cleared at each section heading.
    Listed *last = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("edid-decode SHA"))
            break;
        // The number starts after the six characters of "Block ". Reading ends at the first block
        // past the announced ones, so with 2 blocks the heading "Block 2" stops it.
        if (line.starts_with("Block ")) {
            block = std::atoi(line.c_str() + 6);
            section = Section::None;
            if (block >= blocks)
                break;
            continue;
        }
        const std::string t = trimmed(line);
        // An empty line has no first character, so its indent is npos and matches neither the
        // headings at 2 nor the timings at 4.
        const size_t indent = line.find_first_not_of(' ');
        if (t.starts_with("Checksum:") && t.find("should be") != std::string::npos)
            d.badBlocks.insert(block);
        // Indentation is the structure here: a line at two spaces is a heading. One that names no
        // timing section closes the current one, so that later lines at four spaces are not taken
        // for timings.
        if (indent == 2) {
            last = nullptr;
            if (t.starts_with("Established Timings") || t.starts_with("Standard Timings"))
                section = Section::Named;
            else if (t == "Detailed Timing Descriptors:" ||
                     t.find("Detailed Timings Data Block") != std::string::npos)
                section = Section::Detailed;
            else
                section = Section::None;
            continue;
        }
        // Porch lines sit deeper than their timing and are handed to the last one parsed. Without
        // one, as after a heading, they are ignored.
        if (t.starts_with("Hfront") || t.starts_with("Vfront")) {
            if (last)
                parsePorches(t, *last);
            continue;
        }
        // The numbers passed to substr are the lengths of the prefixes. A product name may be
        // spread over several descriptors, so its pieces are appended, and each is cut at the last
        // quote so that an apostrophe inside a name survives.
        if (block == 0 && t.starts_with("Manufacturer: "))
            d.manufacturer = t.substr(14);
        else if (block == 0 && t.starts_with("Model: "))
            d.model = unsigned(std::stoul(t.substr(7)));
        else if (block == 0 && t.starts_with("Display Product Name: '"))
            d.name += t.substr(23, t.rfind('\'') - 23);
        else if (block == 0 && t == "Analog display")
            d.analog = true;
        else if (block == 0 && t.starts_with("Sync:") && t.find("Separate") != std::string::npos)
            d.separateSync = true;
        else if (block == 0 && t.starts_with("Monitor ranges (") && !d.range) {
            // The first range line wins. "Monitor ranges (GTF): 50-90 Hz V, 30-90 kHz H, max
            // dotclock 200 MHz" gives kind "GTF", 50 to 90, 30 to 90 and a clock of 200000 kHz;
            // without the dotclock part the clock stays 0.
            d.range = true;
            d.rangeKind = t.substr(16, t.find(')') - 16);
            std::sscanf(t.c_str() + t.find("): ") + 3, "%u-%u Hz V, %u-%u kHz H", &d.minV, &d.maxV, &d.minH,
                        &d.maxH);
            size_t dot = t.find("max dotclock ");
            if (dot != std::string::npos)
                d.maxClock = std::atol(t.c_str() + dot + 13) * 1000;
        } else if (block == 0 && t.starts_with("Real max dotclock: ") && d.range) {
            // Replaces the whole-MHz figure of the range line with the finer one: 108.25 becomes
            // 108250 kHz. It needs the range line first, or that line would overwrite it.
            d.maxClock = std::lround(std::atof(t.c_str() + 19) * 1000);
        } else if (block == 0 && t.starts_with("Start frequency: ") && d.rangeKind == "Secondary GTF") {
            d.secondaryStart = unsigned(std::atoi(t.c_str() + 17));
        }
        // Other lines at this depth occur too, so a timing must stand in an open section and begin
        // with one of the known labels.
        if (indent == 4 && section != Section::None) {
            Listed l;
            l.block = block;
            if (t.starts_with("DTD") || t.starts_with("DMT") || t.starts_with("IBM") ||
                t.starts_with("Apple") || t.starts_with("GTF") || t.starts_with("CVT") ||
                t.starts_with("Unknown")) {
                if (parseTimingLine(t, l)) {
                    auto &list = section == Section::Named ? d.named : d.detailed;
                    list.push_back(l);
                    last = &list.back();
                }
            } else {
                // Any other line at this depth ends the timing before it, so porch lines after it
                // are not credited to the wrong entry.
                last = nullptr;
            }
        }
    }
    // Trimmed after the loop and not piece by piece, because a space at the end of one descriptor
    // may belong between two words of the joined name.
    d.name = trimmed(d.name);
    return d;
}

// ---------------------------------------------------------------------------

class EdidImport : public ::testing::Test {
protected:
    // Each test starts from reset globals and the share folder of the source tree as server home.
    // The names are read from that same tree, so the import is asked about the timings that the
    // loader will look up.
    void SetUp() override
    {
        lumenix::resetGlobals();
        lumenix::setServerHome(kSource + "/share");
        vdifReleaseEstablishedTimings();
        ASSERT_FALSE(dir_.path().empty());
        names_ = establishedNames(kSource + "/share/etc/Xtimings");
        // With no names the import would write every timing out in full, and the path that refers
        // to timings by name would go untested without a failure.
        ASSERT_FALSE(names_.empty());
        // Called for each timing name the import considers. Both sides are put in upper case, so
        // the comparison ignores case. The lambda keeps a pointer to this fixture, which also owns
        // the options and so outlives it.
        options_.knownName = [this](std::string_view n) { return names_.count(upper(n)) > 0; };
    }
    void TearDown() override
    {
        vdifReleaseEstablishedTimings();
        lumenix::resetGlobals();
    }

    static std::string upper(std::string_view s)
    {
        std::string u(s);
        // toupper is undefined for negative values, which a plain char above 0x7f can be, hence
        // the step through unsigned char.
        for (char &c : u)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return u;
    }

    // A file that does not open skips the loop and gives an empty set, on which SetUp stops the
    // test.
    static std::set<std::string> establishedNames(const std::string &path)
    {
        std::set<std::string> names;
        VESAContext *root = VESAOpen(path.c_str());
        for (VESAContext *s = root ? VESASection(root, nullptr, "[PREADJUSTED_TIMING]") : nullptr; s;
             s = VESASection(s, &s, nullptr))
            names.insert(upper(VESAGetString(s, "PREADJUSTEDTIMINGNAME", "")));
        VESADestroy(root);
        return names;
    }

    // The image of a description text, loaded as the server loads it; null
    // (with a failure) when it does not load without a report.
    VDIFHeader *load(const std::string &text)
    {
        const std::string path = (dir_.path() / "edid.vda").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before VDIFQuery opens it. Each call overwrites the same path.
        std::ofstream(path, std::ios::binary) << text;
        lumenix::LogCapture log;
        // The count is global. Zeroing it here makes the check below speak of this load alone.
        VESAErrors = 0;
        VDIFHeader *image = VDIFQuery(path.c_str());
        EXPECT_TRUE(image && VESAErrors == 0) << log.text() << text;
        // An image that loaded with reports is freed here and handed back as null, so the caller
        // stops as it would for no image. An image that is returned belongs to the caller, who
        // frees it with std::free.
        if (image && VESAErrors) {
            std::free(image);
            return nullptr;
        }
        return image;
    }

    void checkAgainstEdidDecode(const std::string &bin, const Monitor &m);

    lumenix_test::ScratchDir dir_{"lumenix_edid_"};
    std::set<std::string> names_;
    lumenix::edid::DescribeOptions options_;
};

// The limits block of an image.
VDIFLimits limitsOf(const VDIFHeader *image)
{
    // Takes the first limits block. If the walk finds none, the zeros of the initialised struct
    // are returned.
    vdif::Walk walk(image);
    VDIFLimits l{};
    walk.nextLimits(l);
    return l;
}

// The outer loop steps through the limits blocks and the inner one through the timings that follow
// each. The resulting order is what the checks pair by index with placement().
std::vector<VDIFTiming> timingsOf(const VDIFHeader *image)
{
    std::vector<VDIFTiming> timings;
    vdif::Walk walk(image);
    for (VDIFLimits l; walk.nextLimits(l);)
        for (VDIFTiming t; walk.nextTiming(t);)
            timings.push_back(t);
    return timings;
}

std::string stringOf(const VDIFHeader *image, uint32_t offset)
{
    vdif::Walk walk(image);
    const char *s = walk.string(offset);
    // A string the walk cannot give turns into a text that fails the comparison readably, where a
    // null pointer would break the construction of the string.
    return s ? s : "(outside)";
}

// The timings the import leaves out that edid-decode lists.
bool dropped(const Listed &l)
{
    // A negative back porch means that the sync ends past the total. A sync of zero width, an
    // empty picture and stereo formats are the other causes, and each must show up as a warning of
    // the import.
    return l.hBack < 0 || l.vBack < 0 || l.width == 0 || l.height == 0 || l.hSync == 0 || l.vSync == 0 ||
           l.stereo;
}

// Works in two stages. The decoded monitor is first held against edid-decode's text; then its
// description is loaded and its limits, strings and timings are checked, down to the mode
// computation. An ASSERT ends this call alone, and the caller's loop goes on with its next file.
void EdidImport::checkAgainstEdidDecode(const std::string &bin, const Monitor &m)
{
    const EdidDecodeText d = parseEdidDecode(bin + ".txt", int(m.blocks));

    // Identity.
    EXPECT_EQ(m.pnpId, d.manufacturer);
    EXPECT_EQ(m.productCode, d.model);
    EXPECT_EQ(m.productName, d.name);
    EXPECT_EQ(!m.digital, d.analog);

    // Detailed timings: those of sound blocks, in order, the unusable ones
    // left out with a warning naming them.
    std::vector<const Timing *> detailed;
    // Pointers into m.timings, which stays unchanged during the call. Their order is that of the
    // import and has to agree with edid-decode's list.
    for (const Timing &t : m.timings)
        if (t.kind == Timing::Kind::Detailed)
            detailed.push_back(&t);
    size_t k = 0;
    // Walks edid-decode's list and takes the next decoded timing for each usable entry. Bad blocks
    // and dropped timings do not advance k, so one surplus or missing timing shows up as a
    // mismatch from there on.
    for (const Listed &l : d.detailed) {
        if (d.badBlocks.count(l.block))
            continue;
        SCOPED_TRACE(l.label + " " + std::to_string(l.width) + "x" + std::to_string(l.height));
        ASSERT_TRUE(l.porches && l.vPorches);
        if (dropped(l)) {
            const bool warned = std::any_of(m.warnings.begin(), m.warnings.end(), [&](const std::string &w) {
                return w.starts_with(l.label + " (") && w.find("left out") != std::string::npos;
            });
            EXPECT_TRUE(warned) << "no warning for a timing left out";
            continue;
        }
        ASSERT_LT(k, detailed.size()) << "a timing edid-decode lists is missing";
        const Timing &t = *detailed[k++];
        // A line labelled plain "DTD" carries no number to compare, so only fuller labels such as
        // "DTD 1" are held against the origin.
        if (l.label != "DTD") {
            EXPECT_EQ(t.origin, l.label);
        }
        EXPECT_EQ(t.hActive, l.width);
        EXPECT_EQ(t.frameLines(), l.height);
        EXPECT_EQ(t.interlaced, l.interlaced);
        // The listed values are signed long. Casting the decoded side keeps the comparison signed,
        // so a missing clock of -1 fails as -1 and not as a huge number.
        EXPECT_EQ(long(t.clock), l.clock);
        EXPECT_EQ(long(t.hFront), l.hFront);
        EXPECT_EQ(long(t.hSync), l.hSync);
        EXPECT_EQ(long(t.hBack), l.hBack);
        EXPECT_EQ(long(t.hBorder), l.hBorder);
        EXPECT_EQ(long(t.vFront), l.vFront);
        EXPECT_EQ(long(t.vSync), l.vSync);
        EXPECT_EQ(long(t.vBack), l.vBack);
        EXPECT_EQ(long(t.vBorder), l.vBorder);
        EXPECT_EQ(t.hPositive, l.hPositive);
        EXPECT_EQ(t.vPositive, l.vPositive);
        const lumenix::edid::Times x = lumenix::edid::timesOf(t);
        // The image counts vertical rates in mHz and line rates in Hz, both a thousandth of what
        // is listed. One unit of tolerance absorbs the rounding: 59.940476 Hz is 59940.476, which
        // 59940 and 59941 both satisfy.
        EXPECT_NEAR(double(x.verFrequency), l.refresh * 1000, 1.0);
        EXPECT_NEAR(double(x.horFrequency), l.hfreq * 1000, 1.0);
    }
    // Whatever is left over was decoded but not listed.
    EXPECT_EQ(k, detailed.size()) << "a detailed timing edid-decode does not list";

    // Established and standard timings, as sets: both lists may repeat one.
    // 640x480 at 72 and at 75 Hz share their clock. GTF timings from the
    // start of a secondary curve on follow that curve, where this
    // edid-decode keeps to the default one: those agree in size and rate.
    using Key = std::tuple<unsigned, unsigned, bool, long, long>;
    // Keyed by size, scan type, clock in kHz and whole Hz. Repeats fall together here, so a timing
    // present both as established and as standard is no mismatch.
    std::map<Key, const Listed *> listed;
    // Holds size and whole rate without the clock, because the two curves give different clocks
    // for the same mode.
    std::set<std::tuple<unsigned, unsigned, long>> secondary;
    for (const Listed &l : d.named) {
        // Both figures are in kHz. With a start of 90, a GTF entry at 95 kHz goes to the loose
        // set, and one at 80 kHz stays in the strict map.
        if (l.clock >= 0 && l.label == "GTF" && d.secondaryStart && l.hfreq >= d.secondaryStart)
            secondary.insert({l.width, l.height, std::lround(l.refresh)});
        else if (l.clock >= 0)
            listed[{l.width, l.height, l.interlaced, l.clock, std::lround(l.refresh)}] = &l;
    }
    std::set<Key> decoded;
    for (const Timing &t : m.timings)
        if (t.kind != Timing::Kind::Detailed) {
            const Key key{t.hActive, t.frameLines(), t.interlaced, long(t.clock),
                          std::lround(static_cast<double>(t.refresh()) / 1000.0)};
            // Erasing does two jobs: it excuses one decoded timing from the strict comparison, and
            // it empties the set as entries are met, so that the leftovers can be reported after
            // the loop.
            if (secondary.erase({t.hActive, t.frameLines(),
                                 std::lround(static_cast<double>(t.refresh()) / 1000.0)}))
                continue;
            decoded.insert(key);
            auto l = listed.find(key);
            if (l == listed.end()) {
                ADD_FAILURE() << t.origin << " " << t.name << " is not listed by edid-decode";
                continue;
            }
            const lumenix::edid::Times x = lumenix::edid::timesOf(t);
            EXPECT_NEAR(double(x.verFrequency), l->second->refresh * 1000, 1.0) << t.name;
            EXPECT_NEAR(double(x.horFrequency), l->second->hfreq * 1000, 1.0) << t.name;
        }
    // The other direction: the loop above finds decoded timings that are not listed, this one
    // finds listed timings that were not decoded.
    for (const auto &[key, l] : listed)
        EXPECT_TRUE(decoded.count(key)) << l->label << " " << l->width << "x" << l->height << " is missing";
    EXPECT_TRUE(secondary.empty()) << "a GTF timing on the secondary curve is missing";
    // A timing edid-decode has no formula for is left out with a word.
    for (const Listed &l : d.named) {
        // The warning is found by size alone, such as "1280x720".
        if (l.clock < 0) {
            EXPECT_TRUE(std::any_of(m.warnings.begin(), m.warnings.end(),
                                    [&](const std::string &w) {
                                        return w.find(std::to_string(l.width) + "x" +
                                                      std::to_string(l.height)) != std::string::npos;
                                    }))
                << l.label << " " << l.width << "x" << l.height;
        }
    }

    // The description: its name, limits and signal, then every timing.
    VDIFHeader *image = load(lumenix::edid::describe(m, options_));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(stringOf(image, image->manufacturer), d.manufacturer);
    // Three letters, four hex digits and the ending zero fit easily. Product code 0x1234 of maker
    // LMX gives "LMX1234", the model number expected when the EDID has no product name.
    char code[16];
    std::snprintf(code, sizeof code, "%s%04X", d.manufacturer.c_str(), d.model);
    EXPECT_EQ(stringOf(image, image->modelNumber), d.name.empty() ? code : lumenix::edid::quotable(d.name));
    const VDIFLimits l = limitsOf(image);
    // In the image 1 stands for an analog input and 4 for a digital one.
    EXPECT_EQ(l.videoType, d.analog ? 1 : 4);
    // An analog monitor without separate syncs is left out of this check.
    if (d.separateSync || !d.analog) {
        EXPECT_EQ(l.syncConfiguration, 0);
    }
    const std::vector<VDIFTiming> timings = timingsOf(image);
    // Fatal because the loop further down indexes this list. A timing lost or added by the loader
    // would pair the wrong entries.
    ASSERT_EQ(timings.size(), m.timings.size());
    // Range limits of the EDID must arrive unchanged: Hz times 1000 is mHz for the vertical rates,
    // kHz times 1000 is Hz for the line rates. A clock of 0 means that none was given and is not
    // compared.
    if (d.range) {
        EXPECT_EQ(l.minVerFrequency, d.minV * 1000);
        EXPECT_EQ(l.maxVerFrequency, d.maxV * 1000);
        EXPECT_EQ(l.minHorFrequency, d.minH * 1000);
        EXPECT_EQ(l.maxHorFrequency, d.maxH * 1000);
        if (d.maxClock) {
            EXPECT_EQ(long(l.maxPixelClock), d.maxClock);
        }
    } else {
        // Without a range descriptor there is nothing to copy, so the limits are required to
        // enclose each timing of the image.
        for (const VDIFTiming &t : timings) {
            EXPECT_LE(l.minVerFrequency, t.verFrequency);
            EXPECT_GE(l.maxVerFrequency, t.verFrequency);
            EXPECT_LE(l.minHorFrequency, t.horFrequency);
            EXPECT_GE(l.maxHorFrequency, t.horFrequency);
            EXPECT_GE(l.maxPixelClock, t.pixelClock);
        }
    }

    // placement() tells which timing stands at which index of the description and whether it is
    // there by name. The order of m.timings need not be that of the image, so this is the list to
    // index with.
    const std::vector<lumenix::edid::Placed> placed = lumenix::edid::placement(m, options_);
    for (size_t i = 0; i < placed.size(); ++i) {
        const Timing &t = *placed[i].timing;
        SCOPED_TRACE(t.origin + " " + t.name);
        EXPECT_EQ(stringOf(image, timings[i].preadjustedTimingName), t.name);
        EXPECT_EQ(timings[i].horPixel, t.hActive);
        EXPECT_EQ(timings[i].verPixel, t.frameLines());
        EXPECT_EQ(timings[i].pixelClock, t.clock);
        EXPECT_EQ(timings[i].scanType, t.interlaced ? 1 : 0);
        // Established timings named from etc/Xtimings are checked against
        // the standard by the established-timings tests.
        if (placed[i].named)
            continue;
        lumenix::LogCapture log;
        lumenix::edid_roundtrip::Counts got;
        ASSERT_TRUE(lumenix::edid_roundtrip::roundTrip(image, i, got)) << log.text();
        const lumenix::edid_roundtrip::Counts want = lumenix::edid_roundtrip::expected(t);
        // A negative distance counts as a failure too. The permitted distance depends on the
        // clock, since times held in whole units lose some precision on the way through the
        // description.
        const int64_t distance = got.distance(want);
        EXPECT_TRUE(distance >= 0 && distance <= lumenix::edid_roundtrip::allowedDistance(t.clock))
            << "got  " << got.text() << "\nwant " << want.text();
    }
    std::free(image);
}

// The samples whose EDID is refused, and why.
const std::map<std::string, std::string> kRefusedSamples = {
    {"lh_Digital__HP__HWP4218__F0B1657110F8.bin", "no usable timing"},
};

TEST_F(EdidImport, SamplesAgreeWithEdidDecode)
{
    const std::vector<std::string> files = edidFiles(kSamples);
    // An exact count catches a sample that was added, lost or not found. It has to be changed
    // together with the folder.
    ASSERT_EQ(files.size(), 42u);
    for (const std::string &bin : files) {
        const std::string name = fs::path(bin).filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = readBytes(bin);
        const Decoded decoded = lumenix::edid::decode(bytes.data(), bytes.size());
        auto refused = kRefusedSamples.find(name);
        // A refused sample must fail with exactly the listed reason. There is then no description
        // to check, so the loop moves on.
        if (refused != kRefusedSamples.end()) {
            EXPECT_FALSE(decoded.ok);
            EXPECT_EQ(decoded.error, refused->second);
            // Why its timings were left out is told as well.
            EXPECT_FALSE(decoded.monitor.warnings.empty());
            continue;
        }
        ASSERT_TRUE(decoded.ok) << decoded.error;
        checkAgainstEdidDecode(bin, decoded.monitor);
    }
}

TEST_F(EdidImport, LibraryEdidsAgreeWithEdidDecode)
{
    const std::vector<std::string> files = edidFiles(kLibraryEdids);
    // No refusals are expected in this folder: each file has to decode.
    ASSERT_EQ(files.size(), 300u);
    for (const std::string &bin : files) {
        SCOPED_TRACE(fs::path(bin).filename().string());
        const std::vector<uint8_t> bytes = readBytes(bin);
        const Decoded decoded = lumenix::edid::decode(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded.ok) << decoded.error;
        checkAgainstEdidDecode(bin, decoded.monitor);
    }
}

// ---------------------------------------------------------------------------
// Refusals and warnings.

const std::string kCrt = kSamples + "/lh_Analog__Philips__PHL992C__1D05469F0BF1.bin";

// Sets the last byte so that all 128 add up to 0 modulo 256. If the first 127 sum to 0x1f8, the
// byte becomes 0x08, and 0xf8 plus 0x08 is 0x100. The vector must hold the whole block.
void fixChecksum(std::vector<uint8_t> &e, size_t block = 0)
{
    unsigned sum = 0;
    for (size_t i = 0; i < 127; ++i)
        sum += e[128 * block + i];
    e[128 * block + 127] = static_cast<uint8_t>(-sum);
}

// For an empty vector the pointer may be null while the size is 0, and the "empty" case relies on
// decode accepting that.
Decoded decodeBytes(const std::vector<uint8_t> &e)
{
    return lumenix::edid::decode(e.data(), e.size());
}
Decoded decodeText(const std::string &t)
{
    return lumenix::edid::decode(reinterpret_cast<const uint8_t *>(t.data()), t.size());
}

// Each case starts from the same good EDID and changes one thing. Where another fault than the
// checksum is meant, the checksum is recomputed, because the error text is compared in full.
TEST(EdidRefusal, BrokenEdidsAreRefusedNamingTheFault)
{
    const std::vector<uint8_t> good = readBytes(kCrt);
    ASSERT_EQ(good.size(), 128u);
    ASSERT_TRUE(decodeBytes(good).ok);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *error;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"empty", {}, "empty: no EDID (a display connector without a monitor gives an empty file)"});
    cases.push_back(
        {"truncated", {good.begin(), good.begin() + 100}, "truncated: 100 bytes, and a base block has 128"});
    std::vector<uint8_t> e = good;
    // The checksum is left as it was and no longer fits, so this case also shows that the header
    // is judged before the checksum.
    e[1] = 0;
    cases.push_back(
        {"header", e, "the base block does not begin with the EDID header 00 FF FF FF FF FF FF 00"});
    e = good;
    e[20] ^= 0x08; // separate syncs: a bit that is set

    // Clearing a bit worth 8 takes the sum from 0 to minus 8, which is 0xf8 modulo 256.
    cases.push_back({"checksum", e, "bad base block checksum: its bytes sum to 0xf8 modulo 256, not 0"});
    e = good;
    e[18] = 2;
    fixChecksum(e);
    cases.push_back({"version", e, "EDID version 2.1: only version 1 is known"});
    // No established, standard or detailed timing left.
    e = good;
    // Three bytes of established timings are cleared, the eight standard codes become the unused
    // pair 01 01, and the first descriptor is given the dummy tag 0x10 in place of its timing.
    std::fill(e.begin() + 0x23, e.begin() + 0x26, 0);
    std::fill(e.begin() + 0x26, e.begin() + 0x36, 1);
    const uint8_t dummy[5] = {0, 0, 0, 0x10, 0};
    std::copy(dummy, dummy + 5, e.begin() + 0x36);
    fixChecksum(e);
    cases.push_back({"no timing", e, "no usable timing"});
    const std::string prose = "This is a monitor.\nIt says nothing else.\n";
    cases.push_back({"prose", {prose.begin(), prose.end()}, "neither an EDID nor a hex dump of one"});
    const std::string shortHex = "00 ff ff ff ff ff ff 00 10 ac\n";
    // The count of 10 is of decoded bytes, not of characters, so the text was recognised as hex
    // before its length was judged.
    cases.push_back(
        {"short hex", {shortHex.begin(), shortHex.end()}, "truncated: 10 bytes, and a base block has 128"});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decodeBytes(c.bytes);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.error, c.error);
    }
}

// The warnings of one EDID, and whether it still imports.
struct WarningCase {
    const char *what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
};

TEST(EdidRefusal, UnusablePartsAreLeftOutWithAWarning)
{
    const std::vector<uint8_t> tv = readBytes(kSamples + "/lh_Digital__Goldstar__GSM593A__8BC3ED3FDC5F.bin");
    ASSERT_EQ(tv.size(), 256u);
    // The sample has to decode without a warning at the start. That is what ties each warning
    // below to the change made for it.
    ASSERT_TRUE(decodeBytes(tv).ok);
    ASSERT_TRUE(decodeBytes(tv).monitor.warnings.empty());
    std::vector<WarningCase> cases;
    cases.push_back(
        {"bad extension checksum",
         readBytes(kSamples + "/lh_Digital__Ancor_Communications__ACI27A1__AAF57C41EE5D.bin"),
         {"extension block 1 (CTA-861): bad checksum (its bytes sum to 0x7e modulo 256); skipped"}});
    // Cutting at 128 leaves the base block whole, with its checksum right and its count of one
    // extension still in place.
    cases.push_back({"missing extension",
                     {tv.begin(), tv.begin() + 128},
                     {"the base block announces 1 extension block, but the EDID holds 0"}});
    // Base block, extension and the base block again make three blocks, one more than announced.
    std::vector<uint8_t> e = tv;
    e.insert(e.end(), tv.begin(), tv.begin() + 128);
    cases.push_back(
        {"wrapped dump",
         e,
         {"the EDID holds 1 extension block more than its base block announces; left out (a dump that "
          "wrapped around repeats its first blocks)"}});
    e = tv;
    // 300 bytes are two blocks of 128 and 44 more, which resize fills with zeros.
    e.resize(300);
    cases.push_back({"partial block", e, {"44 bytes after the last whole block left out"}});
    // The first detailed timing's sync made to end 10 pixels past its total.
    e = tv;
    // The low byte of the blanking. Front porch plus sync must come to the blanking plus 10. For a
    // blanking of 280, low byte 24, and a sync of 44, 24 - 44 + 10 wraps to 246, and 246 + 44 is
    // 290.
    const uint8_t hBlank = e[0x36 + 3];
    e[0x36 + 8] = static_cast<uint8_t>(hBlank - e[0x36 + 9] + 10); // front porch
    // Clears the two high bits of the front porch, which share this byte with high bits of the
    // other sync fields.
    e[0x36 + 11] &= 0x3f;
    fixChecksum(e);
    cases.push_back({"sync past total",
                     e,
                     {"DTD 1 (1920x1080): its horizontal sync ends 10 pixels past its total; left out"}});
    // Syncs of no width, as a broken EDID may give them.
    e = tv;
    // The horizontal sync width has its low eight bits in byte 9 and its high two in bits 5 and 4
    // of byte 11. Both parts have to be cleared to make it 0.
    e[0x36 + 9] = 0;
    e[0x36 + 11] &= 0xcf;
    fixChecksum(e);
    cases.push_back({"no horizontal sync", e, {"DTD 1 (1920x1080): its horizontal sync is 0 wide; left out"}});
    e = tv;
    // The vertical sync width is the low half of byte 10, with its high bits in bits 1 and 0 of
    // byte 11.
    e[0x36 + 10] &= 0xf0;
    e[0x36 + 11] &= 0xfc;
    fixChecksum(e);
    cases.push_back({"no vertical sync", e, {"DTD 1 (1920x1080): its vertical sync is 0 wide; left out"}});
    // Goes on from the previous case without a fresh copy, so the vertical sync is still 0 and
    // both faults end up in one warning.
    e[0x36 + 9] = 0;
    e[0x36 + 11] &= 0xcf;
    fixChecksum(e);
    cases.push_back(
        {"no syncs", e, {"DTD 1 (1920x1080): its horizontal and vertical syncs are 0 wide; left out"}});
    // Stereo: bits 6 and 5 of the flags, with bit 0.
    struct Stereo {
        uint8_t bits;
        const char *format;
    };
    for (const Stereo &st : {Stereo{0x20, "field sequential, right image on sync"},
                             Stereo{0x21, "two-way interleaved, right image on even lines"},
                             Stereo{0x40, "field sequential, left image on sync"},
                             Stereo{0x41, "two-way interleaved, left image on even lines"},
                             Stereo{0x60, "four-way interleaved"},
                             Stereo{0x61, "side by side interleaved"}}) {
        e = tv;
        // The mask 0x9e clears bits 6, 5 and 0 and keeps interlacing, sync type and polarities, so
        // the stereo format is all that changes.
        e[0x36 + 17] = static_cast<uint8_t>((e[0x36 + 17] & 0x9e) | st.bits);
        fixChecksum(e);
        cases.push_back(
            {st.format, e, {std::string("DTD 1 (1920x1080): a stereo timing (") + st.format + "); left out"}});
    }
    e = tv;
    e[0x36 + 17] = static_cast<uint8_t>((e[0x36 + 17] & 0x9e) | 0x01); // bit 0 alone: no stereo
    fixChecksum(e);
    cases.push_back({"bit 0 without stereo", e, {}});
    // The filler some EDIDs have in place of a descriptor.
    e = tv;
    // All 18 bytes become 01. The first two then read as 0x0101, or 257 units of 10 kHz, the 2.570
    // MHz of the warning.
    std::fill(e.begin() + 0x36, e.begin() + 0x48, 1);
    fixChecksum(e);
    cases.push_back({"filler",
                     e,
                     {"base block, descriptor 1: a detailed timing of 2.570 MHz, below 10 MHz, taken for "
                      "filler; left out"}});

    // Timings beyond what times in whole ns and microseconds can hold: the
    // first DisplayID timing (3840x2160, 4001 pixels a line) at 2.5 GHz, and
    // made 100 pixels wide (261 a line) at 300 MHz, lines of 0.87 us.
    const std::vector<uint8_t> dp = readBytes(kSamples + "/ed_acer-xv273k-dp1.bin");
    // Returns a copy of the sample with its first DisplayID timing altered. A width of 0 and a
    // stereo value of -1 leave those fields as they are. The offset skips two whole blocks, five
    // bytes of extension and section header and three bytes of data block header.
    auto displayId = [&](uint32_t clock10kHz, uint16_t width, int stereo = -1) {
        std::vector<uint8_t> x = dp;
        uint8_t *t = x.data() + 256 + 5 + 3; // the section's first data block is the timings
        EXPECT_EQ(t[-3], 0x03);
        // The format stores the clock and the width less one, low byte first: 250000 units of 10
        // kHz are written as 249999.
        const uint32_t c = clock10kHz - 1;
        t[0] = uint8_t(c);
        t[1] = uint8_t(c >> 8);
        t[2] = uint8_t(c >> 16);
        if (width) {
            t[4] = uint8_t(width - 1);
            t[5] = uint8_t((width - 1) >> 8);
        }
        // The stereo field is bits 6 and 5; 0x9f clears them, and a value of 1 is put in as 0x20.
        if (stereo >= 0)
            t[3] = uint8_t((t[3] & 0x9f) | stereo << 5);
        // The section has a checksum of its own, behind its contents. It runs from the byte after
        // the extension tag and leaves the tag out.
        const size_t length = x[256 + 2];
        unsigned sum = 0;
        for (size_t i = 256 + 1; i < 256 + 5 + length; ++i)
            sum += x[i];
        x[256 + 5 + length] = uint8_t(-sum);
        // Has to come second: the checksum of the block covers the section's checksum byte, which
        // was just rewritten.
        fixChecksum(x, 2);
        return x;
    };
    cases.push_back({"above 2 GHz",
                     displayId(250000, 0),
                     {"DisplayID DTD 1 (3840x2160@281.08): its pixel clock is above the 2 GHz that times in "
                      "nanoseconds can hold; left out"}});
    cases.push_back(
        {"line rate of 1 MHz",
         displayId(30000, 100),
         {"DisplayID DTD 1 (100x2160@517.06): its line rate is 1 MHz or more, above what times in "
          "microseconds can hold; left out"}});

    // DisplayID: 01 is stereo only; 10 is stereo or mono as the user
    // chooses, and stays.
    const uint32_t clock = (dp[256 + 8] | dp[256 + 9] << 8 | dp[256 + 10] << 16) + 1u;
    // The clock passed in is the sample's own, read back with one added, and the helper takes the
    // one off again. The stereo bits are thus the sole change.
    cases.push_back({"DisplayID stereo",
                     displayId(clock, 0, 1),
                     {"DisplayID DTD 1 (3840x2160): a stereo timing (stereo); left out"}});
    cases.push_back({"DisplayID stereo or mono", displayId(clock, 0, 2), {}});

    for (const WarningCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decodeBytes(c.bytes);
        EXPECT_TRUE(d.ok) << d.error;
        // The whole list is compared, so a surplus warning fails as well as a missing one. The
        // EDID must still import, since other timings remain.
        EXPECT_EQ(d.monitor.warnings, c.warnings);
    }
}

// ---------------------------------------------------------------------------
// Hex text as tools print it.

std::string hexDump(const std::vector<uint8_t> &e, size_t perLine, const char *separator)
{
    // The separator goes between bytes, and a newline replaces it after every perLine bytes. A
    // perLine above the size gives a single line without a newline.
    std::string s;
    char buf[8];
    for (size_t i = 0; i < e.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", e[i]);
        s += buf;
        s += (i + 1) % perLine == 0 ? "\n" : separator;
    }
    return s;
}

std::string hexdumpC(const std::vector<uint8_t> &e)
{
    // Builds lines of an offset, two groups of eight bytes and a text column. The offset and the
    // text can both look like hex digits, so a reader has to tell the bytes from them by position.
    std::string s;
    char buf[32];
    for (size_t i = 0; i < e.size(); i += 16) {
        std::snprintf(buf, sizeof buf, "%08zx ", i);
        s += buf;
        std::string chars;
        for (size_t k = i; k < i + 16 && k < e.size(); ++k) {
            std::snprintf(buf, sizeof buf, " %02x", e[k]);
            s += buf;
            if (k % 16 == 7)
                s += " ";
            chars += e[k] >= 32 && e[k] < 127 ? char(e[k]) : '.';
        }
        s += "  |" + chars + "|\n";
    }
    // The closing line is the length alone, 00000100 for 256 bytes. Those digits must not be read
    // as four more bytes.
    std::snprintf(buf, sizeof buf, "%08zx\n", e.size());
    return s + buf;
}

TEST(EdidText, HexDumpsReadAsTheirBytes)
{
    const std::vector<uint8_t> e = readBytes(kSamples + "/lh_Digital__Goldstar__GSM593A__8BC3ED3FDC5F.bin");
    const Decoded binary = decodeBytes(e);
    ASSERT_TRUE(binary.ok);
    // The description of the binary form is the yardstick. Equal text for a hex form shows that
    // the same EDID was read, whatever surrounded the digits.
    const std::string expected = lumenix::edid::describe(binary.monitor, {});
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"edid-decode",
         "edid-decode (hex):\n\n" + hexDump(e, 16, " ") +
             "\n----------------\n\nBlock 0, Base EDID:\n  EDID Structure Version & Revision: 1.4\n"},
        {"xrandr --verbose", "HDMI-1 connected 1920x1080+0+0\n\tEDID: \n\t\t" + hexDump(e, 16, "") +
                                 "\tBroadcast RGB: Automatic\n"},
        {"hexdump -C", hexdumpC(e)},
        {"one line, upper case",
         [&] {
             // 1 << 20 is far above the size of the sample, so the dump has no line break until
             // one is added at the end.
             std::string t = hexDump(e, 1 << 20, "");
             for (char &c : t)
                 c = char(std::toupper(static_cast<unsigned char>(c)));
             return t + "\n";
         }()},
        {"CR LF",
         [&] {
             std::string t;
             for (char c : hexDump(e, 16, " "))
                 t += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return t;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decodeText(c.text);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_TRUE(d.monitor.warnings.empty());
        EXPECT_EQ(lumenix::edid::describe(d.monitor, {}), expected);
    }
}

// ---------------------------------------------------------------------------
// Standard timings that no DMT mode has: the formula the EDID names.

// A base block of the given version with one detailed timing (1024x768 at
// 60 Hz), optionally a range limits descriptor of the given kind, and the
// standard timing codes given.
std::vector<uint8_t> makeEdid(uint8_t revision, int rangeKind, std::vector<std::pair<uint8_t, uint8_t>> codes)
{
    // Bytes not set below stay 0, including the extension count at offset 126, so the result is
    // one complete block.
    std::vector<uint8_t> e(128, 0);
    const uint8_t header[8] = {0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0};
    std::copy(header, header + 8, e.begin());
    e[8] = 0x31; // "LMX"
    e[9] = 0xb8;
    // The product code is stored low byte first: 0x34 0x12 is 0x1234.
    e[10] = 0x34;
    e[11] = 0x12;
    e[16] = 1;
    e[17] = 30;
    e[18] = 1;
    e[19] = revision;
    // The top bit marks a digital input.
    e[20] = 0x80;
    e[21] = 40;
    e[22] = 30;
    e[23] = 120;
    e[24] = 0x0a;
    // All eight places are filled: those without a code get 01 01, the mark for an unused one.
    // Codes after the eighth are ignored.
    for (size_t i = 0; i < 8; ++i) {
        e[0x26 + 2 * i] = i < codes.size() ? codes[i].first : 1;
        e[0x27 + 2 * i] = i < codes.size() ? codes[i].second : 1;
    }
    // DMT 1024x768 at 60 Hz: 65 MHz, 1024 + 320 blanking (24 front, 136
    // sync), 768 + 38 (3 front, 6 sync).
    const uint8_t dtd[18] = {0x64, 0x19, 0x00, 0x40, 0x41, 0x00, 0x26, 0x30, 0x18,
                             0x88, 0x36, 0x00, 0x54, 0x0e, 0x11, 0x00, 0x00, 0x18};
    std::copy(dtd, dtd + 18, e.begin() + 0x36);
    uint8_t *d = e.data() + 0x48;
    if (rangeKind >= 0) {
        // The range is 50 to 90 Hz, 30 to 90 kHz and 20 times 10 MHz. The byte after that is the
        // kind, by which a revision 4 EDID tells GTF from CVT.
        const uint8_t range[18] = {0,    0,    0,    0xfd, 0,    50,   90,  30, 90, 20, uint8_t(rangeKind),
                                   0x0a, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
        std::copy(range, range + 18, d);
        if (rangeKind == 4) {
            d[11] = 0x11; // CVT 1.1
            d[15] = 0x08; // standard blanking
        }
        // Moves on only when a range was written, so the name descriptor follows it or takes its
        // place.
        d += 18;
    }
    const uint8_t name[18] = {0,    0,    0,    0xfc, 0,    'T',  'E',  'S',  'T',
                              0x0a, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::copy(name, name + 18, d);
    // Descriptors not used get the dummy tag 0x10; left all zero they could pass for detailed
    // timings. The loop ends at 0x7e, ahead of the extension count and the checksum.
    for (uint8_t *p = d + 18; p < e.data() + 0x7e; p += 18)
        p[3] = 0x10;
    fixChecksum(e);
    return e;
}

TEST(EdidFormulas, StandardTimingsTakeTheFormulaTheEdidNames)
{
    // 1280x720 at 75 Hz (16:9): no DMT mode has that code.
    const std::pair<uint8_t, uint8_t> code{0x81, 0xcf};
    struct Case {
        const char *what;
        uint8_t revision;
        int rangeKind; // -1: no range limits
        uint32_t clock, hTotal, hSyncStart, hSyncEnd, vTotal, vSyncStart, vSyncEnd;
        bool hPositive, vPositive;
    };
    // GTF 1280x720@75: 1280 1352 1488 1696, 720 721 724 752 at 95.654
    // MHz, -hsync +vsync (the sync ends halfway through the blanking); CVT:
    // 1280 1360 1488 1696, 720 723 728 755 at 95.75 MHz, -hsync +vsync.
    const Case cases[] = {
        {"EDID 1.3: GTF", 3, 0, 95654, 1696, 1352, 1488, 752, 721, 724, false, true},
        {"EDID 1.4, GTF range: GTF", 4, 0, 95654, 1696, 1352, 1488, 752, 721, 724, false, true},
        {"EDID 1.4, CVT range: CVT", 4, 4, 95750, 1696, 1360, 1488, 755, 723, 728, false, true},
        {"EDID 1.4, range only: CVT", 4, 1, 95750, 1696, 1360, 1488, 755, 723, 728, false, true},
        {"EDID 1.4, no range: CVT", 4, -1, 95750, 1696, 1360, 1488, 755, 723, 728, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The code 0x81 0xcf decodes as (0x81 + 31) * 8 = 1280 pixels, aspect bits 11 for 16:9 and
        // so 720 lines, and 15 + 60 = 75 Hz.
        const Decoded d = decodeBytes(makeEdid(c.revision, c.rangeKind, {code}));
        ASSERT_TRUE(d.ok) << d.error;
        // The standard timing and the detailed one that makeEdid puts in. The first of them is the
        // one examined.
        ASSERT_EQ(d.monitor.timings.size(), 2u);
        const Timing &t = d.monitor.timings[0];
        EXPECT_EQ(t.kind, Timing::Kind::Standard);
        EXPECT_EQ(t.name, "1280x720@75");
        EXPECT_EQ(t.clock, c.clock);
        EXPECT_EQ(t.hActive, 1280u);
        EXPECT_EQ(t.vActive, 720u);
        EXPECT_EQ(t.hTotal(), c.hTotal);
        EXPECT_EQ(t.hSyncStart(), c.hSyncStart);
        EXPECT_EQ(t.hSyncStart() + t.hSync, c.hSyncEnd);
        EXPECT_EQ(t.vTotal(), c.vTotal);
        EXPECT_EQ(t.vSyncStart(), c.vSyncStart);
        EXPECT_EQ(t.vSyncStart() + t.vSync, c.vSyncEnd);
        EXPECT_EQ(t.hPositive, c.hPositive);
        EXPECT_EQ(t.vPositive, c.vPositive);
        EXPECT_TRUE(d.monitor.warnings.empty());
    }
    // EDID 1.1 names no formula: the timing is left out with a word.
    const Decoded old = decodeBytes(makeEdid(1, 0, {code}));
    ASSERT_TRUE(old.ok);
    // What is left is the detailed timing of makeEdid, so the EDID still imports.
    EXPECT_EQ(old.monitor.timings.size(), 1u);
    EXPECT_EQ(old.monitor.warnings,
              std::vector<std::string>{
                  "standard timing 1 (1280x720@75): EDID 1.1 names no formula for it; left out"});
    // A standard timing with a DMT code is that DMT mode, by name.
    const Decoded dmt = decodeBytes(makeEdid(3, 0, {{0x81, 0xc0}}));
    ASSERT_TRUE(dmt.ok);
    EXPECT_EQ(dmt.monitor.timings[0].name, "1280x720@60");
    EXPECT_TRUE(dmt.monitor.timings[0].dmt);
    EXPECT_EQ(dmt.monitor.timings[0].clock, 74250u);
}

// The polarities of a detailed timing's syncs, by its flags' sync type
// (bits 4 and 3): separate digital syncs give both (bit 2 vertical, bit 1
// horizontal); a digital composite sync gives one, the horizontal (bit 2
// says whether it is serrated); analog composite syncs give none and count
// as negative.
TEST(EdidTimings, SyncPolaritiesFollowTheSyncType)
{
    // Bits 4 and 3 pick the rule. 0x1c is 11, separate, with bit 2 set: vertical positive. 0x14 is
    // 10, digital composite, where bit 2 says nothing of polarity: both negative. 0x0e is 01,
    // analog, so its bits 2 and 1 are ignored.
    struct Case {
        uint8_t flags;
        bool hPositive, vPositive;
    } cases[] = {
        {0x18, false, false}, {0x1a, true, false},  {0x1c, false, true},  {0x1e, true, true},
        {0x10, false, false}, {0x12, true, false},  {0x14, false, false}, {0x16, true, false},
        {0x00, false, false}, {0x06, false, false}, {0x0e, false, false}, {0x9e, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << int(c.flags));
        // No standard codes, so the patched detailed timing is the only one and the polarity lines
        // searched for below can belong to no other.
        std::vector<uint8_t> e = makeEdid(3, 0, {});
        e[0x36 + 17] = c.flags;
        fixChecksum(e);
        const Decoded d = decodeBytes(e);
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.monitor.timings.size(), 1u);
        const Timing &t = d.monitor.timings[0];
        EXPECT_EQ(t.hPositive, c.hPositive);
        EXPECT_EQ(t.vPositive, c.vPositive);
        // Bit 7 of the same byte is interlacing, set in the 0x9e case alone. It must not disturb
        // the polarities.
        EXPECT_EQ(t.interlaced, (c.flags & 0x80) != 0);
        const std::string text = lumenix::edid::describe(d.monitor, {});
        EXPECT_NE(text.find(std::string("HORSYNCPOLARITY = ") + (c.hPositive ? "POSITIVE" : "NEGATIVE")),
                  std::string::npos);
        EXPECT_NE(text.find(std::string("VERSYNCPOLARITY = ") + (c.vPositive ? "POSITIVE" : "NEGATIVE")),
                  std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// What the description is made of.

TEST_F(EdidImport, NamesTheServerHomeDoesNotKnowAreWrittenOut)
{
    const std::vector<uint8_t> e = readBytes(kCrt);
    const Decoded d = decodeBytes(e);
    ASSERT_TRUE(d.ok);
    lumenix::edid::DescribeOptions none;
    // Denies every name, which forces even the established timings to be written out with all
    // their counts.
    none.knownName = [](std::string_view) { return false; };
    const std::string text = lumenix::edid::describe(d.monitor, none);
    EXPECT_EQ(text.find("[ESTABLISHED_TIMINGS]"), std::string::npos);
    VDIFHeader *image = load(text);
    ASSERT_NE(image, nullptr);
    const std::vector<lumenix::edid::Placed> placed = lumenix::edid::placement(d.monitor, none);
    ASSERT_EQ(timingsOf(image).size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].timing->name);
        EXPECT_FALSE(placed[i].named);
        lumenix::LogCapture log;
        lumenix::edid_roundtrip::Counts got;
        ASSERT_TRUE(lumenix::edid_roundtrip::roundTrip(image, i, got)) << log.text();
        // Stricter than the check against edid-decode: the counts must come back exactly, with no
        // distance allowed for the clock.
        EXPECT_EQ(got.distance(lumenix::edid_roundtrip::expected(*placed[i].timing)), 0);
    }
    std::free(image);
}

TEST(EdidNames, TextsAreMadeFitForQuotedStrings)
{
    struct Case {
        const char *in, *out;
    };
    // Between them the cases show that a quote or backslash becomes a space, control and non-ASCII
    // bytes vanish, the ends are trimmed and a leading bracket goes while a closing one stays.
    const Case cases[] = {
        {"PHL 20\"SVGATV", "PHL 20 SVGATV"},
        {"back\\slash\\", "back slash"},
        {"  [bracketed] ", "bracketed]"},
        {"tab\there\x7f\xe9", "tabhere"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lumenix::edid::quotable(c.in), c.out) << c.in;
}

TEST(EdidNames, CharacterWidthDividesEveryHorizontalCount)
{
    // The counts are taken from the start of the line: active end, sync start, sync end and total.
    // The first case gives 1920, 2008, 2052 and 2200, and 2052 is divisible by 4 but not by 8.
    Timing t;
    t.clock = 100000;
    t.hActive = 1920;
    t.hFront = 88;
    t.hSync = 44;
    t.hBack = 148;
    EXPECT_EQ(lumenix::edid::characterWidth(t), 4u); // 2008 and 2052
    t.hFront = 48;
    t.hSync = 32;
    t.hBack = 80;
    // 1920, 1968, 2000 and 2080 are all multiples of 16 as well, yet 8 is expected: the width is
    // not taken any larger.
    EXPECT_EQ(lumenix::edid::characterWidth(t), 8u);
    t.hActive = 1366;
    // 1366 is 2 times 683, so nothing above 2 divides it, whatever the other counts are.
    EXPECT_EQ(lumenix::edid::characterWidth(t), 2u);
    t.hBorder = 1; // a blank start at 1367
    EXPECT_EQ(lumenix::edid::characterWidth(t), 1u);
}

// ---------------------------------------------------------------------------
// The command.

const std::string kLumenix = LUMENIX_BINARY_DIR "/lumenix";
const std::string kCli = kSource + "/tests/data/edid_cli";

// lumenix vdif from-edid, run in the samples' folder so that messages name
// the file as given; standard error goes to err.
lumenix_test::CommandResult fromEdid(const std::string &arguments, const std::string &err)
{
    // The braces make the redirection cover the whole group, and the shell needs the semicolon
    // before the closing one. Because of the cd, paths in the arguments and err must be absolute
    // unless they mean a sample. Arguments reach the shell unquoted, so they can carry options.
    return lumenix_test::runCommand("{ cd " + kSamples + " && " + kLumenix + " --pnp-ids " + kCli +
                                    "/pnp.ids vdif from-edid " + arguments + " 2>" + err + "; }");
}

TEST(EdidCommand, WritesTheDescriptionAndItsWarnings)
{
    lumenix_test::ScratchDir dir("lumenix_edid_cli_");
    const std::string err = (dir.path() / "err").string();
    struct Case {
        const char *edid, *golden, *errors;
    };
    const Case cases[] = {
        {"lh_Analog__Philips__PHL992C__1D05469F0BF1.bin", "crt.vda", nullptr},
        {"lh_Digital__Ancor_Communications__ACI27A1__AAF57C41EE5D.bin", "tv.vda", "tv.err"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edid);
        const lumenix_test::CommandResult r = fromEdid(c.edid, err);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, readText(kCli + "/" + c.golden));
        // Without an expected error file standard error has to be empty, so an unforeseen warning
        // fails the case.
        EXPECT_EQ(readText(err), c.errors ? readText(kCli + "/" + c.errors) : "");
        // The same into a file of its own, readable by everyone.
        const std::string out = (dir.path() / c.golden).string();
        // With -o the description goes to the file and standard output stays empty. The file must
        // equal what the first run printed.
        const lumenix_test::CommandResult o = fromEdid(std::string(c.edid) + " -o " + out, err);
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "");
        EXPECT_EQ(readText(out), readText(kCli + "/" + c.golden));
        EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
        // Reads the written file back with the dump command, to show that it is a description the
        // program accepts.
        const lumenix_test::CommandResult dumped = lumenix_test::runCommand(kLumenix + " vdif dump " + out);
        EXPECT_EQ(dumped.status, 0) << dumped.output;
    }
    // The manufacturer and model given win; without a list of PNP ids the
    // manufacturer is the bare id, and a FIFO is no list (nor a wait).
    const std::string fifo = (dir.path() / "fifo").string();
    // Nothing ever writes to this FIFO. A command that simply opened it for reading would block,
    // and the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &list : {std::string("/nonexistent"), fifo}) {
        SCOPED_TRACE(list);
        // The status of a pipeline is that of its last command, so only the output is compared.
        // The model F "20" comes out as F  20: each quote turns into a space, and the one at the
        // end is trimmed.
        const lumenix_test::CommandResult named =
            lumenix_test::runCommand("cd " + kSamples + " && " + kLumenix + " --pnp-ids " + list +
                                     " --model 'F \"20\"' vdif from-edid "
                                     "lh_Analog__Philips__PHL992C__1D05469F0BF1.bin 2>/dev/null | grep -E '^    "
                                     "(MANUFACTURER|MODELNUMBER)'");
        EXPECT_EQ(named.output, "    MANUFACTURER = \"PHL\";\n    MODELNUMBER = \"F  20\";\n");
    }

    // An id the list marks withdrawn names no maker: the bare id stands.
    for (const char *mark : {"DO NOT USE - PHL", "Do not use - PHL"}) {
        SCOPED_TRACE(mark);
        const std::string list = (dir.path() / "pnp.ids").string();
        // Rewritten for each spelling and closed at the end of the statement, before the command
        // reads it. The tab separates the id from the name.
        std::ofstream(list) << "ACI\tAncor Communications Inc\nPHL\t" << mark << "\n";
        // grep keeps the comment lines and the manufacturer line, and sed prints the first and the
        // last of those, so the opening comment and the manufacturer are both compared.
        const lumenix_test::CommandResult withdrawn = lumenix_test::runCommand(
            "cd " + kSamples + " && " + kLumenix + " --pnp-ids " + list +
            " vdif from-edid lh_Analog__Philips__PHL992C__1D05469F0BF1.bin 2>/dev/null | grep -E "
            "'^// |^    MANUFACTURER' | sed -n '1p;$p'");
        EXPECT_EQ(withdrawn.output, "// PHL 109S,19C,,JH: a monitor description made from its EDID.\n"
                                    "    MANUFACTURER = \"PHL\";\n");
    }
}

TEST(EdidCommand, RefusesNamingTheFaultAndWritesNothing)
{
    lumenix_test::ScratchDir dir("lumenix_edid_cli_");
    const std::string err = (dir.path() / "err").string();
    const std::string out = (dir.path() / "out.vda").string();
    // Text put there beforehand, to find out whether a refused import truncates or replaces the
    // output file.
    std::ofstream(out) << "the old file\n";
    const std::string broken = (dir.path() / "broken.bin").string();
    std::vector<uint8_t> e = readBytes(kCrt);
    // Raising one byte by 1 moves the sum from 0 to 0x01, the value that the message below has to
    // name. Wrapping from 255 to 0 would give the same sum.
    e[40] = uint8_t(e[40] + 1);
    std::ofstream(broken, std::ios::binary)
        .write(reinterpret_cast<const char *>(e.data()), std::streamsize(e.size()));

    lumenix_test::CommandResult r = fromEdid(broken + " -o " + out, err);
    EXPECT_EQ(r.status, 1);
    // The name is given back as passed, here an absolute path and further down a bare file name,
    // which works because the command runs in the samples' folder.
    EXPECT_EQ(readText(err),
              "lumenix: vdif: " + broken +
                  ": refused: bad base block checksum: its bytes sum to 0x01 modulo 256, not 0\n");
    EXPECT_EQ(readText(out), "the old file\n");

    // Why the timings of an EDID without a usable one were left out.
    r = fromEdid("lh_Digital__HP__HWP4218__F0B1657110F8.bin -o " + out, err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        readText(err),
        "lumenix: vdif: lh_Digital__HP__HWP4218__F0B1657110F8.bin: DTD 1 (1600x900): its horizontal sync ends "
        "60 pixels past its total; left out\n"
        "lumenix: vdif: lh_Digital__HP__HWP4218__F0B1657110F8.bin: DTD 2 (1440x900): its horizontal sync ends "
        "60 pixels past its total; left out\n"
        "lumenix: vdif: lh_Digital__HP__HWP4218__F0B1657110F8.bin: DTD 3 (1360x768): its horizontal sync ends "
        "40 pixels past its total; left out\n"
        "lumenix: vdif: lh_Digital__HP__HWP4218__F0B1657110F8.bin: refused: no usable timing\n");
    EXPECT_EQ(readText(out), "the old file\n");

    // A file that cannot be read is reported with the system's reason and ends with the same
    // status 1 as a refusal.
    r = fromEdid("/nonexistent.bin", err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readText(err), "lumenix: vdif: cannot read /nonexistent.bin: No such file or directory\n");
    // This sample imports without warnings, as the command test above shows, so the failure to
    // write is the one line on standard error.
    r = fromEdid("lh_Analog__Philips__PHL992C__1D05469F0BF1.bin -o /nonexistent/dir/out.vda", err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readText(err),
              "lumenix: vdif: cannot write /nonexistent/dir/out.vda: No such file or directory\n");
}

} // namespace
