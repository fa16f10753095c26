// Editing a configuration value that the writer has to write back between
// double quotes: what it can write so that the reader gives it back, and
// the edit popup that accepts nothing else.
#ifndef LUMENIX_SETUP_SSAVE_EDIT_H
#define LUMENIX_SETUP_SSAVE_EDIT_H

#include <string>
#include <string_view>

// Whether the reader gives text back unchanged from between two double
// quotes: it must not begin with "[" (a section header), end in a
// backslash, or hold a double quote without a backslash before it.
bool ssavequotable(std::string_view text);

// The same for a font path, which the writer cuts at its commas and quotes
// piece by piece: every piece must pass.
bool ssavefontpath(std::string_view path);

// Runs the edit popup (message, help topic, at most max characters typed)
// on a copy of current until the user cancels or accepts a text that check
// passes. A refused text brings up the "EDIT_ERROR" popup, and the editor
// opens again on it. True with the accepted text in out; false on Escape
// or when the popup's message is missing.
bool ssaveedit(const char *message, const char *topic, int max, const char *current,
               bool (*check)(std::string_view), std::string &out);

#endif
