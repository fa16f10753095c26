// The keyboard layout list and the Keyboard Layout value of the main menu.
#include "setup/slayout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "setup/setup.h"
#include "setup/setup_keep.h"
#include "setup/ssave.h"
#include "setup/stool.h"

LayoutEntry clayout;

namespace {

// The layouts read from the list file, with their count.
LayoutEntry slayouts[LAYOUTS_MAX];
int nlayouts;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One line of the list: a file name, blanks, and a description running to
// the line's end; both must be there. Leading blanks are skipped.
bool parseLine(const char *line, std::string &file, std::string &description)
{
    const char *p = line;
    while (*p && isBlank(*p))
        ++p;
    const char *word = p;
    while (*p && !isBlank(*p))
        ++p;
    file.assign(word, p);
    while (*p && isBlank(*p))
        ++p;
    const char *end = std::strchr(p, '\n');
    if (!end)
        end = p + std::strlen(p);
    // A list written with CR LF line ends keeps no CR in its descriptions.
    if (end > p && end[-1] == '\r')
        --end;
    description.assign(p, end);
    return !file.empty() && !description.empty();
}

void releaseLayouts()
{
    for (int i = 0; i < nlayouts; ++i) {
        std::free(slayouts[i].description);
        std::free(slayouts[i].file);
        slayouts[i] = {};
    }
    nlayouts = 0;
    clayout = {};
}

} // namespace

int slayoutcmp(const LayoutEntry *a, const LayoutEntry *b)
{
    return std::strcmp(a->description, b->description);
}

std::span<const LayoutEntry> slayoutlist() { return {slayouts, static_cast<size_t>(nlayouts)}; }

void squerylayout()
{
    releaseLayouts();
    cfg_items[CFG_LAYOUT] = nullptr;
    if (!ddxServerHome)
        return;
    const std::string path = std::string(ddxServerHome) + "/etc/Xkeyboards";
    std::FILE *list = std::fopen(path.c_str(), "r");
    if (!list)
        return;
    char line[LAYOUT_LINE_MAX + 1];
    std::string file, description;
    while (nlayouts < LAYOUTS_MAX && std::fgets(line, sizeof line, list)) {
        // A file name the configuration file could not hold is not offered.
        if (line[0] == '#' || !parseLine(line, file, description) || !ssavereadable(file))
            continue;
        char *f = scopy(file);
        char *d = scopy(description);
        if (!f || !d) {
            std::free(f);
            std::free(d);
            break;
        }
        slayouts[nlayouts++] = {d, f};
    }
    std::fclose(list);

    std::stable_sort(slayouts, slayouts + nlayouts, [](const LayoutEntry &a, const LayoutEntry &b) {
        return slayoutcmp(&a, &b) < 0;
    });
    const char *layout = ddxInfo.keyboard.layout;
    for (int i = 0; layout && i < nlayouts; ++i)
        if (std::strcmp(slayouts[i].file, layout) == 0)
            clayout = slayouts[i];
    cfg_items[CFG_LAYOUT] = clayout.description;
}

void sselectlayout()
{
    std::vector<const char *> descriptions;
    int entry = 0;
    for (int i = 0; i < nlayouts; ++i) {
        descriptions.push_back(slayouts[i].description);
        if (ddxInfo.keyboard.layout && std::strcmp(slayouts[i].file, ddxInfo.keyboard.layout) == 0)
            entry = i;
    }
    if (tscrollbox("LAYOUT_HELP", 19, 8, 24, 10, nlayouts, descriptions.data(), &entry) != kKeyEnter ||
        entry < 0 || entry >= nlayouts)
        return;
    // The keyboard gets a copy: the host releases its layout, and the table
    // keeps its own.
    if (!sreplace(&ddxInfo.keyboard.layout, slayouts[entry].file))
        return;
    clayout = slayouts[entry];
    cfg_items[CFG_LAYOUT] = clayout.description;
}
