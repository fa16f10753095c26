// The input device sections: the keyboard, and the one pointing device as a
// mouse, a tablet or a touch screen. Each reader fills the record it is given
// from one section; the caller says where the record came from (source).
#include <cstdlib>
#include <cstring>

#include "../host/host.h"
#include "config_private.h"
#include "Xcfg_words.h"

using xcfg::getWord;

namespace {

// Reads one number the way "%ld" does: blanks, a sign, decimal digits.
// Returns false when there is not a single digit.
bool readNumber(const char *&s, long *out)
{
    const char *start = s;
    char *end = nullptr;
    long v = std::strtol(start, &end, 10);
    if (end == start)
        return false;
    *out = v; // out of range: strtol's clamped value, as scanf leaves it
    s = end;
    return true;
}

// "%ld%*[xX]%ld": how many of the two numbers could be read.
int readPair(const char *s, long *first, long *second)
{
    if (!readNumber(s, first))
        return 0;
    if (*s != 'x' && *s != 'X')
        return 1;
    while (*s == 'x' || *s == 'X')
        ++s;
    return readNumber(s, second) ? 2 : 1;
}

// Takes over a new copy of text for an owned string field. The earlier value
// is not this reader's to release: the host or the caller owns it.
void setString(char **field, const char *text)
{
    *field = xcfgStrdup(text);
}

// SIZE of a tablet or touch screen.
void readSize(PointerRec *pointer, VESAContext *section, const char *def)
{
    long x = 0, y = 0;
    xcfgGetPair(section, "SIZE", def, &x, &y);
    pointer->sizeX = static_cast<int32_t>(x);
    pointer->sizeY = static_cast<int32_t>(y);
}

// DEVICE, PROTOCOL and BAUDRATE, the keys every pointing device has.
template <std::size_t N>
void readPort(PointerRec *pointer, VESAContext *section, const char *protocol,
              const xcfg::Word (&protocols)[N])
{
    setString(&pointer->device, VESAGetString(section, "DEVICE", "/dev/tty00"));
    pointer->protocol = getWord(section, "PROTOCOL", protocol, protocols);
    pointer->baudRate = VESAGetInt(section, "BAUDRATE", "0");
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

char *xcfgStrdup(const char *text)
{
    if (!text)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(Xalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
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
    if (value && readPair(value, first, second) == 2)
        return;
    if (value)
        vesaLineErrorF(section, line, "two numbers joined by x expected (%s %s)\n", key, value);
    if (readPair(def, first, second) != 2)
        *first = *second = 0;
}

int XcfgKeyboard(KeyboardRec *keyboard, VESAContext *section) noexcept
{
    if (!keyboard || !section)
        return 0;
    setString(&keyboard->layout, VESAGetString(section, "LAYOUT", "en_US.xkm"));
    keyboard->hotKeyExit = VESAGetBool(section, "HOTKEYEXIT", "YES");
    keyboard->hotKeyVT = VESAGetBool(section, "HOTKEYVT", "YES");
    keyboard->hotKeyZoom = VESAGetBool(section, "HOTKEYZOOM", "YES");
    keyboard->serverNumLock = VESAGetBool(section, "SERVERNUMLOCK", "YES");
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
    readPort(pointer, section, "MICROSOFT", xcfg::kMouseProtocols);
    pointer->emulate3Buttons = VESAGetBool(section, "EMULATE3BUTTONS", "NO");
    pointer->emulate3Timeout = VESAGetInt(section, "EMULATETIMEOUT", "250");
    pointer->chordMiddle = VESAGetBool(section, "CHORDMIDDLE", "NO");
    pointer->buttons = 3;
    setKind(pointer, "MOUSE", true);
    return 1;
}

int XcfgTablet(PointerRec *pointer, VESAContext *section) noexcept
{
    if (!pointer || !section)
        return 0;
    readPort(pointer, section, "MMSERIES", xcfg::kTabletProtocols);
    pointer->parity = getWord(section, "PARITY", "DEFAULT", xcfg::kParities);
    pointer->stopBits = getWord(section, "STOPBITS", "DEFAULT", xcfg::kStopBits);
    pointer->linesPerInch = VESAGetInt(section, "LINESPERINCH", "200");
    pointer->scaleX = VESAGetScaled(section, "SCALEX", "1");
    pointer->scaleY = VESAGetScaled(section, "SCALEY", "1");
    pointer->buttons = getWord(section, "TRANSDUCER", "CURSOR", xcfg::kTransducers);
    readSize(pointer, section, "0X0");
    setKind(pointer, "TABLET", false);
    return 1;
}

int XcfgTouchScreen(PointerRec *pointer, VESAContext *section) noexcept
{
    if (!pointer || !section)
        return 0;
    readPort(pointer, section, "DURATOUCH280", xcfg::kTouchProtocols);
    pointer->originX = VESAGetInt(section, "ORIGINX", "0");
    pointer->originY = VESAGetInt(section, "ORIGINY", "0");
    pointer->depth = VESAGetInt(section, "DEPTH", "5");
    // The small controller reports in 256 steps, the others in 4096.
    readSize(pointer, section,
             pointer->protocol == XCFG_PROTO_DURATOUCH280 ? "256X256" : "4096X4096");
    pointer->buttons = 1;
    setKind(pointer, "TOUCHSCREEN", false);
    return 1;
}
