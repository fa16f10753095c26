// The reference host's services: path expansion, the configuration file's
// name and the log's line count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

TEST_F(HostServicesTest, OsNameIsUpperCase)
{
    std::string name = lumenix::systemOSName();
    ASSERT_FALSE(name.empty());
    for (char c : name)
        EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
#ifdef __linux__
    EXPECT_EQ(name, "LINUX");
#endif
    lumenix::setOSName("FREEBSD");
    EXPECT_STREQ(ddxOSName, "FREEBSD");
}

} // namespace
