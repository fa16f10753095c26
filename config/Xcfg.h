/* The server configuration file, its screens, board binding, mode timing and
 * clock tables. */
#ifndef LUMENIX_CONFIG_XCFG_H
#define LUMENIX_CONFIG_XCFG_H

#include <stdint.h>

#include "../host/export.h"
#include "../host/records.h"
#include "vesa.h"

/* Reads the configuration file named by the host; 1 when it was read. Does
 * nothing unless version is XCFG_INTERFACE_VERSION. */
LX_EXPORT int XcfgConfig(int version) LX_NOEXCEPT;
/* Reads the support contacts from <server home>/etc/Xsiteinfo. */
LX_EXPORT void XcfgSiteInfo(void) LX_NOEXCEPT;

LX_EXPORT int XcfgKeyboard(KeyboardRec *keyboard, VESAContext *section) LX_NOEXCEPT;
LX_EXPORT int XcfgMouse(PointerRec *pointer, VESAContext *section) LX_NOEXCEPT;
LX_EXPORT int XcfgTablet(PointerRec *pointer, VESAContext *section) LX_NOEXCEPT;
LX_EXPORT int XcfgTouchScreen(PointerRec *pointer, VESAContext *section) LX_NOEXCEPT;

/* Reads one [SCREEN] section into a new screen of ddxInfo. */
LX_EXPORT int XcfgGraphics(VESAContext *screen) LX_NOEXCEPT;
/* Binds the board at path and the visual for the screen's colour count. */
LX_EXPORT int XcfgXQA(ScreenRec *screen, const char *path) LX_NOEXCEPT;
/* Turns every mode of the screen into CRT timings. */
LX_EXPORT int XcfgSetupScreen(ScreenRec *screen, int clockPerByte, int horTotalPerByte) LX_NOEXCEPT;
/* Replaces the screen's clock table with clocks derived from measurements. */
LX_EXPORT void XcfgCalculateClocks(ScreenRec *screen, int count, const uint32_t *durations,
                                   int knownIndex, uint32_t knownClock) LX_NOEXCEPT;

#endif
