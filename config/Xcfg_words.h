// The value words of the server configuration file and the numbers they
// select. One table per key; the reader hands a table to VESAGetToken, and
// whoever writes or shows these settings can look the words up here.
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
