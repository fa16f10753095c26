// lumenix setup: runs the setup tool on this terminal. The tool reads the
// configuration itself; the host loads the modules, the support contacts
// and hands over.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands.h"
#include "config_api.h"
#include "first_config.h"
#include "modules.h"
#include "services.h"

namespace lumenix {
namespace {

// path made absolute against the working directory, "." and ".." taken out.
std::string absolutePath(const char *path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? std::string(path) : full.lexically_normal().string();
}

} // namespace

int cmdSetup(const Options &options, const Args &args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "lumenix: setup: unexpected argument %s\n", args[0]);
        return 2;
    }
    // The tool proposes the configuration file as the place to save, and
    // the host expands a relative path under the server home, not here;
    // the server home is made absolute too, so that a file under it is
    // still recognised as such.
    setServerHome(absolutePath(ddxServerHome));
    setConfigFile(absolutePath(ddxGetConfigFile()));

    ConfigApi api;
    if (!api.load(true))
        return 1;
    constexpr const char *kModule = "setup";
    void *module = openModule(kModule);
    void (*run)(int) = nullptr;
    if (!module || !bind(module, kModule, "setup", run))
        return 1;
    api.siteInfo();
    // The tool marks the hardware of this machine in its catalogs; the
    // monitors found are put into monitors/detected first, where its scan
    // finds them (a home it cannot write keeps what is there).
    const Detected found = detectHardware(api, options, false);
    std::vector<std::string> monitors;
    for (const DetectedMonitor &m : found.monitors)
        monitors.push_back(m.path);
    setDetected(found.boards, std::move(monitors));
    run(XCFG_INTERFACE_VERSION);
    // The tool ends the process itself; it returns only when it refused the
    // interface version.
    std::fprintf(stderr, "lumenix: setup: the setup module refused interface version 0x%x\n",
                 XCFG_INTERFACE_VERSION);
    return 1;
}

} // namespace lumenix
