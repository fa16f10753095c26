// The colour database path (the host's rgbPath).
#ifndef LUMENIX_SETUP_SRGB_H
#define LUMENIX_SETUP_SRGB_H

// The longest colour database path the page edits.
enum { RGB_PATH_MAX = 2047 };

// Sets main-menu value 11 to rgbPath (nothing while it is unset).
void squeryrgb();

// The colour database editor: Enter makes the edited text rgbPath.
void sselectrgb();

#endif
