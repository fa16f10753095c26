// The one walk over a VDIF image, and the checksum of a binary VDIF file.
// Everything that reads an image's blocks walks it through here: the loader
// that decides whether a binary file is accepted, the mode timing, the
// host's tools and whatever shows a monitor's timings. The walk never reads
// outside the bytes it is given, needs no allocator and stops at the first
// block it cannot step over safely, saying which block and which field.
//
// The rules: the header lies wholly inside the image; blocks lie after the
// header, on 4-byte boundaries of the image (so any reader may read them in
// place), wholly inside the image, with their tag and at least their own
// size as sectionLength. A limits block's timings follow it, and its
// offsetNextLimits reaches at least past them (0 is allowed on the last
// block, which has no next). A gamma block holds its entries in its
// sectionLength, which may add padding. Strings lie inside the image and end
// there. Every step moves forward inside the image, so a walk ends whatever
// the counts claim.
#ifndef LUMENIX_CONFIG_VDIF_WALK_H
#define LUMENIX_CONFIG_VDIF_WALK_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vdif.h"

namespace vdif {

// Sum, modulo 2 to the 32nd, of the bytes from offset 12 to length - 1: what
// the checksum field of a binary VDIF file holds.
inline uint32_t checksum(const void *image, size_t length)
{
    const auto *bytes = static_cast<const uint8_t *>(image);
    uint32_t sum = 0;
    for (size_t i = 12; i < length; ++i)
        sum += bytes[i];
    return sum;
}

// Why an image was refused, in words naming the block and the field; empty
// when nothing was found.
struct Fault {
    char text[224] = {};
    explicit operator bool() const { return text[0] != '\0'; }
};

// An option block as the walk hands it out: its two leading fields and, for
// a gamma table, its entries per colour and the number of 16-bit values it
// holds (3 per entry for a colour monitor).
struct Option {
    uint32_t sectionLength = 0;
    uint32_t sectionTag = 0;
    uint16_t gammaTableEntries = 0;
    uint32_t gammaValues = 0;
};

class Walk {
public:
    // A walk over the size bytes at image (size is what may be read). The
    // header's fileLength must be size.
    Walk(const void *image, size_t size) : base_(static_cast<const uint8_t *>(image)), size_(size)
    {
        if (!base_ || size_ < sizeof(VDIFHeader)) {
            size_ = base_ ? size_ : 0;
            fail("header: an image of %llu bytes is shorter than a header (%zu bytes)", ull(size_),
                 sizeof(VDIFHeader));
            return;
        }
        std::memcpy(&header_, base_, sizeof header_);
        if (header_.fileLength != size_)
            fail("header: fileLength %u, but the image has %llu bytes", header_.fileLength, ull(size_));
    }

    // A walk over an image in memory, as long as its own fileLength says.
    explicit Walk(const VDIFHeader *image) : Walk(image, lengthOf(image)) {}

    // The header; all zero when the image is shorter than one.
    const VDIFHeader &header() const { return header_; }
    const Fault &fault() const { return fault_; }

    // The next limits block in image order; false after the last one or at a
    // fault. Timings of the previous block not asked for are walked over.
    bool nextLimits(VDIFLimits &limits)
    {
        if (fault_)
            return false;
        uint64_t at;
        const char *from;
        if (limitsIndex_ == 0) {
            at = header_.offsetOperationalLimits;
            from = "offsetOperationalLimits of the header";
        } else {
            VDIFTiming skipped;
            while (nextTiming(skipped)) {
            }
            if (fault_)
                return false;
            const uint64_t span = timingOffset_ - limitsOffset_;
            const bool last = limitsIndex_ >= header_.numberOperationalLimits;
            current_ = Current::Limits;
            atOffset_ = limitsOffset_;
            if (limits_.offsetNextLimits == 0 && !last) {
                failBlock("offsetNextLimits 0, but limits block %u follows", limitsIndex_ + 1);
                return false;
            }
            if (limits_.offsetNextLimits != 0 && limits_.offsetNextLimits < span) {
                failBlock("offsetNextLimits %u ends inside the block's timings (%llu bytes)",
                          limits_.offsetNextLimits, ull(span));
                return false;
            }
            if (last)
                return false;
            at = limitsOffset_ + limits_.offsetNextLimits;
            from = "offsetNextLimits of the limits block before";
        }
        if (limitsIndex_ >= header_.numberOperationalLimits)
            return false;
        ++limitsIndex_;
        timingIndex_ = 0;
        current_ = Current::Limits;
        if (!place(at, sizeof(VDIFLimits), VDIF_TAG_LIMITS, from))
            return false;
        std::memcpy(&limits_, base_ + at, sizeof limits_);
        limitsOffset_ = at;
        timingOffset_ = at + limits_.sectionLength;
        limits = limits_;
        return true;
    }

    // The next timing of the limits block last handed out; false after its
    // last timing or at a fault.
    bool nextTiming(VDIFTiming &timing)
    {
        if (fault_ || limitsIndex_ == 0 || timingIndex_ >= limits_.numberPreadjustedTimings)
            return false;
        const char *from = timingIndex_ == 0 ? "sectionLength of its limits block"
                                             : "sectionLength of the timing before";
        ++timingIndex_;
        current_ = Current::Timing;
        if (!place(timingOffset_, sizeof(VDIFTiming), VDIF_TAG_TIMING, from))
            return false;
        std::memcpy(&timing, base_ + timingOffset_, sizeof timing);
        offset_ = timingOffset_;
        timingOffset_ += timing.sectionLength;
        return true;
    }

    // The next option block (the gamma table); false after the last one or
    // at a fault. Walks its own way from offsetOptions, beside the limits.
    bool nextOption(Option &option)
    {
        if (fault_ || optionIndex_ >= header_.numberOptions)
            return false;
        const char *from = optionIndex_ == 0 ? "offsetOptions of the header"
                                             : "sectionLength of the option block before";
        const uint64_t at = optionIndex_ == 0 ? uint64_t(header_.offsetOptions) : optionNext_;
        ++optionIndex_;
        current_ = Current::Option;
        if (!place(at, 8, 0, from))
            return false;
        Option o;
        std::memcpy(&o.sectionLength, base_ + at, 4);
        std::memcpy(&o.sectionTag, base_ + at + 4, 4);
        if (o.sectionTag == VDIF_TAG_GAMMA) {
            if (o.sectionLength < sizeof(VDIFGamma)) {
                failBlock("sectionLength %u is shorter than a gamma block head (%zu bytes)",
                          o.sectionLength, sizeof(VDIFGamma));
                return false;
            }
            std::memcpy(&o.gammaTableEntries, base_ + at + 8, 2);
            o.gammaValues = uint32_t(o.gammaTableEntries) * (header_.monitorType ? 3 : 1);
            const uint64_t needed = sizeof(VDIFGamma) + 2 * uint64_t(o.gammaValues);
            if (o.sectionLength < needed) {
                failBlock("sectionLength %u cannot hold its %u gamma values (%llu bytes)",
                          o.sectionLength, o.gammaValues, ull(needed));
                return false;
            }
        }
        offset_ = at;
        optionNext_ = at + o.sectionLength;
        option = o;
        return true;
    }

    // Value k of the gamma block last handed out (k below its gammaValues).
    uint16_t gammaValue(uint32_t k) const
    {
        uint16_t v;
        std::memcpy(&v, base_ + offset_ + sizeof(VDIFGamma) + 2 * uint64_t(k), sizeof v);
        return v;
    }

    // Image offset of the block last handed out.
    uint64_t offset() const { return current_ == Current::Limits ? limitsOffset_ : offset_; }
    // 1-based numbers of the limits block, of its timing and of the option
    // block last handed out.
    uint32_t limitsNumber() const { return limitsIndex_; }
    uint32_t timingNumber() const { return timingIndex_; }
    uint32_t optionNumber() const { return optionIndex_; }

    // The string at offset in the string table, or null when it does not lie
    // inside the image or does not end there.
    const char *string(uint32_t offset) const
    {
        const uint64_t at = uint64_t(header_.offsetStringTable) + offset;
        if (at >= size_ || !std::memchr(base_ + at, 0, size_ - at))
            return nullptr;
        return reinterpret_cast<const char *>(base_ + at);
    }

private:
    friend Fault check(const void *image, size_t size);

    // Walks everything, on a walk not yet stepped: the header and its
    // strings, every limits block with its timings and their names, every
    // option block. Returns the first fault.
    Fault checkAll()
    {
        if (fault_)
            return fault_;
        if (header_.offsetStringTable < sizeof(VDIFHeader) || header_.offsetStringTable > size_) {
            fail("header: offsetStringTable %u lies %s", header_.offsetStringTable,
                 header_.offsetStringTable < sizeof(VDIFHeader) ? "inside the header"
                                                                : "beyond the end of the image");
            return fault_;
        }
        struct Named {
            const char *name;
            uint32_t offset;
        };
        const Named strings[] = {{"fileRevision", header_.fileRevision},
                                 {"manufacturer", header_.manufacturer},
                                 {"modelNumber", header_.modelNumber},
                                 {"minVdifIndex", header_.minVdifIndex},
                                 {"version", header_.version},
                                 {"serialNumber", header_.serialNumber}};
        for (const Named &s : strings)
            if (!string(s.offset)) {
                fail("header: %s at string offset %u %s", s.name, s.offset, stringFault(s.offset));
                return fault_;
            }
        for (VDIFLimits limits; nextLimits(limits);)
            for (VDIFTiming timing; nextTiming(timing);)
                if (!string(timing.preadjustedTimingName)) {
                    failBlock("preadjustedTimingName at string offset %u %s",
                              timing.preadjustedTimingName,
                              stringFault(timing.preadjustedTimingName));
                    return fault_;
                }
        for (Option option; nextOption(option);) {
        }
        return fault_;
    }

    enum class Current { None, Limits, Timing, Option };

    static unsigned long long ull(uint64_t v) { return v; }

    static size_t lengthOf(const VDIFHeader *image)
    {
        if (!image)
            return 0;
        uint32_t length;
        std::memcpy(&length, reinterpret_cast<const uint8_t *>(image) + offsetof(VDIFHeader, fileLength),
                    sizeof length);
        return length;
    }

    const char *stringFault(uint32_t offset) const
    {
        return uint64_t(header_.offsetStringTable) + offset >= size_
                   ? "lies outside the image"
                   : "does not end before the end of the image";
    }

    // Checks that a block of at least minLength bytes with tag (0: any) can
    // lie at offset at, where from placed it.
    bool place(uint64_t at, uint32_t minLength, uint32_t tag, const char *from)
    {
        if (at < sizeof(VDIFHeader) || at % 4 != 0 || at > size_ || size_ - at < minLength) {
            const char *what = at < sizeof(VDIFHeader) ? "lies inside the header"
                               : at % 4 != 0           ? "is not on a 4-byte boundary"
                                                       : "does not fit in the image";
            atOffset_ = at;
            failBlock("%s (placed by %s; the image has %llu bytes)", what, from, ull(size_));
            return false;
        }
        atOffset_ = at;
        uint32_t length, actualTag;
        std::memcpy(&length, base_ + at, 4);
        std::memcpy(&actualTag, base_ + at + 4, 4);
        if (tag && actualTag != tag) {
            failBlock("sectionTag %u, not %u", actualTag, tag);
            return false;
        }
        if (length < minLength) {
            failBlock("sectionLength %u is shorter than the block (%u bytes)", length, minLength);
            return false;
        }
        if (length > size_ - at) {
            failBlock("sectionLength %u runs past the end of the image (%llu bytes)", length,
                      ull(size_));
            return false;
        }
        return true;
    }

    __attribute__((format(printf, 2, 3))) void fail(const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(fault_.text, sizeof fault_.text, format, args);
        va_end(args);
    }

    // A fault of the block being walked, named with its number and offset.
    __attribute__((format(printf, 2, 3))) void failBlock(const char *format, ...)
    {
        char block[64];
        switch (current_) {
        case Current::Timing:
            std::snprintf(block, sizeof block, "timing %u of limits block %u", timingIndex_,
                          limitsIndex_);
            break;
        case Current::Option:
            std::snprintf(block, sizeof block, "option block %u", optionIndex_);
            break;
        default:
            std::snprintf(block, sizeof block, "limits block %u", limitsIndex_);
            break;
        }
        char detail[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(detail, sizeof detail, format, args);
        va_end(args);
        fail("%s at offset %llu: %s", block, ull(atOffset_), detail);
    }

    const uint8_t *base_;
    uint64_t size_;
    VDIFHeader header_{};
    Fault fault_;
    Current current_ = Current::None;
    VDIFLimits limits_{};
    uint64_t limitsOffset_ = 0;
    uint64_t timingOffset_ = 0; // where the next timing of the block lies
    uint64_t offset_ = 0;       // the timing or option block last handed out
    uint64_t atOffset_ = 0;     // the block being placed
    uint64_t optionNext_ = 0;
    uint32_t limitsIndex_ = 0;
    uint32_t timingIndex_ = 0;
    uint32_t optionIndex_ = 0;
};

// The first fault of the size bytes at image, as a whole; empty when every
// reader can walk it safely.
inline Fault check(const void *image, size_t size) { return Walk(image, size).checkAll(); }
inline bool valid(const void *image, size_t size) { return !check(image, size); }

// A binary VDIF file of size bytes: its length field, its length against
// the file, its checksum, then the image it holds.
inline Fault checkFile(const void *file, size_t size)
{
    Fault fault;
    const auto *bytes = static_cast<const uint8_t *>(file);
    if (size < 8) {
        std::snprintf(fault.text, sizeof fault.text,
                      "header: a file of %zu bytes has no fileLength", size);
        return fault;
    }
    uint32_t length, stored;
    std::memcpy(&length, bytes + 4, 4);
    if (length < sizeof(VDIFHeader)) {
        std::snprintf(fault.text, sizeof fault.text,
                      "header: fileLength %u is shorter than a header (%zu bytes)", length,
                      sizeof(VDIFHeader));
        return fault;
    }
    if (size < length) {
        std::snprintf(fault.text, sizeof fault.text,
                      "header: fileLength %u, but the file has %zu bytes", length, size);
        return fault;
    }
    std::memcpy(&stored, bytes + 8, 4);
    const uint32_t sum = checksum(bytes, length);
    if (sum != stored) {
        std::snprintf(fault.text, sizeof fault.text,
                      "header: checksum 0x%08x, but the bytes after it sum to 0x%08x", stored, sum);
        return fault;
    }
    return check(bytes, length);
}

} // namespace vdif

#endif
