// Building a board or monitor catalog: the index file, the scan of the
// description directory, the sort, the index rewrite and the match of the
// first screen's hardware.
#include "setup/scatalog.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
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
#include "setup/sdetect.h"
#include "setup/setup.h"
#include "setup/setup_keep.h"
#include "setup/sfile.h"
#include "setup/ssave.h"
#include "setup/stool.h"

namespace scatalog {

namespace {

// Every description loaded for a catalog stays loaded for the whole run,
// whatever happens to the table entry that pointed at it. The list itself is
// never destroyed, so they stay reachable to the very end.
template <class Info> void keep(Info *info)
{
    static auto *kept = new std::vector<Info *>;
    if (info)
        kept->push_back(info);
}

constexpr char kBusy[] = "-\\|/-\\|/";

// The busy line shown before each description the scan loads; it turns
// with the number of entries so far.
void busy(int entries)
{
    tstatus("reading configuration database @B%c@B", kBusy[entries % 8]);
    trefresh(0);
}

// A table entry's path and name live in one block, the path first: one
// allocation an entry, and one free. false, with the entry as it was, when
// memory runs out.
bool setStrings(CatalogEntry &e, std::string_view path, std::string_view name)
{
    char *block = static_cast<char *>(malloc(path.size() + 1 + name.size() + 1));
    if (!block)
        return false;
    memcpy(block, path.data(), path.size());
    block[path.size()] = '\0';
    char *n = block + path.size() + 1;
    memcpy(n, name.data(), name.size());
    n[name.size()] = '\0';
    e.path = block;
    e.name = n;
    return true;
}

void releaseStrings(CatalogEntry &e)
{
    free(e.path); // the name's block too
    e = CatalogEntry{};
}

using sname::isBlank;
using sname::isControl;

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool isRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One index line split where parseLine splits it, the parts pointing into
// the line.
bool splitLine(std::string_view line, std::string_view &path, std::string_view &name)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const char *const begin = line.data();
    const char *const stop = begin + line.size();
    // The path ends at the first TAB (as the index writes it) or blank.
    const char *end = static_cast<const char *>(memchr(begin, '\t', line.size()));
    if (!end)
        end = stop;
    if (const char *blank = static_cast<const char *>(memchr(begin, ' ', static_cast<size_t>(end - begin))))
        end = blank;
    if (end == stop || end == begin)
        return false;
    const char *start = end;
    while (start < stop && isBlank(*start))
        ++start;
    if (start == stop)
        return false;
    path = std::string_view(begin, static_cast<size_t>(end - begin));
    name = std::string_view(start, static_cast<size_t>(stop - start));
    return true;
}

// A cheap hash of a path, eight bytes at a time: the set is rebuilt at
// every start and holds at most a few thousand paths.
uint64_t pathHash(std::string_view s)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    uint64_t h = s.size() * kMultiplier;
    const char *p = s.data();
    size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        memcpy(&word, p, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    memcpy(&tail, p, n);
    h = (h ^ tail) * kMultiplier;
    return h ^ (h >> 32);
}

// The listed paths, as indices of the entries whose own path copies they
// are: open addressing over a table at most half full (an entry table
// holds at most its capacity), each slot the entry's index + 1 and above
// it bits of the path's hash, so that a probe compares paths only when
// those agree.
class PathSet {
public:
    PathSet(const CatalogEntry *entries, int capacity) : entries_(entries)
    {
        size_t size = 16;
        while (size < static_cast<size_t>(capacity) * 2)
            size *= 2;
        slots_.assign(size, 0);
    }

    // Where a path is: the slot that holds it, or the free one where it
    // goes, and its hash bits.
    struct Place {
        size_t slot;
        uint32_t tag;
    };

    Place find(std::string_view path) const
    {
        const uint64_t h = pathHash(path);
        const uint32_t tag = static_cast<uint32_t>(h >> 32) & ~kIndexMask;
        const size_t mask = slots_.size() - 1;
        for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = slots_[i];
            if (slot == 0 ||
                ((slot & ~kIndexMask) == tag && path == entries_[(slot & kIndexMask) - 1].path))
                return {i, tag};
        }
    }

    bool holds(const Place &place) const { return slots_[place.slot] != 0; }

    // Puts entry index, whose path find placed, into the set.
    void put(const Place &place, int index)
    {
        slots_[place.slot] = place.tag | (static_cast<uint32_t>(index) + 1);
    }

private:
    // The low bits hold the index + 1.
    static constexpr uint32_t kIndexMask = 0xFFFF;
    static_assert(SBOARDS_MAX < kIndexMask && SMONITORS_MAX < kIndexMask);
    const CatalogEntry *entries_;
    std::vector<uint32_t> slots_;
};

// The table while it is built: the entries so far and what is known of
// their paths. The listed paths are the entries' own copies, which stay
// while the table is built.
template <class Info> struct Builder {
    const Kind<Info> &kind;
    const Table &table;
    PathSet paths; // every listed path
    // Index lines past the capacity, each path once (an index written by
    // hand may list more, or one twice); rare, and empty as the tool
    // writes the index.
    std::set<std::string, std::less<>> unlistedIndexed;
    // Description files past the capacity the scan found and no index line
    // listed: counted by name alone, never looked at or stored, so that a
    // directory of many more files than fit costs no more than reading it.
    int unlistedFound = 0;
    bool grown = false;

    int unlisted() const { return static_cast<int>(unlistedIndexed.size()) + unlistedFound; }

    Builder(const Kind<Info> &k, const Table &t) : kind(k), table(t), paths(t.entries, k.capacity) {}

    // false, with the path counted as not listed, when the table is full;
    // place is where paths.find placed the path.
    bool add(std::string_view name, std::string_view path, Info *info, const PathSet::Place &place)
    {
        int &count = *table.count;
        if (count >= kind.capacity) {
            unlistedIndexed.emplace(path);
            return false;
        }
        CatalogEntry &e = table.entries[count];
        if (!setStrings(e, path, name))
            return false; // without memory the entry is left out
        blankControls(e.name);
        e.info = info;
        paths.put(place, count++);
        return true;
    }

    // The index, read whole and taken a line at a time as a reader of at
    // most kLineMax characters at once takes it: a longer line goes on as
    // a further line, and a line ends at its first NUL.
    void readIndex(const std::string &indexPath)
    {
        std::string text;
        if (!sreadfile(indexPath.c_str(), text, xcfg::file::Kind::Description))
            return;
        std::string_view path, name;
        const char *p = text.data();
        const char *const end = p + text.size();
        while (p < end) {
            const size_t room = std::min(static_cast<size_t>(end - p), static_cast<size_t>(kLineMax));
            const char *newline = static_cast<const char *>(memchr(p, '\n', room));
            const size_t length = newline ? static_cast<size_t>(newline - p) + 1 : room;
            std::string_view line(p, length);
            line = line.substr(0, line.find('\0'));
            p += length;
            if (!splitLine(line, path, name) || !ssavereadable(path))
                continue;
            const PathSet::Place place = paths.find(path);
            if (!paths.holds(place))
                add(name, path, nullptr, place);
        }
    }

    void scanVendor(const std::string &vendorPath, std::string_view vendor)
    {
        Dir dir(opendir(vendorPath.c_str()));
        if (!dir)
            return;
        std::string path, full;
        while (const dirent *d = readdir(dir.get())) {
            std::string_view file(d->d_name);
            if (!kind.isDescription(file))
                continue;
            path.assign(vendor).append(1, '/').append(file);
            // A path the configuration file cannot hold (a double quote in
            // a name) could be chosen but never saved: it is not offered.
            if (!ssavereadable(path))
                continue;
            const PathSet::Place place = paths.find(path);
            if (paths.holds(place))
                continue; // indexed or already loaded: never loaded again here
            if (*table.count >= kind.capacity) {
                if (unlistedIndexed.empty() || !unlistedIndexed.count(path))
                    ++unlistedFound;
                continue;
            }
            full.assign(vendorPath).append(1, '/').append(file);
            if (!isRegularFile(full))
                continue; // a FIFO or a device would block the reader
            busy(*table.count);
            Info *info = kind.load(full.c_str());
            if (!info)
                continue; // tried again at the next start
            keep(info);
            std::string name = kind.displayName(info);
            add(name, path, info, place);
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
template <class Info> bool configuredValue(const Kind<Info> &kind, std::string &value)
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

template <class Info>
void setChoice(const Kind<Info> &kind, const Table &table, const char *name, std::string_view path,
               Info *info)
{
    // Copied before the old choice goes: the new one may be made from it.
    CatalogEntry next{name ? scopy(name) : nullptr, scopy(path), info};
    if (!next.path || (name && !next.name)) {
        free(next.name);
        free(next.path);
        return; // without memory the old choice stays
    }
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

// The configured description as the screen loader finds it: a value that
// begins with "/" or "$" as written, any other under the description
// directory, expanded by the host. info is null when it did not load; then
// missing tells whether there is no such file at all.
template <class Info> struct ConfiguredFile {
    Info *info = nullptr;
    bool missing = false;
};

template <class Info>
ConfiguredFile<Info> loadConfigured(const Kind<Info> &kind, const std::string &configured)
{
    ConfiguredFile<Info> file;
    const std::string relative = configured.starts_with('/') || configured.starts_with('$')
                                     ? configured
                                     : std::string(kind.directory) + "/" + configured;
    char expanded[1024];
    struct stat st;
    if (!ddxExpandPath(relative.c_str(), expanded, sizeof expanded) || stat(expanded, &st) != 0) {
        file.missing = errno == ENOENT || errno == ENOTDIR;
        return file;
    }
    if (S_ISREG(st.st_mode))
        file.info = kind.load(expanded);
    keep(file.info);
    return file;
}

// The first screen's description record for the catalog, or none.
template <class Info> Info *screenRecord(const Kind<Info> &kind)
{
    const ScreenRec *screen =
        ddxInfo.numScreens > 0 && ddxInfo.screens[0] ? ddxInfo.screens[0] : nullptr;
    return screen ? kind.screenRecord(screen) : nullptr;
}

// An index written before the display names changed, or before the
// configured file did, lists the configured entry under a name that no
// longer matches its hardware. That entry, found by its path, takes the
// name its file gives now; true when it was renamed and the index must be
// written again. The file is read only when the names differ.
template <class Info> bool renameConfigured(const Kind<Info> &kind, const Table &table)
{
    std::string configured;
    if (!configuredValue(kind, configured))
        return false;
    CatalogEntry *e = findPath(table, configured);
    if (!e)
        return false;
    if (const Info *record = screenRecord(kind); record && kind.displayName(record) == std::string(e->name))
        return false;
    Info *info = static_cast<Info *>(e->info);
    if (!info) {
        const std::string full = home() + "/" + kind.directory + "/" + configured;
        if (!isRegularFile(full) || !(info = kind.load(full.c_str())))
            return false; // gone or broken: the entry stays as indexed
        keep(info);
        e->info = info;
    }
    const std::string name = kind.displayName(info);
    if (name == e->name || !indexable(configured, name))
        return false;
    CatalogEntry renamed{};
    if (!setStrings(renamed, e->path, name))
        return false; // without memory the entry stays as indexed
    releaseStrings(*e);
    e->path = renamed.path;
    e->name = renamed.name;
    blankControls(e->name);
    e->info = info;
    return true;
}

// Matches the first screen's hardware. Among entries of the hardware's
// display name the one at the configured path wins; a configured value that
// names no such entry is kept as it was, so saving never replaces the
// configured file by another of the same name.
template <class Info> void matchScreen(const Kind<Info> &kind, const Table &table)
{
    Info *record = screenRecord(kind);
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
    // The configured file is no catalog entry of the record's name: the
    // record may be the loader's stand-in for a file that did not load, so
    // the file itself decides what is shown.
    const ConfiguredFile<Info> file = loadConfigured(kind, configured);
    if (!file.info) {
        const std::string shown = configured + (file.missing ? " (not found)" : " (unreadable)");
        setChoice<Info>(kind, table, shown.c_str(), configured, nullptr);
        return;
    }
    std::string loadedName = kind.displayName(file.info);
    Info *info = record && loadedName == name ? record : file.info;
    if (CatalogEntry *e = findPath(table, configured); e && !e->info)
        e->info = info;
    setChoice(kind, table, loadedName.c_str(), configured, info);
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
    std::string_view p, n;
    if (!splitLine(line, p, n))
        return false;
    path.assign(p);
    name.assign(n);
    return true;
}

template <class Info> void forget(const Kind<Info> &kind, const Table &table)
{
    for (int i = 0; i < *table.count; ++i)
        releaseStrings(table.entries[i]);
    *table.count = 0;
    *table.unlisted = 0;
    clearChoice(table);
    cfg_items[kind.menuItem] = "";
}

template <class Info> void choose(const Kind<Info> &kind, const Table &table, const CatalogEntry &entry)
{
    setChoice(kind, table, entry.name, entry.path, static_cast<Info *>(entry.info));
}

template <class Info> void select(const Kind<Info> &kind, const Table &table)
{
    const int count = *table.count;
    int value = 0;
    const char *current = table.current->path;
    if (current)
        for (int i = 0; i < count; ++i)
            if (strcmp(table.entries[i].path, current) == 0)
                value = i;
    // The cursor starts on the first entry the host found on this machine
    // while nothing but the standard VGA fallback is chosen; the choice
    // itself changes only on Enter.
    int start = value;
    if (!current || !*current || strcmp(current, kind.configDefault) == 0)
        if (const char *first = sfirstdetected(kind.detectedList))
            for (int i = 0; i < count; ++i)
                if (strcmp(table.entries[i].path, first) == 0) {
                    start = i;
                    break;
                }
    // Entries found on this machine carry a mark after their name.
    std::vector<std::string> marked;
    std::vector<const char *> names(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (sdetected(kind.detectedList, table.entries[i].path))
            marked.push_back(std::string(table.entries[i].name) + kDetectedMark);
    marked.shrink_to_fit(); // no growth below: the pointers taken stay valid
    for (int i = 0, m = 0; i < count; ++i)
        names[static_cast<size_t>(i)] = sdetected(kind.detectedList, table.entries[i].path)
                                            ? marked[static_cast<size_t>(m++)].c_str()
                                            : table.entries[i].name;

    auto drawPage = [&kind, &table] {
        tfill(0, ' ', 0, 0, tcolums, tlines);
        tputm(0, 0, 0, kind.menuMessage);
        // Drawn after the page's text, which cannot hide it then.
        if (*table.unlisted > 0)
            tprintf(2, kListColumn, kListRow - 1, "catalog full: %d descriptions not listed",
                    *table.unlisted);
    };
    TLayer page(drawPage);
    drawPage();
    // The list takes the screen below the page's text, whatever its size.
    const int key = tscrollbox(
        kind.helpTopic,
        [] { return TRect{kListColumn, kListRow, tcolums - 2 * kListColumn, tlines - kListRow - 1}; },
        count, names.data(), &value, start);
    if (key != TKEY_ENTER || value < 0 || value >= count)
        return;
    CatalogEntry &e = table.entries[value];
    Info *info = static_cast<Info *>(e.info);
    if (!info) {
        const std::string full = home() + "/" + kind.directory + "/" + e.path;
        if (isRegularFile(full))
            info = kind.load(full.c_str());
        if (!info)
            return; // listed in the index, but gone or broken since
        keep(info);
        e.info = info;
    }
    choose(kind, table, e);
    if (kind.chosen)
        kind.chosen(info);
}

template <class Info> void build(const Kind<Info> &kind, const Table &table)
{
    for (int i = 0; i < *table.count; ++i)
        releaseStrings(table.entries[i]);
    *table.count = 0;

    const std::string base = home();
    const std::string indexPath = base + "/etc/" + kind.indexName;
    Builder<Info> b(kind, table);
    b.readIndex(indexPath);
    b.scan(base + "/" + kind.directory);
    *table.unlisted = b.unlisted();
    const bool renamed = renameConfigured(kind, table);

    // An index up to date lists its entries sorted already.
    const auto before = [](const CatalogEntry &x, const CatalogEntry &y) { return sboardcmp(&x, &y) < 0; };
    if (!std::is_sorted(table.entries, table.entries + *table.count, before))
        std::stable_sort(table.entries, table.entries + *table.count, before);
    if (b.grown || renamed)
        writeIndex(indexPath, table.entries, *table.count);

    matchScreen(kind, table);
    const CatalogEntry &c = *table.current;
    cfg_items[kind.menuItem] = c.name ? c.name : "";
}

template void build(const Kind<XQABoard> &, const Table &);
template void build(const Kind<VDIFHeader> &, const Table &);
template void select(const Kind<XQABoard> &, const Table &);
template void select(const Kind<VDIFHeader> &, const Table &);
template void forget(const Kind<XQABoard> &, const Table &);
template void forget(const Kind<VDIFHeader> &, const Table &);
template void choose(const Kind<XQABoard> &, const Table &, const CatalogEntry &);
template void choose(const Kind<VDIFHeader> &, const Table &, const CatalogEntry &);

} // namespace scatalog
