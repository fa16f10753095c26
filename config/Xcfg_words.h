// The value words of the description files (server configuration, board
// and monitor descriptions) and the numbers they select. One table per key;
// the reader hands a table to VESAGetToken, and whoever writes or shows these
// settings looks the words up here.
#ifndef LUMENIX_CONFIG_XCFG_WORDS_H
#define LUMENIX_CONFIG_XCFG_WORDS_H

#include <cstddef>
#include <utility>

#include "../host/records.h"
#include "vesa.h"

namespace xcfg {

struct Word {
    const char *word; // as the reader yields it: upper case
    int value;
};

// The reader answers a word outside a list with the value of its last pair,
// so every table ends with the value an unknown word is meant to give.

inline constexpr Word kSnfFormats[] = {{"ISC", 0}, {"SCO", 1}, {"SUN", 2}, {"HP", 3}};

inline constexpr Word kScreenWraps[] = {
    {"UNRESTRICTED", 0}, {"HORIZONTAL", 1}, {"VERTICAL", 2}, {"NONE", 3}};

inline constexpr Word kMouseProtocols[] = {
    {"MICROSOFT", XCFG_PROTO_MICROSOFT},       {"MOUSEMAN", XCFG_PROTO_MICROSOFT},
    {"MOUSESYSTEMS", XCFG_PROTO_MOUSESYSTEMS}, {"LOGITECH", XCFG_PROTO_LOGITECH},
    {"BUSMOUSE", XCFG_PROTO_BUSMOUSE},         {"PS/2", XCFG_PROTO_PS2}};

inline constexpr Word kTabletProtocols[] = {
    {"MMSERIES", XCFG_PROTO_MMSERIES}, {"BITPADONE", XCFG_PROTO_BITPADONE}};

inline constexpr Word kTouchProtocols[] = {{"DURATOUCH280", XCFG_PROTO_DURATOUCH280},
                                           {"DURATOUCH140", XCFG_PROTO_DURATOUCH140},
                                           {"DURATOUCH4000", XCFG_PROTO_DURATOUCH4000}};

inline constexpr Word kParities[] = {{"DEFAULT", 0}, {"NONE", 1}, {"EVEN", 2}, {"ODD", 3}};

inline constexpr Word kStopBits[] = {{"DEFAULT", 0}, {"1", 1}, {"2", 2}};

// The tablet's transducer gives its number of buttons.
inline constexpr Word kTransducers[] = {{"STYLUS", 2}, {"CURSOR", 4}};

// [SCREEN] VISUAL: the visual class; DEFAULT leaves the choice to the driver.
inline constexpr Word kVisualClasses[] = {{"STATICGRAY", 0},  {"GRAYSCALE", 1}, {"STATICCOLOR", 2},
                                          {"PSEUDOCOLOR", 3}, {"TRUECOLOR", 4}, {"DIRECTCOLOR", 5},
                                          {"DEFAULT", -1}};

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

namespace detail {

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
