// The setup tool's widgets run in a child process on the headless terminal
// with the test catalog, and the rows of the frames they leave.
#ifndef LUMENIX_TESTS_STOOL_RUN_H
#define LUMENIX_TESTS_STOOL_RUN_H

#include <functional>
#include <string>

#include "headless.h"

namespace lumenix_test {

inline const std::string kStoolCatalog = LUMENIX_SOURCE_DIR "/tests/data/stool/Xsetup";

// body run at columns x lines with the key script keys.
inline HeadlessRun runStool(const std::string &keys, const std::function<void()> &body, int columns = 80,
                            int lines = 25, const std::string &catalog = kStoolCatalog)
{
    return runHeadless({columns, lines, keys, catalog, ""}, body);
}

// Row y of a frame, trailing blanks removed.
inline std::string row(const Frame &f, int y)
{
    std::string r = f.chars.at(static_cast<size_t>(y));
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
}

// Rows from..to-1 of a frame (those it has), each as row() gives it and
// ended by a newline.
inline std::string rows(const Frame &f, int from, int to)
{
    std::string out;
    for (int y = from; y < to && y < static_cast<int>(f.chars.size()); ++y)
        out += row(f, y) + '\n';
    return out;
}

} // namespace lumenix_test

#endif
