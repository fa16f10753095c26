// What a save changes in the file it replaces: the old and the new text
// compared section by section and key by key, as the user is shown them
// before anything is written.
#ifndef LUMENIX_SETUP_SSAVE_CHANGES_H
#define LUMENIX_SETUP_SSAVE_CHANGES_H

#include <string>
#include <string_view>
#include <vector>

struct SaveChanges {
    std::vector<std::string> lines; // "[SCREEN] Depth: 8 -> 24", one change a line
    int comments = 0;               // comment lines of the old file the new one lacks
    std::vector<std::string> unmanaged; // keys of the old file the tool does not write
    bool configuration = true;      // the old text reads as a configuration file
    // Nothing differs and nothing would be lost.
    bool none() const { return lines.empty() && comments == 0 && unmanaged.empty(); }
};

// Compares the configuration text oldText with newText. Values are
// compared as the reader reads them (unquoted words in upper case, strings
// without their quotes); a key one side leaves out counts as the reader's
// default; the header's date is not compared.
SaveChanges ssavechanges(std::string_view oldText, std::string_view newText);

// The lines the change list shows for changes: each change, then what is
// not kept, each cut into lines of at most width characters.
std::vector<std::string> ssavechangelines(const SaveChanges &changes, int width);

// The text of the [SCREEN] sections of text from the one at index first (0
// is the first) to the last, each with its [RESOLUTIONS], comments and all,
// as it stands there; empty when text has no such section.
std::string ssavescreentail(std::string_view text, int first);

// The number of [SCREEN] sections of text.
int ssavescreencount(std::string_view text);

// The elements of the first list section called name ("[FONTPATH]") in
// text, as the reader reads them (strings without their quotes, unquoted
// words in upper case); empty when there is none.
std::vector<std::string> ssavelistof(std::string_view text, std::string_view name);

#endif
