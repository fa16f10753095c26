// The files a command reads: the shared rule of the configuration module
// (regular files only, a size limit per kind, no blocking read) applied to
// the operands, "-" for standard input, and names made safe to print.
#ifndef LUMENIX_INPUT_H
#define LUMENIX_INPUT_H

#include <string>
#include <string_view>

#include "../config/xcfg_file.h"

namespace lumenix {

// The path through which the configuration module and the host read the
// operand: the operand itself, or for "-" the path of standard input once
// its bytes (at most the kind's limit) have been taken into an unnamed
// regular file that standard input then stands for. Standard input can be
// taken once; a terminal is refused, since nothing would end the wait.
// False with *error saying why.
bool inputPath(std::string_view operand, xcfg::file::Kind kind, std::string *path,
               std::string *error);

// Whether path can be read as a file of kind; *error says why not
// ("a FIFO, not a regular file", "No such file or directory").
bool readableInput(const std::string &path, xcfg::file::Kind kind, std::string *error);

// The whole of a file of kind, under the shared rule; false with *error.
bool readInput(const std::string &path, xcfg::file::Kind kind, std::string *bytes,
               std::string *error);

// The path to read for the FILE operand of a description (a board or a
// monitor), standard input for "-"; a relative name that is not there is
// looked for as the configuration looks for it, under directory (boards
// or monitors) of the server home. Empty, with the reason printed as
// "lumenix: COMMAND: FILE: reason", when it cannot be read.
std::string descriptionInput(const char *command, std::string_view operand, const char *directory);

// Text with its control bytes and DEL written as \n, \t or
// \xNN, so that a file name cannot move the cursor or rewrite a line of
// the terminal it is printed on.
std::string printable(std::string_view text);

} // namespace lumenix

#endif
