// What the host's EDID imports share (lumenix vdif from-edid, lumenix
// detect): the manufacturer's name of a PNP id, the established timings the
// server home knows, and putting a description in place only once it loads.
#ifndef LUMENIX_EDID_IMPORT_H
#define LUMENIX_EDID_IMPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config_api.h"

namespace lumenix {

// The list of PNP ids read when none is given.
inline constexpr const char *kPnpIds = "/usr/share/hwdata/pnp.ids";

// The manufacturer's name of a PNP id in a pnp.ids list ("ABC<TAB>Name"
// lines); empty when the list has none or marks the id withdrawn, so that
// the description names the maker by the bare id.
std::string pnpName(const std::string &list, const std::string &id);

// The names of the server home's established timings (etc/Xtimings), in
// upper case: a description may name only these.
std::set<std::string> establishedNames(const ConfigApi &api);

// Whether names (as establishedNames gives them) holds name, in any case.
std::function<bool(std::string_view)> knownNameIn(const std::set<std::string> &names);

// A new file beside path (path.XXXXXX) holding size bytes, with permission
// bits 0644; empty when it could not be written, errno telling why.
std::string writeBeside(const std::string &path, const void *data, size_t size);

enum class Installed { Done, CannotWrite, DoesNotLoad };

// Writes text into a file beside target and loads it as a monitor
// description; only when it loads without a report does it replace target
// (tryOnly: it is removed again, target is never touched). On CannotWrite
// error says which file and why; nothing is left behind either way.
Installed installDescription(const ConfigApi &api, const std::string &text,
                             const std::string &target, bool tryOnly, std::string &error);

} // namespace lumenix

#endif
