// The walk over a boards or monitors tree that the host's catalog and
// detection commands share.
#include "description_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace lumenix {

namespace {

// unique_ptr skips its deleter for a null pointer, so closedir is not called after a failed
// opendir.
struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

} // namespace

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// does not.
bool isRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Looks exactly two levels down, at directory/vendor/file, and appends to files. False means the
// top directory could not be opened; a tree without descriptions still gives true.
bool descriptionFiles(const std::string &directory, bool (*isDescription)(std::string_view file),
                      std::vector<DescriptionFile> &files)
{
    Dir top(opendir(directory.c_str()));
    if (!top)
        return false;
    std::vector<std::string> vendors;
    while (const dirent *d = readdir(top.get()))
        if (d->d_name[0] != '.')
            vendors.emplace_back(d->d_name);
    top.reset();
    // readdir promises no order; sorting vendors, then names, makes the result repeatable.
    std::sort(vendors.begin(), vendors.end());
    for (const std::string &vendor : vendors) {
        Dir dir(opendir((directory + "/" + vendor).c_str()));
        if (!dir)
            continue; // not a directory: the tool's scan skips it too
        std::vector<std::string> names;
        while (const dirent *d = readdir(dir.get()))
            if (isDescription(d->d_name))
                names.emplace_back(d->d_name);
        std::sort(names.begin(), names.end());
        for (std::string &name : names) {
            std::string path = vendor + "/" + name;
            std::string full = directory + "/" + path;
            // The name is moved from only after path and full have been built from it.
            if (isRegularFile(full))
                files.push_back({vendor, std::move(name), std::move(path), std::move(full)});
        }
    }
    return true;
}

} // namespace lumenix
