// lumenix check, screens part: plays the graphics driver's part for every
// screen the configuration left in ddxInfo (names the driver, numbers the
// screen, has the mode timings computed) and shows the result, each mode as
// an X Modeline.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../config/Xcfg_timing.h"
#include "../config/Xcfg_words.h"
#include "../config/vdif_walk.h"
#include "check.h"
#include "services.h"

namespace lumenix {
namespace {

const char *orNone(const char *s) { return s && *s ? s : "(none)"; }

void field(const char *label, const std::string &value) { std::printf("  %-20s %s\n", label, value.c_str()); }

std::string megahertz(long kHz)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(kHz) / 1000.0);
    return buf;
}

// The driver a board names, as a driver calls itself: its module's file
// name without the extension ("vga.ddx" runs the "vga" driver). Allocated
// with malloc: the screen owns it and the host releases it with the screen.
char *driverNameFor(const XQABoard *board)
{
    std::string_view module = board && board->module ? board->module : "";
    size_t slash = module.rfind('/');
    if (slash != std::string_view::npos)
        module.remove_prefix(slash + 1);
    size_t dot = module.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        module = module.substr(0, dot);
    char *name = static_cast<char *>(std::malloc(module.size() + 1));
    if (name) {
        std::memcpy(name, module.data(), module.size());
        name[module.size()] = '\0';
    }
    return name;
}

std::string boardText(const ScreenRec &s)
{
    if (!s.board)
        return "(none)";
    std::string text = std::string(orNone(s.vendor)) + " " + orNone(s.boardName);
    text += std::string(", chip ") + orNone(s.graphicsChip);
    if (s.ramdac && *s.ramdac)
        text += std::string(", RAMDAC ") + s.ramdac;
    text += std::string(", module ") + orNone(s.board->module);
    return text;
}

std::string monitorText(const ScreenRec &s)
{
    if (!s.monitor)
        return "(none)";
    const vdif::Walk image(s.monitor);
    if (s.monitor->fileLength < sizeof(VDIFHeader))
        return "(image too short)";
    const char *maker = image.string(image.header().manufacturer);
    const char *model = image.string(image.header().modelNumber);
    std::string text = maker && *maker ? maker : "(no manufacturer)";
    text += std::string(" ") + (model && *model ? model : "(no model)");
    return text;
}

std::string clocksText(const ScreenRec &s)
{
    if (s.numClocks == 0 && s.clocks)
        return "programmable, " + megahertz(s.clocks[0]) + " to " + megahertz(s.clocks[1]) + " MHz";
    if (s.numClocks <= 0 || !s.clocks)
        return "no clock information";
    std::string text;
    for (int32_t i = 0; i < s.numClocks; ++i)
        text += (i ? ", " : "") + megahertz(s.clocks[i]);
    return text + " MHz";
}

std::string visualText(const ScreenRec &s)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u bits per pixel, %lu colours, %s, %s, class %s",
                  s.bitsPerPixel, static_cast<unsigned long>(s.numberOfColors),
                  xcfg::wordFor(xcfg::kMemoryModels, s.memoryModel),
                  xcfg::wordFor(xcfg::kColorModels, s.colorModel),
                  xcfg::wordFor(xcfg::kVisualClasses, s.visualClass));
    return buf;
}

std::string pairText(long a, long b, const char *separator = "x")
{
    return std::to_string(a) + separator + std::to_string(b);
}

// The mode as an X Modeline, whose clock is the pixel clock: pixelClock
// (kHz) is the mode's clock divided by the bytes the board clocks out per
// pixel. Sync start and end are hSyncStart and
// hSyncStart + hSync, the totals hTotal and vTotal. An interlaced mode holds
// the lines of one field; X counts the frame: twice the field's lines, and
// an odd total, since each field holds whole lines plus the half line that
// interlacing adds (a field of 408 lines is a frame of 817).
std::string modeline(const ModeRec &m, double pixelClock)
{
    const bool interlaced = m.scanType == 1;
    const int factor = interlaced ? 2 : 1;
    const long vDisplay = static_cast<long>(m.height) * factor;
    const long vSyncStart = static_cast<long>(m.vSyncStart) * factor;
    const long vSyncEnd = (static_cast<long>(m.vSyncStart) + m.vSync) * factor;
    const long vTotal = static_cast<long>(m.vTotal) * factor + (interlaced ? 1 : 0);
    char buf[256];
    std::snprintf(buf, sizeof buf, "Modeline \"%dx%d\" %s %d %d %d %d %ld %ld %ld %ld %chsync %cvsync%s",
                  m.width, static_cast<int>(vDisplay), megahertz(std::lround(pixelClock)).c_str(), m.width, m.hSyncStart,
                  m.hSyncStart + m.hSync, m.hTotal, vDisplay, vSyncStart, vSyncEnd, vTotal,
                  m.horSyncPolarity ? '+' : '-', m.verSyncPolarity ? '+' : '-',
                  interlaced ? " Interlace" : "");
    return buf;
}

// Frames (progressive) or fields (interlaced) per second, as X computes it
// from the Modeline.
double refreshRate(const ModeRec &m, double pixelClock)
{
    const bool interlaced = m.scanType == 1;
    const double lines = interlaced ? 2.0 * m.vTotal + 1 : m.vTotal;
    if (m.hTotal == 0 || lines == 0)
        return 0;
    return pixelClock * 1000.0 / (m.hTotal * lines) * (interlaced ? 2 : 1);
}

std::string timingText(const vdif::Walk &image, const VDIFTiming &t)
{
    const char *name = image.string(t.preadjustedTimingName);
    std::string text = name && *name ? std::string("\"") + name + "\""
                                     : "timing " + std::to_string(image.timingNumber()) +
                                           " of limits block " + std::to_string(image.limitsNumber());
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%.2f Hz%s)", t.verFrequency / 1000.0,
                  t.scanType == 1 ? " interlaced" : "");
    return text + buf;
}

// The first check timing t broke, in words.
std::string brokenCheck(const ScreenRec &s, const VDIFTiming &t, const xcfg::timing::Examined &e,
                        const xcfg::timing::Factors &factors)
{
    const xcfg::timing::Clocks clocks = xcfg::timing::boardClocks(s);
    const std::string perByte =
        factors.clock > 1 ? " (" + std::to_string(factors.clock) + " bytes per pixel)" : "";
    switch (e.failed) {
    case XCFG_MODE_OK:
    case XCFG_MODE_NO_TIMING:
        break;
    case XCFG_MODE_SYNC_ON_GREEN:
        return "sync on green, which the board does not support";
    case XCFG_MODE_CLOCK_HIGH:
        return "pixel clock " + megahertz(t.pixelClock) + " MHz above the ceiling of " +
               megahertz(static_cast<uint32_t>(s.maxPixelClock)) + " MHz";
    case XCFG_MODE_INTERLACED:
        return "interlaced, which the board does not support";
    case XCFG_MODE_MALFORMED:
        return t.pixelClock == 0 ? "no pixel clock" : "no line period (horizontal total time 0)";
    case XCFG_MODE_NO_CLOCK:
        if (clocks.count < 0)
            return "the board has no clock information";
        if (clocks.count == 0)
            return "the board's highest clock " + megahertz(clocks.values[1]) + " MHz cannot run it";
        return "no board clock within " + megahertz((e.wanted + 8) / 16) + " MHz of " +
               megahertz(e.wanted) + " MHz" + perByte;
    case XCFG_MODE_HOR_TOTAL: {
        std::string total = "horizontal total " + std::to_string(e.hTotal);
        if (factors.total > 1)
            total += " (" + std::to_string(e.hTotal / factors.total) + " pixels of " +
                     std::to_string(factors.total) + " bytes)";
        return total + " above the board's maximum of " + std::to_string(s.maxHorTotal);
    }
    case XCFG_MODE_VER_TOTAL:
        return "vertical total " + std::to_string(e.vTotal) + " above the board's maximum of " +
               std::to_string(s.maxVerTotal);
    }
    return "accepted";
}

// Why a mode got no timing, under it: every timing of the monitor of the
// mode's size with the first check it broke, in the order the mode timing
// applies them, then the sizes the monitor offers.
void explainNoTiming(const ScreenRec &s, const ModeRec &m, const xcfg::timing::Factors &factors)
{
    const xcfg::timing::Clocks clocks = xcfg::timing::boardClocks(s);
    std::vector<std::pair<unsigned, unsigned>> sizes;
    bool candidates = false, acceptable = false;
    vdif::Walk image(s.monitor);
    for (VDIFLimits l; image.nextLimits(l);)
        for (VDIFTiming t; image.nextTiming(t);) {
            const std::pair<unsigned, unsigned> size{t.horPixel, t.verPixel};
            if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
                sizes.push_back(size);
            if (t.horPixel != m.width || t.verPixel != m.height)
                continue;
            candidates = true;
            const xcfg::timing::Examined e =
                xcfg::timing::examine(s, clocks, factors, l, t, m.width, m.height);
            if (e.failed == XCFG_MODE_OK)
                acceptable = true;
            else
                std::printf("      %s: %s\n", timingText(image, t).c_str(),
                            brokenCheck(s, t, e, factors).c_str());
        }
    if (image.fault())
        std::printf("      the monitor image ends early: %s\n", image.fault().text);
    if (!candidates)
        std::printf("      the monitor has no timing of %ux%u\n", m.width, m.height);
    if (acceptable) {
        std::printf("      not reached: set-up stops at the first mode without a timing\n");
        return;
    }
    std::string offered;
    for (auto [w, h] : sizes)
        offered += (offered.empty() ? "" : ", ") + pairText(w, h);
    std::printf("      the monitor offers %s\n", offered.empty() ? "no timings" : offered.c_str());
}

// factors: the bytes of a pixel the board clocks out one by one or counts
// in its totals, as the timings were computed; explain: whether the timings
// were computed, so that a mode without one can be explained.
void printModes(const ScreenRec &s, const xcfg::timing::Factors &factors, bool explain)
{
    const int bytesPerClock = static_cast<int>(factors.clock);
    std::printf("  modes:\n");
    const ModeRec *first = s.modes;
    if (!first) {
        std::printf("    (none)\n");
        return;
    }
    const ModeRec *m = first;
    do {
        std::printf("    %-18s ", m->name ? m->name : "(unnamed)");
        if (m->clock == 0) {
            std::printf("%dx%d, no timing\n", m->width, m->height);
            if (explain)
                explainNoTiming(s, *m, factors);
        } else {
            const double pixelClock = static_cast<double>(m->clock) / bytesPerClock;
            std::printf("%.2f Hz%s, clock %s MHz", refreshRate(*m, pixelClock),
                        m->scanType == 1 ? " interlaced" : "", megahertz(m->clock).c_str());
            if (bytesPerClock > 1)
                std::printf(" (%d bytes per pixel)", bytesPerClock);
            std::printf(" at index %d\n", m->clockIndex);
            std::printf("      %s\n", modeline(*m, pixelClock).c_str());
        }
        m = m->next;
    } while (m && m != first);
}

} // namespace

int checkScreens(const Options &options, const ConfigApi &api)
{
    int problems = 0;
    std::printf("Screens: %d\n", ddxInfo.numScreens);
    for (int32_t i = 0; i < ddxInfo.numScreens && i < XCFG_MAX_SCREENS; ++i) {
        ScreenRec *s = ddxInfo.screens[i];
        if (!s)
            continue;
        std::printf("Screen %d:\n", i);
        field("board", boardText(*s));
        field("monitor", monitorText(*s));

        // What a driver does before it sets its screen up.
        const bool setUp = s->board && s->monitor;
        if (setUp) {
            std::free(s->driverName);
            s->driverName = driverNameFor(s->board);
            s->screenNumber = i;
            std::fflush(stdout);
            if (api.setupScreen(s, options.clockPerByte, options.horTotalPerByte) != 1)
                ++problems; // the reason is in the log
        } else {
            ++problems;
        }
        field("driver", s->driverName ? std::string(s->driverName) + ", screen " + std::to_string(s->screenNumber)
                                      : std::string("(not set up: the screen lacks a board or monitor)"));
        field("visual", visualText(*s));
        field("clocks", clocksText(*s));
        field("pixel clock ceiling", megahertz(s->maxPixelClock) + " MHz");
        field("desktop", s->desktopWidth || s->desktopHeight ? pairText(s->desktopWidth, s->desktopHeight)
                                                             : std::string("not given"));
        field("viewport", pairText(s->viewportX, s->viewportY, ","));
        field("physical size", s->physicalWidth || s->physicalHeight
                                   ? pairText(s->physicalWidth, s->physicalHeight) + " mm"
                                   : std::string("unknown"));
        printModes(*s, xcfg::timing::factorsFor(*s, options.clockPerByte, options.horTotalPerByte),
                   setUp);
    }
    return problems;
}

} // namespace lumenix
