// How every file that the configuration names, or that a command is given,
// is read: only a regular file, opened without blocking, and only up to a
// size suited to its kind. A FIFO, a device or a directory would otherwise
// block the server for ever or grow it without bound. The module and the
// host share this one rule; the host also explains a refusal with it.
// Header-only and free of the C++ runtime: the module carries none.
#ifndef LUMENIX_CONFIG_XCFG_FILE_H
#define LUMENIX_CONFIG_XCFG_FILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace xcfg::file {

// What a file is for decides how large it may be.
enum class Kind {
    Configuration, // Qorvel.ini, Xsiteinfo
    Description,   // boards, monitors (text and binary), established timings
    Edid,          // an EDID, binary or as hex text
};

struct KindInfo {
    const char *name; // in messages: "larger than 1 MiB, the limit for a configuration"
    size_t limit;     // bytes
};

// A configuration is a few kilobytes and the largest bundled description
// is under 70 KiB: these leave room for a hundred times that.
constexpr KindInfo info(Kind kind)
{
    switch (kind) {
    case Kind::Configuration:
        return {"configuration", size_t{1} << 20};
    case Kind::Description:
        return {"description", size_t{4} << 20};
    case Kind::Edid:
        return {"EDID", size_t{1} << 20};
    }
    return {"file", size_t{1} << 20};
}

// Why a file was not read.
struct Status {
    enum Fault { None, System, NotRegular, TooLarge } fault = None;
    int error = 0;          // System: the errno of the failed call
    unsigned type = 0;      // NotRegular: st_mode & S_IFMT
    long long size = 0;     // TooLarge: the file's size
    Kind kind = Kind::Description;

    explicit operator bool() const { return fault != None; }
};

// A file type in words, as a refusal names it.
inline const char *typeName(unsigned type)
{
    switch (type) {
    case S_IFDIR:
        return "a directory";
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    case S_IFLNK:
        return "a symbolic link";
    default:
        return "not a regular file";
    }
}

// The reason in words, into out (size bytes, NUL-terminated): the system's
// error text, "a FIFO, not a regular file" or "larger than 1 MiB, the limit
// for a configuration". Empty for a status without a fault.
inline void describe(const Status &status, char *out, size_t size)
{
    if (size == 0)
        return;
    out[0] = '\0';
    switch (status.fault) {
    case Status::None:
        break;
    case Status::System:
        std::snprintf(out, size, "%s", std::strerror(status.error));
        break;
    case Status::NotRegular:
        std::snprintf(out, size, "%s, not a regular file", typeName(status.type));
        break;
    case Status::TooLarge: {
        const KindInfo k = info(status.kind);
        std::snprintf(out, size, "%lld bytes, larger than %zu MiB, the limit for %s %s",
                      status.size, k.limit >> 20,
                      status.kind == Kind::Edid ? "an" : "a", k.name);
        break;
    }
    }
}

// Opens path for reading when it is a regular file within the limit of its
// kind; the descriptor (the caller closes it) with *size set, or -1 with
// status saying why. The open itself never waits: a FIFO without a writer
// is opened without blocking and then refused for its type.
inline int open(const char *path, Kind kind, Status &status, size_t *size)
{
    status = Status{};
    status.kind = kind;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        status.fault = Status::System;
        status.error = errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        status.fault = Status::System;
        status.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        status.fault = Status::NotRegular;
        status.type = static_cast<unsigned>(st.st_mode & S_IFMT);
    } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > info(kind).limit) {
        status.fault = Status::TooLarge;
        status.size = static_cast<long long>(st.st_size);
    } else {
        *size = static_cast<size_t>(st.st_size);
        return fd;
    }
    ::close(fd);
    return -1;
}

// Reads up to size bytes of fd into buffer; the number read (a file that
// shrank meanwhile gives fewer), or -1 with status set.
inline long long readAll(int fd, void *buffer, size_t size, Status &status)
{
    size_t got = 0;
    char *p = static_cast<char *>(buffer);
    while (got < size) {
        const ssize_t n = ::read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status.fault = Status::System;
            status.error = errno;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long long>(got);
}

// Whether path could be read as a file of kind, status saying why not.
inline bool readable(const char *path, Kind kind, Status &status)
{
    size_t size = 0;
    const int fd = open(path, kind, status, &size);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace xcfg::file

#endif
