// Monitor descriptions from EDIDs: the decoding of an EDID (the base block
// and its CTA-861 and DisplayID extension blocks) into the monitor's
// identity, signal, range limits and timings in counts, and the text monitor
// description written from them. Nothing here depends on the machine: the
// manufacturer's name and the established timings the server home knows are
// given by the caller.
#ifndef LUMENIX_EDID_H
#define LUMENIX_EDID_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenix::edid {

// One timing in counts. Horizontal: the visible pixels, a border on either
// side and between them the front porch, the sync and the back porch (the
// blanking an EDID gives holds the two borders as well); vertical the same
// in lines, of one field for an interlaced timing (whose frame has twice
// the lines and one more).
struct Timing {
    enum class Kind { Established, Standard, Detailed };

    Kind kind = Kind::Detailed;
    std::string name;   // the name it is written under
    std::string origin; // where the EDID gives it, for messages: "DTD 2", "standard timing 3"
    bool dmt = false;   // a VESA DMT mode, which etc/Xtimings may hold under name
    uint32_t clock = 0; // kHz
    uint32_t hActive = 0, hFront = 0, hSync = 0, hBack = 0, hBorder = 0;
    uint32_t vActive = 0, vFront = 0, vSync = 0, vBack = 0, vBorder = 0;
    bool interlaced = false;
    bool hPositive = false, vPositive = false;
    uint16_t widthMm = 0, heightMm = 0; // size of the image; 0: not given

    // The blanking between the borders.
    uint32_t hBlank() const { return hFront + hSync + hBack; }
    uint32_t hTotal() const { return hActive + 2 * hBorder + hBlank(); }
    uint32_t hSyncStart() const { return hActive + hBorder + hFront; }
    uint32_t vBlank() const { return vFront + vSync + vBack; }
    uint32_t vTotal() const { return vActive + 2 * vBorder + vBlank(); }
    uint32_t vSyncStart() const { return vActive + vBorder + vFront; }
    // Visible lines of the frame: what a mode of this timing is called.
    uint32_t frameLines() const { return interlaced ? 2 * vActive : vActive; }
    // Field rate in mHz (the frame rate of a progressive timing).
    uint64_t refresh() const;
};

// The times of a monitor description for a timing, in the thousandths it
// holds them in: ns for horizontal times, microseconds for vertical ones,
// Hz and mHz for the frequencies. Each horizontal time is its count of
// pixel periods rounded to 1 ns; each vertical time its count of lines of
// the line period as stored (horTotal), rounded to 1 microsecond. The mode
// computation divides them by the same periods, so they convert back to
// the counts exactly below about 1 GHz. Where a rounded time would not (the
// sync start, which the computation takes from its distance to the end of
// the visible line, above 500 MHz; any time above 1 GHz, where a pixel is
// shorter than a nanosecond), the time is the nearest one that does, or
// else one that comes out a pixel short, which the cell rounding of a
// character width of 2 or more brings back.
struct Times {
    uint64_t horTotal = 0, horAddr = 0, horBlankStart = 0, horBlank = 0, horSyncStart = 0, horSync = 0;
    uint64_t verTotal = 0, verAddr = 0, verBlankStart = 0, verBlank = 0, verSyncStart = 0, verSync = 0;
    uint64_t horFrequency = 0; // Hz
    uint64_t verFrequency = 0; // mHz, per field
};
Times timesOf(const Timing &t);

// The largest power of two up to 8 that divides every horizontal count.
unsigned characterWidth(const Timing &t);

// The Display Range Limits descriptor.
struct Range {
    bool present = false;
    uint32_t minV = 0, maxV = 0; // Hz
    uint32_t minH = 0, maxH = 0; // kHz
    uint32_t maxClock = 0;       // kHz; 0: not given
    uint8_t kind = 0;            // byte 10: 0 GTF, 1 range only, 2 secondary GTF, 4 CVT
    // Secondary GTF curve: start frequency (kHz) and the curve's C, M, K, J.
    uint32_t gtfStart = 0;
    double gtfC = 0, gtfM = 0, gtfK = 0, gtfJ = 0;
    // CVT: the blanking it supports.
    bool cvtStandard = true, cvtReduced = false;
};

struct Monitor {
    std::string pnpId; // three letters from bytes 8 and 9
    uint16_t productCode = 0;
    std::string productName; // the Display Product Name descriptors, joined and trimmed
    uint8_t version = 0, revision = 0;
    uint8_t week = 0; // 0xFF: year is the model year
    uint16_t year = 0;
    bool digital = false;
    // An analog input: its signal level standard (0 to 3), blank-to-black
    // setup, and the syncs it takes.
    uint8_t signalLevel = 0;
    bool pedestal = false;
    bool separateSync = false, compositeSync = false, syncOnGreen = false;
    uint8_t widthCm = 0, heightCm = 0;
    uint16_t gamma = 0; // hundredths; 0: not given
    bool monochrome = false;
    uint16_t chromaticity[8] = {}; // red x y, green x y, blue x y, white x y; 10 bits
    Range range;
    // The usable timings: established and standard timings first, then the
    // detailed ones in the order of their blocks.
    std::vector<Timing> timings;
    // What was left out or looked wrong, one sentence each.
    std::vector<std::string> warnings;
    size_t blocks = 1; // blocks read, the base block included
};

// Decodes an EDID given as its bytes, or as the hex text that tools print
// (edid-decode, xrandr --verbose, hexdump, plain hex). A broken EDID (no
// EDID at all, truncated, a wrong header, a bad base block checksum, no
// usable timing) gives ok false and an error naming the fault, with the
// warnings found so far in monitor.warnings; bad extension blocks and
// timings that cannot be used are left out with a warning.
struct Decoded {
    bool ok = false;
    std::string error;
    Monitor monitor;
};
Decoded decode(const uint8_t *data, size_t size);

// The model as the description names it: the product name, or the PNP id
// and product code ("AUO10EC") where the EDID has none.
std::string modelName(const Monitor &m);

// A text made fit for a quoted string of a description: a double quote or
// a backslash becomes a blank, control bytes and bytes beyond ASCII are
// dropped, blanks at either end and a leading "[" are removed.
std::string quotable(std::string_view text);

struct DescribeOptions {
    std::string manufacturer; // MANUFACTURER; empty: the PNP id
    std::string model;        // MODELNUMBER; empty: modelName
    // Whether etc/Xtimings has an entry of this name; a DMT timing whose
    // name it has is named there, any other one is written out. Null: all
    // DMT names are known.
    std::function<bool(std::string_view)> knownName;
};

// The timings in the order of the description's image: first those named
// from etc/Xtimings (named true), then those written out.
struct Placed {
    const Timing *timing;
    bool named;
};
std::vector<Placed> placement(const Monitor &m, const DescribeOptions &options);

// The text monitor description of a decoded monitor: one operational
// limits block with every timing.
std::string describe(const Monitor &m, const DescribeOptions &options);

// GTF (VESA Generalized Timing Formula) and CVT (through libxcvt) timings of
// a size and a refresh rate in Hz; GTF with the curve of range when it is a
// secondary curve that starts below the timing's line rate. Pixel clocks in
// whole kHz. False when the formula gives no sound timing for them.
bool gtfTiming(uint32_t width, uint32_t height, double rate, const Range &range, Timing &out);
bool cvtTiming(uint32_t width, uint32_t height, double rate, bool reduced, Timing &out);

} // namespace lumenix::edid

#endif
