// The font path value of the main menu and its editor.
#include "setup/sfont.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "host/host.h"
#include "setup/setup.h"
#include "setup/setup_edit.h"
#include "setup/setup_keep.h"
#include "setup/ssave.h"

namespace {

// Why the font path cannot be kept: an element the writer cannot write, or
// one the configuration reader would leave out at the next start (a
// directory without a readable fonts.dir; font servers, "tcp/...", are
// taken as they are). Empty when every element is fine.
std::string fontPathRefusal(std::string_view path)
{
    std::string why = ssavefontwhynot(path);
    if (!why.empty())
        return why;
    for (std::string_view piece : ssavefontpieces(path)) {
        if (piece.starts_with("tcp/"))
            continue;
        const std::string element(piece);
        char directory[1024];
        if (!ddxExpandPath(element.c_str(), directory, sizeof directory - sizeof "/fonts.dir"))
            return "the server cannot find the element \"" + element + "\": its name cannot be expanded";
        std::string index = directory;
        if (index.empty() || index.back() != '/')
            index += '/';
        index += "fonts.dir";
        if (access(index.c_str(), R_OK) != 0)
            return "the server would skip the element \"" + element + "\": it has no readable fonts.dir";
    }
    return {};
}

} // namespace

void squeryfont() { cfg_items[CFG_FONT] = defaultFontPath; }

void sselectfont()
{
    std::string path;
    if (seditvalue("FONT_MENU", "FONT_HELP", FONT_PATH_MAX, defaultFontPath, fontPathRefusal, path))
        sreplace(&defaultFontPath, path);
    squeryfont();
}
