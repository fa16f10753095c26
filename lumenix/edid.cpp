// EDID decoding: the base block (identity, signal, established, standard and
// detailed timings, range limits, product name), CTA-861 extension blocks
// (their detailed timings) and DisplayID extension blocks (their type I and
// type VII detailed timings).
#include "edid.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "edid_tables.h"

namespace lumenix::edid {
namespace {

constexpr size_t kBlock = 128;
constexpr uint32_t kMaxClock = 2000000; // kHz
constexpr uint8_t kHeader[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// printf into a std::string.
template <class... A> std::string format(const char *f, A... a)
{
    // Output beyond 255 characters is cut off, so longer messages are joined with + from several
    // pieces.
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

// The sum is taken modulo 256. The checksum byte is chosen to bring a block's total to 0, so
// callers sum the block with its checksum and test for zero.
uint8_t blockSum(const uint8_t *p, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += p[i];
    return static_cast<uint8_t>(sum);
}

// ---------------------------------------------------------------------------
// Hex text.

bool isHex(std::string_view s)
{
    // An empty word is not hex. The cast matters because isxdigit is undefined for a negative
    // char.
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The bytes of one line of a hex dump, or nothing when the line is no hex
// line: hex digit pairs, blank-separated or run together, after an
// optional offset ("00000010" as hexdump gives it, or a word ending in
// ":") and before an optional character column ('...' or |...|).
std::optional<std::vector<uint8_t>> hexLine(std::string_view line)
{
    std::vector<std::string_view> tokens;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start) {
            std::string_view t = line.substr(start, i - start);
            if (t[0] == '\'' || t[0] == '|')
                break;
            tokens.push_back(t);
        }
    }
    if (tokens.empty())
        return std::nullopt;
    // An offset is known by its shape. In "00000010 4c 2d" the first word is long and the others
    // are pairs, so it goes; "00ffffffffffff00" on its own has 16 digits and stays as data.
    // Dropping a word that ends in ":" may leave no tokens, which the test for empty bytes below
    // catches.
    if (tokens.front().back() == ':')
        tokens.erase(tokens.begin());
    else if (tokens.size() == 1 && (tokens.front().size() == 7 || tokens.front().size() == 8) &&
             isHex(tokens.front()))
        return std::nullopt; // the offset alone that ends a hexdump

    else if (tokens.size() > 1 && tokens.front().size() >= 6 && isHex(tokens.front()) &&
             std::all_of(tokens.begin() + 1, tokens.end(), [](std::string_view t) { return t.size() == 2; }))
        tokens.erase(tokens.begin());
    std::vector<uint8_t> bytes;
    for (std::string_view t : tokens) {
        // One bad word rejects the whole line, so prose that happens to contain "be" or "face"
        // adds no bytes.
        if (!isHex(t) || t.size() % 2)
            return std::nullopt;
        for (size_t k = 0; k < t.size(); k += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(t.substr(k, 2)), nullptr, 16)));
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

// The bytes of the first hex dump in a text: its lines run from the first
// hex line to the first line after it that is neither hex nor blank.
std::vector<uint8_t> hexBytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bool started = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (std::optional<std::vector<uint8_t>> b = hexLine(line)) {
            bytes.insert(bytes.end(), b->begin(), b->end());
            started = true;
        } else if (started && line.find_first_not_of(" \t\r") != std::string_view::npos) {
            // Stopping here keeps a second dump in the same text out of the first. The lone
            // closing offset of a hexdump also ends the dump, since hexLine returns nothing for
            // it.
            break;
        }
    }
    return bytes;
}

// Whether the bytes look like text rather than a binary EDID.
bool looksLikeText(const uint8_t *data, size_t size)
{
    // Bytes from 0x7f up are let through, so UTF-8 text passes. A binary EDID fails at once,
    // because its header begins with a zero byte.
    for (size_t i = 0; i < size; ++i)
        if (data[i] == 0 || (data[i] < 0x20 && data[i] != '\n' && data[i] != '\r' && data[i] != '\t'))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Timings.

// The pixel clock in kHz and the counts of an 18-byte detailed timing
// descriptor, as its fields give them; back porches may come out negative.
struct RawTiming {
    uint32_t clock = 0;
    int64_t hActive = 0, hBlank = 0, hFront = 0, hSync = 0, hBorder = 0;
    int64_t vActive = 0, vBlank = 0, vFront = 0, vSync = 0, vBorder = 0;
    bool interlaced = false, hPositive = false, vPositive = false;
    uint16_t widthMm = 0, heightMm = 0;
    const char *stereo = nullptr; // the stereo format it is meant for; null: none
};

// The stereo formats of a detailed timing's flags: bits 6 and 5, and bit 0
// where those are not 00 (normal display, bit 0 ignored).
const char *stereoOf(uint8_t flags)
{
    switch ((flags >> 4 & 6) | (flags & 1)) {
    case 2:
        return "field sequential, right image on sync";
    case 3:
        return "two-way interleaved, right image on even lines";
    case 4:
        return "field sequential, left image on sync";
    case 5:
        return "two-way interleaved, left image on even lines";
    case 6:
        return "four-way interleaved";
    case 7:
        return "side by side interleaved";
    default:
        return nullptr;
    }
}

RawTiming detailedTiming(const uint8_t *d)
{
    RawTiming r;
    r.clock = (d[0] | d[1] << 8) * 10u;
    r.hActive = d[2] | (d[4] & 0xf0) << 4;
    r.hBlank = d[3] | (d[4] & 0x0f) << 8;
    r.vActive = d[5] | (d[7] & 0xf0) << 4;
    r.vBlank = d[6] | (d[7] & 0x0f) << 8;
    r.hFront = d[8] | (d[11] & 0xc0) << 2;
    r.hSync = d[9] | (d[11] & 0x30) << 4;
    r.vFront = (d[10] >> 4) | (d[11] & 0x0c) << 2;
    r.vSync = (d[10] & 0x0f) | (d[11] & 0x03) << 4;
    r.widthMm = static_cast<uint16_t>(d[12] | (d[14] & 0xf0) << 4);
    r.heightMm = static_cast<uint16_t>(d[13] | (d[14] & 0x0f) << 8);
    r.hBorder = d[15];
    r.vBorder = d[16];
    const uint8_t flags = d[17];
    r.interlaced = flags & 0x80;
    r.stereo = stereoOf(flags);
    // Polarities are given for digital syncs; analog composite syncs count
    // as negative. A digital composite sync has one polarity, the
    // horizontal one (bit 2 then says whether it is serrated).
    switch ((flags >> 3) & 3) {
    case 2:
        r.hPositive = flags & 0x02;
        break;
    case 3:
        r.hPositive = flags & 0x02;
        r.vPositive = flags & 0x04;
        break;
    default:
        break;
    }
    return r;
}

// A DisplayID type I (clock in 10 kHz) or type VII (1 kHz) timing.
RawTiming displayIdTiming(const uint8_t *p, uint32_t clockUnit)
{
    RawTiming r;
    auto word = [&](int at) { return int64_t(p[at] | p[at + 1] << 8); };
    r.clock = (uint32_t(p[0] | p[1] << 8 | p[2] << 16) + 1) * clockUnit;
    r.interlaced = p[3] & 0x10;
    // Bits 6 and 5: 00 mono, 01 stereo only, 10 either as the user
    // chooses (so mono will do), 11 reserved.
    if ((p[3] >> 5 & 3) == 1)
        r.stereo = "stereo";
    r.hActive = word(4) + 1;
    r.hBlank = word(6) + 1;
    r.hFront = (word(8) & 0x7fff) + 1;
    r.hPositive = p[9] & 0x80;
    r.hSync = word(10) + 1;
    r.vActive = word(12) + 1;
    r.vBlank = word(14) + 1;
    r.vFront = (word(16) & 0x7fff) + 1;
    r.vPositive = p[17] & 0x80;
    r.vSync = word(18) + 1;
    return r;
}

std::string rateText(uint64_t millihertz)
{
    // Adding 5 rounds to hundredths of a hertz: 59940 gives "59.94", while 59999 becomes 60004 and
    // gives "60.00".
    std::string s = format("%llu.%02llu", static_cast<unsigned long long>((millihertz + 5) / 1000),
                           static_cast<unsigned long long>((millihertz + 5) % 1000 / 10));
    // The decimal point stops this loop, so "60.00" shrinks to "60." and then to "60", never to
    // "6".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// The name a timing of its own is written under: "1920x1080@60",
// "1440x900@59.9", "1920x1080@60i".
std::string ownName(const Timing &t)
{
    return format("%ux%u@", t.hActive, t.frameLines()) + rateText(t.refresh()) + (t.interlaced ? "i" : "");
}

Timing fromMode(const StandardMode &m)
{
    Timing t;
    t.name = m.name;
    t.dmt = m.dmt;
    t.clock = m.clock;
    t.hActive = m.hDisplay;
    t.hFront = m.hSyncStart - m.hDisplay;
    t.hSync = m.hSyncEnd - m.hSyncStart;
    t.hBack = m.hTotal - m.hSyncEnd;
    // An interlaced mode gives lines of the whole frame, a Timing those of one field. Each
    // position is halved before subtracting, so the parts add up to the halved total whatever is
    // rounded off. A vTotal of 1125 becomes 562, and refresh() puts the lost half line back.
    const unsigned div = m.interlaced ? 2 : 1;
    t.vActive = m.vDisplay / div;
    t.vFront = m.vSyncStart / div - m.vDisplay / div;
    t.vSync = m.vSyncEnd / div - m.vSyncStart / div;
    t.vBack = m.vTotal / div - m.vSyncEnd / div;
    t.interlaced = m.interlaced;
    t.hPositive = m.hPositive;
    t.vPositive = m.vPositive;
    return t;
}

// Why a timing cannot stand in a description, or null. Its times must fit
// their fields (horizontal ones 16 bits of ns, vertical ones 16 bits of
// microseconds), its counts the 16 bits of a mode's; a pixel must last half
// a nanosecond at least, or no time in whole nanoseconds comes back within a
// pixel of its count, and a line more than a microsecond, or times in whole
// microseconds do not come back to their lines.
const char *unfit(const Timing &t)
{
    if (t.clock > kMaxClock)
        return "its pixel clock is above the 2 GHz that times in nanoseconds can hold";
    if (t.hTotal() > 0xffff || t.vTotal() > 0xffff || t.frameLines() > 0xffff)
        return "its totals do not fit a mode's 16 bits";
    const Times x = timesOf(t);
    // The limit is about 65.5 microseconds for the horizontal values and 65.5 milliseconds for the
    // vertical ones. The two totals are not in this list because they may use 32 bits.
    for (uint64_t v : {x.horAddr, x.horBlankStart, x.horBlank, x.horSyncStart, x.horSync, x.verAddr,
                       x.verBlankStart, x.verBlank, x.verSyncStart, x.verSync})
        if (v > 0xffff)
            return "its times do not fit a monitor description (lines of 65 microseconds at most)";
    if (x.horTotal > 0xffffffffu || x.verTotal > 0xffffffffu)
        return "its times do not fit a monitor description";
    if (x.horTotal <= 1000)
        return "its line rate is 1 MHz or more, above what times in microseconds can hold";
    return nullptr;
}

// Decodes one EDID, once: run() moves the monitor out at the end. The bytes are not copied and
// must outlive the object. The readers of each block turn what they find into timings, by way of
// addRaw or addMode or directly, and all of these pass through add(), which drops repeats and
// unfit ones. What is left out becomes a warning; only run() refuses an EDID as a whole.
class Decoder {
public:
    Decoder(const uint8_t *edid, size_t size) : edid_(edid), size_(size) {}

    Decoded run();

private:
    void warn(std::string text) { m_.warnings.push_back(std::move(text)); }
    void identity(const uint8_t *b);
    void descriptors(const uint8_t *b);
    void range(const uint8_t *d);
    void established(const uint8_t *b);
    void established3(const uint8_t *d);
    void standard(uint8_t first, uint8_t second, const std::string &origin);
    void detailed(const uint8_t *d, const std::string &where);
    void cta(const uint8_t *b, size_t index);
    void displayId(const uint8_t *b, size_t index);
    void addRaw(const RawTiming &r, const std::string &origin);
    void addMode(const StandardMode &m, Timing::Kind kind, const std::string &origin);
    void add(Timing t);

    const uint8_t *edid_;
    size_t size_;
    Monitor m_;
    int dtds_ = 0; // detailed timings numbered so far (base and CTA-861)
    int displayIdDtds_ = 0;
    std::vector<std::pair<uint8_t, uint8_t>> standardCodes_; // kept until the range is known
    std::vector<const uint8_t *> established3_;
};

void Decoder::add(Timing t)
{
    // An established or standard timing given twice is written once.
    if (t.kind != Timing::Kind::Detailed) {
        // Detailed timings are neither tested nor matched against, so one that equals an
        // established mode stays beside it. The kind of o is checked because the base block's
        // detailed timings are already in the list when the others arrive.
        const auto same = [&](const Timing &o) {
            return o.kind != Timing::Kind::Detailed && o.name == t.name && o.clock == t.clock &&
                   o.hTotal() == t.hTotal() && o.vTotal() == t.vTotal();
        };
        if (std::any_of(m_.timings.begin(), m_.timings.end(), same))
            return;
    }
    if (const char *why = unfit(t)) {
        warn(t.origin + " (" + ownName(t) + "): " + why + "; left out");
        return;
    }
    m_.timings.push_back(std::move(t));
}

void Decoder::addMode(const StandardMode &m, Timing::Kind kind, const std::string &origin)
{
    Timing t = fromMode(m);
    t.kind = kind;
    t.origin = origin;
    add(std::move(t));
}

void Decoder::addRaw(const RawTiming &r, const std::string &origin)
{
    Timing t;
    t.kind = Timing::Kind::Detailed;
    t.origin = origin;
    t.clock = r.clock;
    // The blanking holds the borders on either side of the picture.
    const int64_t hBack = r.hBlank - r.hFront - r.hSync - 2 * r.hBorder;
    const int64_t vBack = r.vBlank - r.vFront - r.vSync - 2 * r.vBorder;
    const std::string size =
        format("%lldx%lld%s", static_cast<long long>(r.hActive),
               static_cast<long long>(r.interlaced ? 2 * r.vActive : r.vActive), r.interlaced ? "i" : "");
    if (r.hActive == 0 || r.vActive == 0) {
        warn(origin + " (" + size + "): no visible pixels; left out");
        return;
    }
    if (hBack < 0 || vBack < 0) {
        warn(origin + " (" + size + "): its " + (hBack < 0 ? "horizontal" : "vertical") +
             format(" sync ends %lld ", static_cast<long long>(hBack < 0 ? -hBack : -vBack)) +
             (hBack < 0 ? "pixels" : "lines") + " past its total; left out");
        return;
    }
    // A sync pulse of no width is no timing a monitor can lock to: an
    // EDID that gives one is broken there.
    if (r.hSync == 0 || r.vSync == 0) {
        warn(origin + " (" + size + "): " +
             (r.hSync == 0 && r.vSync == 0 ? "its horizontal and vertical syncs are"
              : r.hSync == 0               ? "its horizontal sync is"
                                           : "its vertical sync is") +
             " 0 wide; left out");
        return;
    }
    // A timing for a stereo display the server cannot drive as such.
    if (r.stereo) {
        warn(origin + " (" + size + "): a stereo timing (" + r.stereo + "); left out");
        return;
    }
    t.hActive = static_cast<uint32_t>(r.hActive);
    t.hFront = static_cast<uint32_t>(r.hFront);
    t.hSync = static_cast<uint32_t>(r.hSync);
    t.hBack = static_cast<uint32_t>(hBack);
    t.hBorder = static_cast<uint32_t>(r.hBorder);
    t.vActive = static_cast<uint32_t>(r.vActive);
    t.vFront = static_cast<uint32_t>(r.vFront);
    t.vSync = static_cast<uint32_t>(r.vSync);
    t.vBack = static_cast<uint32_t>(vBack);
    t.vBorder = static_cast<uint32_t>(r.vBorder);
    t.interlaced = r.interlaced;
    t.hPositive = r.hPositive;
    t.vPositive = r.vPositive;
    t.widthMm = r.widthMm;
    t.heightMm = r.heightMm;
    t.name = ownName(t);
    add(std::move(t));
}

void Decoder::detailed(const uint8_t *d, const std::string &where)
{
    const uint32_t clock = (d[0] | d[1] << 8) * 10u;
    // A slot filled with 01 bytes, for example, reads as 0x0101 = 257 units, or 2.570 MHz, and
    // ends here.
    if (clock < 10000) {
        warn(where + format(": a detailed timing of %u.%03u MHz, below 10 MHz, taken for filler; left out",
                            clock / 1000, clock % 1000));
        return;
    }
    // The number goes up only past the filler test, so filler takes none; a timing that addRaw or
    // add() then drops has still used its number.
    addRaw(detailedTiming(d), format("DTD %d", ++dtds_));
}

void Decoder::identity(const uint8_t *b)
{
    // Three letters of five bits each, high byte first, with 1 for A: 0x0443 holds 1, 2 and 3 and
    // gives "ABC". A value outside 1 to 26 becomes "?", so the id keeps three characters. The
    // product code below has its low byte first.
    const unsigned id = b[8] << 8 | b[9];
    for (int shift : {10, 5, 0}) {
        const unsigned letter = (id >> shift) & 31;
        m_.pnpId += letter >= 1 && letter <= 26 ? char('@' + letter) : '?';
    }
    m_.productCode = static_cast<uint16_t>(b[10] | b[11] << 8);
    m_.week = b[16];
    m_.year = static_cast<uint16_t>(1990 + b[17]);
    m_.version = b[18];
    m_.revision = b[19];
    const uint8_t input = b[20];
    m_.digital = input & 0x80;
    if (!m_.digital) {
        m_.signalLevel = (input >> 5) & 3;
        m_.pedestal = input & 0x10;
        m_.separateSync = input & 0x08;
        m_.compositeSync = input & 0x04;
        m_.syncOnGreen = input & 0x02;
    }
    m_.widthCm = b[21];
    m_.heightCm = b[22];
    // The byte is gamma times 100, less 100: 120 is stored as 220, a gamma of 2.2. 0xff means that
    // no gamma is given here, and the field keeps its default.
    if (b[23] != 0xff)
        m_.gamma = static_cast<uint16_t>(b[23] + 100);
    // Digital inputs of EDID 1.4 use these bits for their colour encodings.
    m_.monochrome = ((b[24] >> 3) & 3) == 0 && (!m_.digital || m_.revision < 4);
    // Ten-bit x and y values for red, green, blue and white. Each has its high eight bits in a
    // byte of its own and its low two packed four to a byte. With b[27] = 0xa3 and lo1 = 0xee, red
    // x is 652 + 3 = 655, about 0.64 when divided by 1024.
    const uint8_t lo1 = b[25], lo2 = b[26];
    const uint16_t c[8] = {uint16_t(b[27] << 2 | (lo1 >> 6 & 3)), uint16_t(b[28] << 2 | (lo1 >> 4 & 3)),
                           uint16_t(b[29] << 2 | (lo1 >> 2 & 3)), uint16_t(b[30] << 2 | (lo1 & 3)),
                           uint16_t(b[31] << 2 | (lo2 >> 6 & 3)), uint16_t(b[32] << 2 | (lo2 >> 4 & 3)),
                           uint16_t(b[33] << 2 | (lo2 >> 2 & 3)), uint16_t(b[34] << 2 | (lo2 & 3))};
    std::copy(std::begin(c), std::end(c), m_.chromaticity);
}

void Decoder::range(const uint8_t *d)
{
    // The first range descriptor wins; later ones are ignored.
    if (m_.range.present)
        return;
    Range &r = m_.range;
    r.present = true;
    const bool offsets = m_.revision >= 4;
    // From EDID 1.4 on, two bits for each direction extend the one-byte limits: 2 adds 255 to the
    // maximum, 3 to both ends. A maxH byte of 5 with flags of 8 is 260 kHz. In older revisions the
    // byte is not read, so the offsets stay 0.
    const unsigned flags = offsets ? d[4] : 0;
    r.minV = d[5] + ((flags & 3) == 3 ? 255 : 0);
    r.maxV = d[6] + (flags & 2 ? 255 : 0);
    r.minH = d[7] + ((flags & 12) == 12 ? 255 : 0);
    r.maxH = d[8] + (flags & 8 ? 255 : 0);
    r.maxClock = d[9] * 10000u;
    r.kind = d[10];
    if (r.kind == 2) {
        // Parameters of the secondary GTF curve. The start frequency is stored halved, C and J
        // doubled: a C byte of 80 means 40.
        r.gtfStart = d[12] * 2u;
        r.gtfC = d[13] / 2.0;
        r.gtfM = d[14] | d[15] << 8;
        r.gtfK = d[16];
        r.gtfJ = d[17] / 2.0;
    } else if (r.kind == 4) {
        // The upper six bits of d[12] lower the coarse 10 MHz limit in steps of 250 kHz: 17 in
        // d[9] and 3 here give 170000 - 750 = 169250 kHz. The result stops at 0, since the
        // subtraction is unsigned.
        const uint32_t cut = (d[12] >> 2) * 250u;
        r.maxClock = r.maxClock > cut ? r.maxClock - cut : 0;
        r.cvtReduced = d[15] & 0x10;
        r.cvtStandard = d[15] & 0x08;
    }
}

void Decoder::descriptors(const uint8_t *b)
{
    // Gathered over all four slots, so several name descriptors are joined in order; the blanks at
    // both ends are trimmed after the loop.
    std::string name;
    for (int k = 0; k < 4; ++k) {
        const uint8_t *d = b + 0x36 + 18 * k;
        const std::string where = format("base block, descriptor %d", k + 1);
        // A nonzero clock in the first two bytes marks a detailed timing; otherwise d[3] tells the
        // kind of descriptor.
        if (d[0] || d[1]) {
            detailed(d, where);
            continue;
        }
        switch (d[3]) {
        case 0xfc: // product name: up to a line feed or a byte that is no text
            for (int i = 5; i < 18 && d[i] != 0x0a && d[i] >= 0x20 && d[i] < 0x7f; ++i)
                name += char(d[i]);
            break;
        case 0xfd:
            range(d);
            break;
        case 0xfa:
            // These codes cannot be expanded yet: a range descriptor in a later slot may still
            // change the formula that standard() picks.
            for (int i = 0; i < 6; ++i)
                standardCodes_.emplace_back(d[5 + 2 * i], d[6 + 2 * i]);
            break;
        case 0xf7:
            established3_.push_back(d);
            break;
        default:
            break;
        }
    }
    size_t first = name.find_first_not_of(' ');
    size_t last = name.find_last_not_of(' ');
    m_.productName = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

void Decoder::established(const uint8_t *b)
{
    for (const EstablishedBit &e : kEstablished12)
        if (b[e.byte] & (1 << e.bit))
            addMode(kStandardModes[e.mode], Timing::Kind::Established, "established timing");
}

void Decoder::established3(const uint8_t *d)
{
    // Here e.byte counts from the start of the descriptor, while established() counts from the
    // start of the block.
    for (const EstablishedBit &e : kEstablished3)
        if (d[e.byte] & (1 << e.bit))
            addMode(kStandardModes[e.mode], Timing::Kind::Established, "established timing III");
}

void Decoder::standard(uint8_t first, uint8_t second, const std::string &origin)
{
    // Unused slots hold 01 01; a first byte of 00 is reserved, and 01 with
    // anything after it is taken for unused too.
    if (first <= 0x01)
        return;
    const uint16_t code = static_cast<uint16_t>(first << 8 | second);
    // A mode listed in the table is preferred to one worked out by formula, so the formula serves
    // only codes without a match.
    for (const StandardMode &m : kStandardModes)
        if (m.stdCode == code) {
            addMode(m, Timing::Kind::Standard, origin);
            return;
        }
    // For the code d1 c0 the width is (209 + 31) * 8 = 1920, the top two bits of the second byte
    // are 3 for 16:9, so the height is 1080, and the low six bits add 0 to 60 Hz.
    const uint32_t width = (first + 31u) * 8u;
    uint32_t height = 0;
    switch (second >> 6) {
    case 0:
        // The same ratio bits meant a square picture before EDID 1.3 and mean 16:10 since.
        height = m_.version == 1 && m_.revision < 3 ? width : width * 10 / 16;
        break;
    case 1:
        height = width * 3 / 4;
        break;
    case 2:
        height = width * 4 / 5;
        break;
    default:
        height = width * 9 / 16;
        break;
    }
    const unsigned rate = (second & 0x3f) + 60u;
    // The formula: none before EDID 1.2; GTF up to 1.3; in 1.4 GTF where the
    // range limits name it, else CVT.
    const std::string size = format(" (%ux%u@%u)", width, height, rate);
    if (m_.revision < 2) {
        warn(origin + size +
             format(": EDID %u.%u names no formula for it; left out", m_.version, m_.revision));
        return;
    }
    // Without range limits an EDID 1.4 gets CVT. Reduced blanking is asked for only when the
    // monitor accepts it and does not accept standard blanking too.
    const bool gtfRange = m_.range.present && (m_.range.kind == 0 || m_.range.kind == 2);
    const bool cvt = m_.revision >= 4 && !gtfRange;
    Timing t;
    if (cvt ? !cvtTiming(width, height, rate, !m_.range.cvtStandard && m_.range.cvtReduced, t)
            : !gtfTiming(width, height, rate, m_.range, t)) {
        warn(origin + size + format(": %s gives no timing for it; left out", cvt ? "CVT" : "GTF"));
        return;
    }
    t.kind = Timing::Kind::Standard;
    t.origin = origin;
    // Named by the nominal rate of the code, not by ownName, whose computed refresh may differ
    // slightly from it.
    t.name = format("%ux%u@%u", width, height, rate);
    add(std::move(t));
}

void Decoder::cta(const uint8_t *b, size_t index)
{
    // The byte at which the detailed timings start; 0 means there are none, and below 4 they would
    // overlap the block's own header.
    const uint8_t offset = b[2];
    if (offset == 0)
        return;
    if (offset < 4 || offset > 127) {
        warn(format("extension block %zu (CTA-861): its detailed timings would start at byte %u; skipped",
                    index, offset));
        return;
    }
    // Byte 127 is the checksum, so a descriptor has to end before it: from byte 4 on there is room
    // for six. The first one with a zero clock begins the padding and ends the list.
    for (size_t at = offset; at + 18 <= 127; at += 18) {
        const uint8_t *d = b + at;
        if (!d[0] && !d[1])
            break;
        detailed(d, format("extension block %zu (CTA-861), byte %zu", index, at));
    }
}

void Decoder::displayId(const uint8_t *b, size_t index)
{
    const std::string where = format("extension block %zu (DisplayID)", index);
    const uint8_t version = b[1];
    const size_t length = b[2];
    // The section: version, length, product type, extension count, data
    // blocks, its own checksum; all before the block's checksum.
    if (5 + length + 1 > 127) {
        warn(where + format(": a section of %zu bytes does not fit the block; skipped", length));
        return;
    }
    // The sum starts at the version byte and takes in the section's own checksum, which follows
    // the data. The length test above keeps that byte at 126 or below, ahead of the block
    // checksum.
    if (uint8_t sum = blockSum(b + 1, 5 + length); sum != 0) {
        warn(where + format(": bad section checksum (its bytes sum to 0x%02x modulo 256); skipped", sum));
        return;
    }
    const uint8_t *p = b + 5;
    const uint8_t *end = p + length;
    // A data block has three bytes of header, the tag first and the length of its payload last.
    // Zero fill passes as empty blocks, and one or two bytes left at the end are ignored.
    while (end - p >= 3) {
        const uint8_t tag = p[0];
        const size_t n = p[2];
        if (size_t(end - p - 3) < n) {
            warn(where + format(": data block 0x%02x runs past its section; the rest skipped", tag));
            break;
        }
        const uint32_t unit = tag == 0x03 && version < 0x20 ? 10 : tag == 0x22 && version >= 0x20 ? 1 : 0;
        if (unit) {
            if (n % 20)
                warn(where + format(": detailed timings block of %zu bytes, not a multiple of 20", n));
            // Reads whole timings only: of 45 bytes, two are taken and the last five left.
            for (size_t k = 0; k + 20 <= n; k += 20) {
                const RawTiming r = displayIdTiming(p + 3 + k, unit);
                addRaw(r, format("DisplayID DTD %d", ++displayIdDtds_));
            }
        }
        p += 3 + n;
    }
}

Decoded Decoder::run()
{
    Decoded result;
    // Hands over the warnings gathered so far, so that "no usable timing" comes with the reasons
    // each one was left out. The rest of the monitor stays at its defaults.
    auto refuse = [&](std::string why) {
        result.ok = false;
        result.error = std::move(why);
        result.monitor.warnings = std::move(m_.warnings);
        return result;
    };
    if (size_ == 0)
        return refuse("empty: no EDID (a display connector without a monitor gives an empty file)");
    // From here on all 128 bytes of the base block can be read without further size checks.
    if (size_ < kBlock)
        return refuse(format("truncated: %zu bytes, and a base block has 128", size_));
    const uint8_t *b = edid_;
    if (!std::equal(std::begin(kHeader), std::end(kHeader), b))
        return refuse("the base block does not begin with the EDID header 00 FF FF FF FF FF FF 00");
    if (uint8_t sum = blockSum(b, kBlock); sum != 0)
        return refuse(format("bad base block checksum: its bytes sum to 0x%02x modulo 256, not 0", sum));
    if (b[18] != 1)
        return refuse(format("EDID version %u.%u: only version 1 is known", b[18], b[19]));

    // The order matters: identity() sets the revision that range() and standard() depend on, and
    // descriptors() finds the range limits that standard() needs. Of equal established and
    // standard timings the first is kept, so the established ones give their origin.
    identity(b);
    descriptors(b);
    established(b);
    for (const uint8_t *d : established3_)
        established3(d);
    for (int i = 0; i < 8; ++i)
        standard(b[0x26 + 2 * i], b[0x27 + 2 * i], format("standard timing %d", i + 1));
    for (size_t i = 0; i < standardCodes_.size(); ++i)
        standard(standardCodes_[i].first, standardCodes_[i].second, format("standard timing %zu", 9 + i));
    // The base block's detailed timings came with its descriptors; move
    // them behind the established and standard timings.
    std::stable_partition(m_.timings.begin(), m_.timings.end(),
                          [](const Timing &t) { return t.kind != Timing::Kind::Detailed; });

    const size_t announced = b[126];
    // At least one whole block is known to be there, so this cannot go below zero.
    const size_t present = size_ / kBlock - 1;
    auto blocks = [](size_t n) { return format(n == 1 ? "%zu extension block" : "%zu extension blocks", n); };
    if (present < announced)
        warn("the base block announces " + blocks(announced) + ", but the EDID holds " +
             format("%zu", present));
    else if (present > announced)
        warn("the EDID holds " + blocks(present - announced) +
             " more than its base block announces; left out "
             "(a dump that wrapped around repeats its first blocks)");
    if (size_ % kBlock)
        warn(format("%zu bytes after the last whole block left out", size_ % kBlock));
    const size_t read = std::min(announced, present);
    for (size_t i = 1; i <= read; ++i) {
        const uint8_t *x = edid_ + i * kBlock;
        const char *kind = x[0] == 0x02 ? "CTA-861" : x[0] == 0x70 ? "DisplayID" : nullptr;
        // An unknown kind is skipped before its checksum is tested, so it gives no warning, yet it
        // still counts in m_.blocks.
        if (!kind)
            continue;
        if (uint8_t sum = blockSum(x, kBlock); sum != 0) {
            warn(
                format("extension block %zu (%s): bad checksum (its bytes sum to 0x%02x modulo 256); skipped",
                       i, kind, sum));
            continue;
        }
        if (x[0] == 0x02)
            cta(x, i);
        else
            displayId(x, i);
    }
    m_.blocks = 1 + read;
    // Tested after the extensions, because a base block without a usable timing is accepted when
    // an extension supplies one.
    if (m_.timings.empty())
        return refuse("no usable timing");
    result.ok = true;
    result.monitor = std::move(m_);
    return result;
}

} // namespace

uint64_t Timing::refresh() const
{
    const uint64_t h = hTotal();
    // A field of an interlaced timing has a half line more than its count.
    const uint64_t v2 = interlaced ? 2 * uint64_t(vTotal()) + 1 : 2 * uint64_t(vTotal());
    if (h == 0 || v2 == 0)
        return 0;
    // In millihertz, rounded to nearest by adding half the divisor. The factor is 2000000, not
    // 1000000, because v2 is twice the line count. 148500 kHz over 2200 by 1125 gives 60000; 74250
    // kHz interlaced with 562 lines has v2 = 1125 and gives 60000 fields too.
    return (uint64_t(clock) * 2000000 + h * v2 / 2) / (h * v2);
}

Decoded decode(const uint8_t *data, size_t size)
{
    if (size >= 8 && std::equal(std::begin(kHeader), std::end(kHeader), data))
        return Decoder(data, size).run();
    if (size > 0 && looksLikeText(data, size)) {
        // These bytes must live until run() returns, since the Decoder only points into them.
        const std::vector<uint8_t> bytes =
            hexBytes(std::string_view(reinterpret_cast<const char *>(data), size));
        if (bytes.empty()) {
            Decoded d;
            d.error = "neither an EDID nor a hex dump of one";
            return d;
        }
        // A dump may start before the EDID (an offset column read as data).
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(kHeader), std::end(kHeader));
        // Without a header anywhere the dump is decoded from its start, and run() then reports
        // what is wrong with it.
        const size_t from = at == bytes.end() ? 0 : size_t(at - bytes.begin());
        return Decoder(bytes.data() + from, bytes.size() - from).run();
    }
    // Empty input and binary data without a header come here too, so that run() words the refusal.
    return Decoder(data, size).run();
}

std::string modelName(const Monitor &m)
{
    if (!m.productName.empty())
        return m.productName;
    // The fallback joins the id and four hex digits: "ABC" with product code 0x12 gives "ABC0012".
    return m.pnpId + format("%04X", m.productCode);
}

std::string quotable(std::string_view text)
{
    std::string s;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // A quote or backslash becomes a blank, so that the words around it stay apart; other
        // characters outside printable ASCII are dropped.
        if (c == '"' || c == '\\')
            s += ' ';
        else if (u >= 0x20 && u < 0x7f)
            s += c;
    }
    // Leading brackets go along with the blanks, while one further on stays: [ 24" X becomes 24,
    // two blanks and X. A text with nothing else in it gives an empty string.
    size_t first = s.find_first_not_of(" [");
    size_t last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

} // namespace lumenix::edid
