// The configuration writer: the configuration held in memory (host globals,
// ddxInfo, the current board and monitor choice) as a configuration file
// that the reader reads back as the same configuration.
#ifndef LUMENIX_SETUP_SSAVE_H
#define LUMENIX_SETUP_SSAVE_H

#include <string>
#include <string_view>
#include <vector>

// Writes the configuration to path (already expanded). 1 when the file was
// written; 0 when it was not, and then the file at path is as it was.
// Changes nothing in memory and draws nothing.
int ssave(const char *path);

// The text ssave writes, into *text. False, with *text unspecified, when a
// string to be written could not be read back (see ssavereadable).
bool ssavetext(std::string *text);

// Whether the reader gives text back unchanged from between two double
// quotes: it must not begin with "[" (a section header), end in a
// backslash, or hold a double quote without a backslash before it.
bool ssavereadable(std::string_view text);

// Whether the reader gives text back as an element of a list (the font
// path's pieces, the colour database): readable, and not ";" alone, which
// ends a list quoted or not.
bool ssavelistreadable(std::string_view text);

// The pieces the writer makes of a font path, each quoted on its own: the
// path cut at every comma, pieces as they stand; a comma at the very end
// adds no piece, and an empty path is one empty piece.
std::vector<std::string_view> ssavefontpieces(std::string_view path);

// Whether every piece of a font path is readable (ssavelistreadable).
bool ssavefontreadable(std::string_view path);

// Remembers the host's connection buffer sizes as they stand before the
// configuration is read: a file without [CONNECTION] leaves them so, and
// the writer states only the sizes that differ from them. Until it is
// called the sizes the host had when the module was loaded count.
void ssavebaseline();

#endif
