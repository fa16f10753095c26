// The machine's monitors and display devices from its sysfs tree, matched
// to the server home's descriptions.
#include "detect.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "../config/vdif_walk.h"
#include "../config/xcfg_file.h"
#include "../setup/sboard_name.h"
#include "description_tree.h"
#include "edid_import.h"
#include "services.h"

namespace lumenix::detect {
namespace {

// Lets Dir close its directory on every return path; unique_ptr does not call the deleter for the
// null that a failed opendir gives.
struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The entries of a directory that do not begin with ".", sorted; nothing
// when it cannot be read.
std::vector<std::string> entries(const std::string &directory)
{
    std::vector<std::string> names;
    Dir dir(opendir(directory.c_str()));
    if (!dir)
        return names;
    while (const dirent *d = readdir(dir.get()))
        if (d->d_name[0] != '.')
            names.emplace_back(d->d_name);
    // readdir gives names in no set order; sorting keeps the results of callers the same from run
    // to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Names in the order a person counts them: runs of digits by their
// value, so card0-DP-2 comes before card0-DP-10.
bool naturalLess(const std::string &a, const std::string &b)
{
    // i and j walk the two names in step. They can drift apart where equal numbers have different
    // widths, as "01" against "1".
    size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            // The runs are compared as text without leading zeros, so a number of any length works
            // without overflow: the one with more digits is greater, and equal lengths compare
            // digit by digit. For DP-2 and DP-10 the sizes are 1 and 2, so DP-2 comes first.
            std::string_view x(a.data() + i, ei - i), y(b.data() + j, ej - j);
            while (x.size() > 1 && x.front() == '0')
                x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0')
                y.remove_prefix(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name is used up here, and the one with nothing left comes first. If both are, they
    // differ at most in leading zeros, and plain comparison settles it: "a01" before "a1". Without
    // that, two different names would count as equal.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

// The whole of a file of the tree or of the home, under the shared rule
// for reading files (a regular file, opened without blocking, within the
// limit of its kind) and at most limit bytes; false with *error saying why.
// Sysfs gives an EDID's size as 0, so the size is what the reads give.
bool readTreeFile(const std::string &path, xcfg::file::Kind kind, size_t limit,
                  std::vector<uint8_t> &bytes, std::string *error = nullptr)
{
    // Emptied first, so a caller's old contents never mix in. After a failure bytes may still hold
    // what was read up to then.
    bytes.clear();
    xcfg::file::Status status;
    size_t size = 0;
    const int fd = xcfg::file::open(path.c_str(), kind, status, &size);
    bool ok = fd >= 0;
    uint8_t buffer[4096];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        // A read interrupted by a signal is tried again and is not a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status.fault = xcfg::file::Status::System;
            status.error = errno;
            // Checked before the bytes are added, so the vector never grows past limit. A file of
            // exactly limit bytes passes; one byte more fails.
            ok = false;
        } else if (bytes.size() + static_cast<size_t>(n) > limit) {
            if (error)
                *error = kind == xcfg::file::Kind::Edid ? std::string("longer than any EDID")
                                                      : "longer than " + std::to_string(limit) + " bytes";
            close(fd);
            return false;
        } else {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    }
    // Reached at the end of the file and after a failed open or read; the branch for a file that
    // is too long has closed fd itself.
    if (fd >= 0)
        close(fd);
    if (!ok && error) {
        char why[256];
        xcfg::file::describe(status, why, sizeof why);
        *error = why;
    }
    return ok;
}

// An EDID has at most 256 blocks of 128 bytes; hex text of one is longer.
constexpr size_t kEdidMax = 256 * 1024;
// A number file of the tree: a few characters.
constexpr size_t kNumberMax = 64;
// The most of an index or a description: the shared limit of its kind.
constexpr size_t kDescriptionMax = xcfg::file::info(xcfg::file::Kind::Description).limit;

// Follows symbolic links and takes any kind of file, directories included. Whatever makes stat
// fail counts as absent.
bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A sysfs number file ("0x8086\n"); false when it cannot be read or holds
// no hex number up to max.
bool readHex(const std::string &path, uint32_t max, uint32_t &value)
{
    // value is written only on success, so a caller's initial value stands after a failure;
    // displayDevices relies on this for the optional subsystem ids.
    std::vector<uint8_t> bytes;
    if (!readTreeFile(path, xcfg::file::Kind::Configuration, kNumberMax, bytes) || bytes.empty())
        return false;
    const std::string text(bytes.begin(), bytes.end());
    char *end = nullptr;
    // strtoul reports overflow only through errno, which it does not clear on success, so an old
    // error must be cleared first.
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || end == text.c_str() || v > max)
        return false;
    // Only newlines and spaces may follow the number: "0x8086\n" gives 0x8086, while "0x8086 x" is
    // refused.
    while (*end == '\n' || *end == ' ')
        ++end;
    if (*end != '\0')
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// Takes exactly four hex digits in either case, with no "0x", so "8086" fits and "0x80" does not.
// Four digits cannot exceed 0xFFFF, so the narrowing at the end loses nothing. value is left alone
// on failure.
bool hex4(std::string_view text, uint16_t &value)
{
    if (text.size() != 4)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0)
            return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    value = static_cast<uint16_t>(v);
    return true;
}

// Splits at runs of spaces and tabs. Blanks at either end give no empty word, and blank text gives
// an empty list.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// The display name of a loaded monitor image, and its two strings.
void imageNames(const VDIFHeader *image, std::string &maker, std::string &model)
{
    const vdif::Walk walk(image);
    // A string the image lacks comes back as null and becomes empty here; building a std::string
    // from null is undefined.
    const char *m = walk.string(walk.header().manufacturer);
    const char *n = walk.string(walk.header().modelNumber);
    maker = m ? m : "";
    model = n ? n : "";
}

// The value of KEY = "..." in a description's text, or empty.
std::string quotedValue(std::string_view text, std::string_view key)
{
    // The key may also turn up in other text, so a hit counts only when "=" follows it, with
    // spaces allowed between. Otherwise the search goes on one character further.
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        size_t i = at + key.size();
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        const size_t open = text.find('"', i);
        // Without an opening quote, close becomes npos as well, so one test below covers both
        // missing quotes.
        const size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
        if (close != std::string_view::npos)
            return std::string(text.substr(open + 1, close - open - 1));
    }
    return {};
}

// The mark on the first line of every description made from an EDID.
constexpr std::string_view kEdidMark = "a monitor description made from its EDID.";

} // namespace

std::string sysfsRoot(const std::string &option)
{
    if (!option.empty())
        return option;
    const char *env = std::getenv("LUMENIX_SYSFS");
    return env && *env ? env : "/sys";
}

std::vector<Output> outputs(const std::string &sysfs)
{
    std::vector<Output> found;
    const std::string drm = sysfs + "/class/drm";
    std::vector<std::string> names = entries(drm);
    // entries sorted by plain characters, which would put DP-10 before DP-2; this second sort puts
    // the numbers in order.
    std::sort(names.begin(), names.end(), naturalLess);
    for (const std::string &name : names) {
        Output o;
        o.name = name;
        o.edidPath = drm + "/" + name + "/edid";
        if (!exists(o.edidPath))
            continue; // a card or render node, not a connector
        if (!readTreeFile(o.edidPath, xcfg::file::Kind::Edid, kEdidMax, o.edid, &o.error)) {
            o.state = Output::State::Unreadable;
            // A failed read can leave part of an EDID behind; dropping it keeps bytes out of an
            // Unreadable output.
            o.edid.clear();
        } else {
            // A read that succeeds with no bytes means that no monitor is attached, which is not
            // an error.
            o.state = o.edid.empty() ? Output::State::Disconnected : Output::State::Connected;
        }
        found.push_back(std::move(o));
    }
    return found;
}

std::vector<Device> displayDevices(const std::string &sysfs, std::vector<std::string> &problems)
{
    std::vector<Device> found;
    const std::string pci = sysfs + "/bus/pci/devices";
    for (const std::string &address : entries(pci)) {
        const std::string dir = pci + "/" + address + "/";
        Device d;
        d.address = address;
        // This is reported for any PCI device, since without its class nobody can tell whether it
        // is a display device.
        if (!readHex(dir + "class", 0xFFFFFF, d.classCode)) {
            problems.push_back(address + ": cannot read its class from " + dir + "class");
            continue;
        }
        // The class code has 24 bits with the base class on top: 0x030000 >> 16 is 0x03 and stays,
        // 0x020000 gives 0x02 and is passed over.
        if ((d.classCode >> 16) != 0x03)
            continue;
        // The limit of 0xFFFF given to readHex for each id makes the casts to 16 bits below
        // lossless. The subsystem ids stay 0 when their files cannot be read.
        uint32_t vendor = 0, device = 0, subvendor = 0, subdevice = 0;
        if (!readHex(dir + "vendor", 0xFFFF, vendor) || !readHex(dir + "device", 0xFFFF, device)) {
            problems.push_back(address + ": a display device whose vendor or device id cannot be read");
            continue;
        }
        // Subsystem ids are optional: without them only the plainer ids fit.
        readHex(dir + "subsystem_vendor", 0xFFFF, subvendor);
        readHex(dir + "subsystem_device", 0xFFFF, subdevice);
        d.vendor = static_cast<uint16_t>(vendor);
        d.device = static_cast<uint16_t>(device);
        d.subvendor = static_cast<uint16_t>(subvendor);
        d.subdevice = static_cast<uint16_t>(subdevice);
        found.push_back(d);
    }
    return found;
}

// Cuts the id at its colons into four-digit parts, and their number picks the comparison.
// "8086:1234" gives two parts and ranks 3 if both agree, else 0; it does not fall back to 2 for
// the vendor alone.
int matchRank(const Device &device, std::string_view id)
{
    if (id == "*")
        return 1;
    std::vector<uint16_t> parts;
    while (true) {
        const size_t colon = id.find(':');
        uint16_t v = 0;
        // Without a colon, substr takes all that is left. An empty part, as after the last colon
        // of "8086:", fails here and makes the whole id rank 0.
        if (!hex4(id.substr(0, colon), v))
            return 0;
        parts.push_back(v);
        if (colon == std::string_view::npos)
            break;
        id.remove_prefix(colon + 1);
    }
    switch (parts.size()) {
    case 1:
        return parts[0] == device.vendor ? 2 : 0;
    case 2:
        return parts[0] == device.vendor && parts[1] == device.device ? 3 : 0;
    case 4:
        return parts[0] == device.vendor && parts[1] == device.device &&
                       parts[2] == device.subvendor && parts[3] == device.subdevice
                   ? 4
                   : 0;
    // Three parts, or more than four, are no known form.
    default:
        return 0;
    }
}

std::vector<BoardIds> boardIds(const ConfigApi &api, const std::string &home)
{
    std::vector<BoardIds> boards;
    std::vector<DescriptionFile> files;
    descriptionFiles(home + "/boards", sname::isBoardFile, files);
    // Kept because opening the descriptions may change the reader's error count; it is put back
    // after the loop.
    const int errors = *api.vesaErrors;
    for (const DescriptionFile &f : files) {
        VESAContext *root = api.vesaOpen(f.full.c_str());
        // A board that does not open is passed over, and the scan goes on with the next.
        if (!root)
            continue;
        if (VESAContext *adapter = api.vesaSection(root, nullptr, "[ADAPTER_INFO]")) {
            // The token buffer: copied before the next read.
            const char *ids = api.vesaGetString(adapter, "PCIIDS", "");
            BoardIds b{f.path, words(ids ? ids : "")};
            // A board without ids could never match a device, so it is not kept.
            if (!b.ids.empty())
                boards.push_back(std::move(b));
            api.vesaDestroy(adapter);
        }
        api.vesaDestroy(root);
    }
    // A faulty board is the catalog's to report, not the matcher's.
    *api.vesaErrors = errors;
    return boards;
}

// The result points into boards, so it is valid only while that vector lives unchanged. It is null
// exactly when rank is 0.
const BoardIds *bestBoard(const Device &device, const std::vector<BoardIds> &boards, int &rank)
{
    const BoardIds *best = nullptr;
    rank = 0;
    for (const BoardIds &b : boards)
        for (const std::string &id : b.ids) {
            const int r = matchRank(device, id);
            // Strictly greater, so the earlier board wins a tie. With ids "8086" and then
            // "8086:1234" on a device that fits both, rank goes from 2 to 3.
            if (r > rank) {
                rank = r;
                best = &b;
            }
        }
    return best;
}

// A run of other characters only sets dash, and the "-" is written when the next letter or digit
// comes. So none stands at either end: "ACME 27 (Pro)" becomes "acme-27-pro". Bytes outside ASCII
// count as separators too.
std::string slug(std::string_view name)
{
    std::string out;
    bool dash = false;
    for (char c : name) {
        const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) {
            if (dash && !out.empty())
                out += '-';
            out += l;
            dash = false;
        } else {
            dash = true;
        }
    }
    // A name without a letter or digit would leave the file name with nothing before its ending.
    return out.empty() ? "monitor" : out;
}

// Reads the index first, then walks the monitor descriptions once to fill names_, makers_, files_
// and detected_, which maker and import work from. Only a reference to api is kept, so it must
// outlive this object.
MonitorLibrary::MonitorLibrary(const ConfigApi &api, std::string home, std::string pnpIds)
    : api_(api), home_(std::move(home)), pnpIds_(std::move(pnpIds)), established_(establishedNames(api))
{
    const std::string directory = home_ + "/monitors";
    // The names the index lists, by path, as the setup tool's catalog has
    // them; a description it does not list is loaded for its name.
    std::vector<std::pair<std::string, std::string>> indexed;
    std::vector<uint8_t> index;
    if (readTreeFile(home_ + "/etc/Xmonitors", xcfg::file::Kind::Description, kDescriptionMax, index)) {
        std::string_view text(reinterpret_cast<const char *>(index.data()), index.size());
        while (!text.empty()) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            const size_t cut = line.find_first_of(" \t");
            // Each entry is a path, blanks and a display name. A line that begins with a blank, or
            // lacks either part, is passed over.
            if (cut == std::string_view::npos || cut == 0)
                continue;
            const size_t start = line.find_first_not_of(" \t", cut);
            if (start == std::string_view::npos)
                continue;
            indexed.emplace_back(line.substr(0, cut), line.substr(start));
        }
    }
    // The binary search below needs this order.
    std::sort(indexed.begin(), indexed.end());
    std::vector<DescriptionFile> files;
    descriptionFiles(directory, sname::isMonitorFile, files);
    const int errors = *api_.vesaErrors;
    for (const DescriptionFile &f : files) {
        const std::string &vendor = f.vendor;
        const std::string &path = f.path;
        const std::string &full = f.full;
        // Noted before the description is loaded, so that import avoids the names of files that do
        // not load as well.
        if (vendor == "detected")
            files_.push_back(f.file);
        // An empty name sorts before any other, so the search lands on the first entry for path,
        // if there is one. lower_bound may also stop at a later path, hence the comparison that
        // follows.
        const auto listed = std::lower_bound(indexed.begin(), indexed.end(),
                                             std::make_pair(path, std::string()));
        const bool inIndex = listed != indexed.end() && listed->first == path;
        std::vector<uint8_t> bytes;
        std::string text;
        if (readTreeFile(full, xcfg::file::Kind::Description, kDescriptionMax, bytes))
            text.assign(bytes.begin(), bytes.end());
        // Makers of the descriptions made from EDIDs, by PNP id.
        const std::string_view head = std::string_view(text).substr(0, 1024);
        // "PNP id " has 7 characters and the id 3, so the id starts at pnp + 7 and the head must
        // reach pnp + 10.
        const size_t pnp = head.find("PNP id ");
        if (head.substr(0, head.find('\n')).find(kEdidMark) != std::string_view::npos &&
            pnp != std::string_view::npos && pnp + 10 <= head.size())
            makers_.emplace_back(std::string(head.substr(pnp + 7, 3)),
                                 quotedValue(text, "MANUFACTURER"));
        // An index entry gives the name without loading the file. Descriptions under detected are
        // loaded even when listed, because import needs their maker, model and text.
        if (inIndex && vendor != "detected") {
            names_.push_back(listed->second);
            continue;
        }
        VDIFHeader *image = api_.vdifQuery(full.c_str());
        if (!image)
            continue; // the catalog leaves it out too
        Detected d;
        imageNames(image, d.maker, d.model);
        // The image can go now, as imageNames has copied both strings out of it.
        Xfree(image);
        names_.push_back(sname::monitorName(d.maker.c_str(), d.model.c_str()));
        if (vendor == "detected") {
            d.path = path;
            d.text = std::move(text);
            detected_.push_back(std::move(d));
        }
    }
    *api_.vesaErrors = errors;
}

// Where several descriptions name a maker for the id, the first in catalog order wins. An empty
// maker is passed over, so the search falls through to the PNP id list.
std::string MonitorLibrary::maker(const std::string &pnpId) const
{
    for (const auto &[id, name] : makers_)
        if (id == pnpId && !name.empty())
            return name;
    std::string name = pnpName(pnpIds_.empty() ? kPnpIds : pnpIds_, pnpId);
    return name.empty() ? pnpId : name;
}

// Looks for an identical description first, then picks a free display name, then a free file name,
// and installs. The object's own lists change only after the install has succeeded, so a failed
// import leaves them as they were.
bool MonitorLibrary::import(const edid::Monitor &monitor, Imported &result, std::string &error)
{
    edid::DescribeOptions options;
    options.manufacturer = maker(monitor.pnpId);
    options.knownName = knownNameIn(established_);
    // The maker is compared in its quotable form, because that is the form stored with the
    // descriptions this object adds.
    const std::string maker = edid::quotable(options.manufacturer);

    // The same monitor found before (or on another connector): its
    // description under the model it was given then.
    for (const Detected &d : detected_) {
        if (d.maker != maker)
            continue;
        // The stored model may carry an added id or number, so the text is made again under that
        // very model. Only then can an unchanged monitor give the same text; any difference in the
        // text rules the description out.
        options.model = d.model;
        if (edid::describe(monitor, options) == d.text) {
            result = {d.path, sname::monitorName(d.maker.c_str(), d.model.c_str()), false};
            return true;
        }
    }

    char code[16];
    std::snprintf(code, sizeof code, "%04X", monitor.productCode);
    const std::string base = edid::quotable(edid::modelName(monitor));
    std::string model = base, name;
    // With base "X", id ABC and code 1234 the models tried are "X", "X ABC1234", "X ABC1234 2", "X
    // ABC1234 3" and so on. The new model is made at the end of a pass and tested in the next.
    for (int n = 1;; ++n) {
        name = sname::monitorName(maker.c_str(), model.c_str());
        if (std::find(names_.begin(), names_.end(), name) == names_.end())
            break;
        model = base + " " + monitor.pnpId + code + (n > 1 ? " " + std::to_string(n) : "");
    }
    // The search above may have left another description's model in options.
    options.model = model;
    const std::string text = edid::describe(monitor, options);

    const std::string directory = home_ + "/monitors/detected";
    // A directory that is already there is fine. mkdir makes only the last level, so the home's
    // monitors directory must exist.
    if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot make " + directory + ": " + std::strerror(errno);
        return false;
    }
    std::string file = slug(name) + ".vda";
    // files_ holds the descriptions known to this object; the check on disk also finds entries the
    // scan left out or that came later. A taken "acme-27.vda" leads to "acme-27-2.vda", then
    // "acme-27-3.vda".
    for (int n = 2; std::find(files_.begin(), files_.end(), file) != files_.end() ||
                    exists(directory + "/" + file);
         ++n)
        file = slug(name) + "-" + std::to_string(n) + ".vda";
    switch (installDescription(api_, text, directory + "/" + file, false, error)) {
    case Installed::Done:
        break;
    case Installed::CannotWrite:
        // error stays as installDescription left it; only the next case writes its own sentence.
        return false;
    case Installed::DoesNotLoad:
        error = "the description made from its EDID does not load; nothing written";
        return false;
    }
    result = {"detected/" + file, name, true};
    // Recorded so that later imports through this object see the new description: its names count
    // as taken, and the same monitor on another connector is found by the text comparison and not
    // added twice.
    names_.push_back(name);
    files_.push_back(file);
    detected_.push_back({result.path, maker, model, text});
    return true;
}

} // namespace lumenix::detect
