// The "XLull" extension as an X.Org server module. The server finds it
// through xlullModuleData; its setup function adds the extension to the
// server's list, and the server initialises it with the others. The request
// itself is answered by the same code as in the module for our host.
//
// The server's headers come first: they are C, and misc.h defines min and
// max, which the C++ standard headers must not see defined before them.
extern "C" {
#include <xorg-server.h>

#include <X11/X.h>
#include <X11/Xproto.h>
#include <X11/extensions/XI2.h>
#include <dix.h>
#include <dixstruct.h>
#include <extension.h>
#include <extnsionst.h>
#include <misc.h>
#include <os.h>
#include <xf86Module.h>
}

#include "xlull_core.h"

// Every function the server calls says noexcept: no exception can leave the
// module into the server's C code.
namespace {

int ProcXLull(ClientPtr client) noexcept
{
    if (!xlull::lengthAccepted(client->req_len))
        return BadLength;
    // The server keeps the time of the last input event per device;
    // XIAllDevices is the latest of all.
    const uint32_t idle = xlull::idleTime(GetTimeInMillis(), LastEventTime(XIAllDevices).milliseconds);
    const xlull::Reply reply =
        xlull::buildReply(client->swapped != 0, static_cast<uint32_t>(client->sequence), idle);
    WriteToClient(client, sizeof reply, &reply);
    return client->noClientException;
}

// This server has no SProcSimpleReq for modules: the length is checked
// first, then swapped, then the request goes to the same handler.
int SProcXLull(ClientPtr client) noexcept
{
    REQUEST(xReq);
    REQUEST_SIZE_MATCH(xReq);
    swaps(&stuff->length);
    return ProcXLull(client);
}

// Server reset: there is nothing to undo.
void XLullCloseDown(ExtensionEntry *) noexcept {}

void XLullExtensionInit(void) noexcept
{
    ExtensionEntry *entry = AddExtension(xlull::kExtensionName, 0, 0, ProcXLull, SProcXLull,
                                         XLullCloseDown, StandardMinorOpcode);
    if (!entry)
        FatalError("%s", xlull::kAddExtensionFailed);
}

const ExtensionModule kXLullExtension[] = {
    {XLullExtensionInit, xlull::kExtensionName, nullptr},
};

void *xlullSetup(void *module, void *, int *, int *) noexcept
{
    LoadExtensionList(kXLullExtension, 1, FALSE);
    return module;
}

XF86ModuleVersionInfo xlullVersion = {
    .modname = "xlull",
    .vendor = "Lumenix",
    ._modinfo1_ = MODINFOSTRING1,
    ._modinfo2_ = MODINFOSTRING2,
    .xf86version = XORG_VERSION_CURRENT,
    .majorversion = 1,
    .minorversion = 0,
    .patchlevel = 0,
    .abiclass = ABI_CLASS_EXTENSION,
    .abiversion = ABI_EXTENSION_VERSION,
    .moduleclass = MOD_CLASS_EXTENSION,
    .checksum = {0, 0, 0, 0},
};

} // namespace

extern "C" {
_X_EXPORT XF86ModuleData xlullModuleData = {
    .vers = &xlullVersion,
    .setup = xlullSetup,
    .teardown = nullptr,
};
}
