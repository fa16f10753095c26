// Monitor descriptions: text descriptions converted into VDIF images, binary
// VDIF files checked and loaded, the established-timings cache, and the
// vdif author tools of the reference host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/config_private.h"
#include "config/vdif.h"
#include "config/vdif_walk.h"
#include "host/host.h"
#include "lumenix/services.h"

#include "run_command.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using lumenix_test::CommandResult;
using lumenix_test::runCommand;

// VDIFQuery hands back an image that the caller owns, and it is released with Xfree, so Image
// carries this deleter instead of the default delete. A unique_ptr skips its deleter for null, so
// a refused conversion can be held in an Image like any other result.
struct FreeImage {
    void operator()(VDIFHeader *image) const { Xfree(image); }
};
using Image = std::unique_ptr<VDIFHeader, FreeImage>;
using Bytes = std::vector<uint8_t>;

// Reads the image in place and checks nothing: the caller has to know that a block of type T
// stands at offset, counted in bytes from the start of the header. The pointer is good only as
// long as the Image it came from.
template <class T> const T *blockAt(const VDIFHeader *image, size_t offset)
{
    return reinterpret_cast<const T *>(reinterpret_cast<const uint8_t *>(image) + offset);
}

// String fields hold offsets relative to the string table, not to the image, so both offsets are
// added. In an image whose table starts at 520, offset 6 is the string at byte 526. The string
// must end in a NUL inside the image.
std::string stringAt(const VDIFHeader *image, uint32_t offset)
{
    return reinterpret_cast<const char *>(image) + image->offsetStringTable + offset;
}

// Takes the size from the image's own fileLength, so it fits only images that the converter or the
// loader has returned, where that field matches the allocation.
Bytes bytesOf(const VDIFHeader *image)
{
    const auto *p = reinterpret_cast<const uint8_t *>(image);
    return Bytes(p, p + image->fileLength);
}

// Copies instead of casting, so at needs no alignment, and the value comes out in host byte order,
// as the tests' struct reads do. The four bytes from at on must lie inside b.
uint32_t get32(const Bytes &b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The counterpart of get32, used to damage or repair one field by its byte offset. In the header,
// 4 is fileLength, 8 the checksum, 96 and 100 the count and offset of the limits blocks, 104 and
// 108 those of the options, and 112 the string table. It overwrites in place and does not grow b.
void put32(Bytes &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Makes bytes a binary VDIF file: the identifier and a matching checksum.
void seal(Bytes &b)
{
    std::memcpy(b.data(), "VDIF", 4);
    uint32_t sum = 0;
    // The sum begins behind the identifier, the length and the checksum, at 0, 4 and 8, so those
    // 12 bytes do not count towards it. A test that changes a later byte has to seal afterwards,
    // or the file is refused for its sum before its structure matters.
    for (size_t i = 12; i < b.size(); ++i)
        sum += b[i];
    put32(b, 8, sum);
}

// Three established timings; the name 640x480@60 is there twice, written
// in both cases, and the first one is the one found.
constexpr const char *kTimings = "// established timings for the tests\n"
                                 "[PREADJUSTED_TIMING]\n"
                                 "  PREADJUSTEDTIMINGNAME = \"640X480@60\";\n"
                                 "  HORPIXEL = 640; VERPIXEL = 480; PIXELCLOCK = 25.175;\n"
                                 "  HORTOTALTIME = 31.778; VERTOTALTIME = 16.683;\n"
                                 "[PREADJUSTED_TIMING]\n"
                                 "  PREADJUSTEDTIMINGNAME = \"800x600@60\";\n"
                                 "  HORPIXEL = 800; VERPIXEL = 600; PIXELCLOCK = 40.0;\n"
                                 "  SCANTYPE = INTERLACED;\n"
                                 "[PREADJUSTED_TIMING]\n"
                                 "  PREADJUSTEDTIMINGNAME = \"640x480@60\";\n"
                                 "  HORPIXEL = 1;\n";

// One limits block with two established and three preadjusted timings.
constexpr const char *kOneBlock = "[MONITOR_DESCRIPTION]\n"
                                  "  FILEREVISION = \"rev 2\"; MANUFACTURER = \"Acme\";\n"
                                  "  MODELNUMBER = \"M17\"; MINVDIFINDEX = \"1\";\n"
                                  "  VERSION = \"1.0\"; SERIALNUMBER = \"S1\";\n"
                                  "[OPERATIONAL_LIMITS]\n"
                                  "  MAXHORPIXEL = 1024; MAXVERPIXEL = 768;\n"
                                  "  [ESTABLISHED_TIMINGS] \"640x480@60\" \"800X600@60\";\n"
                                  "  [PREADJUSTED_TIMING]\n"
                                  "    PREADJUSTEDTIMINGNAME = \"first\"; HORPIXEL = 1024;\n"
                                  "  [PREADJUSTED_TIMING]\n"
                                  "    PREADJUSTEDTIMINGNAME = \"second\"; HORPIXEL = 1152;\n"
                                  "  [PREADJUSTED_TIMING]\n"
                                  "    HORPIXEL = 1280;\n";

// Gives each test a scratch directory as server home, with its own etc/Xtimings, and captures the
// log. The established-timings cache, the server home and VESAErrors are global to the process and
// outlive the fixture object, so they are reset on both sides of a test.
class VdifTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumenix::resetGlobals();
        // Without this a table read by an earlier test would still answer the lookups, and the
        // file written below would not be opened.
        vdifReleaseEstablishedTimings();
        // An empty scratch path would turn the paths below into relative ones and put etc/Xtimings
        // into the working directory, so the setup stops here.
        ASSERT_FALSE(home_.empty());
        fs::create_directories(home_ / "etc");
        lumenix::setServerHome(home_.string());
        writeTimings(kTimings);
        VESAErrors = 0;
    }
    void TearDown() override
    {
        // Drops the table along with the home it was read from, so that a test of another fixture
        // in the same process does not find these names.
        vdifReleaseEstablishedTimings();
        lumenix::resetGlobals();
        VESAErrors = 0;
    }

    // Replaces the whole file. A table that is already cached does not notice; a test that wants
    // the new text to count has to call vdifReleaseEstablishedTimings as well.
    void writeTimings(const std::string &text)
    {
        std::ofstream(home_ / "etc" / "Xtimings", std::ios::binary) << text;
    }
    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // can be read at once. With the default name each call overwrites the last description, and
    // reports of the reader carry the path of monitor.vda.
    std::string write(const std::string &text, const char *name = "monitor.vda")
    {
        std::string path = (home_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Writes with an explicit length, since an image is full of zero bytes that would end a C
    // string.
    std::string writeBytes(const Bytes &bytes, const char *name = "monitor.vdb")
    {
        std::string path = (home_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        return path;
    }
    // The path string lives until the end of the full expression, long enough for VDIFQuery to
    // read the file. The result is null when the description is refused; the reason, if there is
    // one, is then in log_.
    Image convert(const std::string &text) { return Image(VDIFQuery(write(text).c_str())); }

    // Must stay ahead of home_, which is a reference to the path inside it: members are
    // initialised in the order they are declared.
    lumenix_test::ScratchDir scratch_{"vdif_test."};
    const fs::path &home_ = scratch_.path();
    lumenix::LogCapture log_;
};

// ---------------------------------------------------------------- layout

TEST_F(VdifTest, OneLimitsBlockWithFiveTimings)
{
    Image image = convert(kOneBlock);
    ASSERT_TRUE(image) << log_.text();
    const VDIFHeader *h = image.get();
    // Converting text leaves the identifier and the checksum zero; they are filled in only for a
    // binary file, as seal does.
    EXPECT_EQ(std::memcmp(h->vdifId, "\0\0\0\0", 4), 0);
    EXPECT_EQ(h->checksum, 0u);
    EXPECT_EQ(h->numberOperationalLimits, 1u);
    // The header takes 116 bytes and the limits block follows at once. With 64 bytes of limits and
    // five timings of 68 the string table starts at 116 + 64 + 5 * 68 = 520, and the same 64 + 340
    // = 404 is the offset to the next block, even though none follows.
    EXPECT_EQ(h->offsetOperationalLimits, 116u);
    EXPECT_EQ(h->numberOptions, 0u);
    EXPECT_EQ(h->offsetOptions, 0u);
    EXPECT_EQ(h->offsetStringTable, 520u);

    const auto *limits = blockAt<VDIFLimits>(h, 116);
    EXPECT_EQ(limits->sectionLength, 64u);
    EXPECT_EQ(limits->sectionTag, 1u);
    EXPECT_EQ(limits->maxHorPixel, 1024);
    EXPECT_EQ(limits->numberPreadjustedTimings, 5u);
    EXPECT_EQ(limits->offsetNextLimits, 404u);

    // Header strings first, in their order, then the timing names in image
    // order; established names as the description writes them.
    EXPECT_EQ(h->fileRevision, 0u);
    // Offsets count the terminating NUL: "rev 2" takes 6 bytes, so the manufacturer starts at 6.
    EXPECT_EQ(h->manufacturer, std::strlen("rev 2") + 1);
    const char *strings[] = {"rev 2", "Acme", "M17", "1", "1.0", "S1"};
    const uint32_t offsets[] = {h->fileRevision, h->manufacturer, h->modelNumber,
                                h->minVdifIndex, h->version,      h->serialNumber};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stringAt(h, offsets[i]), strings[i]);

    // The timings in image order: the established ones first, in the order of their list, then the
    // preadjusted ones. The clock is kept in thousandths, so 25.175 reads 25175, and the scan type
    // 1 of the second one comes from INTERLACED in the established-timings file. The last timing
    // has no name and points at an empty string.
    struct Expected {
        const char *name;
        uint16_t horPixel;
        uint32_t pixelClock;
        uint8_t scanType;
    } expected[] = {{"640x480@60", 640, 25175, 0}, {"800X600@60", 800, 40000, 1},
                    {"first", 1024, 0, 0},         {"second", 1152, 0, 0},
                    {"", 1280, 0, 0}};
    // The first timing stands at 180, right behind the limits block; each step of 68 leads to the
    // next, the last being at 452.
    size_t at = 116 + 64;
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        const auto *t = blockAt<VDIFTiming>(h, at);
        EXPECT_EQ(t->sectionLength, 68u);
        EXPECT_EQ(t->sectionTag, 2u);
        EXPECT_EQ(stringAt(h, t->preadjustedTimingName), e.name);
        EXPECT_EQ(t->horPixel, e.horPixel);
        EXPECT_EQ(t->pixelClock, e.pixelClock);
        EXPECT_EQ(t->scanType, e.scanType);
        at += 68;
    }
    // Times are scaled by 1000 too: 31.778 becomes 31778. They can come only from etc/Xtimings,
    // because the description gives no more than the timing's name.
    EXPECT_EQ(blockAt<VDIFTiming>(h, 180)->horTotalTime, 31778u);
    EXPECT_EQ(blockAt<VDIFTiming>(h, 180)->verTotalTime, 16683u);

    // The image ends exactly at the last string.
    size_t end = 520;
    // Each string counts with its NUL, the empty name included, which makes 60 bytes here and a
    // file length of 580. Strings are not shared or padded, so an exact match also shows that
    // nothing is left over at the end.
    for (const char *s : {"rev 2", "Acme", "M17", "1", "1.0", "S1", "640x480@60", "800X600@60",
                          "first", "second", ""})
        end += std::strlen(s) + 1;
    EXPECT_EQ(h->fileLength, end);
    EXPECT_TRUE(vdif::valid(h, h->fileLength));
    EXPECT_EQ(log_.text(), "");
}

TEST_F(VdifTest, HeaderDefaultsVersionAndDates)
{
    Image image = convert("[MONITOR_DESCRIPTION]\n");
    ASSERT_TRUE(image);
    const VDIFHeader *h = image.get();
    // Without a version section both numbers read 65535, which keeps "not given" apart from a
    // version 0. Dates that are not given are plain zeros instead.
    EXPECT_EQ(h->vdifVersion, 65535);
    EXPECT_EQ(h->vdifRevision, 65535);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h->date[i], 0);
        EXPECT_EQ(h->dateManufactured[i], 0);
    }
    EXPECT_EQ(h->monitorType, 1);
    // Chromaticities and gammas are stored in thousandths, so 313 is 0.313 and 2220 is 2.22. These
    // are the defaults of a colour monitor; a monochrome one gets zeros for green.
    EXPECT_EQ(h->whitePointX, 313);
    EXPECT_EQ(h->whitePointY, 329);
    EXPECT_EQ(h->whitePointCapY, 1000);
    EXPECT_EQ(h->redChromaticityX, 628);
    EXPECT_EQ(h->redChromaticityY, 346);
    EXPECT_EQ(h->greenChromaticityX, 268);
    EXPECT_EQ(h->greenChromaticityY, 588);
    EXPECT_EQ(h->blueChromaticityX, 150);
    EXPECT_EQ(h->blueChromaticityY, 70);
    EXPECT_EQ(h->redGamma, 2220);
    EXPECT_EQ(h->greenGamma, 2220);
    EXPECT_EQ(h->blueGamma, 2220);
    EXPECT_EQ(h->numberOperationalLimits, 0u);
    EXPECT_EQ(h->offsetStringTable, 116u);
    // The six header strings are all empty but each still takes its NUL: 116 + 6 bytes in all,
    // with the serial number, the sixth, at offset 5.
    EXPECT_EQ(h->fileLength, 116u + 6);
    EXPECT_EQ(h->serialNumber, 5u);

    // Assigning frees the first image, so h dangles from here on and the checks below go through
    // image.
    image = convert("[MONITOR_DESCRIPTION]\n"
                    "  DATE = 3/15/1996; DATEMANUCATURED = \"12/01/95\";\n"
                    "[VERSION] 1.1;\n");
    ASSERT_TRUE(image);
    // "1.1" is split at the dot into version and revision. One date is written bare and the other
    // in quotes, and both forms have to be read.
    EXPECT_EQ(image->vdifVersion, 1);
    EXPECT_EQ(image->vdifRevision, 1);
    EXPECT_EQ(image->date[0], 3);
    EXPECT_EQ(image->date[1], 15);
    EXPECT_EQ(image->date[2], 1996);
    EXPECT_EQ(image->dateManufactured[0], 12);
    EXPECT_EQ(image->dateManufactured[1], 1);
    EXPECT_EQ(image->dateManufactured[2], 95);
}

// Every part of a date is decimal, leading zeros or not.
TEST_F(VdifTest, DatesAreDecimal)
{
    // Leading zeros are the point of the first rows. Read as C literals, 08 and 09 would stop at
    // the 0, and "010/007/0100" would give 8, 7 and 64 instead of 10, 7 and 100. In "65537/2/3"
    // the month is 65536 + 1, of which 1 fits the field. In "11-02-96" no "/" follows the 11, so
    // the day and the year stay 0.
    const struct {
        const char *value;
        uint16_t month, day, year;
    } cases[] = {
        {"\"08/15/96\"", 8, 15, 96},
        {"09/09/1999", 9, 9, 1999},
        {"\"010/007/0100\"", 10, 7, 100},
        {"\"0/0/0\"", 0, 0, 0},
        {"\"12/1\"", 12, 1, 0},     // a missing part stays 0
        {"\"0x0C/01/95\"", 0, 0, 0}, // no hexadecimal: the 0, then no "/"
        {"\"65537/2/3\"", 1, 2, 3},  // the low 16 bits
        {"\"11-02-96\"", 11, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Both date keys get the same value, so one description checks that they are read by the
        // same rules.
        Image image = convert(std::string("[MONITOR_DESCRIPTION]\n  DATE = ") + c.value +
                              "; DATEMANUCATURED = " + c.value + ";\n");
        ASSERT_TRUE(image) << log_.text();
        for (const uint16_t *date : {image->date, image->dateManufactured}) {
            EXPECT_EQ(date[0], c.month);
            EXPECT_EQ(date[1], c.day);
            EXPECT_EQ(date[2], c.year);
        }
    }
}

TEST_F(VdifTest, ColourAndMonochromeKeys)
{
    // Holds the colour keys and the monochrome keys side by side, with different values, so that
    // each monitor type has to pick its own and ignore the others. A field filled from the wrong
    // set shows at once: the red decay is 1500 from REDPHOSPHORDECAY but 7000 from PHOSPHOR1DECAY.
    const std::string keys = "  CRTSIZE = 17; WHITEPOINTX = 0.3;\n"
                             "  BORDERRED = 1; BORDERGREEN = 2; BORDERBLUE = 3; BORDER = 9;\n"
                             "  REDPHOSPHORDECAY = 1.5; GREENPHOSPHORDECAY = 2.5;\n"
                             "  BLUEPHOSPHORDECAY = 3.5; PHOSPHOR1DECAY = 7.0;\n"
                             "  PHOSPHOR2DECAY = 8.0; PHOSPHOR3DECAY = 9.0;\n"
                             "  REDCHROMATICITYX = 0.640; PHOSP1CHROMATICITYX = 0.281;\n"
                             "  BLUECHROMATICITYY = 0.060; PHOSP3CHROMATICITYY = 0.111;\n"
                             "  REDGAMMA = 2.5; GREENGAMMA = 2.4; BLUEGAMMA = 2.3; GAMMA = 1.8;\n";
    Image colour = convert("[MONITOR_DESCRIPTION]\n  MONITORTYPE = colour;\n" + keys);
    ASSERT_TRUE(colour);
    const VDIFHeader *c = colour.get();
    EXPECT_EQ(c->monitorType, 1);
    EXPECT_EQ(c->crtSize, 17);
    // CRTSIZE and WHITEPOINTX belong to both types, so the monochrome image below has the same
    // values.
    EXPECT_EQ(c->whitePointX, 300);
    EXPECT_EQ(c->borderRed, 1);
    EXPECT_EQ(c->borderGreen, 2);
    EXPECT_EQ(c->borderBlue, 3);
    EXPECT_EQ(c->redPhosphorDecay, 1500u);
    EXPECT_EQ(c->greenPhosphorDecay, 2500u);
    EXPECT_EQ(c->bluePhosphorDecay, 3500u);
    EXPECT_EQ(c->redChromaticityX, 640);
    EXPECT_EQ(c->greenChromaticityX, 268); // default
    EXPECT_EQ(c->blueChromaticityY, 60);
    EXPECT_EQ(c->redGamma, 2500);
    EXPECT_EQ(c->greenGamma, 2400);
    EXPECT_EQ(c->blueGamma, 2300);

    Image mono = convert("[MONITOR_DESCRIPTION]\n  MONITORTYPE = MONOCHROME;\n" + keys);
    ASSERT_TRUE(mono);
    const VDIFHeader *m = mono.get();
    EXPECT_EQ(m->monitorType, 0);
    EXPECT_EQ(m->crtSize, 17);
    EXPECT_EQ(m->whitePointX, 300);
    // A monochrome monitor keeps its single border in the red field and leaves green and blue at
    // 0. GAMMA goes the same way, while the three phosphor decays fill all three fields.
    EXPECT_EQ(m->borderRed, 9);
    EXPECT_EQ(m->borderGreen, 0);
    EXPECT_EQ(m->borderBlue, 0);
    EXPECT_EQ(m->redPhosphorDecay, 7000u);
    EXPECT_EQ(m->greenPhosphorDecay, 8000u);
    EXPECT_EQ(m->bluePhosphorDecay, 9000u);
    EXPECT_EQ(m->redChromaticityX, 281);
    EXPECT_EQ(m->greenChromaticityX, 0); // monochrome defaults are 0
    EXPECT_EQ(m->blueChromaticityY, 111);
    EXPECT_EQ(m->redGamma, 1800);
    EXPECT_EQ(m->greenGamma, 0);
    EXPECT_EQ(m->blueGamma, 0);

    // An unknown monitor type is reported, reads as colour and fails the
    // conversion like every reader error.
    EXPECT_EQ(convert("[MONITOR_DESCRIPTION]\n  MONITORTYPE = GREEN;\n"), nullptr);
    EXPECT_NE(log_.text().find(":2] Invalid value\n"), std::string::npos) << log_.text();
}

TEST_F(VdifTest, LimitsAndTimingKeys)
{
    Image image = convert("[MONITOR_DESCRIPTION]\n"
                          "[OPERATIONAL_LIMITS]\n"
                          "[OPERATIONAL_LIMITS]\n"
                          "  MAXHORPIXEL = 1600; MAXVERPIXEL = 1200; MAXHORADDRLENGTH = 320;\n"
                          "  MAXVERADDRHEIGHT = 240; VIDEOTYPE = ECL; SYNCTYPE = ANALOG;\n"
                          "  SYNCCONFIGURATION = G; TERMINATIONRESISTANCE = 50;\n"
                          "  WHITELEVEL = 1.0; BLACKLEVEL = 0.3; BLANKLEVEL = 0.2;\n"
                          "  SYNCLEVEL = 0.1; MAXPIXELCLOCK = 135.0; MINHORFREQUENCY = 30;\n"
                          "  MAXHORFREQUENCY = 82.5; MINVERFREQUENCY = 50;\n"
                          "  MAXVERFREQUENCY = 120; MINHORRETRACE = 2.5; MINVERRETRACE = 0.5;\n"
                          "  [PREADJUSTED_TIMING]\n"
                          "    HORPIXEL = 1024; VERPIXEL = 768; HORADDRLENGTH = 300;\n"
                          "    VERADDRHEIGHT = 225; PIXELWIDTHRATIO = 16; PIXELHEIGHTRATIO = 9;\n"
                          "    SCANTYPE = OTHER; HORSYNCPOLARITY = POSITIVE;\n"
                          "    VERSYNCPOLARITY = POSITIVE; CHARACTERWIDTH = 16;\n"
                          "    PIXELCLOCK = 65.0; HORFREQUENCY = 48.363; VERFREQUENCY = 60.004;\n"
                          "    HORTOTALTIME = 20.677; VERTOTALTIME = 16.666;\n"
                          "    HORADDRTIME = 15.754; HORBLANKSTART = 15.754;\n"
                          "    HORBLANKTIME = 4.923; HORSYNCSTART = 16.123;\n"
                          "    HORSYNCTIME = 2.092; VERADDRTIME = 15.880;\n"
                          "    VERBLANKSTART = 15.880; VERBLANKTIME = 0.786;\n"
                          "    VERSYNCSTART = 15.942; VERSYNCTIME = 0.124;\n"
                          "  [PREADJUSTED_TIMING]\n");
    ASSERT_TRUE(image) << log_.text();
    const VDIFHeader *h = image.get();
    ASSERT_EQ(h->numberOperationalLimits, 2u);

    // Defaults of a limits block with nothing in it; it gets no timings.
    const auto *d = blockAt<VDIFLimits>(h, 116);
    EXPECT_EQ(d->videoType, 1);
    EXPECT_EQ(d->syncType, 0);
    EXPECT_EQ(d->syncConfiguration, 0);
    EXPECT_EQ(d->terminationResistance, 75);
    // Voltages are in thousandths like the other fractions: 714 stands for 0.714.
    EXPECT_EQ(d->whiteLevel, 714);
    EXPECT_EQ(d->blackLevel, 54);
    EXPECT_EQ(d->blankLevel, 0);
    EXPECT_EQ(d->maxPixelClock, 0u);
    EXPECT_EQ(d->numberPreadjustedTimings, 0u);
    EXPECT_EQ(d->offsetNextLimits, 64u);

    const auto *l = blockAt<VDIFLimits>(h, 180);
    EXPECT_EQ(l->maxHorPixel, 1600);
    EXPECT_EQ(l->maxVerPixel, 1200);
    EXPECT_EQ(l->maxHorAddrLength, 320);
    EXPECT_EQ(l->maxVerAddrHeight, 240);
    // Words become small numbers. Each value chosen differs from the default checked above, so a
    // key that is ignored cannot pass: ECL gives 2 where the default is 1, ANALOG 1 and G 3 where
    // it is 0.
    EXPECT_EQ(l->videoType, 2);
    EXPECT_EQ(l->syncType, 1);
    EXPECT_EQ(l->syncConfiguration, 3);
    EXPECT_EQ(l->terminationResistance, 50);
    EXPECT_EQ(l->whiteLevel, 1000);
    EXPECT_EQ(l->blackLevel, 300);
    EXPECT_EQ(l->blankLevel, 200);
    EXPECT_EQ(l->syncLevel, 100);
    EXPECT_EQ(l->maxPixelClock, 135000u);
    // MINHORFREQUENCY is written as a whole number and is scaled all the same: 30 reads 30000,
    // just as 82.5 reads 82500. Sizes and pixel counts, such as 320 and 1600 above, are stored as
    // written.
    EXPECT_EQ(l->minHorFrequency, 30000u);
    EXPECT_EQ(l->maxHorFrequency, 82500u);
    EXPECT_EQ(l->minVerFrequency, 50000u);
    EXPECT_EQ(l->maxVerFrequency, 120000u);
    EXPECT_EQ(l->minHorRetrace, 2500);
    EXPECT_EQ(l->minVerRetrace, 500);
    EXPECT_EQ(l->numberPreadjustedTimings, 2u);
    EXPECT_EQ(l->offsetNextLimits, 64u + 2 * 68);

    // Every field has its own key, but some pairs share a value in the description, such as
    // HORADDRTIME and HORBLANKSTART with 15.754.
    const auto *t = blockAt<VDIFTiming>(h, 244);
    EXPECT_EQ(t->horPixel, 1024);
    EXPECT_EQ(t->verPixel, 768);
    EXPECT_EQ(t->horAddrLength, 300);
    EXPECT_EQ(t->verAddrHeight, 225);
    EXPECT_EQ(t->pixelWidthRatio, 16);
    EXPECT_EQ(t->pixelHeightRatio, 9);
    EXPECT_EQ(t->scanType, 2);
    EXPECT_EQ(t->horSyncPolarity, 1);
    EXPECT_EQ(t->verSyncPolarity, 1);
    EXPECT_EQ(t->characterWidth, 16);
    EXPECT_EQ(t->pixelClock, 65000u);
    EXPECT_EQ(t->horFrequency, 48363u);
    EXPECT_EQ(t->verFrequency, 60004u);
    EXPECT_EQ(t->horTotalTime, 20677u);
    EXPECT_EQ(t->verTotalTime, 16666u);
    EXPECT_EQ(t->horAddrTime, 15754);
    EXPECT_EQ(t->horBlankStart, 15754);
    EXPECT_EQ(t->horBlankTime, 4923);
    EXPECT_EQ(t->horSyncStart, 16123);
    EXPECT_EQ(t->horSyncTime, 2092);
    EXPECT_EQ(t->verAddrTime, 15880);
    EXPECT_EQ(t->verBlankStart, 15880);
    EXPECT_EQ(t->verBlankTime, 786);
    EXPECT_EQ(t->verSyncStart, 15942);
    EXPECT_EQ(t->verSyncTime, 124);

    // Timing defaults.
    const auto *e = blockAt<VDIFTiming>(h, 312);
    EXPECT_EQ(e->pixelWidthRatio, 4);
    EXPECT_EQ(e->pixelHeightRatio, 3);
    EXPECT_EQ(e->scanType, 0);
    EXPECT_EQ(e->horSyncPolarity, 0);
    EXPECT_EQ(e->characterWidth, 8);
    EXPECT_EQ(e->pixelClock, 0u);
    EXPECT_TRUE(vdif::valid(h, h->fileLength));
}

TEST_F(VdifTest, EachLimitsBlockTakesOnlyItsOwnTimings)
{
    Image image = convert("[MONITOR_DESCRIPTION]\n"
                          "[OPERATIONAL_LIMITS]\n"
                          "  MAXHORPIXEL = 1;\n"
                          "[OPERATIONAL_LIMITS]\n"
                          "  MAXHORPIXEL = 2;\n"
                          "  [ESTABLISHED_TIMINGS] \"800x600@60\";\n"
                          "  [PREADJUSTED_TIMING] PREADJUSTEDTIMINGNAME = \"a\"; HORPIXEL = 10;\n"
                          "[OPERATIONAL_LIMITS]\n"
                          "  MAXHORPIXEL = 3;\n"
                          "  [PREADJUSTED_TIMING] PREADJUSTEDTIMINGNAME = \"b\"; HORPIXEL = 20;\n"
                          "  [PREADJUSTED_TIMING] PREADJUSTEDTIMINGNAME = \"c\"; HORPIXEL = 30;\n");
    ASSERT_TRUE(image) << log_.text();
    const VDIFHeader *h = image.get();
    ASSERT_EQ(h->numberOperationalLimits, 3u);
    // Three limits blocks and four timings: 116 + 192 + 272 = 580. The established timing of the
    // second block counts like a written one.
    EXPECT_EQ(h->offsetStringTable, 116u + 3 * 64 + 4 * 68);
    // The horizontal size identifies each timing: 800 is the established one, which comes before
    // the block's own 10, and 20 and 30 belong to the third block.
    struct Expected {
        uint16_t maxHorPixel;
        std::vector<uint16_t> horPixels;
    } expected[] = {{1, {}}, {2, {800, 10}}, {3, {20, 30}}};
    size_t at = h->offsetOperationalLimits;
    for (const Expected &e : expected) {
        const auto *l = blockAt<VDIFLimits>(h, at);
        EXPECT_EQ(l->maxHorPixel, e.maxHorPixel);
        // Stops the test on a wrong count, because the loop below would otherwise read some other
        // block as a timing.
        ASSERT_EQ(l->numberPreadjustedTimings, e.horPixels.size());
        for (size_t i = 0; i < e.horPixels.size(); ++i)
            EXPECT_EQ(blockAt<VDIFTiming>(h, at + 64 + 68 * i)->horPixel, e.horPixels[i]);
        // Follows the offsets stored in the image instead of computing them: 116, then 180, then
        // 180 + 64 + 2 * 68 = 380, and after the last block 580, where the strings begin.
        at += l->offsetNextLimits;
    }
    EXPECT_TRUE(vdif::valid(h, h->fileLength));
}

TEST_F(VdifTest, RefusedEstablishedListCountsAsNoTimings)
{
    std::string names = "[ESTABLISHED_TIMINGS]";
    // 257 names are more than the reader takes in one list. The list is then dropped as a whole
    // and without a report, although each name in it is known, and the conversion goes on.
    for (int i = 0; i < 257; ++i)
        names += " \"640x480@60\"";
    Image image = convert("[MONITOR_DESCRIPTION]\n[OPERATIONAL_LIMITS]\n" + names + ";\n" +
                          "[PREADJUSTED_TIMING] HORPIXEL = 5;\n");
    ASSERT_TRUE(image) << log_.text();
    const auto *l = blockAt<VDIFLimits>(image.get(), 116);
    EXPECT_EQ(l->numberPreadjustedTimings, 1u);
    EXPECT_EQ(blockAt<VDIFTiming>(image.get(), 180)->horPixel, 5);
    // Room is left for the one preadjusted timing only, so the dropped names are missing from the
    // size as well as from the count: 116 + 64 + 68 = 248.
    EXPECT_EQ(image->offsetStringTable, 116u + 64 + 68);
    EXPECT_EQ(log_.text(), "");
}

// ---------------------------------------------------------------- established timings

TEST_F(VdifTest, EstablishedNamesIgnoreCaseAndTakeTheFirst)
{
    const VDIFTiming *t = _VDIFGetEstablishedTiming("640x480@60");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->horPixel, 640); // not the later entry of the same name
    EXPECT_EQ(t->sectionLength, 68u);
    EXPECT_EQ(t->sectionTag, 2u);
    // A cached entry belongs to no image, so it has no string offset yet. An image that uses the
    // entry has its own copy of the timing, whose name points into that image's string table.
    EXPECT_EQ(t->preadjustedTimingName, 0u);
    // Compares the pointers: both spellings must find the same entry in the cache, not just equal
    // ones.
    EXPECT_EQ(_VDIFGetEstablishedTiming("800X600@60"), _VDIFGetEstablishedTiming("800x600@60"));
    EXPECT_EQ(_VDIFGetEstablishedTiming("1024x768@60"), nullptr);
    EXPECT_EQ(_VDIFGetEstablishedTiming(""), nullptr);
}

TEST_F(VdifTest, UnknownEstablishedTimingFailsTheConversion)
{
    EXPECT_EQ(convert("[MONITOR_DESCRIPTION]\n"
                      "[OPERATIONAL_LIMITS]\n"
                      "  [ESTABLISHED_TIMINGS]\n"
                      "    \"640x480@60\" \"1024x768@43i\";\n"
                      "  [PREADJUSTED_TIMING] HORPIXEL = 5;\n"),
              nullptr);
    // The name that write uses by default, since reports begin with the path of the description.
    std::string path = (home_ / "monitor.vda").string();
    EXPECT_EQ(log_.text(), "[" + path + ":4] Unknown established timing\n");

    // Without an established-timings file every name is unknown.
    log_.clear();
    // The conversion above has put the table into the cache. Unless that is released, the name
    // would still be found after the file is gone.
    vdifReleaseEstablishedTimings();
    fs::remove(home_ / "etc" / "Xtimings");
    EXPECT_EQ(convert("[MONITOR_DESCRIPTION]\n"
                      "[OPERATIONAL_LIMITS]\n"
                      "  [ESTABLISHED_TIMINGS] \"640x480@60\";\n"),
              nullptr);
    EXPECT_EQ(log_.text(), "[" + path + ":3] Unknown established timing\n");
}

TEST_F(VdifTest, EstablishedTimingsAreReadOnce)
{
    // A file that cannot be opened is tried again at the next lookup ...
    fs::remove(home_ / "etc" / "Xtimings");
    // The failed open must not be kept as an empty table, or the file written next would go
    // unnoticed.
    EXPECT_EQ(_VDIFGetEstablishedTiming("640x480@60"), nullptr);
    writeTimings(kTimings);
    ASSERT_NE(_VDIFGetEstablishedTiming("640x480@60"), nullptr);
    // ... but once read, the file is not read again.
    writeTimings("[PREADJUSTED_TIMING] PREADJUSTEDTIMINGNAME = \"new\";\n");
    // The new file is on disk but the old table still answers, so "new" is unknown and the next
    // lookup still finds 800x600@60.
    EXPECT_EQ(_VDIFGetEstablishedTiming("new"), nullptr);
    EXPECT_NE(_VDIFGetEstablishedTiming("800x600@60"), nullptr);
    // Releasing the cache makes the next lookup read the file.
    vdifReleaseEstablishedTimings();
    EXPECT_NE(_VDIFGetEstablishedTiming("new"), nullptr);
    EXPECT_EQ(_VDIFGetEstablishedTiming("800x600@60"), nullptr);
    // A file without timings counts as read as well.
    vdifReleaseEstablishedTimings();
    writeTimings("// nothing yet\n");
    // This lookup reads a file that opens but holds no entries. The table is now empty yet loaded,
    // which is why the full file written next is not picked up either.
    EXPECT_EQ(_VDIFGetEstablishedTiming("640x480@60"), nullptr);
    writeTimings(kTimings);
    EXPECT_EQ(_VDIFGetEstablishedTiming("640x480@60"), nullptr);
}

// Errors in etc/Xtimings are that file's: they are reported against it once,
// the entries they concern are left out, and the monitor whose conversion
// happened to read the file first is not refused for them.
TEST_F(VdifTest, ErrorsInTheEstablishedTimingsFileAreThatFilesOwn)
{
    writeTimings("[PREADJUSTED_TIMING]\n"
                 "  PREADJUSTEDTIMINGNAME = \"good\"; HORPIXEL = 640;\n"
                 "[PREADJUSTED_TIMING]\n"
                 "  PREADJUSTEDTIMINGNAME = \"shifted\"; HORPIXEL = 800\n"
                 "  VERPIXEL = 600;\n"
                 "[PREADJUSTED_TIMING]\n"
                 "  PREADJUSTEDTIMINGNAME = \"badvalue\"; PIXELCLOCK = fast;\n"
                 "[PREADJUSTED_TIMING]\n"
                 "  PREADJUSTEDTIMINGNAME = \"late\"; HORPIXEL = 1024;\n"
                 // An illegal byte ends the search for further entries too.
                 "[PREADJUSTED_TIMING]\n"
                 "  PREADJUSTEDTIMINGNAME = \"badbyte\"; HORPIXEL = 720;\n"
                 "  # VERPIXEL = 400;\n"
                 "[PREADJUSTED_TIMING]\n"
                 "  PREADJUSTEDTIMINGNAME = \"hidden\";\n");
    // The start of every report against this file, up to the line number that the checks below
    // add.
    const std::string timings = "[" + (home_ / "etc" / "Xtimings").string() + ":";
    auto monitor = [](const char *names) {
        return std::string("[MONITOR_DESCRIPTION]\n[OPERATIONAL_LIMITS]\n"
                           "  [ESTABLISHED_TIMINGS] ") +
               names + ";\n";
    };

    Image image = convert(monitor("\"good\" \"late\""));
    // The first conversion is the one that reads the timings file, so all its errors turn up
    // during this call, and still an image has to come back.
    ASSERT_TRUE(image) << log_.text();
    const auto *limits = blockAt<VDIFLimits>(image.get(), 116);
    EXPECT_EQ(limits->numberPreadjustedTimings, 2u);
    EXPECT_EQ(blockAt<VDIFTiming>(image.get(), 180)->horPixel, 640);
    EXPECT_EQ(blockAt<VDIFTiming>(image.get(), 248)->horPixel, 1024);
    // Every report names the established-timings file; each bad entry got one.
    const std::string log = log_.text();
    EXPECT_NE(log.find(timings + "4] ';' expected after HORPIXEL\n"), std::string::npos) << log;
    EXPECT_NE(log.find(timings + "7] Invalid value\n"), std::string::npos) << log;
    // 35 is the character code of '#'.
    EXPECT_NE(log.find(timings + "12] illegal character 35\n"), std::string::npos) << log;
    // Moves from line start to line start and compares only the prefix there. A report against
    // monitor.vda would fail, and that would mean the error was charged to the monitor.
    for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1)
        EXPECT_EQ(log.compare(at, timings.size(), timings), 0) << log.substr(at);
    // They still count as reports of the reader.
    EXPECT_GT(VESAErrors, 0);

    // Read once: the next conversions neither read nor report it again.
    log_.clear();
    // The names are swapped against the first conversion, so the lookup has to go by name and not
    // by position.
    EXPECT_TRUE(convert(monitor("\"late\" \"good\"")));
    EXPECT_EQ(log_.text(), "");
    EXPECT_EQ(_VDIFGetEstablishedTiming("good")->horPixel, 640);

    // The bad entries are not in the table, so naming one fails as any
    // unknown name does.
    for (const char *name : {"shifted", "badvalue", "badbyte", "hidden"}) {
        SCOPED_TRACE(name);
        log_.clear();
        EXPECT_EQ(_VDIFGetEstablishedTiming(name), nullptr);
        // "good" comes first to show that a single unknown name is enough to refuse the list. The
        // built string lives until the end of the statement, so the pointer from c_str() holds
        // throughout convert.
        EXPECT_EQ(convert(monitor((std::string("\"good\" \"") + name + "\"").c_str())), nullptr);
        EXPECT_EQ(log_.text(),
                  "[" + (home_ / "monitor.vda").string() + ":3] Unknown established timing\n");
    }
}

// ---------------------------------------------------------------- gamma table

std::string gammaText(const char *type, const std::string &entries, int values)
{
    std::string text = std::string("[MONITOR_DESCRIPTION]\n  MONITORTYPE = ") + type + ";\n" +
                       "[OPERATIONAL_LIMITS]\n  [PREADJUSTED_TIMING] HORPIXEL = 5;\n" +
                       "[GAMMA_TABLE_ENTRIES] " + entries + ";\n";
    if (values >= 0) {
        text += "  [GAMMA_TABLE]\n   ";
        for (int i = 0; i < values; ++i)
            text += " " + std::to_string(i % 1024);
        text += ";\n";
    }
    return text;
}

TEST_F(VdifTest, GammaTableHoldsExactlyItsEntries)
{
    // A colour monitor needs three values per entry and a monochrome one needs one, so 256 entries
    // take 768 or 256 values, and one more or one less is refused. "0x10" is 16 entries, hence 48
    // values. Zero entries give a block with no values that still counts as an option.
    struct Case {
        const char *type;
        const char *entries;
        int values;
        int stored; // values in the block; -1 when the conversion fails
        // Follows directly on the path in the log. Messages that start with ":7]" carry a line
        // number, while those that start with "]" concern the section as a whole and have none.
        const char *message;
    } cases[] = {
        {"COLOR", "256", 768, 768, ""},
        {"COLOR", "256", 767, -1, ":7] Bad GammaTable\n"},
        {"COLOR", "256", 769, -1, ":7] Bad GammaTable\n"},
        {"MONOCHROME", "256", 256, 256, ""},
        {"MONOCHROME", "256", 768, -1, ":7] Bad GammaTable\n"},
        {"COLOR", "0x10", 48, 48, ""},
        {"COLOR", "0", 0, 0, ""},
        {"COLOR", "256", -1, -1, "] GammaTable missing\n"},
        {"COLOR", "many", 3, -1, "] Bad GammaTableEntries\n"},
    };
    const std::string path = (home_ / "monitor.vda").string();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.entries + " " + std::to_string(c.values));
        log_.clear();
        Image image = convert(gammaText(c.type, c.entries, c.values));
        if (c.stored < 0) {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(log_.text(), "[" + path + c.message);
            continue;
        }
        ASSERT_TRUE(image) << log_.text();
        const VDIFHeader *h = image.get();
        // The gamma block follows the single limits block and its single timing: 116 + 64 + 68 =
        // 248.
        const size_t at = 116 + 64 + 68;
        EXPECT_EQ(h->numberOptions, 1u);
        EXPECT_EQ(h->offsetOptions, at);
        const auto *g = blockAt<VDIFGamma>(h, at);
        EXPECT_EQ(g->sectionTag, 3u);
        // 12 bytes come before the values and each value takes 2, so 768 values make a block of
        // 1548 bytes.
        EXPECT_EQ(g->sectionLength, 12u + 2 * c.stored);
        // Base 0 lets strtol read "0x10" as 16, the way the description's reader does.
        EXPECT_EQ(g->gammaTableEntries, std::strtol(c.entries, nullptr, 0));
        for (int i = 0; i < c.stored; ++i)
            ASSERT_EQ(g->gammaTable[i], i % 1024) << i;
        // The strings begin right behind the last value, with no padding in between.
        EXPECT_EQ(h->offsetStringTable, at + 12 + 2 * c.stored);
        EXPECT_TRUE(vdif::valid(h, h->fileLength));
    }
}

TEST_F(VdifTest, LargeGammaTablesAndStringsGetTheRoomTheyNeed)
{
    // 3 x 6000 values take 36000 bytes, more than the room set aside.
    Image image = convert(gammaText("COLOR", "6000", 18000));
    ASSERT_TRUE(image) << log_.text();
    const auto *g = blockAt<VDIFGamma>(image.get(), image->offsetOptions);
    EXPECT_EQ(g->sectionLength, 12u + 36000);
    for (int i = 0; i < 18000; ++i)
        ASSERT_EQ(g->gammaTable[i], i % 1024) << i;
    EXPECT_TRUE(vdif::valid(image.get(), image->fileLength));

    // Forty timing names of 1000 characters each.
    std::string text = "[MONITOR_DESCRIPTION]\n  MANUFACTURER = \"" + std::string(1000, 'm') +
                       "\";\n[OPERATIONAL_LIMITS]\n";
    // Each name is 999 equal letters and a digit. The letter repeats after 26 names and the digit
    // after 10, so no two of the forty are alike, and a name copied to the wrong place or cut
    // short is noticed.
    for (int i = 0; i < 40; ++i)
        text += "[PREADJUSTED_TIMING] PREADJUSTEDTIMINGNAME = \"" +
                std::string(999, static_cast<char>('A' + i % 26)) + std::to_string(i % 10) +
                "\"; HORPIXEL = " + std::to_string(i) + ";\n";
    image = convert(text);
    ASSERT_TRUE(image) << log_.text();
    const VDIFHeader *h = image.get();
    EXPECT_EQ(stringAt(h, h->manufacturer), std::string(1000, 'm'));
    for (int i = 0; i < 40; ++i) {
        const auto *t = blockAt<VDIFTiming>(h, 116 + 64 + 68 * i);
        EXPECT_EQ(t->horPixel, i);
        EXPECT_EQ(stringAt(h, t->preadjustedTimingName),
                  std::string(999, static_cast<char>('A' + i % 26)) + std::to_string(i % 10));
    }
    // The 5 is for the header strings that were not given, one NUL each. The manufacturer and the
    // forty names take 1000 characters and a NUL: 116 + 64 + 2720 + 5 + 1001 + 40040 = 43946
    // bytes.
    EXPECT_EQ(h->fileLength, 116u + 64 + 40 * 68 + 5 + 1001 + 40 * 1001);
    EXPECT_TRUE(vdif::valid(h, h->fileLength));
}

// ---------------------------------------------------------------- text failures

TEST_F(VdifTest, TextFailures)
{
    // These three fail without a message: a text with no monitor description, a file that does not
    // exist, and a null name. The caller learns of them only through the null result.
    EXPECT_EQ(convert("[OPERATIONAL_LIMITS]\n  MAXHORPIXEL = 5;\n"), nullptr);
    EXPECT_EQ(VDIFQuery((home_ / "none.vda").c_str()), nullptr);
    EXPECT_EQ(VDIFQuery(nullptr), nullptr);
    EXPECT_EQ(log_.text(), "");

    // Any reader error fails the whole conversion, even after an earlier
    // error count from elsewhere was reset.
    VESAErrors = 7;
    Image ok = convert(kOneBlock);
    EXPECT_TRUE(ok);
    EXPECT_EQ(convert("[MONITOR_DESCRIPTION]\n"
                      "[OPERATIONAL_LIMITS]\n"
                      "  [PREADJUSTED_TIMING] PIXELCLOCK = fast;\n"),
              nullptr);
    EXPECT_EQ(log_.text(), "[" + (home_ / "monitor.vda").string() + ":3] Invalid value\n");
}

// A statement without its ";" hides the keys after it: the description is
// refused rather than loaded with the defaults in their place.
TEST_F(VdifTest, AStatementOutOfStepFailsTheConversion)
{
    const struct {
        const char *text;
        int line;
        const char *key;
    } cases[] = {
        {"[MONITOR_DESCRIPTION]\n"
         "  MANUFACTURER = \"Acme\"\n"
         "  MODELNUMBER = \"M17\";\n"
         "[OPERATIONAL_LIMITS]\n  [PREADJUSTED_TIMING] HORPIXEL = 5;\n",
         2, "MANUFACTURER"},
        {"[MONITOR_DESCRIPTION]\n"
         "[OPERATIONAL_LIMITS]\n"
         "  MAXHORPIXEL = 1024; MAXVERPIXEL = - 768;\n"
         "  MAXPIXELCLOCK = 75.0;\n"
         "  [PREADJUSTED_TIMING] HORPIXEL = 5;\n",
         3, "MAXVERPIXEL"},
        {"[MONITOR_DESCRIPTION]\n"
         "[OPERATIONAL_LIMITS]\n"
         "  [PREADJUSTED_TIMING]\n"
         "    PREADJUSTEDTIMINGNAME = \"t\"; HORPIXEL = 640\n"
         "    VERPIXEL = 480;\n",
         4, "HORPIXEL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        log_.clear();
        EXPECT_EQ(convert(c.text), nullptr);
        const std::string report = "[" + (home_ / "monitor.vda").string() + ":" +
                                   std::to_string(c.line) + "] ';' expected after " + c.key +
                                   "\n";
        // Searches instead of comparing the whole log, since the keys that follow the broken
        // statement may bring reports of their own.
        EXPECT_NE(log_.text().find(report), std::string::npos) << log_.text();
    }
}

// ---------------------------------------------------------------- binary files

class VdifBinaryTest : public VdifTest {
protected:
    void SetUp() override
    {
        // Comes first, as the conversion below needs the server home and the established timings
        // that it sets up.
        VdifTest::SetUp();
        // Two limits blocks, six timings, a gamma block and strings.
        Image image = convert(std::string(kOneBlock) +
                              "[OPERATIONAL_LIMITS]\n  [PREADJUSTED_TIMING] HORPIXEL = 7;\n"
                              "[GAMMA_TABLE_ENTRIES] 2;\n  [GAMMA_TABLE] 1 2 3 4 5 6;\n");
        ASSERT_TRUE(image) << log_.text();
        text_ = bytesOf(image.get());
        sealed_ = text_;
        seal(sealed_);
    }
    // Writes the bytes out and loads them through the same call as a text description; the
    // identifier at the front is what marks the file as binary. Null means that it was refused.
    Image load(const Bytes &bytes) { return Image(VDIFQuery(writeBytes(bytes).c_str())); }

    Bytes text_;   // the converted image
    Bytes sealed_; // the same as a binary file
};

TEST_F(VdifBinaryTest, SealedImageLoadsByteForByte)
{
    Image image = load(sealed_);
    ASSERT_TRUE(image);
    // The loader leaves the identifier and the checksum in the image, so a loaded image can be
    // told from a converted one by its first four bytes.
    EXPECT_EQ(bytesOf(image.get()), sealed_);
    EXPECT_EQ(image->fileLength, sealed_.size());
    EXPECT_EQ(log_.text(), "");
}

TEST_F(VdifBinaryTest, EveryChangedByteAfterTheChecksumIsRefused)
{
    // Starts at the first byte the checksum covers.
    for (size_t i = 12; i < sealed_.size(); ++i) {
        Bytes changed = sealed_;
        // Flipping the lowest bit moves the byte by exactly one up or down, so the sum is certain
        // to differ, whatever the byte was.
        changed[i] ^= 0x01;
        ASSERT_EQ(load(changed), nullptr) << "byte " << i;
    }
    Bytes wrongSum = sealed_;
    // The other way round: the data is intact and the stored sum is off by one.
    put32(wrongSum, 8, get32(wrongSum, 8) + 1);
    EXPECT_EQ(load(wrongSum), nullptr);
    EXPECT_EQ(log_.text(), "");
}

TEST_F(VdifBinaryTest, ShortFilesAreRefusedAndNotReadAsText)
{
    // Some are too short to hold a length or a checksum. The other two cut the sealed image, by
    // one byte and down to the bare header, and keep the original fileLength, which then promises
    // more than the file has.
    std::vector<Bytes> files = {
        Bytes{'V', 'D', 'I', 'F'},
        Bytes{'V', 'D', 'I', 'F', 0x80, 0x00},
        Bytes(sealed_.begin(), sealed_.end() - 1),
        Bytes(sealed_.begin(), sealed_.begin() + 116),
    };
    // "VDIF" followed by a text description is still a binary file.
    std::string text = "VDIF\n[MONITOR_DESCRIPTION]\n";
    files.emplace_back(text.begin(), text.end());
    for (const Bytes &b : files)
        EXPECT_EQ(load(b), nullptr) << b.size();
    // An empty log shows that none of them reached the text reader, and that a refused binary file
    // is not reported by the module.
    EXPECT_EQ(log_.text(), "");
}

TEST_F(VdifBinaryTest, ImagesWhoseBlocksLeaveThemAreRefused)
{
    // Constants known at compile time, so the lambdas can use them without a capture; strings and
    // gamma are read from the image and have to be captured.
    const size_t limits = 116;
    const size_t firstTiming = limits + 64;
    const size_t secondLimits = limits + 64 + 5 * 68;
    const size_t strings = get32(sealed_, 112);
    const size_t gamma = get32(sealed_, 108);
    // Each change breaks one rule. In "too many timings" the sixth would stand at 520, where the
    // second limits block is. In "next limits offset inconsistent" 64 + 4 * 68 = 336 falls short
    // of the block's 404 bytes. In "header string at the very end" the offset is one past the last
    // byte of the table, so not even a NUL is left to read.
    struct Case {
        const char *name;
        std::function<void(Bytes &)> change;
    } cases[] = {
        {"length shorter than a header", [](Bytes &b) { b.resize(100); put32(b, 4, 100); }},
        {"length below the header, file longer", [](Bytes &b) { put32(b, 4, 12); }},
        {"length short of the file's last block", [&](Bytes &b) { b.resize(secondLimits + 10); put32(b, 4, static_cast<uint32_t>(b.size())); }},
        {"string table beyond the end", [](Bytes &b) { put32(b, 112, static_cast<uint32_t>(b.size() + 1)); }},
        {"string table inside the header", [](Bytes &b) { put32(b, 112, 20); }},
        {"header string outside the table", [](Bytes &b) { put32(b, 36, 1u << 30); }},
        {"header string at the very end", [&](Bytes &b) { put32(b, 48, static_cast<uint32_t>(b.size() - strings)); }},
        {"last string not terminated", [](Bytes &b) { b.back() = 'x'; }},
        {"timing name outside the table", [&](Bytes &b) { put32(b, firstTiming + 8, 0xFFFFFFF0u); }},
        {"limits offset outside", [](Bytes &b) { put32(b, 100, 0x7FFFFFF0u); }},
        {"limits offset inside the header", [](Bytes &b) { put32(b, 100, 8); }},
        {"limits offset not aligned", [](Bytes &b) { put32(b, 100, 118); }},
        {"too many limits blocks", [](Bytes &b) { put32(b, 96, 0xFFFFFFFFu); }},
        {"limits block of the wrong tag", [](Bytes &b) { put32(b, limits + 4, 2); }},
        {"limits block shorter than its fields", [](Bytes &b) { put32(b, limits, 8); }},
        {"too many timings", [](Bytes &b) { put32(b, limits + 56, 6); }},
        {"huge timing count", [](Bytes &b) { put32(b, limits + 56, 0xFFFFFFFFu); }},
        {"next limits offset inconsistent", [](Bytes &b) { put32(b, limits + 60, 64 + 4 * 68); }},
        {"next limits offset 0 before the last block", [](Bytes &b) { put32(b, limits + 60, 0); }},
        {"last next limits offset inside its timings", [&](Bytes &b) { put32(b, secondLimits + 60, 64); }},
        {"timing of length 0", [](Bytes &b) { put32(b, firstTiming, 0); }},
        {"timing longer than the image", [](Bytes &b) { put32(b, firstTiming, 0x7FFFFFF0u); }},
        {"gamma block outside", [](Bytes &b) { put32(b, 108, static_cast<uint32_t>(b.size())); }},
        {"gamma entries beyond its length", [&](Bytes &b) { b[gamma + 8] = 200; }},
        {"gamma length beyond the image", [&](Bytes &b) { put32(b, gamma, 0x10000000u); }},
        {"options that do not exist", [](Bytes &b) { put32(b, 104, 3); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = sealed_;
        c.change(b);
        // Sealing comes after the change, so the sum matches and only the broken structure can be
        // the reason for the refusal.
        seal(b);
        EXPECT_EQ(load(b), nullptr);
        // The same bytes, exactly as large as they claim, to the checker.
        if (b.size() >= 8 && get32(b, 4) == b.size()) {
            // A vector may own more memory than its size, so the bytes are moved to an allocation
            // that ends with them, where a read past the end can be caught.
            auto exact = std::make_unique<uint8_t[]>(b.size());
            std::memcpy(exact.get(), b.data(), b.size());
            EXPECT_FALSE(vdif::valid(exact.get(), b.size()));
        }
    }
    EXPECT_EQ(log_.text(), "");
}

// What the walk can step over safely is accepted although a converted image
// never looks like it: no next offset on the last limits block, a gamma
// block padded to 4 bytes, room between limits blocks.
TEST_F(VdifBinaryTest, ImagesTheWalkHandlesAreAccepted)
{
    // A colour monitor with one gamma entry per colour: 18 bytes of block.
    Image padded = convert(std::string(kOneBlock) +
                           "[OPERATIONAL_LIMITS]\n  [PREADJUSTED_TIMING] HORPIXEL = 7;\n"
                           "[GAMMA_TABLE_ENTRIES] 1;\n  [GAMMA_TABLE] 11 12 13;\n");
    ASSERT_TRUE(padded) << log_.text();
    const Bytes gammaText = bytesOf(padded.get());
    const size_t gamma = get32(gammaText, 108);
    // 12 bytes and three values of 2. This is not a multiple of 4, which is what gives the padding
    // case something to pad.
    ASSERT_EQ(get32(gammaText, gamma), 18u);

    // Inserts n zero bytes at offset at, before the string table.
    auto insert = [](Bytes &b, size_t at, uint32_t n) {
        b.insert(b.begin() + at, n, 0);
        put32(b, 4, static_cast<uint32_t>(b.size()));
        // Moving the table is enough for the strings, since their offsets count from its start.
        // The offsets of the blocks are left alone, so this suits only room made behind the last
        // block.
        put32(b, 112, get32(b, 112) + n);
    };
    const size_t limits = 116;
    const size_t secondLimits = limits + 64 + 5 * 68;
    struct Case {
        const char *name;
        Bytes base;
        std::function<void(Bytes &)> change;
    } cases[] = {
        {"last limits block without a next offset", sealed_,
         [&](Bytes &b) { put32(b, secondLimits + 60, 0); }},
        {"gamma block padded to 4 bytes", gammaText,
         [&](Bytes &b) {
             // Two bytes behind the 18 bring the block to 20, and its sectionLength has to say so;
             // the number of entries still says how many values there are.
             insert(b, gamma + 18, 2);
             put32(b, gamma, 20);
         }},
        {"room between two limits blocks", sealed_,
         [&](Bytes &b) {
             // Makes 8 bytes of room at 520, in the middle of the image, so everything that points
             // past it moves along: the length, the gamma block, the strings, and the first
             // block's next offset, which goes from 404 to 412.
             b.insert(b.begin() + secondLimits, 8, 0);
             put32(b, 4, static_cast<uint32_t>(b.size()));
             put32(b, 108, get32(b, 108) + 8);
             put32(b, 112, get32(b, 112) + 8);
             put32(b, limits + 60, get32(b, limits + 60) + 8);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = c.base;
        c.change(b);
        seal(b);
        EXPECT_EQ(vdif::checkFile(b.data(), b.size()).text, std::string());
        Image image = load(b);
        ASSERT_TRUE(image);
        // The room and the padding are kept as they are in the file; loading does not tidy the
        // image.
        EXPECT_EQ(bytesOf(image.get()), b);
        // Every timing is still reached: six, the last one 7 pixels wide.
        vdif::Walk walk(image.get());
        std::vector<uint16_t> widths;
        // nextLimits moves on to the next block and nextTiming then yields the timings of that
        // block until they run out, so the inner loop has to finish before the outer one goes on.
        for (VDIFLimits l; walk.nextLimits(l);)
            for (VDIFTiming t; walk.nextTiming(t);)
                widths.push_back(t.horPixel);
        EXPECT_EQ(widths, (std::vector<uint16_t>{640, 800, 1024, 1152, 1280, 7}));
        // Both loops also end when the walk meets a fault, so only this check tells a complete
        // walk from one that was cut off.
        EXPECT_FALSE(walk.fault()) << walk.fault().text;
    }
    EXPECT_EQ(log_.text(), "");
}

// A refusal names the block and the field at fault.
TEST_F(VdifBinaryTest, RefusalsNameTheBlockAndTheField)
{
    const size_t limits = 116;
    const size_t firstTiming = limits + 64;
    const size_t secondLimits = limits + 64 + 5 * 68;
    const size_t gamma = get32(sealed_, 108);
    // The messages count blocks and timings from 1 and give offsets from the start of the image. A
    // count that is too high is found by what stands in the next place: a second timing of the
    // second block would be at 584 + 68 = 652, where the gamma block with tag 3 is. The length
    // 544630130 is the text "rev " read as a number, and three gamma entries need 12 + 9 * 2 = 30
    // bytes where the block has 24.
    struct Case {
        std::function<void(Bytes &)> change;
        std::string fault;
    } cases[] = {
        {[](Bytes &b) { put32(b, 4, 100); }, "header: fileLength 100 is shorter than a header (116 bytes)"},
        {[](Bytes &b) { put32(b, 4, static_cast<uint32_t>(b.size() + 4)); },
         "header: fileLength SIZE+4, but the file has SIZE bytes"},
        {[](Bytes &b) { put32(b, 112, 20); }, "header: offsetStringTable 20 lies inside the header"},
        {[](Bytes &b) { put32(b, 36, 1u << 30); },
         "header: modelNumber at string offset 1073741824 lies outside the image"},
        {[](Bytes &b) { put32(b, 100, 118); },
         "limits block 1 at offset 118: is not on a 4-byte boundary (placed by offsetOperationalLimits "
         "of the header; the image has SIZE bytes)"},
        {[](Bytes &b) { put32(b, limits + 4, 2); }, "limits block 1 at offset 116: sectionTag 2, not 1"},
        {[](Bytes &b) { put32(b, limits + 60, 64 + 4 * 68); },
         "limits block 1 at offset 116: offsetNextLimits 336 ends inside the block's timings (404 bytes)"},
        {[](Bytes &b) { put32(b, limits + 60, 0); },
         "limits block 1 at offset 116: offsetNextLimits 0, but limits block 2 follows"},
        // Where a sixth timing would be stands the second limits block.
        {[](Bytes &b) { put32(b, limits + 56, 0xFFFFFFFFu); },
         "timing 6 of limits block 1 at offset 520: sectionTag 1, not 2"},
        {[&](Bytes &b) { put32(b, secondLimits + 56, 2); },
         "timing 2 of limits block 2 at offset 652: sectionTag 3, not 2"},
        // The strings after the gamma block read as a second option block.
        {[](Bytes &b) { put32(b, 104, 2); },
         "option block 2 at offset 676: sectionLength 544630130 runs past the end of the image (SIZE "
         "bytes)"},
        {[](Bytes &b) { put32(b, firstTiming + 68, 0); },
         "timing 2 of limits block 1 at offset 248: sectionLength 0 is shorter than the block (68 bytes)"},
        {[](Bytes &b) { put32(b, firstTiming + 8, 0xFFFFFFF0u); },
         "timing 1 of limits block 1 at offset 180: preadjustedTimingName at string offset 4294967280 "
         "lies outside the image"},
        {[&](Bytes &b) { put32(b, secondLimits, 0x7FFFFFF0u); },
         "limits block 2 at offset 520: sectionLength 2147483632 runs past the end of the image (SIZE "
         "bytes)"},
        {[&](Bytes &b) { b[gamma + 8] = 3; },
         "option block 1 at offset 652: sectionLength 24 cannot hold its 9 gamma values (30 bytes)"},
    };
    // The messages name the image's size as SIZE.
    auto sized = [&](std::string text) {
        const std::string size = std::to_string(sealed_.size());
        // "SIZE+4" has to be replaced first: "SIZE" is part of it, and the other order would leave
        // a "+4" behind the number.
        for (auto [from, to] : {std::pair{"SIZE+4", std::to_string(sealed_.size() + 4)}, {"SIZE", size}})
            for (size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, std::strlen(from), to);
        return text;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        Bytes b = sealed_;
        c.change(b);
        seal(b);
        EXPECT_EQ(vdif::checkFile(b.data(), b.size()).text, sized(c.fault));
    }
    Bytes b = sealed_;
    // Left unsealed on purpose, so that the sum no longer matches. Byte 200 lies in the first
    // timing, and flipping its lowest bit puts the two sums in the message one apart.
    b[200] ^= 1;
    EXPECT_EQ(vdif::checkFile(b.data(), b.size()).text,
              "header: checksum 0x" + [&] {
                  char hex[16];
                  std::snprintf(hex, sizeof hex, "%08x", get32(sealed_, 8));
                  return std::string(hex);
              }() + ", but the bytes after it sum to 0x" + [&] {
                  char hex[16];
                  // Summed over the changed bytes, while the first number is the one stored in the
                  // file.
                  std::snprintf(hex, sizeof hex, "%08x", vdif::checksum(b.data(), b.size()));
                  return std::string(hex);
              }());
}

// lumenix vdif dump says why the module refused a binary file; the module
// itself said nothing.
TEST_F(VdifBinaryTest, DumpSaysWhyABinaryFileIsRefused)
{
    Bytes b = sealed_;
    // Byte 120 is the tag of the first limits block; 2 is the tag of a timing.
    put32(b, 116 + 4, 2);
    seal(b);
    const std::string path = writeBytes(b, "refused.vdb");
    const CommandResult r = runCommand(LUMENIX_BINARY_DIR "/lumenix vdif dump " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "lumenix: vdif: " + path +
                            ": refused: limits block 1 at offset 116: sectionTag 2, not 1\n");
}

TEST_F(VdifBinaryTest, TruncatedImagesAreRefusedWithoutReadingPastThem)
{
    // Each prefix in a buffer of exactly its size, claiming that size, so any
    // read beyond it is caught by the address sanitizer.
    ASSERT_TRUE(vdif::valid(text_.data(), text_.size()));
    for (size_t size = 0; size < text_.size(); ++size) {
        // The empty prefix gets a buffer of one byte but is still passed on with the length 0.
        auto prefix = std::make_unique<uint8_t[]>(size ? size : 1);
        std::memcpy(prefix.get(), text_.data(), size);
        // The length field takes bytes 4 to 7, so a shorter prefix has no room for it. Writing the
        // prefix's own size there keeps a mere mismatch of lengths from being the reason for the
        // refusal.
        if (size >= 8)
            std::memcpy(prefix.get() + 4, &size, 4);
        EXPECT_FALSE(vdif::valid(prefix.get(), size)) << size;
    }
    EXPECT_FALSE(vdif::valid(nullptr, 0));
}

TEST_F(VdifBinaryTest, CompiledDescriptionLoadsAsTheSameImage)
{
    const std::string in = write(std::string(kOneBlock) +
                                     "[GAMMA_TABLE_ENTRIES] 3;\n [GAMMA_TABLE] 1 2 3 4 5 6 7 8 9;\n",
                                 "in.vda");
    const std::string out = (home_ / "out.vdb").string();
    // The tool runs in a process of its own and does not see setServerHome. It needs --home to
    // find the etc/Xtimings that the description's established names refer to.
    const CommandResult compiled = runCommand(LUMENIX_BINARY_DIR "/lumenix --home " +
                                              home_.string() + " vdif compile " + in + " " + out);
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    EXPECT_EQ(compiled.output, "");

    Image text(VDIFQuery(in.c_str()));
    Image binary(VDIFQuery(out.c_str()));
    ASSERT_TRUE(text);
    ASSERT_TRUE(binary);
    std::ifstream file(out, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    Bytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytesOf(binary.get()), written);
    EXPECT_EQ(std::memcmp(binary->vdifId, "VDIF", 4), 0);

    // Apart from the identifier and the checksum, the same image.
    Bytes a = bytesOf(text.get()), b = bytesOf(binary.get());
    ASSERT_EQ(a.size(), b.size());
    // The text image has zeros in both places and the binary one has values, so they are blanked
    // in each before the comparison. The length between them is still compared.
    std::memset(a.data(), 0, 4);
    std::memset(b.data(), 0, 4);
    std::memset(a.data() + 8, 0, 4);
    std::memset(b.data() + 8, 0, 4);
    EXPECT_EQ(a, b);
}

TEST_F(VdifBinaryTest, CompileFailsOnABadDescription)
{
    const std::string in = write("[MONITOR_DESCRIPTION]\n  MONITORTYPE = PLAID;\n", "bad.vda");
    CommandResult r = runCommand(LUMENIX_BINARY_DIR "/lumenix --home " + home_.string() +
                                 " vdif compile " + in + " " + (home_ / "bad.vdb").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("[" + in + ":2] Invalid value"), std::string::npos) << r.output;
    // The output must not exist at all, not even empty, after a description that was refused.
    EXPECT_FALSE(fs::exists(home_ / "bad.vdb"));

    r = runCommand(LUMENIX_BINARY_DIR "/lumenix vdif dump " + in);
    EXPECT_EQ(r.status, 1) << r.output;
}

// A write that fails leaves what stood at the target and no scratch file.
TEST_F(VdifBinaryTest, CompileThatCannotWriteLeavesNothingBehind)
{
    const fs::path target = home_ / "taken.vdb";
    // A directory with a file in it cannot be replaced by a file, so the write fails whatever
    // rights the test runs with.
    fs::create_directory(target);
    std::ofstream(target / "keep") << "kept";
    const CommandResult r = runCommand(LUMENIX_BINARY_DIR "/lumenix vdif compile " LUMENIX_SOURCE_DIR
                                       "/share/monitors/ibm/vga.vda " + target.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot write " + target.string()), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(target / "keep"));
    // Looks for names that continue behind "taken.vdb." with the dot, as a scratch file beside the
    // target would; the directory taken.vdb itself does not match.
    for (const auto &entry : fs::directory_iterator(home_))
        EXPECT_EQ(entry.path().filename().string().find("taken.vdb."), std::string::npos)
            << entry.path();
}

// ---------------------------------------------------------------- bundled monitor

TEST_F(VdifTest, BundledVgaMonitor)
{
    vdifReleaseEstablishedTimings();
    // Points the home at the source tree's share directory, so the names in the bundled
    // description are looked up in the table shipped with it and not in the fixture's three
    // entries.
    lumenix::setServerHome(LUMENIX_SOURCE_DIR "/share");
    Image image(VDIFQuery(LUMENIX_SOURCE_DIR "/share/monitors/ibm/vga.vda"));
    ASSERT_TRUE(image) << log_.text();
    const VDIFHeader *h = image.get();
    EXPECT_TRUE(vdif::valid(h, h->fileLength));
    EXPECT_EQ(stringAt(h, h->manufacturer), "IBM");
    ASSERT_EQ(h->numberOperationalLimits, 1u);
    const auto *l = blockAt<VDIFLimits>(h, h->offsetOperationalLimits);
    struct Mode {
        uint16_t width, height;
        uint32_t clock;
        // Whole line and whole frame, blanking included, in pixels and in lines.
        long hTotal, vTotal;
    };
    // The VGA's own modes, each on the 31.469 kHz line of the monitor.
    const Mode modes[] = {{640, 480, 25175, 800, 525}, {720, 400, 28322, 900, 449},
                          {640, 400, 25175, 800, 449}, {640, 350, 25175, 800, 449},
                          {640, 200, 25175, 800, 449}, {320, 200, 12588, 400, 449}};
    ASSERT_EQ(l->numberPreadjustedTimings, std::size(modes));
    for (size_t i = 0; i < std::size(modes); ++i) {
        const auto *t = blockAt<VDIFTiming>(h, h->offsetOperationalLimits + 64 + 68 * i);
        SCOPED_TRACE(stringAt(h, t->preadjustedTimingName));
        EXPECT_EQ(t->horPixel, modes[i].width);
        EXPECT_EQ(t->verPixel, modes[i].height);
        EXPECT_EQ(t->pixelClock, modes[i].clock);
        // The clock is in kHz and the line time in nanoseconds, so pixel is the length of one
        // pixel in nanoseconds. At 25175 it is 39.72, and 31778 / 39.72 rounds to 800. The frame
        // time is in microseconds and is divided by the line time in the same unit: 16683 / 31.778
        // = 524.98, rounded to 525.
        long double pixel = 1000000.0L / t->pixelClock, line = t->horTotalTime / 1000.0L;
        EXPECT_EQ(static_cast<long>(t->horTotalTime / pixel + 0.5L), modes[i].hTotal);
        EXPECT_EQ(static_cast<long>(t->verTotalTime / line + 0.5L), modes[i].vTotal);
        EXPECT_EQ(t->horFrequency, 31469u);
        // The limits are in the same thousandths as the timings, so they can be compared directly.
        EXPECT_GE(t->verFrequency, l->minVerFrequency);
        EXPECT_LE(t->verFrequency, l->maxVerFrequency);
        EXPECT_LE(t->pixelClock, l->maxPixelClock);
    }
    EXPECT_EQ(log_.text(), "");

    const CommandResult dumped = runCommand(LUMENIX_BINARY_DIR
                                            "/lumenix vdif dump " LUMENIX_SOURCE_DIR
                                            "/share/monitors/ibm/vga.vda");
    EXPECT_EQ(dumped.status, 0) << dumped.output;
    const std::string &output = dumped.output;
    EXPECT_NE(output.find("\"640x480@60\""), std::string::npos) << output;
    EXPECT_NE(output.find("total            31.778 = 800 pixels"), std::string::npos) << output;
    EXPECT_NE(output.find("total            16.683 = 525 lines"), std::string::npos) << output;
    EXPECT_EQ(output.find("] "), std::string::npos) << output; // no reader message

    // Its compiled form dumps the same way.
    const std::string vdb = (home_ / "vga.vdb").string();
    const CommandResult compiled = runCommand(LUMENIX_BINARY_DIR
                                              "/lumenix vdif compile " LUMENIX_SOURCE_DIR
                                              "/share/monitors/ibm/vga.vda " +
                                              vdb);
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    const CommandResult dumpedBinary = runCommand(LUMENIX_BINARY_DIR "/lumenix vdif dump " + vdb);
    EXPECT_EQ(dumpedBinary.status, 0) << dumpedBinary.output;
    const std::string &binary = dumpedBinary.output;
    EXPECT_NE(binary.find("binary VDIF file"), std::string::npos) << binary;
    // What comes before the first limits block differs between the two dumps, as only the compiled
    // one is called a binary file. From there on they have to agree to the letter. If a dump lacks
    // that text, substr throws and the test fails.
    auto tail = [](const std::string &s) { return s.substr(s.find("limits 1")); };
    EXPECT_EQ(tail(binary), tail(output));
}

} // namespace
