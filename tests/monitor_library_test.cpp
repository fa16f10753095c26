// The bundled monitor library: the catalog index etc/Xmonitors lists every
// description under share/monitors exactly once, by the display name the
// catalog gives it (manufacturer and model of its loaded image), under a
// name no other entry has, sorted as the catalog sorts; folder and file
// names keep to a-z, 0-9, ".", "_" and "-"; the library is what its
// generator makes of the EDIDs in tools/data/edid; and lumenix check runs a
// sample of its monitors.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "lumenix/services.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "setup/sboard_name.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = LUMENIX_SOURCE_DIR;
const fs::path kHome = kSource + "/share";

std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The description files of a monitors folder as the catalog finds them:
// vendor folders, in them files of more than four characters ending in
// .vda or .vdb in any case. Relative paths, sorted.
std::vector<std::string> descriptionFiles(const fs::path &monitors)
{
    std::vector<std::string> files;
    for (const auto &vendor : fs::directory_iterator(monitors)) {
        if (!vendor.is_directory() || vendor.path().filename().string().starts_with("."))
            continue;
        for (const auto &f : fs::directory_iterator(vendor.path())) {
            const std::string name = f.path().filename().string();
            if (f.is_regular_file() && sname::isMonitorFile(name))
                files.push_back(vendor.path().filename().string() + "/" + name);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool keepsToTheNameRule(const std::string &name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

struct IndexLine {
    std::string path, name;
};

std::vector<IndexLine> readIndex(const fs::path &path)
{
    std::vector<IndexLine> lines;
    std::istringstream in(readText(path));
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        if (tab != std::string::npos)
            lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return lines;
}

class MonitorLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumenix::resetGlobals();
        lumenix::setServerHome(kHome.string());
        vdifReleaseEstablishedTimings();
    }
    void TearDown() override
    {
        vdifReleaseEstablishedTimings();
        lumenix::resetGlobals();
    }
};

TEST_F(MonitorLibrary, IndexListsEveryDescriptionOnceUnderItsOwnName)
{
    const std::vector<std::string> files = descriptionFiles(kHome / "monitors");
    // The standard VGA monitor and the 300 from EDIDs.
    ASSERT_EQ(files.size(), 301u);
    const std::vector<IndexLine> index = readIndex(kHome / "etc" / "Xmonitors");

    std::map<std::string, std::string> byPath;
    std::set<std::string> names;
    for (const IndexLine &l : index) {
        EXPECT_TRUE(byPath.emplace(l.path, l.name).second) << l.path << " listed twice";
        EXPECT_TRUE(names.insert(l.name).second) << "two entries named " << l.name;
        EXPECT_TRUE(sname::indexable(l.path, l.name)) << l.path;
    }
    EXPECT_TRUE(std::is_sorted(index.begin(), index.end(),
                               [](const IndexLine &a, const IndexLine &b) { return a.name < b.name; }));

    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const size_t slash = file.find('/');
        EXPECT_TRUE(keepsToTheNameRule(file.substr(0, slash)));
        EXPECT_TRUE(keepsToTheNameRule(file.substr(slash + 1)));
        auto listed = byPath.find(file);
        if (listed == byPath.end()) {
            ADD_FAILURE() << "not in the index";
            continue;
        }
        lumenix::LogCapture log;
        VESAErrors = 0;
        VDIFHeader *image = VDIFQuery((kHome / "monitors" / file).string().c_str());
        ASSERT_TRUE(image && VESAErrors == 0) << log.text();
        vdif::Walk walk(image);
        const char *manufacturer = walk.string(image->manufacturer);
        const char *model = walk.string(image->modelNumber);
        ASSERT_TRUE(manufacturer && model);
        EXPECT_EQ(listed->second, sname::monitorName(manufacturer, model));
        std::free(image);
        byPath.erase(listed);
    }
    for (const auto &[path, name] : byPath)
        ADD_FAILURE() << "the index lists " << path << ", which is not there";
}

// What tools/make_monitor_library.py makes, in a home of its own with the
// bundled one's hand-written monitor, established timings and boards, is
// what is bundled.
TEST(MonitorLibraryGenerator, TheLibraryIsWhatItsGeneratorMakes)
{
    lumenix_test::ScratchDir dir("lumenix_library_");
    const fs::path home = dir.path();
    fs::create_directories(home / "etc");
    fs::create_directories(home / "monitors" / "ibm");
    fs::copy_file(kHome / "etc" / "Xtimings", home / "etc" / "Xtimings");
    fs::copy_file(kHome / "monitors" / "ibm" / "vga.vda", home / "monitors" / "ibm" / "vga.vda");
    fs::copy(kHome / "boards", home / "boards", fs::copy_options::recursive);
    const lumenix_test::CommandResult r =
        lumenix_test::runCommand("python3 " + kSource + "/tools/make_monitor_library.py --lumenix " +
                                 LUMENIX_BINARY_DIR "/lumenix --home " + home.string());
    ASSERT_EQ(r.status, 0) << r.output;

    const std::vector<std::string> made = descriptionFiles(home / "monitors");
    EXPECT_EQ(made, descriptionFiles(kHome / "monitors"));
    for (const std::string &file : made)
        EXPECT_EQ(readText(home / "monitors" / file), readText(kHome / "monitors" / file))
            << file << " differs from what the generator makes; regenerate the library with\n"
            << "  python3 tools/make_monitor_library.py";
    EXPECT_EQ(readText(home / "etc" / "Xmonitors"), readText(kHome / "etc" / "Xmonitors"));
}

// A fixed sample of bundled monitors of different sizes, each asked for its
// largest mode by lumenix check: on a board whose clocks, ceiling and totals
// reach it the mode gets its timing and its Modeline; on one whose clocks
// end at 30 MHz it gets the explanation instead.
TEST(MonitorLibraryCheck, SampleMonitorsGetTheirLargestModeWhereTheBoardReaches)
{
    struct Sample {
        const char *monitor;
        const char *mode;
    };
    const Sample samples[] = {
        {"philips-consumer-electronics-company/phl-20-svgatv.vda", "800x600"},
        {"dell-inc/dell-e551c.vda", "1024x768"},
        {"compaq-computer-company/compaq-7500.vda", "1280x1024"},
        {"dell-inc/dell-m992.vda", "1600x1200"},
        {"aoc/2341.vda", "1920x1080"},
        {"asustek-computer-inc/vz27a.vda", "2560x1440"},
        {"acer-technologies/acer-cb280hk.vda", "3840x2160"},
    };
    lumenix_test::ScratchDir dir("lumenix_library_check_");
    auto board = [&](const char *name, const char *maxClock) {
        const std::string path = (dir.path() / name).string();
        std::ofstream(path)
            << "[ADAPTER_INFO]\n"
               "MODULE = \"prog.ddx\"; VENDOR = \"Test\"; BOARD = \""
            << name
            << "\";\n"
               "GRAPHICSCHIP = \"CHIP\"; VIDEOMEMORY = 65536;\n"
               "MINPCLK = 25.0; MAXPCLK = "
            << maxClock
            << "; MAXHORTOTAL = 8192; MAXVERTOTAL = 4096;\n"
               "INTERLACED = SUPPORTED; SYNCONGREEN = SUPPORTED;\n"
               "[VISUAL]\n"
               "BITSPERPIXEL = 8; MEMORYMODEL = PACKED; COLORMODEL = INDEXED; BITSRGB = 8;\n"
               "NUMBEROFCOLORS = 256; WHITEPIXEL = 255; MAXPIXELCLOCK = "
            << maxClock
            << ";\n"
               "[RESOLUTIONS] 800x600 1024x768 1280x1024 1600x1200 1920x1080 2560x1440 3840x2160;\n";
        return path;
    };
    const std::string big = board("big.xqa", "700.0");
    const std::string small = board("small.xqa", "30.0");
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.monitor);
        for (const std::string &b : {big, small}) {
            const std::string config = (dir.path() / "Qorvel.ini").string();
            std::ofstream(config) << "[SCREEN]\nBOARD = \"" << b << "\";\nMONITOR = \"" << sample.monitor
                                  << "\";\nDEPTH = 8;\n[RESOLUTIONS] " << sample.mode << ";\n";
            const lumenix_test::CommandResult r =
                lumenix_test::runCommand(std::string(LUMENIX_BINARY_DIR "/lumenix --os LINUX --config ") +
                                         config + " check 2>/dev/null");
            if (b == big) {
                EXPECT_EQ(r.status, 0) << r.output;
                EXPECT_NE(r.output.find("      Modeline \"" + std::string(sample.mode) + "\" "),
                          std::string::npos)
                    << r.output;
            } else {
                EXPECT_EQ(r.status, 1) << r.output;
                EXPECT_NE(r.output.find(std::string(sample.mode) + ", no timing"), std::string::npos)
                    << r.output;
                EXPECT_NE(r.output.find("mode clock too high: ") != std::string::npos &&
                          r.output.find(", the ceiling 30.000 MHz"), std::string::npos) << r.output;
            }
        }
    }
}

} // namespace
