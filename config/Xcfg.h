/* The server configuration file, its screens, board binding, mode timing and
 * clock tables. */
#ifndef LUMENIX_CONFIG_XCFG_H
#define LUMENIX_CONFIG_XCFG_H

#include <stdint.h>

#include "../host/export.h"
#include "../host/records.h"
#include "vesa.h"

struct VDIFLimits;
struct VDIFTiming;

/* What these set in ddxInfo and the host's globals (strings, screens,
 * modes, boards, monitor images) stays for the host to use; who releases
 * each field is written beside the records (host/records.h). A later
 * reading releases the strings of an earlier one that the globals still
 * hold, never a value another owner put in. */

/* Reads the configuration file named by the host; 1 when it was read. 0 for
 * another version than XCFG_INTERFACE_VERSION (nothing done), for a file
 * that cannot be opened (reported; the font path and colour database are
 * left null) or at the first screen that fails (reported; what was read
 * before stays, later screens are not read). */
LX_EXPORT int XcfgConfig(int version) LX_NOEXCEPT;
/* Releases what the readers hung into ddxInfo and the host's globals: every
 * screen of ddxInfo with its mode ring, board, monitor image and derived
 * clock table, and the strings they set that the globals still hold
 * (nulled). Values another owner put in are left; driverName, the
 * drivers', is not touched. */
LX_EXPORT void XcfgRelease(void) LX_NOEXCEPT;
/* Reads the support contacts from <server home>/etc/Xsiteinfo into ddxInfo
 * and finds the mail program; a missing file is reported and changes
 * nothing. */
LX_EXPORT void XcfgSiteInfo(void) LX_NOEXCEPT;

/* Fill the record from a device section: 1, or 0 for a null argument with
 * nothing changed. The layout and device strings are new copies. */
LX_EXPORT int XcfgKeyboard(KeyboardRec *keyboard, VESAContext *section) LX_NOEXCEPT;
LX_EXPORT int XcfgMouse(PointerRec *pointer, VESAContext *section) LX_NOEXCEPT;
LX_EXPORT int XcfgTablet(PointerRec *pointer, VESAContext *section) LX_NOEXCEPT;
LX_EXPORT int XcfgTouchScreen(PointerRec *pointer, VESAContext *section) LX_NOEXCEPT;

/* Reads one [SCREEN] section into a new screen of ddxInfo, with its modes,
 * monitor and board: 1. 0 when the table is full (reported) or memory runs
 * out, with no screen added; 0, reported, when [RESOLUTIONS] is missing
 * (the screen stays without monitor and board), the monitor fails (it
 * stays with the standard VGA monitor and no board) or the board fails (it
 * stays with the standard VGA board). */
LX_EXPORT int XcfgGraphics(VESAContext *screen) LX_NOEXCEPT;
/* Binds the board at path and its visual for the screen's colour count: 1.
 * 0, reported, when the board cannot be read (the screen is untouched) or
 * has no such visual (the board stays bound, the visual fields as they
 * were). The screen shares the board's strings and clock table. */
LX_EXPORT int XcfgXQA(ScreenRec *screen, const char *path) LX_NOEXCEPT;
/* Turns every mode of the screen into CRT timings, logging the board line:
 * 1, also for a screen without monitor or modes. 0, reported, at the first
 * mode that gets no timing; the modes before it keep theirs. */
LX_EXPORT int XcfgSetupScreen(ScreenRec *screen, int clockPerByte, int horTotalPerByte) LX_NOEXCEPT;
/* What the mode timing makes of a size or of one monitor timing: accepted,
 * or the check it fails. The failures stand in the order the checks are
 * applied, so of two failing timings the one with the larger status came
 * nearer to acceptance. */
typedef enum XcfgModeResult {
    XCFG_MODE_OK = 0,        /* a timing is accepted */
    XCFG_MODE_NO_TIMING,     /* no timing of the size */
    XCFG_MODE_SYNC_ON_GREEN, /* sync on green, the board has none */
    XCFG_MODE_CLOCK_HIGH,    /* pixel clock above the ceiling */
    XCFG_MODE_INTERLACED,    /* interlaced, the board cannot interlace */
    XCFG_MODE_MALFORMED,     /* no pixel clock or no line time */
    XCFG_MODE_NO_CLOCK,      /* no board clock runs it */
    XCFG_MODE_HOR_TOTAL,     /* horizontal total above the board's maximum */
    XCFG_MODE_VER_TOTAL      /* vertical total above the board's maximum */
} XcfgModeResult;

/* Whether XcfgSetupScreen would give a width x height mode of the screen a
 * timing of its monitor, with the same flags, without changing anything:
 * XCFG_MODE_OK, or the failure of the timing of that size that came
 * nearest (XCFG_MODE_NO_TIMING without monitor or such a timing). The
 * screen's fields are those the board binding sets; its pixel clock ceiling
 * is lowered to what its clocks allow, as the set-up does. */
LX_EXPORT int XcfgModeStatus(const ScreenRec *screen, int width, int height, int clockPerByte,
                             int horTotalPerByte) LX_NOEXCEPT;
/* The same for timing, one timing of the limits block limits of the
 * screen's monitor (or of another image). */
LX_EXPORT int XcfgTimingStatus(const ScreenRec *screen, const struct VDIFLimits *limits,
                               const struct VDIFTiming *timing, int width, int height,
                               int clockPerByte, int horTotalPerByte) LX_NOEXCEPT;
/* The words for a status, a constant string: "accepted", "mode clock too
 * high" and so on; "unknown status" for a value outside the enumeration. */
LX_EXPORT const char *XcfgModeStatusText(int status) LX_NOEXCEPT;

/* Replaces the screen's clock table with clocks derived from measurements,
 * in an array the module keeps (the one replaced is released only when the
 * module made it). Without positions or a known one among them (reported),
 * or when memory runs out, the screen keeps its table. */
LX_EXPORT void XcfgCalculateClocks(ScreenRec *screen, int count, const uint32_t *durations,
                                   int knownIndex, uint32_t knownClock) LX_NOEXCEPT;

#endif
