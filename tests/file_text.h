// Whole files read and written by the tests, as bytes.
#ifndef LUMENIX_TESTS_FILE_TEXT_H
#define LUMENIX_TESTS_FILE_TEXT_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace lumenix_test {

// The whole content of a file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes text as the whole file, making the directories it lies in.
inline void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace lumenix_test

#endif
