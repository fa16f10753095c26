// What the drawing and the widgets of stool share beyond stool.h.
#ifndef LUMENIX_SETUP_STOOL_TEXT_H
#define LUMENIX_SETUP_STOOL_TEXT_H

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace stool {

// Draws marked-up text from (x, y), the row advancing at each newline back
// to column x; cells at or right of column right and rows at or below
// bottom are not drawn (both are also cut to the screen).
void drawMarkup(int attr, int x, int y, std::string_view text, int right, int bottom);

// The cells a text takes: its characters less the markup pairs (a tab
// counts as one).
int visibleWidth(std::string_view text);

// printf into a string of at most limit characters.
std::string vformat(const char *format, va_list args, size_t limit) __attribute__((format(printf, 1, 0)));

std::string format(const char *format, size_t limit, ...) __attribute__((format(printf, 1, 3)));

// The message's text, at most limit characters; false when missing. The
// popups take the module's own text of a message the catalog lacks
// (tmessagetext); page texts drawn by tputm come from the catalog alone.
bool messageCopy(const char *name, size_t limit, std::string &out, bool builtin = true);

} // namespace stool

#endif
