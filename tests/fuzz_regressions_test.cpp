// The inputs the fuzz harnesses found faults with, replayed through the
// very calls the harnesses make: tests/data/fuzz/<harness>/<input>. A
// broken promise aborts the program, so every case runs in a child.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/edid_target.h"
#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;

using Harness = int (*)(const uint8_t *, size_t);

const std::map<std::string, Harness> kHarnesses = {
    {"reader", lumenix::fuzz::runReader},
    {"config", lumenix::fuzz::runConfig},
    {"xqa", lumenix::fuzz::runXqa},
    {"vdif_text", lumenix::fuzz::runVdifText},
    {"vdif_binary", lumenix::fuzz::runVdifBinary},
    {"timing", lumenix::fuzz::runTiming},
    {"clocks", lumenix::fuzz::runClocks},
    {"xlull", lumenix::fuzz::runXlull},
    {"ssave", lumenix::fuzz::runSave},
    {"edid", lumenix::fuzz::runEdid},
};

TEST(FuzzRegressions, EveryFoundInputRunsClean)
{
    const fs::path root = LUMENIX_SOURCE_DIR "/tests/data/fuzz";
    size_t cases = 0;
    for (const auto &dir : fs::directory_iterator(root)) {
        const std::string harness = dir.path().filename().string();
        auto run = kHarnesses.find(harness);
        ASSERT_NE(run, kHarnesses.end()) << "no harness " << harness;
        std::vector<fs::path> inputs;
        for (const auto &f : fs::directory_iterator(dir.path()))
            inputs.push_back(f.path());
        std::sort(inputs.begin(), inputs.end());
        for (const fs::path &input : inputs) {
            SCOPED_TRACE(harness + "/" + input.filename().string());
            std::ifstream in(input, std::ios::binary);
            const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EXIT(
                {
                    run->second(data.data(), data.size());
                    std::exit(0);
                },
                ::testing::ExitedWithCode(0), "");
            ++cases;
        }
    }
    EXPECT_GT(cases, 0u);
}

} // namespace
