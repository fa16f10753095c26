// The value word tables of the description files, as the reader uses them
// (each word gives its number, a word outside the table the number promised
// for it) and as the displays use them (a number shows as its first word).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <span>
#include <string>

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

struct TableCase {
    const char *name;
    std::span<const Word> words;
    int (*read)(VESAContext *, const char *);
    const char *(*show)(int);
    int unknownGives; // what a word outside the list must be read as
};

#define WORD_TABLE(table, unknown)                                                                 \
    {#table, xcfg::table, read<xcfg::table>, show<xcfg::table>, unknown}

const TableCase kTables[] = {
    WORD_TABLE(kSnfFormats, 3),         WORD_TABLE(kScreenWraps, 3),
    WORD_TABLE(kMouseProtocols, 4),     WORD_TABLE(kTabletProtocols, 6),
    WORD_TABLE(kTouchProtocols, 9),     WORD_TABLE(kParities, 3),
    WORD_TABLE(kStopBits, 2),           WORD_TABLE(kTransducers, 4),
    WORD_TABLE(kVisualClasses, -1),     WORD_TABLE(kWindowAttributes, 0),
    WORD_TABLE(kSupported, 0),          WORD_TABLE(kMemoryModels, 7),
    WORD_TABLE(kColorModels, 2),        WORD_TABLE(kMonitorTypes, 1),
    WORD_TABLE(kVideoTypes, 4),         WORD_TABLE(kSyncConfigurations, 5),
    WORD_TABLE(kScanTypes, 2),          WORD_TABLE(kPolarities, 1),
};

#undef WORD_TABLE

// Every word of every table read from a file gives its number, a word in
// none of them the promised fallback with the reader's report, and each
// number shows as the first word that has it.
TEST(WordTables, ReadAndShown)
{
    lumenix_test::ScratchDir dir("words_test_");
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir.path() / "words.ini").string();
    for (const TableCase &t : kTables) {
        SCOPED_TRACE(t.name);
        std::string text = "KX = NOTAWORD;\n";
        for (size_t i = 0; i < t.words.size(); ++i)
            text += "K" + std::to_string(i) + " = " + t.words[i].word + ";\n";
        std::ofstream(path, std::ios::binary) << text;
        Context root(VESAOpen(path.c_str()));
        ASSERT_TRUE(root);

        lumenix::LogCapture log;
        EXPECT_EQ(t.read(root.get(), "KX"), t.unknownGives);
        EXPECT_EQ(log.text(), "[" + path + ":1] Invalid value\n");
        log.clear();
        for (size_t i = 0; i < t.words.size(); ++i) {
            const Word &w = t.words[i];
            SCOPED_TRACE(w.word);
            EXPECT_EQ(t.read(root.get(), ("K" + std::to_string(i)).c_str()), w.value);
            // Shown as the first word with that number.
            auto first = std::find_if(t.words.begin(), t.words.end(),
                                      [&](const Word &c) { return c.value == w.value; });
            EXPECT_STREQ(t.show(w.value), first->word);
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
