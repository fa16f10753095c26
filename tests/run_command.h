// Runs a shell command for a test and collects what it printed.
#ifndef LUMENIX_TESTS_RUN_COMMAND_H
#define LUMENIX_TESTS_RUN_COMMAND_H

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace lumenix_test {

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

} // namespace lumenix_test

#endif
