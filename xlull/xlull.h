/* The xlull module's entry points: the "XLull" extension, whose one request
 * tells the milliseconds since the last input event. */
#ifndef LUMENIX_XLULL_H
#define LUMENIX_XLULL_H

#include "../host/export.h"
#include "../host/extension.h"

/* Major opcode the host assigned to the extension. */
LX_EXPORT unsigned char XLullReqCode;

/* Registers the extension; the host calls it when it loads the module. A
 * host that cannot register it is ended through FatalError. */
LX_EXPORT void XLullExtensionInit(void) LX_NOEXCEPT;

/* Answers one request; BadLength for a request that is not 4 bytes long,
 * otherwise the client's exception status. */
LX_EXPORT int XLull(ClientPtr client) LX_NOEXCEPT;

/* Server reset: there is nothing to undo. */
LX_EXPORT void XLullReset(void) LX_NOEXCEPT;

#endif
