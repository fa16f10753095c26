// The sectioned description-file reader: loading, tokens, section search,
// statement lookup, typed getters, lists, version, tag, comment and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_private.h"
#include "config/vesa.h"
#include "host/host.h"
#include "lumenix/services.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Context = VESAContextPtr;

class VesaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vesa_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "t.ini").string();
        VESAErrors = 0;
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        VESAErrors = 0;
    }

    // Writes text as the test file and opens it.
    Context open(std::string_view text)
    {
        std::ofstream(path_, std::ios::binary).write(text.data(), text.size());
        return Context(VESAOpen(path_.c_str()));
    }

    // The section [S] of a test file holding it with body, from line 2.
    Context openSection(const std::string &body)
    {
        Context root = open("[S]\n" + body);
        return Context(root ? VESASection(root.get(), nullptr, "[S]") : nullptr);
    }

    // The report prefix for a line of the test file.
    std::string at(int line) const { return "[" + path_ + ":" + std::to_string(line) + "] "; }

    struct ValueCase {
        const char *value; // as written in the file
        int expected;
        bool error;
    };

    // Each value as the statement "K = value;" on line 2, read with get: the
    // expected result, and for a bad value the one report message(value) on
    // that line.
    template <size_t N, typename Get, typename Message>
    void checkValues(const ValueCase (&cases)[N], Get get, Message message)
    {
        for (const ValueCase &c : cases) {
            SCOPED_TRACE(c.value);
            Context root = open(std::string("\nK = ") + c.value + ";\n");
            ASSERT_TRUE(root);
            lumenix::LogCapture log;
            VESAErrors = 0;
            EXPECT_EQ(get(root.get()), c.expected);
            EXPECT_EQ(log.text(), c.error ? at(2) + message(c.value) : "");
            EXPECT_EQ(VESAErrors, c.error ? 1 : 0);
        }
    }

    fs::path dir_;
    std::string path_;
};

// Every token up to the end of the text; an illegal byte shows as "<illegal>".
std::vector<std::string> readAll(VESAContext *context)
{
    std::vector<std::string> tokens;
    for (;;) {
        const char *t = VESAToken(context);
        if (t) {
            tokens.emplace_back(t);
        } else if (context->position < context->file->end) {
            tokens.emplace_back("<illegal>");
        } else {
            break;
        }
    }
    return tokens;
}

// ---------------------------------------------------------------- loading

TEST_F(VesaTest, OpenLoadsTheWholeFile)
{
    const std::string text = "[A]\0KEY = 1;\n"s;
    Context root = open(text);
    ASSERT_TRUE(root);
    EXPECT_EQ(VESAGetFileLength(root.get()), static_cast<int>(text.size()));
    EXPECT_EQ(root->file->refCount, 1);
    EXPECT_EQ(root->file->end, root->file->text + text.size());
    EXPECT_EQ(root->file->end[0], '\0');
    EXPECT_EQ(std::memcmp(root->file->text, text.data(), text.size()), 0);
    EXPECT_STREQ(root->file->name, path_.c_str());
    EXPECT_EQ(root->position, root->file->text);
    EXPECT_EQ(root->line, 1);
    EXPECT_EQ(root->depth, 0);
}

TEST_F(VesaTest, ATextInMemoryReadsAsTheSameFileWould)
{
    // Only length bytes count: the byte behind them, not even a NUL here,
    // is no part of the text, and the text is a copy of its own.
    std::string source = "[A]\nKEY = 1;\n\nBAD = x;\n[B]\nKEY = 2;\n";
    const int length = static_cast<int>(source.find("[B]"));
    Context fromFile = open(source.substr(0, static_cast<size_t>(length)));
    Context fromText(VESAOpenText("built-in", source.data(), length));
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromText);
    source.assign(source.size(), '!');
    EXPECT_EQ(VESAGetFileLength(fromText.get()), length);
    EXPECT_EQ(fromText->file->end, fromText->file->text + length);
    EXPECT_EQ(fromText->file->end[0], '\0');
    EXPECT_EQ(std::memcmp(fromText->file->text, fromFile->file->text, static_cast<size_t>(length)), 0);
    EXPECT_EQ(fromText->line, 1);
    EXPECT_EQ(VESASection(fromText.get(), nullptr, "[B]"), nullptr);
    Context a(VESASection(fromText.get(), nullptr, "[A]"));
    ASSERT_TRUE(a);
    EXPECT_STREQ(VESAGetString(a.get(), "KEY", nullptr), "1");
    lumenix::LogCapture log;
    EXPECT_EQ(VESAGetInt(a.get(), "BAD", "7"), 7);
    EXPECT_EQ(log.text().rfind("[built-in:4] ", 0), 0u) << log.text();

    EXPECT_EQ(VESAOpenText(nullptr, "", 0), nullptr);
    EXPECT_EQ(VESAOpenText("n", nullptr, 0), nullptr);
    EXPECT_EQ(VESAOpenText("n", "", -1), nullptr);
    Context empty(VESAOpenText("n", "", 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(VESAToken(empty.get()), nullptr);
}

TEST_F(VesaTest, EmptyFileGivesNoTokens)
{
    Context root = open("");
    ASSERT_TRUE(root);
    EXPECT_EQ(VESAGetFileLength(root.get()), 0);
    EXPECT_EQ(VESAToken(root.get()), nullptr);
    EXPECT_EQ(VESAGetString(root.get(), "KEY", nullptr), nullptr);
}

TEST_F(VesaTest, UnopenableFilesGiveNullQuietly)
{
    lumenix::LogCapture log;
    EXPECT_EQ(VESAOpen((dir_ / "missing.ini").c_str()), nullptr);
    // A directory opens for reading on some systems but cannot be read.
    EXPECT_EQ(VESAOpen(dir_.c_str()), nullptr);
    EXPECT_EQ(VESAOpen(nullptr), nullptr);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, NullArgumentsAreHarmless)
{
    VESADestroy(nullptr);
    EXPECT_EQ(VESAGetFileLength(nullptr), 0);
    EXPECT_EQ(VESAToken(nullptr), nullptr);
    EXPECT_EQ(VESASection(nullptr, nullptr, "[A]"), nullptr);
    EXPECT_EQ(VESAGetString(nullptr, "K", "d"), nullptr);
    EXPECT_EQ(VESAGetInt(nullptr, "K", "5"), 0);
    EXPECT_EQ(VESAGetScaled(nullptr, "K", "5"), 0);
    EXPECT_EQ(VESAGetBool(nullptr, "K", "YES"), 0);
    EXPECT_EQ(VESAGetToken(nullptr, "K", "A", "A", 3, nullptr), 0);
    EXPECT_EQ(VESAGetStringArray(nullptr, nullptr, 4), -1);
    EXPECT_EQ(VESAGetTag(nullptr), nullptr);
    EXPECT_EQ(VESAGetComment(nullptr), nullptr);
    int major = 0, minor = 0;
    VESAGetVersion(nullptr, &major, &minor);
    EXPECT_EQ(major, -1);
    EXPECT_EQ(minor, -1);
    Context root = open("K = 5;\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(VESAGetBool(root.get(), nullptr, "YES"), 0);
    EXPECT_EQ(VESAGetToken(root.get(), nullptr, "A", "A", 3, nullptr), 0);
    EXPECT_EQ(VESAGetInt(root.get(), nullptr, "5"), 0);
}

// ---------------------------------------------------------------- tokens

// The class of each byte as this file format defines it.
enum class Kind { Illegal, LineEnd, Blank, Quote, Sign, Slash, Word };

Kind expectedKind(int b)
{
    if (b == 0 || b == '\n')
        return Kind::LineEnd;
    if (b == '\t' || b == '\r' || b == 26 || std::strchr(" (),{}", b))
        return Kind::Blank;
    if (b == '"')
        return Kind::Quote;
    if (std::strchr("-;=", b))
        return Kind::Sign;
    if (b == '/')
        return Kind::Slash;
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
        std::strchr("._[]", b))
        return Kind::Word;
    return Kind::Illegal;
}

TEST_F(VesaTest, EveryByteHasItsClass)
{
    for (int b = 0; b < 256; ++b) {
        if (b == '"')
            continue; // a quote opens a string: see QuotedStrings
        SCOPED_TRACE("byte " + std::to_string(b));
        const char c = static_cast<char>(b);
        Context root = open("A"s + c + "B\n");
        ASSERT_TRUE(root);
        lumenix::LogCapture log;
        VESAErrors = 0;
        const std::vector<std::string> tokens = readAll(root.get());
        const char up = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : c;
        std::vector<std::string> expected;
        std::string message;
        int lines = 2;
        switch (expectedKind(b)) {
        case Kind::Illegal:
            expected = {"A", "<illegal>", "B"};
            message = at(1) + "illegal character " + std::to_string(b) + "\n";
            break;
        case Kind::LineEnd:
            expected = {"A", "B"};
            lines = 3;
            break;
        case Kind::Blank:
            expected = {"A", "B"};
            break;
        case Kind::Sign:
            expected = {"A", std::string(1, c), "B"};
            break;
        case Kind::Slash:
        case Kind::Word:
            expected = {"A"s + up + "B"};
            break;
        case Kind::Quote:
            break;
        }
        EXPECT_EQ(tokens, expected);
        EXPECT_EQ(root->line, lines);
        EXPECT_EQ(log.text(), message);
        EXPECT_EQ(VESAErrors, message.empty() ? 0 : 1);
    }
}

struct TokenCase {
    std::string text;
    std::vector<std::string> tokens;
    int line; // after reading everything
};

TEST_F(VesaTest, TokenShapes)
{
    const TokenCase cases[] = {
        {"Key = value;", {"KEY", "=", "VALUE", ";"}, 1},
        {"[Screen]\n", {"[SCREEN]"}, 2},
        {"640x480 0x3c0 25.175", {"640X480", "0X3C0", "25.175"}, 1},
        {"FileLimit = -1;", {"FILELIMIT", "=", "-", "1", ";"}, 1},
        {"x=-5;", {"X", "=", "-", "5", ";"}, 1},
        {"(1, 2) {3}", {"1", "2", "3"}, 1},
        // Paths: a single slash belongs to the word, two start a comment.
        {"ibm/vga.vda", {"IBM/VGA.VDA"}, 1},
        {"/x a/ b/", {"/X", "A/", "B/"}, 1},
        {"a/b//c\nd", {"A/B", "D"}, 2},
        // A comment runs to the line end, which still counts.
        {"A = 1; // B = 2;\nC = 3;", {"A", "=", "1", ";", "C", "=", "3", ";"}, 2},
        {"A //", {"A"}, 1},
        {"// only\n// comments", {}, 2},
        // CR LF counts one line per LF; NUL is a line end.
        {"A\r\nB\r\nC\r\n", {"A", "B", "C"}, 4},
        {"A\0B\0"s, {"A", "B"}, 3},
        {"\r\r\n\n", {}, 3},
        // The last word of the file needs no line end.
        {"LAST", {"LAST"}, 1},
        {"one two", {"ONE", "TWO"}, 1},
    };
    for (const TokenCase &c : cases) {
        SCOPED_TRACE(c.text);
        Context root = open(c.text);
        ASSERT_TRUE(root);
        EXPECT_EQ(readAll(root.get()), c.tokens);
        EXPECT_EQ(root->line, c.line);
        EXPECT_EQ(root->position, root->file->end);
    }
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, QuotedStrings)
{
    const TokenCase cases[] = {
        {"\"Mixed Case/path.VDA\" x", {"Mixed Case/path.VDA", "X"}, 1},
        {"\"\" x", {"", "X"}, 1},
        // An escaped quote keeps its backslash and does not end the string.
        {R"("say \"hi\"" x)", {R"(say \"hi\")", "X"}, 1},
        {R"("a\\" b")", {R"(a\\" b)"}, 1},
        // Line ends inside belong to the string and are not counted.
        {"\"two\nlines\" x\ny", {"two\nlines", "X", "Y"}, 2},
        // Comment marks and signs inside are plain bytes; a header inside
        // quotes still reads as a header token.
        {"\"// ; = !\" \"[SCREEN]\"", {"// ; = !", "[SCREEN]"}, 1},
        // Never closed: up to the end of the text.
        {"\"open to the end\n", {"open to the end\n"}, 1},
        {"x\"", {"X", ""}, 1},
    };
    for (const TokenCase &c : cases) {
        SCOPED_TRACE(c.text);
        Context root = open(c.text);
        ASSERT_TRUE(root);
        EXPECT_EQ(readAll(root.get()), c.tokens);
        EXPECT_EQ(root->line, c.line);
    }
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, IllegalCharacterIsReportedAndReadingGoesOn)
{
    Context root = open("A\n  B ! C\n\xe9 D");
    ASSERT_TRUE(root);
    lumenix::LogCapture log;
    EXPECT_STREQ(VESAToken(root.get()), "A");
    EXPECT_STREQ(VESAToken(root.get()), "B");
    EXPECT_EQ(VESAToken(root.get()), nullptr);
    EXPECT_STREQ(VESAToken(root.get()), "C");
    EXPECT_EQ(VESAToken(root.get()), nullptr);
    EXPECT_STREQ(VESAToken(root.get()), "D");
    EXPECT_EQ(VESAToken(root.get()), nullptr);
    EXPECT_EQ(log.text(), at(2) + "illegal character 33\n" + at(3) + "illegal character 233\n");
    EXPECT_EQ(VESAErrors, 2);
}

TEST_F(VesaTest, LongTokensAreCutAtTheBufferSize)
{
    const std::string full(1023, 'W');
    const std::string over = full + "XYZ";
    const struct {
        std::string text;
        bool cut;
        const char *next; // the token after it; null: the end
    } cases[] = {
        {full + " next", false, "NEXT"},
        {over + " next", true, "NEXT"},
        {full + "\n", false, nullptr},
        {"\"" + full + "\" next", false, "NEXT"},
        {"\"" + over + "\" next", true, "NEXT"},
        {"\"" + over + " next", true, nullptr}, // never closed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        Context root = open("\n" + c.text);
        ASSERT_TRUE(root);
        lumenix::LogCapture log;
        VESAErrors = 0;
        const char *t = VESAToken(root.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t, full);
        EXPECT_EQ(log.text(), c.cut ? at(2) + "token too long, cut to 1023 characters\n" : "");
        EXPECT_EQ(VESAErrors, c.cut ? 1 : 0);
        // The rest of an over-long token is skipped, not read as another.
        EXPECT_STREQ(VESAToken(root.get()), c.next);
    }
}

// ---------------------------------------------------------------- sections

TEST_F(VesaTest, SectionStartsAfterItsHeader)
{
    Context root = open("TOP = 1;\n// x\n[FONTPATH]\n \"/usr/lib/fonts\";\n[OTHER]\n");
    ASSERT_TRUE(root);
    Context fonts(VESASection(root.get(), nullptr, "[FONTPATH]"));
    ASSERT_TRUE(fonts);
    EXPECT_NE(fonts.get(), root.get());
    EXPECT_EQ(fonts->line, 3);
    EXPECT_EQ(fonts->depth, 1);
    EXPECT_STREQ(fonts->path[0], "[FONTPATH]");
    EXPECT_EQ(fonts->file, root->file);
    EXPECT_EQ(root->file->refCount, 2);
    EXPECT_STREQ(VESAToken(fonts.get()), "/usr/lib/fonts");
    // The parent did not move.
    EXPECT_EQ(root->position, root->file->text);
    EXPECT_STREQ(VESAGetString(root.get(), "TOP", nullptr), "1");

    // Not there: null, no message; names are compared as read (upper case).
    lumenix::LogCapture log;
    EXPECT_EQ(VESASection(root.get(), nullptr, "[MISSING]"), nullptr);
    EXPECT_EQ(VESASection(root.get(), nullptr, "[fontpath]"), nullptr);
    EXPECT_EQ(root->file->refCount, 2);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, SteppingThroughEveryOccurrence)
{
    Context root = open("[SCREEN]\nID = 1;\n[OTHER]\nID = 9;\n[SCREEN]\nID = 2;\n"
                        "[RESOLUTIONS] 640x480;\n[SCREEN]\nID = 3;\n");
    ASSERT_TRUE(root);
    VESAContext *screen = VESASection(root.get(), nullptr, "[SCREEN]");
    std::vector<int> ids;
    std::vector<int> lines;
    while (screen) {
        ids.push_back(VESAGetInt(screen, "ID", "0"));
        lines.push_back(screen->line);
        EXPECT_EQ(root->file->refCount, 2);
        EXPECT_EQ(screen->depth, 1);
        VESAContext *next = VESASection(screen, &screen, nullptr);
        if (next) {
            EXPECT_EQ(next, screen); // the same context moved on
        }
        screen = next;
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lines, (std::vector<int>{1, 5, 8}));
    // The call that found nothing released the context.
    EXPECT_EQ(root->file->refCount, 1);
}

TEST_F(VesaTest, NestedSectionIsBoundedByTheNextEnclosingHeader)
{
    Context root = open("[SCREEN]\nID = 1;\n[OTHER]\n"
                        "[SCREEN]\nID = 2;\n[RESOLUTIONS] 800x600;\n"
                        "[SCREEN]\nID = 3;\n[COMMENT]\n");
    ASSERT_TRUE(root);
    std::vector<std::string> found;
    VESAContext *screen = VESASection(root.get(), nullptr, "[SCREEN]");
    while (screen) {
        Context res(VESASection(screen, nullptr, "[RESOLUTIONS]"));
        found.push_back(res ? VESAToken(res.get()) : "none");
        if (res) {
            EXPECT_EQ(res->depth, 2);
            EXPECT_STREQ(res->path[0], "[SCREEN]");
            EXPECT_STREQ(res->path[1], "[RESOLUTIONS]");
        }
        screen = VESASection(screen, &screen, nullptr);
    }
    // The first stops at the second [SCREEN] (not at [OTHER]), the last at the end.
    EXPECT_EQ(found, (std::vector<std::string>{"none", "800X600", "none"}));
    EXPECT_EQ(root->file->refCount, 1);

    // A name equal to an enclosing one is never found.
    Context first(VESASection(root.get(), nullptr, "[SCREEN]"));
    ASSERT_TRUE(first);
    EXPECT_EQ(VESASection(first.get(), nullptr, "[SCREEN]"), nullptr);
    EXPECT_EQ(root->file->refCount, 2);
}

TEST_F(VesaTest, DescendInPlace)
{
    Context root = open("[SCREEN]\nDEPTH = 8;\n[RESOLUTIONS]\n1024x768;\n");
    ASSERT_TRUE(root);
    VESAContext *context = VESASection(root.get(), nullptr, "[SCREEN]");
    ASSERT_NE(context, nullptr);
    VESAContext *same = VESASection(context, &context, "[RESOLUTIONS]");
    ASSERT_EQ(same, context);
    EXPECT_EQ(context->depth, 2);
    EXPECT_EQ(context->line, 3);
    EXPECT_EQ(root->file->refCount, 2);
    EXPECT_STREQ(VESAToken(context), "1024X768");
    // Failing in place releases the context itself.
    EXPECT_EQ(VESASection(context, &context, "[MISSING]"), nullptr);
    EXPECT_EQ(root->file->refCount, 1);
}

TEST_F(VesaTest, ReusingAnotherContext)
{
    Context root = open("[A]\nX = 1;\n[B]\nX = 2;\n");
    ASSERT_TRUE(root);
    VESAContext *a = VESASection(root.get(), nullptr, "[A]");
    ASSERT_NE(a, nullptr);
    // a takes root's place and path, then searches for [B].
    VESAContext *b = VESASection(root.get(), &a, "[B]");
    ASSERT_EQ(b, a);
    EXPECT_EQ(b->depth, 1);
    EXPECT_STREQ(b->path[0], "[B]");
    EXPECT_EQ(VESAGetInt(b, "X", nullptr), 2);
    EXPECT_EQ(root->file->refCount, 2);
    // A failed search with a reused context releases it.
    EXPECT_EQ(VESASection(root.get(), &b, "[C]"), nullptr);
    EXPECT_EQ(root->file->refCount, 1);

    // A context of another file moves over, reference and all.
    Context other(VESAOpen(path_.c_str()));
    ASSERT_TRUE(other);
    VESAContext *moved = VESASection(other.get(), nullptr, "[A]");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(VESASection(root.get(), &moved, "[B]"), moved);
    EXPECT_EQ(moved->file, root->file);
    EXPECT_EQ(other->file->refCount, 1);
    EXPECT_EQ(root->file->refCount, 2);
    VESADestroy(moved);
}

TEST_F(VesaTest, ContextsMayBeReleasedInAnyOrder)
{
    Context root = open("[A]\nX = 1;\n[B]\nX = 2;\n");
    ASSERT_TRUE(root);
    Context a(VESASection(root.get(), nullptr, "[A]"));
    Context b(VESASection(root.get(), nullptr, "[B]"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(root->file->refCount, 3);
    root.reset();
    EXPECT_EQ(a->file->refCount, 2);
    EXPECT_EQ(VESAGetInt(b.get(), "X", nullptr), 2);
    Context stepped(VESASection(a.get(), nullptr, "[B]"));
    ASSERT_TRUE(stepped);
    EXPECT_EQ(VESAGetInt(stepped.get(), "X", nullptr), 2);
    b.reset();
    stepped.reset();
    EXPECT_EQ(a->file->refCount, 1);
    EXPECT_EQ(VESAGetInt(a.get(), "X", nullptr), 1);
}

TEST_F(VesaTest, PathDepthLimit)
{
    std::string text;
    for (int i = 1; i <= 17; ++i)
        text += "[L" + std::to_string(i) + "]\n";
    Context root = open(text);
    ASSERT_TRUE(root);
    lumenix::LogCapture log;
    VESAContext *context = VESASection(root.get(), nullptr, "[L1]");
    for (int i = 2; context && i <= 16; ++i) {
        const std::string name = "[L" + std::to_string(i) + "]";
        context = VESASection(context, &context, name.c_str());
    }
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->depth, 16);
    EXPECT_STREQ(context->path[15], "[L16]");
    EXPECT_EQ(context->line, 16);
    EXPECT_EQ(log.text(), "");

    // One name more is refused and reported; the working context goes.
    Context copy(VESASection(context, nullptr, "[L17]"));
    EXPECT_FALSE(copy);
    EXPECT_EQ(log.text(), at(16) + "section nesting deeper than 16\n");
    EXPECT_EQ(VESAErrors, 1);
    EXPECT_EQ(root->file->refCount, 2);
    EXPECT_EQ(VESASection(context, &context, "[L17]"), nullptr);
    EXPECT_EQ(VESAErrors, 2);
    EXPECT_EQ(root->file->refCount, 1);
}

// ---------------------------------------------------------------- statements

// A word is compared upper-cased, however long it is and however its
// bytes fall into the eight-byte steps of the comparison: the word
// lowercase8 is LOWERCASE8, never the name "lowercase8" a caller asks for.
TEST_F(VesaTest, WordsCompareUpperCasedWhateverTheirLength)
{
    for (const std::string name : {"lowcase8", "lowercase16bytes", "mixedCase"}) {
        SCOPED_TRACE(name);
        std::string upper = name;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Context root = open("[S]\n  " + name + " = 1;\n  B = 2;\n");
        ASSERT_TRUE(root);
        Context section(VESASection(root.get(), nullptr, "[S]"));
        ASSERT_TRUE(section);
        for (int round = 0; round < 2; ++round) { // a lookup leaves the place as it was
            EXPECT_EQ(VESAGetString(section.get(), name.c_str(), nullptr), nullptr);
            EXPECT_STREQ(VESAGetString(section.get(), upper.c_str(), nullptr), "1");
            EXPECT_STREQ(VESAGetString(section.get(), "B", nullptr), "2");
        }
    }
    // An enclosing section named by a quoted header keeps its case: the
    // word header [c]g.ddx after it is another name and is found.
    Context root = open("\"[c]g.ddx\"\n  A = 1;\n[c]g.ddx\n  B = 2;\n");
    ASSERT_TRUE(root);
    Context quoted(VESASection(root.get(), nullptr, "[c]g.ddx"));
    ASSERT_TRUE(quoted);
    Context word(VESASection(quoted.get(), nullptr, "[C]G.DDX"));
    ASSERT_TRUE(word);
    EXPECT_STREQ(VESAGetString(word.get(), "B", nullptr), "2");
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, StatementLookup)
{
    Context root = open("[KEYBOARD]\n"
                        "  Layout = \"de\";   // German\n"
                        "  Map = us;\n"
                        "  delay = 250;\n"
                        "[POINTER]\n"
                        "  DEVICE = \"/dev/mouse\";\n");
    ASSERT_TRUE(root);
    Context kbd(VESASection(root.get(), nullptr, "[KEYBOARD]"));
    ASSERT_TRUE(kbd);
    char *const position = kbd->position;
    // Any order, any number of times; the position and line stay.
    EXPECT_STREQ(VESAGetString(kbd.get(), "DELAY", nullptr), "250");
    EXPECT_STREQ(VESAGetString(kbd.get(), "LAYOUT", nullptr), "de");
    EXPECT_STREQ(VESAGetString(kbd.get(), "MAP", nullptr), "US");
    EXPECT_STREQ(VESAGetString(kbd.get(), "DELAY", nullptr), "250");
    EXPECT_EQ(kbd->position, position);
    EXPECT_EQ(kbd->line, 1);
    // The value lives in the token buffer.
    EXPECT_EQ(VESAGetString(kbd.get(), "MAP", nullptr), kbd->token);
    // Keys are compared exactly: as read, in upper case.
    EXPECT_EQ(VESAGetString(kbd.get(), "Layout", nullptr), nullptr);
    // Absent: the lookup stops at the next header and gives the default.
    EXPECT_EQ(VESAGetString(kbd.get(), "DEVICE", nullptr), nullptr);
    char *def = VESAGetString(kbd.get(), "DEVICE", "none");
    EXPECT_EQ(def, kbd->token);
    EXPECT_STREQ(def, "none");
    // Statements ahead of the first header belong to the root only until it.
    Context top = open("A = 1;\n[S]\nB = 2;\n");
    ASSERT_TRUE(top);
    EXPECT_STREQ(VESAGetString(top.get(), "A", nullptr), "1");
    EXPECT_EQ(VESAGetString(top.get(), "B", nullptr), nullptr);
    EXPECT_EQ(VESAErrors, 0);
}

// Only a statement's first token is its key: a value, a word inside a
// quoted string, part of a longer word or the separators between
// statements never answer for one, and a key that is no word is found
// only as a quoted key. Line ends inside a string are not counted.
TEST_F(VesaTest, OnlyAStatementsFirstTokenIsItsKey)
{
    Context s = openSection("  HORSYNCTIME = 1;\n"
                            "  HORADDRTIME = HORSYNCSTART;\n"
                            "  XHORPIXEL = 2;\n"
                            "  QNAME = \"HORBLANKTIME = 5\";\n"
                            "  SEMI = \"a; HORPIXEL = 10\";\n"
                            "  \"\n\" = 3;\n"
                            "  \" A\" = 4;\n"
                            "  HORSYNCSTART=7;HORPIXEL = 8;\n"
                            "[NEXT]\n"
                            "  HORPIXEL = 1;\n"
                            "  NEXTONLY = 9;\n");
    ASSERT_TRUE(s);
    const struct {
        const char *key;
        const char *value; // null: the default stands
        int line;
    } cases[] = {
        {"HORSYNCSTART", "7", 9},  {"HORPIXEL", "8", 9},   {"XHORPIXEL", "2", 4},
        {"HORBLANKTIME", nullptr, 1}, {"HORPIXE", nullptr, 1}, {"ORPIXEL", nullptr, 1},
        {"5", nullptr, 1},         {"\n", "3", 7},          {" A", "4", 8},
        {" ", nullptr, 1},         {"A", nullptr, 1},       {"=", nullptr, 1},
        {";", nullptr, 1},         {"", nullptr, 1},        {"NEXTONLY", nullptr, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.key)));
        int line = 0;
        const char *got = vesaGetStringAt(s.get(), c.key, nullptr, &line);
        if (c.value)
            EXPECT_STREQ(got, c.value);
        else
            EXPECT_EQ(got, nullptr);
        EXPECT_EQ(line, c.line);
    }
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, StatementSyntaxErrors)
{
    const struct {
        std::string body;
        int line;
    } cases[] = {
        {"KEY 5;\n", 2},          // no "="
        {"KEY = [X]\n", 2},       // a header where the value belongs
        {"KEY =\n", 3},           // the text ends (the line end was read)
        {"\nKEY\n[NEXT]\n", 4},   // a header instead of "="
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        Context s = openSection(c.body);
        ASSERT_TRUE(s);
        lumenix::LogCapture log;
        VESAErrors = 0;
        EXPECT_STREQ(VESAGetString(s.get(), "KEY", "dflt"), "dflt");
        EXPECT_EQ(log.text(), at(c.line) + "synatx error\n");
        EXPECT_EQ(VESAErrors, 1);
        EXPECT_EQ(s->line, 1);
    }
}

TEST_F(VesaTest, NegativeValueShiftsTheStride)
{
    Context root = open("[SERVER]\nFileLimit = -1;\nDepth = 8;\n[NEXT]\nDEPTH = 4;\n");
    ASSERT_TRUE(root);
    Context s(VESASection(root.get(), nullptr, "[SERVER]"));
    ASSERT_TRUE(s);
    lumenix::LogCapture log;
    // "-" is the value: not a number; reading goes on with the default.
    EXPECT_EQ(VESAGetInt(s.get(), "FILELIMIT", "-1"), -1);
    EXPECT_EQ(VESAGetInt(s.get(), "FILELIMIT", "64"), 64);
    EXPECT_EQ(log.text(), at(2) + "integer number expected (FILELIMIT -)\n" + at(2) +
                              "integer number expected (FILELIMIT -)\n");
    // The statement after it is out of step and not found; the lookup that
    // steps over the shifted statement says so.
    log.clear();
    VESAErrors = 0;
    EXPECT_EQ(VESAGetInt(s.get(), "DEPTH", "16"), 16);
    EXPECT_EQ(log.text(), at(2) + "';' expected after FILELIMIT\n");
    EXPECT_EQ(VESAErrors, 1);
}

TEST_F(VesaTest, LookupOverAStatementOutOfStepIsReported)
{
    const struct {
        std::string body; // of [S], from line 2
        const char *key;
        const char *value; // null: not found
        std::string log;
    } cases[] = {
        // A missing ";": the next key is swallowed by the group.
        {"Layout = \"de\"\nHotKeyExit = no;\n", "HOTKEYEXIT", nullptr,
         "2] ';' expected after LAYOUT\n"},
        {"Layout = \"de\"\nHotKeyExit = no;\n", "LAYOUT", "de", ""},
        // A five-token statement shifts every later one; one report each
        // lookup, at the first group out of step.
        {"A = - 1;\nB = 2;\nC = 3;\nD = 4;\n", "D", nullptr, "2] ';' expected after A\n"},
        {"A = 1\nB = 2\nC = 3\nD = 4;\n", "D", nullptr, "2] ';' expected after A\n"},
        // The group is named by its first token's line, wherever it ends.
        {"A = 1;\n\nB =\n 2 C = 3;\n", "C", nullptr, "4] ';' expected after B\n"},
        // A key ahead of the shifted statement is found without a report.
        {"A = 1;\nB = - 1;\nC = 3;\n", "A", "1", ""},
        // A statement cut short by the next header hides nothing.
        {"A = 1;\nB = 2\n[NEXT]\nC = 3;\n", "C", nullptr, ""},
        {"A = 1;\nB = 2\n", "C", nullptr, ""},
        // Every statement in step: nothing to report.
        {"A = 1; B = \"x y\";\nC = 3;\n", "C", "3", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body + " / " + c.key);
        Context s = openSection(c.body);
        ASSERT_TRUE(s);
        lumenix::LogCapture log;
        VESAErrors = 0;
        const char *got = VESAGetString(s.get(), c.key, nullptr);
        if (c.value)
            EXPECT_STREQ(got, c.value);
        else
            EXPECT_EQ(got, nullptr);
        const std::string want = c.log.empty() ? "" : "[" + path_ + ":" + c.log;
        EXPECT_EQ(log.text(), want);
        EXPECT_EQ(VESAErrors, c.log.empty() ? 0 : 1);
        // The stepping is unchanged: the lookup leaves the context in place.
        EXPECT_EQ(s->line, 1);
    }
}

// ---------------------------------------------------------------- getters

// Lookups from one place learn the body there, and section searches from
// it step over what they learnt. Every later lookup and search must read
// as the first lookup from that place in a freshly loaded text reads: the
// same value, line and reports, whatever the body holds and in whatever
// order keys are asked for.
TEST_F(VesaTest, LaterLookupsReadAsAFirstLookupDoes)
{
    std::string many;
    for (int i = 0; i < 5000; ++i) // more statements than a body keeps
        many += "  K" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    const std::string bodies[] = {
        "  A = 1;\n  B = \"two\";\n  C =\n 3;\n  D = x/y;\n  \"Q K\" = 4;\n  = = 5;\n"
        "  E \"=\" 6 \";\"\n  F = \"quoted\nline\";\n  G = 7;\n",
        "  A = 1; // B = 0;\n  B = 2;\n",
        "  A = 1\n  B = 2;\n  C = 3;\n",
        "  A = -1;\n  B = 2;\n  C = 3;\n",
        "  A = " + std::string(1100, 'w') + ";\n  B = 2;\n",
        "  A = 1;\n  B = 2\x01;\n  C = 3;\n",
        "  A = 1;\n  B = 2\n[T]\n  C = 3;\n",
        "  A 1 ;\n  B = 2;\n",
        "  A = [X];\n  B = 2;\n",
        "",
        many,
    };
    const std::vector<std::string> keys = {"A", "B", "C", "D", "E", "F", "G", "Q K", "=", ";",
                                           "K0", "K4999", "ABSENT"};
    struct Reading {
        std::string value, log;
        int line = 0, errors = 0;
        bool found = false;
        bool operator==(const Reading &) const = default;
    };
    const auto read = [](VESAContext *c, const std::string &key) {
        Reading r;
        lumenix::LogCapture log;
        VESAErrors = 0;
        const char *v = vesaGetStringAt(c, key.c_str(), nullptr, &r.line);
        r.found = v != nullptr;
        r.value = v ? v : "";
        r.log = log.text();
        r.errors = VESAErrors;
        return r;
    };
    struct Place {
        bool found = false;
        std::ptrdiff_t offset = 0;
        int line = 0;
        std::string log;
        bool operator==(const Place &) const = default;
    };
    const auto search = [](VESAContext *section, const char *header) {
        Place at;
        lumenix::LogCapture log;
        Context found(VESASection(section, nullptr, header));
        at.log = log.text();
        if (found) {
            at.found = true;
            at.offset = found->position - found->file->text;
            at.line = found->line;
        }
        return at;
    };
    const std::vector<std::string> backwards(keys.rbegin(), keys.rend());
    for (const std::string &body : bodies) {
        SCOPED_TRACE(testing::PrintToString(body.substr(0, 40)));
        const std::string text = "[S]\n" + body + "[NEXT]\n  A = 9;\n[S]\n  A = 2;\n";
        const auto fresh = [&] {
            Context root = open(text);
            return Context(root ? VESASection(root.get(), nullptr, "[S]") : nullptr);
        };
        std::map<std::string, Reading> first;
        for (const std::string &key : keys) {
            Context section = fresh();
            ASSERT_TRUE(section);
            first[key] = read(section.get(), key);
        }
        std::map<std::string, Place> searched;
        for (const char *header : {"[NEXT]", "[S]", "[NOWHERE]"}) {
            Context section = fresh();
            ASSERT_TRUE(section);
            searched[header] = search(section.get(), header);
        }

        Context section = fresh();
        ASSERT_TRUE(section);
        for (const auto *order : {&keys, &backwards, &keys})
            for (const std::string &key : *order) {
                SCOPED_TRACE(key);
                EXPECT_EQ(read(section.get(), key), first[key]);
            }
        for (const char *header : {"[NEXT]", "[S]", "[NOWHERE]"}) {
            SCOPED_TRACE(header);
            EXPECT_EQ(search(section.get(), header), searched[header]);
        }
    }
}

TEST_F(VesaTest, Integers)
{
    const ValueCase cases[] = {
        {"1024", 1024, false},
        {"0x3c0", 960, false},
        {"0XFF", 255, false},
        {"\"0xff\"", 255, false},
        {"010", 8, false},
        {"0", 0, false},
        {"007", 7, false},
        {"4294967295", -1, false},
        {"4294967296", 0, false},       // the low 32 bits
        {"2147483648", INT32_MIN, false},
        {"12ABC", 12, false},           // what follows the digits is ignored
        {"0x1G", 1, false},
        {"\"-1\"", -1, false},
        {"\"+5\"", 5, false},
        {"08", 77, true},               // octal: no digit after the 0
        {"0x", 77, true},
        {"0XG", 77, true},
        {"ABC", 77, true},
        {"\"\"", 77, true},
        {"-", 77, true},
    };
    checkValues(
        cases, [](VESAContext *c) { return VESAGetInt(c, "K", "77"); },
        [](std::string text) {
            // The value as read: unquoted, or upper-cased.
            if (text.front() == '"')
                text = text.substr(1, text.size() - 2);
            else
                for (char &ch : text)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return "integer number expected (K " + text + ")\n";
        });

    Context root = open("[S]\n");
    ASSERT_TRUE(root);
    lumenix::LogCapture log;
    EXPECT_EQ(VESAGetInt(root.get(), "K", "-1"), -1);
    EXPECT_EQ(VESAGetInt(root.get(), "K", "0x10"), 16);
    EXPECT_EQ(VESAGetInt(root.get(), "K", nullptr), 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(VESAGetInt(root.get(), "K", "none"), 0);
    EXPECT_EQ(log.text(), at(1) + "integer number expected (K none)\n");
}

TEST_F(VesaTest, ScaledNumbers)
{
    const ValueCase cases[] = {
        {"1.5", 1500, false},
        {"\"2.22\"", 2220, false},
        {"\"0.313\"", 313, false},
        {"\"1000.0000\"", 1000000, false},
        {"25.175", 25175, false},
        {"\"0.0\"", 0, false},
        {"7", 7000, false},
        {"1.23456", 1234, false},
        {"1.123456789", 1123, false},   // nine fraction digits
        {"1.1234567891", 1000, false},  // ten or more: the fraction is ignored
        {"7.", 7000, false},
        {"7.X", 7000, false},
        {"31.5KHZ", 31000, false},       // every character after the point counts
        // Past the int range the thousandths wrap, as the low 32 bits.
        {"2147483.647", INT32_MAX, false},
        {"2147483.648", INT32_MIN, false},
        {"4294967.296", 0, false},
        {"\"3 . 5\"", 3000, false},
        {"X", -1, true},
        {".5", -1, true},
        {"\"\"", -1, true},
    };
    checkValues(
        cases, [](VESAContext *c) { return VESAGetScaled(c, "K", "9"); },
        [](const char *) { return "Invalid value\n"s; });

    Context root = open("[S]\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(VESAGetScaled(root.get(), "K", "2.5"), 2500);
    EXPECT_EQ(VESAGetScaled(root.get(), "K", nullptr), 0);
}

TEST_F(VesaTest, WordLists)
{
    Context root = open("\nBUS = vga;\nKIND = \"vga\";\nODD = SVGA;\n");
    ASSERT_TRUE(root);
    lumenix::LogCapture log;
    auto bus = [&](const char *key, const char *def) {
        return VESAGetToken(root.get(), key, def, "ISA", 1, "VGA", 2, "PCI", 3, nullptr);
    };
    EXPECT_EQ(bus("BUS", nullptr), 2);
    EXPECT_EQ(bus("NONE", "PCI"), 3);
    EXPECT_EQ(bus("NONE", nullptr), 0);
    EXPECT_EQ(log.text(), "");
    // Not a member: reported, the last pair's value.
    EXPECT_EQ(bus("ODD", "ISA"), 3);
    EXPECT_EQ(bus("KIND", nullptr), 3);
    EXPECT_EQ(VESAGetToken(root.get(), "BUS", nullptr, nullptr), 0);
    EXPECT_EQ(log.text(), at(4) + "Invalid value\n" + at(3) + "Invalid value\n" + at(2) +
                              "Invalid value\n");
    EXPECT_EQ(VESAErrors, 3);
}

TEST_F(VesaTest, TruthValues)
{
    const ValueCase cases[] = {
        {"yes", 1, false},  {"True", 1, false}, {"NO", 0, false},   {"false", 0, false},
        {"\"YES\"", 1, false}, {"\"yes\"", 1, true}, {"maybe", 1, true}, {"0", 1, true},
    };
    checkValues(
        cases, [](VESAContext *c) { return VESAGetBool(c, "K", "NO"); },
        [](const char *) { return "Invalid value\n"s; });
    Context root = open("[S]\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(VESAGetBool(root.get(), "FLAG", "YES"), 1);
    EXPECT_EQ(VESAGetBool(root.get(), "FLAG", "NO"), 0);
    EXPECT_EQ(VESAGetBool(root.get(), "FLAG", nullptr), 0);
}

// ---------------------------------------------------------------- lists

TEST_F(VesaTest, StringListLimit)
{
    const struct {
        int elements;
        int result;
    } cases[] = {{0, 0}, {1, 1}, {256, 256}, {257, -1}, {300, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elements);
        std::string text = "[FONTPATH]\n";
        for (int i = 0; i < c.elements; ++i)
            text += "\"/fonts/" + std::to_string(i) + "\",\n";
        text += ";\nAFTER";
        Context root = open(text);
        ASSERT_TRUE(root);
        Context fonts(VESASection(root.get(), nullptr, "[FONTPATH]"));
        ASSERT_TRUE(fonts);
        // Slots past the limit + 1 show a list reader that writes too far.
        char *dest[300] = {};
        const int n = VESAGetStringArray(fonts.get(), dest, 255);
        EXPECT_EQ(n, c.result);
        // What was stored before the limit stays stored.
        const int stored = std::min(c.elements, 256);
        for (int i = 0; i < 300; ++i) {
            if (i < stored)
                EXPECT_EQ(dest[i] ? dest[i] : "(none)", "/fonts/" + std::to_string(i));
            else
                EXPECT_EQ(dest[i], nullptr) << i;
            Xfree(dest[i]);
        }
        if (n >= 0) {
            EXPECT_STREQ(VESAToken(fonts.get()), "AFTER"); // left after the ";"
        }
    }
}

TEST_F(VesaTest, ListEnds)
{
    // A list ends at ";", at a header (which is read) or at the end.
    Context root = open("[A] x y; 1 2\n[C] p\n[D]\n");
    ASSERT_TRUE(root);
    Context a(VESASection(root.get(), nullptr, "[A]"));
    ASSERT_TRUE(a);
    {
        VESAStringList list(a.get());
        EXPECT_EQ(list.count, 2);
        EXPECT_STREQ(list.words[1], "Y");
    }
    {
        VESAStringList list(a.get()); // on after the ";": "1 2", ended by [C]
        EXPECT_EQ(list.count, 2);
        EXPECT_STREQ(list.words[0], "1");
    }
    EXPECT_STREQ(VESAToken(a.get()), "P");
    EXPECT_EQ(VESAStringList(a.get()).count, 0); // ended by [D]
    EXPECT_EQ(VESAStringList(a.get()).count, 0); // the end
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, IntegerListsAndWidths)
{
    Context root = open("[CLOCKS]\n25 0x1234 -1 010, 70000;\n");
    ASSERT_TRUE(root);
    // "-" is an element of its own and not a number.
    {
        Context clocks(VESASection(root.get(), nullptr, "[CLOCKS]"));
        int32_t dest[8] = {};
        lumenix::LogCapture log;
        EXPECT_EQ(VESAGetIntArray(clocks.get(), dest, 4, 7), -1);
        EXPECT_EQ(log.text(), at(2) + "Invalid value\n");
        EXPECT_EQ(dest[0], 25);
        EXPECT_EQ(dest[1], 0x1234);
    }
    Context values = open("[V]\n25 0x1234 4294967295 010 70000;\n");
    ASSERT_TRUE(values);
    {
        Context v(VESASection(values.get(), nullptr, "[V]"));
        uint8_t dest[6] = {0, 0, 0, 0, 0, 0xAA};
        EXPECT_EQ(VESAGetIntArray(v.get(), dest, 1, 5), 5);
        EXPECT_EQ(dest[1], 0x34);
        EXPECT_EQ(dest[2], 0xFF);
        EXPECT_EQ(dest[3], 8);
        EXPECT_EQ(dest[4], 70000 & 0xFF);
        EXPECT_EQ(dest[5], 0xAA); // nothing beyond the list
    }
    {
        Context v(VESASection(values.get(), nullptr, "[V]"));
        uint16_t dest[5] = {};
        EXPECT_EQ(VESAGetIntArray(v.get(), dest, 2, 4), 5);
        EXPECT_EQ(dest[1], 0x1234);
        EXPECT_EQ(dest[2], 0xFFFF);
        EXPECT_EQ(dest[4], 70000 & 0xFFFF);
    }
    {
        Context v(VESASection(values.get(), nullptr, "[V]"));
        int32_t dest[5] = {};
        EXPECT_EQ(VESAGetIntArray(v.get(), dest, 4, 4), 5);
        EXPECT_EQ(dest[2], -1);
        EXPECT_EQ(dest[4], 70000);
    }
    {
        // Limit: at most limit + 1 elements.
        Context v(VESASection(values.get(), nullptr, "[V]"));
        int32_t dest[5] = {};
        EXPECT_EQ(VESAGetIntArray(v.get(), dest, 4, 3), -1);
        EXPECT_EQ(dest[3], 8);
    }
    for (int width : {0, 3, 8, -4}) {
        Context v(VESASection(values.get(), nullptr, "[V]"));
        int64_t dest[5] = {};
        EXPECT_EQ(VESAGetIntArray(v.get(), dest, width, 4), -1) << width;
        EXPECT_EQ(VESAGetScaledArray(v.get(), dest, width, 4), -1) << width;
    }
    // No destination: refused, nothing read.
    Context v(VESASection(values.get(), nullptr, "[V]"));
    ASSERT_TRUE(v);
    EXPECT_EQ(VESAGetIntArray(v.get(), nullptr, 4, 4), -1);
    EXPECT_EQ(VESAGetScaledArray(v.get(), nullptr, 4, 4), -1);
    EXPECT_EQ(VESAGetStringArray(v.get(), nullptr, 4), -1);
    EXPECT_STREQ(VESAToken(v.get()), "25");
}

TEST_F(VesaTest, ScaledLists)
{
    Context root = open("[H]\n31.5 35.15, 48.363 64\n[BAD] 1.5 x;\n");
    ASSERT_TRUE(root);
    Context h(VESASection(root.get(), nullptr, "[H]"));
    ASSERT_TRUE(h);
    int32_t dest[4] = {};
    EXPECT_EQ(VESAGetScaledArray(h.get(), dest, 4, 3), 4);
    EXPECT_EQ(dest[0], 31500);
    EXPECT_EQ(dest[1], 35150);
    EXPECT_EQ(dest[2], 48363);
    EXPECT_EQ(dest[3], 64000);
    // Ended by [BAD]: it was read, the bad list follows.
    lumenix::LogCapture log;
    uint16_t small[4] = {};
    EXPECT_EQ(VESAGetScaledArray(h.get(), small, 2, 3), -1);
    EXPECT_EQ(small[0], 1500);
    EXPECT_EQ(log.text(), at(3) + "Invalid value\n");
}

// ---------------------------------------------------------------- version, tag, comment

TEST_F(VesaTest, Version)
{
    const struct {
        std::string text;
        int major;
        int minor;
    } cases[] = {
        {"[VERSION]\n1.0;\n", 1, 0},
        {"[VERSION] 1.010;", 1, 8},
        {"[VERSION] \"0x10.2\";", 16, 2},
        {"[VERSION] 2.1 ; [OTHER]", 2, 1},
        {"[VERSION] 1;", -1, -1},
        {"[VERSION] 1.0", -1, -1},
        {"[VERSION] 1.0 2;", -1, -1},
        {"[VERSION] A.B;", -1, -1},
        {"[VERSION] .5;", -1, -1},
        {"[VERSION]", -1, -1},
        {"[OTHER] 1.0;", -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Context root = open("[FIRST]\n" + c.text);
        ASSERT_TRUE(root);
        char *const position = root->position;
        int major = 99;
        int minor = 99;
        VESAGetVersion(root.get(), &major, &minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(root->position, position);
        EXPECT_EQ(root->file->refCount, 1);
    }
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, Tag)
{
    Context root = open("ATI mach 64, \"Pro\" [X] -2;\nNEXT");
    ASSERT_TRUE(root);
    char *tag = VESAGetTag(root.get());
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag, "ATIMACH64Pro[X]-2");
    Xfree(tag);
    EXPECT_STREQ(VESAToken(root.get()), "NEXT");
    // Up to the end of the text when no ";" comes.
    tag = VESAGetTag(root.get());
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag, "");
    Xfree(tag);
    EXPECT_EQ(VESAErrors, 0);
}

TEST_F(VesaTest, LongTagIsCut)
{
    const std::string part(1000, 'P');
    for (int extra : {23, 24, 100}) {
        SCOPED_TRACE(extra);
        Context root = open("\n" + part + " " + std::string(extra, 'E') + " MORE;\nNEXT");
        ASSERT_TRUE(root);
        lumenix::LogCapture log;
        VESAErrors = 0;
        char *tag = VESAGetTag(root.get());
        ASSERT_NE(tag, nullptr);
        const std::string whole = part + std::string(extra, 'E') + "MORE";
        EXPECT_EQ(std::string(tag), whole.substr(0, 1023));
        Xfree(tag);
        // 1000 + 23 fit exactly, "MORE" does not; the report comes once.
        EXPECT_EQ(log.text(), at(2) + "tag too long, cut to 1023 characters\n");
        EXPECT_EQ(VESAErrors, 1);
        EXPECT_STREQ(VESAToken(root.get()), "NEXT");
    }
    Context root = open(part + " " + std::string(23, 'E') + ";");
    ASSERT_TRUE(root);
    lumenix::LogCapture log;
    char *tag = VESAGetTag(root.get());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(std::strlen(tag), 1023u);
    Xfree(tag);
    EXPECT_EQ(log.text(), "");
}

TEST_F(VesaTest, Comment)
{
    const struct {
        std::string text;
        const char *comment; // null: none
    } cases[] = {
        {"[COMMENT] rest of line\r\nFirst line\r\n  second, line!\r\n\r\n[END]",
         "First line\r\n  second, line!"},
        {"[COMMENT]\n\n\nText\n\n[", "Text"},
        {"[COMMENT]\nno end", nullptr},
        {"[COMMENT]", nullptr},
        {"[COMMENT] text", nullptr},
        {"[COMMENT]\n[", ""},
        {"[OTHER]\nText\n[", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Context root = open("[MONITOR]\n" + c.text);
        ASSERT_TRUE(root);
        char *comment = VESAGetComment(root.get());
        if (c.comment) {
            ASSERT_NE(comment, nullptr);
            EXPECT_STREQ(comment, c.comment);
        } else {
            EXPECT_EQ(comment, nullptr);
        }
        Xfree(comment);
        EXPECT_EQ(root->file->refCount, 1);
        EXPECT_EQ(root->position, root->file->text);
    }
}

// ---------------------------------------------------------------- reports

TEST_F(VesaTest, ErrorReports)
{
    Context root = open("\n\nX");
    ASSERT_TRUE(root);
    VESAToken(root.get());
    lumenix::LogCapture log;
    VESAErrorF(root.get(), "bad %s %d\n", "thing", 5);
    EXPECT_EQ(log.text(), at(3) + "bad thing 5\n");
    EXPECT_EQ(VESAErrors, 1);

    // Without a context: a fixed placeholder, still counted.
    log.clear();
    VESAErrorF(nullptr, "no gamma table\n");
    EXPECT_EQ(log.text(), "[?:0] no gamma table\n");
    EXPECT_EQ(VESAErrors, 2);

    // Callers that know only the file name.
    log.clear();
    vesaFileErrorF("boards/ati/mach.xqa", "no %s section\n", "[ADAPTER_INFO]");
    EXPECT_EQ(log.text(), "[boards/ati/mach.xqa] no [ADAPTER_INFO] section\n");
    log.clear();
    vesaFileErrorF(nullptr, "x\n");
    EXPECT_EQ(log.text(), "[?:0] x\n");
    EXPECT_EQ(VESAErrors, 4);
}

} // namespace
