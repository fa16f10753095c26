// The path values of the main menu and their one editor: each path is a
// host string the page shows, edits under its own check and replaces.
#include "setup/spath.h"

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

// One path of the main menu: where the menu shows it, how the editor is
// titled and helped, how long it may grow, the host string it is, and why
// an edited value cannot be kept.
struct PathValue {
    int item;
    const char *menu;
    const char *help;
    int max;
    char **value;
    std::string (*refusal)(std::string_view);
};

const PathValue kFontPath{CFG_FONT, "FONT_MENU", "FONT_HELP", FONT_PATH_MAX, &defaultFontPath, fontPathRefusal};
const PathValue kRgbPath{CFG_RGB, "RGB_MENU", "RGB_HELP", RGB_PATH_MAX, &rgbPath, ssavelistwhynot};

void query(const PathValue &p) { cfg_items[p.item] = *p.value; }

void edit(const PathValue &p)
{
    std::string path;
    if (seditvalue(p.menu, p.help, p.max, *p.value, p.refusal, path))
        sreplace(p.value, path);
    query(p);
}

} // namespace

void squeryfont() { query(kFontPath); }

void sselectfont() { edit(kFontPath); }

void squeryrgb() { query(kRgbPath); }

void sselectrgb() { edit(kRgbPath); }
