// The words the configuration file uses for its numbered values, for
// showing what was read. One table per value, indexed by its number.
#ifndef LUMENIX_WORDS_H
#define LUMENIX_WORDS_H

#include <span>

namespace lumenix {

// The word for value in words, or fallback when value has none.
constexpr const char *wordFor(std::span<const char *const> words, long value,
                              const char *fallback = "?")
{
    return value >= 0 && static_cast<unsigned long>(value) < words.size() ? words[value] : fallback;
}

// [SETTINGS] SNFFORMAT: defaultSnfFormat.
inline constexpr const char *kSnfFormatWords[] = {"ISC", "SCO", "SUN", "HP"};
// [SETTINGS] SCREENWRAP: screenWrap.
inline constexpr const char *kScreenWrapWords[] = {"UNRESTRICTED", "HORIZONTAL", "VERTICAL",
                                                   "NONE"};
// PROTOCOL of [MOUSE], [TABLET] and [TOUCHSCREEN], by protocol number; the
// mouse words MICROSOFT and MOUSEMAN share 0.
inline constexpr const char *kProtocolWords[] = {
    "MICROSOFT", "MOUSESYSTEMS", "LOGITECH",     "BUSMOUSE",     "PS/2",
    "MMSERIES",  "BITPADONE",    "DURATOUCH280", "DURATOUCH140", "DURATOUCH4000"};
// [TABLET] PARITY and STOPBITS.
inline constexpr const char *kParityWords[] = {"DEFAULT", "NONE", "EVEN", "ODD"};
inline constexpr const char *kStopBitsWords[] = {"DEFAULT", "1", "2"};
// [SCREEN] VISUAL: visualClass + 1 (DEFAULT is -1).
inline constexpr const char *kVisualWords[] = {"DEFAULT",   "STATICGRAY", "GRAYSCALE",
                                               "STATICCOLOR", "PSEUDOCOLOR", "TRUECOLOR",
                                               "DIRECTCOLOR"};
// Board visuals: memoryModel and colorModel.
inline constexpr const char *kMemoryModelWords[] = {"TEXT", "CGA",         "HGC", "PLANAR",
                                                    "PACKED", "RIX", "DIRECTCOLOR", "YUV"};
inline constexpr const char *kColorModelWords[] = {"GRAY", "INDEXED", "DIRECT"};

} // namespace lumenix

#endif
