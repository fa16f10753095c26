// The Board and Monitor that each [SCREEN] of the configuration file names.
// No record keeps them: the screen loader turns them into a board record and
// a monitor image, so the writer and the catalogs read them from the file.
#ifndef LUMENIX_SETUP_SBOARD_NAMES_H
#define LUMENIX_SETUP_SBOARD_NAMES_H

#include <optional>
#include <string>
#include <vector>

// One [SCREEN] section's BOARD and MONITOR values as the reader gives them;
// empty when the section has no such statement.
struct ConfiguredNames {
    std::optional<std::string> board;
    std::optional<std::string> monitor;
};

// The names of every [SCREEN] of ddxGetConfigFile(), in file order (the
// order of ddxInfo's screens); empty when the file cannot be read. Leaves
// the reader's error count as it was.
std::vector<ConfiguredNames> sboardconfigured();

#endif
