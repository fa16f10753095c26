// lumenix: the reference host. It loads the configuration layer's modules,
// binds them by name and provides the host services they expect.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "../host/release.h"
#include "commands.h"
#include "input.h"
#include "modules.h"
#include "services.h"
#include "terminal_layer.h"

namespace lumenix {
namespace {

// A name may fill several rows, one per form of the command: the three vdif rows differ only in
// usage and help text and all run cmdVdif. Dispatch stops at the first row with the name, so rows
// sharing a name need the same function, which tells the forms apart by its arguments.
constexpr Command kCommands[] = {
    {"check", "check", "read the configuration and show what was read; exit 1 on any error",
     cmdCheck},
    {"vdif", "vdif dump FILE", "print a monitor description (text or binary) as its loaded image",
     cmdVdif},
    {"vdif", "vdif compile IN.vda OUT.vdb", "write a monitor description as a binary VDIF file",
     cmdVdif},
    {"vdif", "vdif from-edid FILE",
     "a text monitor description from an EDID (binary, or hex text)", cmdVdif},
    {"board", "board FILE", "print a board description: clocks, formats, resolutions, desktops",
     cmdBoard},
    {"catalog", "catalog index",
     "write the setup tool's index files etc/Xboards and etc/Xmonitors for the home", cmdCatalog},
    {"xserver", "xserver [-- CMD ARGS...]",
     "run the configuration in headless X.Org: print its display, or run CMD", cmdXserver},
    {"xorg-conf", "xorg-conf [-o FILE]", "print the configuration as an X.Org configuration file",
     cmdXorgConf},
    {"idle", "idle [--display :N]",
     "print the milliseconds since the X server's last input event (XLull)", cmdIdle},
    {"detect", "detect [--write FILE]",
     "find the machine's monitors and display devices; --write: a first configuration for them",
     cmdDetect},
    {"setup", "setup", "run the interactive setup tool on this terminal and save a configuration",
     cmdSetup},
};

} // namespace
} // namespace lumenix

int main(int argc, char **argv)
{
    using namespace lumenix;
    CommandLine line = parseCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "lumenix: %s\n", line.error.c_str());
        return 2;
    }
    const Command *command = nullptr;
    // The name is checked before --version and --help are answered, so an unknown command ends
    // with status 2 even beside one of them. Without a name, command stays null and the later
    // steps decide.
    if (line.command) {
        for (const Command &c : kCommands)
            if (!command && std::strcmp(c.name, line.command) == 0)
                command = &c;
        if (!command) {
            std::fprintf(stderr, "lumenix: unknown command %s (see lumenix --help)\n", line.command);
            return 2;
        }
    }
    if (line.version) {
        std::printf("lumenix " LX_RELEASE "\n"
                    "build %s, package %s, commit %s\n"
                    "module interface version 0x%x\n"
                    "configuration files written as release " LX_FILE_RELEASE ", build %d\n",
                    LUMENIX_BUILD_TYPE, LUMENIX_PACKAGE_VERSION, LUMENIX_COMMIT,
                    static_cast<unsigned>(XCFG_INTERFACE_VERSION), LX_FILE_BUILD);
        return 0;
    }
    // Usage is looked up by name, not by the matched row, because one command can own several
    // rows.
    if (line.help) {
        if (command)
            printCommandUsage(stdout, kCommands, command->name);
        else
            printUsage(stdout, kCommands);
        return 0;
    }
    // Same text as --help, but here it is an error: it goes to stderr with status 2, so a script
    // reading stdout gets nothing.
    if (!command) {
        printUsage(stderr, kCommands);
        return 2;
    }

    const Options &options = line.options;
    // From here on the order counts: the services must hold their paths and log before the command
    // runs, since the modules ask for them through the ddx functions.
    setServerHome(options.home.empty() ? defaultServerHome() : options.home);
    std::string config = options.config;
    if (config == "-") {
        // Setup writes its configuration back: standard input has no file
        // to write to.
        if (std::strcmp(command->name, "setup") == 0) {
            std::fprintf(stderr, "lumenix: setup: --config - is refused: setup saves where it read\n");
            return 2;
        }
        std::string error;
        // On success config no longer holds "-" but the path inputPath put there. Failure to take
        // the input gives status 1, while misuse of the options gives 2.
        if (!inputPath(config, xcfg::file::Kind::Configuration, &config, &error)) {
            std::fprintf(stderr, "lumenix: %s\n", printable(error).c_str());
            return 1;
        }
    }
    // An empty config is passed on as it is; ddxGetConfigFile then answers etc/Qorvel.ini under
    // the home set above.
    setConfigFile(config);
    // A name given as an option is used exactly as typed, without osNameFor: "Linux" stays
    // "Linux", whereas the running system's "Linux" becomes "LINUX".
    setOSName(options.os.empty() ? systemOSName() : options.os);
    ddxDebug = options.debug;
    std::FILE *log = nullptr;
    if (!options.log.empty()) {
        // Append mode keeps the lines of earlier runs. With no log named, log stays null and
        // VErrorF writes to stderr.
        log = std::fopen(options.log.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "lumenix: cannot open log file %s: %s\n", options.log.c_str(),
                         std::strerror(errno));
            return 2;
        }
        setLogFile(log, options.log);
        setTerminalLogPath(options.log);
    }
    setTerminalColour(!options.monochrome);
    int status = command->run(options, line.args());
    // The services hold this same pointer and write through it, so it may be closed only once the
    // command has returned.
    if (log)
        std::fclose(log);
    return status;
}
