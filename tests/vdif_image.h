// Monitor images built by hand for the tests: limits blocks, each followed
// by its timings, behind a header, as a monitor file lays them out.
#ifndef LUMENIX_TESTS_VDIF_IMAGE_H
#define LUMENIX_TESTS_VDIF_IMAGE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "config/vdif.h"

namespace vdif_image {

// One limits block with the timings that follow it. The builder fills in
// the timing count and the offset of the next block.
struct Block {
    VDIFLimits limits;
    std::vector<VDIFTiming> timings;
};

// A monitor image in one allocation of exactly its length, so that a read
// past its end is caught by the address sanitizer.
using Image = std::unique_ptr<uint8_t, decltype(&std::free)>;

inline VDIFHeader *header(const Image &image) { return reinterpret_cast<VDIFHeader *>(image.get()); }

// The image of the blocks, with no string table.
inline Image build(const std::vector<Block> &blocks)
{
    std::vector<uint8_t> out(sizeof(VDIFHeader));
    for (const Block &b : blocks) {
        VDIFLimits l = b.limits;
        l.numberPreadjustedTimings = static_cast<uint32_t>(b.timings.size());
        l.offsetNextLimits = static_cast<uint32_t>(sizeof(VDIFLimits) + sizeof(VDIFTiming) * b.timings.size());
        const auto *p = reinterpret_cast<const uint8_t *>(&l);
        out.insert(out.end(), p, p + sizeof l);
        for (const VDIFTiming &t : b.timings) {
            const auto *q = reinterpret_cast<const uint8_t *>(&t);
            out.insert(out.end(), q, q + sizeof t);
        }
    }
    VDIFHeader h{};
    h.fileLength = static_cast<uint32_t>(out.size());
    h.numberOperationalLimits = static_cast<uint32_t>(blocks.size());
    h.offsetOperationalLimits = sizeof(VDIFHeader);
    h.offsetStringTable = h.fileLength;
    std::memcpy(out.data(), &h, sizeof h);
    Image image(static_cast<uint8_t *>(std::malloc(out.size())), &std::free);
    std::memcpy(image.get(), out.data(), out.size());
    return image;
}

} // namespace vdif_image

#endif
