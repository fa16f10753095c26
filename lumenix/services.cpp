// Host services and globals for the modules: allocator, log, paths.
#include "services.h"

#include "../config/Xcfg.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>
#include <unordered_set>

// Host globals with the defaults the modules assume before configuration.
ServerInfoRec ddxInfo;
char *ddxServerHome;
char *ddxOSName;
int ddxNoBanner;
int ddxDebug;
char *defaultFontPath;
char *rgbPath;
int defaultSnfFormat;
int limitNoFile = -1;
int limitStackSpace = -1;
int limitDataSpace = -1;
int noShmExtensions;
int noTestExtensions;
int terminateAtReset;
int disableBackingStore;
int disableSaveUnders;
int connBufSize = lumenix::kDefaultConnBufSize;
int connBufWaterMark = lumenix::kDefaultConnBufWaterMark;

// Weak: the host proper reaches the config module only by name.
#pragma weak XcfgRelease

namespace {

std::string g_home = ".";
std::string g_configFile; // empty: etc/Qorvel.ini under the server home
std::string g_osName;
std::FILE *g_logFile;
std::string g_logPath; // the log file's name; empty: none to show
lumenix::LogSink g_sink;
unsigned long g_logLines;
bool g_midLine; // the last piece written did not end its line
lumenix::LogLineObserver g_observer;
std::string g_partialLine; // the observed line being written
std::string g_lineSoFar;   // the line being written, for the distinct count
std::unordered_set<std::string> g_distinctLines;
// What the setup tool's save did (ddxSaveReport).
bool g_saveReported;
std::string g_saveWritten, g_saveBackup;
// Plain pointers, so a hook can be set from any static initialiser.
lumenix::AllocationFailureHook g_allocationFailure;
lumenix::PathHook g_pathHook;

bool allocationFails(unsigned long size) { return g_allocationFailure && g_allocationFailure(size); }

// Installs a malloc'd, NUL-terminated copy of value, which itself need not be terminated. The old
// string is freed before the copy is taken, so value must not view it; both callers first copy
// their argument into a std::string and pass that.
void replaceGlobal(char *&global, std::string_view value)
{
    std::free(global);
    global = static_cast<char *>(std::malloc(value.size() + 1));
    std::memcpy(global, value.data(), value.size());
    global[value.size()] = '\0';
}

} // namespace

namespace lumenix {

void setServerHome(std::string_view home)
{
    g_home.assign(home);
    // Trailing slashes go but a lone one stays: "/srv/x//" becomes "/srv/x", while "/" remains the
    // root.
    while (g_home.size() > 1 && g_home.back() == '/')
        g_home.pop_back();
    replaceGlobal(ddxServerHome, g_home);
}

void setConfigFile(std::string_view path) { g_configFile.assign(path); }

void setOSName(std::string_view name)
{
    g_osName.assign(name);
    replaceGlobal(ddxOSName, g_osName);
}

namespace {

// Kernel names (uname's sysname) and the names the setup tool's tables
// compare exactly. A name ending in '-' is a prefix: SINIX and its later
// name ReliantUNIX give their flavour after a dash ("SINIX-N").
struct OSName {
    std::string_view kernel;
    std::string_view name;
};

constexpr OSName kOSNames[] = {
    {"Linux", "LINUX"},
    {"FreeBSD", "FreeBSD"},
    {"NetBSD", "NetBSD"},
    {"BSD/OS", "BSD/OS"},
    {"BSD/386", "BSD/OS"}, // the same system's name before its version 2
    {"SunOS", "SOLARIS"},
    {"SCO_SV", "SCO"},
    {"UNIX_SV", "SVR4"}, // System V release 4 and the UnixWare releases that report it
    {"UnixWare", "SVR4"},
    {"SINIX-", "SINIX"},
    {"ReliantUNIX-", "SINIX"},
    {"LynxOS", "LynxOS"},
    {"ISC", "ISC"},
};

} // namespace

std::string osNameFor(std::string_view kernelName)
{
    for (const OSName &os : kOSNames) {
        // A dash at the end of the table's kernel name selects prefix matching, so "SINIX-N" gives
        // "SINIX". A bare "ReliantUNIX" lacks the dash, matches no entry and is returned
        // unchanged.
        bool prefix = os.kernel.ends_with('-');
        if (prefix ? kernelName.starts_with(os.kernel) : kernelName == os.kernel)
            return std::string(os.name);
    }
    return std::string(kernelName);
}

std::string systemOSName()
{
    struct utsname u;
    if (uname(&u) != 0)
        return "UNKNOWN";
    return osNameFor(u.sysname);
}

void setLogFile(std::FILE *file, std::string_view path)
{
    g_logFile = file;
    g_logPath.assign(path);
}
void setLogSink(LogSink sink) { g_sink = std::move(sink); }
unsigned long logLineCount() { return g_logLines; }

void setLogLineObserver(LogLineObserver observer)
{
    if (g_observer && !g_partialLine.empty())
        g_observer(g_partialLine);
    g_observer = std::move(observer);
    // g_midLine stays as it is: when a line is split between two observers, the new one receives
    // the remainder as its line, and g_logLines does not count it a second time.
    g_partialLine.clear();
}

void setAllocationFailureHook(AllocationFailureHook hook) { g_allocationFailure = hook; }
void setPathHook(PathHook hook) { g_pathHook = hook; }

namespace {

// The config module's release. A program linked with the module's objects
// has it from the link; the host, which loads the module, is given the one
// it bound (setConfigRelease).
ConfigRelease g_configRelease = XcfgRelease;

} // namespace

void setConfigRelease(ConfigRelease release) { g_configRelease = release; }

void releaseConfiguration()
{
    // The drivers' names are the host's; everything else in the screens is
    // the config module's to release.
    for (int32_t i = 0; i < ddxInfo.numScreens && i < XCFG_MAX_SCREENS; ++i)
        if (ScreenRec *screen = ddxInfo.screens[i]) {
            Xfree(screen->driverName);
            screen->driverName = nullptr;
        }
    if (g_configRelease)
        g_configRelease();
    // What is left was put in by the host or the setup tool, and is the
    // host's from then on.
    for (char **s : {&ddxInfo.keyboard.layout, &ddxInfo.pointer.device, &ddxInfo.supportPhone,
                     &ddxInfo.supportFax, &ddxInfo.supportEmail, &ddxInfo.supportFtp,
                     &ddxInfo.supportWeb, &ddxInfo.bugReportEmail, &defaultFontPath, &rgbPath}) {
        Xfree(*s);
        *s = nullptr;
    }
}

void resetGlobals()
{
    // Must come before ddxInfo is overwritten, since ddxInfo holds the pointers through which the
    // screens and strings are freed. The server home, OS name, log routing and hooks keep their
    // values.
    releaseConfiguration();
    ddxInfo = ServerInfoRec{};
    ddxNoBanner = 0;
    ddxDebug = 0;
    defaultSnfFormat = 0;
    limitNoFile = limitStackSpace = limitDataSpace = -1;
    noShmExtensions = noTestExtensions = 0;
    terminateAtReset = disableBackingStore = disableSaveUnders = 0;
    connBufSize = kDefaultConnBufSize;
    connBufWaterMark = kDefaultConnBufWaterMark;
}

namespace {

// The detected paths, and the null-terminated lists handed out over them.
struct DetectedLists {
    std::vector<std::string> paths[2];
    std::vector<const char *> lists[2];
};
DetectedLists &detectedLists()
{
    static DetectedLists lists;
    return lists;
}

} // namespace

void setDetected(std::vector<std::string> boards, std::vector<std::string> monitors)
{
    DetectedLists &d = detectedLists();
    d.paths[0] = std::move(boards);
    d.paths[1] = std::move(monitors);
    for (int i = 0; i < 2; ++i) {
        d.lists[i].clear();
        for (const std::string &p : d.paths[i])
            d.lists[i].push_back(p.c_str());
        d.lists[i].push_back(nullptr);
    }
}

LogCapture::LogCapture()
{
    setLogSink([this](std::string_view s) { text_.append(s); });
}

// Clears the sink instead of putting back an earlier one, so captures do not nest: once an inner
// one ends, the outer one receives nothing more.
LogCapture::~LogCapture() { setLogSink(nullptr); }

std::string saveReportLine()
{
    if (!g_saveReported)
        return {};
    if (g_saveWritten.empty())
        return "lumenix setup: nothing was written";
    std::string line = "lumenix setup: the configuration was written to " + g_saveWritten;
    line += g_saveBackup.empty() ? "; no previous version was kept"
                                 : "; the previous version is kept in " + g_saveBackup;
    return line;
}

} // namespace lumenix

const char *ddxGetConfigFile(void)
{
    // Static so that the pointer stays valid after the return. The next call rebuilds the text,
    // which picks up a changed server home but can invalidate the earlier pointer.
    static std::string full;
    if (!g_configFile.empty())
        return g_configFile.c_str();
    full = g_home + "/etc/Qorvel.ini";
    return full.c_str();
}

unsigned long ddxGetLogLines(void) { return g_logLines; }

const char *const *ddxGetDetected(int which)
{
    if (which != 0 && which != 1)
        return nullptr;
    const std::vector<const char *> &list = lumenix::detectedLists().lists[which];
    return list.size() > 1 ? list.data() : nullptr;
}

unsigned long ddxGetLogProblems(void)
{
    // A last line without its line feed counts too, as in ddxGetLogLines.
    const bool partial = !g_lineSoFar.empty() && !g_distinctLines.count(g_lineSoFar);
    const unsigned long count = g_distinctLines.size() + (partial ? 1 : 0);
    g_distinctLines.clear();
    return count;
}

void ddxSaveReport(const char *written, const char *backup)
{
    g_saveReported = true;
    g_saveWritten = written ? written : "";
    g_saveBackup = backup ? backup : "";
}

const char *ddxGetLogFile(void) { return g_logPath.empty() ? nullptr : g_logPath.c_str(); }

// Returns 1 with the expanded path in out, or 0 with out untouched. With the server home at /srv
// and DIR=/opt, "/a" stays "/a", "$DIR/a" becomes "/opt/a" and "fonts/a" becomes "/srv/fonts/a".
int ddxExpandPath(const char *path, char *out, int size)
{
    if (!path || !out || size <= 0)
        return 0;
    std::string result;
    std::string_view p(path);
    if (!p.empty() && p[0] == '/') {
        result.assign(p);
    } else if (!p.empty() && p[0] == '$') {
        // "$NAME/rest": the variable's value in place of $NAME.
        std::string_view rest = p.substr(1);
        size_t slash = rest.find('/');
        // Without a slash, slash is npos and the whole rest is the name. "$" and "$/x" give an
        // empty name, which fails like an unset variable.
        std::string name(rest.substr(0, slash));
        const char *value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (!value)
            return 0;
        result = value;
        if (slash != std::string_view::npos)
            result.append(rest.substr(slash));
    } else {
        result = g_home + "/";
        result.append(p);
    }
    if (g_pathHook && !g_pathHook(result))
        return 0;
    // The extra byte is the terminating NUL: a path of 9 characters needs a size of at least 10. A
    // longer path is refused, not truncated.
    if (result.size() + 1 > static_cast<size_t>(size))
        return 0;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

void *Xalloc(unsigned long size)
{
    // A request for 0 bytes becomes 1, because malloc(0) may return null and the caller would take
    // that for a failure.
    return allocationFails(size) ? nullptr : std::malloc(size ? size : 1);
}

void *Xcalloc(unsigned long size)
{
    return allocationFails(size) ? nullptr : std::calloc(1, size ? size : 1);
}

void *Xrealloc(void *block, unsigned long size)
{
    // Passing 0 on to realloc could free the block and return null, which looks like a failure
    // that left the block in place.
    return allocationFails(size) ? nullptr : std::realloc(block, size ? size : 1);
}

void Xfree(void *block) { std::free(block); }

void VErrorF(const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    for (char c : text) {
        if (!g_midLine)
            ++g_logLines;
        g_midLine = c != '\n';
        if (c == '\n') {
            g_distinctLines.insert(g_lineSoFar);
            g_lineSoFar.clear();
        } else {
            g_lineSoFar += c;
        }
        if (!g_observer)
            continue;
        if (c == '\n') {
            g_observer(g_partialLine);
            g_partialLine.clear();
        } else {
            g_partialLine += c;
        }
    }
    if (g_sink) {
        g_sink(text);
        return;
    }
    std::FILE *out = g_logFile ? g_logFile : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

void ErrorF(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VErrorF(format, args);
    va_end(args);
}
