// Sectioned description-file reader: one loaded text shared by contexts,
// a tokenizer over it, section search, statement lookup (with what lookups
// learn of a body, kept with the text) and typed getters.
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

// One token of the text as it lies there: nothing is copied until a caller
// keeps it. A word's bytes are still in the case they were written in.
enum : unsigned char { kNoToken = 0, kWordToken, kQuotedToken, kSignToken };

struct Span {
    const char *start;
    size_t length; // bytes in the text; the token keeps kTokenMax of them
    unsigned char kind;
};

// A statement of a body as a lookup finds it: its key, its value, and the
// line a report about the value names.
struct Statement {
    Span key;
    Span value;
    int valueLine;
};

// What lookups know of one body of a loaded text. A body is read by
// stepping over its statements from the place a lookup starts; the second
// lookup from the same place reads all of them once and keeps them, so
// that the lookups after it find their keys among the kept statements
// instead of stepping over the text again (a timing's 25 keys read its
// body once, not 25 times over). Only a plain body is kept: every
// statement in it "key = value ;" as a lookup reads one, up to the body's
// end, and nothing in it to report. A lookup then finds there what
// stepping would find, and stepping would report nothing; any other body
// is read by stepping, every time, with its reports.
struct BodyMemo {
    const char *lastFrom; // where the last lookup started, and its line
    int lastLine;
    const char *from; // where the kept statements start (null: nowhere)
    int fromLine;
    bool plain;       // whether the body from there is plain and kept
    const char *end;  // right after its last statement, and the line there
    int endLine;
    Statement *statements; // Xalloc'd, the file's own
    int count;
    int capacity;
};

// The most statements a kept body holds; a longer one is read by stepping.
constexpr int kBodyMemoMax = 4096;

// A loaded file and what lookups learnt of it, allocated and released as
// one block, so that what was learnt goes with the text.
struct LoadedFile {
    VESAFile file; // first: every VESAFile the reader makes is a LoadedFile
    BodyMemo memo;
};

BodyMemo &memoOf(VESAFile *file) { return reinterpret_cast<LoadedFile *>(file)->memo; }

void releaseFile(VESAFile *file)
{
    if (!file || --file->refCount > 0)
        return;
    Xfree(memoOf(file).statements);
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

// The text a scan runs over. Every loop stops at the NUL that follows the
// text, so none but the line-end case tests for the end; 16 bytes may be
// looked at at once from any place up to safe, since the loaded block holds
// 10 bytes past the end.
struct Text {
    const VESAContext *context; // for reports
    const char *end;
    const char *safe;
    // Set for a scan that must not report: what it would report only sets
    // *quiet.
    bool *quiet = nullptr;
};

Text textOf(const VESAContext *context)
{
    const char *const end = context->file->end;
    return {context, end, end - 6};
}

[[gnu::cold, gnu::noinline]] void reportIllegal(const Text &text, int line, unsigned char c)
{
    if (text.quiet)
        *text.quiet = true;
    else
        vesaLineErrorF(text.context, line, "illegal character %d\n", c);
}

[[gnu::cold, gnu::noinline]] void reportTooLong(const Text &text, int line)
{
    if (text.quiet)
        *text.quiet = true;
    else
        vesaLineErrorF(text.context, line, "token too long, cut to %d characters\n", kTokenMax);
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
        reportTooLong(text, line);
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
                reportTooLong(text, line);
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
            reportIllegal(text, line, c);
            return {p, 0, kNoToken};
        }
    }
}

#ifdef LUMENIX_READER_COUNT
} // namespace
// Bytes the tokenizer moved over, counted by the benchmark build alone.
extern "C" long long vesaBytesScanned;
long long vesaBytesScanned = 0;
namespace {
[[gnu::always_inline]] inline Span scan(const Text &text, const char *&p, int &line)
{
    const char *const before = p;
    const Span t = scanToken(text, p, line);
    vesaBytesScanned += p - before;
    return t;
}
void countScanned(ptrdiff_t n) { vesaBytesScanned += n; }
#else
[[gnu::always_inline]] inline Span scan(const Text &text, const char *&p, int &line)
{
    return scanToken(text, p, line);
}
void countScanned(ptrdiff_t) {}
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

// Reads the statements of the body at p, line, as a lookup steps over
// them, without a report, into memo: all of them when the body is plain;
// otherwise memo keeps none, and says so for p.
void learnBody(BodyMemo &memo, Text text, const char *p, int line)
{
    memo.from = p;
    memo.fromLine = line;
    memo.plain = false;
    memo.count = 0;
    bool troubled = false;
    text.quiet = &troubled;
    const char *end = p;
    int endLine = line;
    for (;;) {
        const Span k = scan(text, p, line);
        if (troubled)
            return;
        if (endsBody(k))
            break;
        const Span eq = scan(text, p, line);
        const Span v = scan(text, p, line);
        const int valueLine = line;
        const Span rest = scan(text, p, line);
        // What a lookup takes for "=", a value and the ";" that keeps the
        // next statement in step.
        if (troubled || eq.kind == kNoToken || !equals(eq, "=", 1) || endsBody(v) ||
            !equals(rest, ";", 1))
            return;
        if (memo.count == memo.capacity) {
            if (memo.capacity == kBodyMemoMax)
                return;
            const int grown = memo.capacity ? memo.capacity * 2 : 32;
            void *block =
                Xrealloc(memo.statements, static_cast<unsigned long>(grown) * sizeof(Statement));
            if (!block)
                return;
            memo.statements = static_cast<Statement *>(block);
            memo.capacity = grown;
        }
        memo.statements[memo.count++] = {k, v, valueLine};
        end = p;
        endLine = line;
    }
    memo.end = end;
    memo.endLine = endLine;
    memo.plain = true;
}

// The first kept statement whose key is key, as stepping would find it.
const Statement *keptStatement(const BodyMemo &memo, const char *key, size_t keyLength)
{
    for (int i = 0; i < memo.count; ++i)
        if (equals(memo.statements[i].key, key, keyLength))
            return &memo.statements[i];
    return nullptr;
}

// Whether memo keeps the plain body at p, line.
bool keeps(const BodyMemo &memo, const char *p, int line)
{
    return memo.plain && memo.from == p && memo.fromLine == line;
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

    // A second lookup from the same place learns the body there.
    BodyMemo &memo = memoOf(context->file);
    const bool tried = memo.from == p && memo.fromLine == line;
    if (!tried && memo.lastFrom == p && memo.lastLine == line)
        learnBody(memo, text, p, line);
    memo.lastFrom = p;
    memo.lastLine = line;
    if (keeps(memo, p, line)) {
        const Statement *found = keptStatement(memo, key, keyLength);
        if (!found)
            return nullptr;
        *valueLine = found->valueLine;
        return copyToken(found->value, context->token);
    }

    bool outOfStep = false;
    for (;;) {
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
    auto *loaded = static_cast<LoadedFile *>(Xcalloc(sizeof(LoadedFile)));
    if (!loaded)
        return nullptr;
    VESAFile *file = &loaded->file;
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
    // No token of a kept body starts with "[", so none is a header or can
    // be a header's name: a search for one goes on from the body's end.
    if (wanted[0] == '[') {
        const BodyMemo &memo = memoOf(work->file);
        if (keeps(memo, p, line)) {
            p = memo.end;
            line = memo.endLine;
        }
    }
    for (;;) {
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
