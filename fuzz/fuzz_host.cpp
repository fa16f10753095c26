// The fuzzing host: the reference host's services with two hooks set.
//
// Configuration files under fuzz name absolute paths and "$NAME/..." paths at
// will; a path that expands to anywhere outside the scratch server home is
// moved below <home>/outside, so a run never opens the machine's own files or
// devices (a terminal or a pipe would block the run).
//
// The allocator counts its calls and can be told to fail one of them, so the
// harnesses can run an input again with memory running out at any point.
#include <string>

#include "../host/host.h"
#include "../lumenix/services.h"

namespace {

long g_allocations; // calls of the allocator so far
long g_failAt = -1; // the call that fails, -1 for none

bool failThisAllocation(unsigned long) { return g_allocations++ == g_failAt; }

bool below(const std::string &path, const std::string &home)
{
    if (path.compare(0, home.size(), home) != 0)
        return false;
    if (path.size() > home.size() && path[home.size()] != '/')
        return false;
    return path.find("/..") == std::string::npos;
}

bool confine(std::string &path)
{
    const std::string home = ddxServerHome ? ddxServerHome : "";
    if (home.empty() || below(path, home))
        return true;
    for (char &c : path)
        if (c == '/')
            c = '_';
    path = home + "/outside/" + path;
    return true;
}

// Set before any harness runs: the hooks are plain pointers, so the order of
// static initialisation does not matter.
[[maybe_unused]] const bool g_hooksSet = [] {
    lumenix::setAllocationFailureHook(failThisAllocation);
    lumenix::setPathHook(confine);
    return true;
}();

} // namespace

extern "C" long lumenixFuzzAllocationCount() { return g_allocations; }
extern "C" void lumenixFuzzFailAllocation(long call) { g_failAt = call; }
