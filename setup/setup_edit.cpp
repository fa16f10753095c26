// The editors of the device, colour database and font path pages.
#include "setup/setup_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "setup/stool.h"

// Greedy fill: column counts the characters on the current line, and the 1 is the blank before the
// next word. At width 5, "ab cd ef" gives "ab cd" (2+1+2 fits), then breaks before "ef" (5+1+2
// does not).
std::string swrap(std::string_view text, size_t width)
{
    std::string out;
    size_t column = 0;
    while (!text.empty()) {
        const size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        if (column > 0 && column + 1 + word.size() > width) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // Without the npos case, blank + 1 would wrap to 0, nothing would be removed after the
        // last word and the loop would not end.
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
    return out;
}

bool seditvalue(const char *message, const char *topic, int max, const char *current,
                std::string (*check)(std::string_view), std::string &out)
{
    std::string text = current ? current : "";
    for (;;) {
        // Room for max characters and for the whole text, however long.
        std::vector<char> buffer(std::max(text.size(), static_cast<size_t>(std::max(max, 0))) + 1);
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        // Any key but Enter leaves out untouched.
        if (teditpopup("@B?@B=help @BENTER@B=accept @BESC@B=cancel", topic, message, max,
                       buffer.data()) != kKeyEnter)
            return false;
        // Taken over before the check, so a refused text is what the next round edits.
        text = buffer.data();
        // A null check accepts every text.
        const std::string refusal = check ? check(text) : std::string();
        if (refusal.empty()) {
            out = std::move(text);
            return true;
        }
        const std::string shown = swrap(refusal, 72);
        if (!tmessagepopup(1, "@BENTER@B=continue", kKeyEnter, "EDIT_ERROR", shown.c_str()))
            tbeep();
    }
}
