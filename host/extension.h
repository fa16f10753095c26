/* The host's hooks for protocol extensions: registration, the client record
 * a request handler works on, replies, the server clock and the time of the
 * last input event. */
#ifndef LUMENIX_HOST_EXTENSION_H
#define LUMENIX_HOST_EXTENSION_H

#include <stdint.h>

#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Protocol status codes a request handler returns to the dispatcher. */
enum {
    Success = 0,
    BadRequest = 1,
    BadLength = 16
};

/* One client connection as a request handler sees it. */
typedef struct ClientRec {
    void *requestBuffer;      /* the current request's bytes, as the client sent them */
    uint32_t req_len;         /* its length in 4-byte units, in the server's byte order */
    int sequence;             /* sequence number of the current request */
    int swapped;              /* nonzero: the client's byte order is not the server's */
    int noClientException;    /* exception status; Success while the client is sound */
    unsigned char majorOp;    /* the current request's major and minor opcode */
    unsigned char minorOp;
    void *osPrivate;          /* the host's own data for the connection */
} ClientRec, *ClientPtr;

typedef int (*RequestProc)(ClientPtr client);
typedef void (*ResetProc)(void);
typedef unsigned short (*MinorOpcodeProc)(ClientPtr client);

/* A registered extension. base is its major opcode. */
typedef struct ExtensionEntry {
    int index;
    const char *name;
    int base;
    int eventBase;
    int eventLast;
    int errorBase;
    int errorLast;
    MinorOpcodeProc MinorOpcode;
} ExtensionEntry;

/* A millisecond time stamp: months counts the wraps of milliseconds. */
typedef struct {
    uint32_t months;
    uint32_t milliseconds;
} TimeStamp;

/* Registers an extension with numEvents events and numErrors errors. main
 * handles requests of clients of the server's byte order, swapped those of
 * the other byte order, reset runs at server reset and minorOpcode tells a
 * request's minor opcode for error reports. Returns the new entry, or null
 * when none can be made (no major opcode left). */
LX_EXPORT ExtensionEntry *AddExtension(const char *name, int numEvents, int numErrors,
                                       RequestProc main, RequestProc swapped, ResetProc reset,
                                       MinorOpcodeProc minorOpcode);

/* Minor-opcode handler for requests that carry it in their second byte. */
LX_EXPORT unsigned short StandardMinorOpcode(ClientPtr client);

/* Swapped-request handler for requests made of the 4-byte header alone:
 * swaps the length field, then runs the extension's own handler. */
LX_EXPORT int SProcSimpleReq(ClientPtr client);

/* Queues count bytes of data for the client. Returns count, or -1 when the
 * client is gone. */
LX_EXPORT int WriteToClient(ClientPtr client, int count, const void *data);

/* The server's millisecond clock; wraps after 2^32 ms. */
LX_EXPORT uint32_t GetTimeInMillis(void);

/* Time of the last event from an input device. */
LX_EXPORT TimeStamp lastDeviceEventTime;

/* Logs the printf-style message and ends the server; never returns. */
LX_EXPORT void FatalError(const char *format, ...)
    __attribute__((format(printf, 1, 2), noreturn));

#ifdef __cplusplus
}
#endif

#endif
