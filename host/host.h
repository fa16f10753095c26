/* Services and globals the host display server provides to its modules.
 * The modules bind to these by name when the host loads them. */
#ifndef LUMENIX_HOST_HOST_H
#define LUMENIX_HOST_HOST_H

#include <stdarg.h>
#include <stddef.h>

#include "export.h"
#include "records.h"

/* Interface version that XcfgConfig and setup accept. */
#define XCFG_INTERFACE_VERSION 0x5160000

/* Path of the configuration file, the host's own; never null. */
LX_EXPORT const char *ddxGetConfigFile(void);

/* Full path for path (relative to the server home, absolute, or "$NAME/rest")
 * into out of size bytes. Nonzero on success; 0 when a variable is unset or
 * the result does not fit. */
LX_EXPORT int ddxExpandPath(const char *path, char *out, int size);

/* The host allocator: a block for the caller (Xfree), null when memory runs
 * out. Xcalloc zeroes the block; Xrealloc leaves block as it was when it
 * fails. Xfree takes null, and blocks of the standard allocator (strdup's
 * strings, the setup tool's mode rings). */
LX_EXPORT void *Xalloc(unsigned long size);
LX_EXPORT void *Xcalloc(unsigned long size);
LX_EXPORT void *Xrealloc(void *block, unsigned long size);
LX_EXPORT void Xfree(void *block);

/* Append the printf-style message to the server log. */
LX_EXPORT void ErrorF(const char *format, ...) __attribute__((format(printf, 1, 2)));
LX_EXPORT void VErrorF(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
/* Lines written to the log since the host started; a caller counts what an
 * operation logged by taking it before and after. */
LX_EXPORT unsigned long ddxGetLogLines(void);
/* Path of the file the log goes to, for telling the user where to look;
 * null when it goes to no file of its own (standard error). */
LX_EXPORT const char *ddxGetLogFile(void);
/* Lines of the log since the previous call (or the host's start), each
 * distinct text counted once: a problem reported again and again is one
 * problem. A caller counts what an operation logged by calling it before
 * (the answer thrown away) and after. */
LX_EXPORT unsigned long ddxGetLogProblems(void);
/* What the setup tool's save did, for the line the host prints once the
 * terminal is restored: the file written and where its previous version
 * is kept (null: none kept), or written null when nothing was written. The
 * strings are copied; the last call counts. */
LX_EXPORT void ddxSaveReport(const char *written, const char *backup);

/* The catalog paths ("vendor/file") of the machine's own hardware as the
 * host found it: which 0 the boards (under boards/), 1 the monitors (under
 * monitors/), the first found first, ending in null. Null when the host
 * found none or did not look. Owned by the host. */
LX_EXPORT const char *const *ddxGetDetected(int which);

LX_EXPORT ServerInfoRec ddxInfo;
LX_EXPORT char *ddxServerHome;
LX_EXPORT char *ddxOSName;
LX_EXPORT int ddxNoBanner;
LX_EXPORT int ddxDebug;

/* Owned as the strings of ddxInfo are (host/records.h): config's go with
 * XcfgRelease, the setup tool's and the host's with Xfree. */
LX_EXPORT char *defaultFontPath;
LX_EXPORT char *rgbPath;
LX_EXPORT int defaultSnfFormat;
LX_EXPORT int limitNoFile;
LX_EXPORT int limitStackSpace;
LX_EXPORT int limitDataSpace;
LX_EXPORT int noShmExtensions;
LX_EXPORT int noTestExtensions;
LX_EXPORT int terminateAtReset;
LX_EXPORT int disableBackingStore;
LX_EXPORT int disableSaveUnders;
LX_EXPORT int connBufSize;
LX_EXPORT int connBufWaterMark;

#endif
