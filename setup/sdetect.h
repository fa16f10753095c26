// What the setup tool does with the hardware its host found: a first
// configuration written for it (by the host, which compiles the writer in),
// and the detected catalog entries.
#ifndef LUMENIX_SETUP_SDETECT_H
#define LUMENIX_SETUP_SDETECT_H

#include <stdint.h>


// Writes a first configuration to path (already expanded) with the tool's
// writer: the configuration file the host names, read as the tool reads it
// (the fallback screen when it has none), its first screen set to the
// board and the monitor at the catalog paths board and monitor (under
// boards/ and monitors/), 2 to the power depth colours, the default visual,
// no desktop, and the count sizes (width, height pairs in sizes) as its modes, the first
// the one the screen starts in. 1 when written; 0, with the file as it
// was, when not. The configuration is read through sconfigcalls(). Does
// nothing and returns 0 unless version is the interface version.
int ssavedetected(int version, const char *path, const char *board, const char *monitor, int depth,
                  int count, const uint16_t *sizes);

// Whether the catalog entry at path (under the catalog's directory) is
// one the host found on this machine; which: 0 boards, 1 monitors.
bool sdetected(int which, const char *path);

// The catalog path of the first entry of that kind the host found, or null.
const char *sfirstdetected(int which);

#endif
