// The XLull request, independent of any server: from what the server knows
// of a request it builds the reply bytes. The module for our host and the
// X.Org binding both answer through this, so they cannot drift apart.
//
// Only C headers here: the X.Org binding includes this after the server's
// headers, which define min and max as macros.
#ifndef LUMENIX_XLULL_CORE_H
#define LUMENIX_XLULL_CORE_H

#include <stdint.h>

namespace xlull {

inline constexpr char kExtensionName[] = "XLull";
inline constexpr char kAddExtensionFailed[] = "XLullExtensionInit: AddExtensions failed\n";

// Request: major opcode, minor opcode (not examined), length 1.
inline constexpr uint32_t kRequestUnits = 1;
inline constexpr int kReplySize = 32;

// The reply as it goes out, in the client's byte order.
struct Reply {
    uint8_t type;            // 1: a reply
    uint8_t unused;
    uint16_t sequenceNumber; // low 16 bits of the request's sequence number
    uint32_t length;         // 4-byte units beyond the 32 bytes: 0
    uint32_t idle;           // milliseconds since the last input event
    uint8_t pad[20];
};
static_assert(sizeof(Reply) == kReplySize, "the reply is 32 bytes on the wire");

// Milliseconds from lastEvent to now on the 32-bit clock, right across its
// wrap.
constexpr uint32_t idleTime(uint32_t now, uint32_t lastEvent) { return now - lastEvent; }

// A request of requestUnits 4-byte units can be answered: it is its header
// alone. Anything else gets BadLength and no reply; the handler checks this
// before it reads the clock or anything else.
constexpr bool lengthAccepted(uint32_t requestUnits) { return requestUnits == kRequestUnits; }

// The reply carrying idle milliseconds to the request with sequence number
// sequence, from a client whose byte order differs from the server's when
// swapped.
Reply buildReply(bool swapped, uint32_t sequence, uint32_t idle);

} // namespace xlull

#endif
