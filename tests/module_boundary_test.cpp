// What crosses the boundary of a module: no exception leaves an entry point
// (each is declared noexcept, which its definition must repeat), and the
// built modules take no part in the C++ runtime's allocation or throwing;
// config.so allocates only through the host's Xalloc family.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "config/vesa.h"
#include "config/xqa.h"
#include "xlull/xlull.h"

#include "run_command.h"

namespace {

template <class F> constexpr bool kNothrow = false;
template <class R, class... A> constexpr bool kNothrow<R (*)(A...) noexcept> = true;
template <class R, class... A> constexpr bool kNothrow<R (*)(A..., ...) noexcept> = true;

#define NOTHROW(f) static_assert(kNothrow<decltype(&f)>, #f " lets exceptions out")
NOTHROW(VESAOpen);
NOTHROW(VESADestroy);
NOTHROW(VESAGetFileLength);
NOTHROW(VESAToken);
NOTHROW(VESASection);
NOTHROW(VESAGetString);
NOTHROW(VESAGetInt);
NOTHROW(VESAGetScaled);
NOTHROW(VESAGetToken);
NOTHROW(VESAGetBool);
NOTHROW(VESAGetIntArray);
NOTHROW(VESAGetScaledArray);
NOTHROW(VESAGetStringArray);
NOTHROW(VESAGetVersion);
NOTHROW(VESAGetTag);
NOTHROW(VESAGetComment);
// Its format attribute does not go into a template argument.
static_assert(noexcept(VESAErrorF(nullptr, "%s", "")), "VESAErrorF lets exceptions out");
NOTHROW(XcfgConfig);
NOTHROW(XcfgSiteInfo);
NOTHROW(XcfgKeyboard);
NOTHROW(XcfgMouse);
NOTHROW(XcfgTablet);
NOTHROW(XcfgTouchScreen);
NOTHROW(XcfgGraphics);
NOTHROW(XcfgXQA);
NOTHROW(XcfgSetupScreen);
NOTHROW(XcfgCalculateClocks);
NOTHROW(XQAQuery);
NOTHROW(VDIFQuery);
NOTHROW(XLullExtensionInit);
NOTHROW(XLull);
NOTHROW(XLullReset);
#undef NOTHROW

// The symbols a module leaves for the dynamic linker to find.
std::vector<std::string> undefinedSymbols(const std::string &module)
{
    const lumenix_test::CommandResult r = lumenix_test::runCommand("nm -uD " + module);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> names;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, last;
        while (words >> word)
            last = word;
        if (!last.empty())
            names.push_back(last.substr(0, last.find('@')));
    }
    return names;
}

TEST(ModuleBoundary, ModulesNeitherThrowNorAllocateBehindTheHost)
{
    // operator new and delete of every form, and whatever raises an exception.
    const std::string runtime = "_Zn[wa].*|_Zd[la].*|__cxa_(throw|rethrow|allocate_exception)|"
                                "_ZSt[0-9]+__throw_.*";
    const std::string allocator =
        "malloc|calloc|realloc|reallocarray|free|strdup|strndup|posix_memalign|aligned_alloc|"
        "memalign|valloc";
    const struct {
        const char *module;
        std::string forbidden;
    } cases[] = {
        {"config.so", runtime + "|" + allocator},
        {"xlull.so", runtime},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        const std::vector<std::string> names =
            undefinedSymbols(std::string(LUMENIX_MODULE_DIR) + "/" + c.module);
        ASSERT_FALSE(names.empty());
        const std::regex forbidden(c.forbidden);
        for (const std::string &name : names)
            EXPECT_FALSE(std::regex_match(name, forbidden)) << name;
    }
}

} // namespace
