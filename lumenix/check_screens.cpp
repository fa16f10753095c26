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
#include "modeline.h"
#include "input.h"
#include "services.h"

namespace lumenix {
namespace {

// Null and the empty string both give the placeholder, so the result can be appended to a
// std::string or passed to %s without a further test.
const char *orNone(const char *s) { return s && *s ? s : "(none)"; }

void field(const char *label, const std::string &value) { std::printf("  %-20s %s\n", label, value.c_str()); }

// Three decimals show a whole number of kHz exactly: 25175 gives "25.175".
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
    // A null board or a null module name counts as an empty name, so the result is then an empty
    // string. Null comes back only when malloc fails.
    std::string_view module = board && board->module ? board->module : "";
    size_t slash = module.rfind('/');
    if (slash != std::string_view::npos)
        module.remove_prefix(slash + 1);
    size_t dot = module.rfind('.');
    // Only the last extension goes, so "a.b.ddx" gives "a.b". A dot in first place is kept, since
    // cutting there would leave no name at all.
    if (dot != std::string_view::npos && dot > 0)
        module = module.substr(0, dot);
    // The view has no terminator of its own once the extension is cut, so the length is copied and
    // the closing zero written by hand; the extra byte is for that zero.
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
    // This test must stay ahead of image.header() below: an image shorter than a VDIFHeader need
    // not hold the manufacturer and model fields that are looked up there.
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
    // A count of zero with a clock array present means a range, with clocks[0] its low end and
    // clocks[1] its high end. The test has to come before the next one, which takes every other
    // count of zero or less as no information.
    if (s.numClocks == 0 && s.clocks)
        return "programmable, " + megahertz(s.clocks[0]) + " to " + megahertz(s.clocks[1]) + " MHz";
    if (s.numClocks <= 0 || !s.clocks)
        return "no clock information";
    std::string text;
    // The separator goes before each clock but the first, so 25175 and 28322 give "25.175, 28.322
    // MHz".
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

// A timing without a name is identified by the walk's current position, so image must be the walk
// that has just delivered t; a second walk would give the wrong numbers.
std::string timingText(const vdif::Walk &image, const VDIFTiming &t)
{
    const char *name = image.string(t.preadjustedTimingName);
    std::string text = name && *name ? std::string("\"") + name + "\""
                                     : "timing " + std::to_string(image.timingNumber()) +
                                           " of limits block " + std::to_string(image.limitsNumber());
    char buf[64];
    // The vertical frequency is kept in thousandths of a hertz: 59940 is shown as "59.94 Hz".
    std::snprintf(buf, sizeof buf, " (%.2f Hz%s)", t.verFrequency / 1000.0,
                  t.scanType == 1 ? " interlaced" : "");
    return text + buf;
}

// The first check timing t broke: the mode checks' own words, and the
// figures that broke it.
std::string brokenCheck(const ConfigApi &api, const ScreenRec &s, const VDIFTiming &t,
                        const xcfg::timing::Examined &e, const xcfg::timing::Factors &factors)
{
    // The clocks are worked out from s again here, so e must come from an examination of the same
    // screen, timing and factors, or the figures would not match the verdict.
    const xcfg::timing::Clocks clocks = xcfg::timing::boardClocks(s);
    const std::string perByte =
        factors.clock > 1 ? " (" + std::to_string(factors.clock) + " bytes per pixel)" : "";
    std::string text = api.modeStatusText(e.failed);
    // The first four statuses have no figure to add, so the status text stands alone; the others
    // append the measured value and the limit it missed.
    switch (e.failed) {
    case XCFG_MODE_OK:
    case XCFG_MODE_NO_TIMING:
    case XCFG_MODE_SYNC_ON_GREEN:
    case XCFG_MODE_INTERLACED:
        break;
    case XCFG_MODE_CLOCK_HIGH:
        text += ": " + megahertz(t.pixelClock) + " MHz, the ceiling " +
                megahertz(static_cast<uint32_t>(s.maxPixelClock)) + " MHz";
        break;
    case XCFG_MODE_MALFORMED:
        // A zero pixel clock is named first. With any other clock the fault is put down to the
        // horizontal total, so a new cause of this status would need its own test here.
        text += t.pixelClock == 0 ? ": no pixel clock" : ": horizontal total time 0";
        break;
    case XCFG_MODE_NO_CLOCK:
        // A negative count means no clock information, zero a programmable range with its top in
        // values[1], and a positive count a list of fixed clocks. For a list the tolerance shown
        // is a sixteenth of the wanted clock, rounded to the nearest kHz: 25175 gives 25183 / 16 =
        // 1573, printed as "1.573 MHz".
        if (clocks.count < 0)
            text += ": the board has no clock information";
        else if (clocks.count == 0)
            text += ": the board's highest clock " + megahertz(clocks.values[1]) + " MHz cannot run it";
        else
            text += ": none within " + megahertz((e.wanted + 8) / 16) + " MHz of " +
                    megahertz(e.wanted) + " MHz" + perByte;
        break;
    case XCFG_MODE_HOR_TOTAL:
        text += ": " + std::to_string(e.hTotal);
        // With a factor above 1 the total counts bytes, so it is divided back into pixels for the
        // reader: 2400 with a factor of 3 is shown as 800 pixels of 3 bytes.
        if (factors.total > 1)
            text += " (" + std::to_string(e.hTotal / factors.total) + " pixels of " +
                    std::to_string(factors.total) + " bytes)";
        text += ", the board's maximum " + std::to_string(s.maxHorTotal);
        break;
    case XCFG_MODE_VER_TOTAL:
        text += ": " + std::to_string(e.vTotal) + ", the board's maximum " + std::to_string(s.maxVerTotal);
        break;
    }
    return text;
}

// Why a mode got no timing: every timing of the monitor of the mode's size
// with the first check it broke, in the order the mode timing applies them,
// then the sizes the monitor offers.
std::vector<std::string> explainNoTiming(const ConfigApi &api, const ScreenRec &s, const ModeRec &m,
                                         const xcfg::timing::Factors &factors)
{
    std::vector<std::string> lines;
    const xcfg::timing::Clocks clocks = xcfg::timing::boardClocks(s);
    std::vector<std::pair<unsigned, unsigned>> sizes;
    bool candidates = false, acceptable = false;
    // One walk serves both loops: the outer one steps to a limits block, the inner one through its
    // timings. The limits l are handed to the examination with each timing, as the checks need
    // both.
    vdif::Walk image(s.monitor);
    for (VDIFLimits l; image.nextLimits(l);)
        for (VDIFTiming t; image.nextTiming(t);) {
            const std::pair<unsigned, unsigned> size{t.horPixel, t.verPixel};
            // Sizes are gathered before the filter on the mode's size, each once and in the order
            // met, so that the closing line can list what the monitor offers besides the size
            // asked for.
            if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
                sizes.push_back(size);
            if (t.horPixel != m.width || t.verPixel != m.height)
                continue;
            candidates = true;
            const xcfg::timing::Examined e =
                xcfg::timing::examine(s, clocks, factors, l, t, m.width, m.height);
            // A timing that passes every check although the mode has none shows that the set-up
            // never came to this mode. It gets no line of its own but changes the ending below.
            if (e.failed == XCFG_MODE_OK)
                acceptable = true;
            else
                lines.push_back(timingText(image, t) + ": " + brokenCheck(api, s, t, e, factors));
        }
    // Asked after the loops, so whatever timings were read before the fault are still explained
    // above it.
    if (image.fault())
        lines.push_back(std::string("the monitor image ends early: ") + image.fault().text);
    if (!candidates)
        lines.push_back(std::string(api.modeStatusText(XCFG_MODE_NO_TIMING)) + ": the monitor has none of " +
                        pairText(m.width, m.height));
    // The list of sizes is left out in this case: the monitor has a usable timing, so another size
    // is not the answer.
    if (acceptable) {
        lines.push_back("not reached: set-up stops at the first mode without a timing");
        return lines;
    }
    std::string offered;
    for (auto [w, h] : sizes)
        offered += (offered.empty() ? "" : ", ") + pairText(w, h);
    lines.push_back("the monitor offers " + (offered.empty() ? std::string("no timings") : offered));
    return lines;
}

// factors: the bytes of a pixel the board clocks out one by one or counts
// in its totals, as the timings were computed; explain: whether the timings
// were computed, so that a mode without one can be explained.
std::vector<ModeReport> modesOf(const ConfigApi &api, const ScreenRec &s,
                                const xcfg::timing::Factors &factors, bool explain)
{
    std::vector<ModeReport> modes;
    const int bytesPerClock = static_cast<int>(factors.clock);
    const ModeRec *first = s.modes;
    if (!first)
        return modes;
    // The modes may form a ring, so the loop ends on coming back to the first as well as on null.
    // Testing at the bottom lets the first mode through once.
    const ModeRec *m = first;
    do {
        ModeReport r;
        r.name = m->name ? printable(m->name) : "(unnamed)";
        r.width = m->width;
        r.height = m->height;
        // A clock of zero marks a mode without a timing. Its report keeps timed unset, and the
        // reason is worked out only if the caller says the timings were computed.
        if (m->clock == 0) {
            if (explain)
                r.explanation = explainNoTiming(api, s, *m, factors);
        } else {
            // The mode holds the clock the board runs at, which is the pixel clock times the bytes
            // clocked out one by one: 75000 kHz at 3 bytes per pixel is a pixel clock of 25000
            // kHz. Refresh and modeline need the pixel clock, while the report's clock keeps the
            // board's.
            const double pixelClock = static_cast<double>(m->clock) / bytesPerClock;
            r.timed = true;
            r.refresh = refreshRate(*m, pixelClock);
            r.interlaced = m->scanType == 1;
            r.clock = m->clock;
            r.bytesPerPixel = bytesPerClock;
            r.clockIndex = m->clockIndex;
            r.modeline = modeline(*m, pixelClock);
        }
        modes.push_back(std::move(r));
        m = m->next;
    } while (m && m != first);
    return modes;
}

// Whether a line the set-up logged only informs: the board line that
// begins with the driver's name and the screen's number, and with --debug
// the computed timings.
bool informs(const ScreenRec &s, std::string_view line, bool debug)
{
    // For driver "vga" on screen 0 the prefix is "vga,0: ". It matches only if the driver name and
    // screen number were set before the set-up ran, as checkScreens does.
    const std::string board = std::string(s.driverName ? s.driverName : "") + "," +
                              std::to_string(s.screenNumber) + ": ";
    if (line.starts_with(board))
        return true;
    // A timing line is known by its shape alone, a leading digit and a ": " further on. Without
    // debug a line of that shape is treated as a problem.
    return debug && !line.empty() && line[0] >= '0' && line[0] <= '9' &&
           line.find(": ") != std::string_view::npos;
}

// What check adds under a report of the set-up of screen s: the monitor
// file a mode without a timing was looked for in, and the mode checks'
// verdict on its size.
std::vector<std::string> explainSetUp(const ConfigApi &api, const ScreenRec &s, std::string_view line,
                                      const std::string &monitor, const Options &options)
{
    std::vector<std::string> lines;
    // The first quoted text in the line is taken as the mode's name. A line without a pair of
    // quotes gets no explanation, not even the monitor file.
    const size_t open = line.find('"');
    const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos)
        return lines;
    const std::string name(line.substr(open + 1, close - open - 1));
    for (const ModeRec *m = s.modes; m;) {
        if (m->name && name == m->name) {
            // The status is asked for with the same two per-byte options that the set-up was
            // given; others could yield a verdict that does not fit the report.
            lines.push_back("the mode " + pairText(m->width, m->height) + ": " +
                            api.modeStatusText(api.modeStatus(&s, m->width, m->height, options.clockPerByte,
                                                             options.horTotalPerByte)));
            break;
        }
        m = m->next;
        if (m == s.modes)
            break;
    }
    // The path is empty when the scan holds no entry for this screen or the path could not be
    // expanded.
    if (!monitor.empty())
        lines.push_back("the monitor file: " + printable(monitor));
    return lines;
}

} // namespace

// Works on the screens in place: the set-up fills in the records, and the fields and modes
// reported after it read the results. Moving the visual, clock, desktop or mode reports ahead of
// the set-up would show the state before it.
std::vector<ScreenReport> checkScreens(const Options &options, const ConfigApi &api,
                                       const ConfigScan &scan)
{
    std::vector<ScreenReport> screens;
    for (int32_t i = 0; i < ddxInfo.numScreens && i < XCFG_MAX_SCREENS; ++i) {
        ScreenRec *s = ddxInfo.screens[i];
        // An empty slot is passed over but still uses up its number, so the reported screen
        // numbers can have gaps.
        if (!s)
            continue;
        ScreenReport r;
        r.number = i;
        r.fields.push_back({"board", "board", boardText(*s)});
        r.fields.push_back({"monitor", "monitor", monitorText(*s)});

        // What a driver does before it sets its screen up.
        const bool setUp = s->board && s->monitor;
        if (setUp) {
            // The earlier name is released before it is replaced, which would otherwise leak; free
            // accepts null, so a first set-up needs no test.
            std::free(s->driverName);
            s->driverName = driverNameFor(s->board);
            s->screenNumber = i;
            std::vector<std::string> logged;
            // The set-up's lines: what only informs goes to the log (with
            // --log or --debug), the rest is shown as a problem.
            if (options.log.empty())
                setLogSink([&](std::string_view) {});
            // Each line is copied, as the view may not outlive the call. The observer refers to
            // the local list and so must be taken off before this block ends.
            setLogLineObserver([&](std::string_view line) { logged.emplace_back(line); });
            if (api.setupScreen(s, options.clockPerByte, options.horTotalPerByte) != 1)
                ++r.problems;
            setLogLineObserver(nullptr);
            if (options.log.empty())
                setLogSink(nullptr);
            // The scan's screens are matched to the records by index, and the bound covers a scan
            // that found fewer, for instance one that could not read the file.
            const std::string monitor = static_cast<size_t>(i) < scan.screens.size()
                                            ? descriptionPath("monitors", scan.screens[static_cast<size_t>(i)].monitor,
                                                              xcfg::keys::kMonitor.def)
                                            : std::string();
            for (const std::string &line : logged) {
                if (informs(*s, line, options.debug)) {
                    // With a log file these lines are already there, so they are kept for printing
                    // only when debug runs without one.
                    if (options.debug && options.log.empty())
                        r.info.push_back(line);
                    continue;
                }
                r.reports.push_back({line, 1, explainSetUp(api, *s, line, monitor, options)});
            }
        } else {
            // A screen without a board or monitor is never handed to the set-up, and that counts
            // as one problem.
            ++r.problems;
        }
        r.setUp = setUp;
        r.fields.push_back({"driver", "driver",
                            s->driverName ? std::string(s->driverName) + ", screen " +
                                                std::to_string(s->screenNumber)
                                          : std::string("(not set up: the screen lacks a board or monitor)")});
        r.fields.push_back({"visual", "visual", visualText(*s)});
        r.fields.push_back({"clocks", "clocks", clocksText(*s)});
        r.fields.push_back({"pixelClockCeiling", "pixel clock ceiling", megahertz(s->maxPixelClock) + " MHz"});
        const bool desktop = s->desktopWidth || s->desktopHeight;
        r.fields.push_back({"desktop", "desktop",
                            desktop ? pairText(s->desktopWidth, s->desktopHeight) : std::string("not given")});
        // Without a desktop the set-up leaves the viewport where no screen is.
        r.fields.push_back({"viewport", "viewport",
                            desktop ? pairText(s->viewportX, s->viewportY, ",") : std::string("no virtual desktop")});
        r.fields.push_back({"physicalSize", "physical size",
                            s->physicalWidth || s->physicalHeight
                                ? pairText(s->physicalWidth, s->physicalHeight) + " mm"
                                : std::string("unknown")});
        // The factors come from the same options as the set-up, so the division in modesOf undoes
        // the same multiplication. Passing setUp as the explain flag also keeps explainNoTiming
        // from walking a null monitor.
        r.modes = modesOf(api, *s, xcfg::timing::factorsFor(*s, options.clockPerByte, options.horTotalPerByte),
                          setUp);
        screens.push_back(std::move(r));
    }
    return screens;
}

void printScreens(const std::vector<ScreenReport> &screens)
{
    std::printf("Screens: %zu\n", screens.size());
    for (const ScreenReport &r : screens) {
        // Output goes to both stdout and stderr. Flushing each before the other is written keeps
        // every screen's reports above its own fields when both streams end up in one place.
        std::fflush(stdout);
        for (const std::string &line : r.info)
            std::fprintf(stderr, "%s\n", printable(line).c_str());
        printReports(r.reports);
        std::fflush(stderr);
        std::printf("Screen %d:\n", r.number);
        for (const ScreenField &f : r.fields)
            field(f.label, f.value);
        std::printf("  modes:\n");
        if (r.modes.empty())
            std::printf("    (none)\n");
        for (const ModeReport &m : r.modes) {
            std::printf("    %-18s ", m.name.c_str());
            // An untimed mode has no refresh, clock or modeline to print, so it shows its size and
            // the explanation and goes no further.
            if (!m.timed) {
                std::printf("%dx%d, no timing\n", m.width, m.height);
                for (const std::string &line : m.explanation)
                    std::printf("      %s\n", line.c_str());
                continue;
            }
            std::printf("%.2f Hz%s, clock %s MHz", m.refresh, m.interlaced ? " interlaced" : "",
                        megahertz(m.clock).c_str());
            // The clock printed is the board's, so the factor is named when it is above 1;
            // otherwise the figure would seem to contradict the pixel clock in the modeline below.
            if (m.bytesPerPixel > 1)
                std::printf(" (%d bytes per pixel)", m.bytesPerPixel);
            std::printf(" at index %d\n", m.clockIndex);
            std::printf("      %s\n", m.modeline.c_str());
        }
    }
}

} // namespace lumenix
