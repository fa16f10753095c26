// Replacing a file without a moment in which neither the old nor the new
// text is there: the new text goes into a file of its own beside the old
// one and takes its name in one rename.
#include "setup/ssave_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return false; // gone or changed while looked at
        std::string next(target.data(), static_cast<size_t>(n));
        current = next[0] == '/' ? next : directoryOf(current) + next;
    }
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

} // namespace

bool ssavefile(const char *path, std::string_view contents)
{
    if (!path || !*path)
        return false;
    std::string real;
    if (!realFile(path, &real))
        return false;
    const std::string directory = directoryOf(real);
    const std::string name = real.substr(directory.size());
    if (name.empty())
        return false;
    struct stat old;
    const bool exists = lstat(real.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && !S_ISREG(old.st_mode))
        return false;

    // Created exclusively, so nothing that stands there already is followed
    // or written into.
    std::string temp = directory + "." + name.substr(0, kTempStem) + ".XXXXXX";
    Descriptor fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) {
        // Nothing can be put beside the file (a directory the user cannot
        // write): the file itself may still be writable.
        return exists && rewriteInPlace(real, contents);
    }
    bool written = (!exists || geteuid() != 0 || fchown(fd.get(), old.st_uid, old.st_gid) == 0) &&
                   fchmod(fd.get(), kMode) == 0 && writeAll(fd.get(), contents, 0) &&
                   fsync(fd.get()) == 0;
    written = fd.close() && written;
    if (written && rename(temp.c_str(), real.c_str()) == 0) {
        syncDirectory(directory);
        return true;
    }
    unlink(temp.c_str());
    // The new file cannot take the old one's name (a file mounted on its own
    // place, a directory that lets only a file's owner replace it): the old
    // one is written over instead.
    return written && exists && rewriteInPlace(real, contents);
}
