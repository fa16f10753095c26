// Sectioned description-file reader: one loaded text shared by contexts,
// a tokenizer over it, section search, statement lookup and typed getters.
#include "vesa.h"

#include "../host/host.h"
#include "config_private.h"
#include "xcfg_ascii.h"

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMENIX_WIDE_SCAN 1
#endif

int VESAErrors = 0;

namespace {

// Character classes of the text.
enum : unsigned char {
    kIllegal = 0,
    kLineEnd = 1,
    kBlank = 2,
    kQuote = 3,
    kSign = 4,
    kSlash = 5,
    kWord = 6,
};

constexpr std::array<unsigned char, 256> makeScanTab()
{
    std::array<unsigned char, 256> tab{}; // everything else is illegal
    tab[0] = tab['\n'] = kLineEnd;
    for (unsigned char c : std::string_view("\t\r\x1a (),{}"))
        tab[c] = kBlank;
    tab['"'] = kQuote;
    tab['-'] = tab[';'] = tab['='] = kSign;
    tab['/'] = kSlash;
    for (unsigned char c : std::string_view("._[]"))
        tab[c] = kWord;
    for (int c = '0'; c <= '9'; ++c)
        tab[c] = kWord;
    for (int c = 'A'; c <= 'Z'; ++c)
        tab[c] = tab[c - 'A' + 'a'] = kWord;
    return tab;
}

} // namespace

// Class of every byte, indexed by its unsigned value.
constexpr std::array<unsigned char, 256> scan_tab = makeScanTab();

static_assert(scan_tab[0] == kLineEnd && scan_tab['\n'] == kLineEnd);
static_assert(scan_tab['\r'] == kBlank && scan_tab[','] == kBlank && scan_tab[26] == kBlank);
static_assert(scan_tab['!'] == kIllegal && scan_tab['\\'] == kIllegal && scan_tab[127] == kIllegal);
static_assert(scan_tab[11] == kIllegal && scan_tab[12] == kIllegal && scan_tab[200] == kIllegal);
static_assert(scan_tab['z'] == kWord && scan_tab['['] == kWord && scan_tab['/'] == kSlash);

namespace {

constexpr int kTokenMax = VESA_TOKEN_SIZE - 1;

unsigned char classOf(char c) { return scan_tab[static_cast<unsigned char>(c)]; }

// "[file:line] " and the message, counted; a negative line names the file
// alone, and without a file a fixed placeholder stands in.
void vreport(const char *file, int line, const char *format, va_list args)
{
    if (!file)
        ErrorF("[?:0] ");
    else if (line < 0)
        ErrorF("[%s] ", file);
    else
        ErrorF("[%s:%d] ", file, line);
    VErrorF(format, args);
    ++VESAErrors;
}

// A run of plain statements from a place in a loaded text, every one of
// them "word = value ;", the value a word or a quoted string without ";"
// or LF in it, with nothing but spaces, TABs, CRs and LFs around its
// tokens, so that a key can be found in it by its bytes alone: a word
// there is a statement's key exactly when only separators stand between
// it and a ";" or the run's start. Lookups from the same place learn the
// run as they step over it, so that the next one looks through what they
// saw with a plain byte search; it is what lookups keep of the text, not
// an index of keys. Nothing in a run is ever reported, so looking through
// it instead of stepping over it changes no report.
struct PlainRun {
    const VESAFile *file;
    const char *from;
    int fromLine;
    const char *to; // right after a ";", or from
    int toLine;
};

// A few runs, for the contexts read in turn; a new place takes its slot.
PlainRun plainRuns[16];

PlainRun &plainRunSlot(const char *from)
{
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(from));
    return plainRuns[(bits * 0x9E3779B97F4A7C15u) >> 60];
}

void releaseFile(VESAFile *file)
{
    if (!file || --file->refCount > 0)
        return;
    for (PlainRun &run : plainRuns)
        if (run.file == file)
            run = {};
    Xfree(file->text);
    Xfree(file->name);
    Xfree(file);
}

void releasePath(VESAContext *context)
{
    for (int i = 0; i < context->depth; ++i) {
        Xfree(context->path[i]);
        context->path[i] = nullptr;
    }
    context->depth = 0;
}

// Gives target the parent's place and a copy of its path. 0 when memory
// runs out; target's path is then empty.
int copyPlace(VESAContext *target, const VESAContext *parent)
{
    target->position = parent->position;
    target->line = parent->line;
    target->depth = 0;
    for (int i = 0; i < parent->depth; ++i) {
        target->path[i] = xcfgStrdup(parent->path[i]);
        if (!target->path[i]) {
            releasePath(target);
            return 0;
        }
        target->depth = i + 1;
    }
    return 1;
}

// One token of the text as it lies there: nothing is copied until a caller
// keeps it. A word's bytes are still in the case they were written in.
enum : unsigned char { kNoToken = 0, kWordToken, kQuotedToken, kSignToken };

struct Span {
    const char *start;
    size_t length; // bytes in the text; the token keeps kTokenMax of them
    unsigned char kind;
};

[[gnu::cold, gnu::noinline]] void reportIllegal(const VESAContext *context, int line,
                                                unsigned char c)
{
    vesaLineErrorF(context, line, "illegal character %d\n", c);
}

[[gnu::cold, gnu::noinline]] void reportTooLong(const VESAContext *context, int line)
{
    vesaLineErrorF(context, line, "token too long, cut to %d characters\n", kTokenMax);
}

// The text a scan runs over. Every loop stops at the NUL that follows the
// text, so none but the line-end case tests for the end; 16 bytes may be
// looked at at once from any place up to safe, since the loaded block holds
// 10 bytes past the end.
struct Text {
    const VESAContext *context; // for reports
    const char *end;
    const char *safe;
};

Text textOf(const VESAContext *context)
{
    const char *const end = context->file->end;
    return {context, end, end - 6};
}

unsigned char byteAt(const char *p) { return static_cast<unsigned char>(*p); }

#ifdef __SSE2__
// Bytes of x from lo to hi (unsigned).
[[gnu::always_inline]] inline __m128i inRange(__m128i x, char lo, char hi)
{
    return _mm_cmpeq_epi8(_mm_max_epu8(_mm_min_epu8(x, _mm_set1_epi8(hi)), _mm_set1_epi8(lo)), x);
}

// How many of the 16 bytes at p are word bytes before the first that is not
// (16 when all are): '.', digits, letters, brackets and the underscore.
[[gnu::always_inline]] inline unsigned wordBytes16(const char *p)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i dotDigits = _mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('/')), inRange(x, '.', '9'));
    // Setting bit 5 folds A-Z onto a-z and nothing else into that range.
    const __m128i letters = inRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z');
    // Setting bits 1 and 2 gives '_' from '[', ']', '_' and 'Y' alone.
    const __m128i marks = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x06)), _mm_set1_epi8('_'));
    const unsigned word = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(dotDigits, letters), marks)));
    return static_cast<unsigned>(__builtin_ctz(~word));
}

// How many of the 16 bytes at p are spaces before the first that is not.
[[gnu::always_inline]] inline unsigned spaces16(const char *p)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned space =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
    return static_cast<unsigned>(__builtin_ctz(~space));
}
#endif

// The end of the run of word bytes at p. Short runs end within their
// first bytes; longer ones are looked at 16 bytes at a time.
[[gnu::always_inline]] inline const char *runEnd(const Text &text, const char *p)
{
    if (scan_tab[byteAt(p)] != kWord)
        return p;
    if (scan_tab[byteAt(++p)] != kWord)
        return p;
    ++p;
#ifdef __SSE2__
    if (p <= text.safe) {
        unsigned n = wordBytes16(p);
        p += n;
        while (n == 16 && p <= text.safe) {
            n = wordBytes16(p);
            p += n;
        }
        if (n < 16)
            return p;
    }
#else
    (void)text;
#endif
    while (scan_tab[byteAt(p)] == kWord)
        ++p;
    return p;
}

// p at the first byte of a word, or at a slash that starts one: the end of
// the word. A slash goes on with the word unless another follows it.
[[gnu::always_inline]] inline const char *wordEnd(const Text &text, const char *p)
{
    for (;;) {
        p = runEnd(text, p + 1);
        if (*p != '/' || p[1] == '/')
            return p;
    }
}

[[gnu::always_inline]] inline Span wordToken(const Text &text, const char *&p, int line)
{
    const char *const start = p;
    p = wordEnd(text, p);
    const size_t length = static_cast<size_t>(p - start);
    if (length > kTokenMax) [[unlikely]]
        reportTooLong(text.context, line);
    return {start, length, kWordToken};
}

// Reads the token at p and moves p and line past it; kNoToken at the end of
// the text and after an illegal byte, which is reported and stepped over.
// The common bytes (words, spaces, signs, LF) are tested first.
[[gnu::always_inline]] inline Span scanToken(const Text &text, const char *&p, int &line)
{
    for (;;) {
        const unsigned char c = byteAt(p);
        const unsigned char kind = scan_tab[c];
        if (kind == kWord)
            return wordToken(text, p, line);
        if (c == ' ') {
            ++p;
            continue;
        }
        if (kind == kSign)
            return {p++, 1, kSignToken};
        if (c == '\n') {
            ++line;
            ++p;
#ifdef __SSE2__
            // The indentation of the next line.
            if (*p == ' ' && p <= text.safe)
                p += spaces16(p);
#endif
            continue;
        }
        switch (kind) {
        case kBlank:
            ++p;
            continue;
        case kLineEnd: // NUL: a line end inside the text, the end after it
            if (p >= text.end)
                return {p, 0, kNoToken};
            ++line;
            ++p;
            continue;
        case kQuote: {
            // Up to the next quote not preceded by a backslash; line ends
            // inside belong to the string and are not counted.
            const char *const start = ++p;
            const char *q = start;
            for (;;) {
                q = static_cast<const char *>(
                    std::memchr(q, '"', static_cast<size_t>(text.end - q)));
                if (!q || q == start || q[-1] != '\\')
                    break;
                ++q;
            }
            if (!q)
                q = text.end;
            p = q < text.end ? q + 1 : text.end;
            const size_t length = static_cast<size_t>(q - start);
            if (length > kTokenMax) [[unlikely]]
                reportTooLong(text.context, line);
            return {start, length, kQuotedToken};
        }
        case kSlash:
            if (p[1] == '/') {
                // A comment: up to the line end (LF or NUL), which stays.
                p = strchrnul(p + 2, '\n');
                continue;
            }
            return wordToken(text, p, line);
        default:
            ++p;
            reportIllegal(text.context, line, c);
            return {p, 0, kNoToken};
        }
    }
}

#ifdef LUMENIX_READER_COUNT
} // namespace
// Bytes the tokenizer moved over, counted by the benchmark build alone,
// and those of them a lookup looked through in a plain run.
extern "C" long long vesaBytesScanned;
extern "C" long long vesaBytesScannedInRuns;
long long vesaBytesScanned = 0;
long long vesaBytesScannedInRuns = 0;
namespace {
[[gnu::always_inline]] inline Span scan(const Text &text, const char *&p, int &line)
{
    const char *const before = p;
    const Span t = scanToken(text, p, line);
    vesaBytesScanned += p - before;
    return t;
}
void countScanned(ptrdiff_t n) { vesaBytesScanned += n; }
void countScannedInRun(ptrdiff_t n)
{
    vesaBytesScanned += n;
    vesaBytesScannedInRuns += n;
}
#else
[[gnu::always_inline]] inline Span scan(const Text &text, const char *&p, int &line)
{
    return scanToken(text, p, line);
}
void countScanned(ptrdiff_t) {}
void countScannedInRun(ptrdiff_t) {}
#endif

constexpr uint64_t kOnes8 = 0x0101010101010101u;
constexpr uint64_t kTops8 = kOnes8 * 0x80;

// The top bit of each of the eight bytes of w that is from 'a' to 'z',
// exact while every byte is ASCII: adding to a byte then never carries into
// the next, and the sums' top bits tell which bytes are in the range.
uint64_t lowerLetters8(uint64_t w)
{
    return (w + kOnes8 * (0x80 - 'a')) & ~(w + kOnes8 * (0x80 - 'z' - 1)) & kTops8;
}

// Eight bytes of a word upper-cased at once (word bytes are ASCII).
uint64_t upper8(uint64_t w) { return w ^ (lowerLetters8(w) >> 2); }

// The token as a reader hands it out: at most kTokenMax bytes, a word in
// upper case, NUL-terminated in out (which holds VESA_TOKEN_SIZE bytes).
// Tokens lie in a loaded text, which has bytes to spare after its end.
char *copyToken(const Span &t, char *out)
{
    const size_t n = t.length < kTokenMax ? t.length : kTokenMax;
    if (t.kind != kWordToken) {
        std::memcpy(out, t.start, n);
    } else if (n < 8) {
        // Eight bytes read and written, n of them kept.
        static_assert(VESA_TOKEN_SIZE >= 8);
        uint64_t w;
        std::memcpy(&w, t.start, 8);
        w = upper8(w);
        std::memcpy(out, &w, 8);
    } else {
        // Eight bytes at a time, the last eight overlapping the others.
        for (size_t i = 0;; i += 8) {
            const size_t at = i + 8 <= n ? i : n - 8;
            uint64_t w;
            std::memcpy(&w, t.start + at, 8);
            w = upper8(w);
            std::memcpy(out + at, &w, 8);
            if (at + 8 == n)
                break;
        }
    }
    out[n] = '\0';
    return out;
}

// Whether the eight bytes of w hold a byte from 'a' to 'z' or one from 0x80
// up (where the sums of lowerLetters8 could carry).
bool lowerOrWide8(uint64_t w) { return ((w & kTops8) | lowerLetters8(w)) != 0; }

// Whether the n bytes at t, upper-cased, are the n bytes at s: eight bytes
// at a time while they are the same and s holds no lower-case letter (the
// names looked for are mostly upper case), byte by byte from there. Raw
// equality alone would not do: a lower-case name "[c]g.ddx" is not the
// word [c]g.ddx, which reads [C]G.DDX.
[[gnu::always_inline]] inline bool sameWord(const char *t, const char *s, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, t + i, 8);
        std::memcpy(&b, s + i, 8);
        if (a != b || lowerOrWide8(b))
            break;
    }
    for (; i < n; ++i)
        if (xcfg::ascii::upper(t[i]) != s[i])
            return false;
    return true;
}

// Whether the token, as handed out, equals the n-byte string s (no NUL in
// it); a quoted token ends at its first NUL.
[[gnu::always_inline]] inline bool equals(const Span &t, const char *s, size_t n)
{
    const size_t kept = t.length < kTokenMax ? t.length : kTokenMax;
    switch (t.kind) {
    case kWordToken:
        return kept == n && sameWord(t.start, s, n);
    case kQuotedToken:
        return n <= kept && std::memcmp(t.start, s, n) == 0 && (n == kept || t.start[n] == '\0');
    case kSignToken:
        return n == 1 && t.start[0] == s[0];
    }
    return false;
}

// A section header or the end of the text: what ends a section's body.
[[gnu::always_inline]] inline bool endsBody(const Span &t)
{
    return t.kind == kNoToken || (t.length > 0 && t.start[0] == '[');
}

#ifdef LUMENIX_WIDE_SCAN
// The wide reading: 64 bytes classified at once into bit masks (bit i for
// the byte at offset i), and whole runs of tokens stepped over by bit
// arithmetic. It takes words, signs, quoted strings, spaces, TABs, CRs and
// LFs; any other byte outside a string (a slash, NUL, an illegal byte,
// another blank), a backslash anywhere and the end of the text end what it
// looks at, and the token-by-token reading goes on from a token boundary
// before it.
#define LUMENIX_WIDE_TARGET "avx2,bmi,bmi2,popcnt,pclmul"
#define LUMENIX_WIDE [[gnu::target(LUMENIX_WIDE_TARGET)]]
#define LUMENIX_WIDE_INLINE [[gnu::target(LUMENIX_WIDE_TARGET), gnu::always_inline]] inline

// A byte's class bits are those its low nibble's entry and its high
// nibble's entry have in common; each bit stands for one block of bytes
// (high nibbles times low nibbles). The first pair of tables:
//   0x01  words  4x, 6x  x1-xF       0x10  words  2E
//   0x02  words  5x, 7x  x0-xA       0x20  TAB LF CR  09 0A 0D
//   0x04  words  3x      x0-x9       0x40  space  20
//   0x08  words  5x      xB xD xF    0x80  ; =    3B 3D
// The second pair, one byte a bit: 0x01 ";", 0x02 "[", 0x04 LF, 0x08 the
// quote, 0x10 the backslash. Every other byte (bytes from 80 up included)
// has none.
constexpr char kWordBits = 0x1F;

struct Tables {
    __m256i low, high, low2, high2, nibble, wordBits, top;
};

// The tables as 32 bytes each (both 16-byte lanes alike), in memory, so
// that a call loads them rather than builds them.
struct alignas(32) TableBytes {
    unsigned char bytes[7][32];
};

constexpr TableBytes makeTables()
{
    constexpr unsigned char low[16] = {0x46, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
                                       0x07, 0x27, 0x23, 0x89, 0x01, 0xA9, 0x11, 0x09};
    constexpr unsigned char high[16] = {0x20, 0, 0x50, 0x84, 0x01, 0x0A, 0x01, 0x02};
    constexpr unsigned char low2[16] = {0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x03, 0x10};
    constexpr unsigned char high2[16] = {0x04, 0, 0x08, 0x01, 0, 0x12};
    TableBytes t{};
    for (int i = 0; i < 32; ++i) {
        t.bytes[0][i] = low[i % 16];
        t.bytes[1][i] = high[i % 16];
        t.bytes[2][i] = low2[i % 16];
        t.bytes[3][i] = high2[i % 16];
        t.bytes[4][i] = 0x0F;
        t.bytes[5][i] = kWordBits;
        t.bytes[6][i] = 0x7F;
    }
    return t;
}

constexpr TableBytes kTableBytes = makeTables();

LUMENIX_WIDE_INLINE __m256i table(int i)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(kTableBytes.bytes[i]));
}

LUMENIX_WIDE_INLINE Tables tables()
{
    return {table(0), table(1), table(2), table(3), table(4), table(5), table(6)};
}

LUMENIX_WIDE_INLINE uint32_t mask(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

LUMENIX_WIDE_INLINE __m256i load(const char *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// The bytes whose bit k (0 to 7) is set.
template <int k> LUMENIX_WIDE_INLINE uint32_t bit(__m256i v)
{
    return mask(_mm256_slli_epi16(v, 7 - k));
}

// The bytes of 32 or 64 by kind.
template <typename Mask> struct Kinds {
    Mask word;      // word bytes
    Mask sign;      // ; =
    Mask plain;     // words, signs, space, TAB, CR, LF
    Mask semicolon; // ;
    Mask bracket;   // [
    Mask lineFeed;  // LF
    Mask quote;     // "
    Mask backslash; // the backslash
};

LUMENIX_WIDE_INLINE Kinds<uint32_t> classify32(const Tables &t, const char *p)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i lowNibble = _mm256_and_si256(x, t.nibble);
    const __m256i highNibble = _mm256_and_si256(_mm256_srli_epi16(x, 4), t.nibble);
    const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(t.low, lowNibble),
                                          _mm256_shuffle_epi8(t.high, highNibble));
    const __m256i bits2 = _mm256_and_si256(_mm256_shuffle_epi8(t.low2, lowNibble),
                                           _mm256_shuffle_epi8(t.high2, highNibble));
    // Adding 0x7F (saturating) sets a byte's top bit when any of its bits
    // is set.
    return {mask(_mm256_adds_epu8(_mm256_and_si256(bits, t.wordBits), t.top)),
            mask(bits),
            mask(_mm256_adds_epu8(bits, t.top)),
            bit<0>(bits2),
            bit<1>(bits2),
            bit<2>(bits2),
            bit<3>(bits2),
            bit<4>(bits2)};
}

LUMENIX_WIDE_INLINE uint64_t join(uint32_t low, uint32_t high)
{
    return low | static_cast<uint64_t>(high) << 32;
}

LUMENIX_WIDE_INLINE Kinds<uint64_t> classify(const Tables &t, const char *p)
{
    const Kinds<uint32_t> a = classify32(t, p);
    const Kinds<uint32_t> b = classify32(t, p + 32);
    return {join(a.word, b.word),           join(a.sign, b.sign),
            join(a.plain, b.plain),         join(a.semicolon, b.semicolon),
            join(a.bracket, b.bracket),     join(a.lineFeed, b.lineFeed),
            join(a.quote, b.quote),         join(a.backslash, b.backslash)};
}

// Bits below offset n (n up to 64).
LUMENIX_WIDE_INLINE uint64_t below(unsigned n) { return _bzhi_u64(~uint64_t{0}, n); }

// Bit i set when an odd number of the bits up to i are: from an opening
// quote up to (not including) its closing one.
LUMENIX_WIDE_INLINE uint64_t prefixXor(uint64_t x)
{
    return static_cast<uint64_t>(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
}

// What the wide reading sees of 64 bytes.
struct View {
    unsigned seen;      // bytes it takes, from the first on
    uint64_t starts;    // the first byte of every token that begins in them
    uint64_t word;      // word bytes outside quoted strings
    uint64_t strings;   // opening quotes
    uint64_t semicolon; // ";" outside quoted strings
    uint64_t headers;   // starts of tokens that begin with "["
    uint64_t lineFeed;  // LF outside quoted strings
    uint64_t open;      // bytes of a token that may go on after them: word bytes, strings
    uint64_t equals;    // "=" outside quoted strings
    uint64_t inner;     // ";" and LF inside quoted strings
};

// The 64 bytes at p, which the 64 before them left inside a quoted string
// (inString all ones) or not (0), and with a word going on into them
// (wordBefore 1) or not (0).
LUMENIX_WIDE_INLINE View look(const Tables &t, const Text &text, const char *p, uint64_t inString,
                              uint64_t wordBefore)
{
    const Kinds<uint64_t> c = classify(t, p);
    const uint64_t quoted = prefixXor(c.quote) ^ inString;
    const uint64_t strings = c.quote & quoted;
    const uint64_t taken = (c.plain | quoted | c.quote) & ~c.backslash &
                           below(static_cast<unsigned>(text.end - p < 64 ? text.end - p : 64));
    View v;
    v.seen = static_cast<unsigned>(_tzcnt_u64(~taken));
    v.word = c.word & ~quoted;
    v.strings = strings;
    v.starts = ((v.word & ~((v.word << 1) | wordBefore)) | (c.sign & ~quoted) | strings) &
               below(v.seen);
    v.semicolon = c.semicolon & ~quoted;
    v.headers = v.starts & ((c.bracket & ~quoted) | (c.bracket >> 1 & strings));
    v.lineFeed = c.lineFeed & ~quoted;
    v.open = v.word | quoted;
    v.equals = c.sign & ~c.semicolon & ~quoted;
    v.inner = (c.semicolon | c.lineFeed) & quoted;
    return v;
}

// The line ends among the bytes before offset n.
LUMENIX_WIDE_INLINE int linesBelow(uint64_t lineFeed, unsigned n)
{
    return static_cast<int>(_mm_popcnt_u64(lineFeed & below(n)));
}

// 64 bytes at p stay inside the loaded block.
inline bool wideFits(const Text &text, const char *p) { return text.end - p >= 64 - 10; }

// The highest set bit of x, nonzero.
LUMENIX_WIDE_INLINE unsigned highest(uint64_t x) { return 63 - static_cast<unsigned>(__builtin_clzll(x)); }

// The bytes among 64 at p that may begin a word equal to key: its first
// byte, in either case when it is a letter.
LUMENIX_WIDE_INLINE uint64_t firstBytes(const char *p, char first)
{
    const bool letter = first >= 'A' && first <= 'Z';
    const __m256i fold = _mm256_set1_epi8(letter ? 0x20 : 0);
    const __m256i want = _mm256_set1_epi8(static_cast<char>(letter ? first | 0x20 : first));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    return join(mask(_mm256_cmpeq_epi8(_mm256_or_si256(a, fold), want)),
                mask(_mm256_cmpeq_epi8(_mm256_or_si256(b, fold), want)));
}

// The offset after the token that begins at offset k of the block the view
// is of (64 when it may go on past the block): a word's last byte, a
// string's closing quote, a sign.
LUMENIX_WIDE_INLINE unsigned tokenEnd(const View &v, unsigned k)
{
    if (v.word >> k & 1)
        return k + static_cast<unsigned>(_tzcnt_u64(~(v.word >> k)));
    if (v.strings >> k & 1) {
        const uint64_t quoted = v.open & ~v.word;
        const unsigned close = k + static_cast<unsigned>(_tzcnt_u64(~(quoted >> k)));
        return close < 64 ? close + 1 : 64;
    }
    return k + 1;
}

// The value of the statement whose key begins at offset k of the block
// the view is of, when all of it is seen and it is plainly "key = value";
// kNoToken else. *valueLine receives the value's line.
LUMENIX_WIDE_INLINE Span plainValue(const View &v, const char *block, int blockLine, unsigned k,
                                    int *valueLine)
{
    const uint64_t rest = v.starts & ~below(k + 1);
    const unsigned eq = static_cast<unsigned>(_tzcnt_u64(rest));
    if (eq == 64 || block[eq] != '=')
        return {};
    const unsigned value = static_cast<unsigned>(_tzcnt_u64(rest & ~below(eq + 1)));
    if (value == 64 || (v.headers >> value & 1))
        return {};
    Span t;
    if (v.word >> value & 1) {
        t = {block + value, static_cast<size_t>(_tzcnt_u64(~(v.word >> value))), kWordToken};
        if (value + t.length >= v.seen)
            return {};
    } else if (v.strings >> value & 1) {
        const uint64_t quoted = v.open & ~v.word;
        const unsigned close = value + static_cast<unsigned>(_tzcnt_u64(~(quoted >> value)));
        if (close >= v.seen)
            return {};
        t = {block + value + 1, close - value - 1, kQuotedToken};
    } else {
        t = {block + value, 1, kSignToken};
    }
    *valueLine = blockLine + linesBelow(v.lineFeed, value);
    return t;
}

// Where a run of plain statements ends: right after the ";" of the last
// statement of the run, and the line there.
struct PlainEnd {
    const char *at;
    int line;
};

// The plain statements among the 64 bytes at block that end before offset
// upTo move end past them.
LUMENIX_WIDE_INLINE void plainUpTo(PlainEnd &end, const char *block, int blockLine, const View &v,
                                   uint64_t fourths, unsigned upTo)
{
    if (const uint64_t ended = fourths & below(upTo)) {
        const unsigned after = highest(ended) + 1;
        end = {block + after, blockLine + linesBelow(v.lineFeed, after)};
    }
}

// p at the separators before a statement's key: steps over whole
// statements "key = value ;" in which key is not the key, looking at 64
// bytes after 64 and reading nothing but what it sees plainly. Gives where
// the token-by-token reading goes on (the start of a statement it leaves
// to it, or the end of what it could see) with line advanced to there;
// null when a header ends the body first, so the key is not there. When it
// finds the key, plainly followed by "=" and a value, the value goes to
// *value and its line to *valueLine. *plain receives the end of the
// statements from p on that are plain in the strict sense a plain run
// needs: a word, "=", a word or a quoted string without ";" or LF in it,
// and ";", with nothing but spaces, TABs, CRs and LFs between them.
LUMENIX_WIDE const char *wideSkipStatements(const Text &text, const char *p, int &line,
                                            const char *key, size_t keyLength, Span *value,
                                            int *valueLine, PlainEnd *plain)
{
    const Tables t = tables();
    // The statement being read: where its separators begin, the line
    // there, and how many tokens were seen since the first statement.
    const char *statement = p;
    int statementLine = line;
    unsigned tokens = 0;
    const char *block = p;
    int blockLine = line;
    uint64_t inString = 0;
    uint64_t wordBefore = 0;
    *plain = {p, line};
    bool shaped = true; // every statement so far plain in the strict sense
    while (wideFits(text, block)) {
        const View v = look(t, text, block, inString, wordBefore);
        // The first and the fourth tokens of statements, counting those
        // seen before this block.
        const unsigned shift = (4 - tokens) & 3;
        const uint64_t keys = _pdep_u64(0x1111111111111111u << shift, v.starts);
        const uint64_t fourths = _pdep_u64(0x1111111111111111u << ((shift + 3) & 3), v.starts);
        // Where the strictly plain statements end in this block, if they do.
        unsigned shapedTo = 0;
        if (shaped) {
            const uint64_t seconds = _pdep_u64(0x1111111111111111u << ((shift + 1) & 3), v.starts);
            const uint64_t thirds = _pdep_u64(0x1111111111111111u << ((shift + 2) & 3), v.starts);
            const uint64_t misshapen = (keys & ~v.word) | (seconds & ~v.equals) |
                                       (thirds & ~(v.word | v.strings)) | v.inner;
            shapedTo = static_cast<unsigned>(_tzcnt_u64(misshapen));
        }
        // What ends the stepping, whichever comes first: a key that may be
        // the key (or a quoted one), a statement not ended by ";", a
        // header. A key that goes on past the block is one that may be.
        // All but a header leave the statement to the token-by-token reading.
        uint64_t candidates = keys & (firstBytes(block, key[0]) | v.strings);
        // A string opened on the last byte may be a header: its first byte
        // is in the next block.
        const uint64_t badFourths = (fourths & ~v.semicolon) | (v.strings & uint64_t{1} << 63);
        const unsigned headerAt = static_cast<unsigned>(_tzcnt_u64(v.headers));
        const unsigned badAt = static_cast<unsigned>(_tzcnt_u64(badFourths));
        unsigned event = headerAt < badAt ? headerAt : badAt;
        bool found = false;
        while (candidates) {
            const unsigned k = static_cast<unsigned>(_tzcnt_u64(candidates));
            if (k >= event)
                break;
            if (!(v.word >> k & 1)) {
                found = true; // a quoted key, or a sign
            } else {
                const unsigned length = static_cast<unsigned>(_tzcnt_u64(~(v.word >> k)));
                if (k + length == 64) {
                    found = true;
                } else if (length == keyLength && sameWord(block + k, key, keyLength)) {
                    found = true;
                    *value = plainValue(v, block, blockLine, k, valueLine);
                    if (value->kind != kNoToken) {
                        plainUpTo(*plain, block, blockLine, v, fourths, k < shapedTo ? k : shapedTo);
                        countScanned(block + k - p);
                        return block + k;
                    }
                }
            }
            if (found) {
                event = k;
                break;
            }
            candidates = _blsr_u64(candidates);
        }
        plainUpTo(*plain, block, blockLine, v, fourths, event < shapedTo ? event : shapedTo);
        if (shapedTo < 64)
            shaped = false;
        if (event < 64) {
            // A header ends the body, once it is seen to its end: what a
            // header too long for the buffer brings is the token-by-token
            // reading's.
            if (!found && event == headerAt && tokenEnd(v, headerAt) < v.seen) {
                countScanned(block + event - p);
                return nullptr;
            }
            // Left to the token-by-token reading from the start of its
            // statement.
            if (const uint64_t before = fourths & below(event)) {
                const unsigned end = highest(before) + 1;
                statement = block + end;
                statementLine = blockLine + linesBelow(v.lineFeed, end);
            }
            break;
        }
        if (fourths) {
            const unsigned end = highest(fourths) + 1;
            statement = block + end;
            statementLine = blockLine + linesBelow(v.lineFeed, end);
        }
        if (v.seen < 64) {
            // Something the wide reading does not take: when no token of a
            // statement came after the last one read, the separators before
            // that byte are stepped over too.
            const unsigned from = statement < block ? 0 : static_cast<unsigned>(statement - block);
            const bool begun = (statement < block && (tokens & 3) != 0) || (v.starts & ~below(from)) != 0;
            if (!begun) {
                statement = block + v.seen;
                statementLine = blockLine + linesBelow(v.lineFeed, v.seen);
            }
            break;
        }
        // A token that fills the block may be longer than a token can be;
        // what is reported about it is the token-by-token reading's.
        if (v.open == ~uint64_t{0})
            break;
        tokens += static_cast<unsigned>(_mm_popcnt_u64(v.starts));
        inString = static_cast<uint64_t>(static_cast<int64_t>(v.open & ~v.word) >> 63);
        wordBefore = v.word >> 63;
        blockLine += linesBelow(v.lineFeed, 64);
        block += 64;
    }
    countScanned(statement - p);
    line = statementLine;
    return statement;
}

// p at a token boundary: steps over every token that cannot end a search
// for a header (any that does not begin with "["), reading nothing but
// what it sees plainly. Gives the boundary where the token-by-token reading
// goes on (at a header, or before what the wide reading does not take),
// with line advanced to there.
LUMENIX_WIDE const char *wideSkipToHeader(const Text &text, const char *p, int &line)
{
    const Tables t = tables();
    while (wideFits(text, p)) {
        const View v = look(t, text, p, 0, 0);
        unsigned next;
        if (v.headers) {
            next = static_cast<unsigned>(_tzcnt_u64(v.headers));
        } else {
            // Up to the end of what is seen; a token that reaches it may go
            // on, so stop at its start.
            next = v.seen;
            if (next > 0 && (v.open >> (next - 1) & 1))
                next = highest(v.starts | 1);
        }
        if (next > 0) {
            line += static_cast<int>(_mm_popcnt_u64(v.lineFeed & below(next)));
            countScanned(next);
            p += next;
        }
        if (v.headers || next < 64)
            return p;
    }
    return p;
}

[[gnu::always_inline]] inline bool separator(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Whether the bytes at c in the run are a statement's key equal to key.
// Going back from c, a word byte (c is inside a word), a quote or a byte of
// a string (c is in a string), or "=" (c is a value) comes before any ";".
[[gnu::always_inline]] inline bool plainKeyAt(const PlainRun &run, const char *c, const char *key,
                                             size_t keyLength)
{
    if (static_cast<size_t>(run.to - c) <= keyLength || !sameWord(c, key, keyLength) ||
        scan_tab[byteAt(c + keyLength)] == kWord)
        return false;
    for (const char *q = c; q > run.from;) {
        --q;
        if (!separator(*q))
            return *q == ';';
    }
    return true;
}

// Looks key up in the run by its first and last bytes, 64 places at a
// time (its other bytes are much alike among keys: HORSYNCTIME and
// HORSYNCSTART), counting line ends as it goes. When a statement of the
// run has it, its value goes to *value and the value's line to *valueLine.
LUMENIX_WIDE bool plainFind(const Text &text, const PlainRun &run, const char *key, size_t keyLength,
                            Span *value, int *valueLine)
{
    // Letters of the key match in either case: upper(c) == key[i] exactly
    // when c | 0x20 == key[i] | 0x20 for an upper-case letter key[i].
    const auto folding = [](char k) { return static_cast<char>(k >= 'A' && k <= 'Z' ? 0x20 : 0); };
    const size_t lastAt = keyLength - 1;
    const char first = key[0];
    const char last = key[lastAt];
    const char foldFirst = folding(first);
    const char foldLast = folding(last);
    const __m256i f0 = _mm256_set1_epi8(foldFirst);
    const __m256i w0 = _mm256_set1_epi8(static_cast<char>(first | foldFirst));
    const __m256i f1 = _mm256_set1_epi8(foldLast);
    const __m256i w1 = _mm256_set1_epi8(static_cast<char>(last | foldLast));
    const __m256i lf = _mm256_set1_epi8('\n');
    // Offsets up to wideUntil read all their bytes inside the loaded block.
    const ptrdiff_t length = run.to - run.from;
    const ptrdiff_t wideUntil = (text.end - run.from) + 10 - 64 - static_cast<ptrdiff_t>(lastAt);
    int line = run.fromLine;
    for (ptrdiff_t o = 0; o < length; o += 64) {
        const char *const p = run.from + o;
        uint64_t m = 0;
        uint64_t feeds = 0;
        if (o <= wideUntil) {
            const __m256i a0 = load(p);
            const __m256i a1 = load(p + 32);
            const __m256i b0 = load(p + lastAt);
            const __m256i b1 = load(p + lastAt + 32);
            m = join(mask(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a0, f0), w0),
                                           _mm256_cmpeq_epi8(_mm256_or_si256(b0, f1), w1))),
                     mask(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a1, f0), w0),
                                           _mm256_cmpeq_epi8(_mm256_or_si256(b1, f1), w1))));
            feeds = join(mask(_mm256_cmpeq_epi8(a0, lf)), mask(_mm256_cmpeq_epi8(a1, lf)));
        } else {
            // Near the end of the text, byte by byte, as far as a key can
            // begin that still has its statement in the run.
            for (unsigned i = 0; i < 64 && o + i < length; ++i) {
                if (static_cast<size_t>(length - o - i) > keyLength &&
                    (p[i] | foldFirst) == (first | foldFirst) &&
                    (p[i + lastAt] | foldLast) == (last | foldLast))
                    m |= uint64_t{1} << i;
                feeds |= static_cast<uint64_t>(p[i] == '\n') << i;
            }
        }
        if (length - o < 64) {
            const uint64_t inRun = below(static_cast<unsigned>(length - o));
            m &= inRun;
            feeds &= inRun;
        }
        for (; m; m = _blsr_u64(m)) {
            const unsigned at = static_cast<unsigned>(_tzcnt_u64(m));
            const char *const c = p + at;
            if (!plainKeyAt(run, c, key, keyLength))
                continue;
            line += linesBelow(feeds, at);
            const char *v = c + keyLength;
            for (bool equals = false;; ++v) {
                if (*v == '\n')
                    ++line;
                else if (*v == '=' && !equals)
                    equals = true;
                else if (!separator(*v))
                    break;
            }
            if (*v == '"') {
                const char *const close = static_cast<const char *>(
                    std::memchr(v + 1, '"', static_cast<size_t>(run.to - v - 1)));
                *value = {v + 1, static_cast<size_t>(close - v - 1), kQuotedToken};
            } else {
                *value = {v, static_cast<size_t>(wordEnd(text, v) - v), kWordToken};
            }
            *valueLine = line;
            countScannedInRun(c - run.from);
            return true;
        }
        line += static_cast<int>(_mm_popcnt_u64(feeds));
    }
    return false;
}

// Whether all n bytes of key are word bytes. Only such a key can be a plain
// statement's key, so only such a key is looked for in a plain run by its
// bytes: a key of other bytes (a line end, a blank) would find them between
// the run's statements. Any other key can only be a quoted string, and the
// token-by-token reading compares it as it compares every key.
bool wordBytesOnly(const char *key, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (scan_tab[byteAt(key + i)] != kWord)
            return false;
    return n > 0;
}

bool wideScanAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("pclmul");
}
#else
bool wideScanAvailable() { return false; }
#endif

// p after a statement's key: the end of its other three tokens when they
// are "=", a word that is no header and ";", with nothing but spaces around
// them; else null. What would be reported about them (a word too long)
// leaves them to the token-by-token reading.
[[gnu::always_inline]] inline const char *restOfStatement(const Text &text, const char *p)
{
    while (*p == ' ')
        ++p;
    if (*p != '=')
        return nullptr;
    ++p;
    while (*p == ' ')
        ++p;
    const char *const value = p;
    if (scan_tab[byteAt(value)] != kWord || *value == '[')
        return nullptr;
    p = wordEnd(text, value);
    if (p - value > kTokenMax)
        return nullptr;
    while (*p == ' ')
        ++p;
    return *p == ';' ? p + 1 : nullptr;
}

// Looks key up from the context's position, which it leaves as it was. The
// value is left in the token buffer; *valueLine receives the line it stands
// on.
//
// Statements are stepped over four tokens at a time. A group whose fourth
// token is not ";" means a statement of another length (a missing ";", a
// negative value) has put every later statement out of step, so the keys
// behind it cannot be found: the first such group is reported, by its first
// token and that token's line, and the stepping goes on as it is.
[[gnu::noinline]] const char *lookup(VESAContext *context, const char *key, int *valueLine)
{
    const Text text = textOf(context);
    const char *p = context->position;
    int line = context->line;
    const size_t keyLength = std::strlen(key);
    bool outOfStep = false;
#ifdef LUMENIX_WIDE_SCAN
    // The plain run from here, as earlier lookups learnt it: the key is
    // looked for in it by its bytes, and the stepping goes on after it and
    // makes it longer.
    PlainRun *run = nullptr;
    if (vesaWideScan && wordBytesOnly(key, keyLength)) {
        run = &plainRunSlot(p);
        if (run->file == context->file && run->from == p) {
            Span value{};
            if (plainFind(text, *run, key, keyLength, &value, valueLine))
                return copyToken(value, context->token);
            countScannedInRun(run->to - p);
            p = run->to;
            line = run->toLine;
        } else {
            *run = {context->file, p, line, p, line};
        }
    }
#endif
    for (;;) {
#ifdef LUMENIX_WIDE_SCAN
        // Out of step, the groups of four are the token-by-token reading's.
        if (vesaWideScan && !outOfStep) {
            Span value{};
            PlainEnd plain{};
            const char *const from = p;
            const char *const after =
                wideSkipStatements(text, p, line, key, keyLength, &value, valueLine, &plain);
            if (run && from == run->to && plain.at > run->to) {
                run->to = plain.at;
                run->toLine = plain.line;
            }
            run = nullptr;
            if (!after)
                return nullptr;
            if (value.kind != kNoToken)
                return copyToken(value, context->token);
            p = after;
        }
#endif
        const Span k = scan(text, p, line);
        if (endsBody(k))
            return nullptr;
        if (equals(k, key, keyLength)) {
            const Span eq = scan(text, p, line);
            if (eq.kind != kNoToken && equals(eq, "=", 1)) {
                const Span v = scan(text, p, line);
                if (!endsBody(v)) {
                    *valueLine = line;
                    return copyToken(v, context->token);
                }
            }
            // Spelt so on purpose: tools that read the log match it.
            vesaLineErrorF(context, line, "synatx error\n");
            return nullptr;
        }
        // The rest of the statement as it is mostly written, " = value;"
        // with spaces between, read at once; anything else token by token.
        if (const char *after = restOfStatement(text, p)) {
            countScanned(after - p);
            p = after;
            continue;
        }
        const int firstLine = line;
        Span rest{};
        for (int i = 0; i < 3; ++i) {
            rest = scan(text, p, line);
            if (endsBody(rest))
                return nullptr;
        }
        if (!outOfStep && !equals(rest, ";", 1)) {
            outOfStep = true;
            char first[VESA_TOKEN_SIZE];
            vesaLineErrorF(context, firstLine, "';' expected after %s\n", copyToken(k, first));
        }
    }
}

// The value of key, or the default; *fromFile tells which, *valueLine the
// line to name in a report about it.
const char *valueOf(VESAContext *context, const char *key, const char *def, bool *fromFile,
                    int *valueLine)
{
    *valueLine = context->line;
    const char *value = lookup(context, key, valueLine);
    *fromFile = value != nullptr;
    return value ? value : def;
}

// Reads a number as strtoul does with base; 0 when no digit is there.
int readUnsigned(const char *s, int base, unsigned long *out)
{
    char *end = nullptr;
    *out = std::strtoul(s, &end, base);
    return end != s;
}

// Integer text: "0x..." hexadecimal, "0..." octal, otherwise decimal with
// an optional sign. The low 32 bits are the result.
int convertInt(const char *s, int *out)
{
    unsigned long v = 0;
    int ok;
    if (s[0] == '0' && s[1] != '\0') {
        if (s[1] == 'x' || s[1] == 'X')
            ok = readUnsigned(s + 2, 16, &v);
        else
            ok = readUnsigned(s + 1, 8, &v);
    } else {
        ok = readUnsigned(s, 10, &v);
    }
    if (ok)
        *out = static_cast<int>(static_cast<uint32_t>(v));
    return ok;
}

// Reads a signed number the way a "%d" (base 10) or "%i" (base 0) scan does.
int readSigned(const char *s, int base, int *out, const char **rest)
{
    char *end = nullptr;
    long v = std::strtol(s, &end, base);
    if (end == s)
        return 0;
    *out = static_cast<int>(static_cast<uint32_t>(v));
    *rest = end;
    return 1;
}

// Decimal text in thousandths: "25.175" is 25175, "7" is 7000.
int convertScaled(const char *s, int *out)
{
    int whole = 0;
    const char *rest = nullptr;
    if (!readSigned(s, 10, &whole, &rest))
        return 0;
    int64_t result = int64_t{whole} * 1000;
    int fraction = 0;
    const char *after = nullptr;
    if (*rest == '.' && readSigned(rest + 1, 10, &fraction, &after)) {
        // Every character after the point counts as a fraction digit.
        const size_t digits = std::strlen(rest + 1);
        if (digits == 1) {
            result += int64_t{fraction} * 100;
        } else if (digits == 2) {
            result += int64_t{fraction} * 10;
        } else if (digits == 3) {
            result += fraction;
        } else if (digits <= 9) {
            int64_t divisor = 1;
            for (size_t i = 3; i < digits; ++i)
                divisor *= 10;
            result += fraction / divisor;
        }
    }
    *out = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(result)));
    return 1;
}

// The value of key (or the default) converted; a value that does not
// convert is handed to bad with its line and whether the file held it.
// *valueLine, when given, receives the line a report about the value names.
template <typename Convert, typename Bad>
int getValue(VESAContext *context, const char *key, const char *def, Convert convert, Bad bad,
             int *valueLine = nullptr)
{
    if (!context || !key)
        return 0;
    bool fromFile = false;
    int line = 0;
    const char *value = valueOf(context, key, def, &fromFile, &line);
    if (valueLine)
        *valueLine = line;
    if (!value)
        return 0;
    int result = 0;
    return convert(value, &result) ? result : bad(value, line, fromFile);
}

struct WordValue {
    const char *word;
    int value;
};

constexpr WordValue kBoolWords[] = {{"NO", 0}, {"FALSE", 0}, {"YES", 1}, {"TRUE", 1}};

// Matches the value of key against a word list; next() yields the pairs in
// order and a null word at the end.
template <typename Next>
int matchWord(VESAContext *context, const char *key, const char *def, Next next)
{
    int last = 0;
    const auto match = [&](const char *value, int *out) {
        for (WordValue pair = next(); pair.word; pair = next()) {
            if (std::strcmp(value, pair.word) == 0) {
                *out = pair.value;
                return true;
            }
            last = pair.value;
        }
        return false;
    };
    return getValue(context, key, def, match, [&](const char *, int line, bool) {
        vesaLineErrorF(context, line, "Invalid value\n");
        return last;
    });
}

int storeElement(void *dest, int width, int index, int value)
{
    unsigned char *slot = static_cast<unsigned char *>(dest) + static_cast<ptrdiff_t>(index) * width;
    switch (width) {
    case 1: {
        const uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(slot, &v, 1);
        return 1;
    }
    case 2: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(slot, &v, 2);
        return 1;
    }
    case 4: {
        const uint32_t v = static_cast<uint32_t>(value);
        std::memcpy(slot, &v, 4);
        return 1;
    }
    }
    return 0;
}

bool validWidth(int width) { return width == 1 || width == 2 || width == 4; }

// Next element token of a list, or null at ";", a header or the end.
const char *listToken(VESAContext *context)
{
    const char *t = VESAToken(context);
    if (!t || std::strcmp(t, ";") == 0 || t[0] == '[')
        return nullptr;
    return t;
}

template <typename Convert>
int readNumberList(VESAContext *context, void *dest, int width, int limit, Convert convert)
{
    if (!context || !dest || !validWidth(width))
        return -1;
    int count = 0;
    for (const char *t = listToken(context); t; t = listToken(context)) {
        if (count > limit)
            return -1;
        int value = 0;
        if (!convert(t, &value)) {
            vesaLineErrorF(context, context->line, "Invalid value\n");
            return -1;
        }
        storeElement(dest, width, count++, value);
    }
    return count;
}

} // namespace

bool vesaWideScan = wideScanAvailable();

void vesaFileErrorF(const char *fileName, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vreport(fileName, -1, format, args);
    va_end(args);
}

void vesaLineErrorF(const VESAContext *context, int line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vreport(context ? context->file->name : nullptr, line, format, args);
    va_end(args);
}

void VESAErrorF(VESAContext *context, const char *format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    if (context)
        vreport(context->file->name, context->line, format, args);
    else
        vreport(nullptr, 0, format, args);
    va_end(args);
}

namespace {

// A root context over a new loaded file named name, with room for size
// bytes of text and the NULs behind them; null, with nothing left
// allocated, when memory runs out.
VESAContext *newRoot(const char *name, size_t size)
{
    VESAFile *file = static_cast<VESAFile *>(Xcalloc(sizeof(VESAFile)));
    if (!file)
        return nullptr;
    file->refCount = 1;
    file->text = static_cast<char *>(Xalloc(static_cast<unsigned long>(size) + 10));
    file->name = xcfgStrdup(name);
    VESAContext *context = static_cast<VESAContext *>(Xcalloc(sizeof(VESAContext)));
    if (!file->text || !file->name || !context) {
        Xfree(context);
        releaseFile(file);
        return nullptr;
    }
    context->file = file;
    return context;
}

// Ends the root's text after length bytes and puts the root at its start.
VESAContext *startText(VESAContext *root, int length)
{
    VESAFile *file = root->file;
    file->length = length;
    std::memset(file->text + length, 0, 10);
    file->end = file->text + length;
    root->position = file->text;
    root->line = 1;
    return root;
}

} // namespace

VESAContext *vesaOpenKind(const char *path, xcfg::file::Kind kind)
{
    if (!path)
        return nullptr;
    // Only a regular file within its kind's limit: a FIFO or a device would
    // block the read or never end it.
    xcfg::file::Status status;
    size_t size = 0;
    const int fd = xcfg::file::open(path, kind, status, &size);
    if (fd < 0)
        return nullptr;
    struct FdGuard {
        int fd;
        ~FdGuard() { ::close(fd); }
    } fdGuard{fd};
    static_assert(xcfg::file::info(xcfg::file::Kind::Description).limit < INT_MAX - 10);

    VESAContext *root = newRoot(path, size);
    if (!root)
        return nullptr;
    const long long got = xcfg::file::readAll(fd, root->file->text, size, status);
    if (got < 0) {
        VESADestroy(root);
        return nullptr;
    }
    return startText(root, static_cast<int>(got));
}

VESAContext *VESAOpenText(const char *name, const char *text, int length) noexcept
{
    if (!name || !text || length < 0 || length > INT_MAX - 10)
        return nullptr;
    VESAContext *root = newRoot(name, static_cast<size_t>(length));
    if (!root)
        return nullptr;
    std::memcpy(root->file->text, text, static_cast<size_t>(length));
    return startText(root, length);
}

VESAContext *VESAOpen(const char *path) noexcept
{
    return vesaOpenKind(path, xcfg::file::Kind::Description);
}

void VESADestroy(VESAContext *context) noexcept
{
    if (!context)
        return;
    releasePath(context);
    releaseFile(context->file);
    Xfree(context);
}

int VESAGetFileLength(VESAContext *context) noexcept
{
    return context ? context->file->length : 0;
}

char *VESAToken(VESAContext *context) noexcept
{
    if (!context)
        return nullptr;
    const Text text = textOf(context);
    const char *p = context->position;
    int line = context->line;
    const Span t = scan(text, p, line);
    context->position = const_cast<char *>(p);
    context->line = line;
    return t.kind == kNoToken ? nullptr : copyToken(t, context->token);
}

VESAContext *VESASection(VESAContext *parent, VESAContext **reuse, const char *name) noexcept
{
    if (!parent)
        return nullptr;

    VESAContext *work = reuse ? *reuse : nullptr;
    if (!work) {
        work = static_cast<VESAContext *>(Xcalloc(sizeof(VESAContext)));
        if (!work)
            return nullptr;
        work->file = parent->file;
        ++work->file->refCount;
        if (!copyPlace(work, parent)) {
            VESADestroy(work);
            return nullptr;
        }
    } else if (work != parent) {
        releasePath(work);
        if (work->file != parent->file) {
            // Moving to another file: the reference moves with it.
            releaseFile(work->file);
            work->file = parent->file;
            ++work->file->refCount;
        }
        if (!copyPlace(work, parent)) {
            VESADestroy(work);
            return nullptr;
        }
    }

    int enclosing;
    const char *wanted;
    if (name) {
        if (work->depth >= VESA_MAX_DEPTH) {
            VESAErrorF(work, "section nesting deeper than %d\n", VESA_MAX_DEPTH);
            VESADestroy(work);
            return nullptr;
        }
        char *copy = xcfgStrdup(name);
        if (!copy) {
            VESADestroy(work);
            return nullptr;
        }
        enclosing = work->depth;
        work->path[work->depth++] = copy;
        wanted = copy;
    } else {
        if (work->depth == 0) {
            VESADestroy(work);
            return nullptr;
        }
        enclosing = work->depth - 1;
        wanted = work->path[enclosing];
    }

    size_t lengths[VESA_MAX_DEPTH];
    for (int i = 0; i < enclosing; ++i)
        lengths[i] = std::strlen(work->path[i]);
    const size_t wantedLength = std::strlen(wanted);
    const Text text = textOf(work);
    const char *p = work->position;
    int line = work->line;
#ifdef LUMENIX_WIDE_SCAN
    // Only headers can end a search for one.
    const bool wide = vesaWideScan && wanted[0] == '[';
#endif
    for (;;) {
#ifdef LUMENIX_WIDE_SCAN
        if (wide)
            p = wideSkipToHeader(text, p, line);
#endif
        const Span t = scan(text, p, line);
        if (t.kind == kNoToken)
            break;
        if (t.length > 0 && t.start[0] == '[') {
            int i = 0;
            while (i < enclosing && !equals(t, work->path[i], lengths[i]))
                ++i;
            if (i < enclosing)
                break;
        }
        if (equals(t, wanted, wantedLength)) {
            work->position = const_cast<char *>(p);
            work->line = line;
            copyToken(t, work->token);
            return work;
        }
    }
    VESADestroy(work);
    return nullptr;
}

char *vesaGetStringAt(VESAContext *context, const char *key, const char *def, int *line)
{
    if (!context || !key)
        return nullptr;
    int valueLine = context->line;
    const char *value = lookup(context, key, &valueLine);
    if (line)
        *line = valueLine;
    if (value)
        return context->token;
    if (!def)
        return nullptr;
    const size_t n = strnlen(def, kTokenMax);
    std::memmove(context->token, def, n);
    context->token[n] = '\0';
    return context->token;
}

char *VESAGetString(VESAContext *context, const char *key, const char *def) noexcept
{
    return vesaGetStringAt(context, key, def, nullptr);
}

int vesaGetIntAt(VESAContext *context, const char *key, const char *def, int *line)
{
    return getValue(
        context, key, def, convertInt,
        [&](const char *value, int valueLine, bool fromFile) {
            vesaLineErrorF(context, valueLine, "integer number expected (%s %s)\n", key, value);
            // Reading goes on with the default.
            int result = 0;
            return fromFile && def && convertInt(def, &result) ? result : 0;
        },
        line);
}

int VESAGetInt(VESAContext *context, const char *key, const char *def) noexcept
{
    return vesaGetIntAt(context, key, def, nullptr);
}

int VESAGetScaled(VESAContext *context, const char *key, const char *def) noexcept
{
    return getValue(context, key, def, convertScaled, [&](const char *, int line, bool) {
        vesaLineErrorF(context, line, "Invalid value\n");
        return -1;
    });
}

int VESAGetToken(VESAContext *context, const char *key, const char *def, ...) noexcept
{
    va_list args;
    va_start(args, def);
    const int result = matchWord(context, key, def, [&args]() {
        WordValue pair{va_arg(args, const char *), 0};
        if (pair.word)
            pair.value = va_arg(args, int);
        return pair;
    });
    va_end(args);
    return result;
}

int VESAGetBool(VESAContext *context, const char *key, const char *def) noexcept
{
    size_t i = 0;
    return matchWord(context, key, def, [&i]() {
        return i < std::size(kBoolWords) ? kBoolWords[i++] : WordValue{nullptr, 0};
    });
}

int VESAGetIntArray(VESAContext *context, void *dest, int width, int limit) noexcept
{
    return readNumberList(context, dest, width, limit, convertInt);
}

int VESAGetScaledArray(VESAContext *context, void *dest, int width, int limit) noexcept
{
    return readNumberList(context, dest, width, limit, convertScaled);
}

int VESAGetStringArray(VESAContext *context, char **dest, int limit) noexcept
{
    if (!context || !dest)
        return -1;
    int count = 0;
    for (const char *t = listToken(context); t; t = listToken(context)) {
        if (count > limit)
            return -1;
        char *copy = xcfgStrdup(t);
        if (!copy)
            return -1;
        dest[count++] = copy;
    }
    return count;
}

void VESAGetVersion(VESAContext *context, int *major, int *minor) noexcept
{
    int a = -1;
    int b = -1;
    VESAContextPtr section(context ? VESASection(context, nullptr, "[VERSION]") : nullptr);
    if (section) {
        int x = 0;
        int y = 0;
        const char *rest = nullptr;
        const char *t = VESAToken(section.get());
        if (t && readSigned(t, 0, &x, &rest) && *rest == '.' &&
            readSigned(rest + 1, 0, &y, &rest)) {
            const char *semicolon = VESAToken(section.get());
            if (semicolon && std::strcmp(semicolon, ";") == 0) {
                a = x;
                b = y;
            }
        }
    }
    if (major)
        *major = a;
    if (minor)
        *minor = b;
}

char *VESAGetTag(VESAContext *context) noexcept
{
    if (!context)
        return nullptr;
    char tag[VESA_TOKEN_SIZE];
    size_t n = 0;
    bool cut = false;
    for (const char *t = VESAToken(context); t && std::strcmp(t, ";") != 0; t = VESAToken(context)) {
        const size_t len = std::strlen(t);
        const size_t room = kTokenMax - n;
        if (len > room) {
            if (!cut)
                VESAErrorF(context, "tag too long, cut to %d characters\n", kTokenMax);
            cut = true;
        }
        const size_t take = len < room ? len : room;
        std::memcpy(tag + n, t, take);
        n += take;
    }
    return xcfgStrndup(tag, n);
}

char *VESAGetComment(VESAContext *context) noexcept
{
    if (!context)
        return nullptr;
    VESAContextPtr section(VESASection(context, nullptr, "[COMMENT]"));
    if (!section)
        return nullptr;
    const char *p = section->position;
    const char *const end = section->file->end;
    while (p < end && classOf(*p) != kLineEnd)
        ++p;
    if (p == end)
        return nullptr; // no line after the header's
    const char *start = p + 1;
    const char *stop = static_cast<const char *>(std::memchr(start, '[', end - start));
    if (!stop)
        return nullptr;
    while (start < stop && (*start == '\r' || *start == '\n'))
        ++start;
    while (stop > start && (stop[-1] == '\r' || stop[-1] == '\n'))
        --stop;
    return xcfgStrndup(start, stop - start);
}
