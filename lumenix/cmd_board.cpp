// lumenix board: prints a board description as XQAQuery reads it: the
// board's facts, its clocks and every visual with its resolutions and
// virtual desktops.
#include <cstdio>
#include <string>

#include "../config/Xcfg_words.h"
#include "commands.h"
#include "config_api.h"
#include "input.h"
#include "services.h"

namespace lumenix {
namespace {

// Has the config module build a board record from the one description named on the command line,
// and prints that record to standard output. cmdBoard owns the record: it loads the module,
// resolves the argument to a path, queries, lets printBoard walk the result, and frees it only
// after the last line is printed. The helpers turn clock values and size lists into text and keep
// no pointer into the record. A wrong number of arguments exits with 2; a failed load, path or
// query exits with 1.
std::string mhz(int32_t khz)
{
    char buf[32];
    // The sign is written apart from the digits because -500 / 1000 is 0 and would lose it: -500
    // comes out as "-0.500" and 25175 as "25.175".
    long v = khz;
    std::snprintf(buf, sizeof buf, "%s%ld.%03ld", v < 0 ? "-" : "", (v < 0 ? -v : v) / 1000,
                  (v < 0 ? -v : v) % 1000);
    return buf;
}

void printSizes(const char *label, int32_t count, const XQASize *sizes)
{
    // A negative count marks a refused list and is kept apart from zero, which prints "none".
    // Without this branch the loop below would not run and the line would show a bare label.
    if (count < 0) {
        std::printf("    %-18s list refused (more than 256 entries)\n", label);
        return;
    }
    std::printf("    %-18s", label);
    if (count == 0)
        std::printf(" none");
    for (int32_t i = 0; i < count; ++i)
        std::printf(" %dx%d", sizes[i].width, sizes[i].height);
    std::printf("\n");
}

void printBoard(const XQABoard *b, const char *path)
{
    std::printf("%s\n", path);
    // Passing a null pointer to %s is undefined, so a missing string is printed as an empty pair
    // of quotes.
    auto str = [](const char *s) { return s ? s : ""; };
    std::printf("  %-20s \"%s\"\n", "module", str(b->module));
    std::printf("  %-20s \"%s\"\n", "vendor", str(b->vendor));
    std::printf("  %-20s \"%s\"\n", "board", str(b->board));
    std::printf("  %-20s \"%s\"\n", "graphics chip", str(b->graphicsChip));
    std::printf("  %-20s \"%s\"\n", "RAMDAC", str(b->ramdac));
    std::printf("  %-20s \"%s\"\n", "clock chip", str(b->clockChip));
    std::printf("  %-20s %d KiB\n", "video memory", b->videoMemory);
    std::printf("  %-20s A %s (%d), B %s (%d)\n", "windows",
                xcfg::wordFor(xcfg::kWindowAttributes, b->winAAttributes), b->winAAttributes,
                xcfg::wordFor(xcfg::kWindowAttributes, b->winBAttributes), b->winBAttributes);
    // The empty label keeps this second line of window facts in the value column under "windows".
    std::printf("  %-20s granularity %d, size %d, A base 0x%x, B base 0x%x\n", "", b->winGranularity,
                b->winSize, static_cast<unsigned>(b->winABase), static_cast<unsigned>(b->winBBase));
    std::printf("  %-20s 0x%08x\n", "frame buffer", static_cast<unsigned>(b->physBase));
    std::printf("  %-20s %s MHz\n", "memory clock", mhz(b->memoryClock).c_str());
    // The sign of numClocks selects how the clocks array is read: below zero it is not read, at
    // zero its first two entries are the ends of a range, and above zero it is the count of fixed
    // clocks. With numClocks 0 and entries 25000 and 135000 the line reads "programmable, 25.000 -
    // 135.000 MHz".
    if (b->numClocks < 0) {
        std::printf("  %-20s none given\n", "clocks");
    } else if (b->numClocks == 0) {
        std::printf("  %-20s programmable, %s - %s MHz\n", "clocks", mhz(b->clocks[0]).c_str(),
                    mhz(b->clocks[1]).c_str());
    } else {
        std::printf("  %-20s %d fixed:", "clocks", b->numClocks);
        for (int32_t i = 0; i < b->numClocks; ++i)
            std::printf(" %s", mhz(b->clocks[i]).c_str());
        std::printf(" MHz\n");
    }
    std::printf("  %-20s horizontal %d, vertical %d\n", "largest totals", b->maxHorTotal,
                b->maxVerTotal);
    std::printf("  %-20s interlaced %s, sync on green %s, composite sync %s\n", "signals",
                b->flags & XQA_INTERLACED ? "yes" : "no", b->flags & XQA_SYNCONGREEN ? "yes" : "no",
                b->flags & XQA_COMPOSITESYNC ? "yes" : "no");
    std::printf("  %-20s %d\n", "visuals", b->numVisuals);
    for (int32_t i = 0; i < b->numVisuals; ++i) {
        const XQAVisual &v = b->visuals[i];
        std::printf("  visual %d: %u colours, %u bits per pixel, %s, %s\n", i + 1, v.numberOfColors,
                    v.bitsPerPixel, xcfg::wordFor(xcfg::kMemoryModels, v.memoryModel),
                    xcfg::wordFor(xcfg::kColorModels, v.colorModel));
        std::printf("    %-18s %u bits per colour\n", "DAC", v.bitsRgb);
        // One size other than zero is enough to print all three fields. Each is written as
        // size@position, so a red size of 8 at position 16 shows as "red 8@16".
        if (v.redSize || v.greenSize || v.blueSize)
            std::printf("    %-18s red %u@%u, green %u@%u, blue %u@%u\n", "colour fields", v.redSize,
                        v.redPosition, v.greenSize, v.greenPosition, v.blueSize, v.bluePosition);
        std::printf("    %-18s black %u, white %u\n", "pixels", v.blackPixel, v.whitePixel);
        std::printf("    %-18s %s MHz\n", "max pixel clock", mhz(v.maxPixelClock).c_str());
        printSizes("resolutions", v.numResolutions, v.resolutions);
        printSizes("desktops", v.numDesktops, v.desktops);
    }
}

} // namespace

int cmdBoard(const Options &, const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: lumenix board FILE\n");
        return 2;
    }
    ConfigApi api;
    if (!api.load())
        return 1;
    const std::string path = descriptionInput("board", args[0], "boards");
    if (path.empty())
        return 1;
    // This text is for messages and the heading only; the query below gets the resolved path.
    const std::string shown =
        std::string_view(args[0]) == "-" ? std::string("standard input") : printable(args[0]);
    // The counter is read before the query, so errors counted earlier do not change this command's
    // exit status.
    int before = *api.vesaErrors;
    XQABoard *board = api.xqaQuery(path.c_str());
    if (!board) {
        std::fprintf(stderr, "lumenix: board: %s: cannot read a board description\n",
                     shown.c_str());
        return 1;
    }
    printBoard(board, shown.c_str());
    xqaFreeBoard(board);
    // The reader's messages are in the log; any of them makes this a failure.
    return *api.vesaErrors != before ? 1 : 0;
}

} // namespace lumenix
