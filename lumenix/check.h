// Parts of lumenix check.
#ifndef LUMENIX_CHECK_H
#define LUMENIX_CHECK_H

#include <string>
#include <string_view>
#include <vector>

#include "../config/Xcfg_keys.h"
#include "commands.h"
#include "config_api.h"

namespace lumenix {

// What lumenix check finds in the configuration's text besides the
// reader's reports: a line of its own (0: the file as a whole).
struct ConfigFinding {
    int line;
    std::string text;  // without the "[file:line] " prefix
    bool unknownName;  // an unknown section or key: only a warning with --lenient
};

// A statement of a known key, as written.
struct ConfigStatement {
    int line;
    const xcfg::Section *section;
    const xcfg::Key *key;
    std::string keyWritten;   // Layout
    std::string valueWritten; // Mikrosoft
    std::string value;        // MIKROSOFT, as the reader yields it
    int screen;               // the [SCREEN] it stands in (0 first), -1 in no screen
};

struct ConfigScreen {
    std::string monitor; // MONITOR as the reader yields it; empty: the default
};

struct ConfigScan {
    std::string path;
    bool read = false;  // false: the file could not be read, error says why
    std::string error;
    std::vector<ConfigFinding> findings;     // in line order
    std::vector<ConfigStatement> statements; // of known keys, in file order
    std::vector<ConfigScreen> screens;       // one per [SCREEN], in file order
};

// Reads the configuration at path through the module's reader, with the
// log silenced (the read has reported the text's errors already).
ConfigScan scanConfiguration(const ConfigApi &api, const std::string &path);

// The path the screen loader reads for the description called name (def
// when empty) of directory ("monitors" or "boards"): as written when it
// begins with "/" or "$", else under directory of the server home. Empty
// when it cannot be expanded.
std::string descriptionPath(const char *directory, const std::string &name, const char *def);

// The written spelling of the word of key nearest to value when value looks
// like a typo of it; empty when none is near or value is one of them.
std::string suggestWord(std::string_view value, const xcfg::Key &key);

// One distinct line the modules logged, how often it came, and what check
// adds under it.
struct Report {
    std::string line;
    unsigned long count;
    std::vector<std::string> explanation;
};

// Prints reports to standard error, each line once with its count and its
// explanation indented under it, control bytes escaped.
void printReports(const std::vector<Report> &reports);

struct ScreenField {
    const char *key;   // in JSON
    const char *label; // in text
    std::string value;
};

struct ModeReport {
    std::string name;
    int width = 0, height = 0;
    bool timed = false; // false: no timing, explanation says why
    double refresh = 0;
    bool interlaced = false;
    long clock = 0;     // kHz
    int bytesPerPixel = 1;
    int clockIndex = 0;
    std::string modeline;
    std::vector<std::string> explanation;
};

struct ScreenReport {
    int number = 0;
    bool setUp = false;
    int problems = 0;             // the set-up failed, or could not run
    std::vector<ScreenField> fields;
    std::vector<ModeReport> modes;
    std::vector<Report> reports;  // what the set-up logged as problems
    std::vector<std::string> info; // what it logged to inform, shown with --debug
};

// After XcfgConfig: plays the driver's part for every screen of ddxInfo
// (XcfgSetupScreen) and gathers what it made of each; scan gives the
// monitor files the screens name.
std::vector<ScreenReport> checkScreens(const Options &options, const ConfigApi &api,
                                       const ConfigScan &scan);
// The screens as text on standard output, their reports on standard error.
void printScreens(const std::vector<ScreenReport> &screens);

// Everything check found, for --json.
struct CheckResult {
    const Options &options;
    bool read;
    const std::vector<Report> &reports;
    const ConfigScan &scan;
    const std::vector<ScreenReport> &screens;
    bool clean;
};

// The result as one JSON document on standard output (its schema is
// docs/check.schema.json).
void printCheckJson(const CheckResult &result);

} // namespace lumenix

#endif
