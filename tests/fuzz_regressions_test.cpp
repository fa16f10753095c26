// Every input a fuzz harness once stopped on, kept as
// tests/data/fuzz/<harness>/<case> and replayed through that harness's own
// run function with the fuzzing host's hooks, as the harness ran it. Each
// replay runs in a child process: a broken promise ("fuzz target: ...")
// aborts it, and so does a sanitizer finding in the sanitizer build.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/edid_target.h"
#include "fuzz/targets.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace fz = lumenix::fuzz;

using RunInput = int (*)(const uint8_t *, size_t);

// Directory name under tests/data/fuzz, as the harness is named in fuzz/.
struct Harness {
    const char *name;
    RunInput run;
};
constexpr Harness kHarnesses[] = {
    {"reader", fz::runReader},         {"config", fz::runConfig},
    {"xqa", fz::runXqa},               {"vdif_text", fz::runVdifText},
    {"vdif_binary", fz::runVdifBinary}, {"timing", fz::runTiming},
    {"clocks", fz::runClocks},         {"xlull", fz::runXlull},
    {"ssave", fz::runSave},            {"edid", fz::runEdid},
};

RunInput runOf(const std::string &harness)
{
    for (const Harness &h : kHarnesses)
        if (harness == h.name)
            return h.run;
    return nullptr;
}

const fs::path kCases = fs::path(LUMENIX_SOURCE_DIR) / "tests/data/fuzz";

struct Case {
    std::string harness;
    fs::path file;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.file; }

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    std::error_code ec;
    for (const fs::directory_entry &dir : fs::directory_iterator(kCases, ec)) {
        if (!dir.is_directory())
            continue;
        for (const fs::directory_entry &f : fs::directory_iterator(dir.path()))
            if (f.is_regular_file())
                cases.push_back({dir.path().filename().string(), f.path()});
    }
    std::sort(cases.begin(), cases.end(),
              [](const Case &a, const Case &b) { return a.file < b.file; });
    return cases;
}

std::vector<uint8_t> readBytes(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public testing::TestWithParam<Case> {};

TEST_P(FuzzRegression, ReplaysWithoutStopping)
{
    const Case &c = GetParam();
    const RunInput run = runOf(c.harness);
    ASSERT_NE(run, nullptr) << c.file << ": no fuzz harness is named " << c.harness;
    const std::vector<uint8_t> data = readBytes(c.file);
    // The replay's scratch home goes here, so one left by an aborted child
    // is removed too.
    lumenix_test::ScratchDir tmp("fuzz_regression_");
    ASSERT_FALSE(tmp.path().empty());
    ASSERT_EQ(setenv("LUMENIX_FUZZ_TMP", tmp.path().c_str(), 1), 0);
    EXPECT_EXIT(
        {
            run(data.data(), data.size());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "")
        << c.file;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case> &test) {
                             std::string n = test.param.harness + "_" +
                                             test.param.file.filename().string();
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

} // namespace
