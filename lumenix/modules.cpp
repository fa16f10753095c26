#include "modules.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// Where an installed host finds its modules and home, relative to its own
// directory; set by the build from the install layout.
#ifndef LUMENIX_REL_MODULE_DIR
#define LUMENIX_REL_MODULE_DIR "../lib/lumenix/modules"
#endif
#ifndef LUMENIX_REL_HOME
#define LUMENIX_REL_HOME "../share/lumenix"
#endif

namespace lumenix {

namespace {

bool isDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string executableDir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string moduleDir()
{
    std::string dir = executableDir();
    if (isDirectory(dir + "/modules"))
        return dir + "/modules";
    return std::filesystem::path(dir + "/" LUMENIX_REL_MODULE_DIR).lexically_normal();
}

std::string defaultServerHome()
{
    std::string dir = executableDir();
    if (isDirectory(dir + "/share/etc"))
        return dir + "/share";
    return std::filesystem::path(dir + "/" LUMENIX_REL_HOME).lexically_normal();
}

void *openModule(const char *name, bool global)
{
    std::string dir = moduleDir();
    std::string path = dir + "/" + name + ".so";
    if (!isDirectory(dir)) {
        std::fprintf(stderr, "lumenix: cannot load module \"%s\": module directory %s not found\n",
                     name, dir.c_str());
        return nullptr;
    }
    // RTLD_NOW: a module whose host symbols are missing fails here, at load,
    // not later in the middle of a call.
    void *handle = dlopen(path.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!handle)
        std::fprintf(stderr, "lumenix: cannot load module \"%s\" (%s): %s\n", name, path.c_str(),
                     dlerror());
    return handle;
}

void *bindSymbol(void *module, const char *moduleName, const char *symbol)
{
    dlerror();
    void *address = dlsym(module, symbol);
    if (!address)
        std::fprintf(stderr, "lumenix: module \"%s\" has no entry point \"%s\"\n", moduleName,
                     symbol);
    return address;
}

} // namespace lumenix
