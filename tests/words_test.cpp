// The value word tables of the description files, as the reader uses them
// (each word gives its number, a word outside the table the number promised
// for it) and as the displays use them (a number shows as its first word).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "config/Xcfg_words.h"
#include "config/config_private.h"
#include "config/vesa.h"
#include "lumenix/services.h"
#include "scratch_dir.h"

namespace {

using xcfg::Word;

using Context = VESAContextPtr;

// Reads key through the table the way the readers do.
template <const auto &Table> int read(VESAContext *context, const char *key)
{
    return xcfg::getWord(context, key, nullptr, Table);
}

template <const auto &Table> const char *show(int value) { return xcfg::wordFor(Table, value); }

// A word of a file and the number it must give, written down here from the
// documented lists rather than taken from the tables.
struct Expected {
    const char *word;
    int value;
};

struct TableCase {
    const char *name;
    std::span<const Word> words;
    int (*read)(VESAContext *, const char *);
    const char *(*show)(int);
    std::vector<Expected> expected; // every word of the list, in its order
    int unknownGives;               // what a word outside the list must be read as
};

#define WORD_TABLE(table, unknown, ...)                                                            \
    {#table, xcfg::table, read<xcfg::table>, show<xcfg::table>, {__VA_ARGS__}, unknown}

const TableCase kTables[] = {
    WORD_TABLE(kSnfFormats, 3, {"ISC", 0}, {"SCO", 1}, {"SUN", 2}, {"HP", 3}),
    WORD_TABLE(kScreenWraps, 3, {"UNRESTRICTED", 0}, {"HORIZONTAL", 1}, {"VERTICAL", 2}, {"NONE", 3}),
    WORD_TABLE(kMouseProtocols, 4, {"MICROSOFT", 0}, {"MOUSEMAN", 0}, {"MOUSESYSTEMS", 1},
               {"LOGITECH", 2}, {"BUSMOUSE", 3}, {"PS/2", 4}),
    WORD_TABLE(kTabletProtocols, 6, {"MMSERIES", 5}, {"BITPADONE", 6}),
    WORD_TABLE(kTouchProtocols, 9, {"DURATOUCH280", 7}, {"DURATOUCH140", 8}, {"DURATOUCH4000", 9}),
    WORD_TABLE(kParities, 3, {"DEFAULT", 0}, {"NONE", 1}, {"EVEN", 2}, {"ODD", 3}),
    WORD_TABLE(kStopBits, 2, {"DEFAULT", 0}, {"1", 1}, {"2", 2}),
    // A tablet's transducer gives its number of buttons.
    WORD_TABLE(kTransducers, 4, {"STYLUS", 2}, {"CURSOR", 4}),
    WORD_TABLE(kVisualClasses, -1, {"STATICGRAY", 0}, {"GRAYSCALE", 1}, {"STATICCOLOR", 2},
               {"PSEUDOCOLOR", 3}, {"TRUECOLOR", 4}, {"DIRECTCOLOR", 5}, {"DEFAULT", -1}),
    // Bits: 1 the window exists, 2 it can be read, 4 written.
    WORD_TABLE(kWindowAttributes, 0, {"READWRITE", 7}, {"READONLY", 3}, {"WRITEONLY", 5},
               {"UNUSED", 0}),
    WORD_TABLE(kSupported, 0, {"SUPPORTED", 1}, {"UNSUPPORTED", 0}),
    WORD_TABLE(kMemoryModels, 7, {"TEXT", 0}, {"CGA", 1}, {"HGC", 2}, {"PLANAR", 3}, {"PACKED", 4},
               {"RIX", 5}, {"DIRECTCOLOR", 6}, {"YUV", 7}),
    WORD_TABLE(kColorModels, 2, {"GRAY", 0}, {"INDEXED", 1}, {"DIRECT", 2}),
    WORD_TABLE(kMonitorTypes, 1, {"MONOCHROME", 0}, {"COLOR", 1}, {"COLOUR", 1}),
    WORD_TABLE(kVideoTypes, 4, {"TTL", 0}, {"ANALOG", 1}, {"ECL", 2}, {"DECL", 3}, {"OTHER", 4}),
    WORD_TABLE(kSyncConfigurations, 5, {"SEPARATE", 0}, {"C", 1}, {"CP", 2}, {"G", 3}, {"GP", 4},
               {"OTHER", 5}),
    WORD_TABLE(kScanTypes, 2, {"NONINTERLACED", 0}, {"INTERLACED", 1}, {"OTHER", 2}),
    WORD_TABLE(kPolarities, 1, {"NEGATIVE", 0}, {"POSITIVE", 1}),
};

#undef WORD_TABLE

// Every word of every list read from a file gives its documented number, a
// word in none of them the promised fallback with the reader's report, and
// each number shows as the first word of the list that has it. The tables
// hold exactly the documented words, in order.
TEST(WordTables, ReadAndShown)
{
    lumenix_test::ScratchDir dir("words_test_");
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir.path() / "words.ini").string();
    for (const TableCase &t : kTables) {
        SCOPED_TRACE(t.name);
        std::vector<std::string> words, listed;
        for (const Word &w : t.words)
            words.emplace_back(w.word);
        for (const Expected &e : t.expected)
            listed.emplace_back(e.word);
        EXPECT_EQ(words, listed);

        std::string text = "KX = NOTAWORD;\n";
        for (size_t i = 0; i < t.expected.size(); ++i)
            text += "K" + std::to_string(i) + " = " + t.expected[i].word + ";\n";
        std::ofstream(path, std::ios::binary) << text;
        Context root(VESAOpen(path.c_str()));
        ASSERT_TRUE(root);

        lumenix::LogCapture log;
        EXPECT_EQ(t.read(root.get(), "KX"), t.unknownGives);
        EXPECT_EQ(log.text(), "[" + path + ":1] Invalid value\n");
        log.clear();
        for (size_t i = 0; i < t.expected.size(); ++i) {
            const Expected &e = t.expected[i];
            SCOPED_TRACE(e.word);
            EXPECT_EQ(t.read(root.get(), ("K" + std::to_string(i)).c_str()), e.value);
            auto first = std::find_if(t.expected.begin(), t.expected.end(),
                                      [&](const Expected &c) { return c.value == e.value; });
            EXPECT_STREQ(t.show(e.value), first->word);
        }
        EXPECT_EQ(log.text(), "");
    }
}

// Where words share a number the display shows the first; a number no word
// has shows as the caller's word for that.
TEST(WordTables, WordForAValue)
{
    struct Case {
        const char *shown;
        const char *expected;
    };
    static constexpr Case kCases[] = {
        {xcfg::wordFor(xcfg::kMouseProtocols, XCFG_PROTO_MICROSOFT), "MICROSOFT"},
        {xcfg::wordFor(xcfg::kMouseProtocols, XCFG_PROTO_PS2), "PS/2"},
        {xcfg::wordFor(xcfg::kMonitorTypes, 1), "COLOR"},
        {xcfg::wordFor(xcfg::kVisualClasses, -1), "DEFAULT"},
        {xcfg::wordFor(xcfg::kWindowAttributes, 3), "READONLY"},
        {xcfg::wordFor(xcfg::kWindowAttributes, 1), "?"},
        {xcfg::wordFor(xcfg::kMemoryModels, 8), "?"},
        {xcfg::wordFor(xcfg::kTransducers, 3, "CURSOR"), "CURSOR"},
        {xcfg::wordFor(xcfg::kTabletProtocols, XCFG_PROTO_MICROSOFT, nullptr), nullptr},
    };
    for (const Case &c : kCases)
        EXPECT_STREQ(c.shown, c.expected);
}

} // namespace
