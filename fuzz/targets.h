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

inline void checkToken(const char *s, const char *what)
{
    if (s && std::strlen(s) >= VESA_TOKEN_SIZE)
        broken("%s returned %zu characters, more than the token buffer holds", what, std::strlen(s));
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
// section search, stepping and reuse, on arbitrary text.

namespace reader {

struct Names {
    std::vector<std::string> headers; // distinct, in order of appearance
    std::vector<std::string> keys;    // words followed by "="
};

// The tokenizer written out from the syntax's definition, to compare the
// reader's tokens and line numbers with. nullopt stands for "no token"
// (the end of the text or an illegal byte). A quoted string keeps every
// byte; the reader hands a token out as a C string, so tokens are compared
// up to their first NUL.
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
        illegal_ = false;
        for (;;) {
            if (p_ >= end_)
                return std::nullopt;
            unsigned char c = static_cast<unsigned char>(*p_++);
            switch (classOf(c)) {
            case 0:
                illegal_ = true; // reported by the reader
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
                return token;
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
                return token;
            }
            }
        }
    }
    int line() const { return line_; }
    const char *position() const { return p_; }
    bool atEnd() const { return p_ >= end_; }
    // Whether the last next() gave no token because of an illegal byte.
    bool illegal() const { return illegal_; }

private:
    const char *p_;
    const char *end_;
    int line_;
    bool illegal_ = false;
};

// Reads the whole text token by token; every call must consume input.
inline Names scan(VESAContext *c)
{
    Names names;
    std::string previous;
    Tokens expected(c->file->text, c->file->end);
    // Tokens longer than the token buffer are the reader's to cut; past one
    // the two readings are no longer compared. A quoted NUL ends a token as
    // the reader hands it out, so tokens are compared as C strings.
    bool compare = true;
    for (int n = 0; c->position < c->file->end; ++n) {
        const char *before = c->position;
        const char *t = VESAToken(c);
        if (c->position <= before)
            broken("VESAToken did not move on at offset %td", before - c->file->text);
        if (c->position > c->file->end)
            broken("VESAToken moved past the end of the text");
        std::optional<std::string> want = expected.next();
        if (want && want->size() >= VESA_TOKEN_SIZE)
            compare = false;
        if (compare && !memoryMayRunOut && (bool(t) != bool(want) || (t && std::strcmp(want->c_str(), t) != 0) || c->line != expected.line()))
            broken("token %d on line %d: reader gave \"%s\" on line %d, expected \"%s\"", n,
                   expected.line(), t ? t : "(none)", c->line, want ? want->c_str() : "(none)");
        if (!t)
            continue; // an illegal byte; reading goes on behind it
        checkToken(t, "VESAToken");
        std::string token(t);
        if (token[0] == '[' && names.headers.size() < 20 &&
            std::find(names.headers.begin(), names.headers.end(), token) == names.headers.end())
            names.headers.push_back(token);
        if (token == "=" && !previous.empty() && previous[0] != '[' && names.keys.size() < 8 &&
            std::find(names.keys.begin(), names.keys.end(), previous) == names.keys.end())
            names.keys.push_back(previous);
        previous = std::move(token);
    }
    return names;
}

// A statement lookup written out from its definition: four tokens a
// statement, "=" and a value after the key, up to the next header. reports
// is the number of reports the lookup makes: an illegal byte that ends it,
// a key without "=" and value, and the first four-token group stepped over
// whose fourth token is not ";". Gives false when the answer depends on
// how a token too long for the buffer is cut, and then says nothing about
// value or reports.
inline bool expectedValue(const VESAContext *c, const char *key, std::optional<std::string> &value,
                          int &reports)
{
    Tokens t(c->position, c->file->end);
    auto next = [&](std::optional<std::string> &out) {
        out = t.next();
        reports += t.illegal();
        return !out || out->size() < VESA_TOKEN_SIZE;
    };
    auto header = [](const std::optional<std::string> &tok) { return !tok || (*tok)[0] == '['; };
    value.reset();
    reports = 0;
    bool outOfStep = false;
    for (;;) {
        std::optional<std::string> k, eq, v;
        if (!next(k))
            return false;
        if (header(k))
            return true;
        if (std::strcmp(k->c_str(), key) == 0) {
            if (!next(eq))
                return false;
            if (eq && std::strcmp(eq->c_str(), "=") == 0 && !next(v))
                return false;
            if (eq && std::strcmp(eq->c_str(), "=") == 0 && !header(v))
                value = v;
            else
                ++reports; // "synatx error"
            return true;
        }
        for (int i = 0; i < 3; ++i) {
            if (!next(v))
                return false;
            if (header(v))
                return true;
        }
        if (!outOfStep && *v != ";") {
            outOfStep = true;
            ++reports; // "';' expected after KEY"
        }
    }
}

// A section search written out from its definition: headers that equal
// one of the enclosing names end it, the name itself is found. Gives false
// when the answer depends on a cut token or an illegal byte; found tells
// where the found section's body starts and on which line.
struct Found {
    const char *body;
    int line;
};
inline bool expectedSection(const VESAContext *from, const char *name, std::optional<Found> &found)
{
    int enclosing = from->depth;
    if (name && from->depth >= VESA_MAX_DEPTH)
        return false; // a path with no slot left: the reader's to refuse
    if (!name) {
        if (from->depth < 1)
            return false;
        name = from->path[from->depth - 1];
        enclosing = from->depth - 1;
    }
    Tokens t(from->position, from->file->end, from->line);
    found.reset();
    for (;;) {
        std::optional<std::string> tok = t.next();
        if (!tok)
            return t.atEnd(); // an illegal byte: what follows is the reader's choice
        if (tok->size() >= VESA_TOKEN_SIZE)
            return false;
        if ((*tok)[0] == '[')
            for (int i = 0; i < enclosing; ++i)
                if (std::strcmp(tok->c_str(), from->path[i]) == 0)
                    return true;
        if (std::strcmp(tok->c_str(), name) == 0) {
            found = Found{t.position(), t.line()};
            return true;
        }
    }
}

// VESASection, checked against the search as defined.
inline VESAContext *section(VESAContext *parent, VESAContext **reuse, const char *name)
{
    std::optional<Found> want;
    bool decidable = !memoryMayRunOut && expectedSection(parent, name, want);
    VESAContext *got = VESASection(parent, reuse, name);
    if (decidable && (bool(got) != bool(want) ||
                      (got && (got->position != want->body || got->line != want->line))))
        broken("section %s: reader %s, expected %s", name ? name : "(next)",
               got ? "found it" : "did not find it", want ? "found" : "not found");
    return got;
}

// Each getter once per key; keys alternate between no default and one.
inline void getters(VESAContext *c, const std::vector<std::string> &keys)
{
    bool withDefault = false;
    for (const std::string &key : keys) {
        const char *k = key.c_str();
        withDefault = !withDefault;
        std::optional<std::string> want;
        int wantReports = 0;
        const bool decidable = !memoryMayRunOut && expectedValue(c, k, want, wantReports);
        const int errorsBefore = VESAErrors;
        const char *got = VESAGetString(c, k, nullptr);
        const int reports = VESAErrors - errorsBefore;
        checkToken(got, "VESAGetString");
        if (decidable && (bool(got) != bool(want) || (got && std::strcmp(got, want->c_str()) != 0)))
            broken("key %s: VESAGetString gave \"%s\", expected \"%s\"", k, got ? got : "(none)",
                   want ? want->c_str() : "(none)");
        if (decidable && reports != wantReports)
            broken("key %s: VESAGetString made %d reports, expected %d", k, reports, wantReports);
        checkToken(VESAGetString(c, k, withDefault ? "default" : nullptr), "VESAGetString");
        VESAGetInt(c, k, withDefault ? "-1" : nullptr);
        VESAGetScaled(c, k, withDefault ? "1.5" : nullptr);
        if (withDefault)
            VESAGetToken(c, k, "B", "A", 1, "B", 2, "YES", 3, static_cast<const char *>(nullptr));
        else
            VESAGetToken(c, k, nullptr, static_cast<const char *>(nullptr));
        VESAGetBool(c, k, withDefault ? "YES" : nullptr);
    }
}

inline void freeStrings(char **slots, int count)
{
    for (int i = 0; i < count; ++i)
        Xfree(slots[i]);
}

// The list readers, each on its own fresh context at the section's start.
inline void lists(VESAContext *parent, const char *name)
{
    struct IntList {
        int width, limit;
        bool scaled;
    };
    static constexpr IntList kIntLists[] = {
        {1, 255, false}, {2, 3, false}, {3, 10, false}, {4, 255, true}, {8, 3, true}, {2, 0, true},
    };
    for (const IntList &l : kIntLists) {
        VESAContext *c = VESASection(parent, nullptr, name);
        if (!c)
            return;
        // One guard slot past the limit + 1 the reader may fill.
        std::vector<uint8_t> dest(static_cast<size_t>(l.limit + 1) * 4 + 4, 0xA5);
        int n = l.scaled ? VESAGetScaledArray(c, dest.data(), l.width, l.limit)
                         : VESAGetIntArray(c, dest.data(), l.width, l.limit);
        if (n < -1 || n > l.limit + 1)
            broken("list reader returned %d for limit %d", n, l.limit);
        VESADestroy(c);
    }
    for (int limit : {255, 0}) {
        VESAContext *c = VESASection(parent, nullptr, name);
        if (!c)
            return;
        std::vector<char *> slots(static_cast<size_t>(limit) + 2, nullptr);
        // The list as defined: tokens up to ";", a header or the end; more
        // than limit + 1 of them are refused.
        const char *start = c->position;
        Tokens t(c->position, c->file->end);
        int want = 0;
        bool decidable = true;
        for (std::optional<std::string> tok;
             (tok = t.next()) && std::strcmp(tok->c_str(), ";") != 0 && (*tok)[0] != '[';) {
            decidable = decidable && tok->size() < VESA_TOKEN_SIZE;
            if (++want > limit + 1) {
                want = -1;
                break;
            }
        }
        int n = VESAGetStringArray(c, slots.data(), limit);
        if (decidable && !memoryMayRunOut && n != want)
            broken("VESAGetStringArray in %s at offset %td read %d elements, expected %d", name,
                   start - c->file->text, n, want);
        if (n < -1 || n > limit + 1)
            broken("VESAGetStringArray returned %d for limit %d", n, limit);
        if (slots[static_cast<size_t>(limit) + 1])
            broken("VESAGetStringArray wrote past limit + 1 elements");
        for (int i = 0; i <= limit && slots[i]; ++i)
            checkToken(slots[i], "VESAGetStringArray");
        freeStrings(slots.data(), limit + 1);
        VESADestroy(c);
    }
    if (VESAContext *c = VESASection(parent, nullptr, name)) {
        char *tag = VESAGetTag(c);
        checkToken(tag, "VESAGetTag");
        Xfree(tag);
        VESADestroy(c);
    }
}

inline void versionAndComment(VESAContext *c)
{
    int major = 7, minor = 7;
    VESAGetVersion(c, &major, &minor);
    char *comment = VESAGetComment(c);
    if (comment)
        touch(comment, std::strlen(comment));
    Xfree(comment);
}

// allocationsMayFail: memory may run out, so a failed open is no fault.
inline void run(const std::string &path, bool allocationsMayFail = false)
{
    VESAContext *scanner = VESAOpen(path.c_str());
    if (!scanner && allocationsMayFail)
        return;
    if (!scanner)
        broken("VESAOpen failed on %s", path.c_str());
    Names names = scan(scanner);
    VESADestroy(scanner);

    std::vector<std::string> headers = names.headers;
    for (const char *extra : {"[SCREEN]", "[RESOLUTIONS]", "[NOWHERE]"})
        if (std::find(headers.begin(), headers.end(), extra) == headers.end())
            headers.push_back(extra);
    std::vector<std::string> keys = names.keys;
    keys.push_back("ABSENTKEY");

    VESAContext *root = VESAOpen(path.c_str());
    if (!root && allocationsMayFail)
        return;
    if (!root)
        broken("VESAOpen failed the second time on %s", path.c_str());
    if (VESAGetFileLength(root) != root->file->length)
        broken("VESAGetFileLength disagrees with the loaded file");

    // Statements before the first header, and the whole-file readers.
    getters(root, keys);
    versionAndComment(root);

    size_t used = 0;
    for (const std::string &h : headers) {
        if (++used > 8)
            break;
        VESAContext *section = reader::section(root, nullptr, h.c_str());
        if (!section)
            continue;
        checkToken(section->token, "VESASection");
        getters(section, keys);
        versionAndComment(section);
        lists(root, h.c_str());
        // Nested lookups bounded by the enclosing header.
        size_t nested = 0;
        for (const std::string &inner : headers) {
            if (++nested > 4)
                break;
            if (VESAContext *n = reader::section(section, nullptr, inner.c_str())) {
                getters(n, {keys.front()});
                char *slots[9] = {};
                VESAGetStringArray(n, slots, 7);
                freeStrings(slots, 8);
                VESADestroy(n);
            }
        }
        // Every further occurrence, stepping one reused context.
        size_t steps = 0;
        while (section) {
            if (++steps > path.size() + headers.size() + 8)
                broken("stepping through %s never ends", h.c_str());
            section = reader::section(section, &section, nullptr);
        }
    }

    // Descend in place through every header in order of appearance: with
    // more than 16 distinct nested names this runs past the path's slots.
    if (!headers.empty()) {
        VESAContext *deep = VESASection(root, nullptr, headers[0].c_str());
        for (size_t i = 1; deep && i < headers.size(); ++i) {
            deep = reader::section(deep, &deep, headers[i].c_str());
            if (deep && (deep->depth < 0 || deep->depth > VESA_MAX_DEPTH))
                broken("context depth %d outside its %d path slots", deep->depth, VESA_MAX_DEPTH);
            if (deep)
                getters(deep, {keys.front()});
        }
        // Reuse a context for a search from another one, then drop the root
        // first: the text must stay until the last context is gone.
        VESAContext *a = VESASection(root, nullptr, headers[0].c_str());
        VESAContext *b = headers.size() > 1 ? VESASection(root, nullptr, headers[1].c_str()) : nullptr;
        if (a && b)
            b = VESASection(a, &b, headers.back().c_str());
        // A context of another load of the same file, reused for a search.
        if (VESAContext *other = VESAOpen(path.c_str())) {
            if (a)
                other = VESASection(a, &other, headers.back().c_str());
            VESADestroy(other);
        }
        VESADestroy(root);
        root = nullptr;
        if (a)
            getters(a, {keys.front()});
        VESADestroy(b);
        if (deep)
            VESADestroy(deep);
        VESADestroy(a);
    }
    if (root) {
        // The list readers and the tag on the root context itself.
        int ints[8];
        VESAGetIntArray(root, ints, 4, 7);
        char *tag = VESAGetTag(root);
        Xfree(tag);
        VESAErrorF(root, "%s\n", "fuzz");
        VESADestroy(root);
    }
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

// The derivation written out step by step from its definition, to compare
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
    for (auto [w, h2] : sizes) {
        auto *m = static_cast<ModeRec *>(std::calloc(1, sizeof(ModeRec)));
        std::string name = std::to_string(w) + "x" + std::to_string(h2);
        m->name = static_cast<char *>(std::malloc(name.size() + 1));
        std::memcpy(m->name, name.c_str(), name.size() + 1);
        m->width = w;
        m->height = h2;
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
        if (XcfgSetupScreen(s, flags & 1, (flags >> 1) & 1))
            timing::checkModes(s);
    }
    lumenix::releaseConfiguration();
    return 0;
}

// ---------------------------------------------------------------------------
// XLull: arbitrary request bytes through the host's dispatcher, from a client
// of the server's byte order and one of the other order.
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

// What a client must get back from one XLull request.
inline void checkAnswer(lumenix::Client &client, size_t before, int status,
                        size_t requestSize, uint32_t idle)
{
    const std::vector<uint8_t> &out = client.output();
    bool swapped = client.record()->swapped != 0;
    if (out.size() != before + 32)
        broken("XLull request of %zu bytes answered with %zu bytes", requestSize,
               out.size() - before);
    const uint8_t *a = out.data() + before;
    uint16_t sequence = uint16_t(client.record()->sequence);
    if (requestSize != 4) {
        if (status != BadLength || a[0] != 0 || a[1] != BadLength)
            broken("XLull request of %zu bytes not refused with BadLength", requestSize);
        return;
    }
    if (status != Success || a[0] != 1 || get16(a + 2, swapped) != sequence ||
        get32(a + 4, swapped) != 0 || get32(a + 8, swapped) != idle)
        broken("XLull reply wrong (%s byte order): status %d type %u sequence %u idle %u",
               swapped ? "other" : "server's", status, a[0], get16(a + 2, swapped),
               get32(a + 8, swapped));
    for (int i = 12; i < 32; ++i)
        if (a[i] || a[1])
            broken("XLull reply carries a non-zero unused byte");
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

    lumenix::Client clients[2]{lumenix::Client(false), lumenix::Client(true)};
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
            size_t before = client.output().size();
            int status = client.dispatch(request);
            if (toXLull && take >= 4 && size_t(client.record()->req_len) * 4 == take)
                xlullreq::checkAnswer(client, before, status, take, now - last);
        }
        // Both clients read the same bytes; step by the longer reading.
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
    std::vector<std::string> strings;
    if (r.fontPath)
        strings = roundtrip::pieces(*r.fontPath);
    for (const roundtrip::Text &t : {r.rgbPath, r.layout, r.device})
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
