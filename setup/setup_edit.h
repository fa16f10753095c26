// Editing a configuration value that the writer has to write back between
// double quotes: the edit popup that accepts only what the writer can
// write so that the reader gives it back (ssave.h says what that is).
#ifndef LUMENIX_SETUP_SETUP_EDIT_H
#define LUMENIX_SETUP_SETUP_EDIT_H

#include <string>
#include <string_view>

// Runs the edit popup (message, help topic, at most max characters typed)
// on a copy of current until the user cancels or accepts a text that check
// passes (check gives why a text is refused, empty when it is not). A
// refused text brings up the "EDIT_ERROR" popup with that reason, and the
// editor opens again on it. True with the accepted text in out; false on
// Escape or when the popup's message is missing.
bool seditvalue(const char *message, const char *topic, int max, const char *current,
                std::string (*check)(std::string_view), std::string &out);

// text cut into lines of at most width characters at its blanks (a word
// longer than width stands on a line of its own), for a popup's argument.
std::string swrap(std::string_view text, size_t width);

#endif
