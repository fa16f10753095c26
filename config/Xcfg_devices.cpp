// The input device sections: the keyboard, and the one pointing device as a
// mouse, a tablet or a touch screen. Each reader fills the record it is given
// from one section; the caller says where the record came from (source).
#include <cstdlib>
#include <cstring>

#include "../host/host.h"
#include "config_private.h"
#include "Xcfg_keys.h"
#include "xcfg_pair.h"

using xcfg::getWord;
namespace keys = xcfg::keys;

namespace {

// Takes over a new copy of text for an owned string field. The earlier value
// is released only when it is the reader's own from an earlier section or
// reading of ddxInfo's devices; any other belongs to the host or the caller.
void setString(char **field, const char *text)
{
    xcfgSetOwned(field, xcfgStrdup(text));
}

// SIZE of a tablet or touch screen.
void readSize(PointerRec *pointer, VESAContext *section, const xcfg::Key &key, const char *def)
{
    long x = 0, y = 0;
    xcfgGetPair(section, key.name, def, &x, &y);
    pointer->sizeX = static_cast<int32_t>(x);
    pointer->sizeY = static_cast<int32_t>(y);
}

// DEVICE, PROTOCOL and BAUDRATE, the keys every pointing device has.
void readPort(PointerRec *pointer, VESAContext *section, const xcfg::Key &protocol)
{
    setString(&pointer->device, VESAGetString(section, keys::kDevice.name, keys::kDevice.def));
    pointer->protocol = getWord(section, protocol);
    pointer->baudRate = VESAGetInt(section, keys::kBaudRate.name, keys::kBaudRate.def);
}

// An integer or truth key read through its entry, with the entry's default.
int readInt(VESAContext *section, const xcfg::Key &key)
{
    return VESAGetInt(section, key.name, key.def);
}
int readBool(VESAContext *section, const xcfg::Key &key)
{
    return VESAGetBool(section, key.name, key.def);
}

// What a pointer section sets besides its keys. Only a mouse emulates
// buttons; the other kinds clear that.
void setKind(PointerRec *pointer, const char *name, bool mouse)
{
    pointer->handle = -1;
    pointer->name = name;
    pointer->kind = 1;
    if (!mouse) {
        pointer->emulate3Buttons = 0;
        pointer->chordMiddle = 0;
    }
}

} // namespace

char *xcfgStrdup(const char *text) { return text ? xcfgStrndup(text, std::strlen(text)) : nullptr; }

char *xcfgStrndup(const char *text, size_t n)
{
    char *copy = static_cast<char *>(Xalloc(n + 1));
    if (copy) {
        std::memcpy(copy, text, n);
        copy[n] = '\0';
    }
    return copy;
}

char *xcfgUnderHome(const char *rest)
{
    const char *home = ddxServerHome ? ddxServerHome : ".";
    size_t homeLength = std::strlen(home);
    size_t restLength = std::strlen(rest);
    char *path = static_cast<char *>(Xalloc(homeLength + restLength + 1));
    if (path) {
        std::memcpy(path, home, homeLength);
        std::memcpy(path + homeLength, rest, restLength + 1);
    }
    return path;
}

void xcfgGetPair(VESAContext *section, const char *key, const char *def, long *first,
                 long *second)
{
    int line = 0;
    const char *value = vesaGetStringAt(section, key, def, &line);
    if (value && xcfg::readPair(value, first, second) == 2)
        return;
    if (value)
        vesaLineErrorF(section, line, "two numbers joined by x expected (%s %s)\n", key, value);
    if (xcfg::readPair(def, first, second) != 2)
        *first = *second = 0;
}

int XcfgKeyboard(KeyboardRec *keyboard, VESAContext *section) noexcept
{
    if (!keyboard || !section)
        return 0;
    setString(&keyboard->layout, VESAGetString(section, keys::kLayout.name, keys::kLayout.def));
    keyboard->hotKeyExit = readBool(section, keys::kHotKeyExit);
    keyboard->hotKeyVT = readBool(section, keys::kHotKeyVT);
    keyboard->hotKeyZoom = readBool(section, keys::kHotKeyZoom);
    keyboard->serverNumLock = readBool(section, keys::kServerNumLock);
    keyboard->keyboardParam1 = 30;
    keyboard->keyboardParam2 = 500;
    keyboard->name = "KEYBOARD";
    keyboard->kind = 2;
    return 1;
}

int XcfgMouse(PointerRec *pointer, VESAContext *section) noexcept
{
    if (!pointer || !section)
        return 0;
    readPort(pointer, section, keys::kMouseProtocol);
    pointer->emulate3Buttons = readBool(section, keys::kEmulate3Buttons);
    pointer->emulate3Timeout = readInt(section, keys::kEmulateTimeout);
    pointer->chordMiddle = readBool(section, keys::kChordMiddle);
    pointer->buttons = 3;
    setKind(pointer, "MOUSE", true);
    return 1;
}

int XcfgTablet(PointerRec *pointer, VESAContext *section) noexcept
{
    if (!pointer || !section)
        return 0;
    readPort(pointer, section, keys::kTabletProtocol);
    pointer->parity = getWord(section, keys::kParity);
    pointer->stopBits = getWord(section, keys::kStopBits);
    pointer->linesPerInch = readInt(section, keys::kLinesPerInch);
    pointer->scaleX = VESAGetScaled(section, keys::kScaleX.name, keys::kScaleX.def);
    pointer->scaleY = VESAGetScaled(section, keys::kScaleY.name, keys::kScaleY.def);
    pointer->buttons = getWord(section, keys::kTransducer);
    readSize(pointer, section, keys::kTabletSize, keys::kTabletSize.def);
    setKind(pointer, "TABLET", false);
    return 1;
}

int XcfgTouchScreen(PointerRec *pointer, VESAContext *section) noexcept
{
    if (!pointer || !section)
        return 0;
    readPort(pointer, section, keys::kTouchProtocol);
    pointer->originX = readInt(section, keys::kOriginX);
    pointer->originY = readInt(section, keys::kOriginY);
    pointer->depth = readInt(section, keys::kTouchDepth);
    // The small controller reports in 256 steps, the others in 4096.
    readSize(pointer, section, keys::kTouchSize,
             pointer->protocol == XCFG_PROTO_DURATOUCH280 ? "256X256" : "4096X4096");
    pointer->buttons = 1;
    setKind(pointer, "TOUCHSCREEN", false);
    return 1;
}
