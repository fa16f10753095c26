// The pointer values of the main menu.
#include "setup/smouse.h"

#include <cstring>

#include "host/host.h"
#include "setup/setup.h"

const MouseDevices *smousedevices(const char *osName)
{
    if (!osName)
        return nullptr;
    for (const MouseDevices &row : mouse_devices)
        if (std::strcmp(row.osName, osName) == 0)
            return &row;
    return nullptr;
}

void squerymouse()
{
    const PointerRec &pointer = ddxInfo.pointer;
    if (pointer.source == 2) {
        cfg_items[CFG_MOUSE_TYPE] = protocols[MOUSE_XQUEUE];
        cfg_items[CFG_MOUSE_DEVICE] = kUnusedDevice;
    } else {
        const int p = pointer.protocol;
        if (p >= 0 && p < MOUSE_PROTOCOLS)
            cfg_items[CFG_MOUSE_TYPE] = protocols[p];
        else if (p >= 0 && p <= XCFG_PROTO_DURATOUCH4000)
            cfg_items[CFG_MOUSE_TYPE] = protocol_words[p];
        else
            cfg_items[CFG_MOUSE_TYPE] = nullptr;
        cfg_items[CFG_MOUSE_DEVICE] = pointer.device;
    }
    cfg_items[CFG_MOUSE_BUTTONS] = emulations[pointer.emulate3Buttons ? 1
                                              : pointer.chordMiddle   ? 2
                                                                      : 0];
}
