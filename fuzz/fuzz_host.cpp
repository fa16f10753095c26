// The fuzzing host: the reference host's services (lumenix/services.cpp,
// built with its path expansion and allocator renamed), with two changes.
//
// Configuration files under fuzz name absolute paths and "$NAME/..." paths at
// will; a path that expands to anywhere outside the scratch server home is
// moved below <home>/outside, so a run never opens the machine's own files or
// devices (a terminal or a pipe would block the run).
//
// The allocator counts its calls and can be told to fail one of them, so the
// harnesses can run an input again with memory running out at any point.
#include <cstring>
#include <string>

#include "../host/host.h"

extern "C" int lumenixHostExpandPath(const char *path, char *out, int size);
extern "C" void *lumenixHostXalloc(unsigned long size);
extern "C" void *lumenixHostXcalloc(unsigned long size);
extern "C" void *lumenixHostXrealloc(void *block, unsigned long size);

namespace {

long g_allocations; // calls of the allocator so far
long g_failAt = -1; // the call that fails, -1 for none

bool failNow() { return g_allocations++ == g_failAt; }

bool below(const std::string &path, const std::string &home)
{
    if (path.compare(0, home.size(), home) != 0)
        return false;
    if (path.size() > home.size() && path[home.size()] != '/')
        return false;
    return path.find("/..") == std::string::npos;
}

} // namespace

int ddxExpandPath(const char *path, char *out, int size)
{
    if (!lumenixHostExpandPath(path, out, size))
        return 0;
    const std::string home = ddxServerHome ? ddxServerHome : "";
    std::string expanded(out);
    if (home.empty() || below(expanded, home))
        return 1;
    for (char &c : expanded)
        if (c == '/')
            c = '_';
    std::string moved = home + "/outside/" + expanded;
    if (moved.size() + 1 > static_cast<size_t>(size))
        return 0;
    std::memcpy(out, moved.c_str(), moved.size() + 1);
    return 1;
}

void *Xalloc(unsigned long size) { return failNow() ? nullptr : lumenixHostXalloc(size); }
void *Xcalloc(unsigned long size) { return failNow() ? nullptr : lumenixHostXcalloc(size); }
void *Xrealloc(void *block, unsigned long size)
{
    return failNow() ? nullptr : lumenixHostXrealloc(block, size);
}

extern "C" long lumenixFuzzAllocationCount() { return g_allocations; }
extern "C" void lumenixFuzzFailAllocation(long call) { g_failAt = call; }
