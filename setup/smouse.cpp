// The pointer values of the main menu and the three pointer pages.
#include "setup/smouse.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "host/host.h"
#include "setup/setup.h"
#include "setup/setup_edit.h"
#include "setup/setup_keep.h"
#include "setup/ssave.h"
#include "setup/stool.h"

namespace {

// The popups of the mouse type page: the host's name is their argument.
void mousePopup(const char *name)
{
    tmessagepopup(1, "@BENTER@B=continue", kKeyEnter, name, ddxOSName ? ddxOSName : "");
}

// A range test, so it relies on the serial protocols having consecutive numbers.
bool isSerial(int protocol) { return protocol >= XCFG_PROTO_MICROSOFT && protocol <= XCFG_PROTO_LOGITECH; }
// Tablets and touch screens give false here too, so sselectmouse keeps their device when a serial
// protocol replaces them.
bool hasOwnPort(int protocol) { return protocol == XCFG_PROTO_BUSMOUSE || protocol == XCFG_PROTO_PS2; }

} // namespace

const MouseDevices *smousedevices(const char *osName)
{
    if (!osName)
        return nullptr;
    // The match is case-sensitive: "LINUX" finds its row, "Linux" finds none. The result points
    // into the constant table and stays valid.
    for (const MouseDevices &row : mouse_devices)
        if (std::strcmp(row.osName, osName) == 0)
            return &row;
    return nullptr;
}

const char *smousedevice(const MouseDevices &row, int protocol)
{
    // Tablet and touch-screen protocols start at 5, past the end of both arrays.
    if (protocol < 0 || protocol >= MOUSE_PROTOCOLS)
        return nullptr;
    // For PS/2 on LINUX this gives /dev/input/mice when stat finds it, else /dev/mouse. The name
    // is returned as the row spells it, not expanded.
    if (const char *present = row.present[protocol]) {
        char path[4096];
        struct stat st;
        if (ddxExpandPath(present, path, sizeof path) && stat(path, &st) == 0)
            return present;
    }
    return row.device[protocol];
}

void squerymouse()
{
    const PointerRec &pointer = ddxInfo.pointer;
    if (pointer.source == 2) {
        cfg_items[CFG_MOUSE_TYPE] = protocols[MOUSE_XQUEUE];
        cfg_items[CFG_MOUSE_DEVICE] = kUnusedDevice;
    } else {
        const int p = pointer.protocol;
        // Protocols 0 to 4 show their list label, 5 to 9 their configuration word: 5 gives
        // "MMSeries".
        if (p >= 0 && p < MOUSE_PROTOCOLS)
            cfg_items[CFG_MOUSE_TYPE] = protocols[p];
        else if (p >= 0 && p <= XCFG_PROTO_DURATOUCH4000)
            cfg_items[CFG_MOUSE_TYPE] = protocol_words[p];
        else
            cfg_items[CFG_MOUSE_TYPE] = nullptr;
        // The menu holds the record's own pointer, not a copy, so this must run again whenever the
        // device string is replaced.
        cfg_items[CFG_MOUSE_DEVICE] = pointer.device;
    }
    // Emulation wins if both flags are set; sselectemulation picks its starting entry in the same
    // order.
    cfg_items[CFG_MOUSE_BUTTONS] = emulations[pointer.emulate3Buttons ? 1
                                              : pointer.chordMiddle   ? 2
                                                                      : 0];
}

void sselectmouse()
{
    PointerRec &pointer = ddxInfo.pointer;
    const MouseDevices *row = smousedevices(ddxOSName);
    // A tablet or touch-screen protocol has no entry: the list starts on
    // the first one.
    int entry = 0;
    if (pointer.source == 2)
        entry = MOUSE_XQUEUE;
    else if (pointer.protocol >= 0 && pointer.protocol < MOUSE_PROTOCOLS)
        entry = pointer.protocol;
    if (tscrollbox("MOUSE_HELP", 19, 11, 22, 8, MOUSE_XQUEUE + 1, protocols, &entry) != kKeyEnter)
        return;

    // Choosing the queue leaves protocol and device in the record; a refused choice changes
    // nothing.
    if (entry == MOUSE_XQUEUE) {
        if (row && row->eventQueue)
            pointer.source = 2;
        else
            mousePopup("XQUEUE_ERROR");
    } else {
        // The device stays while the pointer keeps its port: the same
        // protocol, or one serial protocol for another.
        const bool samePort = pointer.source == 1 &&
                              (entry == pointer.protocol || (isSerial(entry) && !hasOwnPort(pointer.protocol)));
        // Where the host has no device for the protocol, the pointer keeps
        // the one it has.
        if (const char *device = row ? smousedevice(*row, entry) : nullptr; !samePort && device)
            sreplace(&pointer.device, device);
        // Source and protocol are set last because samePort compares their old values. Microsoft
        // to Logitech (0 to 2) keeps the device, Microsoft to PS/2 (0 to 4) takes the row's, and
        // so does any protocol chosen while the source was 2.
        pointer.source = 1;
        pointer.protocol = entry;
        // The warning doesn't undo the choice, which is already stored.
        if (row && row->eventQueue)
            mousePopup("XQUEUE_WARNING");
    }
    squerymouse();
}

void sselectdevice()
{
    PointerRec &pointer = ddxInfo.pointer;
    if (pointer.source == 2)
        return;
    std::string device;
    if (seditvalue("DEVICE_MENU", "DEVICE_HELP", MOUSE_DEVICE_MAX, pointer.device, ssavewhynot, device))
        sreplace(&pointer.device, device);
    squerymouse();
}

void sselectemulation()
{
    PointerRec &pointer = ddxInfo.pointer;
    int entry = pointer.emulate3Buttons ? 1 : pointer.chordMiddle ? 2 : 0;
    if (tscrollbox("EMULATION_HELP", 19, 15, 19, 5, 3, emulations, &entry) != kKeyEnter)
        return;
    // Both flags come from the one entry, so at most one ends up set, and entry 0 clears both.
    pointer.emulate3Buttons = entry == 1;
    pointer.chordMiddle = entry == 2;
    squerymouse();
}
