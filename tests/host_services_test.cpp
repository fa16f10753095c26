// The reference host's services: path expansion, the configuration file's
// name, the log's line count and the hooks a test or fuzzing host sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "lumenix/services.h"

namespace {

class HostServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumenix::resetGlobals();
        lumenix::setServerHome("/srv/home");
        lumenix::setConfigFile("");
        setenv("LUMENIX_TEST_DIR", "/data/fonts", 1);
        unsetenv("LUMENIX_TEST_UNSET");
        if (const char *home = std::getenv("HOME"))
            savedHome_ = home;
        setenv("HOME", "/home/admin", 1);
    }
    void TearDown() override
    {
        unsetenv("LUMENIX_TEST_DIR");
        if (savedHome_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", savedHome_.c_str(), 1);
        lumenix::setConfigFile("");
        lumenix::setAllocationFailureHook(nullptr);
        lumenix::setPathHook(nullptr);
        lumenix::resetGlobals();
    }

private:
    std::string savedHome_;
};

struct ExpandCase {
    const char *path;
    int size;
    const char *expected; // null: the expansion must fail
};

TEST_F(HostServicesTest, ExpandPath)
{
    const ExpandCase cases[] = {
        {"fonts/misc", 1024, "/srv/home/fonts/misc"},
        {"/usr/lib/X11/rgb", 1024, "/usr/lib/X11/rgb"},
        {"$HOME/fonts", 1024, "/home/admin/fonts"},
        {"$LUMENIX_TEST_DIR/misc", 1024, "/data/fonts/misc"},
        {"$LUMENIX_TEST_DIR", 1024, "/data/fonts"},
        {"$LUMENIX_TEST_UNSET/misc", 1024, nullptr},
        {"$/misc", 1024, nullptr},
        // "/srv/home/etc" is 13 characters: 14 bytes fit it, 13 do not.
        {"etc", 14, "/srv/home/etc"},
        {"etc", 13, nullptr},
        {"/abc", 5, "/abc"},
        {"/abc", 4, nullptr},
        {"$LUMENIX_TEST_DIR/x", 14, "/data/fonts/x"},
        {"$LUMENIX_TEST_DIR/x", 13, nullptr},
        {"etc", 0, nullptr},
    };
    for (const ExpandCase &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.size) + " bytes");
        char out[1024];
        std::memset(out, 'X', sizeof out);
        int ok = ddxExpandPath(c.path, out, c.size);
        if (c.expected) {
            ASSERT_NE(ok, 0);
            EXPECT_STREQ(out, c.expected);
        } else {
            EXPECT_EQ(ok, 0);
            // A failed expansion writes nothing, not even into the space it had.
            EXPECT_EQ(out[0], 'X');
        }
    }
}

TEST_F(HostServicesTest, ExpandPathUsesCurrentHome)
{
    lumenix::setServerHome("/other/home/");
    char out[1024];
    ASSERT_NE(ddxExpandPath("etc/Xrgb", out, sizeof out), 0);
    EXPECT_STREQ(out, "/other/home/etc/Xrgb");
    EXPECT_STREQ(ddxServerHome, "/other/home");
}

// A path hook sees the expanded path, may rewrite or refuse it, and the
// caller's buffer size applies to what it leaves.
TEST_F(HostServicesTest, PathHookRewritesOrRefusesExpandedPaths)
{
    lumenix::setPathHook([](std::string &path) {
        if (path.find("secret") != std::string::npos)
            return false;
        if (path.rfind("/srv/home/", 0) != 0)
            path = "/srv/home/outside" + path;
        return true;
    });
    char out[1024];
    ASSERT_NE(ddxExpandPath("fonts/misc", out, sizeof out), 0);
    EXPECT_STREQ(out, "/srv/home/fonts/misc");
    ASSERT_NE(ddxExpandPath("$HOME/fonts", out, sizeof out), 0);
    EXPECT_STREQ(out, "/srv/home/outside/home/admin/fonts");
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(ddxExpandPath("/etc/secret", out, sizeof out), 0);
    EXPECT_EQ(out[0], 'X');
    // "/abc" fits 5 bytes, "/srv/home/outside/abc" does not.
    EXPECT_EQ(ddxExpandPath("/abc", out, 5), 0);
    EXPECT_EQ(out[0], 'X');
    lumenix::setPathHook(nullptr);
    ASSERT_NE(ddxExpandPath("/abc", out, 5), 0);
    EXPECT_STREQ(out, "/abc");
}

// The allocation failure hook fails exactly the calls it picks; a failed
// Xrealloc leaves the block as it was.
TEST_F(HostServicesTest, AllocationFailureHookFailsTheCallsItPicks)
{
    static std::vector<unsigned long> asked;
    asked.clear();
    lumenix::setAllocationFailureHook([](unsigned long size) {
        asked.push_back(size);
        return size == 13;
    });
    auto *block = static_cast<char *>(Xalloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abc", 4);
    EXPECT_EQ(Xalloc(13), nullptr);
    EXPECT_EQ(Xcalloc(13), nullptr);
    EXPECT_EQ(Xrealloc(block, 13), nullptr);
    EXPECT_STREQ(block, "abc");
    void *zeroed = Xcalloc(8);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(static_cast<char *>(zeroed)[7], 0);
    block = static_cast<char *>(Xrealloc(block, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    EXPECT_EQ(asked, (std::vector<unsigned long>{4, 13, 13, 13, 8, 64}));
    Xfree(zeroed);
    Xfree(block);
}

TEST_F(HostServicesTest, ConfigFileDefaultsUnderHome)
{
    EXPECT_STREQ(ddxGetConfigFile(), "/srv/home/etc/Qorvel.ini");
    lumenix::setConfigFile("my.ini");
    EXPECT_STREQ(ddxGetConfigFile(), "my.ini");
}

TEST_F(HostServicesTest, LogLineCountCountsLinesNotCalls)
{
    lumenix::LogCapture log;
    unsigned long before = lumenix::logLineCount();
    // A reader report comes in two pieces: the position, then the message.
    ErrorF("[%s:%d] ", "a.ini", 3);
    EXPECT_EQ(lumenix::logLineCount() - before, 1u);
    ErrorF("illegal character %d\n", 64);
    EXPECT_EQ(lumenix::logLineCount() - before, 1u);
    ErrorF("two\nlines\n");
    EXPECT_EQ(lumenix::logLineCount() - before, 3u);
    ErrorF("%s", "");
    EXPECT_EQ(lumenix::logLineCount() - before, 3u);
    // A last line without its line feed still counts.
    ErrorF("unfinished");
    EXPECT_EQ(lumenix::logLineCount() - before, 4u);
    ErrorF(" still\n");
    EXPECT_EQ(lumenix::logLineCount() - before, 4u);
    EXPECT_EQ(log.text(), "[a.ini:3] illegal character 64\ntwo\nlines\nunfinished still\n");
}

// A problem reported again is one problem; each call counts what came
// since the one before.
TEST_F(HostServicesTest, LogProblemsCountDistinctLinesSinceTheLastCall)
{
    lumenix::LogCapture log;
    ddxGetLogProblems();
    for (int i = 0; i < 3; ++i) {
        ErrorF("[%s:%d] ", "a.ini", 3);
        ErrorF("illegal character %d\n", 64);
    }
    ErrorF("another\n");
    EXPECT_EQ(ddxGetLogProblems(), 2u);
    EXPECT_EQ(ddxGetLogProblems(), 0u);
    // The same line again after a call counts again; a last line without
    // its line feed counts too.
    ErrorF("another\nunfinished");
    EXPECT_EQ(ddxGetLogProblems(), 2u);
    ErrorF("\n");
    ddxGetLogProblems();
}

TEST_F(HostServicesTest, SaveReportLine)
{
    const struct {
        bool reported;
        const char *written, *backup;
        std::string line;
    } cases[] = {
        {false, nullptr, nullptr, ""},
        {true, nullptr, nullptr, "lumenix setup: nothing was written"},
        {true, "/etc/Qorvel.ini", nullptr,
         "lumenix setup: the configuration was written to /etc/Qorvel.ini; no previous version was kept"},
        {true, "/etc/Qorvel.ini", "/etc/Qorvel.ini.bak",
         "lumenix setup: the configuration was written to /etc/Qorvel.ini; the previous version is kept in "
         "/etc/Qorvel.ini.bak"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        if (c.reported) {
            std::string written = c.written ? c.written : "";
            ddxSaveReport(c.written ? written.c_str() : nullptr, c.backup);
            written.assign("changed after the call"); // the host keeps its own copy
        }
        EXPECT_EQ(lumenix::saveReportLine(), c.line);
    }
}

TEST_F(HostServicesTest, LogLineObserverSeesEveryLine)
{
    lumenix::LogCapture log;
    std::vector<std::string> lines;
    lumenix::setLogLineObserver([&](std::string_view line) { lines.emplace_back(line); });
    ErrorF("[%s:%d] ", "a.ini", 3);
    ErrorF("illegal character %d\n", 64);
    ErrorF("two\nlines\nunfinished");
    EXPECT_EQ(lines, (std::vector<std::string>{"[a.ini:3] illegal character 64", "two", "lines"}));
    lumenix::setLogLineObserver(nullptr);
    EXPECT_EQ(lines.back(), "unfinished");
    ErrorF(" still\n");
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(log.text(), "[a.ini:3] illegal character 64\ntwo\nlines\nunfinished still\n");
}

// The kernel's name becomes the name the setup tool's tables compare
// exactly; --os (setOSName) is taken as given.
TEST_F(HostServicesTest, OsNameFromTheKernelName)
{
    const struct {
        const char *kernel;
        const char *name;
    } cases[] = {
        {"Linux", "LINUX"},
        {"FreeBSD", "FreeBSD"},
        {"NetBSD", "NetBSD"},
        {"BSD/OS", "BSD/OS"},
        {"BSD/386", "BSD/OS"},
        {"SunOS", "SOLARIS"},
        {"SCO_SV", "SCO"},
        {"UNIX_SV", "SVR4"},
        {"UnixWare", "SVR4"},
        {"SINIX-N", "SINIX"},
        {"SINIX-Z", "SINIX"},
        {"ReliantUNIX-Y", "SINIX"},
        {"LynxOS", "LynxOS"},
        {"ISC", "ISC"},
        // Unknown names stay as they are; near misses are not matched.
        {"OpenBSD", "OpenBSD"},
        {"Darwin", "Darwin"},
        {"LINUX", "LINUX"},
        {"linux", "linux"},
        {"SINIX", "SINIX"},
        {"Linux2", "Linux2"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lumenix::osNameFor(c.kernel), c.name) << c.kernel;
#ifdef __linux__
    EXPECT_EQ(lumenix::systemOSName(), "LINUX");
#endif
    lumenix::setOSName("FreeBSD");
    EXPECT_STREQ(ddxOSName, "FreeBSD");
}

} // namespace
