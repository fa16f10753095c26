// lumenix vdif: tools for monitor description authors. "dump" prints the
// image a description (text or binary) loads to, with every time also in
// pixels and lines; "compile" writes that image as a binary VDIF file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "../config/Xcfg_words.h"
#include "commands.h"
#include "config_api.h"
#include "services.h"

// Binary VDIF files are little-endian and the image is written as it is.
static_assert(std::endian::native == std::endian::little,
              "VDIF images are written as they are and are little-endian");

namespace lumenix {
namespace {

// A value held in thousandths, as written in a description: 25175 is 25.175.
std::string thousandths(uint32_t value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%03u", value / 1000, value % 1000);
    return buf;
}

// Reads an image by offset, refusing anything beyond its length: an image
// from the module is well formed, but the tool does not rely on it.
class ImageView {
public:
    explicit ImageView(const VDIFHeader *image)
        : base_(reinterpret_cast<const uint8_t *>(image)), size_(image->fileLength)
    {
    }
    template <class T> const T *block(uint64_t offset) const
    {
        if (offset % alignof(T) != 0 || offset + sizeof(T) > size_)
            return nullptr;
        return reinterpret_cast<const T *>(base_ + offset);
    }
    std::string string(uint32_t offset) const
    {
        const VDIFHeader *h = header();
        uint64_t at = uint64_t(h->offsetStringTable) + offset;
        if (at >= size_ || !std::memchr(base_ + at, 0, size_ - at))
            return "(outside the string table)";
        return std::string("\"") + reinterpret_cast<const char *>(base_ + at) + "\"";
    }
    const VDIFHeader *header() const { return reinterpret_cast<const VDIFHeader *>(base_); }
    uint64_t size() const { return size_; }

private:
    const uint8_t *base_;
    uint64_t size_;
};

// A time in ns as pixels of clock kHz, or in microseconds as lines of a line
// period in ns: rounded, as the mode computation converts them.
std::string pixels(uint32_t ns, uint32_t clock)
{
    if (clock == 0)
        return "? pixels";
    long double period = 1000000.0L / clock;
    return std::to_string(static_cast<long long>(ns / period + 0.5L)) + " pixels";
}

std::string lines(uint32_t us, uint32_t lineNs)
{
    if (lineNs == 0)
        return "? lines";
    long double period = lineNs / 1000.0L;
    return std::to_string(static_cast<long long>(us / period + 0.5L)) + " lines";
}

void printHeader(const ImageView &view, const char *path)
{
    const VDIFHeader *h = view.header();
    bool binary = std::memcmp(h->vdifId, "VDIF", 4) == 0;
    std::printf("%s: %s, %u bytes\n", path,
                binary ? "binary VDIF file" : "text description (converted image)", h->fileLength);
    std::printf("header\n");
    if (binary)
        std::printf("  %-22s 0x%08x\n", "checksum", h->checksum);
    if (h->vdifVersion == 65535 && h->vdifRevision == 65535)
        std::printf("  %-22s none (65535.65535)\n", "VDIF version");
    else
        std::printf("  %-22s %u.%u\n", "VDIF version", h->vdifVersion, h->vdifRevision);
    std::printf("  %-22s %u/%u/%u\n", "date", h->date[0], h->date[1], h->date[2]);
    std::printf("  %-22s %u/%u/%u\n", "date manufactured", h->dateManufactured[0],
                h->dateManufactured[1], h->dateManufactured[2]);
    struct Str {
        const char *label;
        uint32_t offset;
    };
    for (const Str &s : {Str{"file revision", h->fileRevision}, Str{"manufacturer", h->manufacturer},
                         Str{"model number", h->modelNumber}, Str{"min VDIF index", h->minVdifIndex},
                         Str{"version", h->version}, Str{"serial number", h->serialNumber}})
        std::printf("  %-22s %s\n", s.label, view.string(s.offset).c_str());
    bool colour = h->monitorType != 0;
    std::printf("  %-22s %u (%s)\n", "monitor type", h->monitorType,
                colour ? "colour" : "monochrome");
    std::printf("  %-22s %u\n", "CRT size", h->crtSize);
    if (colour) {
        std::printf("  %-22s %u %u %u\n", "border red green blue", h->borderRed, h->borderGreen,
                    h->borderBlue);
        std::printf("  %-22s %s %s %s\n", "phosphor decay r g b",
                    thousandths(h->redPhosphorDecay).c_str(),
                    thousandths(h->greenPhosphorDecay).c_str(),
                    thousandths(h->bluePhosphorDecay).c_str());
    } else {
        std::printf("  %-22s %u\n", "border", h->borderRed);
        std::printf("  %-22s %s %s %s\n", "phosphor decay 1 2 3",
                    thousandths(h->redPhosphorDecay).c_str(),
                    thousandths(h->greenPhosphorDecay).c_str(),
                    thousandths(h->bluePhosphorDecay).c_str());
    }
    std::printf("  %-22s x %s y %s Y %s\n", "white point", thousandths(h->whitePointX).c_str(),
                thousandths(h->whitePointY).c_str(), thousandths(h->whitePointCapY).c_str());
    std::printf("  %-22s %s (%s, %s)  %s (%s, %s)  %s (%s, %s)\n", "chromaticity",
                colour ? "red" : "1", thousandths(h->redChromaticityX).c_str(),
                thousandths(h->redChromaticityY).c_str(), colour ? "green" : "2",
                thousandths(h->greenChromaticityX).c_str(),
                thousandths(h->greenChromaticityY).c_str(), colour ? "blue" : "3",
                thousandths(h->blueChromaticityX).c_str(),
                thousandths(h->blueChromaticityY).c_str());
    if (colour)
        std::printf("  %-22s %s %s %s\n", "gamma red green blue", thousandths(h->redGamma).c_str(),
                    thousandths(h->greenGamma).c_str(), thousandths(h->blueGamma).c_str());
    else
        std::printf("  %-22s %s\n", "gamma", thousandths(h->redGamma).c_str());
    std::printf("  %-22s %u at offset %u\n", "operational limits", h->numberOperationalLimits,
                h->offsetOperationalLimits);
    std::printf("  %-22s %u at offset %u\n", "options", h->numberOptions, h->offsetOptions);
    std::printf("  %-22s offset %u\n", "string table", h->offsetStringTable);
}

// The six times of one direction of a timing (total, visible, blank start,
// blank, sync start, sync), each also in the counts it stands for.
template <class Counts>
void printTimes(const uint32_t (&times)[6], Counts counts)
{
    static constexpr const char *kLabels[] = {"total", "visible",    "blank start",
                                              "blank", "sync start", "sync"};
    for (int i = 0; i < 6; ++i)
        std::printf("      %-12s %10s = %s\n", kLabels[i], thousandths(times[i]).c_str(),
                    counts(times[i]).c_str());
}

void printTiming(const ImageView &view, const VDIFTiming *t, uint64_t offset, unsigned index)
{
    std::printf("  timing %u at offset %llu: %s\n", index, static_cast<unsigned long long>(offset),
                view.string(t->preadjustedTimingName).c_str());
    std::printf("    %ux%u %s, sync %s/%s, aspect %u:%u, character width %u, image %ux%u mm\n",
                t->horPixel, t->verPixel, xcfg::wordFor(xcfg::kScanTypes, t->scanType),
                xcfg::wordFor(xcfg::kPolarities, t->horSyncPolarity),
                xcfg::wordFor(xcfg::kPolarities, t->verSyncPolarity),
                t->pixelWidthRatio, t->pixelHeightRatio, t->characterWidth, t->horAddrLength,
                t->verAddrHeight);
    std::printf("    pixel clock %s MHz, horizontal %s kHz, vertical %s Hz\n",
                thousandths(t->pixelClock).c_str(), thousandths(t->horFrequency).c_str(),
                thousandths(t->verFrequency).c_str());
    std::printf("    horizontal (us):\n");
    printTimes({t->horTotalTime, t->horAddrTime, t->horBlankStart, t->horBlankTime,
                t->horSyncStart, t->horSyncTime},
               [t](uint32_t ns) { return pixels(ns, t->pixelClock); });
    std::printf("    vertical (ms)%s:\n", t->scanType == 1 ? ", per field" : "");
    printTimes({t->verTotalTime, t->verAddrTime, t->verBlankStart, t->verBlankTime,
                t->verSyncStart, t->verSyncTime},
               [t](uint32_t us) { return lines(us, t->horTotalTime); });
}

bool printLimits(const ImageView &view)
{
    const VDIFHeader *h = view.header();
    uint64_t at = h->offsetOperationalLimits;
    for (uint32_t i = 0; i < h->numberOperationalLimits; ++i) {
        const VDIFLimits *l = view.block<VDIFLimits>(at);
        if (!l || l->sectionLength < sizeof(VDIFLimits)) {
            std::printf("limits block %u: outside the image\n", i + 1);
            return false;
        }
        std::printf("limits %u at offset %llu\n", i + 1, static_cast<unsigned long long>(at));
        std::printf("  %-22s %ux%u pixels, image %ux%u mm\n", "largest", l->maxHorPixel,
                    l->maxVerPixel, l->maxHorAddrLength, l->maxVerAddrHeight);
        std::printf("  %-22s video %s, sync %s, %s\n", "signal",
                    xcfg::wordFor(xcfg::kVideoTypes, l->videoType),
                    xcfg::wordFor(xcfg::kVideoTypes, l->syncType),
                    xcfg::wordFor(xcfg::kSyncConfigurations, l->syncConfiguration));
        std::printf("  %-22s %u ohm; white %s V, black %s V, blank %s V, sync %s V\n",
                    "termination, levels", l->terminationResistance,
                    thousandths(l->whiteLevel).c_str(), thousandths(l->blackLevel).c_str(),
                    thousandths(l->blankLevel).c_str(), thousandths(l->syncLevel).c_str());
        std::printf("  %-22s %s MHz\n", "max pixel clock", thousandths(l->maxPixelClock).c_str());
        std::printf("  %-22s %s - %s kHz\n", "horizontal frequency",
                    thousandths(l->minHorFrequency).c_str(),
                    thousandths(l->maxHorFrequency).c_str());
        std::printf("  %-22s %s - %s Hz\n", "vertical frequency",
                    thousandths(l->minVerFrequency).c_str(),
                    thousandths(l->maxVerFrequency).c_str());
        std::printf("  %-22s horizontal %s us, vertical %s ms\n", "min retrace",
                    thousandths(l->minHorRetrace).c_str(), thousandths(l->minVerRetrace).c_str());
        std::printf("  %-22s %u\n", "timings", l->numberPreadjustedTimings);
        uint64_t t = at + l->sectionLength;
        for (uint32_t j = 0; j < l->numberPreadjustedTimings; ++j) {
            const VDIFTiming *timing = view.block<VDIFTiming>(t);
            if (!timing || timing->sectionLength < sizeof(VDIFTiming)) {
                std::printf("  timing %u: outside the image\n", j + 1);
                return false;
            }
            printTiming(view, timing, t, j + 1);
            t += timing->sectionLength;
        }
        at += l->offsetNextLimits;
    }
    return true;
}

bool printGamma(const ImageView &view)
{
    const VDIFHeader *h = view.header();
    uint64_t at = h->offsetOptions;
    for (uint32_t i = 0; i < h->numberOptions; ++i) {
        const VDIFGamma *g = view.block<VDIFGamma>(at);
        if (!g || g->sectionLength < sizeof(VDIFGamma) || at + g->sectionLength > view.size()) {
            std::printf("option block %u: outside the image\n", i + 1);
            return false;
        }
        if (g->sectionTag != VDIF_TAG_GAMMA) {
            std::printf("option %u at offset %llu: tag %u, %u bytes\n", i + 1,
                        static_cast<unsigned long long>(at), g->sectionTag, g->sectionLength);
        } else {
            size_t n = (g->sectionLength - sizeof(VDIFGamma)) / 2;
            std::printf("gamma table at offset %llu: %u entries per colour, %zu values\n",
                        static_cast<unsigned long long>(at), g->gammaTableEntries, n);
            for (size_t k = 0; k < n; ++k)
                std::printf("%s%u%s", k % 16 == 0 ? "  " : " ", g->gammaTable[k],
                            k % 16 == 15 || k + 1 == n ? "\n" : "");
        }
        at += g->sectionLength;
    }
    return true;
}

int dump(const ConfigApi &api, const char *path)
{
    VDIFHeader *image = api.vdifQuery(path);
    if (!image) {
        std::fprintf(stderr, "lumenix vdif: %s: not a usable monitor description\n", path);
        return 1;
    }
    ImageView view(image);
    printHeader(view, path);
    bool ok = printLimits(view) && printGamma(view);
    Xfree(image);
    return ok ? 0 : 1;
}

int compile(const ConfigApi &api, const char *in, const char *out)
{
    VDIFHeader *image = api.vdifQuery(in);
    if (!image) {
        std::fprintf(stderr, "lumenix vdif: %s: not a usable monitor description\n", in);
        return 1;
    }
    std::memcpy(image->vdifId, "VDIF", 4);
    const auto *bytes = reinterpret_cast<const uint8_t *>(image);
    uint32_t sum = 0;
    for (uint32_t i = 12; i < image->fileLength; ++i)
        sum += bytes[i];
    image->checksum = sum;
    // Written beside the target and renamed over it, so a failed write
    // leaves neither a broken file nor a lost earlier one.
    std::string temp = std::string(out) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    std::FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    bool ok = file && std::fwrite(image, 1, image->fileLength, file) == image->fileLength;
    if (file)
        ok = std::fclose(file) == 0 && ok;
    else if (fd >= 0)
        close(fd);
    if (ok)
        ok = fchmodat(AT_FDCWD, temp.c_str(), 0644, 0) == 0 && std::rename(temp.c_str(), out) == 0;
    int status = 0;
    if (!ok) {
        std::fprintf(stderr, "lumenix vdif: cannot write %s: %s\n", out, std::strerror(errno));
        if (fd >= 0)
            unlink(temp.c_str());
        status = 1;
    }
    Xfree(image);
    return status;
}

} // namespace

int cmdVdif(const Options &, const Args &args)
{
    std::string_view sub = args.empty() ? "" : args[0];
    if (!((sub == "dump" && args.size() == 2) || (sub == "compile" && args.size() == 3))) {
        std::fprintf(stderr, "usage: lumenix vdif dump FILE\n"
                             "       lumenix vdif compile IN.vda OUT.vdb\n");
        return 2;
    }
    ConfigApi api;
    if (!api.load())
        return 1;
    return sub == "dump" ? dump(api, args[1]) : compile(api, args[1], args[2]);
}

} // namespace lumenix
