// lumenix check --json: what check prints, as one JSON document for
// scripts. The schema is docs/check.schema.json; a test validates the
// output against it, so the two change together.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../config/Xcfg_words.h"
#include "check.h"
#include "services.h"

namespace lumenix {
namespace {

// Length of the valid UTF-8 sequence at s (0 when there is none).
size_t utf8Length(std::string_view s)
{
    // Reads the first byte straight away, so s must not be empty; string() calls it with at least
    // one byte left.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
    // 14, so three; 0xF0 >> 3 is 30, so four. A continuation byte in lead position matches none
    // and yields 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Checking n against the size keeps the loop below inside the view when a sequence is cut off
    // at the end. Leads 0xC0 and 0xC1 are refused because they could only encode ASCII in two
    // bytes.
    if (n == 0 || n > s.size() || (n == 2 && c < 0xc2))
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((b(i) >> 6) != 2)
            return 0;
    return n;
}

// Appends JSON text to one string. It checks no nesting: callers must pair open() with close() and
// follow each key() with exactly one value or container. Commas come from first_ alone: after
// open('{'), member("a", 1) and member("b", 2) give {"a":1,"b":2, the second key finding first_
// false and adding the comma.
class Json {
public:
    void open(char bracket) { separate(); out_ += bracket; first_ = true; }
    // The container just closed is itself an element of its parent, so the next sibling needs a
    // comma; this holds for an empty container too.
    void close(char bracket) { out_ += bracket; first_ = false; }
    void key(const char *name)
    {
        separate();
        string(name);
        out_ += ':';
        first_ = true; // the value follows without a comma
    }
    void value(std::string_view s) { separate(); string(s); }
    // Without this overload a char pointer would convert to bool in preference to string_view, and
    // texts would come out as true. A null pointer becomes JSON null.
    void value(const char *s)
    {
        if (s)
            value(std::string_view(s));
        else
            null();
    }
    void value(const std::string &s) { value(std::string_view(s)); }
    void value(bool b) { separate(); out_ += b ? "true" : "false"; }
    void value(long n) { separate(); out_ += std::to_string(n); }
    // An int converts equally well to bool, long and double, so without this overload the call
    // would be ambiguous.
    void value(int n) { value(static_cast<long>(n)); }
    void value(double d)
    {
        separate();
        char buf[32];
        // Two decimals whatever the value: 1.5 is written as 1.50.
        std::snprintf(buf, sizeof buf, "%.2f", d);
        out_ += buf;
    }
    void null() { separate(); out_ += "null"; }
    // The type of v picks the value() overload and thereby the JSON type; a string literal decays
    // to const char *.
    template <class T> void member(const char *name, const T &v) { key(name); value(v); }
    const std::string &text() const { return out_; }

private:
    void separate()
    {
        if (!first_)
            out_ += ',';
        first_ = false;
    }
    // Writes s quoted and escaped without touching first_; key() and value() have dealt with the
    // comma beforehand.
    void string(std::string_view s)
    {
        out_ += '"';
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out_ += buf;
            } else if (c >= 0x80) {
                // Text that is no UTF-8 (a file name in another encoding)
                // gets the replacement character, so the document stays JSON.
                const size_t n = utf8Length(s.substr(i));
                if (n == 0) {
                    out_ += "\\ufffd";
                    ++i;
                    continue;
                }
                out_.append(s.substr(i, n));
                // i already stands past the whole sequence; the continue skips the ++i meant for
                // single bytes.
                i += n;
                continue;
            } else {
                out_ += static_cast<char>(c);
            }
            ++i;
        }
        out_ += '"';
    }

    std::string out_;
    bool first_ = true;
};

// Folds an empty string into null, so a script meets one form of "not set".
const char *setOrNull(const char *s) { return s && *s ? s : nullptr; }

// "[file:line] message": the file and line, or none.
void location(Json &j, const std::string &line)
{
    const size_t close = line.find("] ");
    // Searching backwards from the bracket finds the last colon of the prefix, so colons in the
    // path or the message do no harm. In "[/etc/Xcfg:12] bad" the colon is at 10: the file is the
    // 9 characters from 1, and atoi reads 12 and stops at the bracket.
    const size_t colon = close == std::string::npos ? close : line.rfind(':', close);
    if (line.empty() || line[0] != '[' || colon == std::string::npos || colon == 0) {
        // Both keys are written even without a location, so each report has the same members.
        j.key("file");
        j.null();
        j.key("line");
        j.null();
        return;
    }
    j.member("file", line.substr(1, colon - 1));
    j.member("line", std::atoi(line.c_str() + colon + 1));
}

// Writes the array alone; the caller has written the key, which lets the top level and each screen
// share it.
void reports(Json &j, const std::vector<Report> &list)
{
    j.open('[');
    for (const Report &r : list) {
        j.open('{');
        location(j, r.line);
        j.member("text", r.line);
        // The cast is needed: unsigned long matches no overload exactly and the call would be
        // ambiguous.
        j.member("count", static_cast<long>(r.count));
        j.key("explanation");
        j.open('[');
        for (const std::string &e : r.explanation)
            j.value(e);
        j.close(']');
        j.close('}');
    }
    j.close(']');
}

// The host's negative flags (no..., disable...) are turned round to name what is enabled. The ! or
// the != 0 also makes the value a bool; a bare int would be written as a number.
void settings(Json &j)
{
    j.key("settings");
    j.open('{');
    j.member("snfFormat", xcfg::wordFor(xcfg::kSnfFormats, defaultSnfFormat));
    j.member("fileLimit", limitNoFile);
    j.member("stackLimit", limitStackSpace);
    j.member("dataLimit", limitDataSpace);
    j.member("sharedMemory", !noShmExtensions);
    j.member("testExtensions", !noTestExtensions);
    j.member("terminateAtReset", terminateAtReset != 0);
    j.member("backingStore", !disableBackingStore);
    j.member("saveUnders", !disableSaveUnders);
    j.member("banner", !ddxNoBanner);
    j.key("screenGrid");
    // 32767 marks a grid value that was not given. Null needs both to be missing; with one given,
    // the pair is written and shows 32767 for the other.
    if (ddxInfo.screenGridX == 32767 && ddxInfo.screenGridY == 32767) {
        j.null();
    } else {
        j.open('[');
        j.value(static_cast<int>(ddxInfo.screenGridX));
        j.value(static_cast<int>(ddxInfo.screenGridY));
        j.close(']');
    }
    j.member("screenWrap", xcfg::wordFor(xcfg::kScreenWraps, ddxInfo.screenWrap));
    j.close('}');
}

// The result may point into buffer, so it holds until buffer is next changed; devices() reuses one
// buffer because member() copies the text at once.
const char *sourceOf(int source, const char *name, std::string &buffer)
{
    if (source == 2)
        return "[XQUEUE]";
    buffer = std::string("[") + (name ? name : "?") + "]";
    return buffer.c_str();
}

void devices(Json &j)
{
    std::string buffer;
    const KeyboardRec &k = ddxInfo.keyboard;
    j.key("keyboard");
    if (k.source == 0) {
        j.null();
    } else {
        j.open('{');
        j.member("source", sourceOf(k.source, k.name, buffer));
        j.member("layout", setOrNull(k.layout));
        j.member("hotKeyExit", k.hotKeyExit != 0);
        j.member("hotKeyVT", k.hotKeyVT != 0);
        j.member("hotKeyZoom", k.hotKeyZoom != 0);
        j.member("serverNumLock", k.serverNumLock != 0);
        j.close('}');
    }
    const PointerRec &p = ddxInfo.pointer;
    j.key("pointer");
    if (p.source == 0) {
        j.null();
        return;
    }
    // A null name gives an empty kind, which falls to the last branch below, the mouse members.
    const std::string_view kind = p.name ? p.name : "";
    j.open('{');
    j.member("kind", p.name);
    j.member("source", sourceOf(p.source, p.name, buffer));
    j.member("device", setOrNull(p.device));
    const char *protocol = nullptr;
    // Tries the three tables in turn and keeps the first word found; if none has the number,
    // protocol stays null and is written so.
    for (const char *w : {xcfg::wordFor(xcfg::kMouseProtocols, p.protocol, nullptr),
                          xcfg::wordFor(xcfg::kTabletProtocols, p.protocol, nullptr),
                          xcfg::wordFor(xcfg::kTouchProtocols, p.protocol, nullptr)})
        if (!protocol && w)
            protocol = w;
    j.member("protocol", protocol);
    j.member("baudRate", p.baudRate);
    j.member("buttons", p.buttons);
    if (kind == "TABLET") {
        j.member("parity", xcfg::wordFor(xcfg::kParities, p.parity));
        j.member("stopBits", xcfg::wordFor(xcfg::kStopBits, p.stopBits));
        j.member("linesPerInch", p.linesPerInch);
        j.member("scaleX", p.scaleX / 1000.0);
        j.member("scaleY", p.scaleY / 1000.0);
    } else if (kind == "TOUCHSCREEN") {
        j.member("originX", p.originX);
        j.member("originY", p.originY);
        j.member("depth", p.depth);
    } else {
        j.member("emulate3Buttons", p.emulate3Buttons != 0);
        j.member("emulate3Timeout", p.emulate3Timeout);
        j.member("chordMiddle", p.chordMiddle != 0);
    }
    if (kind == "TABLET" || kind == "TOUCHSCREEN") {
        j.key("size");
        j.open('[');
        j.value(p.sizeX);
        j.value(p.sizeY);
        j.close(']');
    }
    j.close('}');
}

void support(Json &j)
{
    j.key("support");
    j.open('{');
    j.member("phone", setOrNull(ddxInfo.supportPhone));
    j.member("fax", setOrNull(ddxInfo.supportFax));
    j.member("email", setOrNull(ddxInfo.supportEmail));
    j.member("ftp", setOrNull(ddxInfo.supportFtp));
    j.member("web", setOrNull(ddxInfo.supportWeb));
    j.member("bugReports", setOrNull(ddxInfo.bugReportEmail));
    j.close('}');
    // Written after the close, so it is a member of the top-level object, beside "support".
    j.member("mailProgram", ddxInfo.mailProgram);
}

void screens(Json &j, const std::vector<ScreenReport> &list)
{
    j.key("screens");
    j.open('[');
    for (const ScreenReport &s : list) {
        j.open('{');
        j.member("number", s.number);
        j.member("setUp", s.setUp);
        for (const ScreenField &f : s.fields)
            j.member(f.key, f.value);
        j.key("modes");
        j.open('[');
        for (const ModeReport &m : s.modes) {
            j.open('{');
            j.member("name", m.name);
            j.member("width", m.width);
            j.member("height", m.height);
            j.key("timing");
            // An untimed mode keeps the "timing" key with null, and "failedChecks" then carries
            // the reasons.
            if (!m.timed) {
                j.null();
            } else {
                j.open('{');
                j.member("refresh", m.refresh);
                j.member("interlaced", m.interlaced);
                j.member("clock", m.clock);
                j.member("bytesPerPixel", m.bytesPerPixel);
                j.member("clockIndex", m.clockIndex);
                j.member("modeline", m.modeline);
                j.close('}');
            }
            j.key("failedChecks");
            j.open('[');
            for (const std::string &e : m.explanation)
                j.value(e);
            j.close(']');
            j.close('}');
        }
        j.close(']');
        j.key("reports");
        reports(j, s.reports);
        j.close('}');
    }
    j.close(']');
}

} // namespace

void printCheckJson(const CheckResult &r)
{
    Json j;
    j.open('{');
    j.member("ok", r.clean);
    j.member("configurationRead", r.read);
    j.member("configuration", ddxGetConfigFile());
    j.member("home", setOrNull(ddxServerHome));
    j.member("os", setOrNull(ddxOSName));
    j.key("fontPath");
    j.open('[');
    // An empty entry between two commas is kept, but a trailing comma adds none: "a,,b" gives
    // three entries, "a," one. A null path gives an empty array.
    for (std::string_view rest = defaultFontPath ? defaultFontPath : ""; !rest.empty();) {
        const size_t comma = rest.find(',');
        j.value(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    j.close(']');
    j.member("colourDatabase", setOrNull(rgbPath));
    j.key("connection");
    j.open('{');
    j.member("size", connBufSize);
    j.member("waterMark", connBufWaterMark);
    j.close('}');
    settings(j);
    devices(j);
    support(j);
    j.key("reports");
    reports(j, r.reports);
    j.key("findings");
    j.open('[');
    for (const ConfigFinding &f : r.scan.findings) {
        j.open('{');
        j.member("file", r.scan.path);
        j.key("line");
        if (f.line > 0)
            j.value(f.line);
        else
            j.null();
        j.member("text", f.text);
        j.member("unknownName", f.unknownName);
        // Leniency lowers unknown names alone; other findings stay problems.
        j.member("severity", f.unknownName && r.options.lenient ? "warning" : "problem");
        j.close('}');
    }
    j.close(']');
    screens(j, r.screens);
    j.close('}');
    // The document is printed in one go once complete.
    std::printf("%s\n", j.text().c_str());
}

} // namespace lumenix
