// The server configuration file: font path, colour database, connection
// buffers, server settings and input devices, then the screens; and the
// site-information file with the support contacts.
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "../host/host.h"
#include "config_private.h"
#include "Xcfg_keys.h"

using xcfg::getWord;
namespace keys = xcfg::keys;

namespace {

constexpr size_t kFontPathSize = 32768;  // the joined font path, NUL included
constexpr int kPathSize = 1024;          // one expanded path, NUL included

// The support contacts the server shows when the site names none of its own.
struct SiteKey {
    const char *key;
    char *ServerInfoRec::*field;
    const char *def;
};

constexpr SiteKey kSiteKeys[] = {
    {"SUPPORTPHONE", &ServerInfoRec::supportPhone, "+1 555 0100"},
    {"SUPPORTFAX", &ServerInfoRec::supportFax, "+1 555 0199"},
    {"SUPPORTEMAIL", &ServerInfoRec::supportEmail, "support@lumenix.example.org"},
    {"SUPPORTFTP", &ServerInfoRec::supportFtp, "ftp.lumenix.example.org"},
    {"SUPPORTWEB", &ServerInfoRec::supportWeb, "https://www.lumenix.example.org/support"},
    {"BUGREPORTEMAIL", &ServerInfoRec::bugReportEmail, "bugs@lumenix.example.org"},
};

VESAContextPtr section(VESAContext *root, const char *name)
{
    return VESAContextPtr(VESASection(root, nullptr, name));
}

// The joined font path of the [FONTPATH] list: font servers as written,
// directories expanded, each with its final slash, when they hold a readable
// fonts.dir.
void readFontPath(VESAContext *root)
{
    // A list longer than its slots counts as empty.
    VESAStringList list(root, "[FONTPATH]");
    if (!list.section)
        return;
    const int count = list.count < 0 ? 0 : list.count;
    char *path = static_cast<char *>(Xalloc(kFontPathSize));
    if (path) {
        size_t length = 0;
        path[0] = '\0';
        for (int i = 0; i < count; ++i) {
            const char *element = list.words[i];
            char directory[kPathSize + sizeof "/fonts.dir"];
            const char *accepted = element;
            if (std::strncmp(element, "tcp/", 4) != 0) {
                if (!ddxExpandPath(element, directory, kPathSize))
                    continue;
                size_t n = std::strlen(directory);
                if (n == 0 || directory[n - 1] != '/')
                    directory[n++] = '/';
                std::memcpy(directory + n, "fonts.dir", sizeof "fonts.dir");
                bool readable = access(directory, R_OK) == 0;
                directory[n] = '\0';
                if (!readable) {
                    ErrorF("Illegal element in fontpath \"%s\".\n", element);
                    continue;
                }
                accepted = directory;
            }
            size_t n = std::strlen(accepted);
            // The comma before the element (none before the first), the
            // element and the final NUL must fit.
            const size_t comma = length > 0 ? 1 : 0;
            if (length + comma + n + 1 > kFontPathSize) {
                ErrorF("Font path too long, \"%s\" and later elements left out.\n", element);
                break;
            }
            if (comma)
                path[length++] = ',';
            std::memcpy(path + length, accepted, n);
            length += n;
            path[length] = '\0';
        }
        if (char *shrunk = static_cast<char *>(Xrealloc(path, length + 1)))
            path = shrunk;
        xcfgSetOwned(&defaultFontPath, path);
    }
}

// The colour database: the first element of the [RGBPATH] list, expanded.
void readRgbPath(VESAContext *root)
{
    VESAStringList list(root, "[RGBPATH]");
    char expanded[kPathSize];
    if (list.count > 0 && ddxExpandPath(list.words[0], expanded, kPathSize))
        xcfgSetOwned(&rgbPath, xcfgStrdup(expanded));
}

void readConnection(VESAContext *root)
{
    VESAContextPtr connection = section(root, "[CONNECTION]");
    if (!connection)
        return;
    char def[16];
    std::snprintf(def, sizeof def, "%d", connBufSize);
    connBufSize = VESAGetInt(connection.get(), keys::kConnBufSize.name, def);
    std::snprintf(def, sizeof def, "%d", connBufWaterMark);
    connBufWaterMark = VESAGetInt(connection.get(), keys::kConnBufWaterMark.name, def);
}

void readSettings(VESAContext *root)
{
    VESAContextPtr settings = section(root, "[SETTINGS]");
    if (!settings)
        return;
    VESAContext *s = settings.get();
    defaultSnfFormat = getWord(s, keys::kSnfFormat);
    limitNoFile = VESAGetInt(s, keys::kFileLimit.name, keys::kFileLimit.def);
    limitStackSpace = VESAGetInt(s, keys::kStackLimit.name, keys::kStackLimit.def);
    limitDataSpace = VESAGetInt(s, keys::kDataLimit.name, keys::kDataLimit.def);
    noShmExtensions = !VESAGetBool(s, keys::kSharedMemory.name, keys::kSharedMemory.def);
    noTestExtensions = !VESAGetBool(s, keys::kTestExtensions.name, keys::kTestExtensions.def);
    terminateAtReset = VESAGetBool(s, keys::kTerminateAtReset.name, keys::kTerminateAtReset.def);
    disableBackingStore = !VESAGetBool(s, keys::kBackingStore.name, keys::kBackingStore.def);
    disableSaveUnders = !VESAGetBool(s, keys::kSaveUnders.name, keys::kSaveUnders.def);
    // A banner the host has already turned off stays off.
    ddxNoBanner = ddxNoBanner ? 1 : VESAGetBool(s, keys::kNoBanner.name, keys::kNoBanner.def);
    long x = 0, y = 0;
    xcfgGetPair(s, keys::kScreenGrid.name, keys::kScreenGrid.def, &x, &y);
    ddxInfo.screenGridX = static_cast<int16_t>(x);
    ddxInfo.screenGridY = static_cast<int16_t>(y);
    bool noGrid = ddxInfo.screenGridX == 32767 && ddxInfo.screenGridY == 32767;
    ddxInfo.screenWrap = getWord(s, keys::kScreenWrap, noGrid ? "HORIZONTAL" : "NONE");
}

void readDevices(VESAContext *root)
{
    KeyboardRec &keyboard = ddxInfo.keyboard;
    PointerRec &pointer = ddxInfo.pointer;
    if (VESAContextPtr queue = section(root, "[XQUEUE]")) {
        XcfgKeyboard(&keyboard, queue.get());
        keyboard.source = 2;
        XcfgMouse(&pointer, queue.get());
        pointer.source = 2;
    }
    if (VESAContextPtr c = section(root, "[KEYBOARD]")) {
        XcfgKeyboard(&keyboard, c.get());
        keyboard.source = 1;
    }
    // One record serves every pointing device: the later kind wins.
    constexpr struct {
        const char *name;
        int (*read)(PointerRec *, VESAContext *);
    } kPointers[] = {
        {"[MOUSE]", XcfgMouse},
        {"[TABLET]", XcfgTablet},
        {"[TOUCHSCREEN]", XcfgTouchScreen},
    };
    for (const auto &kind : kPointers) {
        if (VESAContextPtr c = section(root, kind.name)) {
            kind.read(&pointer, c.get());
            pointer.source = 1;
        }
    }
}

} // namespace

int XcfgConfig(int version) noexcept
{
    if (version != XCFG_INTERFACE_VERSION)
        return 0;
    // A path an earlier reading set goes; one the host or the setup tool
    // put in is only let go of.
    xcfgSetOwned(&rgbPath, nullptr);
    xcfgSetOwned(&defaultFontPath, nullptr);
    ddxInfo.screenGridX = 32767;
    ddxInfo.screenGridY = 32767;
    ddxInfo.screenWrap = 1;

    const char *file = ddxGetConfigFile();
    VESAContextPtr root(vesaOpenKind(file, xcfg::file::Kind::Configuration));
    if (!root) {
        ErrorF("Failed to open Qorvel.ini file \"%s\".\n", file);
        return 0;
    }
    readFontPath(root.get());
    readRgbPath(root.get());
    readConnection(root.get());
    readSettings(root.get());
    readDevices(root.get());
    if (!xcfgReadScreens(root.get()))
        return 0;
    root.reset();

    // Nothing usable in the file: the server home's own colour database and fonts.
    if (!rgbPath || !*rgbPath)
        xcfgSetOwned(&rgbPath, xcfgUnderHome("/etc/Xrgb"));
    if (!defaultFontPath || !*defaultFontPath)
        xcfgSetOwned(&defaultFontPath, xcfgUnderHome("/fonts/misc/"));
    return 1;
}

void XcfgSiteInfo(void) noexcept
{
    char *path = xcfgUnderHome("/etc/Xsiteinfo");
    if (!path)
        return;
    VESAContextPtr root(vesaOpenKind(path, xcfg::file::Kind::Configuration));
    if (!root) {
        ErrorF("Failed to open Xsiteinfo file \"%s\".\n", path);
        Xfree(path);
        return;
    }
    Xfree(path);

    if (access("/bin/mail", X_OK) == 0)
        ddxInfo.mailProgram = "/bin/mail";
    else if (access("/usr/bin/mail", X_OK) == 0)
        ddxInfo.mailProgram = "/usr/bin/mail";
    else
        ddxInfo.mailProgram = nullptr;

    if (VESAContextPtr site = section(root.get(), "[SITE_INFO]")) {
        for (const SiteKey &k : kSiteKeys)
            xcfgSetOwned(&(ddxInfo.*k.field), xcfgStrdup(VESAGetString(site.get(), k.key, k.def)));
    }
}
