// lumenix detect on fake sysfs trees built from sample EDIDs and PCI ids,
// in a server home of the test's own that shares the bundled descriptions:
// what it prints (compared whole with golden files), the descriptions it
// puts into monitors/detected, and the first configuration it writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "golden.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;
using lumenix_test::runCommand;
using lumenix_test::ScratchDir;

namespace {

const fs::path kSource = LUMENIX_SOURCE_DIR;
const fs::path kShare = kSource / "share";
const fs::path kEdid = kSource / "tests/data/edid";
const std::string kLumenix = LUMENIX_BINARY_DIR "/lumenix";
const std::string kPnpIds = (kSource / "tests/data/edid_cli/pnp.ids").string();

using lumenix_test::readFile;
using lumenix_test::writeFile;
std::string quote(const std::string &s) { return lumenix_test::shellQuote(s); }

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// What an edid file of a connector holds.
constexpr const char *kEmpty = "";       // a disconnected connector
constexpr const char *kUnreadable = "/"; // a directory where the file should be
constexpr const char *kFifo = "|";       // a FIFO, which must not block the read

struct Connector {
    std::string name;
    std::string edid; // a file of tests/data/edid or tools/data/edid, or kEmpty, kUnreadable, kFifo
};

struct PciDevice {
    std::string address, classCode, vendor, device, subvendor, subdevice; // empty: no such file
};

// A server home and a sysfs tree in a scratch directory. The home links
// the bundled boards, fonts and monitor makers and copies etc, so the
// import writes only into its own monitors/detected.
class Machine {
public:
    Machine() : scratch_("detect.")
    {
        const fs::path h = home();
        fs::create_directories(h / "monitors");
        fs::create_directory_symlink(kShare / "boards", h / "boards");
        fs::create_directory_symlink(kShare / "fonts", h / "fonts");
        fs::copy(kShare / "etc", h / "etc");
        for (const auto &vendor : fs::directory_iterator(kShare / "monitors"))
            if (vendor.is_directory())
                fs::create_directory_symlink(vendor.path(), h / "monitors" / vendor.path().filename());
        fs::create_directories(sysfs() / "class/drm/card0");
        fs::create_directories(sysfs() / "bus/pci/devices");
    }

    fs::path home() const { return scratch_.path() / "home"; }
    fs::path sysfs() const { return scratch_.path() / "sys"; }

    void connect(const Connector &c)
    {
        const fs::path edid = sysfs() / "class/drm" / c.name / "edid";
        fs::create_directories(edid.parent_path());
        if (c.edid == kUnreadable)
            fs::create_directories(edid);
        else if (c.edid == kFifo)
            ASSERT_EQ(mkfifo(edid.c_str(), 0644), 0);
        else if (c.edid == kEmpty)
            writeFile(edid, "");
        else
            fs::copy_file(c.edid.starts_with("tools/") ? kSource / c.edid : kEdid / c.edid, edid);
    }

    void plug(const PciDevice &d)
    {
        const fs::path dir = sysfs() / "bus/pci/devices" / d.address;
        fs::create_directories(dir);
        const std::pair<const char *, const std::string *> files[] = {
            {"class", &d.classCode}, {"vendor", &d.vendor}, {"device", &d.device},
            {"subsystem_vendor", &d.subvendor}, {"subsystem_device", &d.subdevice}};
        for (const auto &[name, value] : files)
            if (!value->empty())
                writeFile(dir / name, *value + "\n");
    }

    // lumenix detect with more words; its output with the scratch
    // directory as <scratch>.
    lumenix_test::CommandResult detect(const std::string &more = "") const
    {
        auto r = runCommand(quote(kLumenix) + " --home " + quote(home().string()) + " --pnp-ids " +
                            quote(kPnpIds) + " --sysfs " + quote(sysfs().string()) + " detect " + more);
        replaceAll(r.output, scratch_.path().string(), "<scratch>");
        return r;
    }

    std::vector<std::string> detected() const
    {
        std::vector<std::string> files;
        if (fs::is_directory(home() / "monitors/detected"))
            for (const auto &f : fs::directory_iterator(home() / "monitors/detected"))
                files.push_back(f.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Whether a description under monitors/ loads as the server loads it.
    bool loads(const std::string &path) const
    {
        return runCommand(quote(kLumenix) + " --home " + quote(home().string()) + " vdif dump " +
                          quote((home() / "monitors" / path).string()) + " >/dev/null")
                   .status == 0;
    }

private:
    ScratchDir scratch_;
};

const PciDevice kIntel{"0000:00:02.0", "0x030000", "0x8086", "0x3e92", "0x1028", "0x0869"};

// One, two and ten connected monitors, each imported once under a display
// name of its own, the same monitor on two connectors once; each
// description loads. A second run finds every description already there.
TEST(Detect, MonitorsOfOneTwoAndTenConnectors)
{
    const std::vector<std::string> ten = {
        "ed_acer-xv273k-dp1.bin",
        "ed_dell-3007wfp-dvi.bin",
        "ed_dell-e178wfp-vga.bin",
        "ed_hp-lp2480zx-dp.bin",
        "ed_lg-oled-c9-hdmi.bin",
        "lh_Analog__Philips__PHL992C__1D05469F0BF1.bin",
        "lh_Digital__Acer__ACR02CA__171CAC5B2B7B.bin",
        "lh_Digital__AU_Optronics__AUO10EC__2EAE033FB0C3.bin",
        "lh_Digital__Samsung__SAM707A__4B0F9F242826.bin",
        "lh_Digital__Vizio__VIZ1039__B13D088426F5.bin",
    };
    const struct Case {
        const char *golden;
        size_t connectors;
        size_t descriptions;
    } cases[] = {{"detect/one.out", 1, 1}, {"detect/two.out", 2, 2}, {"detect/ten.out", 10, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        Machine m;
        for (size_t i = 0; i < c.connectors; ++i)
            m.connect({"card0-DP-" + std::to_string(i + 1), ten[i]});
        m.plug(kIntel);
        const auto first = m.detect();
        EXPECT_EQ(first.status, 0) << first.output;
        lumenix_test::expectGoldenText(first.output, c.golden);
        const std::vector<std::string> files = m.detected();
        EXPECT_EQ(files.size(), c.descriptions);
        for (const std::string &f : files)
            EXPECT_TRUE(m.loads("detected/" + f)) << f;

        const auto again = m.detect();
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.output.find("(new)"), std::string::npos) << again.output;
        EXPECT_EQ(m.detected(), files);
    }
}

// A disconnected connector, an unreadable EDID (a directory, a FIFO that
// would block a plain read) and one the import refuses
// are reported and skipped; the same monitor on two connectors gives one
// description; a monitor the bundled library has under the same name gets
// its PNP id and product code added to the model.
TEST(Detect, ConnectorsThatGiveNoMonitorAndTheSameMonitorTwice)
{
    Machine m;
    m.connect({"card0-DP-1", "ed_dell-3007wfp-dvi.bin"});
    m.connect({"card0-DP-2", kEmpty});
    m.connect({"card0-HDMI-A-1", "ed_dell-3007wfp-dvi.bin"});
    m.connect({"card0-HDMI-A-2", kUnreadable});
    m.connect({"card0-HDMI-A-3", kFifo});
    m.connect({"card0-VGA-1", "lh_Digital__HP__HWP4218__F0B1657110F8.bin"});
    m.connect({"card1-DVI-D-1", "tools/data/edid/Samsung-LC27T55-066A84.bin"});
    const auto r = m.detect();
    EXPECT_EQ(r.status, 0) << r.output;
    lumenix_test::expectGoldenText(r.output, "detect/mixed.out");
    EXPECT_EQ(m.detected(), (std::vector<std::string>{
                                "dell-inc-dell-3007wfp.vda",
                                "samsung-electric-company-lc27t55-sam701f.vda"}));
}

// Every display device is matched by its ids, the most specific first:
// subsystem, device, vendor, then the vendor-neutral description; other
// devices are not listed, one without ids is reported.
TEST(Detect, DisplayDevicesByTheirPciIds)
{
    Machine m;
    const PciDevice devices[] = {
        kIntel,
        {"0000:01:00.0", "0x030000", "0x1002", "0x73bf", "0x1002", "0x0e3a"}, // AMD
        {"0000:02:00.0", "0x030200", "0x10de", "0x2204", "", ""},             // NVIDIA, 3D controller
        {"0000:03:00.0", "0x030000", "0x1a03", "0x2000", "0x1a03", "0x2000"}, // a server's BMC
        {"0000:04:00.0", "0x030000", "0x1234", "0x1111", "0x1af4", "0x1100"}, // QEMU std VGA
        {"0000:05:00.0", "0x030000", "0x1013", "0x00b8", "0x1af4", "0x1100"}, // QEMU's Cirrus
        {"0000:06:00.0", "0x030000", "0x1013", "0x00b8", "0x5853", "0x0001"}, // a Cirrus of another
        {"0000:07:00.0", "0x020000", "0x8086", "0x10d3", "", ""},             // a network card
        {"0000:08:00.0", "0x030000", "", "", "", ""},                         // ids unreadable
        {"0000:09:00.0", "banana", "", "", "", ""},                           // class unreadable
    };
    for (const PciDevice &d : devices)
        m.plug(d);
    const auto r = m.detect();
    EXPECT_EQ(r.status, 0) << r.output;
    lumenix_test::expectGoldenText(r.output, "detect/devices.out");
}

// --write: a configuration that check accepts, on the detected board and
// monitor, with the EDID's first detailed timing as the first mode (even
// where the monitor has a larger one) at the largest colour count at which
// the board offers it, then the other sizes offered there, largest first;
// where no count offers it, the largest size of the largest count that
// offers any.
TEST(Detect, WriteGivesAConfigurationCheckAccepts)
{
    const PciDevice qemuCirrus{"0000:00:02.0", "0x030000", "0x1013", "0x00b8", "0x1af4", "0x1100"};
    const struct Case {
        const char *name;
        PciDevice device;
        const char *edid;
        const char *first;  // the first mode as written
        const char *depth;
    } cases[] = {
        // 1280x800 is the first detailed timing; 2560x1600 comes second.
        {"write_kms", kIntel, "ed_dell-3007wfp-dvi.bin", "1280x800", "24"},
        // The board's 24-bit format holds at most 1440x900: 65536 colours.
        {"write_cirrus", qemuCirrus, "lh_Digital__Acer__ACR02CA__171CAC5B2B7B.bin", "1920x1080", "16"},
        // 3840x2160 fits the board's memory at no colour count: the largest
        // count that offers any size, its largest size first, and a note.
        {"write_not_offered", qemuCirrus, "ed_dell-up3218k-dp1-tile0.bin", "1280x1024", "24"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.connect({"card0-HDMI-A-1", c.edid});
        m.plug(c.device);
        const fs::path written = m.home() / "written.ini";
        const auto r = m.detect("--write " + quote(written.string()));
        ASSERT_EQ(r.status, 0) << r.output;
        lumenix_test::expectGoldenText(r.output, std::string("detect/") + c.name + ".out");

        std::string text = readFile(written);
        const size_t date = text.find("created at ");
        ASSERT_NE(date, std::string::npos);
        text.replace(date, text.find('\n', date) - date, "created at <date>");
        replaceAll(text, m.home().string(), "<home>");
        lumenix_test::expectGoldenText(text, std::string("detect/") + c.name + ".ini");
        EXPECT_NE(text.find(std::string("[RESOLUTIONS]\n        ") + c.first + ","), std::string::npos);
        EXPECT_NE(text.find(std::string("Depth   = ") + c.depth + ";"), std::string::npos);

        const auto check = runCommand(quote(kLumenix) + " --home " + quote(m.home().string()) +
                                      " --config " + quote(written.string()) + " --os LINUX check");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find(std::string("Modeline \"") + c.first + "\""), std::string::npos)
            << check.output;
    }
}

// Nothing to write, or nowhere to put a monitor's description: a message
// and exit status 1; a configuration file already there stays as it was.
TEST(Detect, RefusesWhatItCannotDo)
{
    {
        SCOPED_TRACE("no monitor");
        Machine m;
        m.plug(kIntel);
        const fs::path written = m.home() / "written.ini";
        writeFile(written, "old\n");
        const auto r = m.detect("--write " + quote(written.string()));
        EXPECT_EQ(r.status, 1);
        lumenix_test::expectGoldenText(r.output, "detect/no_monitor.out");
        EXPECT_EQ(readFile(written), "old\n");
    }
    {
        SCOPED_TRACE("monitors/detected cannot be written");
        Machine m;
        writeFile(m.home() / "monitors/detected", "a file where the directory should be\n");
        m.connect({"card0-DP-1", "ed_dell-3007wfp-dvi.bin"});
        m.plug(kIntel);
        const auto r = m.detect();
        EXPECT_EQ(r.status, 1);
        lumenix_test::expectGoldenText(r.output, "detect/not_writable.out");
    }
}

} // namespace
