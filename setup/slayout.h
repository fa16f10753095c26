// The keyboard layouts of <server home>/etc/Xkeyboards and the current one.
#ifndef LUMENIX_SETUP_SLAYOUT_H
#define LUMENIX_SETUP_SLAYOUT_H

#include <span>

// One layout: its description as the list shows it, and its file name as
// the configuration's Layout key holds it; both owned copies.
struct LayoutEntry {
    char *description;
    char *file;
};

enum {
    LAYOUTS_MAX = 128,       // the first entries of the file are kept, the rest ignored
    LAYOUT_LINE_MAX = 2047,  // a longer line is read on as a further line
};

// The layouts as the last squerylayout left them, sorted by description;
// valid until the next squerylayout.
std::span<const LayoutEntry> slayoutlist();
// The current layout: the two fields of one entry of the list (sharing its
// strings), both null until one is matched or chosen.
extern LayoutEntry clayout;

// Byte-wise order of two entries by description.
int slayoutcmp(const LayoutEntry *a, const LayoutEntry *b);

// Reads the layout list into the list (emptying it first), sorts it, takes
// the last entry whose file is the keyboard's layout as clayout and sets
// main-menu value 7 to its description; value 7 is unset when the file
// cannot be read or nothing matches. A line whose file name could not be
// written back into the configuration file is no layout.
void squerylayout();

// The keyboard layout page: the descriptions in a list over the main menu;
// Enter makes the entry clayout and a copy of its file name the keyboard's
// layout.
void sselectlayout();

#endif
