// The established timings against the standard they come from: for every
// mode of the VESA DMT table, a monitor that names only that mode's entry of
// etc/Xtimings, on a programmable board whose top clock is the mode's own,
// must come out of XcfgSetupScreen with exactly the table's clock, totals,
// blanking, sync positions and widths and polarities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "config/Xcfg.h"
#include "programmable_screen.h"
#include "config/vdif.h"
#include "config/vesa.h"
#include "dmt_table.h"
#include "lumenix/services.h"
#include "scratch_dir.h"

namespace {

const std::string kSource = LUMENIX_SOURCE_DIR;

struct DmtMode {
    std::string id;
    int hact = 0, vact = 0;
    bool interlaced = false;
    long pixclk = 0; // kHz
    long hfreq = 0;  // Hz
    int hsyncstart = 0, hsyncend = 0, htotal = 0;
    int vsyncstart = 0, vsyncend = 0, vtotal = 0;
    bool hpos = false, vpos = false;
};

std::vector<DmtMode> readDmt(const std::string &path)
{
    std::vector<DmtMode> modes;
    for (const lumenix_test::DmtRow &row : lumenix_test::readDmtTable(path)) {
        auto col = [&](const char *name) -> const std::string & {
            auto field = row.find(name);
            if (field != row.end())
                return field->second;
            static const std::string none;
            ADD_FAILURE() << "no column " << name;
            return none;
        };
        DmtMode m;
        m.id = col("dmt_id");
        m.hact = std::stoi(col("hact"));
        m.vact = std::stoi(col("vact"));
        m.interlaced = col("interlaced") == "1";
        m.pixclk = std::stol(col("pixclk_khz"));
        m.hfreq = std::lround(std::stod(col("hfreq_khz")) * 1000);
        m.hsyncstart = std::stoi(col("hsyncstart"));
        m.hsyncend = std::stoi(col("hsyncend"));
        m.htotal = std::stoi(col("htotal"));
        m.vsyncstart = std::stoi(col("vsyncstart"));
        m.vsyncend = std::stoi(col("vsyncend"));
        m.vtotal = std::stoi(col("vtotal"));
        m.hpos = col("hpol") == "+";
        m.vpos = col("vpol") == "+";
        modes.push_back(m);
    }
    return modes;
}

std::string dmtTablePath()
{
    std::string copy = kSource + "/tests/data/vdif/dmt.csv";
    return std::ifstream(copy) ? copy : kSource + "/../shared/data/dmt.csv";
}

// The entries of etc/Xtimings by visible size, pixel clock, line rate and
// scan type (640x480 at 72 and at 75 Hz share their clock).
using TimingKey = std::tuple<int, int, long, long, bool>;

std::map<TimingKey, std::string> readEstablishedNames(const std::string &path)
{
    std::map<TimingKey, std::string> names;
    VESAContext *root = VESAOpen(path.c_str());
    if (!root)
        return names;
    VESAContext *t = VESASection(root, nullptr, "[PREADJUSTED_TIMING]");
    while (t) {
        int h = VESAGetInt(t, "HORPIXEL", "0");
        int v = VESAGetInt(t, "VERPIXEL", "0");
        long clock = VESAGetScaled(t, "PIXELCLOCK", "0");
        long hfreq = VESAGetScaled(t, "HORFREQUENCY", "0");
        bool interlaced = VESAGetToken(t, "SCANTYPE", "NONINTERLACED", "NONINTERLACED", 0, "INTERLACED", 1,
                                       "OTHER", 2, static_cast<const char *>(nullptr)) == 1;
        std::string name = VESAGetString(t, "PREADJUSTEDTIMINGNAME", "");
        if (!names.emplace(TimingKey{h, v, clock, hfreq, interlaced}, name).second)
            ADD_FAILURE() << "two established timings look alike: " << name;
        t = VESASection(t, &t, nullptr);
    }
    VESADestroy(root);
    return names;
}

// A field of the result that cannot match the table, with its cause.
struct ExpectedDifference {
    const char *id;
    const char *field;
    int value; // what XcfgSetupScreen gives
};

// Every mode of the table matches, so there are none. A mode that could not
// match would be listed here with the value it gives and the exact cause.
const std::vector<ExpectedDifference> kExpectedDifferences = {};

class DmtTimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumenix::resetGlobals();
        lumenix::setServerHome(kSource + "/share");
        ASSERT_FALSE(dir_.path().empty());
    }
    void TearDown() override { lumenix::resetGlobals(); }

    // The image of a monitor that names one established timing.
    VDIFHeader *monitorNaming(const std::string &name, const std::string &id)
    {
        std::string path = (dir_.path() / "dmt.vda").string();
        std::ofstream(path) << "[MONITOR_DESCRIPTION]\n"
                               "MANUFACTURER = \"VESA\";\n"
                               "MODELNUMBER = \"DMT "
                            << id << "\";\n[OPERATIONAL_LIMITS]\n[ESTABLISHED_TIMINGS] \"" << name << "\";\n";
        return VDIFQuery(path.c_str());
    }

    lumenix_test::ScratchDir dir_{"lumenix_dmt_"};
};

TEST_F(DmtTimingTest, EveryModeOfTheStandardComesOutExactly)
{
    const std::vector<DmtMode> table = readDmt(dmtTablePath());
    ASSERT_EQ(table.size(), 88u) << dmtTablePath();
    const std::map<TimingKey, std::string> names = readEstablishedNames(kSource + "/share/etc/Xtimings");
    ASSERT_FALSE(names.empty());

    for (const DmtMode &d : table) {
        SCOPED_TRACE("DMT " + d.id);
        auto found = names.find({d.hact, d.vact, d.pixclk, d.hfreq, d.interlaced});
        if (found == names.end()) {
            ADD_FAILURE() << "no established timing of " << d.hact << "x" << d.vact << " at " << d.pixclk << " kHz";
            continue;
        }
        VDIFHeader *image = monitorNaming(found->second, d.id);
        ASSERT_NE(image, nullptr) << found->second;

        ProgrammableScreen screen(25000, static_cast<int32_t>(d.pixclk), image);
        ScreenRec &s = screen.rec;
        std::string modeName = std::to_string(d.hact) + "x" + std::to_string(d.vact);
        ModeRec m{};
        m.name = modeName.data();
        m.width = static_cast<uint16_t>(d.hact);
        m.height = static_cast<uint16_t>(d.vact);
        m.next = m.prev = &m;
        s.modes = &m;

        lumenix::LogCapture log;
        const int result = XcfgSetupScreen(&s, 0, 0);
        std::free(image);
        EXPECT_EQ(result, 1) << log.text();
        if (result != 1)
            continue;

        // An interlaced mode is set up per field: half the frame's lines,
        // the half line of the odd total dropped.
        const int div = d.interlaced ? 2 : 1;
        std::map<std::string, std::pair<int, int>> got = {
            {"clock", {static_cast<int>(m.clock), static_cast<int>(d.pixclk)}},
            {"hTotal", {m.hTotal, d.htotal}},
            {"hSyncStart", {m.hSyncStart, d.hsyncstart}},
            {"hSync", {m.hSync, d.hsyncend - d.hsyncstart}},
            // Borders of the standard are folded into the blanking.
            {"hBlankStart", {m.hBlankStart, d.hact}},
            {"hBlank", {m.hBlank, d.htotal - d.hact}},
            {"vBlankStart", {m.vBlankStart, d.vact / div}},
            {"vBlank", {m.vBlank, d.vtotal / div - d.vact / div}},
            {"height", {m.height, d.vact / div}},
            {"vTotal", {m.vTotal, d.vtotal / div}},
            {"vSyncStart", {m.vSyncStart, d.vsyncstart / div}},
            {"vSync", {m.vSync, (d.vsyncend - d.vsyncstart) / div}},
            {"horSyncPolarity", {m.horSyncPolarity, d.hpos}},
            {"verSyncPolarity", {m.verSyncPolarity, d.vpos}},
            {"scanType", {m.scanType, d.interlaced ? 1 : 0}},
        };
        for (const auto &[field, values] : got) {
            int expected = values.second;
            for (const ExpectedDifference &e : kExpectedDifferences)
                if (d.id == e.id && field == e.field)
                    expected = e.value;
            EXPECT_EQ(values.first, expected) << field << " (table: " << values.second << ")";
        }
    }
}

} // namespace
