/*
 * Fills the reply in the server's byte order, then swaps its multi-byte fields in place for a
 * client of the other order.
 */
#include "xlull_core.h"

namespace xlull {

Reply buildReply(bool swapped, uint32_t sequence, uint32_t idle)
{
    Reply reply = {
        .type = 1,
        .unused = 0,
        .sequenceNumber = static_cast<uint16_t>(sequence),
        .length = 0,
        .idle = idle,
        .pad = {},
    };
    if (swapped) {
        // The swap must follow the cut to 16 bits: sequence 0x12345 becomes 0x2345, then 0x4523.
        reply.sequenceNumber = __builtin_bswap16(reply.sequenceNumber);
        reply.length = __builtin_bswap32(reply.length);
        reply.idle = __builtin_bswap32(reply.idle);
    }
    return reply;
}

} // namespace xlull
