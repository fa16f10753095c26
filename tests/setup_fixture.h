// A fixture for tests of the setup pages: a scratch server home with its
// etc folder, one blank screen of the test's own as the server's only one,
// and no main-menu values; all of it put back after the test.
#ifndef LUMENIX_TESTS_SETUP_FIXTURE_H
#define LUMENIX_TESTS_SETUP_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/host.h"
#include "lumenix/services.h"
#include "scratch_dir.h"
#include "setup/setup.h"
#include "setup/svideo.h"

namespace lumenix_test {

// A main-menu value as text, "(null)" when unset.
inline std::string value(int index) { return cfg_items[index] ? cfg_items[index] : "(null)"; }

class SetupHomeTest : public ::testing::Test {
protected:
    // prefix names the scratch home, as ScratchDir takes it.
    explicit SetupHomeTest(const std::string &prefix) : home_{prefix} {}

    void SetUp() override
    {
        lumenix::resetGlobals();
        ASSERT_FALSE(home_.path().empty());
        std::filesystem::create_directories(home_.path() / "etc");
        lumenix::setServerHome(home_.path().string());
        lumenix::setConfigFile("");
        std::fill(std::begin(cfg_items), std::end(cfg_items), nullptr);
        ddxInfo.numScreens = 1;
        ddxInfo.screens[0] = &screen_;
    }
    void TearDown() override
    {
        detachScreen();
        cvisual = nullptr;
        lumenix::resetGlobals();
        std::fill(std::begin(cfg_items), std::end(cfg_items), nullptr);
    }

    // Takes the test's own screen out of ddxInfo, so that releasing the
    // configuration does not free it.
    void detachScreen()
    {
        if (ddxInfo.screens[0] == &screen_) {
            ddxInfo.screens[0] = nullptr;
            ddxInfo.numScreens = 0;
        }
    }

    void write(const std::string &relative, const std::string &text)
    {
        std::ofstream(home_.path() / relative, std::ios::binary) << text;
    }

    ScratchDir home_;
    ScreenRec screen_{};
};

} // namespace lumenix_test

#endif
