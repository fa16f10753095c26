// The configuration read into ddxInfo and the host's globals, written as an
// X.Org configuration file: what lumenix xserver runs and lumenix xorg-conf
// prints.
#ifndef LUMENIX_XORG_CONF_H
#define LUMENIX_XORG_CONF_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace lumenix {

struct XorgConfRequest {
    std::string driver = "dummy"; // the video driver written into every Device
    std::string source;           // the configuration file, named at the top
    // For lumenix xserver: no input devices (of the machine or configured),
    // the XLull module loaded, GLX left out.
    bool server = false;
    bool clockPerByte = false;    // as check computed the timings
};

struct XorgConf {
    std::string text;
    // What could not be carried over as it is, one line each, without a line
    // feed: the settings X.Org has no counterpart for, all in one line.
    std::vector<std::string> notes;
    // Set: X.Org could not run it (no screen, or a screen without a mode
    // it can run); text and notes are still made.
    std::string error;
};

// After the configuration was read and every screen's timings computed (as
// lumenix check does): the X.Org configuration of ddxInfo and the globals.
XorgConf makeXorgConf(const XorgConfRequest &request);

// Reads the configuration as lumenix check does, with all check prints
// held back, and makes its X.Org configuration, whose notes it prints on
// standard error. When check finds problems, or X.Org could not run the
// result: prints check's whole report, or the reason, and a line "lumenix:
// COMMAND: ...; OUTCOME", and returns none. Afterwards the configuration
// stays read in ddxInfo and the globals, every screen's timings computed.
std::optional<XorgConf> xorgConfFor(const Options &options, XorgConfRequest request, const char *command,
                                    const char *outcome);

// A video driver's name as it may be written: letters, digits, "_" and "-".
bool isDriverName(std::string_view name);

// A layout file of etc/Xkeyboards and the XKB names that give that layout.
struct XkbLayout {
    const char *file;    // "de_CH.xkm"
    const char *layout;  // "ch"
    const char *variant; // "" for the layout's own
};

// Every layout file the bundled etc/Xkeyboards lists.
std::span<const XkbLayout> xkbLayouts();
// The entry of a layout file, compared without regard to case; null when
// there is none.
const XkbLayout *xkbLayoutFor(std::string_view file);

} // namespace lumenix

#endif
