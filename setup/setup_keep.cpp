// Replaced configuration values, kept for the whole run.
#include "setup/setup_keep.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::vector<void *> &kept()
{
    static auto *blocks = new std::vector<void *>();
    return *blocks;
}

} // namespace

void skeep(void *block)
{
    if (!block)
        return;
    try {
        kept().push_back(block);
    } catch (const std::bad_alloc &) {
        // Without room to note it the block is simply left behind.
    }
}

char *scopy(std::string_view text)
{
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

bool sreplace(char **slot, std::string_view text)
{
    char *copy = scopy(text);
    if (!copy)
        return false;
    skeep(*slot);
    *slot = copy;
    return true;
}
