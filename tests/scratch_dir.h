// A directory of a test's own under the system's temporary directory,
// removed with everything in it when the test is done with it.
#ifndef LUMENIX_TESTS_SCRATCH_DIR_H
#define LUMENIX_TESTS_SCRATCH_DIR_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lumenix_test {

class ScratchDir {
public:
    // prefix names the directory ("screen_" gives /tmp/screen_a1B2c3).
    explicit ScratchDir(const std::string &prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    // Empty when the directory could not be made.
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace lumenix_test

#endif
