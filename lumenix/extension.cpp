// The reference host's extension hooks and its request dispatcher.
#include "extension.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "services.h"

TimeStamp lastDeviceEventTime;

namespace {

struct Extension {
    ExtensionEntry entry{};
    std::string name;
    RequestProc main = nullptr;
    RequestProc swapped = nullptr;
    ResetProc reset = nullptr;
};

// Registered extensions in opcode order; entries stay where they are until
// the next reset, as handed out by AddExtension.
std::vector<std::unique_ptr<Extension>> g_extensions;
std::optional<uint32_t> g_clock;
unsigned long g_clockReads;
lumenix::FatalHook g_fatalHook;

Extension *extensionOf(int major)
{
    size_t index = static_cast<size_t>(major - lumenix::kFirstExtensionOpcode);
    if (major < lumenix::kFirstExtensionOpcode || index >= g_extensions.size())
        return nullptr;
    return g_extensions[index].get();
}

uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// 16-bit field of a request or reply, in the client's byte order.
uint16_t get16(const uint8_t *p, bool swapped)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return swapped ? swap16(v) : v;
}

void put16(uint8_t *p, uint16_t v, bool swapped)
{
    v = swapped ? swap16(v) : v;
    std::memcpy(p, &v, sizeof v);
}

void put32(uint8_t *p, uint32_t v, bool swapped)
{
    v = swapped ? swap32(v) : v;
    std::memcpy(p, &v, sizeof v);
}

} // namespace

namespace lumenix {

Client::Client(bool swapped)
{
    rec_.swapped = swapped ? 1 : 0;
    rec_.noClientException = Success;
    rec_.osPrivate = this;
}

int Client::dispatch(std::span<const uint8_t> request)
{
    // Every request counts in the sequence, refused ones too.
    ++rec_.sequence;
    rec_.majorOp = request.size() > 0 ? request[0] : 0;
    rec_.minorOp = request.size() > 1 ? request[1] : 0;
    if (request.size() < 4) {
        sendError(BadLength);
        return BadLength;
    }
    request_.assign((request.size() + 3) / 4, 0);
    std::memcpy(request_.data(), request.data(), request.size());
    rec_.requestBuffer = request_.data();
    rec_.req_len = get16(request.data() + 2, rec_.swapped);
    if (size_t{rec_.req_len} * 4 != request.size()) {
        sendError(BadLength);
        return BadLength;
    }

    int status;
    if (rec_.majorOp == kQueryExtensionOpcode) {
        status = queryExtension();
    } else if (Extension *ext = extensionOf(rec_.majorOp)) {
        status = (rec_.swapped ? ext->swapped : ext->main)(&rec_);
    } else {
        status = BadRequest;
    }
    if (rec_.noClientException != Success)
        closed_ = true;
    else if (status != Success)
        sendError(status);
    return status;
}

// An X error: type 0, the code, the sequence number, the major and minor
// opcode of the failed request.
void Client::sendError(int code)
{
    std::array<uint8_t, 32> error{};
    error[1] = static_cast<uint8_t>(code);
    put16(&error[2], static_cast<uint16_t>(rec_.sequence), rec_.swapped);
    Extension *ext = extensionOf(rec_.majorOp);
    uint16_t minor = ext && ext->entry.MinorOpcode ? ext->entry.MinorOpcode(&rec_) : 0;
    put16(&error[8], minor, rec_.swapped);
    error[10] = rec_.majorOp;
    WriteToClient(&rec_, static_cast<int>(error.size()), error.data());
}

// QueryExtension: name length at offset 4, the name from offset 8.
int Client::queryExtension()
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(request_.data());
    if (rec_.req_len < 2)
        return BadLength;
    size_t nameLength = get16(bytes + 4, rec_.swapped);
    if (8 + nameLength > size_t{rec_.req_len} * 4)
        return BadLength;
    // The name is compared with its length, as X servers do: "XLull\0xx"
    // names no extension.
    const ExtensionEntry *entry =
        findExtension(std::string_view(reinterpret_cast<const char *>(bytes + 8), nameLength));

    std::array<uint8_t, 32> reply{};
    reply[0] = 1;
    put16(&reply[2], static_cast<uint16_t>(rec_.sequence), rec_.swapped);
    put32(&reply[4], 0, rec_.swapped);
    if (entry) {
        reply[8] = 1;
        reply[9] = static_cast<uint8_t>(entry->base);
        reply[10] = static_cast<uint8_t>(entry->eventBase);
        reply[11] = static_cast<uint8_t>(entry->errorBase);
    }
    WriteToClient(&rec_, static_cast<int>(reply.size()), reply.data());
    return Success;
}

void resetExtensions()
{
    for (const auto &ext : g_extensions)
        if (ext->reset)
            ext->reset();
    g_extensions.clear();
}

const ExtensionEntry *findExtension(std::string_view name)
{
    for (const auto &ext : g_extensions)
        if (ext->name == name)
            return &ext->entry;
    return nullptr;
}

void setClock(std::optional<uint32_t> millis) { g_clock = millis; }
unsigned long clockReads() { return g_clockReads; }

void noteInputEvent()
{
    uint32_t now = GetTimeInMillis();
    if (now < lastDeviceEventTime.milliseconds)
        ++lastDeviceEventTime.months;
    lastDeviceEventTime.milliseconds = now;
}

void setFatalHook(FatalHook hook) { g_fatalHook = hook; }

} // namespace lumenix

ExtensionEntry *AddExtension(const char *name, int numEvents, int numErrors, RequestProc main,
                             RequestProc swapped, ResetProc reset, MinorOpcodeProc minorOpcode)
{
    // The host gives out no event or error codes: nothing it runs asks for
    // any, and an extension that does is refused rather than left without.
    if (!name || !main || !swapped || numEvents != 0 || numErrors != 0)
        return nullptr;
    if (g_extensions.size() >= static_cast<size_t>(lumenix::kMaxExtensions))
        return nullptr;
    auto ext = std::make_unique<Extension>();
    ext->name = name;
    ext->main = main;
    ext->swapped = swapped;
    ext->reset = reset;
    ext->entry.index = static_cast<int>(g_extensions.size());
    ext->entry.name = ext->name.c_str();
    ext->entry.base = lumenix::kFirstExtensionOpcode + ext->entry.index;
    ext->entry.MinorOpcode = minorOpcode;
    g_extensions.push_back(std::move(ext));
    return &g_extensions.back()->entry;
}

unsigned short StandardMinorOpcode(ClientPtr client)
{
    return client ? client->minorOp : 0;
}

int SProcSimpleReq(ClientPtr client)
{
    // The header is there for every request the dispatcher hands on; the
    // check comes before the swap all the same.
    if (client->req_len < 1)
        return BadLength;
    auto *header = static_cast<uint8_t *>(client->requestBuffer);
    put16(header + 2, get16(header + 2, true), false);
    Extension *ext = extensionOf(client->majorOp);
    return ext ? ext->main(client) : BadRequest;
}

int WriteToClient(ClientPtr client, int count, const void *data)
{
    if (!client || count < 0 || (count > 0 && !data))
        return -1;
    auto *owner = static_cast<lumenix::Client *>(client->osPrivate);
    if (!owner || owner->closed_)
        return -1;
    const auto *bytes = static_cast<const uint8_t *>(data);
    owner->output_.insert(owner->output_.end(), bytes, bytes + count);
    return count;
}

uint32_t GetTimeInMillis(void)
{
    ++g_clockReads;
    if (g_clock)
        return *g_clock;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void FatalError(const char *format, ...)
{
    // A fixed buffer: a hook that jumps away must leave nothing to release.
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ErrorF("\nFatal server error:\n%s", message);
    if (g_fatalHook)
        g_fatalHook(message);
    std::exit(1);
}
