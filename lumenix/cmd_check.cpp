// lumenix check: placeholder until the configuration summary is written.
#include <cstdio>

#include "commands.h"

namespace lumenix {

int cmdCheck(const Options &, Args)
{
    std::fprintf(stderr, "lumenix check: not built yet\n");
    return 1;
}

} // namespace lumenix
