// Replacing a file so that a failure at any point leaves the old one as it
// was, over a file the user may write only, with the old text kept.
#ifndef LUMENIX_SETUP_SSAVE_FILE_H
#define LUMENIX_SETUP_SSAVE_FILE_H

#include <string>
#include <string_view>

// What a save to a path will do, found out before anything is written.
struct SavePlan {
    std::string real;    // the file the path finally names, links followed
    bool exists = false; // it is there now
    bool inPlace = false; // it will be rewritten where it is (hard links, a closed directory)
    std::string backup;  // where its old text will be kept; empty: nowhere
    std::string refusal; // why it may not be saved there, for the user; empty: it may
};

// What a save did: the file written and the backup kept, or why not.
struct SaveOutcome {
    std::string written; // the file that now holds the text; empty: none
    std::string backup;  // where the old text is kept; empty: nowhere
    std::string reason;  // why nothing was written, for the user; empty when written
};

// Looks at path without changing anything: the file it names, whether the
// user may write it, and how it would be replaced.
SavePlan ssaveplan(const char *path);

// The name of the backup of the file at real: "NAME.bak" beside it.
std::string ssavebackupname(const std::string &real);

// Makes the file at path hold exactly contents. An existing file the user
// may not write (its permission bits, immutable, append-only, a read-only
// file system) is refused. Before an existing file is replaced its old text
// is put beside it as NAME.bak (same mode), by rename, never through a
// symbolic link; when that cannot be done nothing is written, except in a
// directory the user cannot write, where the file is rewritten in place
// without a backup. The new text goes into a new file beside the real file
// (a symbolic link at path stays), with the old one's extended attributes
// and access lists, permission bits 0644 whatever the file-creation mask,
// and, running as root, its owner and group; that file then takes the old
// one's name. A file with more than one hard link, or one that cannot be
// renamed over, is rewritten in place, and given back its old content when
// that fails. A write beyond the file-size limit fails like any other.
// True when the file holds contents; false when not, and then the file is
// byte for byte as it was. outcome (may be null) says what was done.
bool ssavefile(const char *path, std::string_view contents, SaveOutcome *outcome = nullptr);

#endif
