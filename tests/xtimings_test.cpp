// The established-timings file etc/Xtimings: every VESA DMT mode, converted
// back the way the mode computation does it, gives exactly the counts of the
// DMT table; and the file is what its converter writes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_private.h"
#include "config/vdif.h"
#include "config/vesa.h"
#include "host/host.h"
#include "lumenix/services.h"

#include "dmt_table.h"
#include "run_command.h"

namespace {

const std::string kSource = LUMENIX_SOURCE_DIR;
const std::string kTable = kSource + "/tests/data/vdif/dmt.csv";
const std::string kTimings = kSource + "/share/etc/Xtimings";

using lumenix_test::DmtRow;

struct Entry {
    std::string name;
    VDIFTiming timing;
};

// The [PREADJUSTED_TIMING] sections of etc/Xtimings in file order, read as
// the established-timings cache reads them.
std::vector<Entry> readTimings()
{
    std::vector<Entry> entries;
    VESAContext *root = VESAOpen(kTimings.c_str());
    if (!root)
        return entries;
    for (VESAContext *s = VESASection(root, nullptr, "[PREADJUSTED_TIMING]"); s;
         s = VESASection(s, &s, nullptr)) {
        Entry e{VESAGetString(s, "PREADJUSTEDTIMINGNAME", ""), {}};
        _VDIFGetTiming(s, &e.timing);
        entries.push_back(e);
    }
    VESADestroy(root);
    return entries;
}

int number(const DmtRow &row, const char *key) { return std::stoi(row.at(key), nullptr, 0); }

class XtimingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumenix::resetGlobals();
        vdifReleaseEstablishedTimings();
        VESAErrors = 0;
    }
    void TearDown() override
    {
        vdifReleaseEstablishedTimings();
        lumenix::resetGlobals();
        VESAErrors = 0;
    }
    lumenix::LogCapture log_;
};

TEST_F(XtimingsTest, EveryDmtModeConvertsBackToItsCounts)
{
    const std::vector<DmtRow> table = lumenix_test::readDmtTable(kTable);
    const std::vector<Entry> timings = readTimings();
    EXPECT_EQ(VESAErrors, 0) << log_.text();
    ASSERT_EQ(table.size(), 88u);
    ASSERT_EQ(timings.size(), table.size());

    std::set<std::string> names;
    for (size_t i = 0; i < table.size(); ++i) {
        const DmtRow &row = table[i];
        const VDIFTiming &t = timings[i].timing;
        SCOPED_TRACE("DMT " + row.at("dmt_id") + " " + timings[i].name);
        EXPECT_TRUE(names.insert(timings[i].name).second) << "name used twice";

        const bool interlaced = row.at("interlaced") == "1";
        const int hact = number(row, "hact"), vact = number(row, "vact");
        EXPECT_EQ(timings[i].name.rfind(std::to_string(hact) + "x" + std::to_string(vact) + "@", 0),
                  0u);
        EXPECT_EQ(t.horPixel, hact);
        EXPECT_EQ(t.verPixel, vact);
        EXPECT_EQ(t.pixelClock, static_cast<uint32_t>(number(row, "pixclk_khz")));
        EXPECT_EQ(t.scanType, interlaced ? 1 : 0);
        EXPECT_EQ(t.horSyncPolarity, row.at("hpol") == "+" ? 1 : 0);
        EXPECT_EQ(t.verSyncPolarity, row.at("vpol") == "+" ? 1 : 0);

        // Counts as the mode computation gets them: pixels = time / pixel
        // period and lines = time / stored line period, rounded.
        const long double pixel = 1000000.0L / t.pixelClock; // ns
        const long double line = t.horTotalTime / 1000.0L;    // microseconds
        auto pixels = [&](uint32_t ns) { return static_cast<long>(ns / pixel + 0.5L); };
        auto lines = [&](uint32_t us) { return static_cast<long>(us / line + 0.5L); };

        const int hd = number(row, "hdisplay"), hss = number(row, "hsyncstart");
        const int hse = number(row, "hsyncend"), ht = number(row, "htotal");
        EXPECT_EQ(pixels(t.horTotalTime), ht);
        EXPECT_EQ(pixels(t.horAddrTime), hd);
        EXPECT_EQ(pixels(t.horBlankStart), hd);
        EXPECT_EQ(pixels(t.horBlankTime), ht - hd);
        EXPECT_EQ(pixels(t.horSyncStart), hss);
        EXPECT_EQ(pixels(t.horSyncTime), hse - hss);

        // Interlaced modes are held per field: half the frame's lines, the
        // field's extra half line left to the CRT controller.
        int vd = number(row, "vdisplay"), vss = number(row, "vsyncstart");
        int vse = number(row, "vsyncend"), vt = number(row, "vtotal");
        if (interlaced) {
            vd /= 2, vss /= 2, vse /= 2, vt /= 2;
        }
        EXPECT_EQ(lines(t.verTotalTime), vt);
        EXPECT_EQ(lines(t.verAddrTime), vd);
        EXPECT_EQ(lines(t.verBlankStart), vd);
        EXPECT_EQ(lines(t.verBlankTime), vt - vd);
        EXPECT_EQ(lines(t.verSyncStart), vss);
        EXPECT_EQ(lines(t.verSyncTime), vse - vss);

        // The character width divides every horizontal count, 8 at most.
        int width = 8;
        while (width > 1 && (hd % width || hss % width || hse % width || ht % width))
            width /= 2;
        EXPECT_EQ(t.characterWidth, width);
    }

    // Each name finds its own entry through the established-timings cache.
    lumenix::setServerHome(kSource + "/share");
    for (const Entry &e : timings) {
        const VDIFTiming *t = _VDIFGetEstablishedTiming(e.name.c_str());
        ASSERT_NE(t, nullptr) << e.name;
        EXPECT_EQ(t->pixelClock, e.timing.pixelClock) << e.name;
        EXPECT_EQ(t->horPixel, e.timing.horPixel) << e.name;
    }
    EXPECT_EQ(log_.text(), "");
}

TEST_F(XtimingsTest, FileIsWhatTheConverterWrites)
{
    const lumenix_test::CommandResult generated = lumenix_test::runCommand(
        "python3 " + kSource + "/tools/dmt_to_xtimings.py " + kTable);
    ASSERT_EQ(generated.status, 0) << generated.output;

    std::ifstream in(kTimings, std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    EXPECT_TRUE(committed.str() == generated.output)
        << "share/etc/Xtimings differs from the converter's output; regenerate it with\n"
        << "  python3 tools/dmt_to_xtimings.py > share/etc/Xtimings";
}

} // namespace
