// The pointing device: its type, device file and button emulation, and the
// default device files of each host system.
#ifndef LUMENIX_SETUP_SMOUSE_H
#define LUMENIX_SETUP_SMOUSE_H

#include "host/records.h"

// The mouse-type list: entries 0 to 4 stand for the pointer protocols 0 to
// 4, the last one for the event queue (the pointer's source 2).
inline constexpr const char *protocols[] = {"Microsoft / MouseMan", "MouseSystems", "Logitech C7/S9",
                                            "BusMouse", "PS/2", "Xqueue"};
enum { MOUSE_XQUEUE = 5, MOUSE_PROTOCOLS = 5 };

// Every pointer protocol by number, as the configuration file spells it.
// The Mouse Type value of a tablet or touch screen is its word here.
inline constexpr const char *protocol_words[] = {
    "Microsoft", "MouseSystems", "Logitech",     "BusMouse",     "PS/2",
    "MMSeries",  "BitPadOne",    "DuraTouch280", "DuraTouch140", "DuraTouch4000"};
static_assert(sizeof protocol_words / sizeof *protocol_words == XCFG_PROTO_DURATOUCH4000 + 1);

inline constexpr const char *emulations[] = {"Default", "Emulate 3 Buttons", "Chord Middle"};

// The Mouse Device value while the pointer is the event queue, which has no
// device file of its own.
inline constexpr const char *kUnusedDevice = "<unused>";

// The default device files of one host system (ddxOSName, compared
// exactly), one per protocol 0 to 4, null where the host has none; whether
// the host offers the event queue; and per protocol the device offered
// instead where it exists on this machine (null: none).
struct MouseDevices {
    const char *osName;
    const char *device[MOUSE_PROTOCOLS];
    bool eventQueue;
    const char *present[MOUSE_PROTOCOLS] = {};
};

inline constexpr MouseDevices mouse_devices[] = {
    {"ISC", {"/dev/tty00", "/dev/tty00", "/dev/tty00", "/dev/logi", "/dev/kdmouse"}, false},
    {"SCO", {"/dev/tty1a", "/dev/tty1a", "/dev/tty1a", nullptr, nullptr}, true},
    {"SOLARIS", {"/dev/tty00", "/dev/tty00", "/dev/tty00", "/dev/logi", "/dev/kdmouse"}, false},
    {"SINIX", {"/dev/tty00", "/dev/tty00", "/dev/tty00", nullptr, nullptr}, true},
    {"SVR4", {"/dev/tty00", "/dev/tty00", "/dev/tty00", nullptr, nullptr}, true},
    // Linux's mouse device multiplexes every PS/2 and USB mouse.
    {"LINUX",
     {"/dev/ttyS0", "/dev/ttyS0", "/dev/ttyS0", "/dev/mouse", "/dev/mouse"},
     false,
     {nullptr, nullptr, nullptr, nullptr, "/dev/input/mice"}},
    {"BSD/OS", {"/dev/tty00", "/dev/tty00", "/dev/tty00", "/dev/lms0", "/dev/pcaux0"}, false},
    {"FreeBSD", {"/dev/ttyd0", "/dev/ttyd0", "/dev/ttyd0", "/dev/mse0", "/dev/psm0"}, false},
    {"NetBSD", {"/dev/tty00", "/dev/tty00", "/dev/tty00", "/dev/mse0", "/dev/psm0"}, false},
    {"LynxOS", {"/dev/com1", "/dev/com1", "/dev/com1", nullptr, nullptr}, false},
};

// The longest device path the mouse-device page edits.
enum { MOUSE_DEVICE_MAX = 2047 };

// The row of the host system named osName, or null for any other name.
const MouseDevices *smousedevices(const char *osName);

// The device the row offers for protocol: the one it names as present
// where that exists on this machine (looked for through the host's path
// expansion), else its default; null where it has none.
const char *smousedevice(const MouseDevices &row, int protocol);

// Sets main-menu values 8 (type), 9 (device) and 10 (buttons) from the
// pointer record of ddxInfo.
void squerymouse();

// The mouse type page. Enter on "Xqueue" makes the pointer the event queue
// where the host's row offers it ("XQUEUE_ERROR" where not); on a protocol
// it sets the protocol and, when the pointer changes its kind of port, the
// host's device for it ("XQUEUE_WARNING" on a host with the event queue).
void sselectmouse();
// The mouse device editor; nothing while the pointer is the event queue.
void sselectdevice();
// The mouse buttons page: no emulation, three buttons emulated, or chord
// middle.
void sselectemulation();

#endif
