// lumenix check: reads the configuration as the server does at start-up,
// shows the problems the read logged, each once, and then what was read,
// and tells by its exit status whether anything was wrong, so scripts can
// rely on it.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../config/Xcfg_words.h"
#include "check.h"
#include "config_api.h"
#include "services.h"

namespace lumenix {
namespace {

// One distinct line the read logged, and how often it came.
struct Report {
    std::string line;
    unsigned long count;
};

const char *orNone(const char *s) { return s && *s ? s : "(not set)"; }
const char *yesNo(int value) { return value ? "yes" : "no"; }

// Protocol numbers are unique over the pointing device kinds.
const char *protocolWord(int protocol)
{
    for (const char *word : {xcfg::wordFor(xcfg::kMouseProtocols, protocol, nullptr),
                             xcfg::wordFor(xcfg::kTabletProtocols, protocol, nullptr),
                             xcfg::wordFor(xcfg::kTouchProtocols, protocol, nullptr)})
        if (word)
            return word;
    return "?";
}

void field(const char *label, const char *value) { std::printf("  %-20s %s\n", label, value); }
void field(const char *label, long value) { std::printf("  %-20s %ld\n", label, value); }

std::string limitText(int limit) { return limit == -1 ? "unlimited" : std::to_string(limit); }

// A value held in thousandths, as written in the file: 1500 is 1.500.
std::string thousandths(int value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d.%03d", value < 0 ? "-" : "", value < 0 ? -(value / 1000) : value / 1000,
                  value < 0 ? -(value % 1000) : value % 1000);
    return buf;
}

// The section a device record was read from.
std::string sourceText(int source, const char *name)
{
    switch (source) {
    case 1:
        return std::string("[") + (name ? name : "?") + "]";
    case 2:
        return "[XQUEUE]";
    default:
        return "not configured, host defaults";
    }
}

void printPaths()
{
    std::printf("Configuration file:    %s\n", ddxGetConfigFile());
    std::printf("Server home:           %s\n", orNone(ddxServerHome));
    std::printf("Operating system:      %s\n", orNone(ddxOSName));
    std::printf("Font path:\n");
    if (!defaultFontPath || !*defaultFontPath) {
        std::printf("  (not set)\n");
    } else {
        std::string_view rest = defaultFontPath;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::printf("  %.*s\n", static_cast<int>(rest.substr(0, comma).size()), rest.data());
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    std::printf("Colour database:       %s\n", orNone(rgbPath));
    std::printf("Connection buffers:    size %d, water mark %d\n", connBufSize, connBufWaterMark);
}

void printSettings()
{
    std::printf("Settings:\n");
    field("SNF format", xcfg::wordFor(xcfg::kSnfFormats, defaultSnfFormat));
    field("file limit", limitText(limitNoFile).c_str());
    field("stack limit", limitText(limitStackSpace).c_str());
    field("data limit", limitText(limitDataSpace).c_str());
    field("shared memory", yesNo(!noShmExtensions));
    field("test extensions", yesNo(!noTestExtensions));
    field("terminate at reset", yesNo(terminateAtReset));
    field("backing store", yesNo(!disableBackingStore));
    field("save unders", yesNo(!disableSaveUnders));
    field("banner", yesNo(!ddxNoBanner));
    if (ddxInfo.screenGridX == 32767 && ddxInfo.screenGridY == 32767)
        field("screen grid", "not given");
    else
        std::printf("  %-20s %dx%d\n", "screen grid", ddxInfo.screenGridX, ddxInfo.screenGridY);
    field("screen wrap", xcfg::wordFor(xcfg::kScreenWraps, ddxInfo.screenWrap));
}

void printKeyboard()
{
    const KeyboardRec &k = ddxInfo.keyboard;
    std::printf("Keyboard:              %s\n", sourceText(k.source, k.name).c_str());
    if (k.source == 0)
        return;
    field("layout", orNone(k.layout));
    std::printf("  %-20s exit %s, VT %s, zoom %s\n", "hot keys", yesNo(k.hotKeyExit),
                yesNo(k.hotKeyVT), yesNo(k.hotKeyZoom));
    field("server num lock", yesNo(k.serverNumLock));
}

void printPointer()
{
    const PointerRec &p = ddxInfo.pointer;
    std::string_view kind = p.name ? p.name : "";
    std::printf("Pointer:               %s%s%s\n", p.name ? p.name : "",
                p.name ? ", from " : "", sourceText(p.source, p.name).c_str());
    if (p.source == 0)
        return;
    field("device", orNone(p.device));
    field("protocol", protocolWord(p.protocol));
    if (p.baudRate)
        field("baud rate", p.baudRate);
    else
        field("baud rate", "default");
    if (kind == "TABLET") {
        field("transducer", xcfg::wordFor(xcfg::kTransducers, p.buttons, "CURSOR"));
        field("buttons", p.buttons);
        field("parity", xcfg::wordFor(xcfg::kParities, p.parity));
        field("stop bits", xcfg::wordFor(xcfg::kStopBits, p.stopBits));
        field("lines per inch", p.linesPerInch);
        std::printf("  %-20s %s x %s\n", "scale", thousandths(p.scaleX).c_str(),
                    thousandths(p.scaleY).c_str());
        std::printf("  %-20s %dx%d\n", "size", p.sizeX, p.sizeY);
    } else if (kind == "TOUCHSCREEN") {
        field("buttons", p.buttons);
        std::printf("  %-20s %d,%d\n", "origin", p.originX, p.originY);
        std::printf("  %-20s %dx%d\n", "size", p.sizeX, p.sizeY);
        field("depth", p.depth);
    } else {
        field("buttons", p.buttons);
        if (p.emulate3Buttons)
            std::printf("  %-20s yes, timeout %d ms\n", "emulate 3 buttons", p.emulate3Timeout);
        else
            field("emulate 3 buttons", "no");
        field("chord middle", yesNo(p.chordMiddle));
    }
}

void printSupport()
{
    std::printf("Support contacts:\n");
    field("phone", orNone(ddxInfo.supportPhone));
    field("fax", orNone(ddxInfo.supportFax));
    field("e-mail", orNone(ddxInfo.supportEmail));
    field("FTP", orNone(ddxInfo.supportFtp));
    field("web", orNone(ddxInfo.supportWeb));
    field("bug reports", orNone(ddxInfo.bugReportEmail));
    std::printf("Mail program:          %s\n",
                ddxInfo.mailProgram ? ddxInfo.mailProgram : "none found");
}

} // namespace

int cmdCheck(const Options &options, const Args &args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "lumenix check: unexpected argument %s\n", args[0]);
        return 2;
    }
    ConfigApi api;
    if (!api.load()) {
        std::fprintf(stderr, "lumenix check: the config module cannot be used\n");
        return 1;
    }
    std::fflush(stdout);

    // Everything the module logs while it reads reports a problem: reader
    // errors with their file and line, files that cannot be opened, font
    // directories refused. The reader reports a bad byte every time a search
    // passes it, so one problem may come many times: each distinct line is
    // shown once, with how often it came. A log file (--log) keeps every
    // report; when the log is standard error, the shown lines stand in for
    // the read's part of it.
    std::vector<Report> reports;
    std::unordered_map<std::string, size_t> reportOf;
    if (options.log.empty())
        setLogSink([](std::string_view) {});
    setLogLineObserver([&](std::string_view line) {
        auto [at, added] = reportOf.try_emplace(std::string(line), reports.size());
        if (added)
            reports.push_back({std::string(line), 0});
        ++reports[at->second].count;
    });
    unsigned long before = logLineCount();
    int read = api.config(XCFG_INTERFACE_VERSION);
    api.siteInfo();
    setLogLineObserver(nullptr);
    if (options.log.empty())
        setLogSink(nullptr);
    unsigned long logLines = logLineCount() - before;
    unsigned long problems = reports.size();
    for (const Report &r : reports) {
        if (r.count > 1)
            std::fprintf(stderr, "%s (reported %lu times)\n", r.line.c_str(), r.count);
        else
            std::fprintf(stderr, "%s\n", r.line.c_str());
    }
    std::fflush(stderr);

    printPaths();
    printSettings();
    printKeyboard();
    printPointer();
    printSupport();
    if (!read)
        std::printf("The configuration was not read.\n");
    std::string where;
    if (logLines > problems)
        where = " in " + std::to_string(logLines) + " log lines";
    if (problems && !options.log.empty())
        where += " (see " + options.log + ")";
    std::printf("Problems while reading: %lu%s\n", problems, where.c_str());
    std::fflush(stdout);

    // Also after a failed read: the screens read so far show what the
    // configuration left behind, fallbacks included.
    int screenProblems = checkScreens(options, api);
    std::fflush(stdout);
    bool clean = read == 1 && problems == 0 && screenProblems == 0;
    std::printf("%s\n", clean ? "Configuration OK." : "Configuration has problems.");
    return clean ? 0 : 1;
}

} // namespace lumenix
