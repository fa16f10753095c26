// The configuration module reads a file only when it is a regular file
// within the size limit of its kind, and never waits on one: the reader,
// the monitor and board loaders and the configuration itself refuse a
// FIFO, a device, a directory and a file past its limit at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "config/Xcfg.h"
#include "config/vdif.h"
#include "config/vesa.h"
#include "config/xcfg_file.h"
#include "config/xqa.h"
#include "lumenix/services.h"
#include "setup/sfile.h"
#include "scratch_dir.h"

namespace {

using xcfg::file::Kind;
using xcfg::file::Status;

class FileRule : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path().empty());
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
        ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
        write("small.vda", "[MONITOR_DESCRIPTION]\n");
    }
    std::string path(const std::string &name) const { return (scratch.path() / name).string(); }
    void write(const std::string &name, const std::string &text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    // A file of size bytes, sparse, so the test writes nothing.
    void sized(const std::string &name, off_t size) const
    {
        write(name, "");
        ASSERT_EQ(truncate(path(name).c_str(), size), 0);
    }

    lumenix_test::ScratchDir scratch{"file_rule_"};
    lumenix::LogCapture log;
};

TEST_F(FileRule, RefusesWhatIsNoRegularFileNamingItsKind)
{
    struct Case {
        std::string path;
        Status::Fault fault;
        const char *text;
    } cases[] = {
        {path("fifo"), Status::NotRegular, "a FIFO, not a regular file"},
        {path("dir"), Status::NotRegular, "a directory, not a regular file"},
        {"/dev/zero", Status::NotRegular, "a character device, not a regular file"},
        {path("missing"), Status::System, "No such file or directory"},
        {path("small.vda"), Status::None, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Status status;
        EXPECT_EQ(xcfg::file::readable(c.path.c_str(), Kind::Description, status),
                  c.fault == Status::None);
        EXPECT_EQ(status.fault, c.fault);
        char text[160];
        xcfg::file::describe(status, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

// Each kind has its limit: a file of exactly the limit is read, one byte
// more is refused, saying by how much.
TEST_F(FileRule, SizeLimitPerKind)
{
    for (const Kind kind : {Kind::Configuration, Kind::Description, Kind::Edid}) {
        const size_t limit = xcfg::file::info(kind).limit;
        SCOPED_TRACE(xcfg::file::info(kind).name);
        sized("at", static_cast<off_t>(limit));
        sized("over", static_cast<off_t>(limit + 1));
        Status status;
        EXPECT_TRUE(xcfg::file::readable(path("at").c_str(), kind, status));
        EXPECT_FALSE(xcfg::file::readable(path("over").c_str(), kind, status));
        EXPECT_EQ(status.fault, Status::TooLarge);
        EXPECT_EQ(status.size, static_cast<long long>(limit + 1));
    }
    EXPECT_LE(xcfg::file::info(Kind::Description).limit, size_t{16} << 20);
}

// The module's own readers: each gives null at once, with no message, for
// what the rule refuses, and reads a description within its limit.
TEST_F(FileRule, ModuleReadersRefuseAtOnce)
{
    sized("huge.vda", static_cast<off_t>(xcfg::file::info(Kind::Description).limit + 1));
    for (const std::string &p : {path("fifo"), path("dir"), std::string("/dev/zero"), path("huge.vda")}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(VESAOpen(p.c_str()), nullptr);
        EXPECT_EQ(VDIFQuery(p.c_str()), nullptr);
        EXPECT_EQ(XQAQuery(p.c_str()), nullptr);
    }
    EXPECT_EQ(log.text(), "");
    VESAContext *small = VESAOpen(path("small.vda").c_str());
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(VESAGetFileLength(small), 22);
    VESADestroy(small);
}

// The configuration is held to the smaller limit of its kind: a file the
// reader would take as a description is too large for a configuration.
TEST_F(FileRule, ConfigurationHasItsOwnLimit)
{
    sized("big.ini", static_cast<off_t>(xcfg::file::info(Kind::Configuration).limit + 1));
    lumenix::setServerHome(scratch.path().string());
    for (const char *name : {"fifo", "big.ini"}) {
        SCOPED_TRACE(name);
        lumenix::setConfigFile(path(name));
        log.clear();
        EXPECT_EQ(XcfgConfig(XCFG_INTERFACE_VERSION), 0);
        EXPECT_EQ(log.text(), "Failed to open Qorvel.ini file \"" + path(name) + "\".\n");
    }
    lumenix::setConfigFile("");
}

// The setup tool reads its files by the same rule: a whole file is appended
// to what the text held, and what the rule refuses leaves the text as it
// was, with the reason.
TEST_F(FileRule, SetupReaderAppendsOrRefusesAsTheRule)
{
    sized("huge.ini", static_cast<off_t>(xcfg::file::info(Kind::Configuration).limit + 1));
    struct Case {
        std::string path;
        Status::Fault fault;
    } cases[] = {
        {path("small.vda"), Status::None},    {path("fifo"), Status::NotRegular},
        {path("dir"), Status::NotRegular},    {"/dev/zero", Status::NotRegular},
        {path("huge.ini"), Status::TooLarge}, {path("missing"), Status::System},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = "kept:";
        Status status;
        EXPECT_EQ(sreadfile(c.path.c_str(), text, Kind::Configuration, &status), c.fault == Status::None);
        EXPECT_EQ(status.fault, c.fault);
        EXPECT_EQ(text, c.fault == Status::None ? "kept:[MONITOR_DESCRIPTION]\n" : "kept:");
    }
}

} // namespace
