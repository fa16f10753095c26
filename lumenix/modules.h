// Loading modules and binding their entry points by name, as a server's
// module loader does.
#ifndef LUMENIX_MODULES_H
#define LUMENIX_MODULES_H

#include <string>

namespace lumenix {

// Directory of the running executable.
std::string executableDir();
// Where modules live: <exe dir>/modules in the build tree, else
// <libdir>/lumenix/modules beside the installed executable.
std::string moduleDir();
// The bundled server home: <exe dir>/share in the build tree, else
// <datadir>/lumenix beside the installed executable.
std::string defaultServerHome();

// Loads <module dir>/<name>.so. On failure prints a message naming the
// module file and dlerror's reason to stderr and returns null. With global
// its symbols bind the undefined names of modules loaded after it, as the
// setup module's calls into the config module are bound.
void *openModule(const char *name, bool global = false);

// Looks symbol up in module; on failure prints a message naming both.
void *bindSymbol(void *module, const char *moduleName, const char *symbol);

template <class F>
bool bind(void *module, const char *moduleName, const char *symbol, F *&out)
{
    out = reinterpret_cast<F *>(bindSymbol(module, moduleName, symbol));
    return out != nullptr;
}

} // namespace lumenix

#endif
