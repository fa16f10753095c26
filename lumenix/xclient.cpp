/*
 * Talks to a local X server over its Unix socket, just far enough to look up an extension and send
 * the XLull request. parseDisplay turns a display string into a number, open connects and sends
 * the set-up block with the cookie from authorityCookie, and queryExtension yields the opcode that
 * xlullIdle needs. Each request raises sequence_ before it is sent, and reply reads on until the
 * answer with that number arrives, so requests go one at a time. Where a function takes err, a
 * failure writes its message there, so err must not be null.
 */
#include "xclient.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace lumenix {
namespace {

// How long one answer of the server may take.
constexpr int kAnswerTimeoutMs = 5000;

constexpr uint8_t kQueryExtension = 98;
constexpr uint16_t kFamilyLocal = 256;
constexpr uint16_t kFamilyWild = 65535;
constexpr std::string_view kCookieName = "MIT-MAGIC-COOKIE-1";

// The client speaks its own byte order and says which at set-up.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// memcpy keeps the machine's own byte order, which matches the order letter open sends, and works
// at any alignment.
void put16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }
uint16_t get16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t get32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
size_t pad4(size_t n) { return (n + 3) & ~size_t{3}; }

} // namespace

XCookie findCookie(std::string_view file, int display, std::string_view host)
{
    const std::string number = std::to_string(display);
    size_t at = 0;
    // Big-endian counted fields: family, address, number, name, data.
    auto word = [&](uint16_t *out) {
        if (at + 2 > file.size())
            return false;
        *out = static_cast<uint16_t>(static_cast<uint8_t>(file[at]) << 8 |
                                     static_cast<uint8_t>(file[at + 1]));
        at += 2;
        return true;
    };
    auto counted = [&](std::string_view *out) {
        uint16_t n;
        // word leaves at no greater than the file size, so the subtraction cannot wrap, and a
        // field longer than what is left is refused.
        if (!word(&n) || n > file.size() - at)
            return false;
        *out = file.substr(at, n);
        at += n;
        return true;
    };
    while (at < file.size()) {
        uint16_t family;
        std::string_view address, num, name, data;
        // All five fields are read before any is compared, so at moves on to the next entry and
        // one cut short never yields half a cookie.
        if (!word(&family) || !counted(&address) || !counted(&num) || !counted(&name) ||
            !counted(&data))
            break;
        bool forUs = family == kFamilyWild || (family == kFamilyLocal && address == host);
        if (forUs && (num.empty() || num == number) && name == kCookieName)
            return {std::string(name), std::string(data)};
    }
    return {};
}

XCookie authorityCookie(int display)
{
    std::string path;
    // A non-empty XAUTHORITY wins outright: if that file cannot be opened, the one in the home
    // directory is not tried.
    if (const char *env = std::getenv("XAUTHORITY"); env && *env)
        path = env;
    else if (const char *home = std::getenv("HOME"); home && *home)
        path = std::string(home) + "/.Xauthority";
    else
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return findCookie(file, display, host);
}

int parseDisplay(std::string_view display, std::string *err)
{
    std::string_view rest = display;
    if (rest.starts_with("unix:"))
        rest.remove_prefix(4);
    if (!rest.starts_with(':')) {
        *err = "only a local display (:N) can be reached, not \"" + std::string(display) + "\"";
        return -1;
    }
    rest.remove_prefix(1);
    int n = -1;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    std::string_view tail(end, static_cast<size_t>(rest.data() + rest.size() - end));
    bool screenOk = tail.empty() ||
                    (tail.size() > 1 && tail[0] == '.' &&
                     tail.find_first_not_of("0123456789", 1) == std::string_view::npos);
    // from_chars accepts a minus, so :-1 has to be caught by n < 0. For :0.1 the number is 0 and
    // the tail .1 is checked, then dropped; :0. is refused.
    if (ec != std::errc() || end == rest.data() || n < 0 || n > 65535 || !screenOk) {
        *err = "not a display: \"" + std::string(display) + "\"";
        return -1;
    }
    return n;
}

XConnection::~XConnection()
{
    if (fd_ >= 0)
        close(fd_);
}

bool XConnection::open(int n, std::string *err)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        *err = "cannot connect to X display :" + std::to_string(n) + " (" + path +
               "): " + std::strerror(errno);
        return false;
    }

    XCookie cookie = authorityCookie(n);
    // A header of 12 bytes, then name and data each padded to a multiple of four: an 18-byte name
    // and 16 bytes of data make 12 + 20 + 16 = 48.
    std::vector<uint8_t> setup(12 + pad4(cookie.name.size()) + pad4(cookie.data.size()), 0);
    setup[0] = kLittleEndian ? 'l' : 'B';
    put16(&setup[2], 11); // protocol 11.0
    put16(&setup[6], static_cast<uint16_t>(cookie.name.size()));
    put16(&setup[8], static_cast<uint16_t>(cookie.data.size()));
    std::memcpy(&setup[12], cookie.name.data(), cookie.name.size());
    std::memcpy(&setup[12 + pad4(cookie.name.size())], cookie.data.data(), cookie.data.size());
    if (!send(setup.data(), setup.size(), err))
        return false;

    uint8_t head[8];
    if (!receive(head, sizeof head, err))
        return false;
    // The header's last field counts the rest in 4-byte units, so 16 bits allow at most 262140
    // bytes. It is read before the status is looked at because a refusal keeps its reason there.
    std::vector<uint8_t> rest(size_t{get16(&head[6])} * 4);
    if (!receive(rest.data(), rest.size(), err))
        return false;
    if (head[0] != 1) {
        // Refused (0) tells its reason in the header's count; a demand for
        // more authentication (2) fills the whole rest with it.
        size_t len = head[0] == 0 ? std::min<size_t>(head[1], rest.size()) : rest.size();
        std::string reason(reinterpret_cast<const char *>(rest.data()), len);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\0'))
            reason.pop_back();
        *err = "X display :" + std::to_string(n) + " refused the connection: " + reason;
        return false;
    }
    return true;
}

int XConnection::queryExtension(std::string_view name, std::string *err)
{
    std::vector<uint8_t> req(8 + pad4(name.size()), 0);
    req[0] = kQueryExtension;
    put16(&req[2], static_cast<uint16_t>(req.size() / 4));
    put16(&req[4], static_cast<uint16_t>(name.size()));
    std::memcpy(&req[8], name.data(), name.size());
    uint8_t out[32];
    // The server numbers requests from 1 after the set-up, so this must go up exactly once for
    // each request sent; both counts wrap at 16 bits.
    ++sequence_;
    if (!send(req.data(), req.size(), err) || !reply(out, err))
        return -1;
    // Byte 8 tells whether the extension is present, byte 9 is its major opcode. A caller must
    // rule out 0 and -1 before passing the result to xlullIdle.
    return out[8] ? out[9] : 0;
}

bool XConnection::xlullIdle(int major, uint32_t *idle, std::string *err)
{
    uint8_t req[4] = {static_cast<uint8_t>(major), 0, 0, 0};
    put16(&req[2], 1);
    uint8_t out[32];
    ++sequence_;
    if (!send(req, sizeof req, err) || !reply(out, err))
        return false;
    *idle = get32(&out[8]);
    return true;
}

bool XConnection::send(const void *data, size_t size, std::string *err)
{
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished server into an error return; without it SIGPIPE would by
        // default end the process.
        ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *err = std::string("lost the X server: ") + std::strerror(errno);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool XConnection::receive(void *data, size_t size, std::string *err)
{
    auto *p = static_cast<uint8_t *>(data);
    while (size > 0) {
        pollfd pfd{fd_, POLLIN, 0};
        // The limit applies to each wait for more bytes, not to the whole block.
        int ready = poll(&pfd, 1, kAnswerTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            *err = "the X server did not answer within " + std::to_string(kAnswerTimeoutMs / 1000) +
                   " s";
            return false;
        }
        ssize_t n = ready < 0 ? -1 : read(fd_, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *err = n == 0 ? std::string("the X server closed the connection")
                          : std::string("lost the X server: ") + std::strerror(errno);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool XConnection::reply(uint8_t out[32], std::string *err)
{
    for (;;) {
        if (!receive(out, 32, err))
            return false;
        if (out[0] == 0 && get16(&out[2]) == sequence_) {
            *err = "the X server answered with error " + std::to_string(out[1]);
            return false;
        }
        if (out[0] == 1) {
            size_t extraSize = size_t{get32(&out[4])} * 4;
            // Caps the allocation at 16 MiB, since the 32-bit count could otherwise ask for almost
            // 16 GiB.
            if (extraSize > (size_t{1} << 24)) {
                *err = "the X server sent an oversized reply";
                return false;
            }
            // The extra data is read even for an outdated reply and then dropped: left in the
            // stream, it would be taken for the next 32-byte answer.
            std::vector<uint8_t> extra(extraSize);
            if (!receive(extra.data(), extra.size(), err))
                return false;
            if (get16(&out[2]) == sequence_)
                return true;
        }
        // An event, or the answer to an earlier request: passed over.
    }
}

} // namespace lumenix
