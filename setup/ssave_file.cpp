// Replacing a file without a moment in which neither the old nor the new
// text is there: the new text goes into a file of its own beside the old
// one and takes its name in one rename.
#include "setup/ssave_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr mode_t kMode = 0644;
constexpr int kMaxLinks = 40; // links followed before giving up, as the kernel does
constexpr size_t kTempStem = 64; // characters of the file name kept in the new file's name

// A descriptor closed at the end of its scope unless closed before.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes it; false when the system reports a failure.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes all of data from offset on.
bool writeAll(int fd, std::string_view data, off_t offset)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = pwrite(fd, data.data() + done, data.size() - done,
                           offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::string *out)
{
    out->clear();
    char buf[65536];
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(out->size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out->append(buf, static_cast<size_t>(n));
    }
}

// Everything up to and including the last slash ("" when there is none).
std::string directoryOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that path finally names, symbolic links followed (a relative
// link target counts from the link's directory); a path that names nothing
// yet is its own answer. False when it cannot be told.
bool realFile(const std::string &path, std::string *real)
{
    std::string current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            *real = current;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *real = current;
            return true;
        }
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            errno = n < 0 ? errno : EAGAIN; // gone or changed while looked at
            return false;
        }
        std::string next(target.data(), static_cast<size_t>(n));
        current = next[0] == '/' ? next : directoryOf(current) + next;
    }
    errno = ELOOP;
    return false;
}

// Makes the renaming of a file in directory durable. A directory that cannot
// be synced leaves the new file in place all the same; a crash could then
// bring back the old file, never a broken one.
void syncDirectory(const std::string &directory)
{
    Descriptor dir(open(directory.empty() ? "." : directory.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        fsync(dir.get());
}

// Makes fd's file hold old again after a failed rewrite.
void restore(int fd, const std::string &old)
{
    if (writeAll(fd, old, 0) && ftruncate(fd, static_cast<off_t>(old.size())) == 0)
        fsync(fd);
}

// Rewrites the regular file at path in place, keeping its permission bits
// and owner. Its old content is held meanwhile and written back on failure.
bool rewriteInPlace(const std::string &path, std::string_view contents)
{
    Descriptor fd(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string old;
    if (!readAll(fd.get(), &old))
        return false;
    if (!writeAll(fd.get(), contents, 0) ||
        ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0 || fsync(fd.get()) != 0) {
        restore(fd.get(), old);
        return false;
    }
    if (fd.close())
        return true;
    // The file was synced, so this hardly happens; the old text goes back all the same.
    Descriptor again(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (again.valid())
        restore(again.get(), old);
    return false;
}

// The system's text for an error, with what was being done.
std::string why(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

// The file-size limit's signal is held off while a save runs: a write
// beyond the limit then fails with EFBIG like any other failed write.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore;
        std::memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ = sigaction(SIGXFSZ, &ignore, &old_) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (saved_)
            sigaction(SIGXFSZ, &old_, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction old_;
    bool saved_ = false;
};

// Why the user may not write the existing file at real; empty when they may.
std::string writeRefusal(const std::string &real)
{
    if (faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0) {
        switch (errno) {
        case EACCES: return "you may not write this file (its permission bits forbid it)";
        case EROFS: return "the file lies on a read-only file system";
        case EPERM: return "the file may not be changed (it is immutable)";
        default: return why("the file cannot be written", errno);
        }
    }
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
    Descriptor fd(open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    int flags = 0;
    if (fd.valid() && ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0) {
        if (flags & FS_IMMUTABLE_FL)
            return "the file may not be changed (it is immutable)";
        if (flags & FS_APPEND_FL)
            return "the file may only be added to (it is append-only)";
    }
#endif
    return {};
}

// Whether new files can be made in directory ("" is the working one).
bool directoryWritable(const std::string &directory)
{
    return faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), W_OK | X_OK,
                     AT_EACCESS) == 0;
}

// Gives the new file at to the extended attributes of from, access lists
// included. Attributes the system keeps for itself (security labels) are
// set by the system for the new file; any other that cannot be copied
// makes this fail, and the caller then keeps the old file and writes it in
// place.
bool copyAttributes(int from, int to)
{
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    if (size == 0)
        return true;
    std::vector<char> names(static_cast<size_t>(size));
    size = flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    for (size_t at = 0; at < static_cast<size_t>(size);) {
        const char *name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(length) + 1);
        length = fgetxattr(from, name, value.data(), value.size());
        if (length < 0)
            return false;
        if (fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0 &&
            std::strncmp(name, "security.", 9) != 0)
            return false;
    }
    return true;
}

// A new file beside real, created exclusively so that nothing standing
// there already is followed or written into; suffix goes after the name.
Descriptor tempBeside(const std::string &directory, const std::string &name, const char *suffix,
                      std::string *temp)
{
    *temp = directory + "." + name.substr(0, kTempStem) + suffix + ".XXXXXX";
    return Descriptor(mkostemp(temp->data(), O_CLOEXEC));
}

// Puts old (the text of the file at real, whose status is st) beside it as
// its backup, by rename: a link standing at the backup's name is replaced,
// never followed. Empty when done; otherwise why not.
std::string keepBackup(const std::string &directory, const std::string &name,
                       const std::string &old, const struct stat &st)
{
    const std::string backup = directory + name + ".bak";
    const std::string failed = "no backup " + name + ".bak can be made";
    std::string temp;
    Descriptor fd = tempBeside(directory, name, ".bak", &temp);
    if (!fd.valid())
        return why(failed, errno);
    int error = 0;
    if ((geteuid() == 0 && fchown(fd.get(), st.st_uid, st.st_gid) != 0) ||
        fchmod(fd.get(), st.st_mode & 07777) != 0 || !writeAll(fd.get(), old, 0) ||
        fsync(fd.get()) != 0)
        error = errno ? errno : EIO;
    if (!fd.close() && !error)
        error = errno;
    if (!error && rename(temp.c_str(), backup.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        return why(failed, error);
    }
    return {};
}

} // namespace

std::string ssavebackupname(const std::string &real) { return real + ".bak"; }

SavePlan ssaveplan(const char *path)
{
    SavePlan plan;
    if (!path || !*path) {
        plan.refusal = "no file name was given";
        return plan;
    }
    if (!realFile(path, &plan.real)) {
        plan.refusal = why("the file name cannot be followed", errno);
        return plan;
    }
    const std::string directory = directoryOf(plan.real);
    if (plan.real.size() == directory.size()) {
        plan.refusal = "the name ends in a slash: it names a directory, not a file";
        return plan;
    }
    struct stat st;
    plan.exists = lstat(plan.real.c_str(), &st) == 0;
    if (!plan.exists && errno != ENOENT) {
        plan.refusal = why("the file cannot be looked at", errno);
        return plan;
    }
    const bool openDirectory = directoryWritable(directory);
    if (!plan.exists) {
        struct stat dir;
        if (stat(directory.empty() ? "." : directory.c_str(), &dir) != 0)
            plan.refusal = why("its directory cannot be used", errno);
        else if (!openDirectory)
            plan.refusal = why("no file can be made in its directory", errno);
        return plan;
    }
    if (!S_ISREG(st.st_mode)) {
        plan.refusal = S_ISDIR(st.st_mode) ? "it is a directory, not a file" : "it is not a regular file";
        return plan;
    }
    plan.refusal = writeRefusal(plan.real);
    if (!plan.refusal.empty())
        return plan;
    plan.inPlace = st.st_nlink > 1 || !openDirectory;
    if (openDirectory)
        plan.backup = ssavebackupname(plan.real);
    return plan;
}

namespace {

// The existing file's text and status; empty when done, otherwise why not.
std::string readOld(const std::string &real, std::string *old, struct stat *st)
{
    Descriptor fd(open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid() || fstat(fd.get(), st) != 0)
        return why("the file cannot be read", errno);
    if (!S_ISREG(st->st_mode))
        return "it is not a regular file";
    if (!readAll(fd.get(), old))
        return why("the file cannot be read", errno);
    return {};
}

bool save(const char *path, std::string_view contents, SaveOutcome &out)
{
    const SavePlan plan = ssaveplan(path);
    if (!plan.refusal.empty()) {
        out.reason = plan.refusal;
        return false;
    }
    const std::string &real = plan.real;
    const std::string directory = directoryOf(real);
    const std::string name = real.substr(directory.size());
    FileSizeSignalIgnored quiet;

    std::string old;
    struct stat st{};
    if (plan.exists) {
        out.reason = readOld(real, &old, &st);
        if (!out.reason.empty())
            return false;
    }
    auto inPlace = [&](bool backup) {
        if (backup && !plan.backup.empty()) {
            out.reason = keepBackup(directory, name, old, st);
            if (!out.reason.empty())
                return false;
            out.backup = plan.backup;
        }
        errno = 0;
        if (!rewriteInPlace(real, contents)) {
            out.reason = why("the file cannot be rewritten", errno ? errno : EIO);
            return false;
        }
        out.written = real;
        return true;
    };
    // A file with other names too keeps them all: it is written where it is.
    if (plan.inPlace)
        return inPlace(true);

    std::string temp;
    Descriptor fd = tempBeside(directory, name, "", &temp);
    if (!fd.valid()) {
        const int error = errno;
        // Nothing can be put beside the file after all: the file itself is writable.
        if (plan.exists)
            return inPlace(false);
        out.reason = why("no file can be made in its directory", error);
        return false;
    }
    int error = 0;
    if (plan.exists) {
        Descriptor from(open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
        if (!from.valid() || !copyAttributes(from.get(), fd.get())) {
            // Attributes the new file cannot carry stay with the old one.
            fd.close();
            unlink(temp.c_str());
            return inPlace(true);
        }
        if (geteuid() == 0 && fchown(fd.get(), st.st_uid, st.st_gid) != 0)
            error = errno;
    }
    errno = 0;
    if (!error && (fchmod(fd.get(), kMode) != 0 || !writeAll(fd.get(), contents, 0) ||
                   fsync(fd.get()) != 0))
        error = errno ? errno : EIO;
    if (!fd.close() && !error)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        out.reason = why("the new file cannot be written", error);
        return false;
    }
    if (plan.exists) {
        out.reason = keepBackup(directory, name, old, st);
        if (!out.reason.empty()) {
            unlink(temp.c_str());
            return false;
        }
        out.backup = plan.backup;
    }
    if (rename(temp.c_str(), real.c_str()) == 0) {
        syncDirectory(directory);
        out.written = real;
        return true;
    }
    error = errno;
    unlink(temp.c_str());
    if (!plan.exists) {
        out.reason = why("the new file cannot take its name", error);
        return false;
    }
    // The new file cannot take the old one's name (a file mounted on its own
    // place, a directory that lets only a file's owner replace it): the old
    // one is written over instead; its backup is made already.
    return inPlace(false);
}

} // namespace

bool ssavefile(const char *path, std::string_view contents, SaveOutcome *outcome)
{
    SaveOutcome out;
    const bool ok = save(path, contents, out);
    if (!ok) {
        out.written.clear();
        if (out.reason.empty())
            out.reason = "the file cannot be written";
    }
    if (outcome)
        *outcome = std::move(out);
    return ok;
}
