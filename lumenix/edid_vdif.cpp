// The text monitor description of a decoded EDID.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "../config/Xcfg_timing.h"
#include "../config/Xcfg_words.h"
#include "edid.h"

namespace lumenix::edid {
namespace {

// Turns a decoded monitor into VDIF text. describe builds the whole description in one Writer: a
// comment header, the monitor block, the operational limits, a list of timings given by name, then
// a full block for each other timing. placement decides which timings go by name, and writeTiming
// prints the rest from the numbers timesOf, ratio and characterWidth derive. Quantities travel as
// integers in thousandths of the printed unit and gain their decimal point only when thousandths
// writes them. timesOf also feeds the limits, so limits taken from the timings agree with the
// timing blocks.
template <class... A> std::string format(const char *f, A... a)
{
    // snprintf cuts the text at 511 characters and still terminates it, so a long name shortens
    // the line instead of overrunning the buffer.
    char buf[512];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

// A value held in thousandths, written as the description writes it.
std::string thousandths(uint64_t v)
{
    // The remainder is padded to three digits: 1005 becomes "1.005", where an unpadded one would
    // read "1.5".
    return format("%llu.%03llu", static_cast<unsigned long long>(v / 1000),
                  static_cast<unsigned long long>(v % 1000));
}

// count x num / den rounded, halves up.
uint64_t scaled(uint64_t count, uint64_t num, uint64_t den)
{
    // Doubling both sides keeps the half in integers: scaled(700, 75, 1000) is 106000 / 2000 = 53,
    // from an exact 52.5. den must not be 0.
    return (2 * count * num + den) / (2 * den);
}

// Whether time ns converts back to count pixels of the clock, as the mode
// computation converts it.
bool convertsBack(int64_t time, uint64_t count, uint32_t clock)
{
    using xcfg::timing::Real;
    // The clock is in kHz, so this is the length of one pixel in ns, about 39.72 at 25175 kHz. The
    // clock must not be 0; timesOf returns early in that case.
    const Real pixel = 1000000.0L / clock;
    return xcfg::timing::rounded(time / pixel) == static_cast<int64_t>(count);
}

// The ratio of two sizes in numbers up to 255 each (the 8-bit fields).
std::pair<unsigned, unsigned> ratio(uint32_t w, uint32_t h)
{
    // A missing size has no ratio and would divide by zero below, so 4:3 stands in.
    if (w == 0 || h == 0)
        return {4, 3};
    const uint32_t g = std::gcd(w, h);
    // The exact reduced ratio is used when it fits: 1920x1080 has gcd 120 and gives 16:9.
    if (w / g <= 255 && h / g <= 255)
        return {w / g, h / g};
    std::pair<unsigned, unsigned> best{1, 1};
    double bestError = 1e300;
    const double target = double(w) / h;
    // Otherwise try each denominator with its nearest numerator, held to 1..255. 1366x768 reduces
    // to 683:384, which is too large, and ends as 233:131. The strict comparison keeps the smaller
    // denominator on a tie.
    for (unsigned den = 1; den <= 255; ++den) {
        const double num = std::min(255.0, std::max(1.0, double(long(target * den + 0.5))));
        const double error = std::abs(num / den - target);
        if (error < bestError) {
            bestError = error;
            best = {unsigned(num), den};
        }
    }
    return best;
}

// Collects the output in order; callers add blank lines and section headings themselves through
// line. quoted escapes nothing, so a value must already be fit to stand between double quotes.
struct Writer {
    std::string out;

    void line(const std::string &s) { out += s + "\n"; }
    void key(const char *k, const std::string &v, int indent = 4)
    {
        out += std::string(size_t(indent), ' ') + k + " = " + v + ";\n";
    }
    void quoted(const char *k, const std::string &v, int indent = 4) { key(k, "\"" + v + "\"", indent); }
};

// Lists the accepted syncs separated by commas, for example "analog input (syncs: separate,
// composite)"; with none accepted the parenthesis is dropped.
std::string signalText(const Monitor &m)
{
    if (m.digital)
        return "digital input";
    std::string syncs;
    auto add = [&](bool on, const char *what) {
        if (on)
            syncs += std::string(syncs.empty() ? "" : ", ") + what;
    };
    add(m.separateSync, "separate");
    add(m.compositeSync, "composite");
    add(m.syncOnGreen, "sync on green");
    return "analog input" + (syncs.empty() ? std::string() : " (syncs: " + syncs + ")");
}

void writeTiming(Writer &w, const Timing &t)
{
    // Computed once, so the frequencies in the comment line and those in the keys are the same
    // numbers.
    const Times x = timesOf(t);
    const auto [rw, rh] = ratio(t.hActive, t.frameLines());
    w.line("");
    w.line(format("    // %s: %ux%u%s, %s Hz, %s kHz, %s MHz", t.origin.c_str(), t.hActive, t.frameLines(),
                  t.interlaced ? " interlaced" : "", thousandths(x.verFrequency).c_str(),
                  thousandths(x.horFrequency).c_str(), thousandths(t.clock).c_str()));
    w.line("    [PREADJUSTED_TIMING]");
    constexpr int in = 8;
    w.quoted("PREADJUSTEDTIMINGNAME", t.name, in);
    w.key("HORPIXEL", std::to_string(t.hActive), in);
    w.key("VERPIXEL", std::to_string(t.frameLines()), in);
    // The image size is written as a pair or not at all; 0 in either field means it is not known.
    if (t.widthMm && t.heightMm) {
        w.key("HORADDRLENGTH", std::to_string(t.widthMm), in);
        w.key("VERADDRHEIGHT", std::to_string(t.heightMm), in);
    }
    w.key("PIXELWIDTHRATIO", std::to_string(rw), in);
    w.key("PIXELHEIGHTRATIO", std::to_string(rh), in);
    w.key("SCANTYPE", xcfg::wordFor(xcfg::kScanTypes, t.interlaced ? 1 : 0), in);
    w.key("HORSYNCPOLARITY", xcfg::wordFor(xcfg::kPolarities, t.hPositive ? 1 : 0), in);
    w.key("VERSYNCPOLARITY", xcfg::wordFor(xcfg::kPolarities, t.vPositive ? 1 : 0), in);
    w.key("CHARACTERWIDTH", std::to_string(characterWidth(t)), in);
    w.key("PIXELCLOCK", thousandths(t.clock), in);
    w.key("HORFREQUENCY", thousandths(x.horFrequency), in);
    w.key("VERFREQUENCY", thousandths(x.verFrequency), in);
    w.key("HORTOTALTIME", thousandths(x.horTotal), in);
    w.key("VERTOTALTIME", thousandths(x.verTotal), in);
    w.key("HORADDRTIME", thousandths(x.horAddr), in);
    w.key("HORBLANKSTART", thousandths(x.horBlankStart), in);
    w.key("HORBLANKTIME", thousandths(x.horBlank), in);
    w.key("HORSYNCSTART", thousandths(x.horSyncStart), in);
    w.key("HORSYNCTIME", thousandths(x.horSync), in);
    w.key("VERADDRTIME", thousandths(x.verAddr), in);
    w.key("VERBLANKSTART", thousandths(x.verBlankStart), in);
    w.key("VERBLANKTIME", thousandths(x.verBlank), in);
    w.key("VERSYNCSTART", thousandths(x.verSyncStart), in);
    w.key("VERSYNCTIME", thousandths(x.verSync), in);
}

} // namespace

// Horizontal times come out in ns, vertical ones in µs, and frequencies in thousandths of the kHz
// and Hz printed. The order matters: horSyncStart builds on horAddr, and the vertical times on
// horTotal.
Times timesOf(const Timing &t)
{
    Times x;
    if (t.clock == 0)
        return x;
    // The time of count pixels after base (a time already chosen), which is
    // itself the time of alone pixels when that is given: of the times near
    // the rounded one, the one whose distance from base converts back best
    // (exactly, else a pixel short, else a pixel long), then whose own
    // conversion gives alone, then the nearest.
    auto ns = [&](uint64_t count, uint64_t base = 0, uint64_t alone = 0) {
        // With alone given, the start value is the rounded absolute time less base, so that base
        // plus the result lands on the absolute time again.
        const uint64_t r = alone ? scaled(alone, 1000000, t.clock) - base : scaled(count, 1000000, t.clock);
        uint64_t best = r;
        int bestScore = 1 << 30;
        // Looks at most 2 ns to either side; the lower end stops at 0 because the subtraction is
        // unsigned and would wrap.
        for (uint64_t c = r > 2 ? r - 2 : 0; c <= r + 2; ++c) {
            const int64_t d = int64_t(c);
            int fit = 3;
            if (convertsBack(d, count, t.clock))
                fit = 0;
            else if (count && convertsBack(d, count - 1, t.clock))
                fit = 1;
            else if (convertsBack(d, count + 1, t.clock))
                fit = 2;
            const bool own = !alone || convertsBack(int64_t(base + c), alone, t.clock);
            // The weights rank the criteria: distance adds at most 2, a failed own conversion 8,
            // and each step of fit 16, so a lesser criterion cannot outweigh a greater one. On
            // equal scores the earlier, smaller time stays.
            const int score = fit * 16 + (own ? 0 : 8) + int(c > r ? c - r : r - c);
            if (score < bestScore) {
                bestScore = score;
                best = c;
            }
        }
        return best;
    };
    // At 25175 kHz, 800 pixels last 31777.56 ns and are stored as 31778, printed as 31.778.
    x.horTotal = ns(t.hTotal());
    x.horAddr = ns(t.hActive);
    x.horBlankStart = ns(t.hActive + t.hBorder);
    x.horBlank = ns(t.hBlank());
    // The sync start counts from the end of the visible line.
    x.horSyncStart = x.horAddr + ns(t.hSyncStart() - t.hActive, x.horAddr, t.hSyncStart());
    x.horSync = ns(t.hSync);
    // Line counts are multiplied by the line time already rounded to ns, not by the exact one, so
    // they match the HORTOTALTIME that is written: 525 lines of 31778 ns give 16683 µs, printed as
    // 16.683.
    auto us = [&](uint64_t lines) { return scaled(lines, x.horTotal, 1000); };
    x.verTotal = us(t.vTotal());
    x.verAddr = us(t.vActive);
    x.verBlankStart = us(t.vActive + t.vBorder);
    x.verBlank = us(t.vBlank());
    x.verSyncStart = us(t.vSyncStart());
    x.verSync = us(t.vSync);
    // kHz times 1000 over pixels per line gives Hz: 25175 and 800 give 31469, printed as 31.469
    // kHz. An empty line yields 0 instead of a division by zero.
    x.horFrequency = t.hTotal() ? scaled(t.clock, 1000, t.hTotal()) : 0;
    x.verFrequency = t.refresh();
    return x;
}

// Finds the largest of 8, 4, 2 and 1 that divides each horizontal position and length, so all of
// them are whole characters. An active width of 1366 allows 2 at most, and any odd count forces 1.
unsigned characterWidth(const Timing &t)
{
    const uint32_t counts[] = {t.hActive,      t.hActive + t.hBorder,    t.hBlank(),
                               t.hSyncStart(), t.hSyncStart() + t.hSync, t.hTotal()};
    unsigned width = 8;
    while (width > 1 &&
           std::any_of(std::begin(counts), std::end(counts), [&](uint32_t c) { return c % width; }))
        width /= 2;
    return width;
}

std::string describe(const Monitor &m, const DescribeOptions &options)
{
    // A name given in the options wins over the one from the EDID. Both pass through quotable
    // because they end up between quotes below.
    const std::string manufacturer = quotable(options.manufacturer.empty() ? m.pnpId : options.manufacturer);
    const std::string model = quotable(options.model.empty() ? modelName(m) : options.model);
    Writer w;

    // What the EDID says of itself, for the reader of the file.
    w.line(
        format("// %s %s: a monitor description made from its EDID.", manufacturer.c_str(), model.c_str()));
    std::string made;
    // EDID marks a model year with week 0xff; a week outside 1 to 54, such as 0, means only the
    // year is known.
    if (m.week == 0xff)
        made = format("model year %u", m.year);
    else if (m.week >= 1 && m.week <= 54)
        made = format("made in week %u of %u", m.week, m.year);
    else
        made = format("made in %u", m.year);
    w.line(format("// EDID %u.%u, PNP id %s, product code 0x%04X, %s;", m.version, m.revision,
                  m.pnpId.c_str(), m.productCode, made.c_str()));
    std::string size = m.widthCm && m.heightCm ? format(", %u x %u cm", m.widthCm, m.heightCm) : "";
    w.line("// " + signalText(m) + size + ".");
    if (m.range.present && m.range.maxClock)
        w.line("// Operational limits from its range limits.");
    else if (m.range.present)
        w.line("// Operational limits from its range limits; the pixel clock from its timings.");
    else
        w.line("// It gives no range limits: the operational limits are those of its timings.");

    w.line("");
    w.line("[MONITOR_DESCRIPTION]");
    w.quoted("MANUFACTURER", manufacturer);
    w.quoted("MODELNUMBER", model);
    w.key("MONITORTYPE", xcfg::wordFor(xcfg::kMonitorTypes, m.monochrome ? 0 : 1));
    if (m.widthCm && m.heightCm) {
        // The diagonal in cm, turned into whole inches and capped at 255: 52 x 32 cm is 61.06 cm,
        // hence 24.
        const double inches = std::sqrt(double(m.widthCm * m.widthCm + m.heightCm * m.heightCm)) / 2.54;
        w.key("CRTSIZE", std::to_string(std::min(255L, std::lround(inches))));
    }
    // The coordinates are fractions of 1024: 321 becomes 313 and is written as 0.313. Entries 0 to
    // 5 are the x and y of red, green and blue, 6 and 7 those of white.
    auto chroma = [&](int i) { return thousandths(scaled(m.chromaticity[i], 1000, 1024)); };
    w.key("WHITEPOINTX", chroma(6));
    w.key("WHITEPOINTY", chroma(7));
    if (m.monochrome) {
        // Gamma is held in hundredths, so 220 is written as 2.200; 0 means not given and leaves
        // the key out.
        if (m.gamma)
            w.key("GAMMA", thousandths(m.gamma * 10u));
    } else {
        static constexpr const char *kChroma[] = {"REDCHROMATICITYX",   "REDCHROMATICITYY",
                                                  "GREENCHROMATICITYX", "GREENCHROMATICITYY",
                                                  "BLUECHROMATICITYX",  "BLUECHROMATICITYY"};
        for (int i = 0; i < 6; ++i)
            w.key(kChroma[i], chroma(i));
        if (m.gamma)
            for (const char *k : {"REDGAMMA", "GREENGAMMA", "BLUEGAMMA"})
                w.key(k, thousandths(m.gamma * 10u));
    }

    // The limits: the largest timing, the image size, the signal and the
    // frequency ranges.
    uint32_t maxH = 0, maxV = 0, widthMm = 0, heightMm = 0, maxClock = 0;
    // The minima start at the largest value so that the first timing replaces them.
    uint64_t minHor = UINT64_MAX, maxHor = 0, minVer = UINT64_MAX, maxVer = 0;
    for (const Timing &t : m.timings) {
        const Times x = timesOf(t);
        // Each maximum is taken on its own, so the limits may match no single timing: 1600x900
        // with 1280x1024 gives 1600 and 1024.
        maxH = std::max(maxH, t.hActive);
        maxV = std::max(maxV, t.frameLines());
        widthMm = std::max<uint32_t>(widthMm, t.widthMm);
        heightMm = std::max<uint32_t>(heightMm, t.heightMm);
        maxClock = std::max(maxClock, t.clock);
        minHor = std::min(minHor, x.horFrequency);
        maxHor = std::max(maxHor, x.horFrequency);
        minVer = std::min(minVer, x.verFrequency);
        maxVer = std::max(maxVer, x.verFrequency);
    }
    // The image size of the detailed timings is in mm, the EDID's own in cm.
    if ((!widthMm || !heightMm) && m.widthCm && m.heightCm) {
        // Both sides are replaced together, even if one was known, so width and height come from
        // the same source.
        widthMm = m.widthCm * 10u;
        heightMm = m.heightCm * 10u;
    }
    w.line("");
    w.line("[OPERATIONAL_LIMITS]");
    w.key("MAXHORPIXEL", std::to_string(maxH));
    w.key("MAXVERPIXEL", std::to_string(maxV));
    if (widthMm && heightMm) {
        w.key("MAXHORADDRLENGTH", std::to_string(widthMm));
        w.key("MAXVERADDRHEIGHT", std::to_string(heightMm));
    }
    if (m.digital) {
        w.key("VIDEOTYPE", "OTHER");
        w.key("SYNCTYPE", "OTHER");
        w.key("SYNCCONFIGURATION", "SEPARATE");
    } else {
        // Separate syncs whenever the monitor takes them: a board without
        // sync on green skips a block that asks for it.
        const bool none = !m.separateSync && !m.compositeSync && !m.syncOnGreen;
        w.key("VIDEOTYPE", "ANALOG");
        w.key("SYNCTYPE", "TTL");
        // A monitor that names no sync at all is also written as SEPARATE; G is left for one that
        // takes sync on green and nothing else.
        w.key("SYNCCONFIGURATION", m.separateSync || none ? "SEPARATE" : m.compositeSync ? "C" : "G");
        w.key("TERMINATIONRESISTANCE", "75");
        // Signal level standards: video and sync amplitudes in mV.
        static constexpr unsigned kLevels[4][2] = {{700, 300}, {714, 286}, {1000, 400}, {700, 0}};
        // The mask keeps the index inside the four rows of the table.
        const unsigned white = kLevels[m.signalLevel & 3][0];
        w.key("WHITELEVEL", thousandths(white));
        // With a pedestal, black sits 7.5% of white above blank: 53 mV for 700, written as 0.053.
        w.key("BLACKLEVEL", thousandths(m.pedestal ? scaled(white, 75, 1000) : 0));
        w.key("BLANKLEVEL", thousandths(0));
        w.key("SYNCLEVEL", thousandths(kLevels[m.signalLevel & 3][1]));
    }
    const Range &r = m.range;
    // Range limits can be present without a maximum clock; then the fastest timing supplies it, as
    // the header comment says.
    w.key("MAXPIXELCLOCK", thousandths(r.present && r.maxClock ? r.maxClock : maxClock));
    // The range holds whole kHz and Hz, so times 1000 brings them to the thousandths of the timing
    // values: 30 becomes 30.000.
    w.key("MINHORFREQUENCY", thousandths(r.present ? r.minH * 1000ull : minHor));
    w.key("MAXHORFREQUENCY", thousandths(r.present ? r.maxH * 1000ull : maxHor));
    w.key("MINVERFREQUENCY", thousandths(r.present ? r.minV * 1000ull : minVer));
    w.key("MAXVERFREQUENCY", thousandths(r.present ? r.maxV * 1000ull : maxVer));

    // placement puts the named timings first, so their count is also the index of the first one to
    // be written in full.
    const std::vector<Placed> placed = placement(m, options);
    const size_t named =
        size_t(std::count_if(placed.begin(), placed.end(), [](const Placed &p) { return p.named; }));
    if (named) {
        w.line("");
        w.line("    [ESTABLISHED_TIMINGS]");
        for (size_t i = 0; i < named; ++i)
            w.line("        \"" + placed[i].timing->name + "\"" + (i + 1 == named ? ";" : ""));
    }
    for (size_t i = named; i < placed.size(); ++i)
        writeTiming(w, *placed[i].timing);
    return w.out;
}

std::vector<Placed> placement(const Monitor &m, const DescribeOptions &options)
{
    // DMT timings the server home knows by name (a list holds 256 at most),
    // then every other one.
    std::vector<Placed> named, written;
    // Placed keeps a pointer to the monitor's own timing, so the result is usable only while
    // m.timings exists unchanged.
    for (const Timing &t : m.timings) {
        // Without a knownName function each DMT timing counts as known. Once the list holds 256
        // names, further ones are written in full instead of being lost.
        const bool byName = t.dmt && (!options.knownName || options.knownName(t.name)) && named.size() < 256;
        (byName ? named : written).push_back({&t, byName});
    }
    // Both groups keep the order of the EDID's timings, and describe relies on the named ones
    // coming first.
    named.insert(named.end(), written.begin(), written.end());
    return named;
}

} // namespace lumenix::edid
