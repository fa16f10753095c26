// Sectioned description-file reader: one loaded text shared by contexts,
// a tokenizer over it, section search, statement lookup and typed getters.
#include "vesa.h"

#include "../host/host.h"
#include "config_private.h"

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char *copyString(const char *s, size_t n)
{
    char *copy = static_cast<char *>(Xalloc(n + 1));
    if (copy) {
        std::memcpy(copy, s, n);
        copy[n] = '\0';
    }
    return copy;
}

char *copyString(const char *s) { return copyString(s, std::strlen(s)); }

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

void releaseFile(VESAFile *file)
{
    if (!file || --file->refCount > 0)
        return;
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
        target->path[i] = copyString(parent->path[i]);
        if (!target->path[i]) {
            releasePath(target);
            return 0;
        }
        target->depth = i + 1;
    }
    return 1;
}

// Looks key up from the context's position, which it restores. The value
// is left in the token buffer; *valueLine receives the line it stands on.
//
// Statements are stepped over four tokens at a time. A group whose fourth
// token is not ";" means a statement of another length (a missing ";", a
// negative value) has put every later statement out of step, so the keys
// behind it cannot be found: the first such group is reported, by its first
// token and that token's line, and the stepping goes on as it is.
const char *lookup(VESAContext *context, const char *key, int *valueLine)
{
    char *const position = context->position;
    const int line = context->line;
    const char *value = nullptr;
    bool outOfStep = false;
    for (const char *t = VESAToken(context); t && t[0] != '['; t = VESAToken(context)) {
        if (std::strcmp(t, key) == 0) {
            const char *eq = VESAToken(context);
            const char *v = (eq && std::strcmp(eq, "=") == 0) ? VESAToken(context) : nullptr;
            if (v && v[0] != '[') {
                value = v;
                *valueLine = context->line;
            } else {
                vesaLineErrorF(context, context->line, "synatx error\n");
            }
            break;
        }
        // The first token leaves the buffer with the next read; keep it for
        // the report.
        char first[VESA_TOKEN_SIZE];
        const int firstLine = context->line;
        if (!outOfStep)
            std::memcpy(first, t, std::strlen(t) + 1);
        // Skip the rest of a four-token statement.
        const char *rest = nullptr;
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
            rest = VESAToken(context);
            inside = rest && rest[0] != '[';
        }
        if (!inside)
            break;
        if (!outOfStep && std::strcmp(rest, ";") != 0) {
            outOfStep = true;
            vesaLineErrorF(context, firstLine, "';' expected after %s\n", first);
        }
    }
    context->position = position;
    context->line = line;
    return value;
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

VESAContext *VESAOpen(const char *path) noexcept
{
    if (!path)
        return nullptr;
    std::FILE *stream = std::fopen(path, "r");
    if (!stream)
        return nullptr;
    struct StreamGuard {
        std::FILE *stream;
        ~StreamGuard() { std::fclose(stream); }
    } streamGuard{stream};

    if (std::fseek(stream, 0, SEEK_END) != 0)
        return nullptr;
    const long size = std::ftell(stream);
    // A directory reports an absurd length or fails to read; both end here.
    if (size < 0 || size > INT_MAX - 10 || std::fseek(stream, 0, SEEK_SET) != 0)
        return nullptr;
    const int length = static_cast<int>(size);

    VESAFile *file = static_cast<VESAFile *>(Xcalloc(sizeof(VESAFile)));
    if (!file)
        return nullptr;
    file->refCount = 1;
    file->length = length;
    file->text = static_cast<char *>(Xalloc(static_cast<unsigned long>(length) + 10));
    file->name = copyString(path);
    VESAContext *context = static_cast<VESAContext *>(Xcalloc(sizeof(VESAContext)));
    bool ok = file->text && file->name && context;
    if (ok) {
        const size_t got = std::fread(file->text, 1, static_cast<size_t>(length), stream);
        ok = got == static_cast<size_t>(length) && !std::ferror(stream);
    }
    if (!ok) {
        Xfree(context);
        releaseFile(file);
        return nullptr;
    }
    std::memset(file->text + length, 0, 10);
    file->end = file->text + length;

    context->file = file;
    context->position = file->text;
    context->line = 1;
    return context;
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
    char *const end = context->file->end;
    char *token = context->token;
    while (context->position < end) {
        const char c = *context->position++;
        switch (classOf(c)) {
        case kIllegal:
            VESAErrorF(context, "illegal character %d\n", static_cast<unsigned char>(c));
            return nullptr;
        case kLineEnd:
            ++context->line;
            continue;
        case kBlank:
            continue;
        case kQuote: {
            // Up to the next quote not preceded by a backslash; the bytes
            // stay as written, line ends included (and not counted).
            char *p = context->position;
            char previous = c;
            int n = 0;
            bool cut = false;
            while (p < end && !(*p == '"' && previous != '\\')) {
                if (n < kTokenMax)
                    token[n++] = *p;
                else
                    cut = true;
                previous = *p++;
            }
            token[n] = '\0';
            context->position = p < end ? p + 1 : end;
            if (cut)
                VESAErrorF(context, "token too long, cut to %d characters\n", kTokenMax);
            return token;
        }
        case kSign:
            token[0] = c;
            token[1] = '\0';
            return token;
        case kSlash:
            if (context->position < end && *context->position == '/') {
                while (context->position < end && classOf(*context->position) != kLineEnd)
                    ++context->position;
                continue;
            }
            [[fallthrough]];
        default: {
            int n = 0;
            bool cut = false;
            token[n++] = upper(c);
            char *p = context->position;
            while (p < end) {
                const char u = upper(*p);
                const bool slashInWord = u == '/' && !(p + 1 < end && p[1] == '/');
                if (classOf(u) != kWord && !slashInWord)
                    break;
                if (n < kTokenMax)
                    token[n++] = u;
                else
                    cut = true;
                ++p;
            }
            token[n] = '\0';
            context->position = p;
            if (cut)
                VESAErrorF(context, "token too long, cut to %d characters\n", kTokenMax);
            return token;
        }
        }
    }
    return nullptr;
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
        char *copy = copyString(name);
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

    for (const char *t = VESAToken(work); t; t = VESAToken(work)) {
        if (t[0] == '[') {
            for (int i = 0; i < enclosing; ++i) {
                if (std::strcmp(t, work->path[i]) == 0) {
                    VESADestroy(work);
                    return nullptr;
                }
            }
        }
        if (std::strcmp(t, wanted) == 0)
            return work;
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
        char *copy = copyString(t);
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
    return copyString(tag, n);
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
    return copyString(start, stop - start);
}
