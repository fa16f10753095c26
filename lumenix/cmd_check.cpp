// lumenix check: reads the configuration as the server does at start-up,
// shows the problems the read logged, each once, and then what was read,
// and tells by its exit status whether anything was wrong, so scripts can
// rely on it.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../config/Xcfg_words.h"
#include "check.h"
#include "config_api.h"
#include "input.h"
#include "services.h"

namespace lumenix {
namespace {

// Reads the configuration with an observer on the log, folds repeated lines into one report each,
// then scans the file's text and checks the screens. The scan gives the statements with their line
// numbers, from which explainReport adds hints to the reports. The result goes out either as JSON
// or as text, with reports and findings on standard error and the settings on standard output. The
// settings printers take their values from globals such as ddxInfo, so they have to run after the
// read. Both forms share one verdict, which also decides the exit status.
const char *orNone(const char *s) { return s && *s ? s : "(not set)"; }
const char *yesNo(int value) { return value ? "yes" : "no"; }

// Protocol numbers are unique over the pointing device kinds.
const char *protocolWord(int protocol)
{
    // The nullptr fallback makes a lookup answer null when its table lacks the number, so the loop
    // can pass on to the next table and "?" is left for a number found in none of them.
    for (const char *word : {xcfg::wordFor(xcfg::kMouseProtocols, protocol, nullptr),
                             xcfg::wordFor(xcfg::kTabletProtocols, protocol, nullptr),
                             xcfg::wordFor(xcfg::kTouchProtocols, protocol, nullptr)})
        if (word)
            return word;
    return "?";
}

// The two overloads are told apart by the value's type: an int converts to long and takes the
// numeric one, while a std::string has to be passed through c_str(). A literal 0 would be
// ambiguous, as it converts equally well to a null pointer.
void field(const char *label, const char *value) { std::printf("  %-20s %s\n", label, value); }
void field(const char *label, long value) { std::printf("  %-20s %ld\n", label, value); }

// Only -1 stands for no limit; other values, zero included, are printed as numbers.
std::string limitText(int limit) { return limit == -1 ? "unlimited" : std::to_string(limit); }

// A value held in thousandths, as written in the file: 1500 is 1.500.
std::string thousandths(int value)
{
    char buf[32];
    // Dividing before negating keeps the lowest int from overflowing, and the separate sign keeps
    // values between -1 and 0 negative. For -1500 the parts are 1 and 500, giving "-1.500"; for
    // -500 they are 0 and 500, giving "-0.500".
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
            // Each pass prints the text up to the next comma and then drops it together with the
            // comma. The explicit length is needed because rest.data() runs on to the end of the
            // whole path. For "a,b" the lines are "a" and "b"; at the last element find returns
            // npos, substr takes all that remains and the loop ends.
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
    // Several of these globals say that a feature is off, so they are inverted to print whether it
    // is on.
    field("shared memory", yesNo(!noShmExtensions));
    field("test extensions", yesNo(!noTestExtensions));
    field("terminate at reset", yesNo(terminateAtReset));
    field("backing store", yesNo(!disableBackingStore));
    field("save unders", yesNo(!disableSaveUnders));
    field("banner", yesNo(!ddxNoBanner));
    // The grid counts as not given only when both numbers are 32767; if just one of them is, both
    // are printed as they stand.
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
    // With source 0 nothing was configured, so the fields are left out and the heading alone says
    // that host defaults apply.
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
    // A string_view must not be built from a null pointer. An empty kind matches neither name
    // tested below, so an unnamed device with a source is printed by the last branch.
    std::string_view kind = p.name ? p.name : "";
    std::printf("Pointer:               %s%s%s\n", p.name ? p.name : "",
                p.name ? ", from " : "", sourceText(p.source, p.name).c_str());
    if (p.source == 0)
        return;
    field("device", orNone(p.device));
    field("protocol", protocolWord(p.protocol));
    // Zero means that no rate was set, and is shown as "default" rather than as a speed.
    if (p.baudRate)
        field("baud rate", p.baudRate);
    else
        field("baud rate", "default");
    if (kind == "TABLET") {
        // For a tablet the buttons field is looked up as a transducer word too, with "CURSOR" for
        // a number that has no word in the table. The raw number follows on the next line, so the
        // two cases can still be told apart.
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

const char *valueText(xcfg::Value value)
{
    switch (value) {
    case xcfg::Value::Integer:
        return "an integer (decimal, 0x hexadecimal or 0 octal)";
    case xcfg::Value::Fixed:
        return "a decimal number such as 1.5";
    case xcfg::Value::Truth:
        return "Yes, True, No or False";
    case xcfg::Value::Word:
        return "one of its words";
    case xcfg::Value::Pair:
        return "two numbers joined by x, such as 640x480";
    case xcfg::Value::String:
        return "a quoted string";
    }
    // Reached only by a value outside the listed enumerators. Leaving out a default label lets
    // compilers that check enum switches point at a kind added later.
    return "a value";
}

// What a statement takes, and for a word outside its list what the reader
// made of it.
std::vector<std::string> explainStatement(const ConfigStatement &st, std::string_view message)
{
    const xcfg::Key &k = *st.key;
    std::string text = std::string(k.spelling) + " in " + st.section->spelling + " takes ";
    if (k.value == xcfg::Value::Word || k.value == xcfg::Value::Truth) {
        text += xcfg::wordList(k.words, xcfg::spelled);
        if (message.starts_with("Invalid value") && !k.words.empty()) {
            // The reader answers a word outside the list with its last pair.
            const xcfg::Word &last = k.words.back();
            // For a truth value the outcome is taken as 1, whichever entry ends the list; for
            // other words it is the value of the last entry.
            const int given = k.value == xcfg::Value::Truth ? 1 : last.value;
            const char *word = "?";
            // Several words may share one value, so the first spelling in list order that carries
            // it is the one shown.
            for (const xcfg::Word &w : k.words)
                if (w.value == given) {
                    word = xcfg::spelled(w);
                    break;
                }
            text += "; \"" + printable(st.valueWritten) + "\" is read as " + word;
            const std::string near = suggestWord(st.valueWritten, k);
            if (!near.empty())
                text += "; did you mean \"" + near + "\"?";
        }
    } else {
        text += valueText(k.value);
    }
    return {text};
}

// Takes the text between the first and the last quote, so a name that itself holds a quote stays
// whole: from x "a"b" the result is a"b. A line with no quote, or with a single one, gives an
// empty string, which unreadable answers with no explanation.
std::string quotedPart(std::string_view line)
{
    const size_t open = line.find('"');
    const size_t close = open == std::string_view::npos ? open : line.rfind('"');
    if (close == std::string_view::npos || close <= open)
        return {};
    return std::string(line.substr(open + 1, close - open - 1));
}

// What check can add under a report of the read: the key, section and
// words of a value refused, the system's reason of a file not opened.
std::vector<std::string> explainReport(const std::string &line, const ConfigScan &scan)
{
    using xcfg::file::Kind;
    std::string error;
    // Tries the file again to tell two causes apart: if it cannot be read, the reason left in
    // error is shown; if it can, the fault lies in its contents and the text in what says so.
    auto unreadable = [&](const std::string &path, Kind kind, const char *what) -> std::vector<std::string> {
        if (path.empty())
            return {};
        if (!readableInput(path, kind, &error))
            return {printable(path) + ": " + error};
        return {printable(path) + ": " + what};
    };
    if (line.starts_with("Failed to open Qorvel.ini file \"") ||
        line.starts_with("Failed to open Xsiteinfo file \""))
        return unreadable(quotedPart(line), Kind::Configuration, "read, but not as a configuration");
    // The report is resolved through descriptionPath first, with the monitor key's default at
    // hand, so the file tried is a path and not just the name quoted in the log.
    if (line.starts_with("Failed to open VDIF file \""))
        return unreadable(descriptionPath("monitors", quotedPart(line), xcfg::keys::kMonitor.def),
                          Kind::Description, "not a usable monitor description");
    if (line.starts_with("Failed to open XQA file \""))
        return unreadable(quotedPart(line), Kind::Description, "not a usable board description");
    if (line.starts_with("Illegal element in fontpath \"")) {
        const std::string element = quotedPart(line);
        char expanded[1024];
        if (!ddxExpandPath(element.c_str(), expanded, sizeof expanded))
            return {};
        // The slash is added only where it is absent, so "/fonts" and "/fonts/" both lead to
        // "/fonts/fonts.dir".
        std::string dir = expanded;
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        return {"a font directory must hold a readable fonts.dir: " + printable(dir) + "fonts.dir"};
    }
    // "[file:line] message" of the configuration file itself.
    const std::string prefix = "[" + scan.path + ":";
    if (!line.starts_with(prefix))
        return {};
    // The search starts behind the prefix, so a "] " inside the file's path is not taken for the
    // end of the location.
    const size_t close = line.find("] ", prefix.size());
    if (close == std::string::npos)
        return {};
    // The prefix ends with the colon, so the conversion starts at the line number and stops at the
    // bracket: "12] Invalid value" gives 12.
    const int at = std::atoi(line.c_str() + prefix.size());
    const std::string_view message = std::string_view(line).substr(close + 2);
    // The first statement on the reported line supplies the explanation, even if another one
    // shares that line. Reports of an illegal character concern a byte rather than a statement, so
    // they get none.
    for (const ConfigStatement &st : scan.statements)
        if (st.line == at && !message.starts_with("illegal character"))
            return explainStatement(st, message);
    return {};
}

} // namespace

void printReports(const std::vector<Report> &reports)
{
    // Log lines can carry text from the files read, so they pass through printable before they
    // reach the terminal.
    for (const Report &r : reports) {
        if (r.count > 1)
            std::fprintf(stderr, "%s (reported %lu times)\n", printable(r.line).c_str(), r.count);
        else
            std::fprintf(stderr, "%s\n", printable(r.line).c_str());
        for (const std::string &e : r.explanation)
            std::fprintf(stderr, "  %s\n", e.c_str());
    }
}

int cmdCheck(const Options &options, const Args &args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "lumenix: check: unexpected argument %s\n", printable(args[0]).c_str());
        return 2;
    }
    ConfigApi api;
    if (!api.load()) {
        std::fprintf(stderr, "lumenix: check: the config module cannot be used\n");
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
    // Maps a line to its index in reports. An index stays valid when the vector grows, which a
    // pointer or reference to an element would not, and the vector keeps the order in which lines
    // first came.
    std::unordered_map<std::string, size_t> reportOf;
    if (options.log.empty())
        setLogSink([](std::string_view) {});
    setLogLineObserver([&](std::string_view line) {
        // For a new line the current size is the index its report is about to get; for a known
        // line try_emplace changes nothing and returns the old index. The count starts at 0
        // because the increment below serves both cases: lines A, B, A leave A with 2 and B with
        // 1.
        auto [at, added] = reportOf.try_emplace(std::string(line), reports.size());
        if (added)
            reports.push_back({std::string(line), 0, {}});
        ++reports[at->second].count;
    });
    unsigned long before = logLineCount();
    int read = api.config(XCFG_INTERFACE_VERSION);
    api.siteInfo();
    // The observer holds references to locals of this function, so it must be gone before they
    // are. Removing it here also keeps lines logged by the later scan and screen checks out of
    // reports.
    setLogLineObserver(nullptr);
    if (options.log.empty())
        setLogSink(nullptr);
    unsigned long logLines = logLineCount() - before;

    // The text itself: names the reader does not know, and what is no
    // configuration at all.
    const ConfigScan scan = scanConfiguration(api, ddxGetConfigFile());
    // Explanations have to wait until now, since they need the statements found by the scan.
    for (Report &r : reports)
        r.explanation = explainReport(r.line, scan);
    unsigned long findings = 0, warnings = 0;
    // The conditional yields one of the two counters itself, and the increment applies to that
    // one. Only an unknown name under --lenient becomes a warning; other findings count as
    // problems.
    for (const ConfigFinding &f : scan.findings)
        ++(f.unknownName && options.lenient ? warnings : findings);
    // Counts distinct lines, not log lines: one line logged 30 times and two findings make 3.
    const unsigned long problems = reports.size() + findings;

    // Also after a failed read: the screens read so far show what the
    // configuration left behind, fallbacks included.
    const std::vector<ScreenReport> screens = checkScreens(options, api, scan);
    int screenProblems = 0;
    for (const ScreenReport &r : screens)
        screenProblems += r.problems + static_cast<int>(r.reports.size());
    // Screen problems spoil the verdict but are not part of the number printed as "Problems while
    // reading", so that number can be 0 while the exit status is 1.
    const bool clean = read == 1 && problems == 0 && screenProblems == 0;

    if (options.json) {
        printCheckJson({options, read == 1, reports, scan, screens, clean});
        return clean ? 0 : 1;
    }

    printReports(reports);
    // A finding without a line number names the file alone, as "[path]" instead of "[path:12]".
    for (const ConfigFinding &f : scan.findings) {
        const std::string where = f.line > 0 ? ":" + std::to_string(f.line) : "";
        std::fprintf(stderr, "[%s%s] %s%s\n", printable(scan.path).c_str(), where.c_str(),
                     f.unknownName && options.lenient ? "warning: " : "", f.text.c_str());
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
    // More log lines than reports means that some line was repeated, and only then is the total
    // worth adding: 3 reports from 40 lines print "3 in 40 log lines" when there are no findings.
    if (logLines > reports.size())
        where = " in " + std::to_string(logLines) + " log lines";
    if (!reports.empty() && !options.log.empty())
        where += " (see " + printable(options.log) + ")";
    std::printf("Problems while reading: %lu%s\n", problems, where.c_str());
    if (warnings)
        std::printf("Warnings: %lu (unknown names, passed by --lenient)\n", warnings);
    std::fflush(stdout);
    printScreens(screens);
    std::fflush(stdout);
    std::printf("%s\n", clean ? "Configuration OK." : "Configuration has problems.");
    return clean ? 0 : 1;
}

} // namespace lumenix
