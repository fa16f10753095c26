// What lumenix detect found, and the first configuration written for it.
// lumenix setup runs the same detection to mark the entries the machine has.
#ifndef LUMENIX_FIRST_CONFIG_H
#define LUMENIX_FIRST_CONFIG_H

#include <string>
#include <vector>

#include "commands.h"
#include "config_api.h"
#include "edid.h"

namespace lumenix {

struct DetectedMonitor {
    std::string path; // under monitors/
    edid::Monitor monitor;
};

struct Detected {
    std::vector<DetectedMonitor> monitors; // connector order, each description once
    std::vector<std::string> boards;       // under boards/, device order
    std::vector<std::string> errors;       // descriptions that could not be written
};

// Finds the monitors and display devices in the sysfs tree of options
// (detect::sysfsRoot), imports the monitors into the home's
// monitors/detected and matches the devices to board descriptions; with
// report, says what it found and matched on standard output.
Detected detectHardware(const ConfigApi &api, const Options &options, bool report);

// Writes a first configuration to path with the setup tool's writer: the
// home's configuration with its first screen on the first detected board
// and monitor, the monitor's preferred size (its EDID's first detailed
// timing) as the first mode at the largest colour count at which the video
// page offers it. False, with a message on standard error, when there is nothing
// to write or the file could not be written.
bool writeFirstConfiguration(const ConfigApi &api, const Detected &found, const std::string &path);

} // namespace lumenix

#endif
