// The reference host's own side of its services: how the host (and the
// test and fuzzing hosts built on it) sets the paths, routes the log and
// steers the allocator.
#ifndef LUMENIX_SERVICES_H
#define LUMENIX_SERVICES_H

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../host/host.h"

namespace lumenix {

// Server home: ddxServerHome and the base of relative paths.
void setServerHome(std::string_view home);
// Configuration file returned by ddxGetConfigFile, as given; empty means
// etc/Qorvel.ini under the server home.
void setConfigFile(std::string_view path);
void setOSName(std::string_view name);
// The operating system name the setup tool's tables use for a kernel name
// as uname gives it: "Linux" is "LINUX", "SunOS" "SOLARIS", "SCO_SV" "SCO",
// "FreeBSD" stays "FreeBSD"; a name it does not know is kept as it is.
std::string osNameFor(std::string_view kernelName);
// osNameFor the running system's kernel name ("LINUX" on Linux).
std::string systemOSName();

// What ddxGetDetected hands out: the catalog paths of the boards and the
// monitors found on this machine; empty lists: none.
void setDetected(std::vector<std::string> boards, std::vector<std::string> monitors);

// Log destination: a file (stderr by default) or, for tests, a sink that
// receives every formatted piece. A sink wins over the file. path names the
// file for ddxGetLogFile; empty when it has no name to show.
void setLogFile(std::FILE *file, std::string_view path = {});
using LogSink = std::function<void(std::string_view)>;
void setLogSink(LogSink sink);

// Lines written to the log since the host started, wherever they went; a
// line is counted when its first byte is written, so a last line without
// its line feed counts too. Every line the modules log while reading the
// configuration reports a problem, so a host counts the lines of a read by
// taking this before and after it.
unsigned long logLineCount();

// Receives every line of the log, line end excluded, besides the file or
// sink it goes to (null: none). A line still unfinished when the observer is
// replaced is handed to the one replaced, so no line goes unseen.
using LogLineObserver = std::function<void(std::string_view)>;
void setLogLineObserver(LogLineObserver observer);

// Allocation failure: called before every Xalloc, Xcalloc and Xrealloc with
// the size asked for; when it returns true that call fails and returns null
// (Xrealloc leaving the block as it was). Null: only the system's own
// failures remain.
using AllocationFailureHook = bool (*)(unsigned long size);
void setAllocationFailureHook(AllocationFailureHook hook);

// Path confinement: called with every path ddxExpandPath has expanded,
// before its length is checked against the caller's buffer; it may rewrite
// the path, and returning false fails the expansion. Null: paths stay as
// expanded.
using PathHook = bool (*)(std::string &path);
void setPathHook(PathHook hook);

// The line that says what the setup tool's save did (ddxSaveReport), or
// empty when the tool told nothing; the terminal prints it once restored.
std::string saveReportLine();

// Releases everything the configuration hung into the host: the drivers'
// names, then what the config module made (XcfgRelease: screens with their
// mode rings, boards, monitor images and derived clocks, its strings), then
// the strings the host or the setup tool put in their place (Xfree). A host
// that reads its configuration again does this first.
void releaseConfiguration();

// The config module's XcfgRelease as the host bound it from the module; a
// program linked with the module's objects needs not set it. Null: the
// screens and the module's strings are left as they are.
using ConfigRelease = void (*)();
void setConfigRelease(ConfigRelease release);

// Releases the configuration, then puts every host global back to the host
// defaults: an empty ddxInfo, no paths, the connection buffer sizes and
// limits the host starts with.
void resetGlobals();

// Host defaults the configuration reader falls back on.
inline constexpr int kDefaultConnBufSize = 2048;
inline constexpr int kDefaultConnBufWaterMark = 1024;

// Captures the log for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    const std::string &text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

} // namespace lumenix

#endif
