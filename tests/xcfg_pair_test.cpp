// Sizes and pairs written as two numbers joined by x: the reader takes them
// as a formatted scan would, which the files' sizes have always been read
// with, so every text, well-formed or not, must read as that scan reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/xcfg_pair.h"

namespace {

TEST(SizePair, ReadsAsTheFormattedScanDoes)
{
    const char *const texts[] = {
        "640x480", "640X480", "640xX480", "640xxx480", "1024x768x60", "640", "640x", "x480", "", " ",
        "abc", "640.5x480", "0640x0480", " 640x 480", "\t7x\n8", "-640x-480", "+1x+2", "-x1", "1x-",
        "1e3x2", "640x480;", "0x0",
        // Past the digits read directly, and past what a long holds.
        "123456789012345678x9", "1234567890123456789x9", "9223372036854775807x1",
        "9223372036854775808x1", "99999999999999999999999x-99999999999999999999999",
        // Past 16 bits: a board's sizes keep the low bits, as the scan does.
        "70000x65536", "32768x-32769",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        long wantFirst = -7, wantSecond = -7;
        const int scanned = std::sscanf(text, "%ld%*[xX]%ld", &wantFirst, &wantSecond);
        long first = -7, second = -7;
        EXPECT_EQ(xcfg::readPair(text, &first, &second), scanned < 0 ? 0 : scanned);
        EXPECT_EQ(first, wantFirst);
        EXPECT_EQ(second, wantSecond);

        short shortFirst = -7, shortSecond = -7;
        std::sscanf(text, "%hd%*[xX]%hd", &shortFirst, &shortSecond);
        EXPECT_EQ(static_cast<int16_t>(first), shortFirst);
        EXPECT_EQ(static_cast<int16_t>(second), shortSecond);
    }
}

} // namespace
