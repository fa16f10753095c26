// What crosses the boundary of a module: no exception leaves an entry point
// (each is declared noexcept, which its definition must repeat), and the
// built modules take no part in the C++ runtime's allocation or throwing;
// config.so allocates only through the host's Xalloc family.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "config/vesa.h"
#include "config/xqa.h"
#include "setup/setup.h"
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
NOTHROW(XcfgModeStatus);
NOTHROW(XcfgTimingStatus);
NOTHROW(XcfgModeStatusText);
NOTHROW(XcfgCalculateClocks);
NOTHROW(XcfgRelease);
NOTHROW(VESAOpenText);
NOTHROW(XQAQuery);
NOTHROW(VDIFQuery);
NOTHROW(XLullExtensionInit);
NOTHROW(XLull);
NOTHROW(XLullReset);
NOTHROW(setup);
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

// Whether name is operator new or delete of any form, or raises an exception.
bool isRuntimeName(const std::string &name)
{
    for (const char *prefix : {"_Znw", "_Zna", "_Zdl", "_Zda"})
        if (name.starts_with(prefix))
            return true;
    for (const char *exact : {"__cxa_throw", "__cxa_rethrow", "__cxa_allocate_exception"})
        if (name == exact)
            return true;
    // std::__throw_length_error and its kin: _ZSt<length>__throw_...
    if (name.starts_with("_ZSt")) {
        size_t i = 4;
        while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])))
            ++i;
        return i > 4 && name.compare(i, 8, "__throw_") == 0;
    }
    return false;
}

bool isAllocatorName(const std::string &name)
{
    for (const char *exact : {"malloc", "calloc", "realloc", "reallocarray", "free", "strdup",
                              "strndup", "posix_memalign", "aligned_alloc", "memalign", "valloc"})
        if (name == exact)
            return true;
    return false;
}

TEST(ModuleBoundary, ModulesNeitherThrowNorAllocateBehindTheHost)
{
    const struct {
        const char *module;
        bool allocatorToo; // the module must allocate through the host alone
    } cases[] = {
        {"config.so", true},
        {"xlull.so", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        const std::vector<std::string> names =
            undefinedSymbols(std::string(LUMENIX_MODULE_DIR) + "/" + c.module);
        ASSERT_FALSE(names.empty());
        for (const std::string &name : names) {
            EXPECT_FALSE(isRuntimeName(name)) << name;
            if (c.allocatorToo) {
                EXPECT_FALSE(isAllocatorName(name)) << name;
            }
        }
    }
}

TEST(ModuleBoundary, ForbiddenNamesAreRecognised)
{
    for (const char *name : {"_Znwm", "_ZdlPvm", "_Znam", "_ZdaPv", "__cxa_throw",
                             "_ZSt20__throw_length_errorPKc", "_ZSt9__throw_bad_allocv"})
        EXPECT_TRUE(isRuntimeName(name)) << name;
    for (const char *name : {"_Unwind_Resume", "memcpy", "_ZSt4cout", "__cxa_finalize"})
        EXPECT_FALSE(isRuntimeName(name)) << name;
    EXPECT_TRUE(isAllocatorName("malloc"));
    EXPECT_FALSE(isAllocatorName("mallocx"));
}

} // namespace
