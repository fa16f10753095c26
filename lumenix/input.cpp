/*
 * Turns command operands into paths or bytes that obey one set of file rules, and prints the
 * reason when a description cannot be read. Standard input is first drained into an anonymous
 * memory file placed at descriptor 0, so "-" becomes a path that can be opened like a regular
 * file. descriptionInput builds on the path and readability checks and adds the fallback to the
 * server home. The helpers report failure through an error string that is written only when they
 * return false.
 */
#include "input.h"

#include "../host/host.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumenix {
namespace {

constexpr const char *kStandardInput = "/dev/stdin";

std::string describe(const xcfg::file::Status &status)
{
    char text[160];
    xcfg::file::describe(status, text, sizeof text);
    return text;
}

bool writeAll(int fd, const char *data, size_t size)
{
    // A write may accept only part of the data: if 4096 of 65536 bytes go through, the next pass
    // sends the remaining 61440. A result of zero counts as failure, so the loop cannot spin
    // without progress.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies standard input, at most limit bytes, into an unnamed file and puts
// that file in its place.
bool takeStandardInput(xcfg::file::Kind kind, std::string *error)
{
    // Set only once the copy stands at descriptor 0. Draining again would start at the copy's end
    // and replace it with an empty file, so later calls for "-" return early.
    static bool taken = false;
    if (taken)
        return true;
    if (isatty(STDIN_FILENO)) {
        *error = "standard input is a terminal; pipe or redirect the file into it";
        return false;
    }
    const int copy = memfd_create("lumenix-stdin", MFD_CLOEXEC);
    if (copy < 0) {
        *error = std::string("standard input: ") + std::strerror(errno);
        return false;
    }
    const size_t limit = xcfg::file::info(kind).limit;
    size_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = std::string("standard input: ") + std::strerror(errno);
            ::close(copy);
            return false;
        }
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
        // Tested before the block is written, so the copy never exceeds the limit; input of
        // exactly limit bytes passes.
        if (total > limit) {
            // More is still coming: its size is not known, only that it is past the limit.
            *error = std::string("standard input: more than ") + std::to_string(limit >> 20) +
                     " MiB, the limit for " + (kind == xcfg::file::Kind::Edid ? "an " : "a ") +
                     xcfg::file::info(kind).name;
            ::close(copy);
            return false;
        }
        if (!writeAll(copy, buffer, static_cast<size_t>(n))) {
            *error = std::string("standard input: ") + std::strerror(errno);
            ::close(copy);
            return false;
        }
    }
    // The shared offset is at the end of the copy here. Opening /dev/stdin on Linux gives a fresh
    // offset of zero, so readers must go through the path, not descriptor 0. The duplicate also
    // lacks close-on-exec, unlike copy.
    const bool placed = dup2(copy, STDIN_FILENO) == STDIN_FILENO;
    // Kept because close may overwrite errno before the message is built.
    const int saved = errno;
    ::close(copy);
    if (!placed) {
        *error = std::string("standard input: ") + std::strerror(saved);
        return false;
    }
    taken = true;
    return true;
}

} // namespace

bool inputPath(std::string_view operand, xcfg::file::Kind kind, std::string *path,
               std::string *error)
{
    if (operand != "-") {
        path->assign(operand);
        return true;
    }
    if (!takeStandardInput(kind, error))
        return false;
    *path = kStandardInput;
    return true;
}

bool readableInput(const std::string &path, xcfg::file::Kind kind, std::string *error)
{
    xcfg::file::Status status;
    if (xcfg::file::readable(path.c_str(), kind, status))
        return true;
    *error = describe(status);
    return false;
}

// On false, bytes may already be resized, so its content must not be used.
bool readInput(const std::string &path, xcfg::file::Kind kind, std::string *bytes,
               std::string *error)
{
    xcfg::file::Status status;
    size_t size = 0;
    const int fd = xcfg::file::open(path.c_str(), kind, status, &size);
    if (fd < 0) {
        *error = describe(status);
        return false;
    }
    bytes->resize(size);
    const long long got = xcfg::file::readAll(fd, bytes->data(), size, status);
    ::close(fd);
    if (got < 0) {
        *error = describe(status);
        return false;
    }
    // Drops the zero padding left by the first resize when fewer bytes arrived than the size
    // reported at opening.
    bytes->resize(static_cast<size_t>(got));
    return true;
}

// See the header: the operand as given first, then under the server home.
std::string descriptionInput(const char *command, std::string_view operand, const char *directory)
{
    std::string path, error;
    if (!inputPath(operand, xcfg::file::Kind::Description, &path, &error)) {
        std::fprintf(stderr, "lumenix: %s: %s\n", command, printable(error).c_str());
        return {};
    }
    if (readableInput(path, xcfg::file::Kind::Description, &error))
        return path;
    struct stat st;
    // Only a missing relative name falls back. lstat does not follow links, so a dangling link
    // counts as present and keeps its own error. The empty test must precede operand[0].
    if (operand != "-" && !operand.empty() && operand[0] != '/' && operand[0] != '$' &&
        lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        char expanded[1024];
        std::string underHome = std::string(directory) + "/" + std::string(operand);
        // Discarded so that the final message gives the reason for the operand as typed.
        std::string ignored;
        if (ddxExpandPath(underHome.c_str(), expanded, sizeof expanded) &&
            readableInput(expanded, xcfg::file::Kind::Description, &ignored))
            return expanded;
    }
    std::fprintf(stderr, "lumenix: %s: %s: %s\n", command, printable(operand).c_str(),
                 printable(error).c_str());
    return {};
}

std::string printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so bytes from 0x80 up, as in UTF-8 names, are not taken for negative values
        // below 0x20; they pass unchanged, while 0x1b becomes \x1b.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace lumenix
