// Case folding of ASCII letters, the one rule for every name the system
// compares without regard to case: words of the configuration, catalog
// searches, key names, layout files. Other bytes stay as they are, whatever
// the locale (the terminal's locale may fold Latin-1 bytes otherwise).
// Header-only and free of the C++ runtime: the module carries none.
#ifndef LUMENIX_CONFIG_XCFG_ASCII_H
#define LUMENIX_CONFIG_XCFG_ASCII_H

#include <string>
#include <string_view>

namespace xcfg::ascii {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a and b are the same but for the case of their letters.
constexpr bool sameFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

// s with its letters in upper case.
inline std::string upperCopy(std::string_view s)
{
    std::string u(s);
    for (char &c : u)
        c = upper(c);
    return u;
}

static_assert(upper('a') == 'A' && upper('z') == 'Z' && upper('{') == '{' && upper('`') == '`');
static_assert(lower('A') == 'a' && lower('Z') == 'z' && lower('@') == '@' && lower('[') == '[');
static_assert(upper(static_cast<char>(0xE9)) == static_cast<char>(0xE9));
static_assert(sameFolded("Hangup", "hANGUP") && !sameFolded("ab", "abc") && !sameFolded("a[", "A{"));

} // namespace xcfg::ascii

#endif
