// Monitor descriptions: loading a binary VDIF file or converting a text
// description into the same image, and the established-timings cache that
// text descriptions name their standard timings from.
#include "vdif.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "../host/host.h"
#include "config_private.h"
#include "Xcfg_words.h"
#include "vdif_walk.h"
#include "vesa.h"

// The image is the file's bytes as they are: its numbers are little-endian,
// and the records are read in place, so only little-endian hosts are built.
static_assert(std::endian::native == std::endian::little,
              "VDIF images are read in place and are little-endian");

namespace {

// One entry of the established-timings cache: the timing, and its name kept
// as the entry's own string (there is no string table to point into).
struct EstablishedTiming {
    VDIFTiming timing;
    char *name;
};

EstablishedTiming *timings = nullptr;
int ntimings = 0;
// Whether etc/Xtimings has been read into the cache, whatever it held: it is
// read, and its reports made, once until the cache is released.
bool timingsLoaded = false;

void releaseTimings()
{
    for (int i = 0; i < ntimings; ++i)
        Xfree(timings[i].name);
    Xfree(timings);
    timings = nullptr;
    ntimings = 0;
    timingsLoaded = false;
}

// Fills the cache from <server home>/etc/Xtimings. An entry whose section
// got a report while it was read (its keys, and the search past its body
// for the next entry) is left out: its values are not what the file meant.
// A file that cannot be opened, or memory running out, leaves the cache
// unread, so the next lookup tries again.
void loadEstablishedTimings()
{
    if (!ddxServerHome)
        return;
    char *path = xcfgUnderHome("/etc/Xtimings");
    VESAContextPtr root(path ? VESAOpen(path) : nullptr);
    Xfree(path);
    if (!root)
        return;
    VESAContext *section = VESASection(root.get(), nullptr, "[PREADJUSTED_TIMING]");
    while (section) {
        const int reportsBefore = VESAErrors;
        EstablishedTiming entry = {};
        entry.timing.sectionLength = sizeof(VDIFTiming);
        entry.timing.sectionTag = VDIF_TAG_TIMING;
        entry.name = xcfgStrdup(VESAGetString(section, "PREADJUSTEDTIMINGNAME", ""));
        _VDIFGetTiming(section, &entry.timing);
        section = VESASection(section, &section, nullptr);
        if (VESAErrors != reportsBefore) {
            Xfree(entry.name);
            continue;
        }
        void *grown = entry.name
                          ? Xrealloc(timings, (ntimings + 1) * sizeof(EstablishedTiming))
                          : nullptr;
        if (!grown) {
            Xfree(entry.name);
            VESADestroy(section);
            releaseTimings();
            return;
        }
        timings = static_cast<EstablishedTiming *>(grown);
        timings[ntimings++] = entry;
    }
    timingsLoaded = true;
}

uint32_t readLE32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A binary VDIF file, the whole of it in bytes (size bytes, allocated with
// Xalloc and taken over): the image is its first fileLength bytes, accepted
// when its checksum matches and the walk over it finds no fault.
VDIFHeader *loadBinary(uint8_t *bytes, size_t size)
{
    // Nothing shorter than a header can be an image, and a length beyond the
    // end of the file cannot be read.
    const uint32_t length = size >= 8 ? readLE32(bytes + 4) : 0;
    // Refused quietly: whoever wants the reason asks vdif::checkFile.
    if (length < sizeof(VDIFHeader) || length > size || vdif::checkFile(bytes, length)) {
        Xfree(bytes);
        return nullptr;
    }
    if (length < size)
        if (void *shrunk = Xrealloc(bytes, length))
            bytes = static_cast<uint8_t *>(shrunk);
    return reinterpret_cast<VDIFHeader *>(bytes);
}

} // namespace

void _VDIFGetTiming(VESAContext *section, VDIFTiming *t)
{
    t->horPixel = static_cast<uint16_t>(VESAGetInt(section, "HORPIXEL", "0"));
    t->verPixel = static_cast<uint16_t>(VESAGetInt(section, "VERPIXEL", "0"));
    t->horAddrLength = static_cast<uint16_t>(VESAGetInt(section, "HORADDRLENGTH", "0"));
    t->verAddrHeight = static_cast<uint16_t>(VESAGetInt(section, "VERADDRHEIGHT", "0"));
    t->pixelWidthRatio = static_cast<uint8_t>(VESAGetInt(section, "PIXELWIDTHRATIO", "4"));
    t->pixelHeightRatio = static_cast<uint8_t>(VESAGetInt(section, "PIXELHEIGHTRATIO", "3"));
    t->scanType =
        static_cast<uint8_t>(xcfg::getWord(section, "SCANTYPE", "NONINTERLACED", xcfg::kScanTypes));
    t->horSyncPolarity = static_cast<uint8_t>(
        xcfg::getWord(section, "HORSYNCPOLARITY", "NEGATIVE", xcfg::kPolarities));
    t->verSyncPolarity = static_cast<uint8_t>(
        xcfg::getWord(section, "VERSYNCPOLARITY", "NEGATIVE", xcfg::kPolarities));
    t->characterWidth = static_cast<uint16_t>(VESAGetInt(section, "CHARACTERWIDTH", "8"));
    t->pixelClock = static_cast<uint32_t>(VESAGetScaled(section, "PIXELCLOCK", "0.0"));
    t->horFrequency = static_cast<uint32_t>(VESAGetScaled(section, "HORFREQUENCY", "0.0"));
    t->verFrequency = static_cast<uint32_t>(VESAGetScaled(section, "VERFREQUENCY", "0.0"));
    t->horTotalTime = static_cast<uint32_t>(VESAGetScaled(section, "HORTOTALTIME", "0.0"));
    t->verTotalTime = static_cast<uint32_t>(VESAGetScaled(section, "VERTOTALTIME", "0.0"));
    struct Time {
        const char *key;
        uint16_t VDIFTiming::*field;
    };
    static constexpr Time kTimes[] = {
        {"HORADDRTIME", &VDIFTiming::horAddrTime},     {"HORBLANKSTART", &VDIFTiming::horBlankStart},
        {"HORBLANKTIME", &VDIFTiming::horBlankTime},   {"HORSYNCSTART", &VDIFTiming::horSyncStart},
        {"HORSYNCTIME", &VDIFTiming::horSyncTime},     {"VERADDRTIME", &VDIFTiming::verAddrTime},
        {"VERBLANKSTART", &VDIFTiming::verBlankStart}, {"VERBLANKTIME", &VDIFTiming::verBlankTime},
        {"VERSYNCSTART", &VDIFTiming::verSyncStart},   {"VERSYNCTIME", &VDIFTiming::verSyncTime},
    };
    for (const Time &time : kTimes)
        t->*time.field = static_cast<uint16_t>(VESAGetScaled(section, time.key, "0.0"));
}

const VDIFTiming *_VDIFGetEstablishedTiming(const char *name)
{
    if (!timingsLoaded)
        loadEstablishedTimings();
    for (int i = 0; i < ntimings; ++i)
        if (xcfg::ascii::sameFolded(timings[i].name, name))
            return &timings[i].timing;
    return nullptr;
}

void vdifReleaseEstablishedTimings() { releaseTimings(); }

VDIFHeader *VDIFQuery(const char *path) noexcept
{
    if (!path)
        return nullptr;
    // Read once, bounded, from a regular file only; a text description is
    // read again by the reader, under the same rule.
    xcfg::file::Status status;
    size_t size = 0;
    const int fd = xcfg::file::open(path, xcfg::file::Kind::Description, status, &size);
    if (fd < 0)
        return nullptr;
    char id[4];
    const bool binary = xcfg::file::readAll(fd, id, sizeof id, status) == sizeof id &&
                        std::memcmp(id, "VDIF", 4) == 0;
    if (!binary) {
        ::close(fd);
        return vdifConvertText(path);
    }
    auto *bytes = static_cast<uint8_t *>(Xalloc(size));
    long long got = -1;
    if (bytes) {
        std::memcpy(bytes, id, sizeof id);
        const long long rest = xcfg::file::readAll(fd, bytes + sizeof id, size - sizeof id, status);
        got = rest < 0 ? -1 : rest + static_cast<long long>(sizeof id);
    }
    ::close(fd);
    if (got < 0) {
        Xfree(bytes);
        return nullptr;
    }
    return loadBinary(bytes, static_cast<size_t>(got));
}
