// The host's X client: which display names it takes, and which cookie of an
// authority file it hands the server.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lumenix/xclient.h"
#include "scratch_dir.h"

namespace {

// Covers the three steps by which a client reaches a local X server: turning a display name into a
// number, picking a cookie out of the bytes of an authority file, and finding that file through
// the environment. The entry helper builds the bytes in memory, so the cookie cases need no file.
// The location test writes the same kind of bytes to disk, with different cookie data in each
// file, so the data that comes back shows which file was read. That test changes process-wide
// variables and has to put them back.
TEST(XClient, DisplayNames)
{
    struct Case {
        const char *display;
        int number; // -1: refused
    } cases[] = {
        {":0", 0},          {":12", 12},      {":3.1", 3},        {":7.10", 7},
        {"unix:5", 5},      {"unix:5.0", 5},  {":65535", 65535},  {":01", 1},
        {":65536", -1},     {"", -1},         {":", -1},          {":x", -1},
        {":1.", -1},        {":1.a", -1},     {":1.2.3", -1},     {":1 ", -1},
        {":-1", -1},        {":+1", -1},      {"unix:", -1},      {"::0", -1},
        {"0", -1},          {"host:0", -1},   {"localhost:0", -1}, {"unix0", -1},
        {":99999999999999999999", -1},
    };
    // The accepted names are an optional "unix", a colon, decimal digits up to 65535, and
    // optionally a dot with more digits. The part after the dot must be well formed but does not
    // reach the result: ":7.10" gives 7, while ":1." is refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.display);
        std::string err;
        EXPECT_EQ(lumenix::parseDisplay(c.display, &err), c.number);
        EXPECT_EQ(err.empty(), c.number >= 0) << err;
    }
    // A display of another machine is named as such.
    std::string err;
    lumenix::parseDisplay("host:0", &err);
    EXPECT_EQ(err, "only a local display (:N) can be reached, not \"host:0\"");
    // A local name that is badly formed gets a different message from a name that carries a host.
    lumenix::parseDisplay(":1.a", &err);
    EXPECT_EQ(err, "not a display: \":1.a\"");
}

// One entry of an authority file: big-endian counted fields.
std::string entry(uint16_t family, const std::string &address, const std::string &number,
                  const std::string &name, const std::string &data)
{
    std::string out;
    // Appends the high byte first, so 256 becomes 01 00. Only 16 bits are kept, so a field must be
    // shorter than 65536 bytes.
    auto word = [&](size_t v) {
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v & 0xFF);
    };
    word(family);
    // The reader tells the fields apart by position alone, so this order is part of the format.
    // The family before them has no count. With "box", "0", kMagic and "aaaa" an entry takes 2 + 5
    // + 3 + 20 + 6 = 36 bytes.
    for (const std::string *field : {&address, &number, &name, &data}) {
        word(field->size());
        out += *field;
    }
    return out;
}

constexpr uint16_t kLocal = 256, kWild = 65535, kInternet = 0;
const std::string kMagic = "MIT-MAGIC-COOKIE-1";

TEST(XClient, CookieOfTheAuthorityFile)
{
    // The length is given because the second byte is NUL; without it the string would end after
    // one byte.
    const std::string binary("\x01\x00\xff\x7f", 4); // cookie data is bytes, NULs included
    struct Case {
        const char *what;
        std::string file;
        int display;
        std::optional<std::string> data; // nullopt: no cookie
    } cases[] = {
        {"the local entry for this host and display",
         entry(kLocal, "box", "0", kMagic, "aaaa"), 0, "aaaa"},
        {"binary data", entry(kLocal, "box", "0", kMagic, binary), 0, binary},
        {"another display's entry is passed over",
         entry(kLocal, "box", "1", kMagic, "one") + entry(kLocal, "box", "2", kMagic, "two"), 2,
         "two"},
        {"another host's entry is passed over",
         entry(kLocal, "other", "0", kMagic, "no") + entry(kLocal, "box", "0", kMagic, "yes"), 0,
         "yes"},
        {"a network entry is not local",
         entry(kInternet, "box", "0", kMagic, "net"), 0, std::nullopt},
        {"the wildcard family takes any host",
         entry(kWild, "", "3", kMagic, "wild"), 3, "wild"},
        {"an empty number takes any display",
         entry(kLocal, "box", "", kMagic, "any"), 9, "any"},
        {"another kind of authorization is passed over",
         entry(kLocal, "box", "0", "XDM-AUTHORIZATION-1", "xdm") +
             entry(kLocal, "box", "0", kMagic, "magic"),
         0, "magic"},
        {"the first matching entry wins",
         entry(kLocal, "box", "0", kMagic, "first") + entry(kWild, "", "0", kMagic, "second"), 0,
         "first"},
        {"display 1 is not display 10", entry(kLocal, "box", "10", kMagic, "ten"), 1,
         std::nullopt},
        {"an empty file", "", 0, std::nullopt},
        {"a field that runs past the end ends the reading",
         entry(kLocal, "box", "0", kMagic, "cut").substr(0, 20), 0, std::nullopt},
        {"a count that runs past the end, then what would match",
         std::string("\x01\x00\xff\xff", 4) + entry(kLocal, "box", "0", kMagic, "late"), 0,
         std::nullopt},
        {"an odd last byte", entry(kLocal, "box", "0", kMagic, "ok") + "\x01", 0, "ok"},
    };
    // The 20-byte cut ends inside the name: family, address and number take 10 bytes, the name's
    // count 2, and only 8 of its 18 bytes are left. In the case after it the count 0xFFFF runs
    // past the end, so the good entry behind it is not reached.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The host name is an argument, so the result does not depend on the machine running the
        // test.
        const lumenix::XCookie cookie = lumenix::findCookie(c.file, c.display, "box");
        if (c.data) {
            EXPECT_EQ(cookie.name, kMagic);
            EXPECT_EQ(cookie.data, *c.data);
        } else {
            EXPECT_EQ(cookie.name, "");
            EXPECT_EQ(cookie.data, "");
        }
    }
}

// Where the file is looked for: $XAUTHORITY, else ~/.Xauthority, else
// nowhere.
TEST(XClient, AuthorityFileLocation)
{
    lumenix_test::ScratchDir dir("xclient_");
    // With an empty path the files below would be written to the root directory.
    ASSERT_FALSE(dir.path().empty());
    const std::string home = dir.path().string(), own = home + "/own-authority";
    // The wildcard family matches whatever this machine is called. The temporary stream closes at
    // the end of the statement, so the bytes are on disk before they are looked up.
    std::ofstream(home + "/.Xauthority", std::ios::binary) << entry(kWild, "", "4", kMagic, "home");
    std::ofstream(own, std::ios::binary) << entry(kWild, "", "4", kMagic, "own");

    const char *savedHome = std::getenv("HOME");
    const char *savedAuthority = std::getenv("XAUTHORITY");
    // The text is copied because setenv may invalidate what getenv returned. The old pointers are
    // used later only to tell an unset variable from an empty one.
    const std::string oldHome = savedHome ? savedHome : "";
    const std::string oldAuthority = savedAuthority ? savedAuthority : "";

    struct Case {
        const char *what;
        const char *home;      // null: unset
        const char *authority; // null: unset
        const char *data;
    } cases[] = {
        {"XAUTHORITY first", home.c_str(), own.c_str(), "own"},
        {"an empty XAUTHORITY counts as unset", home.c_str(), "", "home"},
        {"else the home's .Xauthority", home.c_str(), nullptr, "home"},
        {"a named file that is not there", home.c_str(), "/nonexistent/authority", ""},
        {"neither", nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        c.authority ? setenv("XAUTHORITY", c.authority, 1) : unsetenv("XAUTHORITY");
        // A named file that is missing yields no cookie, although the home's file has an entry for
        // display 4. A failed EXPECT does not leave the test, so the variables below are still
        // restored.
        EXPECT_EQ(lumenix::authorityCookie(4).data, c.data);
    }
    savedHome ? setenv("HOME", oldHome.c_str(), 1) : unsetenv("HOME");
    savedAuthority ? setenv("XAUTHORITY", oldAuthority.c_str(), 1) : unsetenv("XAUTHORITY");
}

} // namespace
