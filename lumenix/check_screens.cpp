// lumenix check, screens part (being written): the screens are not read yet.
#include <cstdio>

#include "check.h"

namespace lumenix {

int checkScreens(const Options &, const ConfigApi &)
{
    std::printf("Screens: [SCREEN] sections are not read by this build yet.\n");
    return 0;
}

} // namespace lumenix
