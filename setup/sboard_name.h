// The display names of board and monitor descriptions and the rules of the
// index files that record them. Header-only, so that the setup tool's
// catalogs and the host's index writer name every description alike.
#ifndef LUMENIX_SETUP_SBOARD_NAME_H
#define LUMENIX_SETUP_SBOARD_NAME_H

#include <stdint.h>

#include <string>
#include <string_view>

#include "config/xcfg_ascii.h"

namespace sname {

// The word for each video memory size in KiB; other sizes have none.
struct MemoryWord {
    int32_t kib;
    const char *word;
};
inline constexpr MemoryWord kMemoryWords[] = {
    {256, "256k"}, {512, "512k"},   {1024, "1MB"}, {2048, "2MB"}, {3072, "3MB"},
    {4096, "4MB"}, {4608, "4.5MB"}, {6144, "6MB"}, {8192, "8MB"},
};

// The word for kib, empty for a size without one.
inline const char *memoryWord(int32_t kib)
{
    for (const MemoryWord &m : kMemoryWords)
        if (m.kib == kib)
            return m.word;
    return "";
}

inline bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// text with every control byte a blank: a TAB or line end in a name would
// split its index line.
inline std::string blankControls(std::string text)
{
    for (char &c : text)
        if (isControl(static_cast<unsigned char>(c)))
            c = ' ';
    return text;
}

// A board's display name: vendor, blank, board and, for a video memory
// with a word, a comma, a blank and the word ("IBM VGA, 256k"; "Acme
// Board" for 1536 KiB).
inline std::string boardName(const char *vendor, const char *board, int32_t videoMemoryKib)
{
    std::string name = vendor ? vendor : "";
    name += ' ';
    name += board ? board : "";
    if (const char *word = memoryWord(videoMemoryKib); *word) {
        name += ", ";
        name += word;
    }
    return blankControls(std::move(name));
}

// A monitor's display name: manufacturer, blank, model number.
inline std::string monitorName(const char *manufacturer, const char *modelNumber)
{
    std::string name = manufacturer ? manufacturer : "";
    name += ' ';
    name += modelNumber ? modelNumber : "";
    return blankControls(std::move(name));
}

// The characters the index reader takes at once; a longer line is read as
// several.
inline constexpr size_t kIndexLineMax = 1022;

// Whether the index line of this path and name ("%s\t%s\n") reads back as
// exactly this entry: the path ends at the first blank or TAB and the name
// starts after the blanks that follow it, on one line the reader takes
// whole.
inline bool indexable(std::string_view path, std::string_view name)
{
    if (path.empty() || name.empty() || isBlank(name.front()))
        return false;
    if (path.size() + 1 + name.size() + 1 > kIndexLineMax)
        return false;
    for (char c : path)
        if (c == ' ' || isControl(static_cast<unsigned char>(c)))
            return false;
    for (char c : name)
        if (isControl(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Whether a file of a vendor directory is a board description: a name
// longer than four characters ending in ".xqa", case and all.
inline bool isBoardFile(std::string_view file)
{
    return file.size() > 4 && file.ends_with(".xqa");
}

// Whether it is a monitor description: longer than four characters and
// ending in ".vda" or ".vdb" in any case.
inline bool isMonitorFile(std::string_view file)
{
    if (file.size() <= 4)
        return false;
    const std::string_view suffix = file.substr(file.size() - 4);
    return xcfg::ascii::sameFolded(suffix, ".vda") || xcfg::ascii::sameFolded(suffix, ".vdb");
}

} // namespace sname

#endif
