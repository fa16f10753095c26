// The private header of the configuration module as a whole: declarations
// its units share. Nothing here is exported from the module.
#ifndef LUMENIX_CONFIG_PRIVATE_H
#define LUMENIX_CONFIG_PRIVATE_H

#include <stddef.h>

#include <memory>

#include "../host/host.h"
#include "Xcfg.h"

// Step of XcfgConfig that reads every [SCREEN] section of the file open in
// root, in file order, appending the screens to ddxInfo. Returns 0 when a
// screen failed (XcfgConfig then stops at once), 1 otherwise.
int xcfgReadScreens(VESAContext *root);

// A copy of text from the host allocator; null when memory runs out.
char *xcfgStrdup(const char *text);

// Reads statement key of section as two numbers joined by one or more x or X
// (640x480), the way "%ld%*[xX]%ld" reads them. A value of any other shape
// is reported on its statement's line and def is read instead.
void xcfgGetPair(VESAContext *section, const char *key, const char *def, long *first,
                 long *second);

// Reports an error in a description file for which no context is at hand:
// "[name] " and the message through ErrorF, counted in VESAErrors.
void vesaFileErrorF(const char *fileName, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// VESAErrorF naming line instead of the context's own, for a token that a
// lookup read and then stepped back from.
void vesaLineErrorF(const VESAContext *context, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// VESAGetString that also gives, in *line, the line of the value read from
// the file, or the context's line when the default stands in.
char *vesaGetStringAt(VESAContext *context, const char *key, const char *def, int *line);

// Owns a reader context and releases it (null is allowed) at the end of its
// scope.
struct VESAContextCloser {
    void operator()(VESAContext *context) const { VESADestroy(context); }
};
using VESAContextPtr = std::unique_ptr<VESAContext, VESAContextCloser>;

// The words of the nested list section name, searched from parent and read
// with VESAGetStringArray into VESA_LIST_SLOTS slots; the copies go with the
// list. count is the number of words, 0 when there is no such section, -1
// when the reader refused the list (its first words are still released).
enum { VESA_LIST_SLOTS = 256 };
struct VESAStringList {
    VESAStringList(VESAContext *parent, const char *name)
        : section(VESASection(parent, nullptr, name))
    {
        if (section)
            count = VESAGetStringArray(section.get(), words, VESA_LIST_SLOTS - 1);
    }
    ~VESAStringList()
    {
        for (char *word : words)
            Xfree(word);
    }
    VESAStringList(const VESAStringList &) = delete;
    VESAStringList &operator=(const VESAStringList &) = delete;

    VESAContextPtr section;
    char *words[VESA_LIST_SLOTS] = {};
    int count = 0;
};

// Board and monitor descriptions.
struct XQABoard;
struct VDIFHeader;
struct VDIFTiming;

// Releases a board record from XQAQuery with everything it owns.
void xqaFreeBoard(XQABoard *board);

// Converts the text monitor description at path into a VDIF image; null on
// any reader error or a missing [MONITOR_DESCRIPTION].
VDIFHeader *vdifConvertText(const char *path);

// Reads the timing keys of one [PREADJUSTED_TIMING] section into timing,
// all fields but sectionLength, sectionTag and preadjustedTimingName.
void _VDIFGetTiming(VESAContext *section, VDIFTiming *timing);

// The cached established timing named name (case ignored), the first in
// file order; the cache is read from <server home>/etc/Xtimings when empty.
const VDIFTiming *_VDIFGetEstablishedTiming(const char *name);

// Empties the established-timings cache (tests, and hosts that change the
// server home); the next lookup reads the file again.
void vdifReleaseEstablishedTimings();

#endif
