// lumenix idle: prints the milliseconds since the server's last input event,
// as the X server's XLull extension tells them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "xclient.h"

namespace lumenix {

// Turns the display name into a number, connects, asks for the extension's major opcode and then
// for the idle time; each step needs the result of the one before. Status 2 means unusable
// arguments or display, 1 a server that failed or lacks the extension. On success the number
// stands alone on standard output, so scripts can read it.
int cmdIdle(const Options &options, const Args &args)
{
    std::string display = options.display;
    if (!args.empty()) {
        std::fprintf(stderr, "lumenix: usage: lumenix idle [--display :N]\n");
        return 2;
    }
    if (display.empty()) {
        const char *env = std::getenv("DISPLAY");
        display = env ? env : "";
    }
    if (display.empty()) {
        std::fprintf(stderr, "lumenix: no X display: give --display :N or set DISPLAY\n");
        return 2;
    }
    std::string err;
    int number = parseDisplay(display, &err);
    if (number < 0) {
        std::fprintf(stderr, "lumenix: %s\n", err.c_str());
        return 2;
    }

    XConnection x;
    if (!x.open(number, &err)) {
        std::fprintf(stderr, "lumenix: %s\n", err.c_str());
        return 1;
    }
    int major = x.queryExtension("XLull", &err);
    if (major < 0) {
        std::fprintf(stderr, "lumenix: X display :%d: %s\n", number, err.c_str());
        return 1;
    }
    // Zero is a completed query for an extension the server lacks; err explains only negative
    // results, so the message is made here.
    if (major == 0) {
        std::fprintf(stderr, "lumenix: the X server on :%d has no XLull extension\n", number);
        return 1;
    }
    uint32_t idle = 0;
    if (!x.xlullIdle(major, &idle, &err)) {
        std::fprintf(stderr, "lumenix: X display :%d: %s\n", number, err.c_str());
        return 1;
    }
    std::printf("%u\n", idle);
    return 0;
}

} // namespace lumenix
