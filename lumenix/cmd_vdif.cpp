// lumenix vdif: tools for monitor description authors. "dump" prints the
// image a description (text or binary) loads to, with every time also in
// pixels and lines; "compile" writes that image as a binary VDIF file;
// "from-edid" writes the text description of a monitor from its EDID.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <set>
#include <string_view>
#include <vector>

#include "../config/Xcfg_words.h"
#include "../config/vdif_walk.h"
#include "commands.h"
#include "config_api.h"
#include "edid.h"
#include "edid_import.h"
#include "input.h"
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
    // The remainder is padded to three digits, because it is a count of thousandths: 31005 gives
    // 31.005, where an unpadded remainder would give 31.5. The largest value, 4294967.295, fits
    // the buffer easily.
    std::snprintf(buf, sizeof buf, "%u.%03u", value / 1000, value % 1000);
    return buf;
}

// A string of the image's string table, quoted, or a note where there is
// none.
std::string quoted(const vdif::Walk &image, uint32_t offset)
{
    // A null here means that the offset leads to no string, so it must be tested before it is
    // joined to the quotes.
    const char *s = image.string(offset);
    return s ? std::string("\"") + s + "\"" : std::string("(outside the string table)");
}

// A time in ns as pixels of clock kHz, or in microseconds as lines of a line
// period in ns: rounded, as the mode computation converts them.
std::string pixels(uint32_t ns, uint32_t clock)
{
    // A description may leave the clock at 0; the note avoids a division by zero.
    if (clock == 0)
        return "? pixels";
    // One pixel lasts 1000000 / kHz ns. At 25175 kHz that is about 39.722 ns, so 31778 ns is
    // 800.01 pixels; adding 0.5 and cutting off the fraction gives 800.
    long double period = 1000000.0L / clock;
    return std::to_string(static_cast<long long>(ns / period + 0.5L)) + " pixels";
}

std::string lines(uint32_t us, uint32_t lineNs)
{
    if (lineNs == 0)
        return "? lines";
    // The line period is brought from ns to us to match the time. With 31778 ns a line lasts
    // 31.778 us, so 16683 us is 524.99 lines, which rounds to 525.
    long double period = lineNs / 1000.0L;
    return std::to_string(static_cast<long long>(us / period + 0.5L)) + " lines";
}

// Prints the header fields as they are stored, with the counts and offsets of the sections
// unchecked; following the sections is left to printLimits and printGamma.
void printHeader(const vdif::Walk &image, const char *path)
{
    const VDIFHeader *h = &image.header();
    // The four id bytes tell the two sources apart: a binary file carries them, an image converted
    // from text does not until compile puts them in. They have no terminating null, hence memcmp
    // with a length.
    bool binary = std::memcmp(h->vdifId, "VDIF", 4) == 0;
    std::printf("%s: %s, %u bytes\n", path,
                binary ? "binary VDIF file" : "text description (converted image)", h->fileLength);
    std::printf("header\n");
    if (binary)
        std::printf("  %-22s 0x%08x\n", "checksum", h->checksum);
    // Both numbers at the 16-bit maximum mean that no version was given, so the pair is not shown
    // as a real version only.
    if (h->vdifVersion == 65535 && h->vdifRevision == 65535)
        std::printf("  %-22s none (65535.65535)\n", "VDIF version");
    else
        std::printf("  %-22s %u.%u\n", "VDIF version", h->vdifVersion, h->vdifRevision);
    std::printf("  %-22s %u/%u/%u\n", "date", h->date[0], h->date[1], h->date[2]);
    std::printf("  %-22s %u/%u/%u\n", "date manufactured", h->dateManufactured[0],
                h->dateManufactured[1], h->dateManufactured[2]);
    // Pairs a label with an offset into the string table, so that all six strings pass through
    // quoted and a bad offset shows as a note.
    struct Str {
        const char *label;
        uint32_t offset;
    };
    for (const Str &s : {Str{"file revision", h->fileRevision}, Str{"manufacturer", h->manufacturer},
                         Str{"model number", h->modelNumber}, Str{"min VDIF index", h->minVdifIndex},
                         Str{"version", h->version}, Str{"serial number", h->serialNumber}})
        std::printf("  %-22s %s\n", s.label, quoted(image, s.offset).c_str());
    // Any type but 0 counts as colour. The flag also picks the labels further down, where one set
    // of fields serves both kinds of monitor.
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
        // A monochrome monitor keeps its single border value in the red field, and its single
        // gamma likewise. The three phosphor fields are all in use, but are numbered rather than
        // named by colour.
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
    // Only the index joins a label to its time, so this order and the order in which printTiming
    // lists the six times must change together.
    static constexpr const char *kLabels[] = {"total", "visible",    "blank start",
                                              "blank", "sync start", "sync"};
    // The stored unit is a thousandth of the one in the heading, so the same value is printed in
    // us or ms by thousandths and passed unscaled to counts, which expects ns or us.
    for (int i = 0; i < 6; ++i)
        std::printf("      %-12s %10s = %s\n", kLabels[i], thousandths(times[i]).c_str(),
                    counts(times[i]).c_str());
}

// The number and the offset come from the walk, not from t, so this must run while the walk still
// stands at this timing, before the next call of nextTiming.
void printTiming(const vdif::Walk &image, const VDIFTiming *t)
{
    std::printf("  timing %u at offset %llu: %s\n", image.timingNumber(),
                static_cast<unsigned long long>(image.offset()),
                quoted(image, t->preadjustedTimingName).c_str());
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
    // Horizontal times are held in ns and the clock in kHz, the units pixels works with.
    printTimes({t->horTotalTime, t->horAddrTime, t->horBlankStart, t->horBlankTime,
                t->horSyncStart, t->horSyncTime},
               [t](uint32_t ns) { return pixels(ns, t->pixelClock); });
    std::printf("    vertical (ms)%s:\n", t->scanType == 1 ? ", per field" : "");
    // Vertical times are held in us and are counted in lines of the horizontal total, which is in
    // ns. A horizontal total of 0 makes each count "? lines".
    printTimes({t->verTotalTime, t->verAddrTime, t->verBlankStart, t->verBlankTime,
                t->verSyncStart, t->verSyncTime},
               [t](uint32_t us) { return lines(us, t->horTotalTime); });
}

// Moves the walk through the limits sections and prints each with its timings. A false from
// nextLimits just ends the loop; dump asks the walk afterwards whether a fault was the reason.
void printLimits(vdif::Walk &image)
{
    for (VDIFLimits limits; image.nextLimits(limits);) {
        const VDIFLimits *l = &limits;
        std::printf("limits %u at offset %llu\n", image.limitsNumber(),
                    static_cast<unsigned long long>(image.offset()));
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
        // The timings belong to the limits section just read and are taken from the same walk, so
        // they are used up before the outer loop asks for the next section.
        for (VDIFTiming timing; image.nextTiming(timing);)
            printTiming(image, &timing);
    }
}

void printGamma(vdif::Walk &image)
{
    for (vdif::Option option; image.nextOption(option);) {
        const unsigned long long at = image.offset();
        // Only gamma tables have their contents printed; any other option is listed by tag and
        // length and passed over.
        if (option.sectionTag != VDIF_TAG_GAMMA) {
            std::printf("option %u at offset %llu: tag %u, %u bytes\n", image.optionNumber(), at,
                        option.sectionTag, option.sectionLength);
            continue;
        }
        const uint32_t n = option.gammaValues;
        std::printf("gamma table at offset %llu: %u entries per colour, %u values\n", at,
                    option.gammaTableEntries, n);
        // Sixteen values to a row: k = 0, 16, 32 start one with the indent, k = 15, 31 end one.
        // The last value also ends its row, so 20 values give rows of 16 and 4, and 16 values give
        // one row without an empty line after it.
        for (uint32_t k = 0; k < n; ++k)
            std::printf("%s%u%s", k % 16 == 0 ? "  " : " ", image.gammaValue(k),
                        k % 16 == 15 || k + 1 == n ? "\n" : "");
    }
}

// Why a binary file was refused: the walk's first fault, or nothing when the
// file cannot be read again.
std::string refusal(const std::string &path)
{
    // Empty text means that there is no reason to give: the file could not be read, or it is not a
    // binary one. dump then falls back to its general message.
    std::string bytes, error;
    if (!readInput(path, xcfg::file::Kind::Description, &bytes, &error))
        return {};
    // The length is tested first, so that the comparison stays inside the bytes read.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "VDIF", 4) != 0)
        return {};
    return vdif::checkFile(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()).text;
}

// How a FILE operand is named in output: "-" is standard input.
std::string shownName(std::string_view operand)
{
    return operand == "-" ? std::string("standard input") : printable(operand);
}

// Prints to standard output and returns the exit status. Messages name the operand as the user
// gave it, not the path it was resolved to.
int dump(const ConfigApi &api, const char *operand)
{
    const std::string path = descriptionInput("vdif", operand, "monitors");
    if (path.empty())
        return 1;
    VDIFHeader *image = api.vdifQuery(path.c_str());
    if (!image) {
        // The module refuses a binary file without a word; the walk tells why.
        const std::string why = refusal(path);
        if (!why.empty())
            std::fprintf(stderr, "lumenix: vdif: %s: refused: %s\n", shownName(operand).c_str(),
                         why.c_str());
        else
            std::fprintf(stderr, "lumenix: vdif: %s: not a usable monitor description\n",
                         shownName(operand).c_str());
        return 1;
    }
    vdif::Walk walk(image);
    // The three share one walk, and printLimits and printGamma move it on, so their order matters.
    // A fault met in either is reported once, after the last.
    printHeader(walk, shownName(operand).c_str());
    printLimits(walk);
    printGamma(walk);
    // The module hands out only images without a fault; should one slip
    // through, say where the walk stopped.
    const bool ok = !walk.fault();
    if (!ok)
        std::printf("walk stopped: %s\n", walk.fault().text);
    // The image is the caller's to release. The walk was built on it, so its fault is read and
    // printed before this. A dump cut short by a fault still exits with 1, although part of it was
    // printed.
    Xfree(image);
    return ok ? 0 : 1;
}

// Works on the image in memory: it is stamped as a binary file there and then written out whole,
// fileLength bytes long.
int compile(const ConfigApi &api, const char *in, const char *out)
{
    const std::string path = descriptionInput("vdif", in, "monitors");
    if (path.empty())
        return 1;
    VDIFHeader *image = api.vdifQuery(path.c_str());
    if (!image) {
        std::fprintf(stderr, "lumenix: vdif: %s: not a usable monitor description\n",
                     shownName(in).c_str());
        return 1;
    }
    // The id goes in before the checksum is computed, because the sum is taken of the image as it
    // will stand in the file.
    std::memcpy(image->vdifId, "VDIF", 4);
    image->checksum = vdif::checksum(image, image->fileLength);
    // Written beside the target and renamed over it, so a failed write
    // leaves neither a broken file nor a lost earlier one.
    const std::string temp = writeBeside(out, image, image->fileLength);
    // An empty name means that there is no file to rename, so rename is tried only after a
    // successful write.
    bool ok = !temp.empty() && std::rename(temp.c_str(), out) == 0;
    int status = 0;
    if (!ok) {
        // The message is made before the unlink below, which could change errno and hide the real
        // reason.
        std::fprintf(stderr, "lumenix: vdif: cannot write %s: %s\n", out, std::strerror(errno));
        // With a name in temp it was the rename that failed, and the finished file beside the
        // target has to go.
        if (!temp.empty())
            unlink(temp.c_str());
        status = 1;
    }
    Xfree(image);
    return status;
}

// Decodes the EDID, turns it into text and has that text loaded once before it counts as a result.
// Without an output file the text goes to standard output, otherwise to that file.
int fromEdid(const ConfigApi &api, const Options &options, const char *operand)
{
    std::string input, text, error;
    if (!inputPath(operand, xcfg::file::Kind::Edid, &input, &error)) {
        std::fprintf(stderr, "lumenix: vdif: %s\n", printable(error).c_str());
        return 1;
    }
    if (!readInput(input, xcfg::file::Kind::Edid, &text, &error)) {
        std::fprintf(stderr, "lumenix: vdif: cannot read %s: %s\n", printable(operand).c_str(),
                     error.c_str());
        return 1;
    }
    const std::string shown = shownName(operand);
    // Points into shown, which therefore has to live until the last message.
    const char *path = shown.c_str();
    const edid::Decoded decoded =
        edid::decode(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    const edid::Monitor &monitor = decoded.monitor;
    // Warnings are shown before the refusal, since they may help to explain it.
    for (const std::string &w : monitor.warnings)
        std::fprintf(stderr, "lumenix: vdif: %s: %s\n", path, w.c_str());
    if (!decoded.ok) {
        std::fprintf(stderr, "lumenix: vdif: %s: refused: %s\n", path, decoded.error.c_str());
        return 1;
    }

    edid::DescribeOptions describe;
    describe.manufacturer = options.manufacturer;
    // A manufacturer given as an option wins; otherwise the name is looked up by the monitor's PNP
    // id, in the user's id file if there is one and else in the default one.
    if (describe.manufacturer.empty())
        describe.manufacturer = pnpName(options.pnpIds.empty() ? kPnpIds : options.pnpIds, monitor.pnpId);
    describe.model = options.model;
    // Kept in a named variable so that the set is still there when describe calls the function
    // made from it.
    const std::set<std::string> names = establishedNames(api);
    describe.knownName = knownNameIn(names);
    // From here on text holds the description; until now it held the raw EDID bytes.
    text = edid::describe(monitor, describe);

    // The description must load as it is written; it is tried in a file of
    // its own before it replaces anything.
    std::string target = options.output;
    // Without an output file a name is still needed for the trial load, in TMPDIR or, when that is
    // unset or empty, in /tmp.
    if (target.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        target = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumenix-edid.vda";
    }
    const Installed installed = installDescription(api, text, target, options.output.empty(), error);
    if (installed == Installed::CannotWrite) {
        std::fprintf(stderr, "lumenix: vdif: %s\n", error.c_str());
        return 1;
    }
    // Here the fault lies in the generated text and not in writing it, so the message names the
    // EDID and does not use error.
    if (installed == Installed::DoesNotLoad) {
        std::fprintf(stderr, "lumenix: vdif: %s: the description made from it does not load; nothing written\n",
                     path);
        return 1;
    }
    if (options.output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Output is buffered, so a full disk may show only at the flush; its result decides the
        // exit status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return 0;
}

} // namespace

int cmdVdif(const Options &options, const Args &args)
{
    // The empty word stands in when there are no arguments, so args[0] is not touched and the test
    // below ends in the usage text.
    std::string_view sub = args.empty() ? "" : args[0];
    // The counts include the subcommand itself: "dump FILE" is 2 words and "compile IN OUT" is 3.
    // The output file of from-edid arrives in options and is not counted.
    if (!((sub == "dump" && args.size() == 2) || (sub == "compile" && args.size() == 3) ||
          (sub == "from-edid" && args.size() == 2))) {
        std::fprintf(stderr, "usage: lumenix vdif dump FILE\n"
                             "       lumenix vdif compile IN.vda OUT.vdb\n"
                             "       lumenix vdif from-edid FILE [-o OUT.vda]\n");
        return 2;
    }
    // Loaded only once the usage is known to be right. All three subcommands need it, from-edid
    // for the established names and the trial load.
    ConfigApi api;
    if (!api.load())
        return 1;
    if (sub == "from-edid")
        return fromEdid(api, options, args[1]);
    // The test above let through only three words and from-edid has returned, so what is not dump
    // is compile, and args[2] exists.
    return sub == "dump" ? dump(api, args[1]) : compile(api, args[1], args[2]);
}

} // namespace lumenix
