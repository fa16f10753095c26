// What the host's EDID imports share: PNP names, the home's established
// timings, and a description put in place only once it loads.
#include "edid_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../config/xcfg_ascii.h"
#include "input.h"
#include "services.h"

namespace lumenix {

std::set<std::string> establishedNames(const ConfigApi &api)
{
    std::set<std::string> names;
    const std::string path = std::string(ddxServerHome ? ddxServerHome : "") + "/etc/Xtimings";
    VESAContext *root = api.vesaOpen(path.c_str());
    if (!root)
        return names;
    for (VESAContext *s = api.vesaSection(root, nullptr, "[PREADJUSTED_TIMING]"); s;
         s = api.vesaSection(s, &s, nullptr)) {
        // The reader's token buffer: copied, never freed.
        if (const char *name = api.vesaGetString(s, "PREADJUSTEDTIMINGNAME", ""))
            names.insert(xcfg::ascii::upperCopy(name));
    }
    api.vesaDestroy(root);
    return names;
}

namespace {

// Whether a pnp.ids name is the list's mark of an id withdrawn from use
// ("DO NOT USE - PHI"), which names no maker.
bool withdrawn(std::string_view name)
{
    constexpr std::string_view kMark = "DO NOT USE";
    return xcfg::ascii::sameFolded(name.substr(0, kMark.size()), kMark);
}

} // namespace

std::string pnpName(const std::string &list, const std::string &id)
{
    // Read under the shared rule: a FIFO or a device given as the list
    // would otherwise hold the command for ever.
    std::string text, error;
    if (!readInput(list, xcfg::file::Kind::Description, &text, &error))
        return {};
    std::string name;
    std::string_view rest = text;
    while (name.empty() && !rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view l = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (l.size() > 4 && l.substr(0, 3) == id && (l[3] == '\t' || l[3] == ' ')) {
            l.remove_prefix(4);
            while (!l.empty() && std::isspace(static_cast<unsigned char>(l.back())))
                l.remove_suffix(1);
            while (!l.empty() && std::isspace(static_cast<unsigned char>(l.front())))
                l.remove_prefix(1);
            name = l;
        }
    }
    return withdrawn(name) ? std::string() : name;
}

std::function<bool(std::string_view)> knownNameIn(const std::set<std::string> &names)
{
    return [&names](std::string_view name) { return names.count(xcfg::ascii::upperCopy(name)) > 0; };
}

std::string writeBeside(const std::string &path, const void *data, size_t size)
{
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    std::FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    bool ok = file && std::fwrite(data, 1, size, file) == size;
    if (file)
        ok = std::fclose(file) == 0 && ok;
    else if (fd >= 0)
        close(fd);
    if (ok)
        ok = fchmodat(AT_FDCWD, temp.c_str(), 0644, 0) == 0;
    if (!ok && fd >= 0) {
        const int saved = errno;
        unlink(temp.c_str());
        errno = saved;
    }
    return ok ? temp : std::string();
}

Installed installDescription(const ConfigApi &api, const std::string &text,
                             const std::string &target, bool tryOnly, std::string &error)
{
    const std::string temp = writeBeside(target, text.data(), text.size());
    if (temp.empty()) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return Installed::CannotWrite;
    }
    const int errorsBefore = *api.vesaErrors;
    *api.vesaErrors = 0;
    VDIFHeader *image = api.vdifQuery(temp.c_str());
    const bool loads = image && *api.vesaErrors == 0;
    *api.vesaErrors = errorsBefore;
    Xfree(image);
    if (!loads || tryOnly) {
        unlink(temp.c_str());
        return loads ? Installed::Done : Installed::DoesNotLoad;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return Installed::CannotWrite;
    }
    return Installed::Done;
}

} // namespace lumenix
