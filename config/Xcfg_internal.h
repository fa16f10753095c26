// Declarations shared by the units of the configuration library; nothing
// here is exported from the module.
#ifndef LUMENIX_CONFIG_XCFG_INTERNAL_H
#define LUMENIX_CONFIG_XCFG_INTERNAL_H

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

#endif
