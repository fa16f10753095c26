// Replacing the configuration file: permission bits, symbolic links, owner
// and group, rewriting in place, and faults at every point (a read-only
// file system, a full disk, a file size limit, the writer killed) that must
// leave the old file byte for byte as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <sys/ioctl.h>
#include <linux/fs.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/host.h"
#include "lumenix/services.h"
#include "scratch_dir.h"
#include "ssave_helpers.h"
#include "setup/ssave.h"
#include "setup/ssave_file.h"

namespace fs = std::filesystem;

namespace {

using lumenix_test::readFile;

const std::string kOld = "// the old configuration\n[SETTINGS]\n    SnfFormat = SUN;\n";

void writeFile(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> names(const fs::path &dir)
{
    std::set<std::string> out;
    for (const auto &entry : fs::directory_iterator(dir))
        out.insert(entry.path().filename().string());
    return out;
}

mode_t modeOf(const fs::path &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Fills the file system of path with a file there, up to its last block.
bool fillUp(const fs::path &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    return true;
}

// A text of the given size, different from the old file.
std::string newText(size_t size)
{
    std::string text;
    while (text.size() < size)
        text += "[SCREEN] Depth = " + std::to_string(text.size()) + ";\n";
    text.resize(size);
    return text;
}

// A file system mounted for one test, gone at the end of it.
class Mount {
public:
    Mount(const fs::path &target, const char *source, const char *type, unsigned long flags,
          const char *options)
        : target_(target)
    {
        if (!fs::exists(target))
            fs::create_directories(target);
        if (mount(source, target.c_str(), type, flags, options) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~Mount()
    {
        if (mounted_)
            umount2(target_.c_str(), MNT_DETACH);
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &error() const { return error_; }

    // Makes it read-only (a bind mount keeps its source writable).
    bool readOnly(bool bind = false)
    {
        unsigned long flags = MS_REMOUNT | MS_RDONLY | (bind ? MS_BIND : 0);
        return mount(nullptr, target_.c_str(), nullptr, flags, nullptr) == 0;
    }

private:
    fs::path target_;
    bool mounted_ = false;
    std::string error_;
};

#define SKIP_UNLESS_MOUNTED(m)                                                                     \
    if (!(m).mounted())                                                                            \
    GTEST_SKIP() << "cannot mount a file system here (" << (m).error() << "); run as root"

class SsaveFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    fs::path path(const std::string &name) const { return dir_.path() / name; }

    lumenix_test::ScratchDir dir_{"ssave_file_"};
};

TEST_F(SsaveFile, ModeIs0644WhateverTheMask)
{
    const mode_t mask = umask(077);
    const fs::path target = path("Qorvel.ini");
    EXPECT_TRUE(ssavefile(target.c_str(), "new\n"));
    EXPECT_EQ(modeOf(target), 0644u);
    EXPECT_EQ(readFile(target), "new\n");

    // An old file of other bits gets them too; its backup keeps the old ones.
    chmod(target.c_str(), 0600);
    EXPECT_TRUE(ssavefile(target.c_str(), "newer\n"));
    EXPECT_EQ(modeOf(target), 0644u);
    EXPECT_EQ(readFile(target), "newer\n");
    EXPECT_EQ(modeOf(path("Qorvel.ini.bak")), 0600u);
    EXPECT_EQ(readFile(path("Qorvel.ini.bak")), "new\n");
    EXPECT_EQ(names(dir_.path()), (std::set<std::string>{"Qorvel.ini", "Qorvel.ini.bak"}));
    umask(mask);

    // The whole writer as the exit dialog calls it.
    lumenix::resetGlobals();
    lumenix::setConfigFile(path("none.ini").string());
    umask(077);
    EXPECT_EQ(ssave(path("saved.ini").c_str()), 1);
    umask(mask);
    EXPECT_EQ(modeOf(path("saved.ini")), 0644u);
    EXPECT_EQ(readFile(path("saved.ini")).rfind("//\n// Lumenix 1.2, Build 1302\n", 0), 0u);
    lumenix::setConfigFile("");
}

// The real file is replaced in its own directory; the links that lead to
// it stay links, also a link to a file not there yet.
TEST_F(SsaveFile, SymbolicLinkStaysALink)
{
    fs::create_directories(path("real"));
    fs::create_directories(path("links"));
    writeFile(path("real/Qorvel.ini"), kOld);
    fs::create_symlink("../real/Qorvel.ini", path("links/first"));
    fs::create_symlink(path("links/first"), path("links/second"));
    fs::create_symlink("../real/later.ini", path("links/dangling"));

    EXPECT_TRUE(ssavefile(path("links/second").c_str(), "new\n"));
    EXPECT_TRUE(fs::is_symlink(path("links/second")));
    EXPECT_TRUE(fs::is_symlink(path("links/first")));
    EXPECT_EQ(fs::read_symlink(path("links/first")), "../real/Qorvel.ini");
    EXPECT_EQ(readFile(path("real/Qorvel.ini")), "new\n");
    EXPECT_EQ(modeOf(path("real/Qorvel.ini")), 0644u);

    EXPECT_TRUE(ssavefile(path("links/dangling").c_str(), "later\n"));
    EXPECT_TRUE(fs::is_symlink(path("links/dangling")));
    EXPECT_EQ(readFile(path("real/later.ini")), "later\n");

    // The backup lies beside the real file, not beside the link.
    EXPECT_EQ(readFile(path("real/Qorvel.ini.bak")), kOld);
    EXPECT_EQ(names(path("real")), (std::set<std::string>{"Qorvel.ini", "Qorvel.ini.bak", "later.ini"}));
    EXPECT_EQ(names(path("links")), (std::set<std::string>{"first", "second", "dangling"}));

    // A loop of links names no file.
    fs::create_symlink("loop_b", path("links/loop_a"));
    fs::create_symlink("loop_a", path("links/loop_b"));
    EXPECT_FALSE(ssavefile(path("links/loop_a").c_str(), "x\n"));
}

TEST_F(SsaveFile, NotAFile)
{
    fs::create_directories(path("dir"));
    EXPECT_FALSE(ssavefile(path("dir").c_str(), "x\n"));
    EXPECT_FALSE(ssavefile(path("missing/Qorvel.ini").c_str(), "x\n"));
    EXPECT_FALSE(ssavefile("", "x\n"));
    EXPECT_FALSE(ssavefile(nullptr, "x\n"));
    EXPECT_EQ(names(dir_.path()), std::set<std::string>{"dir"});
}

TEST_F(SsaveFile, OwnerAndGroupKeptByRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    const fs::path target = path("Qorvel.ini");
    writeFile(target, kOld);
    ASSERT_EQ(chown(target.c_str(), 1234, 5678), 0);
    EXPECT_TRUE(ssavefile(target.c_str(), "new\n"));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Root can write into any directory, so a read-only mount it is.
TEST_F(SsaveFile, ReadOnlyFileSystem)
{
    Mount fsMount(path("ro"), "tmpfs", "tmpfs", 0, "size=1m");
    SKIP_UNLESS_MOUNTED(fsMount);
    const fs::path target = path("ro/Qorvel.ini");
    writeFile(target, kOld);
    ASSERT_TRUE(fsMount.readOnly());
    EXPECT_FALSE(ssavefile(target.c_str(), newText(100)));
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(names(path("ro")), std::set<std::string>{"Qorvel.ini"});
}

TEST_F(SsaveFile, FullDisk)
{
    Mount fsMount(path("small"), "tmpfs", "tmpfs", 0, "size=64k");
    SKIP_UNLESS_MOUNTED(fsMount);
    const fs::path target = path("small/Qorvel.ini");
    writeFile(target, kOld);
    ASSERT_TRUE(fillUp(path("small/filler")));
    EXPECT_FALSE(ssavefile(target.c_str(), newText(20000)));
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(names(path("small")), (std::set<std::string>{"Qorvel.ini", "filler"}));
}

// A file size limit stops the writing part of the way; the signal it
// raises is ignored, as a server that sets such a limit would.
TEST_F(SsaveFile, FileSizeLimit)
{
    const fs::path target = path("Qorvel.ini");
    writeFile(target, kOld);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        _exit(ssavefile(target.c_str(), newText(10000)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report its failure";
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(names(dir_.path()), std::set<std::string>{"Qorvel.ini"});
}

// The writing process killed with SIGKILL as it enters a system call of
// the save: the old file stays whole; only the new file's beginnings may
// be left beside it, and a later save is not hindered by them.
TEST_F(SsaveFile, KilledWhileWriting)
{
    struct KillPoint {
        const char *name;
        std::set<long> calls;
    };
    const KillPoint points[] = {
        {"first write", {SYS_pwrite64, SYS_write}},
        {"sync", {SYS_fsync, SYS_fdatasync}},
        {"rename", {SYS_rename, SYS_renameat, SYS_renameat2}},
    };
    const fs::path target = path("Qorvel.ini");
    for (const KillPoint &point : points) {
        SCOPED_TRACE(point.name);
        writeFile(target, kOld);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                _exit(77);
            raise(SIGSTOP);
            ssavefile(target.c_str(), newText(50000));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "this system does not let a test trace its child";
        ASSERT_TRUE(WIFSTOPPED(status));
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        bool killed = false;
        while (!killed) {
            ASSERT_EQ(ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0);
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_FALSE(WIFEXITED(status)) << "the save ran to its end";
            if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80))
                continue;
            __ptrace_syscall_info info{};
            ASSERT_GT(ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info), 0);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY &&
                point.calls.count(static_cast<long>(info.entry.nr))) {
                kill(child, SIGKILL);
                killed = true;
            }
        }
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(readFile(target), kOld);
        for (const std::string &name : names(dir_.path())) {
            if (name != "Qorvel.ini") {
                EXPECT_EQ(name.rfind(".Qorvel.ini.", 0), 0u) << name;
            }
        }
        EXPECT_TRUE(ssavefile(target.c_str(), "after\n"));
        EXPECT_EQ(readFile(target), "after\n");
        for (const std::string &name : names(dir_.path())) {
            if (name != "Qorvel.ini")
                fs::remove(path(name));
        }
    }
}

// A file mounted on its own place cannot be renamed over: it is rewritten
// in place and stays mounted.
TEST_F(SsaveFile, MountedFileRewrittenInPlace)
{
    writeFile(path("source.ini"), kOld);
    writeFile(path("Qorvel.ini"), "// under the mount\n");
    Mount bind(path("Qorvel.ini"), path("source.ini").c_str(), nullptr, MS_BIND, nullptr);
    SKIP_UNLESS_MOUNTED(bind);
    const std::string text = newText(300);
    EXPECT_TRUE(ssavefile(path("Qorvel.ini").c_str(), text));
    EXPECT_EQ(readFile(path("source.ini")), text);
    EXPECT_EQ(readFile(path("Qorvel.ini")), text);
    EXPECT_EQ(readFile(path("Qorvel.ini.bak")), kOld);
    EXPECT_EQ(names(dir_.path()), (std::set<std::string>{"Qorvel.ini", "Qorvel.ini.bak", "source.ini"}));
}

// A writable file in a directory where nothing can be created: rewritten in
// place; when that fails part of the way, its old text is put back.
TEST_F(SsaveFile, FileInReadOnlyDirectory)
{
    Mount dirMount(path("etc"), "tmpfs", "tmpfs", 0, "size=1m");
    SKIP_UNLESS_MOUNTED(dirMount);
    Mount fileSystem(path("store"), "tmpfs", "tmpfs", 0, "size=16k");
    SKIP_UNLESS_MOUNTED(fileSystem);
    writeFile(path("etc/Qorvel.ini"), "// under the mount\n");
    writeFile(path("store/Qorvel.ini"), kOld);
    Mount bind(path("etc/Qorvel.ini"), path("store/Qorvel.ini").c_str(), nullptr, MS_BIND, nullptr);
    SKIP_UNLESS_MOUNTED(bind);
    ASSERT_TRUE(dirMount.readOnly());
    const fs::path target = path("etc/Qorvel.ini");

    const std::string text = newText(3000);
    EXPECT_TRUE(ssavefile(target.c_str(), text));
    EXPECT_EQ(readFile(target), text);

    // The store is full but for the page the file has: a longer text fails
    // half-way.
    writeFile(path("store/Qorvel.ini"), kOld);
    ASSERT_TRUE(fillUp(path("store/filler")));
    EXPECT_FALSE(ssavefile(target.c_str(), newText(20000)));
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(names(path("store")), (std::set<std::string>{"Qorvel.ini", "filler"}));
}

// --- The previous version kept ----------------------------------------------

TEST_F(SsaveFile, BackupHoldsTheOldTextWithItsMode)
{
    const fs::path target = path("Qorvel.ini");
    writeFile(target, kOld);
    chmod(target.c_str(), 0640);
    // A link standing at the backup's name is replaced, never written through.
    writeFile(path("elsewhere"), "not to be touched\n");
    fs::create_symlink(path("elsewhere"), path("Qorvel.ini.bak"));

    SaveOutcome outcome;
    EXPECT_TRUE(ssavefile(target.c_str(), "new\n", &outcome));
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_FALSE(fs::is_symlink(path("Qorvel.ini.bak")));
    EXPECT_EQ(readFile(path("Qorvel.ini.bak")), kOld);
    EXPECT_EQ(modeOf(path("Qorvel.ini.bak")), 0640u);
    EXPECT_EQ(readFile(path("elsewhere")), "not to be touched\n");
    EXPECT_EQ(outcome.written, target.string());
    EXPECT_EQ(outcome.backup, path("Qorvel.ini.bak").string());
    EXPECT_EQ(outcome.reason, "");

    // One generation: the next save keeps the text just replaced.
    EXPECT_TRUE(ssavefile(target.c_str(), "newer\n", &outcome));
    EXPECT_EQ(readFile(path("Qorvel.ini.bak")), "new\n");

    // A new file has no previous version.
    EXPECT_TRUE(ssavefile(path("fresh.ini").c_str(), "x\n", &outcome));
    EXPECT_EQ(outcome.backup, "");
    EXPECT_FALSE(fs::exists(path("fresh.ini.bak")));
}

// When the backup cannot be made nothing is written, and the reason says so.
TEST_F(SsaveFile, NoBackupNoSave)
{
    const fs::path target = path("Qorvel.ini");
    writeFile(target, kOld);
    fs::create_directories(path("Qorvel.ini.bak/inside"));
    SaveOutcome outcome;
    EXPECT_FALSE(ssavefile(target.c_str(), "new\n", &outcome));
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_NE(outcome.reason.find("no backup Qorvel.ini.bak can be made"), std::string::npos)
        << outcome.reason;
    EXPECT_EQ(outcome.written, "");
    EXPECT_EQ(names(dir_.path()), (std::set<std::string>{"Qorvel.ini", "Qorvel.ini.bak"}));
}

// The backup step meets the faults too: a disk with room for the new file
// but not for the backup as well leaves the old file and no stray files.
TEST_F(SsaveFile, FullDiskAtTheBackup)
{
    Mount fsMount(path("small"), "tmpfs", "tmpfs", 0, "size=64k");
    SKIP_UNLESS_MOUNTED(fsMount);
    const fs::path target = path("small/Qorvel.ini");
    const std::string old = newText(20000);
    writeFile(target, old);
    // What is left holds the new text but not a copy of the old one too.
    const fs::path filler = path("small/filler");
    ASSERT_TRUE(fillUp(filler));
    ASSERT_EQ(truncate(filler.c_str(), static_cast<off_t>(fs::file_size(filler)) - 24 * 1024), 0);
    SaveOutcome outcome;
    EXPECT_FALSE(ssavefile(target.c_str(), newText(8000), &outcome));
    EXPECT_EQ(readFile(target), old);
    EXPECT_NE(outcome.reason.find("No space left"), std::string::npos) << outcome.reason;
    EXPECT_EQ(names(path("small")), (std::set<std::string>{"Qorvel.ini", "filler"}));
}

// The file-size limit's signal, left at its default, does not end the
// writer: the write fails as any other, the temporary file goes, and the
// handler the process had is back afterwards.
TEST_F(SsaveFile, FileSizeLimitSignalDoesNotEndTheSave)
{
    const fs::path target = path("Qorvel.ini");
    writeFile(target, kOld);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        SaveOutcome outcome;
        if (ssavefile(target.c_str(), newText(7800), &outcome))
            _exit(3);
        if (outcome.reason.find(std::strerror(EFBIG)) == std::string::npos)
            _exit(4);
        struct sigaction now;
        sigaction(SIGXFSZ, nullptr, &now);
        _exit(now.sa_handler == SIG_DFL ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(names(dir_.path()), std::set<std::string>{"Qorvel.ini"});
}

// --- Rights -------------------------------------------------------------------

constexpr uid_t kNobody = 65534;

// Runs check as the unprivileged user nobody (in a child when the tests run
// as root); check returns an empty text when all went as it should.
std::string asNobody(const std::function<std::string()> &check)
{
    if (geteuid() != 0)
        return check();
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        std::string failure;
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            failure = "cannot become nobody";
        else
            failure = check();
        ssize_t ignored = write(pipefd[1], failure.data(), failure.size());
        (void)ignored;
        _exit(0);
    }
    close(pipefd[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "the child died";
    return out;
}

class SsaveRights : public SsaveFile {
protected:
    void SetUp() override
    {
        SsaveFile::SetUp();
        // The scratch directory is the unprivileged user's own.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir_.path().c_str(), kNobody, kNobody), 0);
        }
    }
    // A file of the unprivileged user's own (when running as root).
    void ownFile(const fs::path &file, const std::string &text, mode_t mode)
    {
        writeFile(file, text);
        chmod(file.c_str(), mode);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
        }
    }
};

TEST_F(SsaveRights, FileTheUserMayNotWriteIsRefused)
{
    ownFile(path("readonly.ini"), kOld, 0444);
    const bool root = geteuid() == 0;
    if (root) {
        writeFile(path("roots.ini"), kOld); // root's, 0644, in the user's directory
        chmod(path("roots.ini").c_str(), 0644);
    }
    const std::string failure = asNobody([&]() -> std::string {
        std::string out;
        std::vector<std::string> files = {"readonly.ini"};
        if (root)
            files.push_back("roots.ini");
        for (const std::string &file : files) {
            SaveOutcome outcome;
            if (ssavefile(path(file).c_str(), "new\n", &outcome))
                out += file + " was written; ";
            else if (outcome.reason.find("may not write") == std::string::npos)
                out += file + ": " + outcome.reason + "; ";
            if (ssaveplan(path(file).c_str()).refusal.empty())
                out += file + " planned as writable; ";
        }
        return out;
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(readFile(path("readonly.ini")), kOld);
    EXPECT_EQ(modeOf(path("readonly.ini")), 0444u);
    if (root) {
        EXPECT_EQ(readFile(path("roots.ini")), kOld);
        struct stat st;
        ASSERT_EQ(stat(path("roots.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
    }
    std::set<std::string> expected = {"readonly.ini"};
    if (root)
        expected.insert("roots.ini");
    EXPECT_EQ(names(dir_.path()), expected);
}

// Immutable and append-only files are refused, even for root.
TEST_F(SsaveRights, ImmutableAndAppendOnlyFilesAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can set these flags";
    const struct {
        int flag;
        const char *reason;
    } cases[] = {{FS_IMMUTABLE_FL, "immutable"}, {FS_APPEND_FL, "append-only"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        const fs::path target = path(std::string(c.reason) + ".ini");
        writeFile(target, kOld);
        int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= c.flag, ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
            close(fd);
            GTEST_SKIP() << "this file system has no such flags";
        }
        SaveOutcome outcome;
        EXPECT_FALSE(ssavefile(target.c_str(), "new\n", &outcome));
        EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
        flags &= ~c.flag;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
        close(fd);
        EXPECT_EQ(readFile(target), kOld);
        EXPECT_FALSE(fs::exists(path(std::string(c.reason) + ".ini.bak")));
    }
}

// A file known by two names is written where it is: both names give the
// new text, and the backup is a copy of its own.
TEST_F(SsaveRights, HardLinkedFileKeepsItsLinks)
{
    ownFile(path("Qorvel.ini"), kOld, 0600);
    ASSERT_EQ(link(path("Qorvel.ini").c_str(), path("second.ini").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(path("Qorvel.ini").c_str(), &before), 0);
    const std::string failure = asNobody([&]() -> std::string {
        if (!ssaveplan(path("Qorvel.ini").c_str()).inPlace)
            return "not planned in place";
        SaveOutcome outcome;
        if (!ssavefile(path("Qorvel.ini").c_str(), "new\n", &outcome))
            return outcome.reason;
        return outcome.backup == path("Qorvel.ini.bak").string() ? "" : "no backup named";
    });
    EXPECT_EQ(failure, "");
    struct stat after;
    ASSERT_EQ(stat(path("Qorvel.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(modeOf(path("Qorvel.ini")), 0600u); // in place: its bits stay
    EXPECT_EQ(readFile(path("second.ini")), "new\n");
    EXPECT_EQ(readFile(path("Qorvel.ini.bak")), kOld);
}

// A binary access list as the system stores it: the owner, one named user,
// the owning group, the mask and the others.
std::string accessList(uint32_t namedUser)
{
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, 0xffffffff}, {0x02, 6, namedUser}, {0x04, 4, 0xffffffff},
                             {0x10, 6, 0xffffffff}, {0x20, 4, 0xffffffff}};
    std::string out(4, '\0');
    out[0] = 2; // version
    for (const Entry &e : entries)
        out.append(reinterpret_cast<const char *>(&e), sizeof e);
    return out;
}

// Whether the stored access list names the user.
bool namesUser(const std::string &list, uint32_t user)
{
    for (size_t at = 4; at + 8 <= list.size(); at += 8) {
        uint16_t tag;
        uint32_t id;
        std::memcpy(&tag, list.data() + at, 2);
        std::memcpy(&id, list.data() + at + 4, 4);
        if (tag == 0x02 && id == user)
            return true;
    }
    return false;
}

std::string attribute(const fs::path &file, const char *name)
{
    char buf[1024];
    ssize_t n = getxattr(file.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

TEST_F(SsaveRights, AccessListsAndAttributesSurvive)
{
    const fs::path target = path("Qorvel.ini");
    ownFile(target, kOld, 0644);
    const std::string list = accessList(4321);
    if (setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    const bool note = setxattr(target.c_str(), "user.note", "kept", 4, 0) == 0;
    const std::string failure = asNobody([&]() -> std::string {
        SaveOutcome outcome;
        return ssavefile(target.c_str(), "new\n", &outcome) ? "" : outcome.reason;
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_TRUE(namesUser(attribute(target, "system.posix_acl_access"), 4321));
    if (note) {
        EXPECT_EQ(attribute(target, "user.note"), "kept");
    }
    // The owner and the others keep the bits a saved file gets.
    EXPECT_EQ(modeOf(target) & 0707, 0604u);
}

// A writable file in a directory the user cannot write: rewritten in place,
// with no backup, and the plan says so beforehand.
TEST_F(SsaveRights, ClosedDirectoryWritesInPlaceWithoutBackup)
{
    fs::create_directories(path("closed"));
    ownFile(path("closed/Qorvel.ini"), kOld, 0644);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path("closed").c_str(), 0, 0), 0);
    }
    chmod(path("closed").c_str(), 0755);
    const std::string failure = asNobody([&]() -> std::string {
        const SavePlan plan = ssaveplan(path("closed/Qorvel.ini").c_str());
        if (!plan.inPlace || !plan.backup.empty() || !plan.refusal.empty())
            return "plan: " + plan.refusal;
        SaveOutcome outcome;
        if (!ssavefile(path("closed/Qorvel.ini").c_str(), "new\n", &outcome))
            return outcome.reason;
        if (!outcome.backup.empty())
            return "a backup was named";
        // A new file there cannot be made: refused with the reason.
        if (ssavefile(path("closed/other.ini").c_str(), "x\n", &outcome) ||
            outcome.reason.find("no file can be made") == std::string::npos)
            return "other.ini: " + outcome.reason;
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(readFile(path("closed/Qorvel.ini")), "new\n");
    EXPECT_EQ(names(path("closed")), std::set<std::string>{"Qorvel.ini"});
}

} // namespace
