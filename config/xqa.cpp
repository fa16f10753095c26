// Board descriptions (.xqa): one [ADAPTER_INFO] section with the board's
// facts and clocks, and one [VISUAL] section per pixel format.
#include "xqa.h"

#include <cstring>

#include "../host/host.h"
#include "config_private.h"
#include "Xcfg_words.h"
#include "vesa.h"
#include "xcfg_pair.h"

namespace {

// The copy belongs to the board: xqaFreeBoard releases it with Xfree, long after XQAQuery has let
// go of the contexts it was read from. A default is copied too, so a board without MODULE owns its
// own "vga.ddx" and never points at a literal.
char *copyString(VESAContext *section, const char *key, const char *def)
{
    return xcfgStrdup(VESAGetString(section, key, def));
}

int windowAttributes(VESAContext *adapter, const char *key)
{
    return xcfg::getWord(adapter, key, "UNUSED", xcfg::kWindowAttributes);
}

// Any word whose value in the table is not 0 counts as support.
bool supported(VESAContext *adapter, const char *key, const char *def)
{
    return xcfg::getWord(adapter, key, def, xcfg::kSupported) != 0;
}

// Clock information: a programmable range when MAXPCLK is given, else the
// [PCLK_TABLE] list, read after all the adapter's keys. An empty or refused
// list means no clock information, like a board without a list: a
// programmable range needs both bounds.
void readClocks(XQABoard *board, VESAContext *adapter, int minClock, int maxClock)
{
    // Set before anything can return early. The record arrives zeroed, and 0 here would announce a
    // programmable range with no bounds behind it.
    board->numClocks = -1;
    board->clocks = nullptr;
    // MAXPCLK alone decides: with it, a missing MINPCLK gives a range from 0 and the table is not
    // looked at; without it, MINPCLK goes unused.
    if (maxClock != 0) {
        board->clocks = static_cast<int32_t *>(Xalloc(2 * sizeof(int32_t)));
        if (board->clocks) {
            board->clocks[0] = minClock;
            board->clocks[1] = maxClock;
            // 0 marks the range, although the array holds two entries. It is set only once they
            // exist; when the allocation fails, the board keeps -1.
            board->numClocks = 0;
        }
        return;
    }
    VESAContextPtr table(VESASection(adapter, nullptr, "[PCLK_TABLE]"));
    if (!table)
        return;
    // The count is known only after reading, so the array starts at full size and is trimmed
    // below.
    auto *clocks = static_cast<int32_t *>(Xalloc(VESA_LIST_SLOTS * sizeof(int32_t)));
    if (!clocks)
        return;
    int n = VESAGetScaledArray(table.get(), clocks, 4, VESA_LIST_SLOTS - 1);
    // A count of 0 must not reach the board, where it would mean a programmable range.
    if (n <= 0) {
        Xfree(clocks);
        return;
    }
    // When shrinking fails the old block is still valid, so it is kept at its larger size.
    void *shrunk = Xrealloc(clocks, n * sizeof(int32_t));
    board->clocks = static_cast<int32_t *>(shrunk ? shrunk : clocks);
    board->numClocks = n;
}

// A nested list of width x height words. Returns the number of entries
// (-1 when the reader refused the list) and the pairs; words that are not of
// that shape leave the numbers that could not be read at 0.
int readSizes(VESAContext *visual, const char *name, XQASize **sizes)
{
    *sizes = nullptr;
    VESAStringList list(visual, name);
    int n = list.count;
    if (n > 0) {
        *sizes = static_cast<XQASize *>(Xcalloc(n * sizeof(XQASize)));
        // Without an array the count drops to 0, so a positive count always has entries behind it.
        if (!*sizes)
            n = 0;
        for (int i = 0; i < n; ++i) {
            // The low 16 bits of each number, as "%hd%*[xX]%hd" stores them.
            long width = 0, height = 0;
            // "640x480" gives 640 and 480, "640" gives 640 and 0, and a width of 70000 is stored
            // as 4464.
            xcfg::readPair(list.words[i], &width, &height);
            (*sizes)[i].width = static_cast<int16_t>(width);
            (*sizes)[i].height = static_cast<int16_t>(height);
        }
    }
    return n;
}

// Expects a zeroed record, since reserved is not written here. The two size arrays become the
// board's to release.
void readVisual(XQAVisual *v, VESAContext *section)
{
    v->bitsPerPixel = static_cast<uint8_t>(VESAGetInt(section, "BITSPERPIXEL", "0"));
    v->memoryModel =
        static_cast<uint8_t>(xcfg::getWord(section, "MEMORYMODEL", "PLANAR", xcfg::kMemoryModels));
    v->colorModel =
        static_cast<uint8_t>(xcfg::getWord(section, "COLORMODEL", "INDEXED", xcfg::kColorModels));
    v->bitsRgb = static_cast<uint8_t>(VESAGetInt(section, "BITSRGB", "0"));
    v->redSize = static_cast<uint8_t>(VESAGetInt(section, "REDSIZE", "0"));
    v->redPosition = static_cast<uint8_t>(VESAGetInt(section, "REDPOSITION", "0"));
    v->greenSize = static_cast<uint8_t>(VESAGetInt(section, "GREENSIZE", "0"));
    v->greenPosition = static_cast<uint8_t>(VESAGetInt(section, "GREENPOSITION", "0"));
    v->blueSize = static_cast<uint8_t>(VESAGetInt(section, "BLUESIZE", "0"));
    v->bluePosition = static_cast<uint8_t>(VESAGetInt(section, "BLUEPOSITION", "0"));
    v->blackPixel = static_cast<uint32_t>(VESAGetInt(section, "BLACKPIXEL", "0"));
    v->whitePixel = static_cast<uint32_t>(VESAGetInt(section, "WHITEPIXEL", "0"));
    v->numberOfColors = static_cast<uint32_t>(VESAGetInt(section, "NUMBEROFCOLORS", "0"));
    v->maxPixelClock = VESAGetScaled(section, "MAXPIXELCLOCK", "1000.0000");
    v->numResolutions = readSizes(section, "[RESOLUTIONS]", &v->resolutions);
    v->numDesktops = readSizes(section, "[DESKTOPS]", &v->desktops);
}

} // namespace

// Once the record is allocated, no later failure discards it: a list or visual that finds no
// memory is left out and the board is still returned.
XQABoard *XQAQuery(const char *path) noexcept
{
    VESAContextPtr root(VESAOpen(path));
    if (!root)
        return nullptr;
    // Declared after root, so it is released before it on every return.
    VESAContextPtr adapter(VESASection(root.get(), nullptr, "[ADAPTER_INFO]"));
    if (!adapter) {
        vesaFileErrorF(root->file->name, "missing/invalid %s section\n", "[ADAPTER_INFO]");
        return nullptr;
    }
    // The zeroes matter: flags is only added to, and the visuals array grows from a null pointer
    // and a count of 0.
    auto *board = static_cast<XQABoard *>(Xcalloc(sizeof(XQABoard)));
    if (!board)
        return nullptr;

    VESAContext *a = adapter.get();
    board->module = copyString(a, "MODULE", "vga.ddx");
    board->vendor = copyString(a, "VENDOR", "");
    board->board = copyString(a, "BOARD", "");
    board->graphicsChip = copyString(a, "GRAPHICSCHIP", "");
    board->ramdac = copyString(a, "RAMDAC", "");
    board->clockChip = copyString(a, "CLOCK", "");
    board->videoMemory = VESAGetInt(a, "VIDEOMEMORY", "256");
    board->winAAttributes = windowAttributes(a, "WINAATTRIBUTES");
    board->winBAttributes = windowAttributes(a, "WINBATTRIBUTES");
    board->winGranularity = VESAGetInt(a, "WINGRANULARITY", "0");
    board->winSize = VESAGetInt(a, "WINSIZE", "0");
    board->winABase = VESAGetInt(a, "WINABASE", "0");
    board->winBBase = VESAGetInt(a, "WINBBASE", "0");
    board->physBase = VESAGetInt(a, "PHYSBASE", "0");
    board->memoryClock = VESAGetScaled(a, "MEMORYCLOCK", "0");
    const int minClock = VESAGetScaled(a, "MINPCLK", "0");
    const int maxClock = VESAGetScaled(a, "MAXPCLK", "0");
    board->maxHorTotal = VESAGetInt(a, "MAXHORTOTAL", "65535");
    board->maxVerTotal = VESAGetInt(a, "MAXVERTOTAL", "65535");
    struct Signal {
        const char *key;
        const char *def;
        uint8_t flag;
    };
    // A board that names none of these keys supports interlacing alone, so its flags are 0x01.
    static constexpr Signal kSignals[] = {{"INTERLACED", "SUPPORTED", XQA_INTERLACED},
                                          {"SYNCONGREEN", "UNSUPPORTED", XQA_SYNCONGREEN},
                                          {"COMPOSITESYNC", "UNSUPPORTED", XQA_COMPOSITESYNC}};
    for (const Signal &signal : kSignals)
        if (supported(a, signal.key, signal.def))
            board->flags |= signal.flag;
    readClocks(board, a, minClock, maxClock);

    for (VESAContext *v = VESASection(root.get(), nullptr, "[VISUAL]"); v;
         v = VESASection(v, &v, nullptr)) {
        // The array may move each time it grows, so a pointer to a visual holds for one pass only.
        // The result goes to grown first, which keeps the visuals read so far reachable on
        // failure.
        void *grown = Xrealloc(board->visuals, (board->numVisuals + 1) * sizeof(XQAVisual));
        if (!grown) {
            // Leaving early skips the step that would move on from this section, so it is
            // destroyed here.
            VESADestroy(v);
            break;
        }
        board->visuals = static_cast<XQAVisual *>(grown);
        XQAVisual *visual = &board->visuals[board->numVisuals++];
        // The grown part of the array has undefined contents.
        std::memset(visual, 0, sizeof *visual);
        readVisual(visual, v);
    }
    return board;
}
