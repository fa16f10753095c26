// What the EDID harness does with one input: decode it; when it is
// accepted, the description written from it must load without a report,
// hold every timing, and give each timing written out back with its own
// counts through the mode computation. Header-only, beside targets.h, so
// that a regression test can replay an input through the same calls (it
// links the host's EDID library, which the other harnesses do not need).
#ifndef LUMENIX_FUZZ_EDID_TARGET_H
#define LUMENIX_FUZZ_EDID_TARGET_H

#include <set>
#include <string>

#include "../lumenix/edid.h"
#include "edid_roundtrip.h"
#include "targets.h"

namespace lumenix::fuzz {

// The names of the scratch home's established timings, in upper case.
inline const std::set<std::string> &scratchTimingNames()
{
    static const std::set<std::string> names = [] {
        std::set<std::string> n;
        const std::string path = scratchPath("etc/Xtimings");
        VESAContext *root = VESAOpen(path.c_str());
        for (VESAContext *s = root ? VESASection(root, nullptr, "[PREADJUSTED_TIMING]") : nullptr; s;
             s = VESASection(s, &s, nullptr)) {
            std::string name = VESAGetString(s, "PREADJUSTEDTIMINGNAME", "");
            for (char &c : name)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            n.insert(name);
        }
        VESADestroy(root);
        return n;
    }();
    return names;
}

inline int runEdid(const uint8_t *data, size_t size)
{
    prepareHost();
    const edid::Decoded decoded = edid::decode(data, size);
    if (!decoded.ok) {
        if (decoded.error.empty())
            broken("an EDID refused without a reason");
        return 0;
    }
    const edid::Monitor &m = decoded.monitor;
    if (m.timings.empty())
        broken("an EDID accepted without a timing");

    // Names from the input's own bytes, so any text goes through the
    // writer's quoting.
    edid::DescribeOptions options;
    options.manufacturer.assign(reinterpret_cast<const char *>(data), std::min<size_t>(size, 24));
    options.knownName = [](std::string_view name) {
        std::string u(name);
        for (char &c : u)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return scratchTimingNames().count(u) > 0;
    };
    const std::string text = edid::describe(m, options);
    const std::string path = scratchPath("monitors/edid.vda");
    writeFile(path, reinterpret_cast<const uint8_t *>(text.data()), text.size());
    VESAErrors = 0;
    VDIFHeader *h = VDIFQuery(path.c_str());
    if (!h || VESAErrors)
        broken("the description of an accepted EDID does not load (%d reports):\n%s", VESAErrors,
               text.c_str());
    image::walk(h, h->fileLength);

    const std::vector<edid::Placed> placed = edid::placement(m, options);
    size_t timings = 0;
    vdif::Walk walk(h);
    for (VDIFLimits l; walk.nextLimits(l);)
        for (VDIFTiming t; walk.nextTiming(t);)
            ++timings;
    if (timings != placed.size())
        broken("%zu timings decoded, %zu in the description", placed.size(), timings);
    for (size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].named)
            continue;
        const edid::Timing &t = *placed[i].timing;
        edid_roundtrip::Counts got;
        if (!edid_roundtrip::roundTrip(h, i, got))
            broken("%s (%s) gets no mode on a board made for it", t.origin.c_str(), t.name.c_str());
        const edid_roundtrip::Counts want = edid_roundtrip::expected(t);
        const int64_t d = got.distance(want);
        if (d < 0 || d > edid_roundtrip::allowedDistance(t.clock))
            broken("%s (%s) comes back as\n  %s\nnot\n  %s", t.origin.c_str(), t.name.c_str(),
                   got.text().c_str(), want.text().c_str());
    }
    Xfree(h);
    withAllocationFailure(data, size, [&] { Xfree(VDIFQuery(path.c_str())); });
    return 0;
}

} // namespace lumenix::fuzz

#endif
