// A screen on a programmable board, as the tests, the benchmarks and the
// fuzz harnesses hand one to XcfgSetupScreen: a clock from low to high kHz
// (no table, the two bounds), totals of up to 65535 and a pixel clock of up
// to 1 GHz so that the monitor decides, one byte a pixel, panning in steps
// of 8 by 1, interlace allowed. A caller changes what its case is about in
// rec or clocks after construction (a clock table, or none, for a board
// without a programmable clock). Header-only and without a test framework.
#ifndef LUMENIX_TESTS_PROGRAMMABLE_SCREEN_H
#define LUMENIX_TESTS_PROGRAMMABLE_SCREEN_H

#include <cstdint>

#include "../config/Xcfg.h"
#include "../config/vdif.h"
#include "record_clocks.h"

struct ProgrammableScreen {
    ScreenRec rec{};
    RecordClocks clocks{rec.numClocks, rec.clocks};

    // driver and chip name the screen in the board line of the log.
    ProgrammableScreen(int32_t low, int32_t high, VDIFHeader *monitor, const char *driver = "dmt",
                       const char *chip = "PROGRAMMABLE")
    {
        clocks.programmable(low, high);
        rec.driverName = const_cast<char *>(driver);
        rec.graphicsChip = const_cast<char *>(chip);
        rec.maxPixelClock = 1000000;
        rec.maxHorTotal = 65535;
        rec.maxVerTotal = 65535;
        rec.bitsPerPixel = 8;
        rec.flags = XCFG_FLAG_INTERLACE;
        rec.panAlignX = 8;
        rec.panAlignY = 1;
        rec.monitor = monitor;
    }
    // rec points into the object.
    ProgrammableScreen(const ProgrammableScreen &) = delete;
    ProgrammableScreen &operator=(const ProgrammableScreen &) = delete;
};

#endif
