// What each fuzz harness does with one input. Header-only, so the harnesses
// in fuzz/ and the regression tests of the normal suite replay an input
// through exactly the same calls.
//
// Every target checks, besides "no crash, no leak", the promises its entry
// point makes to its callers (token sizes, array lengths, images that stay
// inside their length); a broken promise aborts with a message, which the
// fuzzer records like a crash.
#ifndef LUMENIX_FUZZ_TARGETS_H
#define LUMENIX_FUZZ_TARGETS_H

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "../config/Xcfg.h"
#include "../config/config_private.h"
#include "../config/vdif.h"
#include "../config/vdif_walk.h"
#include "../config/vesa.h"
#include "../config/xqa.h"
#include "../lumenix/extension.h"
#include "../lumenix/services.h"
#include "../setup/sboard_names.h"
#include "../setup/ssave.h"
#include "../xlull/xlull.h"
#include "ssave_roundtrip.h"

#ifndef LUMENIX_FUZZ_HOME
#define LUMENIX_FUZZ_HOME LUMENIX_SOURCE_DIR "/fuzz/home"
#endif

namespace lumenix::fuzz {

// A broken promise: report it and stop, so the input is kept.
[[noreturn]] inline void broken(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void broken(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("fuzz target: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

// ---------------------------------------------------------------------------
// The scratch server home: a copy of fuzz/home (boards, monitors, established
// timings, a font directory) in a private directory on tmpfs, removed at exit.
// Inputs are written into it as files, reusing the same paths run after run.

inline const std::string &scratchHome()
{
    static const std::string home = [] {
        namespace fs = std::filesystem;
        const char *base = std::getenv("LUMENIX_FUZZ_TMP");
        std::string dir = base && *base ? base : (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
        fs::create_directories(dir);
        std::string pattern = dir + "/lumenix-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            broken("cannot create a scratch directory under %s", dir.c_str());
        fs::copy(LUMENIX_FUZZ_HOME, pattern, fs::copy_options::recursive);
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return pattern;
    }();
    return home;
}

inline std::string scratchPath(std::string_view relative)
{
    return scratchHome() + "/" + std::string(relative);
}

inline void writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        broken("cannot write %s", path.c_str());
    if (size && std::fwrite(data, 1, size, f) != size)
        broken("short write to %s", path.c_str());
    std::fclose(f);
}

// Whether prepareHost silences the log; a test that reads the log clears it,
// and LUMENIX_FUZZ_LOG=1 in the environment shows it while replaying an input.
inline bool quietLog = !std::getenv("LUMENIX_FUZZ_LOG");

// Host state for a run: the scratch home, its Qorvel.ini, a silent log (still
// formatted, so bad format arguments are seen) and host defaults. The
// established-timings cache, filled once per process, goes at exit.
inline void prepareHost()
{
    static bool done = false;
    if (!done) {
        done = true;
        lumenix::setServerHome(scratchHome());
        lumenix::setConfigFile(scratchPath("etc/Qorvel.ini"));
        if (quietLog)
            lumenix::setLogSink([](std::string_view) {});
        std::atexit(vdifReleaseEstablishedTimings);
    }
    lumenix::resetGlobals();
    VESAErrors = 0;
}

// Reads every byte of a block the caller was handed, so the sanitizer sees
// a block shorter than promised.
inline volatile uint8_t touchSink;
inline void touch(const void *block, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(block);
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    touchSink = sum;
}

// ---------------------------------------------------------------------------
// Memory running out. The fuzzing host's allocator can fail any one call; a
// quarter of the inputs (chosen by their bytes) are loaded once more with one
// allocation failing, picked among those the load makes. Without the fuzzing
// host (the normal test suite) nothing is done.

extern "C" {
__attribute__((weak)) long lumenixFuzzAllocationCount();
__attribute__((weak)) void lumenixFuzzFailAllocation(long call);
}

// Set while an allocation is to fail: results may then be cut short, so
// they are not compared with the expected ones.
inline bool memoryMayRunOut = false;

template <class Load> void withAllocationFailure(const uint8_t *data, size_t size, Load load)
{
    if (!lumenixFuzzAllocationCount || !lumenixFuzzFailAllocation)
        return;
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    if (hash & 3)
        return;
    long before = lumenixFuzzAllocationCount();
    load();
    long made = lumenixFuzzAllocationCount() - before;
    if (made <= 0)
        return;
    lumenixFuzzFailAllocation(lumenixFuzzAllocationCount() + long((hash >> 2) % uint32_t(made)));
    memoryMayRunOut = true;
    load();
    memoryMayRunOut = false;
    lumenixFuzzFailAllocation(-1);
    // The established-timings cache may have been filled while memory ran
    // out; the next run reads it afresh.
    vdifReleaseEstablishedTimings();
}

// ---------------------------------------------------------------------------
// Reader: tokens, every getter, every list reader, version, tag, comment,
// section search, stepping and reuse, on arbitrary text. Every result is
// compared with a model written out from the syntax's definition: the
// tokens and their lines, statement values and what each typed getter makes
// of them, list counts, elements and where a list leaves the context,
// sections found and where, tags, comments and versions. A token longer
// than the token buffer is cut to its first VESA_TOKEN_SIZE - 1 characters
// (reported, which the model does not count).

namespace reader {

constexpr size_t kTokenMax = VESA_TOKEN_SIZE - 1;


// The tokenizer, to compare the reader's tokens and line numbers with.
// nullopt stands for "no token" (the end of the text or an illegal byte).
// A token is given as the reader hands it out: cut to kTokenMax bytes and
// seen as a C string, so up to its first NUL.
class Tokens {
public:
    Tokens(const char *text, const char *end, int line = 1) : p_(text), end_(end), line_(line) {}

    static int classOf(unsigned char c)
    {
        if (c == 0 || c == '\n')
            return 1;
        if (c == '\t' || c == '\r' || c == 26 || c == ' ' || c == '(' || c == ')' || c == ',' ||
            c == '{' || c == '}')
            return 2;
        if (c == '"')
            return 3;
        if (c == '-' || c == ';' || c == '=')
            return 4;
        if (c == '/')
            return 5;
        if (c == '.' || c == '[' || c == ']' || c == '_' || (c >= '0' && c <= '9') ||
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return 6;
        return 0;
    }

    std::optional<std::string> next()
    {
        cut_ = illegal_ = false;
        for (;;) {
            if (p_ >= end_)
                return std::nullopt;
            unsigned char c = static_cast<unsigned char>(*p_++);
            switch (classOf(c)) {
            case 0:
                illegal_ = true;
                return std::nullopt;
            case 1:
                ++line_;
                continue;
            case 2:
                continue;
            case 3: {
                const char *start = p_;
                while (p_ < end_ && !(*p_ == '"' && p_[-1] != '\\'))
                    ++p_;
                std::string token(start, p_);
                if (p_ < end_)
                    ++p_;
                return handedOut(std::move(token));
            }
            case 4:
                return std::string(1, char(c));
            case 5:
                if (p_ < end_ && *p_ == '/') {
                    while (p_ < end_ && classOf(static_cast<unsigned char>(*p_)) != 1)
                        ++p_;
                    continue;
                }
                [[fallthrough]];
            default: {
                std::string token(1, char(std::toupper(c)));
                while (p_ < end_) {
                    char b = char(std::toupper(static_cast<unsigned char>(*p_)));
                    bool slashWord = b == '/' && !(p_ + 1 < end_ && p_[1] == '/');
                    if (classOf(static_cast<unsigned char>(b)) != 6 && !slashWord)
                        break;
                    token += b;
                    ++p_;
                }
                return handedOut(std::move(token));
            }
            }
        }
    }
    int line() const { return line_; }
    const char *position() const { return p_; }
    bool atEnd() const { return p_ >= end_; }
    // Whether the last next() gave a token cut to the buffer, or no token
    // because of an illegal byte (both reported by the reader).
    bool cut() const { return cut_; }
    bool illegal() const { return illegal_; }

private:
    std::string handedOut(std::string token)
    {
        cut_ = token.size() > kTokenMax;
        if (cut_)
            token.resize(kTokenMax);
        token.resize(std::strlen(token.c_str()));
        return token;
    }

    const char *p_;
    const char *end_;
    int line_;
    bool cut_ = false;
    bool illegal_ = false;
};

// The text read once by the model: every read in order (a token, or none
// for an illegal byte) with the line and position after it. The model's
// readers start from a context's position, which always lies after one of
// them, and walk this list instead of reading the text again.
struct Input {
    struct Read {
        std::optional<std::string> token; // nullopt: an illegal byte
        int line;
        const char *after;
        bool cut; // cut to the token buffer
    };
    const char *text = nullptr;
    const char *end = nullptr;
    std::vector<Read> reads;
    int endLine = 1; // the line at the end of the text

    std::vector<std::string> headers; // distinct, in order of appearance
    std::vector<std::string> keys;    // words followed by "="
    std::vector<std::string> words;   // values after "=", for the word lists
};

// A model reader from a position: next() gives the tokens as the reader
// does, nullopt at an illegal byte or the end.
class Cursor {
public:
    Cursor(const Input &in, const char *position) : in_(in)
    {
        if (position == in.text) {
            i_ = 0;
        } else {
            auto it = std::lower_bound(in.reads.begin(), in.reads.end(), position,
                                       [](const Input::Read &r, const char *p) { return r.after < p; });
            if (it != in.reads.end() && it->after == position)
                i_ = size_t(it - in.reads.begin()) + 1;
            else if (position == in.end)
                i_ = in.reads.size();
            else
                broken("a context stands at offset %td, inside a token", position - in.text);
        }
        position_ = position;
        line_ = i_ == 0 ? 1 : in.reads[i_ - 1].line;
    }
    const std::optional<std::string> &next()
    {
        static const std::optional<std::string> none;
        if (i_ >= in_.reads.size()) {
            position_ = in_.end;
            line_ = in_.endLine;
            reported_ = false;
            return none;
        }
        const Input::Read &r = in_.reads[i_++];
        position_ = r.after;
        line_ = r.line;
        reported_ = !r.token || r.cut;
        return r.token;
    }
    // Whether the reader reports the last read: an illegal byte or a token
    // cut to the buffer.
    bool reported() const { return reported_; }
    int line() const { return line_; }
    const char *position() const { return position_; }

private:
    const Input &in_;
    size_t i_ = 0;
    const char *position_;
    int line_;
    bool reported_ = false;
};

inline bool isHeader(const std::optional<std::string> &t) { return t && (*t)[0] == '['; }
inline bool same(const char *got, const std::optional<std::string> &want)
{
    return bool(got) == bool(want) && (!got || *want == got);
}
inline bool same(const char *got, const char *want)
{
    return bool(got) == bool(want) && (!got || std::strcmp(got, want) == 0);
}
inline const char *shown(const char *s) { return s ? s : "(none)"; }
inline const char *shown(const std::optional<std::string> &s) { return s ? s->c_str() : "(none)"; }

// Numbers as the C library's strtoul (isSigned false) and strtol read them
// in base 16, 8, 10 or 0 (from the prefix): blanks, a sign, digits; what
// follows is left. nullopt when no digit is there; *rest is where reading
// stopped. The result is the low 32 bits, as the reader keeps them.
inline std::optional<uint32_t> readNumber(const char *s, int base, bool isSigned,
                                          const char **rest = nullptr)
{
    const char *p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 10;
        return 99;
    };
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) < 16;
    if (base == 0)
        base = hexPrefix ? 16 : p[0] == '0' ? 8 : 10;
    if (base == 16 && hexPrefix)
        p += 2;
    const char *first = p;
    unsigned __int128 value = 0;
    bool overflow = false;
    for (; digit(*p) < base; ++p) {
        value = value * unsigned(base) + unsigned(digit(*p));
        overflow = overflow || value > UINT64_MAX;
        if (overflow)
            value = UINT64_MAX;
    }
    if (p == first)
        return std::nullopt;
    if (rest)
        *rest = p;
    const uint64_t magnitude = uint64_t(value);
    uint64_t result;
    if (!isSigned)
        result = overflow ? UINT64_MAX : negative ? uint64_t(0) - magnitude : magnitude;
    else if (negative)
        result = overflow || magnitude > uint64_t(INT64_MAX) + 1 ? uint64_t(INT64_MIN)
                                                                  : uint64_t(0) - magnitude;
    else
        result = overflow || magnitude > uint64_t(INT64_MAX) ? uint64_t(INT64_MAX) : magnitude;
    return uint32_t(result);
}

// An integer value: "0x" hexadecimal, a leading 0 octal, else decimal.
inline std::optional<int> integer(const char *s)
{
    std::optional<uint32_t> v;
    if (s[0] == '0' && s[1] != '\0')
        v = (s[1] == 'x' || s[1] == 'X') ? readNumber(s + 2, 16, false) : readNumber(s + 1, 8, false);
    else
        v = readNumber(s, 10, false);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// A decimal value in thousandths: the whole part times 1000 plus the
// fraction digits scaled by how many characters follow the point.
inline std::optional<int> scaled(const char *s)
{
    const char *rest = nullptr;
    std::optional<uint32_t> whole = readNumber(s, 10, true, &rest);
    if (!whole)
        return std::nullopt;
    int64_t result = int64_t(int32_t(*whole)) * 1000;
    const char *afterFraction = nullptr;
    if (*rest == '.')
        if (std::optional<uint32_t> f = readNumber(rest + 1, 10, true, &afterFraction)) {
            const int64_t fraction = int32_t(*f);
            const size_t n = std::strlen(rest + 1);
            static constexpr int64_t kScale[] = {0, 100, 10, 1};
            if (n <= 3)
                result += fraction * kScale[n];
            else if (n <= 9) {
                int64_t divisor = 1;
                for (size_t i = 3; i < n; ++i)
                    divisor *= 10;
                result += fraction / divisor;
            }
        }
    return int(uint32_t(uint64_t(result)));
}

// A statement lookup: four tokens a statement, "=" and a value after the
// key, up to the next header. The value, or null when the key is not there
// or its statement is broken. *reports receives the number of reports the
// lookup makes: a token cut to the buffer, an illegal byte (which ends
// it), a key without "=" and value ("synatx error"), and the first
// four-token group stepped over whose fourth token is not ";".
inline const std::string *expectedValue(const Input &in, const VESAContext *c, const char *key,
                                        int *reports)
{
    Cursor t(in, c->position);
    *reports = 0;
    auto next = [&]() -> const std::optional<std::string> & {
        const std::optional<std::string> &tok = t.next();
        *reports += t.reported();
        return tok;
    };
    bool outOfStep = false;
    for (;;) {
        const std::optional<std::string> &k = next();
        if (!k || isHeader(k))
            return nullptr;
        if (*k == key) {
            const std::optional<std::string> &eq = next();
            const std::optional<std::string> *v = eq && *eq == "=" ? &next() : nullptr;
            if (v && *v && !isHeader(*v))
                return &**v;
            ++*reports; // "synatx error"
            return nullptr;
        }
        const std::optional<std::string> *rest = nullptr;
        for (int i = 0; i < 3; ++i) {
            rest = &next();
            if (!*rest || isHeader(*rest))
                return nullptr;
        }
        if (!outOfStep && **rest != ";") {
            outOfStep = true;
            ++*reports; // "';' expected after KEY"
        }
    }
}

// A section search: a header equal to one of the enclosing names ends it
// (so does the end of the text or an illegal byte), the name itself is
// found, a path with no slot left refuses a nested name. Where the found
// section's body starts and on which line, or nullopt.
struct Found {
    const char *body;
    int line;
};
inline std::optional<Found> expectedSection(const Input &in, const VESAContext *from,
                                           const char *name)
{
    int enclosing = from->depth;
    if (name && from->depth >= VESA_MAX_DEPTH)
        return std::nullopt;
    if (!name) {
        if (from->depth < 1)
            return std::nullopt;
        name = from->path[from->depth - 1];
        enclosing = from->depth - 1;
    }
    Cursor t(in, from->position);
    for (;;) {
        const std::optional<std::string> &tok = t.next();
        if (!tok)
            return std::nullopt;
        if (isHeader(tok))
            for (int i = 0; i < enclosing; ++i)
                if (*tok == from->path[i])
                    return std::nullopt;
        if (*tok == name)
            return Found{t.position(), t.line()};
    }
}

// VESASection, checked against an independent model of the section search.
inline VESAContext *section(const Input &in, VESAContext *parent, VESAContext **reuse,
                            const char *name)
{
    std::optional<Found> want;
    if (!memoryMayRunOut)
        want = expectedSection(in, parent, name);
    VESAContext *got = VESASection(parent, reuse, name);
    if (!memoryMayRunOut &&
        (bool(got) != bool(want) ||
         (got && (got->position != want->body || got->line != want->line))))
        broken("section %s: reader %s, expected %s", name ? name : "(next)",
               got ? "found it" : "did not find it", want ? "found" : "not found");
    return got;
}

// Reads the whole text token by token, each compared with the model's; every
// call must consume input. What it read is the model's input from then on.
inline Input scan(VESAContext *c)
{
    Input names;
    names.text = c->file->text;
    names.end = c->file->end;
    std::string previous;
    Tokens expected(c->file->text, c->file->end);
    for (int n = 0; c->position < c->file->end; ++n) {
        const char *before = c->position;
        const char *t = VESAToken(c);
        if (c->position <= before)
            broken("VESAToken did not move on at offset %td", before - c->file->text);
        std::optional<std::string> want = expected.next();
        if (!same(t, want) || c->line != expected.line() || c->position != expected.position())
            broken("token %d on line %d: reader gave \"%.40s\" (%zu characters) on line %d, "
                   "expected \"%.40s\" (%zu characters)",
                   n, expected.line(), t ? t : "(none)", t ? std::strlen(t) : 0, c->line,
                   shown(want), want ? want->size() : 0);
        if (want || expected.illegal())
            names.reads.push_back({want, expected.line(), expected.position(), expected.cut()});
        if (!t)
            continue; // an illegal byte; reading goes on behind it
        std::string token(t);
        if (token[0] == '[' && names.headers.size() < 20 &&
            std::find(names.headers.begin(), names.headers.end(), token) == names.headers.end())
            names.headers.push_back(token);
        if (token == "=" && !previous.empty() && previous[0] != '[' && names.keys.size() < 5 &&
            std::find(names.keys.begin(), names.keys.end(), previous) == names.keys.end())
            names.keys.push_back(previous);
        if (previous == "=" && token[0] != '[' && names.words.size() < 2)
            names.words.push_back(token);
        previous = std::move(token);
    }
    names.endLine = c->line;
    return names;
}

// One word list of VESAGetToken and its model.
struct Pair {
    const char *word;
    int value;
};

// Whatever a word getter makes of the text: the value of the first equal
// word, else (an invalid value, reported) the value of the last pair, 0
// for none.
struct WordResult {
    int value;
    bool invalid;
};
inline WordResult expectedWord(const char *text, std::initializer_list<Pair> pairs)
{
    if (!text)
        return {0, false};
    for (const Pair &p : pairs)
        if (std::strcmp(text, p.word) == 0)
            return {p.value, false};
    return {pairs.size() == 0 ? 0 : std::data(pairs)[pairs.size() - 1].value, true};
}

// Every getter on one key, each compared with what the statement (or the
// default) must give and with the reports it must make: those of the
// lookup, and one for a value that does not convert.
inline void getters(const Input &names, VESAContext *c, const char *key, bool withDefault)
{
    int lookupReports = 0;
    const std::string *statement =
        memoryMayRunOut ? nullptr : expectedValue(names, c, key, &lookupReports);
    const char *found = statement ? statement->c_str() : nullptr;
    const char *stringDefault = withDefault ? "default" : nullptr;
    const char *intDefault = withDefault ? "-1" : nullptr;
    const char *scaledDefault = withDefault ? "1.5" : nullptr;
    const char *wordDefault = withDefault ? "B" : nullptr;
    const char *boolDefault = withDefault ? "YES" : nullptr;
    // What the getters read: the statement's value, else the default.
    auto text = [&](const char *def) { return found ? found : def; };
    const bool compare = !memoryMayRunOut;
    int before = 0;
    auto check = [&](const char *getter, long got, long want, bool invalid) {
        if (!compare)
            return;
        if (got != want)
            broken("key %s (statement value \"%.40s\"): %s gave %ld, expected %ld", key,
                   shown(found), getter, got, want);
        const int reports = VESAErrors - before;
        const int wantReports = lookupReports + (invalid ? 1 : 0);
        if (reports != wantReports)
            broken("key %s (statement value \"%.40s\"): %s made %d reports, expected %d", key,
                   shown(found), getter, reports, wantReports);
    };

    before = VESAErrors;
    const char *s = VESAGetString(c, key, stringDefault);
    if (compare && !same(s, text(stringDefault)))
        broken("key %s: VESAGetString with default \"%s\" gave \"%.40s\", expected \"%.40s\"", key,
               shown(stringDefault), shown(s), shown(text(stringDefault)));
    check("VESAGetString", 0, 0, false);

    // An integer that does not read gives the default's value when the
    // statement held it and the default reads, else 0.
    before = VESAErrors;
    int got = VESAGetInt(c, key, intDefault);
    int want = 0;
    bool invalid = false;
    if (const char *t = text(intDefault)) {
        std::optional<int> v = integer(t);
        std::optional<int> d = intDefault ? integer(intDefault) : std::nullopt;
        want = v ? *v : (found && d) ? *d : 0;
        invalid = !v;
    }
    check("VESAGetInt", got, want, invalid);

    before = VESAErrors;
    got = VESAGetScaled(c, key, scaledDefault);
    want = 0;
    invalid = false;
    if (const char *t = text(scaledDefault)) {
        std::optional<int> v = scaled(t);
        want = v ? *v : -1;
        invalid = !v;
    }
    check("VESAGetScaled", got, want, invalid);

    // A word list with a word of the input in it, so that matches happen.
    const char *seen = names.words.empty() ? "C" : names.words.front().c_str();
    before = VESAErrors;
    WordResult word;
    if (withDefault) {
        got = VESAGetToken(c, key, wordDefault, "A", 1, seen, 7, "B", 2, "YES", 3,
                           static_cast<const char *>(nullptr));
        word = expectedWord(text(wordDefault), {{"A", 1}, {seen, 7}, {"B", 2}, {"YES", 3}});
    } else {
        got = VESAGetToken(c, key, nullptr, static_cast<const char *>(nullptr));
        word = expectedWord(text(wordDefault), {});
    }
    check("VESAGetToken", got, word.value, word.invalid);

    before = VESAErrors;
    got = VESAGetBool(c, key, boolDefault);
    word = expectedWord(text(boolDefault), {{"NO", 0}, {"FALSE", 0}, {"YES", 1}, {"TRUE", 1}});
    check("VESAGetBool", got, word.value, word.invalid);
}

inline void freeStrings(char **slots, int count)
{
    for (int i = 0; i < count; ++i)
        Xfree(slots[i]);
}

// The expected reading of a list from a context's position: its element tokens
// and where reading stops.
struct ListModel {
    std::vector<const std::string *> elements; // up to the end of the list
    int count;                         // what the reader returns, -1 when refused
    size_t stored;                     // elements stored before it stopped
    const char *after;                 // position after the token that ended it
    int line;
};

// convert: nullptr for strings; otherwise a converter that may refuse.
template <class Convert>
ListModel expectedList(const Input &in, const VESAContext *c, int limit, Convert convert)
{
    ListModel m{{}, 0, 0, c->position, c->line};
    Cursor t(in, c->position);
    for (;;) {
        const std::optional<std::string> &tok = t.next();
        if (!tok || *tok == ";" || isHeader(tok))
            break;
        m.after = t.position();
        m.line = t.line();
        if (int(m.elements.size()) > limit) {
            m.count = -1;
            return m;
        }
        if (!convert(tok->c_str())) {
            m.count = -1;
            return m;
        }
        m.elements.push_back(&*tok);
        m.stored = m.elements.size();
    }
    m.after = t.position();
    m.line = t.line();
    m.count = int(m.elements.size());
    return m;
}

// How many elements the list at the context's position has, to pick limits
// on both sides of it.
inline int listLength(const Input &in, const VESAContext *c)
{
    Cursor t(in, c->position);
    int n = 0;
    for (;;) {
        const std::optional<std::string> &tok = t.next();
        if (!tok || *tok == ";" || isHeader(tok))
            return n;
        ++n;
    }
}

// The list readers on one section, each read from the section's start (the
// context is put back there between them), with limits at the list's own
// length and one below, so that a limit that is one off shows. values:
// compare the results (else memory may run out: only the readers that
// allocate run).
inline void lists(const Input &in, VESAContext *c, const char *name, bool values)
{
    char *const start = c->position;
    const int startLine = c->line;
    auto rewind = [&] {
        c->position = start;
        c->line = startLine;
    };
    const int n = values ? listLength(in, c) : 8;
    auto clip = [](int limit) { return std::clamp(limit, 0, 300); };
    struct NumberList {
        int width, limit;
        bool scaled;
    };
    // Each width and each kind once with room for the whole list and once
    // with room for one element less; and a width the readers refuse.
    const NumberList kNumberLists[] = {
        {1, clip(n - 1), false}, {4, clip(n - 2), false}, {2, clip(n - 2), true},
        {4, clip(n - 1), true},  {3, 10, false},
    };
    for (const NumberList &l : kNumberLists) {
        if (!values)
            break; // they allocate nothing
        rewind();
        auto convert = [&](const char *s) { return bool(l.scaled ? scaled(s) : integer(s)); };
        const bool validWidth = l.width == 1 || l.width == 2 || l.width == 4;
        ListModel want{};
        if (validWidth)
            want = expectedList(in, c, l.limit, convert);
        // The limit + 1 slots the reader may fill and one more, which it
        // must leave as it is, like every slot it did not store.
        const size_t slots = size_t(l.limit) + 2;
        std::vector<uint8_t> dest(slots * size_t(l.width), 0xA5);
        const int got = l.scaled ? VESAGetScaledArray(c, dest.data(), l.width, l.limit)
                                 : VESAGetIntArray(c, dest.data(), l.width, l.limit);
        const char *kind = l.scaled ? "scaled" : "integer";
        if (!validWidth) {
            if (got != -1 || c->position != start ||
                std::count(dest.begin(), dest.end(), 0xA5) != long(dest.size()))
                broken("%s list of width %d in %s: %d, expected -1 and nothing read", kind,
                       l.width, name, got);
            continue;
        }
        if (got != want.count || c->position != want.after || c->line != want.line)
            broken("%s list of width %d, limit %d in %s at offset %td: %d elements, expected %d",
                   kind, l.width, l.limit, name, start - c->file->text, got, want.count);
        for (size_t i = 0; i < want.stored; ++i) {
            const char *e = want.elements[i]->c_str();
            const uint32_t value = uint32_t(l.scaled ? *scaled(e) : *integer(e));
            if (std::memcmp(dest.data() + i * size_t(l.width), &value, size_t(l.width)) != 0)
                broken("%s list of width %d in %s: element %zu \"%.40s\" stored wrongly", kind,
                       l.width, name, i, e);
        }
        const auto untouched = dest.begin() + long(want.stored) * l.width;
        if (std::count(untouched, dest.end(), 0xA5) != dest.end() - untouched)
            broken("%s list of width %d in %s: written past its %zu elements", kind, l.width, name,
                   want.stored);
    }
    for (int limit : {clip(n - 1), clip(n - 2)}) {
        rewind();
        ListModel want{};
        if (values)
            want = expectedList(in, c, limit, [](const char *) { return true; });
        std::vector<char *> slots(size_t(limit) + 2, nullptr);
        const int got = VESAGetStringArray(c, slots.data(), limit);
        if (slots[size_t(limit) + 1])
            broken("VESAGetStringArray wrote past limit + 1 elements");
        if (values) {
            if (got != want.count || c->position != want.after || c->line != want.line)
                broken("VESAGetStringArray, limit %d in %s at offset %td: %d elements, expected %d",
                       limit, name, start - c->file->text, got, want.count);
            for (size_t i = 0; i < slots.size(); ++i)
                if (i < want.stored ? !slots[i] || *want.elements[i] != slots[i] : slots[i] != nullptr)
                    broken("VESAGetStringArray in %s: element %zu is \"%.40s\", expected \"%.40s\"",
                           name, i, slots[i] ? slots[i] : "(none)",
                           i < want.stored ? want.elements[i]->c_str() : "(none)");
        }
        freeStrings(slots.data(), limit + 1);
    }
    // The tag: every token up to ";" or the end, joined and cut.
    rewind();
    std::string wantTag;
    for (Cursor t(in, c->position); values;) {
        const std::optional<std::string> &tok = t.next();
        if (!tok || *tok == ";")
            break;
        wantTag += *tok;
    }
    if (wantTag.size() > kTokenMax)
        wantTag.resize(kTokenMax);
    char *tag = VESAGetTag(c);
    if (values && (!tag || wantTag != tag))
        broken("VESAGetTag in %s gave \"%.40s\" (%zu characters), expected \"%.40s\" (%zu)", name,
               tag ? tag : "(none)", tag ? std::strlen(tag) : 0, wantTag.c_str(), wantTag.size());
    Xfree(tag);
    rewind();
}

// Version and comment from a context, which must not move.
inline void versionAndComment(const Input &in, VESAContext *c, bool values)
{
    char *const position = c->position;
    const int line = c->line;
    int major = 7, minor = 7;
    VESAGetVersion(c, &major, &minor);
    char *comment = VESAGetComment(c);
    if (c->position != position || c->line != line)
        broken("VESAGetVersion or VESAGetComment moved the context");
    if (!values) {
        Xfree(comment);
        return;
    }

    // The version: the first token of "[VERSION]" read as "%i.%i", then ";".
    int wantMajor = -1, wantMinor = -1;
    if (std::optional<Found> f = expectedSection(in, c, "[VERSION]")) {
        Cursor t(in, f->body);
        if (const std::optional<std::string> &v = t.next()) {
            const char *rest = nullptr;
            std::optional<uint32_t> a = readNumber(v->c_str(), 0, true, &rest);
            std::optional<uint32_t> b;
            if (a && *rest == '.')
                b = readNumber(rest + 1, 0, true);
            if (b && t.next() == ";") {
                wantMajor = int(*a);
                wantMinor = int(*b);
            }
        }
    }
    if (major != wantMajor || minor != wantMinor)
        broken("VESAGetVersion gave %d.%d, expected %d.%d", major, minor, wantMajor, wantMinor);

    // The comment: the raw text from the line after the header's up to the
    // next "[", without line ends at either end.
    std::optional<std::string> wantComment;
    if (std::optional<Found> f = expectedSection(in, c, "[COMMENT]")) {
        const char *p = f->body, *end = c->file->end;
        while (p < end && Tokens::classOf(static_cast<unsigned char>(*p)) != 1)
            ++p;
        const char *from = p + 1;
        const char *to = p < end ? std::find(from, end, '[') : end;
        if (p < end && to < end) {
            while (from < to && (*from == '\r' || *from == '\n'))
                ++from;
            while (to > from && (to[-1] == '\r' || to[-1] == '\n'))
                --to;
            wantComment = std::string(from, to);
            wantComment->resize(std::strlen(wantComment->c_str()));
        }
    }
    if (!same(comment, wantComment))
        broken("VESAGetComment gave \"%.40s\", expected \"%.40s\"", comment ? comment : "(none)",
               shown(wantComment));
    Xfree(comment);
}

// The keys that stand in the body at the context's position, and the last
// one (absent from every body): a key not among them is looked up just as
// the absent one is.
inline std::vector<std::string> keysIn(const Input &in, const VESAContext *c,
                                       const std::vector<std::string> &keys)
{
    std::vector<std::string> present;
    Cursor t(in, c->position);
    for (;;) {
        const std::optional<std::string> &tok = t.next();
        if (!tok || isHeader(tok))
            break;
        if (std::find(keys.begin(), keys.end() - 1, *tok) != keys.end() - 1 &&
            std::find(present.begin(), present.end(), *tok) == present.end())
            present.push_back(*tok);
    }
    present.push_back(keys.back());
    return present;
}

// allocationsMayFail: memory may run out, so a failed open is no fault and
// no result is compared; only what allocates is run again then (the
// statement getters allocate nothing).
inline void run(const std::string &path, bool allocationsMayFail = false)
{
    VESAContext *root = VESAOpen(path.c_str());
    if (!root && allocationsMayFail)
        return;
    if (!root)
        broken("VESAOpen failed on %s", path.c_str());
    if (VESAGetFileLength(root) != root->file->length)
        broken("VESAGetFileLength disagrees with the loaded file");
    // A root context has no section to step to.
    if (VESAContext *next = VESASection(root, nullptr, nullptr)) {
        VESADestroy(next);
        broken("VESASection stepped on from a context without a section");
    }

    // The whole text token by token; then the root goes back to the start.
    const Input in = scan(root);
    root->position = root->file->text;
    root->line = 1;
    const bool values = !allocationsMayFail;

    // A few headers of the input and one that is in no input; with memory
    // running out (the load runs twice then: once to count allocations),
    // fewer.
    std::vector<std::string> headers = in.headers;
    if (headers.size() > (values ? 4u : 2u))
        headers.resize(values ? 4u : 2u);
    headers.push_back("[NOWHERE]");
    std::vector<std::string> keys = in.keys;
    keys.push_back("ABSENTKEY");
    const char *firstKey = keys.front().c_str();

    // Statements before the first header, and the whole-file readers.
    bool withDefault = false;
    if (values)
        for (const std::string &key : keysIn(in, root, keys))
            getters(in, root, key.c_str(), withDefault = !withDefault);
    versionAndComment(in, root, values);
    lists(in, root, "(no section)", values);

    size_t used = 0;
    for (const std::string &h : headers) {
        ++used;
        VESAContext *section = reader::section(in, root, nullptr, h.c_str());
        if (!section)
            continue;
        if (values)
            for (const std::string &key : keysIn(in, section, keys))
                getters(in, section, key.c_str(), withDefault = !withDefault);
        if (used == 1 && values)
            versionAndComment(in, section, values);
        lists(in, section, h.c_str(), values);
        // Nested searches, bounded by the enclosing header.
        for (size_t nested = 0; used <= 2 && nested < 2 && nested < headers.size(); ++nested)
            if (VESAContext *n = reader::section(in, section, nullptr, headers[nested].c_str())) {
                if (values)
                    getters(in, n, firstKey, true);
                VESADestroy(n);
            }
        // Every further occurrence, stepping one reused context.
        size_t steps = 0;
        while (section) {
            if (++steps > path.size() + headers.size() + 8)
                broken("stepping through %s never ends", h.c_str());
            section = reader::section(in, section, &section, nullptr);
        }
    }

    // Descend in place through every header in order of appearance: with
    // more than 16 distinct nested names this runs past the path's slots.
    const std::vector<std::string> &all = in.headers.empty() ? headers : in.headers;
    VESAContext *deep = reader::section(in, root, nullptr, all[0].c_str());
    for (size_t i = 1; deep && i < all.size(); ++i) {
        deep = reader::section(in, deep, &deep, all[i].c_str());
        if (deep && (deep->depth < 0 || deep->depth > VESA_MAX_DEPTH))
            broken("context depth %d outside its %d path slots", deep->depth, VESA_MAX_DEPTH);
    }
    if (deep && values)
        getters(in, deep, firstKey, false);
    // Reuse a context for a search from another one, then drop the root
    // first: the text must stay until the last context is gone.
    VESAContext *a = VESASection(root, nullptr, headers[0].c_str());
    VESAContext *b = headers.size() > 1 ? VESASection(root, nullptr, headers[1].c_str()) : nullptr;
    if (a && b)
        b = reader::section(in, a, &b, headers.back().c_str());
    // A context of another load of the same file, reused for a search.
    if (VESAContext *other = VESAOpen(path.c_str())) {
        if (a)
            other = reader::section(in, a, &other, headers.back().c_str());
        VESADestroy(other);
    }
    VESAErrorF(root, "%s\n", "fuzz");
    VESADestroy(root);
    if (a && values)
        getters(in, a, firstKey, true);
    VESADestroy(b);
    VESADestroy(deep);
    VESADestroy(a);
    VESAErrorF(nullptr, "%s\n", "no context");
    VESADestroy(nullptr);
}

} // namespace reader

inline int runReader(const uint8_t *data, size_t size)
{
    prepareHost();
    const std::string path = scratchPath("input.txt");
    writeFile(path, data, size);
    reader::run(path);
    withAllocationFailure(data, size, [&] { reader::run(path, true); });
    return 0;
}

// ---------------------------------------------------------------------------
// VDIF images: what VDIFQuery returns must be an image the one walk over
// images (vdif_walk.h) accepts, and every block that walk hands out must lie
// inside the image's fileLength: the second is checked here on its own.

namespace image {

inline void inside(uint64_t offset, uint64_t length, uint64_t size, const char *what)
{
    if (offset > size || length > size - offset)
        broken("%s at %llu (%llu bytes) outside the image of %llu bytes", what,
               static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length),
               static_cast<unsigned long long>(size));
}

inline void walk(const VDIFHeader *h, size_t size)
{
    if (size < sizeof(VDIFHeader) || h->fileLength != size)
        broken("image of %zu bytes has fileLength %u", size, h->fileLength);
    if (vdif::Fault fault = vdif::check(h, size))
        broken("returned image refused by the walk: %s", fault.text);
    vdif::Walk w(h);
    for (const char *s : {w.string(h->manufacturer), w.string(h->modelNumber)})
        if (!s)
            broken("manufacturer or model outside the string table");
        else
            inside(uint64_t(s - reinterpret_cast<const char *>(h)), std::strlen(s) + 1, size, "string");
    for (VDIFLimits l; w.nextLimits(l);) {
        inside(w.offset(), l.sectionLength, size, "limits block");
        for (VDIFTiming t; w.nextTiming(t);)
            inside(w.offset(), t.sectionLength, size, "timing");
    }
    for (vdif::Option o; w.nextOption(o);) {
        inside(w.offset(), o.sectionLength, size, "option block");
        for (uint32_t k = 0; k < o.gammaValues; ++k)
            (void)w.gammaValue(k);
    }
    if (w.fault())
        broken("walk over an accepted image stopped: %s", w.fault().text);
}

} // namespace image

// ---------------------------------------------------------------------------
// Boards.

inline void checkBoard(const XQABoard *b)
{
    if (b->numClocks < -1)
        broken("board numClocks %d", b->numClocks);
    // A programmable clock is read as its two bounds.
    if (b->numClocks == 0) {
        if (!b->clocks)
            broken("programmable board without its two clock bounds");
        touch(b->clocks, 2 * sizeof(int32_t));
    }
    if (b->numClocks > 0) {
        if (!b->clocks)
            broken("board with %d clocks has no table", b->numClocks);
        touch(b->clocks, size_t(b->numClocks) * sizeof(int32_t));
    }
    for (const char *s : {b->module, b->vendor, b->board, b->graphicsChip, b->ramdac, b->clockChip})
        if (!s)
            broken("board string missing");
    if (b->numVisuals < 0 || (b->numVisuals > 0 && !b->visuals))
        broken("board has %d visuals", b->numVisuals);
    for (int32_t i = 0; i < b->numVisuals; ++i) {
        const XQAVisual &v = b->visuals[i];
        for (auto [count, pairs] : {std::pair{v.numResolutions, v.resolutions},
                                    std::pair{v.numDesktops, v.desktops}}) {
            if (count < -1 || count > 256 || (count > 0 && !pairs))
                broken("visual %d has a list of %d pairs", i, count);
            if (count > 0)
                touch(pairs, size_t(count) * sizeof(XQASize));
        }
    }
}

// A screen appended to ddxInfo as the screen loader leaves it, so the host's
// release takes it back with everything hung into it.
inline ScreenRec *newScreen()
{
    auto *s = static_cast<ScreenRec *>(std::calloc(1, sizeof(ScreenRec)));
    s->panAlignX = 8;
    s->panAlignY = 1;
    s->hostWord5 = -1;
    s->numberOfColors = 256;
    ddxInfo.screens[ddxInfo.numScreens++] = s;
    return s;
}

inline int runXqa(const uint8_t *data, size_t size)
{
    prepareHost();
    const std::string path = scratchPath("boards/input.xqa");
    writeFile(path, data, size);
    if (XQABoard *b = XQAQuery(path.c_str())) {
        checkBoard(b);
        // Hand it to a screen so the host's release frees it.
        newScreen()->board = b;
    }
    // The screen binding, at a depth the input picks.
    ScreenRec *s = newScreen();
    s->numberOfColors = size ? 1u << (data[size - 1] & 31) : 0;
    XcfgXQA(s, path.c_str());
    if (s->board && s->clocks != s->board->clocks)
        broken("screen does not share the board's clock table");
    lumenix::releaseConfiguration();
    withAllocationFailure(data, size, [&] {
        if (XQABoard *b = XQAQuery(path.c_str()))
            newScreen()->board = b;
        XcfgXQA(newScreen(), path.c_str());
        lumenix::releaseConfiguration();
    });
    return 0;
}

// ---------------------------------------------------------------------------
// Monitor descriptions.

// A text description may carry its own established-timings file: whatever
// follows a line "//XTIMINGS" is the server home's etc/Xtimings for this run
// (the reader sees the marker as a comment). The cache is emptied before and
// after, so the next run reads the home's own file again.
inline constexpr std::string_view kTimingsMarker = "//XTIMINGS\n";

inline int runVdifText(const uint8_t *data, size_t size)
{
    prepareHost();
    std::string_view text(reinterpret_cast<const char *>(data), size);
    size_t marker = text.find(kTimingsMarker);
    const std::string timingsPath = scratchPath("etc/Xtimings");
    static const std::string homeTimings = [&] {
        std::FILE *f = std::fopen(timingsPath.c_str(), "rb");
        std::string content;
        char buffer[4096];
        for (size_t n; f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            content.append(buffer, n);
        if (f)
            std::fclose(f);
        return content;
    }();
    if (marker != std::string_view::npos) {
        size_t from = marker + kTimingsMarker.size();
        vdifReleaseEstablishedTimings();
        writeFile(timingsPath, data + from, size - from);
    }

    const std::string path = scratchPath("monitors/input.vda");
    writeFile(path, data, size);
    if (VDIFHeader *h = VDIFQuery(path.c_str())) {
        image::walk(h, h->fileLength);
        // Written out as a binary file, a converted image must load again.
        if (vdif::Fault fault = vdif::check(h, h->fileLength))
            broken("converted image of %u bytes refused as a binary one: %s", h->fileLength,
                   fault.text);
        touch(h, h->fileLength);
        Xfree(h);
    }

    withAllocationFailure(data, size, [&] {
        // The established timings are read again as well.
        if (marker != std::string_view::npos)
            vdifReleaseEstablishedTimings();
        Xfree(VDIFQuery(path.c_str()));
    });

    if (marker != std::string_view::npos) {
        vdifReleaseEstablishedTimings();
        writeFile(timingsPath, reinterpret_cast<const uint8_t *>(homeTimings.data()),
                  homeTimings.size());
    }
    return 0;
}

inline uint32_t readLE32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void writeLE32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Makes an input a binary VDIF file whose checksum matches, so what gets
// fuzzed is the loader's handling of what lies behind the checksum. A length
// field beyond the input is cut to the input's size, except for odd-sized
// inputs, which keep it and so test the loader on a file shorter than it says.
inline std::vector<uint8_t> binaryFile(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    if (file.size() >= 4)
        std::memcpy(file.data(), "VDIF", 4);
    if (file.size() >= 8 && readLE32(&file[4]) > file.size() && !(file.size() & 1))
        writeLE32(&file[4], uint32_t(file.size()));
    if (file.size() >= 12)
        writeLE32(&file[8], vdif::checksum(file.data(), std::min<size_t>(readLE32(&file[4]), file.size())));
    return file;
}

inline int runVdifBinary(const uint8_t *data, size_t size)
{
    prepareHost();
    const std::string path = scratchPath("monitors/input.vdb");
    std::vector<uint8_t> file = binaryFile(data, size);
    writeFile(path, file.data(), file.size());
    if (VDIFHeader *h = VDIFQuery(path.c_str())) {
        image::walk(h, h->fileLength);
        touch(h, h->fileLength);
        Xfree(h);
    }
    withAllocationFailure(data, size, [&] { Xfree(VDIFQuery(path.c_str())); });
    return 0;
}

// ---------------------------------------------------------------------------
// Clock derivation on arbitrary measurements.

namespace clocks {

// The derivation written out step by step, independently of the library, to compare
// the library's table with: derive, snap to a standard clock within 1 % or
// round to 10 kHz, clear repetitions, then find the table length by halving.
inline constexpr int32_t kStandard[] = {
    25175, 28322, 31500, 32000, 32500, 36000, 40000, 44900, 50000, 56640, 57270, 63000,
    63960, 65000, 72000, 75000, 77000, 77250, 77500, 80000, 88000, 90000, 92400, 95000,
    98000, 99000, 100000, 102000, 108000, 110000, 118800, 120000, 126000, 130000, 135000};

inline std::vector<int32_t> expected(const std::vector<uint32_t> &durations, int knownIndex,
                                     uint32_t knownClock, int32_t *numClocks)
{
    const int count = int(durations.size());
    std::vector<int32_t> table(durations.size());
    for (int i = 0; i < count; ++i) {
        if (i == knownIndex) {
            table[i] = int32_t(knownClock);
            continue;
        }
        int64_t f = 0;
        if (durations[i]) {
            long double q = (long double)knownClock * durations[knownIndex] / durations[i];
            f = q < 2147483648.0L ? int64_t(q) : 0;
        }
        if (f <= 14000) {
            table[i] = 0;
            continue;
        }
        int64_t best = f, nearest = -1;
        for (int32_t ref : kStandard) {
            int64_t d = f > ref ? f - ref : ref - f;
            if (d <= best) {
                best = d;
                nearest = ref;
            }
        }
        table[i] = int32_t(nearest >= 0 && best <= f / 100 ? nearest : (f + 5) / 10 * 10);
    }
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (table[j] == table[i])
                table[j] = 0;
    *numClocks = count;
    for (int half = count / 2; half > 2; half /= 2) {
        bool same = true;
        for (int k = 0; k < half; ++k)
            same = same && table[k] == table[half + k];
        if (!same) {
            *numClocks = 2 * half;
            break;
        }
    }
    return table;
}

} // namespace clocks

inline int runClocks(const uint8_t *data, size_t size)
{
    prepareHost();
    if (size < 6)
        return 0;
    int count = data[0] % 65;
    int knownIndex = count ? data[1] % count : 0;
    uint32_t knownClock = readLE32(data + 2);
    // One spare slot, so a count of 0 still hands over a valid array.
    std::vector<uint32_t> durations(size_t(count) + 1, 0);
    std::memcpy(durations.data(), data + 6, std::min(size - 6, size_t(count) * 4));

    // A screen whose board table the derived one replaces.
    ScreenRec *s = newScreen();
    auto *board = static_cast<XQABoard *>(std::calloc(1, sizeof(XQABoard)));
    for (char **str : {&board->module, &board->vendor, &board->board, &board->graphicsChip,
                       &board->ramdac, &board->clockChip}) {
        *str = static_cast<char *>(std::malloc(1));
        **str = '\0';
    }
    board->numClocks = 2;
    board->clocks = static_cast<int32_t *>(std::malloc(2 * sizeof(int32_t)));
    board->clocks[0] = 25175;
    board->clocks[1] = 28322;
    s->board = board;
    s->numClocks = board->numClocks;
    s->clocks = board->clocks;

    XcfgCalculateClocks(s, count, durations.data(), knownIndex, knownClock);

    if (count == 0) {
        // Nothing to derive from: the screen keeps the table it had.
        if (s->clocks != board->clocks || s->numClocks != board->numClocks)
            broken("deriving 0 clocks replaced the screen's table");
        count = board->numClocks;
    } else if (!s->clocks || s->clocks == board->clocks) {
        broken("no table of its own after deriving %d clocks", count);
    }
    if (s->numClocks < 0 || s->numClocks > count)
        broken("numClocks %d for %d positions", s->numClocks, count);
    if (count > 0)
        touch(s->clocks, size_t(count) * sizeof(int32_t));
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (s->clocks[i] && s->clocks[i] == s->clocks[j])
                broken("clock %d repeated at positions %d and %d", s->clocks[i], i, j);
    if (board->clocks[0] != 25175 || board->clocks[1] != 28322)
        broken("the board's own table was changed");
    if (count > 0 && s->clocks != board->clocks) {
        int32_t numClocks = 0;
        std::vector<uint32_t> measured(durations.begin(), durations.begin() + count);
        std::vector<int32_t> want = clocks::expected(measured, knownIndex, knownClock, &numClocks);
        if (s->numClocks != numClocks)
            broken("numClocks %d, expected %d", s->numClocks, numClocks);
        for (int i = 0; i < count; ++i)
            if (s->clocks[i] != want[i])
                broken("clock %d is %d kHz, expected %d", i, s->clocks[i], want[i]);
    }
    lumenix::releaseConfiguration();
    return 0;
}

// ---------------------------------------------------------------------------
// Mode timing on a screen built from the input, as the screen loader builds
// it: a board description read through XcfgXQA and a monitor image accepted
// by the same validation as a loaded binary file.
//
// Input: one byte of flags (bit 0 clock per byte, bit 1 horizontal total per
// byte, bit 2 debug log, bits 3-7 the depth), the board text's length (16
// bits, little-endian), the desktop width and height (16 bits each), the
// board text, and the rest as the monitor image (its fileLength is set to
// its size, as a loaded file's is).

namespace timing {

constexpr size_t kHead = 7;

inline std::vector<uint8_t> compose(uint8_t flags, std::string_view board,
                                    const std::vector<uint8_t> &image, int16_t desktopWidth,
                                    int16_t desktopHeight)
{
    std::vector<uint8_t> out{flags, uint8_t(board.size()), uint8_t(board.size() >> 8),
                             uint8_t(desktopWidth), uint8_t(uint16_t(desktopWidth) >> 8),
                             uint8_t(desktopHeight), uint8_t(uint16_t(desktopHeight) >> 8)};
    out.insert(out.end(), board.begin(), board.end());
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// One mode per distinct timing size of the image (at most four), else
// 640x480, linked into a ring as the screen loader links them.
inline void addModes(ScreenRec *s, const VDIFHeader *h)
{
    std::vector<std::pair<uint16_t, uint16_t>> sizes;
    vdif::Walk w(h);
    for (VDIFLimits l; sizes.size() < 4 && w.nextLimits(l);)
        for (VDIFTiming t; sizes.size() < 4 && w.nextTiming(t);) {
            std::pair size{t.horPixel, t.verPixel};
            if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
                sizes.push_back(size);
        }
    if (sizes.empty())
        sizes.push_back({640, 480});
    ModeRec *first = nullptr, *last = nullptr;
    for (auto [width, height] : sizes) {
        auto *m = static_cast<ModeRec *>(std::calloc(1, sizeof(ModeRec)));
        std::string name = std::to_string(width) + "x" + std::to_string(height);
        m->name = static_cast<char *>(std::malloc(name.size() + 1));
        std::memcpy(m->name, name.c_str(), name.size() + 1);
        m->width = width;
        m->height = height;
        if (!first) {
            first = m;
        } else {
            last->next = m;
            m->prev = last;
        }
        last = m;
    }
    last->next = first;
    first->prev = last;
    s->modes = first;
}

inline void checkModes(const ScreenRec *s)
{
    const ModeRec *m = s->modes;
    do {
        if (!m->clock)
            broken("XcfgSetupScreen succeeded but mode %s has no clock", m->name);
        if (s->numClocks > 0) {
            if (m->clockIndex < 0 || m->clockIndex >= s->numClocks ||
                uint32_t(s->clocks[m->clockIndex]) != m->clock)
                broken("mode %s runs at %u kHz with clock index %d of %d", m->name, m->clock,
                       m->clockIndex, s->numClocks);
        }
        m = m->next;
    } while (m != s->modes);
}

} // namespace timing

// ---------------------------------------------------------------------------
// Configuration file: an arbitrary Qorvel.ini (also used as the site
// information file) in the scratch home, then, when it was read, the mode
// timing of every screen as a driver would ask for it.

// A mode ring as the screen loader links it: next and prev agree and lead
// back to the first mode.
inline void checkRing(const ScreenRec *s, int index)
{
    const ModeRec *m = s->modes;
    if (!m)
        return;
    for (int n = 0;; ++n) {
        if (n > 256 || !m->next || !m->name || m->next->prev != m)
            broken("screen %d has a broken mode ring", index);
        m = m->next;
        if (m == s->modes)
            break;
    }
}

inline int runConfig(const uint8_t *data, size_t size)
{
    prepareHost();
    writeFile(scratchPath("etc/Qorvel.ini"), data, size);
    writeFile(scratchPath("etc/Xsiteinfo"), data, size);
    ddxNoBanner = size & 1;
    // Some runs go without the standard VGA descriptions the screen loader
    // falls back on.
    const bool hideFallbacks = size & 32;
    const std::string fallbacks[] = {scratchPath("monitors/ibm/vga.vda"),
                                     scratchPath("boards/ibm/vga.xqa")};
    if (hideFallbacks)
        for (const std::string &f : fallbacks)
            std::rename(f.c_str(), (f + ".hidden").c_str());
    int ok = XcfgConfig(XCFG_INTERFACE_VERSION);
    // The setup tool reads the configuration again in a running host; the
    // screens of the second reading come after those of the first. The
    // strings it replaces belong to the host, which frees them first.
    if (ok && (size & 16)) {
        for (char **owned : {&rgbPath, &defaultFontPath, &ddxInfo.keyboard.layout,
                             &ddxInfo.pointer.device}) {
            Xfree(*owned);
            *owned = nullptr;
        }
        ok = XcfgConfig(XCFG_INTERFACE_VERSION);
    }
    if (hideFallbacks)
        for (const std::string &f : fallbacks)
            std::rename((f + ".hidden").c_str(), f.c_str());
    if (ddxInfo.numScreens < 0 || ddxInfo.numScreens > XCFG_MAX_SCREENS)
        broken("numScreens %d", ddxInfo.numScreens);
    XcfgSiteInfo();
    if (defaultFontPath && std::strlen(defaultFontPath) >= 32768)
        broken("font path of %zu characters", std::strlen(defaultFontPath));
    for (int i = 0; i < ddxInfo.numScreens; ++i)
        checkRing(ddxInfo.screens[i], i);
    if (ok) {
        if (!rgbPath || !*rgbPath || !defaultFontPath || !*defaultFontPath)
            broken("configuration read without colour database or font path");
        for (int i = 0; i < ddxInfo.numScreens; ++i) {
            ScreenRec *s = ddxInfo.screens[i];
            // An empty [RESOLUTIONS] list leaves a screen without modes.
            if (!s || !s->board || !s->monitor)
                broken("screen %d read without board or monitor", i);
            image::walk(s->monitor, s->monitor->fileLength);
            if (!s->driverName) {
                s->driverName = static_cast<char *>(std::malloc(4));
                std::memcpy(s->driverName, "vga", 4);
            }
            ddxDebug = (size >> 1) & 1;
            if (XcfgSetupScreen(s, (size >> 2) & 1, (size >> 3) & 1) && s->modes)
                timing::checkModes(s);
        }
    }
    lumenix::resetGlobals();
    withAllocationFailure(data, size, [&] {
        XcfgConfig(XCFG_INTERFACE_VERSION);
        XcfgSiteInfo();
        lumenix::resetGlobals();
    });
    return 0;
}

inline int runTiming(const uint8_t *data, size_t size)
{
    prepareHost();
    if (size < timing::kHead)
        return 0;
    uint8_t flags = data[0];
    size_t boardLength = std::min<size_t>(data[1] | size_t(data[2]) << 8, size - timing::kHead);
    const uint8_t *board = data + timing::kHead;
    std::vector<uint8_t> image(board + boardLength, data + size);
    if (image.size() >= sizeof(VDIFHeader))
        writeLE32(&image[4], uint32_t(image.size()));
    if (!vdif::valid(image.data(), image.size()))
        return 0;

    const std::string path = scratchPath("boards/timing.xqa");
    writeFile(path, board, boardLength);
    ScreenRec *s = newScreen();
    s->numberOfColors = 1u << (flags >> 3);
    s->desktopWidth = int16_t(data[3] | data[4] << 8);
    s->desktopHeight = int16_t(data[5] | data[6] << 8);
    s->driverName = static_cast<char *>(std::malloc(4));
    std::memcpy(s->driverName, "vga", 4);
    if (XcfgXQA(s, path.c_str())) {
        auto *monitor = static_cast<VDIFHeader *>(std::malloc(image.size()));
        std::memcpy(monitor, image.data(), image.size());
        s->monitor = monitor;
        timing::addModes(s, monitor);
        ddxDebug = (flags >> 2) & 1;
        // The mode predicate answers for every mode before the set-up, and
        // the set-up must agree: it succeeds exactly when each is accepted.
        bool predicted = true;
        const ModeRec *m = s->modes;
        do {
            predicted &= XcfgModeStatus(s, m->width, m->height, flags & 1, (flags >> 1) & 1) == XCFG_MODE_OK;
            m = m->next;
        } while (m && m != s->modes);
        const bool setUp = XcfgSetupScreen(s, flags & 1, (flags >> 1) & 1) != 0;
        if (setUp != predicted)
            broken("XcfgSetupScreen %s, but the mode predicate said %s", setUp ? "succeeded" : "failed",
                   predicted ? "every mode is accepted" : "a mode is not");
        if (setUp)
            timing::checkModes(s);
    }
    lumenix::releaseConfiguration();
    return 0;
}

// ---------------------------------------------------------------------------
// XLull: arbitrary request bytes through the host's dispatcher, from four
// clients: one of each byte order whose connection is sound, and one of
// each whose connection is failing (exception status -1, as a server sets
// it when writing to the client failed), so the handler's status is seen.
//
// Input: the server's clock (32 bits), the time of the last input event (32
// bits), then requests one after another, each as long as its length field
// says (4 bytes when it says 0; the last one gets what is left). A request
// whose first byte is below 128 goes to the XLull opcode, except a
// QueryExtension (98); those and opcodes from 128 up keep their opcode (the
// dispatcher's other paths).

namespace xlullreq {

inline uint16_t get16(const uint8_t *p, bool swapped)
{
    uint16_t v = uint16_t(p[0] | p[1] << 8);
    return swapped ? __builtin_bswap16(v) : v;
}

inline uint32_t get32(const uint8_t *p, bool swapped)
{
    uint32_t v = readLE32(p);
    return swapped ? __builtin_bswap32(v) : v;
}

// What the connection looked like before one request.
struct Before {
    size_t output; // bytes queued so far
    bool closed;   // closed by an earlier exception: nothing more reaches it
};

// What a client must get back from one XLull request, checked byte for
// byte: the handler's status, and the reply or the dispatcher's error.
inline void checkAnswer(lumenix::Client &client, Before before, int status,
                        const std::vector<uint8_t> &request, uint32_t idle)
{
    const ClientRec *rec = client.record();
    const std::vector<uint8_t> &out = client.output();
    const bool swapped = rec->swapped != 0;
    const bool refused = request.size() != 4;
    const int exception = rec->noClientException;
    const char *order = swapped ? "other" : "server's";
    // A refused request gets BadLength whatever the connection's state; an
    // answered one gets the client's exception status back.
    const int wantStatus = refused ? int(BadLength) : exception;
    if (status != wantStatus)
        broken("XLull request of %zu bytes (%s byte order, exception status %d): status %d, "
               "expected %d",
               request.size(), order, exception, status, wantStatus);
    // A reply is queued while the connection is open; an error only when
    // the connection is also sound (a failing one is closed, not told).
    const size_t want = before.closed ? 0 : refused ? (exception == Success ? 32 : 0) : 32;
    if (out.size() != before.output + want)
        broken("XLull request of %zu bytes (%s byte order, exception status %d) answered with "
               "%zu bytes, expected %zu",
               request.size(), order, exception, out.size() - before.output, want);
    if (want == 0)
        return;
    const uint8_t *a = out.data() + before.output;
    const uint16_t sequence = uint16_t(rec->sequence);
    uint8_t expected[32] = {};
    auto put16 = [&](size_t at, uint16_t v) {
        v = swapped ? __builtin_bswap16(v) : v;
        std::memcpy(expected + at, &v, 2);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        v = swapped ? __builtin_bswap32(v) : v;
        std::memcpy(expected + at, &v, 4);
    };
    if (refused) {
        // The error: type 0, the code, the sequence number, a zero bad
        // value, the request's minor and major opcode.
        expected[1] = BadLength;
        put16(2, sequence);
        put16(8, request[1]);
        expected[10] = XLullReqCode;
    } else {
        expected[0] = 1;
        put16(2, sequence);
        put32(8, idle);
    }
    for (size_t i = 0; i < sizeof expected; ++i)
        if (a[i] != expected[i])
            broken("XLull %s (%s byte order, request of %zu bytes): byte %zu is %u, expected %u",
                   refused ? "error" : "reply", order, request.size(), i, a[i], expected[i]);
}

// A QueryExtension the dispatcher answered: XLull is present exactly when
// the request names it with its own length, every byte compared.
inline void checkQuery(lumenix::Client &client, Before before, const std::vector<uint8_t> &request)
{
    const bool swapped = client.record()->swapped != 0;
    const std::vector<uint8_t> &out = client.output();
    if (request[0] != kQueryExtensionOpcode || request.size() < 8 || out.size() != before.output + 32)
        return;
    const size_t length = get16(request.data() + 4, swapped);
    const bool named = length == sizeof "XLull" - 1 && request.size() >= 8 + length &&
                       std::memcmp(request.data() + 8, "XLull", length) == 0;
    const uint8_t *a = out.data() + before.output;
    if (a[0] != 1 || a[8] != (named ? 1 : 0) || a[9] != (named ? XLullReqCode : 0))
        broken("QueryExtension of a %zu-byte name: present %u, opcode %u", length, a[8], a[9]);
}

} // namespace xlullreq

inline int runXlull(const uint8_t *data, size_t size)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        lumenix::setLogSink([](std::string_view) {});
        XLullExtensionInit();
    }
    if (size < 8)
        return 0;
    uint32_t now = readLE32(data), last = readLE32(data + 4);
    lumenix::setClock(now);
    lastDeviceEventTime.milliseconds = last;

    lumenix::Client clients[4]{lumenix::Client(false), lumenix::Client(true),
                               lumenix::Client(false), lumenix::Client(true)};
    // The clients of the other byte order begin just below the 16-bit wrap
    // of the sequence number, so a few requests carry it across.
    clients[1].record()->sequence = clients[3].record()->sequence = 0xFFFD;
    clients[2].record()->noClientException = clients[3].record()->noClientException = -1;
    size_t at = 8;
    while (at < size) {
        size_t left = size - at;
        for (lumenix::Client &client : clients) {
            bool swapped = client.record()->swapped != 0;
            size_t length = left >= 4 ? size_t(xlullreq::get16(data + at + 2, swapped)) * 4 : left;
            size_t take = std::min(left, std::max<size_t>(length, 4));
            std::vector<uint8_t> request(data + at, data + at + take);
            bool toXLull = request[0] < 128 && request[0] != kQueryExtensionOpcode;
            if (toXLull)
                request[0] = XLullReqCode;
            const xlullreq::Before before{client.output().size(), client.closed()};
            int status = client.dispatch(request);
            if (toXLull && take >= 4 && size_t(client.record()->req_len) * 4 == take)
                xlullreq::checkAnswer(client, before, status, request, now - last);
            if (!toXLull && status == Success && !before.closed)
                xlullreq::checkQuery(client, before, request);
        }
        // The clients read the same bytes; step by the longer reading.
        size_t step = 4;
        if (left >= 4)
            step = std::max<size_t>({4, size_t(xlullreq::get16(data + at + 2, false)) * 4,
                                     size_t(xlullreq::get16(data + at + 2, true)) * 4});
        at += std::min(step, left);
    }
    lumenix::setClock(std::nullopt);
    return 0;
}

// ---------------------------------------------------------------------------
// Configuration writer: a Qorvel.ini that reads without any report is
// written with ssave and read again. The second reading must succeed and
// give the same records, apart from the differences of the shared list
// (ssave_roundtrip.h), with just the reports the list foresees. A refused
// save must be one with a string the reader could not give back, and must
// leave no file.

namespace save {

// Whether some string ssave would write could not be read back.
inline bool unreadable(const roundtrip::Records &r)
{
    // The font path's pieces and the colour database are list elements.
    std::vector<std::string> elements;
    if (r.fontPath)
        elements = roundtrip::pieces(*r.fontPath);
    if (r.rgbPath)
        elements.push_back(*r.rgbPath);
    for (const std::string &s : elements)
        if (!ssavelistreadable(s))
            return true;
    std::vector<std::string> strings;
    for (const roundtrip::Text &t : {r.layout, r.device})
        if (t)
            strings.push_back(*t);
    for (const ConfiguredNames &n : sboardconfigured())
        for (const std::optional<std::string> &t : {n.board, n.monitor})
            if (t)
                strings.push_back(*t);
    for (const std::string &s : strings)
        if (!ssavereadable(s))
            return true;
    return false;
}

} // namespace save

inline int runSave(const uint8_t *data, size_t size)
{
    prepareHost();
    const std::string config = scratchPath("etc/Qorvel.ini");
    const std::string saved = scratchPath("etc/saved.ini");
    std::remove(saved.c_str());
    writeFile(config, data, size);
    ssavebaseline();
    roundtrip::Host host;
    host.preset = roundtrip::capture();
    int reports = 0;
    bool moreReports = false;
    host.reports = &reports;
    host.moreReports = &moreReports;

    unsigned long lines = lumenix::logLineCount();
    if (!XcfgConfig(XCFG_INTERFACE_VERSION) || VESAErrors || lumenix::logLineCount() != lines) {
        lumenix::resetGlobals();
        return 0;
    }
    roundtrip::Records written = roundtrip::capture();
    if (!ssave(saved.c_str())) {
        if (!save::unreadable(written))
            broken("ssave refused a configuration whose strings all read back");
        if (std::filesystem::exists(saved))
            broken("a refused save left a file behind");
        lumenix::resetGlobals();
        return 0;
    }

    lumenix::resetGlobals();
    lumenix::setConfigFile(saved);
    VESAErrors = 0;
    ssavebaseline();
    lines = lumenix::logLineCount();
    const int ok = XcfgConfig(XCFG_INTERFACE_VERSION);
    const unsigned long printed = lumenix::logLineCount() - lines;
    const roundtrip::Records read = roundtrip::capture();
    lumenix::setConfigFile(config);
    lumenix::resetGlobals();
    if (!ok)
        broken("the written configuration was not read back");
    roundtrip::expect(written, host);
    const std::string changed = roundtrip::differences(written, read);
    if (!changed.empty())
        broken("the written configuration reads back otherwise:\n%s", changed.c_str());
    if (moreReports ? printed < unsigned(reports) : printed != unsigned(reports))
        broken("%lu log lines reading the written configuration, %d foreseen", printed, reports);
    return 0;
}

} // namespace lumenix::fuzz

#endif
