// Building a board or monitor catalog: the index file, the scan of the
// description directory, the sort, the index rewrite and the match of the
// first screen's hardware.
#include "setup/sboard_catalog.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "host/host.h"
#include "host/terminal.h"
#include "setup/sboard_names.h"
#include "setup/setup.h"
#include "setup/stool.h"

namespace scatalog {

namespace {

// Every description loaded for a catalog stays loaded for the whole run,
// whatever happens to the table entry that pointed at it. The list itself is
// never destroyed, so they stay reachable to the very end.
std::vector<void *> &keptDescriptions()
{
    static auto *kept = new std::vector<void *>;
    return *kept;
}

void keep(void *info)
{
    if (info)
        keptDescriptions().push_back(info);
}

constexpr char kBusy[] = "-\\|/-\\|/";

// The busy line shown before each description the scan loads; it turns
// with the number of entries so far.
void busy(int entries)
{
    tstatus("reading configuration database @B%c@B", kBusy[entries % 8]);
    trefresh(0);
}

char *copy(std::string_view text)
{
    char *s = static_cast<char *>(malloc(text.size() + 1));
    if (!s)
        abort(); // the setup tool cannot go on without memory
    memcpy(s, text.data(), text.size());
    s[text.size()] = '\0';
    return s;
}

using sname::isBlank;
using sname::isControl;

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens path for reading only when it is a regular file, without ever
// waiting on a FIFO or a device.
File openRegular(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "r");
    if (!f)
        close(fd);
    return File(f);
}

bool isRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The table while it is built: the entries so far and what is known of
// their paths.
struct Builder {
    const Kind &kind;
    const Table &table;
    std::set<std::string, std::less<>> paths;    // every listed path
    std::set<std::string, std::less<>> unlisted; // found while the table was full
    bool grown = false;

    bool listed(std::string_view path) const { return paths.find(path) != paths.end(); }

    // false, with the path counted as not listed, when the table is full.
    bool add(std::string_view name, std::string_view path, void *info)
    {
        int &count = *table.count;
        if (count >= kind.capacity) {
            unlisted.emplace(path);
            return false;
        }
        CatalogEntry &e = table.entries[count++];
        e.name = copy(name);
        blankControls(e.name);
        e.path = copy(path);
        e.info = info;
        paths.emplace(path);
        return true;
    }

    void readIndex(const std::string &indexPath)
    {
        File f = openRegular(indexPath);
        if (!f)
            return;
        char line[kLineMax + 1];
        std::string path, name;
        while (fgets(line, sizeof line, f.get())) {
            if (!parseLine(line, path, name) || listed(path))
                continue;
            add(name, path, nullptr);
        }
    }

    void scanVendor(const std::string &vendorPath, std::string_view vendor)
    {
        Dir dir(opendir(vendorPath.c_str()));
        if (!dir)
            return;
        while (const dirent *d = readdir(dir.get())) {
            std::string_view file(d->d_name);
            if (!kind.isDescription(file))
                continue;
            std::string path = std::string(vendor) + "/" + std::string(file);
            if (listed(path))
                continue; // indexed or already loaded: never loaded again here
            std::string full = vendorPath + "/" + std::string(file);
            if (!isRegularFile(full))
                continue; // a FIFO or a device would block the reader
            if (*table.count >= kind.capacity) {
                unlisted.insert(std::move(path));
                continue;
            }
            busy(*table.count);
            void *info = kind.load(full.c_str());
            if (!info)
                continue; // tried again at the next start
            keep(info);
            std::string name = kind.displayName(info);
            add(name, path, info);
            // An entry the index cannot hold is loaded at every start; it
            // does not make the index worth rewriting.
            if (indexable(path, name))
                grown = true;
        }
    }

    void scan(const std::string &directory)
    {
        Dir dir(opendir(directory.c_str()));
        if (!dir)
            return;
        while (const dirent *d = readdir(dir.get())) {
            if (d->d_name[0] == '.')
                continue;
            scanVendor(directory + "/" + d->d_name, d->d_name);
        }
    }
};

// Writes the index beside its final place and renames it over the old one,
// so that a failure at any point leaves the old index as it was.
void writeIndex(const std::string &indexPath, const CatalogEntry *entries, int count)
{
    std::string temp = indexPath + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return;
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return;
    }
    bool ok = true;
    for (int i = 0; i < count; ++i)
        if (indexable(entries[i].path, entries[i].name))
            ok = fprintf(f, "%s\t%s\n", entries[i].path, entries[i].name) >= 0 && ok;
    ok = fflush(f) == 0 && ok;
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp.c_str(), indexPath.c_str()) != 0)
        unlink(temp.c_str());
}

// The value the first [SCREEN] section of the configuration file gives the
// description, the reader's default when the section lacks it; false when
// the file has no [SCREEN] section.
bool configuredValue(const Kind &kind, std::string &value)
{
    const std::vector<ConfiguredNames> names = sboardconfigured();
    if (names.empty())
        return false;
    const std::optional<std::string> &v = names.front().*kind.configured;
    value = v ? *v : kind.configDefault;
    return true;
}

// The current choice's strings are copies that belong to the catalog; the
// catalog frees only its own copies, whatever else was put into the choice
// meanwhile.
void clearChoice(const Table &table)
{
    free(table.owned->name);
    free(table.owned->path);
    *table.owned = CatalogEntry{};
    *table.current = CatalogEntry{};
}

void setChoice(const Kind &kind, const Table &table, const char *name, std::string_view path,
               void *info)
{
    // Copied before the old choice goes: the new one may be made from it.
    CatalogEntry next{name ? copy(name) : nullptr, copy(path), info};
    clearChoice(table);
    *table.owned = next;
    *table.current = next;
    cfg_items[kind.menuItem] = next.name ? next.name : "";
}

CatalogEntry *findPath(const Table &table, std::string_view path)
{
    for (int i = 0; i < *table.count; ++i)
        if (path == table.entries[i].path)
            return &table.entries[i];
    return nullptr;
}

// Matches the first screen's hardware. Among entries of the hardware's
// display name the one at the configured path wins; a configured value that
// names no such entry is kept as it was, so saving never replaces the
// configured file by another of the same name.
void matchScreen(const Kind &kind, const Table &table)
{
    const ScreenRec *screen =
        ddxInfo.numScreens > 0 && ddxInfo.screens[0] ? ddxInfo.screens[0] : nullptr;
    void *record = screen ? kind.screenRecord(screen) : nullptr;
    std::string name = record ? kind.displayName(record) : std::string();
    std::string configured;
    const bool hasConfigured = configuredValue(kind, configured);

    CatalogEntry *byName = nullptr;
    if (record) {
        for (int i = 0; i < *table.count; ++i) {
            CatalogEntry &e = table.entries[i];
            if (name != e.name)
                continue;
            if (!byName)
                byName = &e;
            if (hasConfigured && configured == e.path) {
                byName = &e;
                break;
            }
        }
    }
    if (byName && (!hasConfigured || configured == byName->path)) {
        byName->info = record;
        choose(kind, table, *byName);
        return;
    }
    if (!hasConfigured)
        return; // no entry of the name: the choice stays as it was
    if (record) {
        setChoice(kind, table, name.c_str(), configured, record);
        return;
    }
    // The screen was not read as far as its description: the configured
    // entry itself, when the catalog has it, else the value alone.
    if (CatalogEntry *e = findPath(table, configured)) {
        if (!e->info) {
            const std::string full = home() + "/" + kind.directory + "/" + configured;
            if (isRegularFile(full)) {
                e->info = kind.load(full.c_str());
                keep(e->info);
            }
        }
        choose(kind, table, *e);
        return;
    }
    setChoice(kind, table, nullptr, configured, nullptr);
}

} // namespace

std::string home() { return ddxServerHome ? ddxServerHome : "."; }

void blankControls(char *text)
{
    for (char *p = text; *p; ++p)
        if (isControl(static_cast<unsigned char>(*p)))
            *p = ' ';
}

bool parseLine(std::string_view line, std::string &path, std::string &name)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    size_t end = 0;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    if (end == line.size())
        return false;
    size_t start = end;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    if (start == line.size())
        return false;
    path.assign(line.substr(0, end));
    name.assign(line.substr(start));
    return !path.empty();
}

void forget(const Kind &kind, const Table &table)
{
    for (int i = 0; i < *table.count; ++i) {
        free(table.entries[i].name);
        free(table.entries[i].path);
        table.entries[i] = CatalogEntry{};
    }
    *table.count = 0;
    *table.unlisted = 0;
    clearChoice(table);
    cfg_items[kind.menuItem] = "";
}

void choose(const Kind &kind, const Table &table, const CatalogEntry &entry)
{
    setChoice(kind, table, entry.name, entry.path, entry.info);
}

void select(const Kind &kind, const Table &table)
{
    const int count = *table.count;
    int value = 0;
    if (const char *path = table.current->path)
        for (int i = 0; i < count; ++i)
            if (strcmp(table.entries[i].path, path) == 0)
                value = i;
    std::vector<const char *> names(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names[static_cast<size_t>(i)] = table.entries[i].name;

    tfill(0, ' ', 0, 0, tcolums, tlines);
    tputm(0, 0, 0, kind.menuMessage);
    // Drawn after the page's text, which cannot hide it then.
    if (*table.unlisted > 0)
        tprintf(2, kListColumn, kListRow - 1, "catalog full: %d descriptions not listed",
                *table.unlisted);
    const int key = tscrollbox(kind.helpTopic, kListColumn, kListRow, tcolums - 2 * kListColumn,
                               tlines - kListRow - 1, count, names.data(), &value);
    if (key != TKEY_ENTER || value < 0 || value >= count)
        return;
    CatalogEntry &e = table.entries[value];
    if (!e.info) {
        const std::string full = home() + "/" + kind.directory + "/" + e.path;
        if (isRegularFile(full))
            e.info = kind.load(full.c_str());
        if (!e.info)
            return; // listed in the index, but gone or broken since
        keep(e.info);
    }
    choose(kind, table, e);
    if (kind.chosen)
        kind.chosen(e.info);
}

void build(const Kind &kind, const Table &table)
{
    for (int i = 0; i < *table.count; ++i) {
        free(table.entries[i].name);
        free(table.entries[i].path);
        table.entries[i] = CatalogEntry{};
    }
    *table.count = 0;

    const std::string base = home();
    const std::string indexPath = base + "/etc/" + kind.indexName;
    Builder b{kind, table, {}, {}, false};
    b.readIndex(indexPath);
    b.scan(base + "/" + kind.directory);
    *table.unlisted = static_cast<int>(b.unlisted.size());

    std::stable_sort(table.entries, table.entries + *table.count,
                     [&kind](const CatalogEntry &x, const CatalogEntry &y) {
                         return kind.compare(&x, &y) < 0;
                     });
    if (b.grown)
        writeIndex(indexPath, table.entries, *table.count);

    matchScreen(kind, table);
    const CatalogEntry &c = *table.current;
    cfg_items[kind.menuItem] = c.name ? c.name : "";
}

} // namespace scatalog
