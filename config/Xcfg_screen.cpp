// [SCREEN] sections (being written): until then the screens are left unread.
#include "Xcfg_internal.h"

int xcfgReadScreens(VESAContext *)
{
    return 1;
}
