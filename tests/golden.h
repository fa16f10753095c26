// Golden files: a text, or a frame of the headless terminal (cursor,
// characters as the terminal shows them, one attribute digit a cell),
// compared whole with a file under tests/data. With LUMENIX_UPDATE_GOLDEN=1
// in the environment the test writes the file instead; review the change
// before keeping it.
#ifndef LUMENIX_TESTS_GOLDEN_H
#define LUMENIX_TESTS_GOLDEN_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "headless.h"

namespace lumenix_test {

inline std::string frameText(const Frame &f)
{
    return "cursor " + std::to_string(f.cursorX) + " " + std::to_string(f.cursorY) + "\n" + f.text() +
           f.attributes();
}

// Text compared whole with the file tests/data/<relative>; with
// LUMENIX_UPDATE_GOLDEN=1 the file is written instead.
inline void expectGoldenText(const std::string &actual, const std::string &relative)
{
    const std::filesystem::path path = std::string(LUMENIX_SOURCE_DIR) + "/tests/data/" + relative;
    const char *update = std::getenv("LUMENIX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_TRUE(in.is_open()) << "no golden file " << path;
    EXPECT_EQ(actual, expected.str()) << "golden file " << relative;
}

inline void expectGolden(const Frame &f, const std::string &relative)
{
    expectGoldenText(frameText(f), relative);
}

} // namespace lumenix_test

#endif
