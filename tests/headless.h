// Runs code of the setup tool on the headless terminal in a child process
// (texit, or the key script running out, ends the process) and reads back
// the screen dumps it wrote, one frame each time a key was asked for and
// one when it closed.
#ifndef LUMENIX_TESTS_HEADLESS_H
#define LUMENIX_TESTS_HEADLESS_H

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../host/terminal.h"
#include "scratch_dir.h"

namespace lumenix_test {

// One screen dump.
struct Frame {
    std::string when; // "before KEY", "end", "exit", "hangup", ...
    int cursorX = -1, cursorY = -1;
    unsigned long marked = 0, sent = 0, beeps = 0;
    std::vector<std::string> chars; // rows as the terminal shows them (UTF-8)
    std::vector<std::string> attrs; // one digit a cell, '.' for none

    // The character rows without their trailing blanks, joined by newlines.
    std::string text() const
    {
        std::string out;
        for (const std::string &row : chars) {
            size_t end = row.find_last_not_of(' ');
            out += row.substr(0, end == std::string::npos ? 0 : end + 1);
            out += '\n';
        }
        return out;
    }
    std::string attributes() const
    {
        std::string out;
        for (const std::string &row : attrs)
            out += row + '\n';
        return out;
    }
};

struct HeadlessRun {
    int status = -1;            // exit status of the child, -1 when it did not exit
    std::string report;         // what the child reported
    std::string errors;         // its standard error
    std::vector<Frame> frames;
    std::string dump;           // the dump file as written

    const Frame &last() const
    {
        static const Frame none;
        return frames.empty() ? none : frames.back();
    }
    // The total beeps of all frames.
    unsigned long beeps() const
    {
        unsigned long n = 0;
        for (const Frame &f : frames)
            n += f.beeps;
        return n;
    }
};

struct HeadlessSetup {
    int columns = 80;
    int lines = 25;
    std::string keys;    // the key script
    std::string catalog; // catalog file path; empty: none
    std::string terminal; // LUMENIX_TERMINAL; empty: headless of the size above
};

namespace headless_detail {
inline int &reportFd()
{
    static int fd = -1;
    return fd;
}

inline std::string readAll(int fd)
{
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

inline std::vector<Frame> parseFrames(const std::string &dump, int lines)
{
    std::vector<Frame> frames;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("frame ", 0) != 0)
            break;
        Frame f;
        size_t c = line.find(" cursor ");
        size_t w = line.find(' ', 6);
        f.when = line.substr(w + 1, c - w - 1);
        int columns = 0, rows = lines;
        std::sscanf(line.c_str() + c, " cursor %d %d marked %lu sent %lu beeps %lu size %dx%d",
                    &f.cursorX, &f.cursorY, &f.marked, &f.sent, &f.beeps, &columns, &rows);
        for (int i = 0; i < rows && std::getline(in, line); ++i)
            f.chars.push_back(line);
        for (int i = 0; i < rows && std::getline(in, line); ++i)
            f.attrs.push_back(line);
        frames.push_back(std::move(f));
    }
    return frames;
}
} // namespace headless_detail

// In the child: hands a line to the test.
inline void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void report(const char *format, ...)
{
    char buf[8192];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0 && headless_detail::reportFd() >= 0) {
        size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
        ssize_t ignored = write(headless_detail::reportFd(), buf, len);
        (void)ignored;
    }
}

// Runs body after tinit on a headless terminal; texit after it returns.
inline HeadlessRun runHeadless(const HeadlessSetup &setup, const std::function<void()> &body)
{
    HeadlessRun run;
    ScratchDir dir("headless_");
    const std::string screen = (dir.path() / "screen").string();
    const std::string errors = (dir.path() / "errors").string();
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return run;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        headless_detail::reportFd() = pipefd[1];
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            dup2(err, 2);
        std::string spec = "headless:" + std::to_string(setup.columns) + "x" + std::to_string(setup.lines);
        if (!setup.terminal.empty())
            spec = setup.terminal;
        int none = open("/dev/null", O_RDWR);
        if (none >= 0) {
            dup2(none, 0); // no terminal, whatever ran the tests
            dup2(none, 1);
        }
        setenv("LUMENIX_TERMINAL", spec.c_str(), 1);
        setenv("LUMENIX_KEYS", setup.keys.c_str(), 1);
        setenv("LUMENIX_SCREEN", screen.c_str(), 1);
        tinit(setup.catalog.empty() ? nullptr : setup.catalog.c_str());
        body();
        texit();
    }
    close(pipefd[1]);
    run.report = headless_detail::readAll(pipefd[0]);
    close(pipefd[0]);
    int raw = 0;
    if (pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    std::ifstream dumpFile(screen, std::ios::binary);
    std::stringstream d;
    d << dumpFile.rdbuf();
    run.dump = d.str();
    run.frames = headless_detail::parseFrames(run.dump, setup.lines);
    std::ifstream errFile(errors, std::ios::binary);
    std::stringstream e;
    e << errFile.rdbuf();
    run.errors = e.str();
    return run;
}

} // namespace lumenix_test

#endif
