#include "xlull_core.h"

namespace xlull {

bool buildReply(uint32_t requestUnits, bool swapped, uint32_t sequence, uint32_t now,
                uint32_t lastEvent, Reply *out)
{
    if (requestUnits != kRequestUnits)
        return false;
    Reply reply = {
        .type = 1,
        .unused = 0,
        .sequenceNumber = static_cast<uint16_t>(sequence),
        .length = 0,
        .idle = idleTime(now, lastEvent),
        .pad = {},
    };
    if (swapped) {
        reply.sequenceNumber = __builtin_bswap16(reply.sequenceNumber);
        reply.length = __builtin_bswap32(reply.length);
        reply.idle = __builtin_bswap32(reply.idle);
    }
    *out = reply;
    return true;
}

} // namespace xlull
