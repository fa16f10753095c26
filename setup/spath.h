// The two path values of the main menu and their editor: the font path (the
// host's defaultFontPath, one comma-separated string) and the colour
// database (the host's rgbPath).
#ifndef LUMENIX_SETUP_SPATH_H
#define LUMENIX_SETUP_SPATH_H

// The longest font path the page edits.
enum { FONT_PATH_MAX = 8191 };

// The longest colour database path the page edits.
enum { RGB_PATH_MAX = 2047 };

// Sets main-menu value 12 to defaultFontPath (nothing while it is unset).
void squeryfont();

// The font path editor: Enter makes the edited text defaultFontPath.
void sselectfont();

// Sets main-menu value 11 to rgbPath (nothing while it is unset).
void squeryrgb();

// The colour database editor: Enter makes the edited text rgbPath.
void sselectrgb();

#endif
