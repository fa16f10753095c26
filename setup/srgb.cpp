// The colour database value of the main menu and its editor.
#include "setup/srgb.h"

#include <string>

#include "host/host.h"
#include "setup/setup.h"
#include "setup/setup_edit.h"
#include "setup/setup_keep.h"
#include "setup/ssave.h"

void squeryrgb() { cfg_items[CFG_RGB] = rgbPath; }

void sselectrgb()
{
    std::string path;
    if (seditvalue("RGB_MENU", "RGB_HELP", RGB_PATH_MAX, rgbPath, ssavelistwhynot, path))
        sreplace(&rgbPath, path);
    squeryrgb();
}
