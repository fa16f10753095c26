// Replacing a file so that a failure at any point leaves the old one as it
// was.
#ifndef LUMENIX_SETUP_SSAVE_FILE_H
#define LUMENIX_SETUP_SSAVE_FILE_H

#include <string_view>

// Makes the file at path hold exactly contents, with permission bits 0644
// whatever the file-creation mask. The new text goes into a new file beside
// the real file (the one a symbolic link at path leads to; the link stays),
// which then replaces it; running as root, the new file keeps the old one's
// owner and group. Where no new file can be put there but the file itself
// is writable, it is rewritten in place, and given back its old content
// when that fails. True when the file holds contents; false when not, and
// then the file is byte for byte as it was.
bool ssavefile(const char *path, std::string_view contents);

#endif
