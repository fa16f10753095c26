// The "XLull" extension on our host's extension hooks.
#include "xlull.h"

#include "xlull_core.h"

unsigned char XLullReqCode;

int XLull(ClientPtr client) noexcept
{
    if (!xlull::lengthAccepted(client->req_len))
        return BadLength;
    const uint32_t idle = xlull::idleTime(GetTimeInMillis(), lastDeviceEventTime.milliseconds);
    const xlull::Reply reply =
        xlull::buildReply(client->swapped != 0, static_cast<uint32_t>(client->sequence), idle);
    WriteToClient(client, sizeof reply, &reply);
    return client->noClientException;
}

void XLullReset(void) noexcept {}

void XLullExtensionInit(void) noexcept
{
    // Clients of the other byte order go through the host's SProcSimpleReq:
    // the request is its header alone, so swapping its length is all.
    ExtensionEntry *entry = AddExtension(xlull::kExtensionName, 0, 0, XLull, SProcSimpleReq,
                                         XLullReset, StandardMinorOpcode);
    if (!entry)
        FatalError("%s", xlull::kAddExtensionFailed);
    XLullReqCode = static_cast<unsigned char>(entry->base);
}
