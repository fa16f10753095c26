// The board and monitor catalogs: every installed description by its
// display name, and the current choice of each.
#ifndef LUMENIX_SETUP_SBOARD_H
#define LUMENIX_SETUP_SBOARD_H

// One installed description. Both strings are owned copies; info is the
// loaded description (an XQABoard for boards, a VDIF image for monitors) or
// null while it has not been loaded, and is never freed once loaded.
struct CatalogEntry {
    char *name; // display name
    char *path; // relative to the description directory: "vendor/file"
    void *info;
};

// The current board and monitor choice; all three fields empty (null)
// until an entry is matched or chosen.
extern CatalogEntry cboard;
extern CatalogEntry cmonitor;

#endif
