// The built xlull.so loaded as a host loads it: every host name it needs
// resolves against the reference host's extension hooks (this program
// exports them), its entry points bind by name, and its handler answers
// through the host's dispatcher. The module path comes as the argument.
#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <utility>
#include <vector>

#include "lumenix/extension.h"

namespace {

const char *g_module;

TEST(XLullModule, LoadsIntoTheHostAndAnswersThroughItsDispatcher)
{
    void *module = dlopen(g_module, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto init = reinterpret_cast<void (*)()>(dlsym(module, "XLullExtensionInit"));
    auto reqCode = static_cast<unsigned char *>(dlsym(module, "XLullReqCode"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(reqCode, nullptr);
    ASSERT_NE(dlsym(module, "XLull"), nullptr);
    ASSERT_NE(dlsym(module, "XLullReset"), nullptr);

    init();
    const ExtensionEntry *entry = lumenix::findExtension("XLull");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->base, lumenix::kFirstExtensionOpcode);
    EXPECT_EQ(*reqCode, entry->base);

    lumenix::setClock(1000);
    lastDeviceEventTime.milliseconds = 400;
    const uint8_t major = *reqCode;
    lumenix::Client native(false), swapped(true);
    EXPECT_EQ(native.dispatch(std::vector<uint8_t>{major, 0, 1, 0}), Success);
    EXPECT_EQ(swapped.dispatch(std::vector<uint8_t>{major, 0, 0, 1}), Success);
    std::vector<uint8_t> want(32, 0);
    want[0] = 1;
    want[2] = 1;      // sequence 1, least significant byte first
    want[8] = 0x58;   // idle 600 = 0x258
    want[9] = 0x02;
    EXPECT_EQ(native.output(), want);
    std::swap(want[2], want[3]);
    std::swap(want[8], want[11]);
    std::swap(want[9], want[10]);
    EXPECT_EQ(swapped.output(), want);

    native.clearOutput();
    EXPECT_EQ(native.dispatch(std::vector<uint8_t>{major, 0, 2, 0, 0, 0, 0, 0}), BadLength);
    ASSERT_EQ(native.output().size(), 32u);
    EXPECT_EQ(native.output()[0], 0); // an error, not a reply

    lumenix::resetExtensions();
    lumenix::setClock(std::nullopt);
    dlclose(module);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlull_module_host PATH/TO/xlull.so\n");
        return 2;
    }
    g_module = argv[1];
    return RUN_ALL_TESTS();
}
