// Whether a monitor has a timing that a board and visual can drive: the
// walk over the monitor image and the check of each timing, in one place.
#include <cstddef>
#include <cstring>

#include "setup/svideo.h"

namespace {

// Copies the block at offset out of an image of size bytes; false when it
// does not lie wholly inside. Copying also spares the image any alignment.
template <class Block> bool readBlock(const uint8_t *image, uint64_t size, uint64_t offset, Block &block)
{
    if (offset > size || size - offset < sizeof(Block))
        return false;
    std::memcpy(&block, image + offset, sizeof(Block));
    return true;
}

// The checks a timing must pass before the mode computation would look at
// the board's clocks and totals.
bool drivable(const VDIFLimits &limits, const VDIFTiming &t, int width, int height,
              const XQABoard &board, uint32_t maxPixelClock)
{
    if (limits.syncConfiguration == 3 && !(board.flags & XQA_SYNCONGREEN))
        return false;
    if (t.horPixel != width || t.verPixel != height)
        return false;
    if (t.scanType == 1 && !(board.flags & XQA_INTERLACED))
        return false;
    return t.pixelClock <= maxPixelClock;
}

} // namespace

bool svmonitoroffers(const VDIFHeader *monitor, int width, int height, const XQABoard &board,
                     uint32_t maxPixelClock)
{
    if (!monitor)
        return false;
    const auto *image = reinterpret_cast<const uint8_t *>(monitor);
    uint32_t length;
    std::memcpy(&length, image + offsetof(VDIFHeader, fileLength), sizeof length);
    VDIFHeader header;
    if (!readBlock(image, length, 0, header))
        return false;

    // The walk the mode computation makes: a block whose length would not
    // move on to the next one ends its list.
    uint64_t offset = header.offsetOperationalLimits;
    for (uint32_t i = 0; i < header.numberOperationalLimits; ++i) {
        VDIFLimits limits;
        if (!readBlock(image, length, offset, limits))
            return false;
        const uint32_t timings =
            limits.sectionLength < sizeof(VDIFLimits) ? 0 : limits.numberPreadjustedTimings;
        uint64_t at = offset + limits.sectionLength;
        for (uint32_t j = 0; j < timings; ++j) {
            VDIFTiming timing;
            if (!readBlock(image, length, at, timing))
                break;
            if (drivable(limits, timing, width, height, board, maxPixelClock))
                return true;
            if (timing.sectionLength < sizeof(VDIFTiming))
                break;
            at += timing.sectionLength;
        }
        if (limits.offsetNextLimits < sizeof(VDIFLimits))
            return false;
        offset += limits.offsetNextLimits;
    }
    return false;
}
