// The reference host's side of its extension hooks: a small request
// dispatcher with client connections whose output is collected in memory,
// a settable clock, input events and a replaceable fatal-error exit.
#ifndef LUMENIX_EXTENSION_H
#define LUMENIX_EXTENSION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "../host/extension.h"

namespace lumenix {

// Major opcodes go to extensions from 128 up, one each, up to 255.
inline constexpr int kFirstExtensionOpcode = 128;
inline constexpr int kMaxExtensions = 128;
// Core request the dispatcher answers itself.
inline constexpr uint8_t kQueryExtensionOpcode = 98;

// One client connection. The dispatcher hands each request to the handler
// of its major opcode (the swapped one for a client of the other byte
// order) and turns a failing status into an X error for the client; replies
// and errors collect in output().
class Client {
public:
    // swapped: the client's byte order is not the host's.
    explicit Client(bool swapped = false);
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    ClientRec *record() { return &rec_; }
    // Runs one whole request (header and body, as the client sent it) and
    // returns the handler's status. A request shorter than its header, or
    // whose size is not what its length field says, is refused with
    // BadLength before any handler sees it.
    int dispatch(std::span<const uint8_t> request);
    const std::vector<uint8_t> &output() const { return output_; }
    void clearOutput() { output_.clear(); }
    // Closed when a handler reported an exception; writes then fail.
    bool closed() const { return closed_; }

private:
    friend int ::WriteToClient(ClientPtr, int, const void *);
    void sendError(int code);
    int queryExtension();

    ClientRec rec_{};
    std::vector<uint32_t> request_; // 4-byte aligned, as handlers expect
    std::vector<uint8_t> output_;
    bool closed_ = false;
};

// Server reset: runs every extension's reset handler and forgets all
// registrations, so the next registration gets opcode 128 again.
void resetExtensions();
// The registered extension of exactly that name (every byte of it, as a
// QueryExtension names it), or null.
const ExtensionEntry *findExtension(std::string_view name);

// GetTimeInMillis: a fixed time for tests, or the monotonic clock (nullopt).
void setClock(std::optional<uint32_t> millis);
// How often GetTimeInMillis has been called so far.
unsigned long clockReads();
// An input event now: lastDeviceEventTime becomes the current time.
void noteInputEvent();

// Called by FatalError with the formatted message before the host exits;
// a test installs one that does not return (it jumps back into the test).
using FatalHook = void (*)(const char *message);
void setFatalHook(FatalHook hook);

} // namespace lumenix

#endif
