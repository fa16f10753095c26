// Two numbers joined by x, as sizes are written (640x480): read the way
// "%ld%*[xX]%ld" reads them, without the cost of a formatted scan, which
// loading a board's lists of sizes would otherwise spend most of its time
// in. Header-only and free of the C++ runtime: the module carries none.
#ifndef LUMENIX_CONFIG_XCFG_PAIR_H
#define LUMENIX_CONFIG_XCFG_PAIR_H

#include <cstdlib>

namespace xcfg {

// Reads one number the way "%ld" does: blanks, a sign, decimal digits; out
// of range, strtol's clamped value, as scanf leaves it. False when there is
// not a single digit; s then stays where it was.
inline bool readNumber(const char *&s, long *out)
{
    // Up to 18 digits cannot overflow: the common case, read here.
    const char *p = s;
    long v = 0;
    while (*p >= '0' && *p <= '9' && p - s < 18)
        v = v * 10 + (*p++ - '0');
    if (p > s && !(*p >= '0' && *p <= '9')) {
        *out = v;
        s = p;
        return true;
    }
    // Blanks, a sign or a long run of digits: strtol's own reading.
    char *end = nullptr;
    v = std::strtol(s, &end, 10);
    if (end == s)
        return false;
    *out = v;
    s = end;
    return true;
}

// How many of the two numbers could be read (0, 1 or 2); a number not read
// leaves its output as it was.
inline int readPair(const char *s, long *first, long *second)
{
    if (!readNumber(s, first))
        return 0;
    if (*s != 'x' && *s != 'X')
        return 1;
    while (*s == 'x' || *s == 'X')
        ++s;
    return readNumber(s, second) ? 2 : 1;
}

} // namespace xcfg

#endif
