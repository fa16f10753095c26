// lumenix xorg-conf: the configuration written as an X.Org configuration
// file, for administrators who run X.Org themselves; and the reading, as
// check reads it, that it and lumenix xserver make that file of.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "../setup/ssave_file.h"
#include "commands.h"
#include "services.h"
#include "xorg_conf.h"

namespace lumenix {

namespace {

// Runs lumenix check with everything it prints held back: its exit status,
// and what it printed (output and log in the order written) in report.
int checkQuietly(const Options &options, std::string *report)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE *held = std::tmpfile();
    const int savedOut = held ? dup(STDOUT_FILENO) : -1;
    const int savedErr = held ? dup(STDERR_FILENO) : -1;
    if (!held || savedOut < 0 || savedErr < 0 || dup2(fileno(held), STDOUT_FILENO) < 0 ||
        dup2(fileno(held), STDERR_FILENO) < 0) {
        // Nothing to hold it in: it is shown as it comes.
        if (savedOut >= 0) {
            dup2(savedOut, STDOUT_FILENO);
            close(savedOut);
        }
        if (savedErr >= 0) {
            dup2(savedErr, STDERR_FILENO);
            close(savedErr);
        }
        if (held)
            std::fclose(held);
        report->clear();
        return cmdCheck(options, Args{});
    }
    const int status = cmdCheck(options, Args{});
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    report->clear();
    std::rewind(held);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, held)) > 0;)
        report->append(buf, n);
    std::fclose(held);
    return status;
}

} // namespace

std::optional<XorgConf> xorgConfFor(const Options &options, XorgConfRequest request, const char *command,
                                    const char *outcome)
{
    // Names the reader does not know are ignored by the server, so here they
    // are warnings: they are shown, and the configuration still runs.
    Options lenient = options;
    lenient.lenient = true;
    std::string report;
    if (checkQuietly(lenient, &report) != 0) {
        std::fputs(report.c_str(), stderr);
        std::fprintf(stderr, "lumenix: %s: the configuration has problems (lumenix check shows them above); %s\n",
                     command, outcome);
        return std::nullopt;
    }
    for (size_t at = 0, nl; at < report.size(); at = nl + 1) {
        nl = report.find('\n', at);
        if (nl == std::string::npos)
            nl = report.size();
        const std::string_view line(report.data() + at, nl - at);
        if (line.starts_with("[") && line.find("] warning: ") != std::string_view::npos)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
    request.source = ddxGetConfigFile();
    request.clockPerByte = options.clockPerByte;
    XorgConf conf = makeXorgConf(request);
    for (const std::string &note : conf.notes)
        std::fprintf(stderr, "lumenix: note: %s\n", note.c_str());
    if (!conf.error.empty()) {
        std::fprintf(stderr, "lumenix: %s: %s; %s\n", command, conf.error.c_str(), outcome);
        return std::nullopt;
    }
    return conf;
}

int cmdXorgConf(const Options &options, const Args &args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "lumenix: xorg-conf: unexpected argument %s\n", args[0]);
        return 2;
    }
    XorgConfRequest request;
    if (!options.driver.empty())
        request.driver = options.driver;
    if (!isDriverName(request.driver)) {
        std::fprintf(stderr, "lumenix: xorg-conf: \"%s\" is no driver name (letters, digits, _ and -)\n",
                     request.driver.c_str());
        return 2;
    }
    const std::optional<XorgConf> conf = xorgConfFor(options, request, "xorg-conf", "nothing was written");
    if (!conf)
        return 1;
    if (options.output.empty() || options.output == "-") {
        std::fputs(conf->text.c_str(), stdout);
        std::fflush(stdout);
        return std::ferror(stdout) ? 1 : 0;
    }
    errno = 0;
    if (!ssavefile(options.output.c_str(), conf->text)) {
        std::fprintf(stderr, "lumenix: xorg-conf: cannot write %s%s%s; the file is as it was\n",
                     options.output.c_str(), errno ? ": " : "", errno ? std::strerror(errno) : "");
        return 1;
    }
    std::fprintf(stderr, "lumenix: wrote %s\n", options.output.c_str());
    return 0;
}

} // namespace lumenix
