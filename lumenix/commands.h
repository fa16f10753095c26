// The reference host's commands. Each runs after the global options have
// been applied to the host (server home, configuration file, log, OS name)
// and gets the words that follow its name.
#ifndef LUMENIX_COMMANDS_H
#define LUMENIX_COMMANDS_H

#include <span>
#include <string>

namespace lumenix {

struct Options {
    std::string home;          // --home DIR
    std::string config;        // --config FILE
    std::string log;           // --log FILE
    std::string os;            // --os NAME
    bool debug = false;        // --debug: ddxDebug
    bool clockPerByte = false; // --clock-per-byte
    bool horTotalPerByte = false; // --hortotal-per-byte
    std::string display;       // --display :N
};

using Args = std::span<char *const>;

struct Command {
    const char *name;
    const char *usage;   // shown by --help
    const char *summary; // one line
    int (*run)(const Options &, Args);
};

int cmdCheck(const Options &, Args);
int cmdVdif(const Options &, Args);
int cmdBoard(const Options &, Args);
int cmdXserver(const Options &, Args);
int cmdIdle(const Options &, Args);

} // namespace lumenix

#endif
