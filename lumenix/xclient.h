// A minimal X protocol client over the local Unix socket: connection set-up
// with the display's authorization cookie when there is one, QueryExtension
// and the XLull request. Enough for lumenix idle and for lumenix xserver to
// see that its server really carries the extension.
#ifndef LUMENIX_XCLIENT_H
#define LUMENIX_XCLIENT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace lumenix {

// The display number of ":N", ":N.S" or "unix:N"; -1 (with a message in
// err) for anything else, remote displays included.
int parseDisplay(std::string_view display, std::string *err);

// An authorization entry: its name (always "MIT-MAGIC-COOKIE-1" here) and
// its data; both empty for none.
struct XCookie {
    std::string name, data;
};

// The cookie for local display number display in the bytes of an authority
// file, on the machine called host: the first MIT-MAGIC-COOKIE-1 entry of
// the wildcard family, or of the local family with that host name, whose
// display number is display or empty. None when there is no such entry;
// a truncated entry ends the reading.
XCookie findCookie(std::string_view file, int display, std::string_view host);
// The cookie for display from $XAUTHORITY, else ~/.Xauthority, for this
// machine; none when there is no file or no entry (a server started
// without authorization).
XCookie authorityCookie(int display);

class XConnection {
public:
    XConnection() = default;
    ~XConnection();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    // Connects to display number n; false with a message in err.
    bool open(int n, std::string *err);
    // The extension's major opcode, 0 when the server does not have it, -1
    // (with a message) when the server does not answer properly.
    int queryExtension(std::string_view name, std::string *err);
    // Asks XLull (at opcode major) for the milliseconds since the last input
    // event.
    bool xlullIdle(int major, uint32_t *idle, std::string *err);

private:
    bool send(const void *data, size_t size, std::string *err);
    bool receive(void *data, size_t size, std::string *err);
    // Reads up to the reply to the last request (events are passed over);
    // an X error for it fails with its code in the message.
    bool reply(uint8_t out[32], std::string *err);

    int fd_ = -1;
    uint16_t sequence_ = 0; // of the last request sent
};

} // namespace lumenix

#endif
