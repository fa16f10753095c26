// lumenix detect: finds the machine's monitors (the EDIDs of its display
// connectors) and display devices (its PCI display controllers) in sysfs,
// puts a description of each monitor into the home's monitors/detected,
// matches each device to a board description by its PCI ids and, with
// --write, writes a first configuration for what it found with the setup
// tool's writer.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../setup/sboard_name.h"
#include "commands.h"
#include "config_api.h"
#include "detect.h"
#include "first_config.h"
#include "services.h"

namespace lumenix {
namespace {

// The rank is the one detect::bestBoard hands back in detectHardware. Only 4, 3 and 2 have words
// of their own; any other value, 0 included, reads as the vendor-neutral match.
const char *byWhat(int rank)
{
    switch (rank) {
    case 4:
        return "its device and subsystem ids";
    case 3:
        return "its device id";
    case 2:
        return "its vendor id";
    default:
        return "no id of its own: the vendor-neutral description";
    }
}

// path is relative to the home's boards folder, as BoardIds and Detected carry it. A board that
// cannot be queried gives a note in place of a name, so the report line is still complete.
std::string boardDisplayName(const ConfigApi &api, const std::string &home, const std::string &path)
{
    XQABoard *board = api.xqaQuery((home + "/boards/" + path).c_str());
    if (!board)
        return "(cannot be read)";
    std::string name = sname::boardName(board->vendor, board->board, board->videoMemory);
    xqaFreeBoard(board);
    return name;
}

} // namespace

// report only switches the printing: the monitors and boards in the result are gathered the same
// way without it, as lumenix setup uses it. Failed imports go into errors and are not printed
// here, so a caller that wants them seen must print them.
Detected detectHardware(const ConfigApi &api, const Options &options, bool report)
{
    Detected found;
    const std::string sysfs = detect::sysfsRoot(options.sysfs);
    // ddxServerHome may be null, which a std::string cannot be built from; the working directory
    // then stands in.
    const std::string home = ddxServerHome ? ddxServerHome : ".";
    auto say = [report](const char *format, auto... args) {
        if (report)
            std::printf(format, args...);
    };

    say("Monitors (%s/class/drm):\n", sysfs.c_str());
    const std::vector<detect::Output> outputs = detect::outputs(sysfs);
    // Made at the first EDID that decodes and then shared by the later outputs; a machine without
    // a usable EDID never builds it.
    std::unique_ptr<detect::MonitorLibrary> library;
    for (const detect::Output &o : outputs) {
        switch (o.state) {
        case detect::Output::State::Disconnected:
            say("  %s: disconnected (its EDID is empty)\n", o.name.c_str());
            // This continue goes on with the next output, while the break of the Connected case
            // only leaves the switch and reaches the decoding below.
            continue;
        case detect::Output::State::Unreadable:
            say("  %s: skipped: cannot read %s: %s\n", o.name.c_str(), o.edidPath.c_str(),
                o.error.c_str());
            continue;
        case detect::Output::State::Connected:
            break;
        }
        const edid::Decoded decoded = edid::decode(o.edid.data(), o.edid.size());
        if (report && !decoded.monitor.warnings.empty())
            std::fflush(stdout); // the warnings follow the lines before them
        // Warnings come before the test of decoded.ok, so a refused EDID shows them too.
        for (const std::string &w : decoded.monitor.warnings)
            if (report)
                std::fprintf(stderr, "lumenix detect: %s: %s\n", o.name.c_str(), w.c_str());
        if (!decoded.ok) {
            say("  %s: skipped: its EDID is refused: %s\n", o.name.c_str(), decoded.error.c_str());
            continue;
        }
        if (!library)
            library = std::make_unique<detect::MonitorLibrary>(api, home, options.pnpIds);
        detect::Imported imported;
        std::string error;
        if (!library->import(decoded.monitor, imported, error)) {
            say("  %s: %s %s, not imported\n", o.name.c_str(), decoded.monitor.pnpId.c_str(),
                edid::modelName(decoded.monitor).c_str());
            found.errors.push_back(o.name + ": " + error);
            continue;
        }
        say("  %s: \"%s\", monitors/%s (%s)\n", o.name.c_str(), imported.name.c_str(),
            imported.path.c_str(), imported.added ? "new" : "already there");
        // Two connectors can lead to the same description, for example two monitors of one model.
        // Both get their line in the report, but the path enters found.monitors once, with the
        // EDID data of the first.
        bool known = false;
        for (const DetectedMonitor &m : found.monitors)
            known = known || m.path == imported.path;
        if (!known)
            found.monitors.push_back({imported.path, decoded.monitor});
    }
    if (outputs.empty())
        say("  none\n");

    say("Display devices (%s/bus/pci/devices):\n", sysfs.c_str());
    std::vector<std::string> problems;
    const std::vector<detect::Device> devices = detect::displayDevices(sysfs, problems);
    // The board descriptions are read only when there is a device to match.
    const std::vector<detect::BoardIds> boards =
        devices.empty() ? std::vector<detect::BoardIds>() : detect::boardIds(api, home);
    for (const detect::Device &d : devices) {
        // The line is left open here; one of the two calls below ends it.
        say("  %s: PCI %04X:%04X, subsystem %04X:%04X, class 0x%06X: ", d.address.c_str(), d.vendor,
            d.device, d.subvendor, d.subdevice, d.classCode);
        int rank = 0;
        const detect::BoardIds *b = detect::bestBoard(d, boards, rank);
        if (!b) {
            say("no board description names it\n");
            continue;
        }
        say("\"%s\", boards/%s (by %s)\n", boardDisplayName(api, home, b->path).c_str(), b->path.c_str(),
            byWhat(rank));
        // One entry per matched device, in device order and without removing repeats: two equal
        // cards give the same path twice.
        found.boards.push_back(b->path);
    }
    for (const std::string &p : problems)
        say("  %s\n", p.c_str());
    // A problem rules out "none", since the list may then be empty only because something could
    // not be read.
    if (devices.empty() && problems.empty())
        say("  none\n");
    return found;
}

int cmdDetect(const Options &options, const Args &args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: lumenix detect [--sysfs DIR] [--write FILE]\n");
        return 2;
    }
    ConfigApi api;
    if (!api.load())
        return 1;
    const Detected found = detectHardware(api, options, true);
    // Puts the report out before the errors when both streams go to the same place.
    std::fflush(stdout);
    for (const std::string &e : found.errors)
        std::fprintf(stderr, "lumenix detect: %s\n", e.c_str());
    // A failed import makes the status 1 but does not keep the configuration from being written
    // with what was found; a successful write does not set the status back to 0.
    int status = found.errors.empty() ? 0 : 1;
    if (!options.write.empty() && !writeFirstConfiguration(api, found, options.write))
        status = 1;
    return status;
}

} // namespace lumenix
