// Converting a text monitor description (.vda) into a VDIF image. The first
// pass only counts limits blocks and timings so the blocks can be laid out
// in one allocation; the second fills it in place. The gamma table and the
// strings follow the blocks in room that grows when they need more.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../host/host.h"
#include "config_private.h"
#include "Xcfg_words.h"
#include "vdif.h"
#include "vesa.h"

// The image is written field by field in place and is little-endian.
static_assert(std::endian::native == std::endian::little,
              "VDIF images are written in place and are little-endian");

namespace {

// Room for the gamma block and the string table, beyond the fixed blocks.
constexpr size_t kExtraRoom = 32768;

// The image under construction: zero-filled, grown on demand. Blocks are
// addressed by offset because growing may move the buffer.
class Image {
public:
    ~Image() { Xfree(data_); }
    bool reserve(size_t size)
    {
        if (size <= capacity_)
            return true;
        size_t capacity = capacity_ ? capacity_ : size;
        while (capacity < size)
            capacity *= 2;
        void *grown = Xrealloc(data_, capacity);
        if (!grown) {
            failed_ = true;
            return false;
        }
        data_ = static_cast<uint8_t *>(grown);
        std::memset(data_ + capacity_, 0, capacity - capacity_);
        capacity_ = capacity;
        return true;
    }
    template <class T> T *at(size_t offset) { return reinterpret_cast<T *>(data_ + offset); }
    VDIFHeader *header() { return at<VDIFHeader>(0); }
    bool failed() const { return failed_; }
    // Hands the buffer over, shrunk to size bytes.
    VDIFHeader *release(size_t size)
    {
        void *shrunk = Xrealloc(data_, size);
        auto *image = static_cast<VDIFHeader *>(shrunk ? shrunk : data_);
        data_ = nullptr;
        return image;
    }

    size_t end = 0; // S: the end of the image so far

    // Appends a string with its terminating zero to the string table and
    // returns its offset in the table.
    uint32_t appendString(const char *text)
    {
        size_t length = std::strlen(text) + 1;
        uint32_t offset = static_cast<uint32_t>(end - header()->offsetStringTable);
        if (reserve(end + length)) {
            std::memcpy(data_ + end, text, length);
            end += length;
        }
        return offset;
    }

private:
    uint8_t *data_ = nullptr;
    size_t capacity_ = 0;
    bool failed_ = false;
};

// The names of a limits block's [ESTABLISHED_TIMINGS] list; a list the
// reader refuses counts as no names.
int establishedCount(const VESAStringList &names)
{
    return names.count > 0 ? names.count : 0;
}

uint32_t countPreadjusted(VESAContext *limits)
{
    uint32_t count = 0;
    for (VESAContext *t = VESASection(limits, nullptr, "[PREADJUSTED_TIMING]"); t;
         t = VESASection(t, &t, nullptr))
        ++count;
    return count;
}

uint32_t scaled(VESAContext *section, const char *key, const char *def)
{
    return static_cast<uint32_t>(VESAGetScaled(section, key, def));
}

// Month, day and year joined by "/", each read as a decimal number (a
// leading zero does not make 08 octal), keeping its low 16 bits. Reading
// stops at the first part that is not there; the parts after it stay 0.
void readDate(VESAContext *section, const char *key, uint16_t date[3])
{
    const char *s = VESAGetString(section, key, "0/0/0");
    date[0] = date[1] = date[2] = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && *s++ != '/')
            break;
        char *end = nullptr;
        const long part = std::strtol(s, &end, 10);
        if (end == s)
            break;
        date[i] = static_cast<uint16_t>(part);
        s = end;
    }
}

// The header keys that a colour and a monochrome description spell
// differently, in reading order; only the keys of the description's kind
// are read, and a field without a key of that kind stays 0.
template <class T> struct KindKey {
    T VDIFHeader::*field;
    const char *colour;
    const char *colourDefault;
    const char *monochrome;
    const char *monochromeDefault;
};
constexpr KindKey<uint8_t> kBorderKeys[] = {
    {&VDIFHeader::borderRed, "BORDERRED", "0", "BORDER", "0"},
    {&VDIFHeader::borderGreen, "BORDERGREEN", "0", nullptr, nullptr},
    {&VDIFHeader::borderBlue, "BORDERBLUE", "0", nullptr, nullptr},
};
constexpr KindKey<uint32_t> kDecayKeys[] = {
    {&VDIFHeader::redPhosphorDecay, "REDPHOSPHORDECAY", "0", "PHOSPHOR1DECAY", "0"},
    {&VDIFHeader::greenPhosphorDecay, "GREENPHOSPHORDECAY", "0", "PHOSPHOR2DECAY", "0"},
    {&VDIFHeader::bluePhosphorDecay, "BLUEPHOSPHORDECAY", "0", "PHOSPHOR3DECAY", "0"},
};
constexpr KindKey<uint16_t> kChromaticityKeys[] = {
    {&VDIFHeader::redChromaticityX, "REDCHROMATICITYX", "0.628", "PHOSP1CHROMATICITYX", "0"},
    {&VDIFHeader::redChromaticityY, "REDCHROMATICITYY", "0.346", "PHOSP1CHROMATICITYY", "0"},
    {&VDIFHeader::greenChromaticityX, "GREENCHROMATICITYX", "0.268", "PHOSP2CHROMATICITYX", "0"},
    {&VDIFHeader::greenChromaticityY, "GREENCHROMATICITYY", "0.588", "PHOSP2CHROMATICITYY", "0"},
    {&VDIFHeader::blueChromaticityX, "BLUECHROMATICITYX", "0.150", "PHOSP3CHROMATICITYX", "0"},
    {&VDIFHeader::blueChromaticityY, "BLUECHROMATICITYY", "0.070", "PHOSP3CHROMATICITYY", "0"},
    {&VDIFHeader::redGamma, "REDGAMMA", "2.22", "GAMMA", "2.22"},
    {&VDIFHeader::greenGamma, "GREENGAMMA", "2.22", nullptr, nullptr},
    {&VDIFHeader::blueGamma, "BLUEGAMMA", "2.22", nullptr, nullptr},
};

// Reads each key of the table for the monitor's kind with read (integer or
// scaled), keeping the field's low bits.
template <class T, size_t N, class Read>
void readKindKeys(VESAContext *md, VDIFHeader *h, const KindKey<T> (&keys)[N], Read read)
{
    const bool colour = h->monitorType != 0;
    for (const KindKey<T> &k : keys) {
        const char *key = colour ? k.colour : k.monochrome;
        if (key)
            h->*k.field =
                static_cast<T>(read(md, key, colour ? k.colourDefault : k.monochromeDefault));
    }
}

int videoType(VESAContext *limits, const char *key, const char *def)
{
    return xcfg::getWord(limits, key, def, xcfg::kVideoTypes);
}

void readLimits(VESAContext *s, VDIFLimits *l)
{
    l->maxHorPixel = static_cast<uint16_t>(VESAGetInt(s, "MAXHORPIXEL", "0"));
    l->maxVerPixel = static_cast<uint16_t>(VESAGetInt(s, "MAXVERPIXEL", "0"));
    l->maxHorAddrLength = static_cast<uint16_t>(VESAGetInt(s, "MAXHORADDRLENGTH", "0"));
    l->maxVerAddrHeight = static_cast<uint16_t>(VESAGetInt(s, "MAXVERADDRHEIGHT", "0"));
    l->videoType = static_cast<uint8_t>(videoType(s, "VIDEOTYPE", "ANALOG"));
    l->syncType = static_cast<uint8_t>(videoType(s, "SYNCTYPE", "TTL"));
    l->syncConfiguration = static_cast<uint8_t>(
        xcfg::getWord(s, "SYNCCONFIGURATION", "SEPARATE", xcfg::kSyncConfigurations));
    l->terminationResistance = static_cast<uint16_t>(VESAGetInt(s, "TERMINATIONRESISTANCE", "75"));
    l->whiteLevel = static_cast<uint16_t>(scaled(s, "WHITELEVEL", "0.714"));
    l->blackLevel = static_cast<uint16_t>(scaled(s, "BLACKLEVEL", "0.054"));
    l->blankLevel = static_cast<uint16_t>(scaled(s, "BLANKLEVEL", "0.000"));
    l->syncLevel = static_cast<uint16_t>(scaled(s, "SYNCLEVEL", "0.000"));
    l->maxPixelClock = scaled(s, "MAXPIXELCLOCK", "0.0");
    l->minHorFrequency = scaled(s, "MINHORFREQUENCY", "0.0");
    l->maxHorFrequency = scaled(s, "MAXHORFREQUENCY", "0.0");
    l->minVerFrequency = scaled(s, "MINVERFREQUENCY", "0.0");
    l->maxVerFrequency = scaled(s, "MAXVERFREQUENCY", "0.0");
    l->minHorRetrace = static_cast<uint16_t>(scaled(s, "MINHORRETRACE", "0.0"));
    l->minVerRetrace = static_cast<uint16_t>(scaled(s, "MINVERRETRACE", "0.0"));
}

// The gamma block at the end of the image, when the description has one.
void readGamma(VESAContext *root, Image &image)
{
    VESAContextPtr entries(VESASection(root, nullptr, "[GAMMA_TABLE_ENTRIES]"));
    if (!entries)
        return;
    const char *fileName = root->file->name;
    char *tag = VESAGetTag(entries.get());
    short count = 0;
    bool ok = tag && std::sscanf(tag, "%hi", &count) == 1;
    Xfree(tag);
    if (!ok) {
        vesaFileErrorF(fileName, "Bad GammaTableEntries\n");
        return;
    }
    const size_t at = image.end;
    const uint32_t n = static_cast<uint16_t>(count) * (image.header()->monitorType ? 3u : 1u);
    const size_t length = sizeof(VDIFGamma) + 2 * size_t(n);
    if (!image.reserve(at + length))
        return;
    image.at<VDIFGamma>(at)->gammaTableEntries = static_cast<uint16_t>(count);
    VESAContextPtr table(VESASection(entries.get(), nullptr, "[GAMMA_TABLE]"));
    if (table) {
        int read = VESAGetIntArray(table.get(), image.at<VDIFGamma>(at)->gammaTable, 2,
                                   static_cast<int>(n) - 1);
        if (read != static_cast<int>(n))
            VESAErrorF(table.get(), "Bad GammaTable\n");
    } else {
        vesaFileErrorF(fileName, "GammaTable missing\n");
    }
    VDIFHeader *h = image.header();
    if (h->offsetOptions == 0)
        h->offsetOptions = static_cast<uint32_t>(at);
    ++h->numberOptions;
    auto *gamma = image.at<VDIFGamma>(at);
    gamma->sectionLength = static_cast<uint32_t>(length);
    gamma->sectionTag = VDIF_TAG_GAMMA;
    image.end += length;
}

} // namespace

VDIFHeader *vdifConvertText(const char *path)
{
    VESAContextPtr root(VESAOpen(path));
    if (!root)
        return nullptr;
    VESAContextPtr md(VESASection(root.get(), nullptr, "[MONITOR_DESCRIPTION]"));
    if (!md)
        return nullptr;
    VESAErrors = 0;

    // Sizing pass.
    uint32_t numLimits = 0, numTimings = 0;
    for (VESAContext *limits = VESASection(root.get(), nullptr, "[OPERATIONAL_LIMITS]"); limits;
         limits = VESASection(limits, &limits, nullptr)) {
        ++numLimits;
        numTimings += establishedCount(VESAStringList(limits, "[ESTABLISHED_TIMINGS]")) +
                      countPreadjusted(limits);
    }
    const size_t blocksEnd = sizeof(VDIFHeader) + sizeof(VDIFLimits) * size_t(numLimits) +
                             sizeof(VDIFTiming) * size_t(numTimings);
    Image image;
    if (!image.reserve(blocksEnd + kExtraRoom))
        return nullptr;
    image.end = blocksEnd;

    VDIFHeader *h = image.header();
    h->monitorType =
        static_cast<uint8_t>(xcfg::getWord(md.get(), "MONITORTYPE", "COLOR", xcfg::kMonitorTypes));
    readGamma(root.get(), image);

    h = image.header();
    h->numberOperationalLimits = numLimits;
    h->offsetOperationalLimits = sizeof(VDIFHeader);
    h->offsetStringTable = static_cast<uint32_t>(image.end);
    int major = -1, minor = -1;
    VESAGetVersion(root.get(), &major, &minor);
    h->vdifVersion = static_cast<uint16_t>(major);
    h->vdifRevision = static_cast<uint16_t>(minor);
    readDate(md.get(), "DATE", h->date);
    // The key is spelt so on purpose: the monitor files in use spell it so.
    readDate(md.get(), "DATEMANUCATURED", h->dateManufactured);

    struct HeaderString {
        const char *key;
        uint32_t VDIFHeader::*field;
    };
    static constexpr HeaderString kStrings[] = {
        {"FILEREVISION", &VDIFHeader::fileRevision}, {"MANUFACTURER", &VDIFHeader::manufacturer},
        {"MODELNUMBER", &VDIFHeader::modelNumber},   {"MINVDIFINDEX", &VDIFHeader::minVdifIndex},
        {"VERSION", &VDIFHeader::version},           {"SERIALNUMBER", &VDIFHeader::serialNumber},
    };
    for (const HeaderString &s : kStrings) {
        uint32_t offset = image.appendString(VESAGetString(md.get(), s.key, ""));
        image.header()->*s.field = offset;
    }

    h = image.header();
    h->crtSize = static_cast<uint8_t>(VESAGetInt(md.get(), "CRTSIZE", "0"));
    h->whitePointX = static_cast<uint16_t>(scaled(md.get(), "WHITEPOINTX", "0.313"));
    h->whitePointY = static_cast<uint16_t>(scaled(md.get(), "WHITEPOINTY", "0.329"));
    h->whitePointCapY = static_cast<uint16_t>(scaled(md.get(), "WHITEPOINTCAPY", "1.000"));
    readKindKeys(md.get(), h, kBorderKeys, VESAGetInt);
    readKindKeys(md.get(), h, kDecayKeys, VESAGetScaled);
    readKindKeys(md.get(), h, kChromaticityKeys, VESAGetScaled);

    // Limits pass. The file is the same as in the sizing pass, so the counts
    // agree; the bound on the cursor only keeps the blocks in their room.
    size_t cursor = sizeof(VDIFHeader);
    int timingsFileReports = 0;
    for (VESAContext *limits = VESASection(root.get(), nullptr, "[OPERATIONAL_LIMITS]"); limits;
         limits = VESASection(limits, &limits, nullptr)) {
        if (cursor + sizeof(VDIFLimits) > blocksEnd) {
            VESADestroy(limits);
            break;
        }
        const size_t limitsAt = cursor;
        auto *block = image.at<VDIFLimits>(limitsAt);
        block->sectionLength = sizeof(VDIFLimits);
        block->sectionTag = VDIF_TAG_LIMITS;
        block->numberPreadjustedTimings = 0;
        cursor += sizeof(VDIFLimits);
        readLimits(limits, block);

        VESAStringList names(limits, "[ESTABLISHED_TIMINGS]");
        for (int i = 0; i < establishedCount(names) && cursor + sizeof(VDIFTiming) <= blocksEnd;
             ++i) {
            const size_t timingAt = cursor;
            cursor += sizeof(VDIFTiming);
            ++image.at<VDIFLimits>(limitsAt)->numberPreadjustedTimings;
            // The lookup may read etc/Xtimings; what it reports there is
            // that file's problem, not this description's.
            const int reportsBefore = VESAErrors;
            const VDIFTiming *known = _VDIFGetEstablishedTiming(names.words[i]);
            timingsFileReports += VESAErrors - reportsBefore;
            if (!known) {
                VESAErrorF(names.section.get(), "Unknown established timing\n");
                continue;
            }
            std::memcpy(image.at<VDIFTiming>(timingAt), known, sizeof(VDIFTiming));
            uint32_t name = image.appendString(names.words[i]);
            image.at<VDIFTiming>(timingAt)->preadjustedTimingName = name;
        }

        for (VESAContext *t = VESASection(limits, nullptr, "[PREADJUSTED_TIMING]"); t;
             t = VESASection(t, &t, nullptr)) {
            if (cursor + sizeof(VDIFTiming) > blocksEnd) {
                VESADestroy(t);
                break;
            }
            const size_t timingAt = cursor;
            cursor += sizeof(VDIFTiming);
            ++image.at<VDIFLimits>(limitsAt)->numberPreadjustedTimings;
            uint32_t name = image.appendString(VESAGetString(t, "PREADJUSTEDTIMINGNAME", ""));
            auto *timing = image.at<VDIFTiming>(timingAt);
            timing->sectionLength = sizeof(VDIFTiming);
            timing->sectionTag = VDIF_TAG_TIMING;
            timing->preadjustedTimingName = name;
            _VDIFGetTiming(t, timing);
        }
        image.at<VDIFLimits>(limitsAt)->offsetNextLimits = static_cast<uint32_t>(cursor - limitsAt);
    }

    if (image.failed() || VESAErrors - timingsFileReports != 0)
        return nullptr;
    image.header()->fileLength = static_cast<uint32_t>(image.end);
    return image.release(image.end);
}
