// The editors of the device, colour database and font path pages.
#include "setup/ssave_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "setup/stool.h"

bool ssavequotable(std::string_view text)
{
    if (!text.empty() && (text.front() == '[' || text.back() == '\\'))
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '"' && (i == 0 || text[i - 1] != '\\'))
            return false;
    return true;
}

bool ssavefontpath(std::string_view path)
{
    // The pieces the writer makes: a comma at the very end adds none.
    for (;;) {
        const size_t comma = path.find(',');
        if (!ssavequotable(path.substr(0, comma)))
            return false;
        if (comma == std::string_view::npos || comma + 1 == path.size())
            return true;
        path.remove_prefix(comma + 1);
    }
}

bool ssaveedit(const char *message, const char *topic, int max, const char *current,
               bool (*check)(std::string_view), std::string &out)
{
    std::string text = current ? current : "";
    for (;;) {
        // Room for max characters and for the whole text, however long.
        std::vector<char> buffer(std::max(text.size(), static_cast<size_t>(std::max(max, 0))) + 1);
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        if (teditpopup("@B?@B=help @BENTER@B=accept @BESC@B=cancel", topic, message, max,
                       buffer.data()) != kKeyEnter)
            return false;
        text = buffer.data();
        if (!check || check(text)) {
            out = std::move(text);
            return true;
        }
        if (!tmessagepopup(1, "@BENTER@B=continue", kKeyEnter, "EDIT_ERROR"))
            tbeep();
    }
}
