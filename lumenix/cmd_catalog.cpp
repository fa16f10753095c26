// lumenix catalog index: writes the setup tool's index files for a server
// home, etc/Xboards and etc/Xmonitors, from every description installed
// under its boards and monitors directories, so that the tool starts on that
// home without loading a single description. The names are the ones the
// tool's catalogs give, and the files are read by the rules the tool reads
// them by.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../config/vdif_walk.h"
#include "../setup/sboard_name.h"
#include "commands.h"
#include "config_api.h"
#include "description_tree.h"
#include "input.h"
#include "services.h"

namespace lumenix {
namespace {

struct Entry {
    std::string path; // "vendor/file", relative to the description directory
    std::string name;
};

// One catalog: where its descriptions lie and how one is named.
struct Catalog {
    const char *directory; // under the home
    const char *index;     // under the home's etc
    const char *what;      // "boards"
    bool (*isDescription)(std::string_view file);
    // The display name of the description at path, false when it cannot be
    // read as one.
    bool (*name)(const ConfigApi &api, const char *path, std::string &name);
};

bool boardName(const ConfigApi &api, const char *path, std::string &name)
{
    XQABoard *board = api.xqaQuery(path);
    if (!board)
        return false;
    name = sname::boardName(board->vendor, board->board, board->videoMemory);
    xqaFreeBoard(board);
    return true;
}

bool monitorName(const ConfigApi &api, const char *path, std::string &name)
{
    VDIFHeader *image = api.vdifQuery(path);
    if (!image)
        return false;
    const vdif::Walk walk(image);
    const char *maker = walk.string(walk.header().manufacturer);
    const char *model = walk.string(walk.header().modelNumber);
    name = sname::monitorName(maker ? maker : "", model ? model : "");
    Xfree(image);
    return true;
}

constexpr Catalog kCatalogs[] = {
    {"boards", "Xboards", "boards", sname::isBoardFile, boardName},
    {"monitors", "Xmonitors", "monitors", sname::isMonitorFile, monitorName},
};

// Every description of the catalog under home, as the setup tool's scan
// finds it: vendor directories not beginning with ".", regular files with
// the description suffix, sorted as the tool sorts them. What cannot be
// listed is said on standard error and counted in problems. False, with
// the reason said, when the description directory cannot be read.
bool scan(const ConfigApi &api, const Catalog &catalog, const std::string &home,
          std::vector<Entry> &entries, int &problems)
{
    const std::string directory = home + "/" + catalog.directory;
    std::vector<DescriptionFile> files;
    if (!descriptionFiles(directory, catalog.isDescription, files)) {
        std::fprintf(stderr, "lumenix: catalog: cannot read %s: %s\n", printable(directory).c_str(),
                     std::strerror(errno));
        ++problems;
        return false;
    }
    for (const DescriptionFile &f : files) {
        // Loading a monitor resets the reader's error count, so the
        // reports are counted as the log lines they make.
        const unsigned long reports = logLineCount();
        std::string name;
        if (!catalog.name(api, f.full.c_str(), name)) {
            std::fprintf(stderr, "lumenix: catalog: %s: not a usable description, left out\n",
                         printable(f.full).c_str());
            ++problems;
            continue;
        }
        if (logLineCount() != reports) {
            std::fprintf(stderr, "lumenix: catalog: %s: listed, but read with problems (above)\n",
                         printable(f.full).c_str());
            ++problems;
        }
        if (!sname::indexable(f.path, name)) {
            std::fprintf(stderr,
                         "lumenix: catalog: %s: left out: its path holds a blank or control "
                         "character, or its index line would be longer than %zu characters\n",
                         printable(f.full).c_str(), sname::kIndexLineMax);
            ++problems;
            continue;
        }
        entries.push_back({f.path, name});
    }
    // Byte-wise by name, as the tool sorts; equal names by path, so the
    // file is the same from run to run.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int order = std::strcmp(a.name.c_str(), b.name.c_str());
        return order != 0 ? order < 0 : a.path < b.path;
    });
    return true;
}

// Writes the index beside its place and renames it over the old one, so
// that a failure leaves the old index as it was.
bool writeIndex(const std::string &indexPath, const std::vector<Entry> &entries)
{
    auto refuse = [&](int error) {
        std::fprintf(stderr, "lumenix: catalog: cannot write %s: %s\n", printable(indexPath).c_str(),
                     std::strerror(error));
        return false;
    };
    std::string temp = indexPath + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return refuse(errno);
    std::FILE *file = fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        return refuse(error);
    }
    bool ok = true;
    for (const Entry &e : entries)
        ok = ok && std::fprintf(file, "%s\t%s\n", e.path.c_str(), e.name.c_str()) >= 0;
    ok = ok && std::fflush(file) == 0 && fchmod(fd, 0644) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), indexPath.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return refuse(error);
    }
    return true;
}

} // namespace

int cmdCatalog(const Options &, const Args &args)
{
    if (args.size() != 1 || std::string_view(args[0]) != "index") {
        std::fprintf(stderr, "usage: lumenix catalog index\n");
        return 2;
    }
    ConfigApi api;
    if (!api.load())
        return 1;
    const std::string home = ddxServerHome ? ddxServerHome : ".";
    int problems = 0;
    for (const Catalog &catalog : kCatalogs) {
        std::vector<Entry> entries;
        // A directory that cannot be read leaves its index as it was.
        if (!scan(api, catalog, home, entries, problems))
            continue;
        const std::string indexPath = home + "/etc/" + catalog.index;
        if (!writeIndex(indexPath, entries)) {
            ++problems;
            continue;
        }
        std::printf("%s: %zu %s\n", printable(indexPath).c_str(), entries.size(), catalog.what);
        std::fflush(stdout); // in its place among the reports on standard error
    }
    return problems ? 1 : 0;
}

} // namespace lumenix
