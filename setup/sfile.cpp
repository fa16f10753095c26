/*
 * Appends a file's bytes to the caller's string, making room for the size the open step reports.
 */
#include "setup/sfile.h"

#include <unistd.h>

bool sreadfile(const char *path, std::string &text, xcfg::file::Kind kind, xcfg::file::Status *status)
{
    xcfg::file::Status local;
    xcfg::file::Status &st = status ? *status : local;
    size_t size = 0;
    const int fd = xcfg::file::open(path, kind, st, &size);
    if (fd < 0)
        return false;
    const size_t have = text.size();
    text.resize(have + size);
    const long long got = xcfg::file::readAll(fd, text.data() + have, size, st);
    ::close(fd);
    // A failed read drops the added room, so text ends as it began.
    text.resize(got < 0 ? have : have + static_cast<size_t>(got));
    return got >= 0;
}
