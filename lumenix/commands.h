// The reference host's commands. Each runs after the options have been
// applied to the host (server home, configuration file, log, OS name) and
// gets the words of the command line that are neither options nor the
// command's name.
#ifndef LUMENIX_COMMANDS_H
#define LUMENIX_COMMANDS_H

#include <cstddef>
#include <span>
#include <string>

namespace lumenix {

struct Options {
    std::string home;          // --home DIR
    std::string config;        // --config FILE
    std::string log;           // --log FILE
    std::string os;            // --os NAME
    bool debug = false;        // --debug: ddxDebug
    bool lenient = false;      // --lenient: unknown names only warned of
    bool json = false;         // --json: check prints one JSON document
    bool clockPerByte = false; // --clock-per-byte
    bool horTotalPerByte = false; // --hortotal-per-byte
    std::string display;       // --display :N
    std::string output;        // --output FILE, -o FILE
    std::string manufacturer;  // --manufacturer NAME
    std::string model;         // --model NAME
    std::string pnpIds;        // --pnp-ids FILE
    std::string sysfs;         // --sysfs DIR
    std::string write;         // --write FILE
    bool monochrome = false;   // --monochrome: setup draws without colour
    std::string driver;        // --driver NAME
};

// A command's operands in the order given, the "--" that ends the options
// left out. The words from afterDashDash on came after it; afterDashDash is
// words.size() and dashDash false when the line had none.
struct Args {
    std::span<char *const> words;
    bool dashDash = false;
    size_t afterDashDash = 0;

    size_t size() const { return words.size(); }
    bool empty() const { return words.empty(); }
    char *operator[](size_t i) const { return words[i]; }
};

struct Command {
    const char *name;
    const char *usage;   // shown by --help
    const char *summary; // one line
    int (*run)(const Options &, const Args &);
};

int cmdCheck(const Options &, const Args &);
int cmdVdif(const Options &, const Args &);
int cmdBoard(const Options &, const Args &);
int cmdCatalog(const Options &, const Args &);
int cmdXserver(const Options &, const Args &);
int cmdXorgConf(const Options &, const Args &);
int cmdIdle(const Options &, const Args &);
int cmdSetup(const Options &, const Args &);
int cmdDetect(const Options &, const Args &);

} // namespace lumenix

#endif
