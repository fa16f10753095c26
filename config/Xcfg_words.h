// The value words of the description files (server configuration, board
// and monitor descriptions) and the numbers they select. One table per key;
// the reader hands a table to VESAGetToken, and whoever writes or shows these
// settings looks the words up here (the configuration writer in the mixed
// case of its spelling).
#ifndef LUMENIX_CONFIG_XCFG_WORDS_H
#define LUMENIX_CONFIG_XCFG_WORDS_H

#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "../host/records.h"
#include "vesa.h"
#include "xcfg_ascii.h"

namespace xcfg {

struct Word {
    const char *word; // as the reader yields it: upper case
    int value;
    // As files are written and shown (MouseSystems): the word in mixed case;
    // null where the word is written as it stands (ISC, 1).
    const char *spelling = nullptr;
};

// A word as files write it and the tools show it.
constexpr const char *spelled(const Word &w) { return w.spelling ? w.spelling : w.word; }

// The words as "A, B or C", each as shown(word) gives it.
template <class Shown> std::string wordList(std::span<const Word> words, Shown shown)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += i + 1 == words.size() ? " or " : ", ";
        text += shown(words[i]);
    }
    return text;
}

// The reader answers a word outside a list with the value of its last pair,
// so every table ends with the value an unknown word is meant to give.

inline constexpr Word kSnfFormats[] = {{"ISC", 0}, {"SCO", 1}, {"SUN", 2}, {"HP", 3}};

inline constexpr Word kScreenWraps[] = {{"UNRESTRICTED", 0, "Unrestricted"},
                                       {"HORIZONTAL", 1, "Horizontal"},
                                       {"VERTICAL", 2, "Vertical"},
                                       {"NONE", 3, "None"}};

inline constexpr Word kMouseProtocols[] = {
    {"MICROSOFT", XCFG_PROTO_MICROSOFT, "Microsoft"},
    {"MOUSEMAN", XCFG_PROTO_MICROSOFT, "MouseMan"},
    {"MOUSESYSTEMS", XCFG_PROTO_MOUSESYSTEMS, "MouseSystems"},
    {"LOGITECH", XCFG_PROTO_LOGITECH, "Logitech"},
    {"BUSMOUSE", XCFG_PROTO_BUSMOUSE, "BusMouse"},
    {"PS/2", XCFG_PROTO_PS2}};

inline constexpr Word kTabletProtocols[] = {{"MMSERIES", XCFG_PROTO_MMSERIES, "MMSeries"},
                                           {"BITPADONE", XCFG_PROTO_BITPADONE, "BitPadOne"}};

inline constexpr Word kTouchProtocols[] = {
    {"DURATOUCH280", XCFG_PROTO_DURATOUCH280, "DuraTouch280"},
    {"DURATOUCH140", XCFG_PROTO_DURATOUCH140, "DuraTouch140"},
    {"DURATOUCH4000", XCFG_PROTO_DURATOUCH4000, "DuraTouch4000"}};

inline constexpr Word kParities[] = {
    {"DEFAULT", 0, "Default"}, {"NONE", 1, "None"}, {"EVEN", 2, "Even"}, {"ODD", 3, "Odd"}};

inline constexpr Word kStopBits[] = {{"DEFAULT", 0, "Default"}, {"1", 1}, {"2", 2}};

// The tablet's transducer gives its number of buttons.
inline constexpr Word kTransducers[] = {{"STYLUS", 2, "Stylus"}, {"CURSOR", 4, "Cursor"}};

// [SCREEN] VISUAL: the visual class; DEFAULT leaves the choice to the driver.
inline constexpr Word kVisualClasses[] = {
    {"STATICGRAY", 0, "StaticGray"},   {"GRAYSCALE", 1, "GrayScale"}, {"STATICCOLOR", 2, "StaticColor"},
    {"PSEUDOCOLOR", 3, "PseudoColor"}, {"TRUECOLOR", 4, "TrueColor"}, {"DIRECTCOLOR", 5, "DirectColor"},
    {"DEFAULT", -1, "Default"}};

// Board descriptions. WINAATTRIBUTES and WINBATTRIBUTES are bit sets:
// 1 the window exists, 2 it can be read, 4 it can be written.
inline constexpr Word kWindowAttributes[] = {
    {"READWRITE", 7}, {"READONLY", 3}, {"WRITEONLY", 5}, {"UNUSED", 0}};

// A board's INTERLACED, SYNCONGREEN and COMPOSITESYNC.
inline constexpr Word kSupported[] = {{"SUPPORTED", 1}, {"UNSUPPORTED", 0}};

// [VISUAL] MEMORYMODEL and COLORMODEL.
inline constexpr Word kMemoryModels[] = {{"TEXT", 0},   {"CGA", 1},         {"HGC", 2},
                                         {"PLANAR", 3}, {"PACKED", 4},      {"RIX", 5},
                                         {"DIRECTCOLOR", 6}, {"YUV", 7}};
inline constexpr Word kColorModels[] = {{"GRAY", 0}, {"INDEXED", 1}, {"DIRECT", 2}};

// Monitor descriptions: MONITORTYPE, the limits' signal keys and a
// timing's SCANTYPE and sync polarities.
inline constexpr Word kMonitorTypes[] = {{"MONOCHROME", 0}, {"COLOR", 1}, {"COLOUR", 1}};

// VIDEOTYPE and SYNCTYPE.
inline constexpr Word kVideoTypes[] = {
    {"TTL", 0}, {"ANALOG", 1}, {"ECL", 2}, {"DECL", 3}, {"OTHER", 4}};

inline constexpr Word kSyncConfigurations[] = {{"SEPARATE", 0}, {"C", 1},  {"CP", 2},
                                               {"G", 3},        {"GP", 4}, {"OTHER", 5}};

inline constexpr Word kScanTypes[] = {{"NONINTERLACED", 0}, {"INTERLACED", 1}, {"OTHER", 2}};

// HORSYNCPOLARITY and VERSYNCPOLARITY.
inline constexpr Word kPolarities[] = {{"NEGATIVE", 0}, {"POSITIVE", 1}};

// The first word of table for value, or unknown when none has it; where
// words share a value the first is the one to write (MICROSOFT, COLOR).
template <std::size_t N>
constexpr const char *wordFor(const Word (&table)[N], int value, const char *unknown = "?")
{
    for (const Word &w : table)
        if (w.value == value)
            return w.word;
    return unknown;
}

// The written spelling of the first word of table for value (see wordFor),
// or unknown when none has it.
template <std::size_t N>
constexpr const char *spellingFor(const Word (&table)[N], int value, const char *unknown = nullptr)
{
    for (const Word &w : table)
        if (w.value == value)
            return spelled(w);
    return unknown;
}

namespace detail {

// Whether spelling is word with some letters in lower case.
constexpr bool spells(const char *spelling, const char *word)
{
    for (; *spelling && *word; ++spelling, ++word) {
        if (ascii::upper(*spelling) != *word)
            return false;
    }
    return *spelling == *word;
}

template <std::size_t N> constexpr bool spelledRight(const Word (&table)[N])
{
    for (const Word &w : table)
        if (w.spelling && !spells(w.spelling, w.word))
            return false;
    return true;
}

// A written word must read back as the word itself.
static_assert(spelledRight(kScreenWraps) && spelledRight(kMouseProtocols) &&
              spelledRight(kTabletProtocols) && spelledRight(kTouchProtocols) &&
              spelledRight(kParities) && spelledRight(kStopBits) && spelledRight(kTransducers) &&
              spelledRight(kVisualClasses));

// Argument number I of the (word, value) pairs that VESAGetToken takes.
template <std::size_t I, std::size_t N>
constexpr auto wordArgument(const Word (&table)[N])
{
    if constexpr (I % 2 == 0)
        return table[I / 2].word;
    else
        return table[I / 2].value;
}

template <std::size_t N, std::size_t... I>
int getWord(VESAContext *section, const char *key, const char *def, const Word (&table)[N],
            std::index_sequence<I...>)
{
    return VESAGetToken(section, key, def, wordArgument<I>(table)...,
                        static_cast<const char *>(nullptr));
}

} // namespace detail

// VESAGetToken with the pairs of table.
template <std::size_t N>
int getWord(VESAContext *section, const char *key, const char *def, const Word (&table)[N])
{
    return detail::getWord(section, key, def, table, std::make_index_sequence<2 * N>{});
}

} // namespace xcfg

#endif
