// The configuration file's own Board and Monitor names, and the screen the
// loader falls back to: what the tool and the first-configuration writer
// read of the file through the config module's reader.
#include "setup/sboard_names.h"

#include <memory>
#include <string_view>

#include "config/vesa.h"
#include "host/host.h"
#include "setup/sconfig_calls.h"
#include "setup/setup.h"

namespace {

struct ContextCloser {
    void operator()(VESAContext *context) const { sconfigcalls().destroy(context); }
};
using Context = std::unique_ptr<VESAContext, ContextCloser>;

std::optional<std::string> statement(VESAContext *section, const char *key)
{
    if (const char *value = sconfigcalls().getString(section, key, nullptr))
        return std::string(value);
    return std::nullopt;
}

// The text of a [SCREEN] as the screen loader reads it with every default
// but the depth: the standard VGA board and monitor, 16 colours, 640x480.
constexpr std::string_view kFallbackScreen = "[SCREEN]\nDepth = 4;\n[RESOLUTIONS]\n\"640x480\";\n";

} // namespace

std::vector<ConfiguredNames> sboardconfigured()
{
    std::vector<ConfiguredNames> names;
    // The file was read once already; what the reader finds wrong in it
    // again is no new error.
    const SConfigCalls &c = sconfigcalls();
    const int errors = *c.errors;
    Context root(c.open(ddxGetConfigFile()));
    if (root) {
        Context screen(c.section(root.get(), nullptr, "[SCREEN]"));
        while (screen) {
            names.push_back({statement(screen.get(), "BOARD"), statement(screen.get(), "MONITOR")});
            // Steps on to the next [SCREEN]; the reader releases the
            // context when there is none.
            VESAContext *current = screen.release();
            screen.reset(c.section(current, &current, nullptr));
        }
    }
    *c.errors = errors;
    return names;
}

void sfallbackscreen()
{
    const SConfigCalls &c = sconfigcalls();
    VESAContext *root = c.openText("fallback screen", kFallbackScreen.data(),
                                   static_cast<int>(kFallbackScreen.size()));
    if (!root)
        return;
    const int errors = *c.errors;
    if (VESAContext *screen = c.section(root, nullptr, "[SCREEN]")) {
        c.graphics(screen);
        c.destroy(screen);
    }
    c.destroy(root);
    *c.errors = errors;
}
