// Values the tool replaces in the configuration records.
#ifndef LUMENIX_SETUP_SETUP_KEEP_H
#define LUMENIX_SETUP_SETUP_KEEP_H

#include <string_view>

// Keeps a block that the configuration no longer points to reachable for
// the rest of the run instead of releasing it: the configuration library
// made it with the host's allocator, which this module does not use, and
// the host may still refer to it.
void skeep(void *block);

// The tool's one string copy: text in a new NUL-terminated block of the
// standard allocator, null when memory runs out. A copy put into the
// configuration records is the host's from then on (host/records.h).
// Whatever cannot be copied stays as it was: the tool goes on with the
// value it had.
char *scopy(std::string_view text);

// Puts a copy of text (scopy) into *slot and keeps the old value (skeep).
// False, with *slot unchanged, when memory runs out.
bool sreplace(char **slot, std::string_view text);

#endif
