// The font path value of the main menu and its editor.
#include "setup/sfont.h"

#include <string>

#include "host/host.h"
#include "setup/setup.h"
#include "setup/setup_edit.h"
#include "setup/setup_keep.h"
#include "setup/ssave.h"

void squeryfont() { cfg_items[CFG_FONT] = defaultFontPath; }

void sselectfont()
{
    std::string path;
    if (seditvalue("FONT_MENU", "FONT_HELP", FONT_PATH_MAX, defaultFontPath, ssavefontwhynot, path))
        sreplace(&defaultFontPath, path);
    squeryfont();
}
