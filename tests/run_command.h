// Runs a shell command for a test and collects what it printed.
#ifndef LUMENIX_TESTS_RUN_COMMAND_H
#define LUMENIX_TESTS_RUN_COMMAND_H

#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "file_text.h"

namespace lumenix_test {

// s as one word of the shell.
inline std::string shellQuote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct CommandResult {
    int status = -1;    // the exit status; -1 when the command did not exit
    std::string output; // standard output and standard error together
};

inline CommandResult runCommand(const std::string &command)
{
    CommandResult result;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return result;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        result.output.append(buf, n);
    int raw = pclose(p);
    if (raw != -1 && WIFEXITED(raw))
        result.status = WEXITSTATUS(raw);
    return result;
}

struct CaughtRun {
    int status = -1; // the exit status; -1 when the command did not exit
    std::string out, err;
};

// Runs command (a shell command line) with its standard output and standard
// error caught apart, in the files stdout and stderr of the directory dir.
inline CaughtRun runCaught(const std::string &command, const std::string &dir)
{
    const std::string out = dir + "/stdout", err = dir + "/stderr";
    const int raw = std::system((command + " >" + shellQuote(out) + " 2>" + shellQuote(err)).c_str());
    CaughtRun r;
    r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

} // namespace lumenix_test

#endif
