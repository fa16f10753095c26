// lumenix: the reference host. It loads the configuration layer's modules,
// binds them by name and provides the host services they expect.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "commands.h"
#include "modules.h"
#include "services.h"
#include "terminal_layer.h"

namespace lumenix {
namespace {

constexpr Command kCommands[] = {
    {"check", "check", "read the configuration and show what was read; exit 1 on any error",
     cmdCheck},
    {"vdif", "vdif dump FILE", "print a monitor description (text or binary) as its loaded image",
     cmdVdif},
    {"vdif", "vdif compile IN.vda OUT.vdb", "write a monitor description as a binary VDIF file",
     cmdVdif},
    {"board", "board FILE", "print a board description: clocks, formats, resolutions, desktops",
     cmdBoard},
    {"xserver", "xserver [-- CMD ARGS...]",
     "run a headless X server with XLull: print its display, or run CMD in it", cmdXserver},
    {"idle", "idle [--display :N]",
     "print the milliseconds since the X server's last input event (XLull)", cmdIdle},
};

struct OptionDoc {
    const char *option;
    const char *text;
};

constexpr OptionDoc kOptions[] = {
    {"--home DIR", "server home (default: the bundled share/ next to the executable)"},
    {"--config FILE", "configuration file (default: etc/Qorvel.ini under the server home)"},
    {"--log FILE", "write the server log to FILE instead of standard error"},
    {"--os NAME", "operating system name the modules see (default: from the running system)"},
    {"--debug", "log every computed mode timing"},
    {"--clock-per-byte", "the board clocks out each byte of a pixel (check)"},
    {"--hortotal-per-byte", "the board counts the horizontal total in bytes (check)"},
    {"--display :N", "X display to talk to (idle)"},
    {"--help", "show this help"},
};

void usage(std::FILE *out)
{
    std::fprintf(out, "usage: lumenix [options] command [arguments]\n\ncommands:\n");
    for (const Command &c : kCommands)
        std::fprintf(out, "  %-28s %s\n", c.usage, c.summary);
    std::fprintf(out, "\noptions:\n");
    for (const OptionDoc &o : kOptions)
        std::fprintf(out, "  %-28s %s\n", o.option, o.text);
}

} // namespace
} // namespace lumenix

int main(int argc, char **argv)
{
    using namespace lumenix;
    Options options;
    int i = 1;
    auto needValue = [&](std::string &into) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "lumenix: option %s needs a value\n", argv[i]);
            return false;
        }
        into = argv[++i];
        return true;
    };
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        bool ok = true;
        if (a == "--home")
            ok = needValue(options.home);
        else if (a == "--config")
            ok = needValue(options.config);
        else if (a == "--log")
            ok = needValue(options.log);
        else if (a == "--os")
            ok = needValue(options.os);
        else if (a == "--display")
            ok = needValue(options.display);
        else if (a == "--debug")
            options.debug = true;
        else if (a == "--clock-per-byte")
            options.clockPerByte = true;
        else if (a == "--hortotal-per-byte")
            options.horTotalPerByte = true;
        else {
            std::fprintf(stderr, "lumenix: unknown option %s (see lumenix --help)\n", argv[i]);
            return 2;
        }
        if (!ok)
            return 2;
    }
    if (i >= argc) {
        usage(stderr);
        return 2;
    }

    setServerHome(options.home.empty() ? defaultServerHome() : options.home);
    setConfigFile(options.config);
    setOSName(options.os.empty() ? systemOSName() : options.os);
    ddxDebug = options.debug;
    std::FILE *log = nullptr;
    if (!options.log.empty()) {
        log = std::fopen(options.log.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "lumenix: cannot open log file %s: %s\n", options.log.c_str(),
                         std::strerror(errno));
            return 2;
        }
        setLogFile(log);
        setTerminalLogPath(options.log);
    }

    for (const Command &c : kCommands) {
        if (std::strcmp(c.name, argv[i]) == 0) {
            int status = c.run(options, Args(argv + i + 1, argv + argc));
            if (log)
                std::fclose(log);
            return status;
        }
    }
    std::fprintf(stderr, "lumenix: unknown command %s (see lumenix --help)\n", argv[i]);
    return 2;
}
