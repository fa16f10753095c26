// The XLull extension driven through the reference host's own dispatcher:
// registration, the request in both byte orders, length errors and the
// millisecond clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lumenix/extension.h"
#include "lumenix/services.h"
#include "xlull/xlull.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A request of units 4-byte units, its length in the client's byte order.
Bytes request(uint8_t major, uint8_t minor, uint16_t units, bool swapped)
{
    Bytes r(size_t{units} * 4, 0);
    r.resize(std::max<size_t>(r.size(), 4));
    r[0] = major;
    r[1] = minor;
    r[2] = static_cast<uint8_t>(swapped ? units >> 8 : units);
    r[3] = static_cast<uint8_t>(swapped ? units : units >> 8);
    return r;
}

uint32_t field32(const Bytes &b, size_t at, bool swapped)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{b[at + static_cast<size_t>(swapped ? 3 - i : i)]} << (8 * i);
    return v;
}

uint16_t field16(const Bytes &b, size_t at, bool swapped)
{
    return static_cast<uint16_t>(swapped ? b[at] << 8 | b[at + 1] : b[at + 1] << 8 | b[at]);
}

int dummyRequest(ClientPtr) { return Success; }

class XLullTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        lumenix::resetExtensions();
        lumenix::setClock(std::nullopt);
        lumenix::setFatalHook(nullptr);
        lastDeviceEventTime = TimeStamp{};
        XLullReqCode = 0;
    }

    // Registers the extension and returns its opcode.
    static uint8_t init()
    {
        XLullExtensionInit();
        return XLullReqCode;
    }

    // Clock at now, last input event at lastEvent.
    static void times(uint32_t now, uint32_t lastEvent)
    {
        lumenix::setClock(now);
        lastDeviceEventTime.milliseconds = lastEvent;
    }

    // One request's whole answer.
    static Bytes answer(lumenix::Client &client, const Bytes &req, int expectStatus = Success)
    {
        client.clearOutput();
        EXPECT_EQ(client.dispatch(req), expectStatus);
        return client.output();
    }

    static uint32_t idleOf(lumenix::Client &client, uint8_t major)
    {
        bool swapped = client.record()->swapped != 0;
        Bytes out = answer(client, request(major, 0, 1, swapped));
        EXPECT_EQ(out.size(), 32u);
        return out.size() == 32 ? field32(out, 8, swapped) : 0;
    }
};

TEST_F(XLullTest, RegistersUnderItsNameAndAnswersOnItsOpcode)
{
    // Another extension first: the opcode is the one the host gives, not 128.
    ASSERT_NE(AddExtension("OTHER", 0, 0, dummyRequest, dummyRequest, nullptr, nullptr), nullptr);
    uint8_t major = init();
    const ExtensionEntry *entry = lumenix::findExtension("XLull");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->base, 129);
    EXPECT_EQ(major, 129);

    // A client finds it with QueryExtension and gets a reply on that opcode.
    lumenix::Client client;
    const char name[] = "XLull";
    Bytes query = request(lumenix::kQueryExtensionOpcode, 0, 4, false);
    query[4] = sizeof name - 1;
    std::memcpy(&query[8], name, sizeof name - 1);
    Bytes reply = answer(client, query);
    ASSERT_EQ(reply.size(), 32u);
    EXPECT_EQ(reply[8], 1);     // present
    EXPECT_EQ(reply[9], major); // major opcode
    EXPECT_EQ(answer(client, request(major, 0, 1, false)).size(), 32u);

    // At server reset everything is registered anew, from 128 up.
    lumenix::resetExtensions();
    EXPECT_EQ(lumenix::findExtension("XLull"), nullptr);
    EXPECT_EQ(init(), 128);
}

TEST_F(XLullTest, QueryExtensionComparesTheWholeName)
{
    uint8_t major = init();
    struct Case {
        std::string name; // every byte the request carries, NULs included
        bool present;
    } cases[] = {
        {"XLull", true},
        {std::string("XLull\0xx", 8), false},
        {std::string("XLull\0", 6), false},
        {"XLul", false},
        {"XLullX", false},
        {"xlull", false},
        {"", false},
    };
    for (bool swapped : {false, true}) {
        lumenix::Client client(swapped);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << '"' << c.name << "\" of " << c.name.size()
                                            << " bytes" << (swapped ? ", swapped" : ""));
            const uint16_t units = static_cast<uint16_t>(2 + (c.name.size() + 3) / 4);
            Bytes query = request(lumenix::kQueryExtensionOpcode, 0, units, swapped);
            const auto length = static_cast<uint16_t>(c.name.size());
            query[4] = static_cast<uint8_t>(swapped ? length >> 8 : length);
            query[5] = static_cast<uint8_t>(swapped ? length : length >> 8);
            std::memcpy(&query[8], c.name.data(), c.name.size());
            Bytes reply = answer(client, query);
            ASSERT_EQ(reply.size(), 32u);
            EXPECT_EQ(reply[8], c.present ? 1 : 0);
            EXPECT_EQ(reply[9], c.present ? major : 0);
        }
    }
}

TEST_F(XLullTest, ReplyBytesInBothByteOrders)
{
    uint8_t major = init();
    times(0x01020304u + 5000u, 5000u); // idle 0x01020304
    struct Case {
        bool swapped;
        std::array<uint8_t, 32> reply;
    } cases[] = {
        {false, {1, 0, 0x00, 0xA1, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}},
        {true, {1, 0, 0xA1, 0x00, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.swapped ? "other byte order" : "server byte order");
        lumenix::Client client(c.swapped);
        client.record()->sequence = 0x2A0FF; // the request becomes 0x2A100: low 16 bits 0xA100
        Bytes out = answer(client, request(major, 0, 1, c.swapped));
        EXPECT_EQ(out, Bytes(c.reply.begin(), c.reply.end()));
    }
}

TEST_F(XLullTest, EveryMinorOpcodeGetsTheSameReply)
{
    uint8_t major = init();
    times(70000, 69000);
    for (bool swapped : {false, true}) {
        lumenix::Client client(swapped);
        Bytes first;
        for (int minor = 0; minor < 256; ++minor) {
            client.record()->sequence = 41; // every request is number 42
            Bytes out = answer(client, request(major, static_cast<uint8_t>(minor), 1, swapped));
            if (minor == 0) {
                first = out;
                ASSERT_EQ(first.size(), 32u);
                EXPECT_EQ(field32(first, 8, swapped), 1000u);
            }
            ASSERT_EQ(out, first) << "minor opcode " << minor;
        }
    }
}

TEST_F(XLullTest, WrongLengthGetsBadLengthAndNoReply)
{
    uint8_t major = init();
    times(2000, 1000);
    for (bool swapped : {false, true}) {
        for (uint16_t units : {uint16_t{2}, uint16_t{3}}) {
            SCOPED_TRACE(testing::Message() << (swapped ? "swapped" : "native") << ", length "
                                            << units);
            lumenix::Client client(swapped);
            // Only the dispatcher's error: type 0, BadLength, the sequence number, the
            // request's minor and major opcode.
            Bytes out = answer(client, request(major, 5, units, swapped), BadLength);
            ASSERT_EQ(out.size(), 32u);
            EXPECT_EQ(out[0], 0);
            EXPECT_EQ(out[1], BadLength);
            EXPECT_EQ(field16(out, 2, swapped), 1);
            EXPECT_EQ(field16(out, 8, swapped), 5);
            EXPECT_EQ(out[10], major);
            // The connection goes on: the next request is answered.
            out = answer(client, request(major, 0, 1, swapped));
            ASSERT_EQ(out.size(), 32u);
            EXPECT_EQ(out[0], 1);
            EXPECT_EQ(field16(out, 2, swapped), 2);
            EXPECT_EQ(field32(out, 8, swapped), 1000u);
        }
    }

    // A length the dispatcher would never hand on (0, as for a big request):
    // the handler itself refuses it and writes nothing.
    lumenix::Client client;
    Bytes header = request(major, 0, 1, false);
    client.record()->requestBuffer = header.data();
    client.record()->req_len = 0;
    EXPECT_EQ(XLull(client.record()), BadLength);
    EXPECT_TRUE(client.output().empty());
}

TEST_F(XLullTest, TheLengthIsCheckedBeforeTheClockIsRead)
{
    // A refused request reads nothing; an answered one reads the clock once,
    // so that its idle time comes from one moment.
    uint8_t major = init();
    struct Case {
        uint16_t units;
        int status;
        unsigned long reads;
    } cases[] = {{2, BadLength, 0}, {1, Success, 1}};
    for (const Case &c : cases) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "length " << c.units << (swapped ? ", swapped" : ""));
            lumenix::Client client(swapped);
            const unsigned long before = lumenix::clockReads();
            answer(client, request(major, 0, c.units, swapped), c.status);
            EXPECT_EQ(lumenix::clockReads() - before, c.reads);
        }
    }
}

TEST_F(XLullTest, TheDispatcherRefusesRequestsItCannotFrame)
{
    uint8_t major = init();
    lumenix::Client client;
    // A good request first, so nothing of it may linger in the errors below.
    ASSERT_EQ(answer(client, request(major, 9, 1, false)).size(), 32u);
    struct Case {
        const char *what;
        Bytes bytes;
        uint8_t major;
    } cases[] = {
        {"nothing", {}, 0},
        {"part of a header", {major, 0, 1}, major},
        {"a header whose length says 8 bytes", {major, 0, 2, 0}, major},
        {"8 bytes whose length says 4", {major, 0, 1, 0, 0, 0, 0, 0}, major},
        {"a request for no extension", {200, 0, 1, 0}, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int expect = c.major == 200 ? BadRequest : BadLength;
        Bytes out = answer(client, c.bytes, expect);
        ASSERT_EQ(out.size(), 32u);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], expect);
        EXPECT_EQ(out[10], c.major);
    }
    // The connection goes on.
    EXPECT_EQ(answer(client, request(major, 0, 1, false)).size(), 32u);
}

TEST_F(XLullTest, IdleTimeIsTheUnsignedDifferenceAcrossTheWrap)
{
    uint8_t major = init();
    struct Case {
        uint32_t now, lastEvent, idle;
    } cases[] = {
        {123456, 123456, 0},               // right after an event
        {5000, 1000, 4000},
        {0x0000000Fu, 0xFFFFFFF0u, 0x1F},  // the clock wrapped since the event
        {0, 0xFFFFFFFFu, 1},
        {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u}, // more than 2^31: still unsigned
    };
    for (const Case &c : cases) {
        times(c.now, c.lastEvent);
        for (bool swapped : {false, true}) {
            lumenix::Client client(swapped);
            EXPECT_EQ(idleOf(client, major), c.idle)
                << "now " << c.now << ", last event " << c.lastEvent << (swapped ? ", swapped" : "");
        }
    }
}

TEST_F(XLullTest, InputEventsOnTheHostClock)
{
    uint8_t major = init();
    lumenix::Client client;

    // Fixed clock: an event now, then 250 ms, then an event after the wrap.
    lumenix::setClock(0xFFFFFF00u);
    lumenix::noteInputEvent();
    EXPECT_EQ(idleOf(client, major), 0u);
    lumenix::setClock(0xFFFFFF00u + 250u);
    EXPECT_EQ(idleOf(client, major), 250u);
    lumenix::setClock(0x10);
    EXPECT_EQ(idleOf(client, major), 0x110u);
    lumenix::noteInputEvent();
    EXPECT_EQ(lastDeviceEventTime.months, 1u);
    EXPECT_EQ(idleOf(client, major), 0u);

    // The running clock: right after an event the idle time is at most the
    // few milliseconds since; well under a second in any case.
    lumenix::setClock(std::nullopt);
    lumenix::noteInputEvent();
    EXPECT_LT(idleOf(client, major), 1000u);
}

TEST_F(XLullTest, ReturnsTheClientsExceptionStatus)
{
    uint8_t major = init();
    lumenix::Client client;
    Bytes req = request(major, 0, 1, false);
    client.record()->noClientException = -1; // the connection is failing
    EXPECT_EQ(client.dispatch(req), -1);
    EXPECT_TRUE(client.closed());
    EXPECT_EQ(client.output().size(), 32u); // the reply was still queued
}

// Registration failure ends the server: the hook stands in for the exit and
// jumps back here.
std::jmp_buf g_fatalJump;
std::string g_fatalMessage;

[[noreturn]] void jumpBack(const char *message)
{
    g_fatalMessage = message;
    std::longjmp(g_fatalJump, 1);
}

// Takes every major opcode the host has.
void fillOpcodes()
{
    for (int i = 0; i < lumenix::kMaxExtensions; ++i) {
        std::string name = "FILLER-" + std::to_string(i);
        ASSERT_NE(AddExtension(name.c_str(), 0, 0, dummyRequest, dummyRequest, nullptr, nullptr),
                  nullptr);
    }
    ASSERT_EQ(AddExtension("ONE-TOO-MANY", 0, 0, dummyRequest, dummyRequest, nullptr, nullptr),
              nullptr);
}

TEST_F(XLullTest, FailedRegistrationIsFatal)
{
    fillOpcodes();
    lumenix::LogCapture log;
    g_fatalMessage.clear();
    XLullReqCode = 7;
    lumenix::setFatalHook(jumpBack);
    if (setjmp(g_fatalJump) == 0) {
        XLullExtensionInit();
        ADD_FAILURE() << "XLullExtensionInit returned";
    }
    EXPECT_EQ(g_fatalMessage, "XLullExtensionInit: AddExtensions failed\n");
    EXPECT_NE(log.text().find("Fatal server error:\nXLullExtensionInit: AddExtensions failed\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(XLullReqCode, 7);
    EXPECT_EQ(lumenix::findExtension("XLull"), nullptr);
}

TEST_F(XLullTest, FailedRegistrationEndsTheHost)
{
    fillOpcodes();
    EXPECT_EXIT(XLullExtensionInit(), testing::ExitedWithCode(1),
                "Fatal server error:\nXLullExtensionInit: AddExtensions failed\n");
}

} // namespace
