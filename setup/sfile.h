// Reading a whole file in the setup tool, under the one bounded file rule
// the configuration module and the host follow.
#ifndef LUMENIX_SETUP_SFILE_H
#define LUMENIX_SETUP_SFILE_H

#include <string>

#include "config/xcfg_file.h"

// Appends the whole of the regular file at path to text when it is within
// the limit of its kind; false, with *status (when given) saying why, when
// it cannot be read. A FIFO or a device is never read, so this cannot block.
bool sreadfile(const char *path, std::string &text, xcfg::file::Kind kind,
               xcfg::file::Status *status = nullptr);

#endif
