// The private header of the configuration module as a whole: declarations
// its units share. Nothing here is exported from the module.
#ifndef LUMENIX_CONFIG_PRIVATE_H
#define LUMENIX_CONFIG_PRIVATE_H

#include <stddef.h>

#include <memory>

#include "../host/host.h"
#include "Xcfg.h"
#include "xcfg_file.h"

// VESAOpen for a file of the given kind, whose size limit it applies
// (VESAOpen itself takes every file for a description).
VESAContext *vesaOpenKind(const char *path, xcfg::file::Kind kind);

// Step of XcfgConfig that reads every [SCREEN] section of the file open in
// root, in file order, appending the screens to ddxInfo. Returns 0 when a
// screen failed (XcfgConfig then stops at once), 1 otherwise.
int xcfgReadScreens(VESAContext *root);

// Puts value (the reader's own, from the host allocator, or null) into a
// string slot. When the slot is one of the host's global strings and still
// holds what the reader put there before, that string is released first;
// whatever else the slot holds belongs to whoever put it there.
void xcfgSetOwned(char **slot, char *value);

// Releases the clock table derived for screen, while it still hangs in it,
// and forgets the screen.
void xcfgReleaseClocks(ScreenRec *screen);

// The module's string copies, both from the host allocator: text (null
// for null), or the n bytes at text with a NUL after them. Null when
// memory runs out; the caller then goes on without the value.
char *xcfgStrdup(const char *text);
char *xcfgStrndup(const char *text, size_t n);

// A new string of exactly the needed length from the host allocator: the
// server home ("." when the host has none), then rest; null when memory
// runs out.
char *xcfgUnderHome(const char *rest);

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

// VESAGetInt that also gives, in *line, the line of the value read from the
// file, or the context's line when the default stands in.
int vesaGetIntAt(VESAContext *context, const char *key, const char *def, int *line);

// Owns a reader context and releases it (null is allowed) at the end of its
// scope.
struct VESAContextCloser {
    void operator()(VESAContext *context) const { VESADestroy(context); }
};
using VESAContextPtr = std::unique_ptr<VESAContext, VESAContextCloser>;

// The words of a list read with VESAGetStringArray into VESA_LIST_SLOTS
// slots; the copies go with the list unless taken. count is the number of
// words, 0 when there is no such section, -1 when the reader refused the
// list (its first words are still released).
enum { VESA_LIST_SLOTS = 256 };
struct VESAStringList {
    // The nested list section name, searched from parent; section is null
    // when there is none.
    VESAStringList(VESAContext *parent, const char *name)
        : section(VESASection(parent, nullptr, name))
    {
        if (section)
            count = VESAGetStringArray(section.get(), words, VESA_LIST_SLOTS - 1);
    }
    // The list at the position of context, a section the caller holds.
    explicit VESAStringList(VESAContext *context)
    {
        count = VESAGetStringArray(context, words, VESA_LIST_SLOTS - 1);
    }
    ~VESAStringList()
    {
        for (char *word : words)
            Xfree(word);
    }
    VESAStringList(const VESAStringList &) = delete;
    VESAStringList &operator=(const VESAStringList &) = delete;

    // Hands word i over to the caller, who releases it with Xfree.
    char *take(int i)
    {
        char *word = words[i];
        words[i] = nullptr;
        return word;
    }

    VESAContextPtr section;
    char *words[VESA_LIST_SLOTS] = {};
    int count = 0;
};

// Board and monitor descriptions.
struct VDIFHeader;
struct VDIFTiming;

// Undoes a binding by XcfgXQA that failed for want of a visual: the screen
// gives back what it took from the board (configuredPhysBase is the
// frame buffer address its configuration gave) and the board is released,
// so another board can be bound in its place.
void xcfgUnbindBoard(ScreenRec *screen, int32_t configuredPhysBase);

// Converts the text monitor description at path into a VDIF image; null on
// any reader error in the description (those in etc/Xtimings, read on the
// way, are that file's) or a missing [MONITOR_DESCRIPTION].
VDIFHeader *vdifConvertText(const char *path);

// Reads the timing keys of one [PREADJUSTED_TIMING] section into timing,
// all fields but sectionLength, sectionTag and preadjustedTimingName.
void _VDIFGetTiming(VESAContext *section, VDIFTiming *timing);

// The cached established timing named name (case ignored), the first in
// file order. The first lookup reads the cache from <server home>/etc/Xtimings
// (again at the next lookup when the file cannot be opened); its reports are
// that file's, and an entry whose section got a report is left out.
const VDIFTiming *_VDIFGetEstablishedTiming(const char *name);

// Empties the established-timings cache (tests, and hosts that change the
// server home); the next lookup reads the file again.
void vdifReleaseEstablishedTimings();

#endif
