// The font path (the host's defaultFontPath, one comma-separated string).
#ifndef LUMENIX_SETUP_SFONT_H
#define LUMENIX_SETUP_SFONT_H

// The longest font path the page edits.
enum { FONT_PATH_MAX = 8191 };

// Sets main-menu value 12 to defaultFontPath (nothing while it is unset).
void squeryfont();

// The font path editor: Enter makes the edited text defaultFontPath.
void sselectfont();

#endif
