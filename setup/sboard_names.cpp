// The configuration file's own Board and Monitor names.
#include "setup/sboard_names.h"

#include <memory>

#include "config/vesa.h"
#include "host/host.h"

namespace {

struct ContextCloser {
    void operator()(VESAContext *context) const { VESADestroy(context); }
};
using Context = std::unique_ptr<VESAContext, ContextCloser>;

std::optional<std::string> statement(VESAContext *section, const char *key)
{
    if (const char *value = VESAGetString(section, key, nullptr))
        return std::string(value);
    return std::nullopt;
}

} // namespace

std::vector<ConfiguredNames> sboardconfigured()
{
    std::vector<ConfiguredNames> names;
    // The file was read once already; what the reader finds wrong in it
    // again is no new error.
    const int errors = VESAErrors;
    Context root(VESAOpen(ddxGetConfigFile()));
    if (root) {
        Context screen(VESASection(root.get(), nullptr, "[SCREEN]"));
        while (screen) {
            names.push_back({statement(screen.get(), "BOARD"), statement(screen.get(), "MONITOR")});
            // Steps on to the next [SCREEN]; the reader releases the
            // context when there is none.
            VESAContext *current = screen.release();
            screen.reset(VESASection(current, &current, nullptr));
        }
    }
    VESAErrors = errors;
    return names;
}
