// The description files of a server home's boards or monitors tree, found
// by the rules of the setup tool's catalog scan, for the host's commands
// that list or match the home's descriptions as the tool would.
#ifndef LUMENIX_LUMENIX_DESCRIPTION_TREE_H
#define LUMENIX_LUMENIX_DESCRIPTION_TREE_H

#include <string>
#include <string_view>
#include <vector>

namespace lumenix {

struct DescriptionFile {
    std::string vendor; // the vendor directory
    std::string file;   // the file's name in it
    std::string path;   // vendor/file, as the configuration and the index name it
    std::string full;   // the tree's directory, then path
};

// Every description under directory: in each vendor directory not beginning
// with ".", each regular file whose name isDescription takes (FIFOs and
// devices are left out: they would block the reader), sorted by vendor and
// then by name. False, with errno set, when directory cannot be read.
bool descriptionFiles(const std::string &directory, bool (*isDescription)(std::string_view file),
                      std::vector<DescriptionFile> &files);

// Whether path names a regular file (following a symbolic link).
bool isRegularFile(const std::string &path);

} // namespace lumenix

#endif
