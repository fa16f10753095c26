// Finding the machine's own hardware in its sysfs tree: the monitors on the
// display connectors (their EDIDs) and the PCI display devices, and
// matching those to the server home's descriptions. The tree's root is a
// parameter, so a test hands in a fake one.
#ifndef LUMENIX_DETECT_H
#define LUMENIX_DETECT_H

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config_api.h"
#include "edid.h"

namespace lumenix::detect {

// The sysfs tree to look in: option when given, else $LUMENIX_SYSFS when
// set and not empty, else /sys.
std::string sysfsRoot(const std::string &option);

// One connector of DIR/class/drm that has an edid file.
struct Output {
    enum class State { Connected, Disconnected, Unreadable };
    std::string name; // "card0-HDMI-A-1"
    std::string edidPath;
    State state = State::Disconnected;
    std::vector<uint8_t> edid; // Connected: its bytes
    std::string error;         // Unreadable: why
};

// Every connector with an edid file, by name (numbers by their value); an
// empty edid is a
// disconnected connector. Nothing when the tree has no class/drm.
std::vector<Output> outputs(const std::string &sysfs);

// One PCI display device of DIR/bus/pci/devices (class 0x03xxxx).
struct Device {
    std::string address; // "0000:00:02.0"
    uint32_t classCode = 0;
    uint16_t vendor = 0, device = 0, subvendor = 0, subdevice = 0;
};

// The display devices, by address. A device whose class, vendor or device
// cannot be read is left out with a sentence in problems.
std::vector<Device> displayDevices(const std::string &sysfs, std::vector<std::string> &problems);

// How well one id of a board's PCIIDS fits a device: 4 vendor, device and
// subsystem; 3 vendor and device; 2 vendor alone; 1 "*" (any display
// device); 0 not at all, or an id of no such form.
int matchRank(const Device &device, std::string_view id);

// A board description with the PCI ids it names.
struct BoardIds {
    std::string path; // under boards/: "vendor/file.xqa"
    std::vector<std::string> ids;
};

// Every board description under <home>/boards that names PCI ids (its
// [ADAPTER_INFO] PCIIDS, blank-separated), by path; read through the
// reader's operations.
std::vector<BoardIds> boardIds(const ConfigApi &api, const std::string &home);

// The board that fits the device best (the highest rank of any of its ids,
// the first by path among equals), or null; rank gets the rank.
const BoardIds *bestBoard(const Device &device, const std::vector<BoardIds> &boards, int &rank);

// A monitor description put into <home>/monitors/detected.
struct Imported {
    std::string path; // under monitors/: "detected/file.vda"
    std::string name; // its display name
    bool added = false; // false: an identical description was there
};

// The home's monitor catalog as the import needs it: the display names in
// use, the maker names its EDID descriptions give PNP ids, and the
// descriptions already detected with their text.
class MonitorLibrary {
public:
    MonitorLibrary(const ConfigApi &api, std::string home, std::string pnpIds);

    // The maker of a PNP id as the home's own descriptions made from EDIDs
    // name it; else its name in the PNP id list; else the id itself.
    std::string maker(const std::string &pnpId) const;

    // Puts the description of monitor into monitors/detected unless an
    // identical one is there: named maker and model, with the PNP id and
    // product code added to the model (and then a number) while the
    // display name is taken. False, with error, when it cannot be written.
    bool import(const edid::Monitor &monitor, Imported &result, std::string &error);

private:
    struct Detected {
        std::string path, maker, model, text;
    };
    const ConfigApi &api_;
    std::string home_;
    std::string pnpIds_;
    std::vector<std::string> names_;
    std::vector<std::pair<std::string, std::string>> makers_; // PNP id, maker
    std::vector<Detected> detected_;
    std::vector<std::string> files_; // file names under detected/
    std::set<std::string> established_; // the home's established timing names
};

// A file name of a display name: lower case, every run of other characters
// than a-z and 0-9 made one "-".
std::string slug(std::string_view name);

} // namespace lumenix::detect

#endif
