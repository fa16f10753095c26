// The first screen and mode rings made from sizes: what the video page and
// the writer of a first configuration share.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "setup/setup_keep.h"
#include "setup/svideo.h"

// Builds circular, doubly linked lists of modes from width and height pairs: svmakering unpacks a
// flat array and svring allocates and links the modes.
ScreenRec *sfirstscreen() { return ddxInfo.numScreens > 0 ? ddxInfo.screens[0] : nullptr; }

ModeRec *svring(const std::vector<SvSize> &sizes, ModeRec *old)
{
    std::vector<ModeRec *> modes;
    for (SvSize s : sizes) {
        const char *oldName = nullptr;
        // Of several old modes of this size, the first with a name supplies it.
        svforeachmode(old, [&](const ModeRec &m) {
            if (!oldName && m.name && m.width == s.width && m.height == s.height)
                oldName = m.name;
        });
        auto *mode = static_cast<ModeRec *>(std::calloc(1, sizeof(ModeRec)));
        char *name = oldName ? scopy(oldName) : nullptr;
        if (!mode || (oldName && !name)) {
            std::free(mode);
            std::free(name);
            // The earlier modes are not linked yet, so only the vector can reach them.
            for (ModeRec *m : modes) {
                std::free(m->name);
                std::free(m);
            }
            return nullptr;
        }
        mode->width = static_cast<uint16_t>(s.width);
        mode->height = static_cast<uint16_t>(s.height);
        mode->name = name;
        modes.push_back(mode);
    }
    const size_t n = modes.size();
    for (size_t i = 0; i < n; ++i) {
        modes[i]->next = modes[(i + 1) % n];
        // Adding n keeps the unsigned index from wrapping: with three modes, mode 0 gets prev 2; a
        // single mode points to itself.
        modes[i]->prev = modes[(i + n - 1) % n];
    }
    // Null here means no sizes, but a failed allocation also returns null.
    return n ? modes[0] : nullptr;
}


ModeRec *svmakering(const uint16_t *sizes, int count)
{
    std::vector<SvSize> ring;
    // count is in pairs, so sizes must hold 2 * count values.
    for (int i = 0; i < count; ++i)
        ring.push_back({sizes[2 * i], sizes[2 * i + 1]});
    return svring(ring, nullptr);
}
