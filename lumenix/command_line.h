// The host's command line. Options may stand before and after the command;
// one table gives both their parsing and their help.
#ifndef LUMENIX_COMMAND_LINE_H
#define LUMENIX_COMMAND_LINE_H

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace lumenix {

struct CommandLine {
    Options options;
    bool help = false;             // --help or -h
    bool version = false;          // --version
    const char *command = nullptr; // the first word that is no option; null: none
    std::vector<char *> operands;  // the words after it that are no options
    bool dashDash = false;         // a "--" ended the options
    size_t afterDashDash = 0;      // operands from here on came after it
    std::string error;             // set: the line is refused for this reason

    Args args() const { return Args{operands, dashDash, afterDashDash}; }
};

// Reads argv[1] to argv[argc - 1]. A word beginning with "-" is an option
// wherever it stands, before or after the command, up to a "--"; every word
// after the "--" is an operand, as is the value of an option that takes one
// (the next word, or what follows "=" in --name=value), whatever it looks
// like. A lone "-" is an operand. The first error found is kept.
CommandLine parseCommandLine(int argc, char *const *argv);

// The widest a line of help may be: an 80-column terminal.
constexpr int kHelpWidth = 80;

// Every command and every option, each description wrapped within
// kHelpWidth columns.
void printUsage(std::FILE *out, std::span<const Command> commands);

// The use of the commands named name (a name may have several forms) and
// the options that concern them. Returns false when no command has that name.
bool printCommandUsage(std::FILE *out, std::span<const Command> commands, std::string_view name);

} // namespace lumenix

#endif
