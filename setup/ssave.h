// The configuration writer: the configuration held in memory (host globals,
// ddxInfo, the current board and monitor choice) as a configuration file
// that the reader reads back as the same configuration.
#ifndef LUMENIX_SETUP_SSAVE_H
#define LUMENIX_SETUP_SSAVE_H

#include <string>
#include <string_view>
#include <vector>

#include "setup/ssave_file.h"

// Writes the configuration to path (already expanded). 1 when the file was
// written; 0 when it was not, and then the file at path is as it was.
// Changes nothing in memory and draws nothing.
int ssave(const char *path);

// ssave with what it did: the file written and its backup, or why nothing
// was written (ssave_file.h); outcome may be null.
bool ssavewrite(const char *path, SaveOutcome *outcome);

// The text ssave writes, into *text. False, with *text unspecified, when a
// string to be written could not be read back (see ssavereadable); then
// *failure (may be null) names the value and why.
bool ssavetext(std::string *text, std::string *failure = nullptr);

// Whether the reader gives text back unchanged from between two double
// quotes: it must not begin with "[" (a section header), end in a
// backslash, or hold a double quote without a backslash before it.
bool ssavereadable(std::string_view text);
// Why the reader would not give text back (ssavereadable), for the user;
// empty when it would.
std::string ssavewhynot(std::string_view text);
// The same for an element of a list (ssavelistreadable).
std::string ssavelistwhynot(std::string_view text);
// The same for a font path, piece by piece (ssavefontreadable).
std::string ssavefontwhynot(std::string_view path);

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

// Remembers what the configuration read from text gave, so that a save
// keeps what nobody changed: the font format, and the font path and colour
// database as the file wrote them (the reader expands them, and leaves out
// font directories it cannot use) while they stay as read. Only the first
// screens of ddxInfo are written from their records; the [SCREEN]
// sections of text from that one on (the one that failed to load, and
// those the reader did not reach) follow as they stand. Until it is called
// every value is written from the records.
void ssaveasread(std::string_view text, int screens);

// Remembers the host's connection buffer sizes as they stand before the
// configuration is read: a file without [CONNECTION] leaves them so, and
// the writer states only the sizes that differ from them. Until it is
// called the sizes the host had when the module was loaded count.
void ssavebaseline();

#endif
