/*
 * Turns argv into a CommandLine and prints the help, both driven by one table, kOptions.
 * parseCommandLine goes through the words once, looks options up with findOption and stores what
 * they set through the member pointers of the row found. It prints nothing: the first error is
 * left as text in the result. The usage printers take the commands from their caller and lay out
 * entries with printEntry, so commands and options share the same columns.
 */
#include "command_line.h"

#include <cstring>

namespace lumenix {
namespace {

struct OptionSpec {
    const char *name;            // "--home"
    const char *value;           // the value's name in the help; null: the option is a flag
    // A pointer to member, so the constant table can serve whichever Options object is being
    // filled.
    std::string Options::*text;  // where a value goes
    bool Options::*flag;         // the flag it sets
    // Matched word by word in concerns(). It only selects what the help shows; the parser accepts
    // an option with whatever command is given.
    const char *commands;        // the commands it concerns, blank-separated; null: all
    const char *help;
};

constexpr const char *kHelpOption = "--help";
constexpr const char *kVersionOption = "--version";

// A row with a value name must have its text member set, since the parser writes through it
// unchecked. A row with neither value nor flag is taken for --version if it has that name, and for
// --help otherwise.
constexpr OptionSpec kOptions[] = {
    {"--home", "DIR", &Options::home, nullptr, nullptr,
     "server home (default: the bundled share/ next to the executable)"},
    {"--config", "FILE", &Options::config, nullptr, nullptr,
     "configuration file (default: etc/Qorvel.ini under the server home)"},
    {"--log", "FILE", &Options::log, nullptr, nullptr,
     "write the server log to FILE instead of standard error"},
    {"--os", "NAME", &Options::os, nullptr, nullptr,
     "operating system name the modules see (default: from the running system)"},
    {"--debug", nullptr, nullptr, &Options::debug, "check", "log every computed mode timing"},
    {"--lenient", nullptr, nullptr, &Options::lenient, "check",
     "unknown sections and keys are warnings, not problems"},
    {"--json", nullptr, nullptr, &Options::json, "check", "print the result as one JSON document"},
    {"--clock-per-byte", nullptr, nullptr, &Options::clockPerByte, "check",
     "the board clocks out each byte of a pixel"},
    {"--hortotal-per-byte", nullptr, nullptr, &Options::horTotalPerByte, "check",
     "the board counts the horizontal total in bytes"},
    {"--display", ":N", &Options::display, nullptr, "idle", "X display to talk to"},
    {"--output", "FILE", &Options::output, nullptr, "vdif xorg-conf",
     "write to FILE (also -o FILE), not to standard output"},
    {"--manufacturer", "NAME", &Options::manufacturer, nullptr, "vdif",
     "from-edid: the MANUFACTURER to write (default: the PNP id's name in pnp.ids)"},
    {"--model", "NAME", &Options::model, nullptr, "vdif",
     "from-edid: the MODELNUMBER to write (default: the EDID's product name)"},
    {"--pnp-ids", "FILE", &Options::pnpIds, nullptr, "vdif detect setup",
     "the list of PNP ids makers are named from (default: /usr/share/hwdata/pnp.ids)"},
    {"--sysfs", "DIR", &Options::sysfs, nullptr, "detect setup",
     "the sysfs tree the hardware is found in (default: $LUMENIX_SYSFS, else /sys)"},
    {"--write", "FILE", &Options::write, nullptr, "detect",
     "write a first configuration for the hardware found to FILE"},
    {"--monochrome", nullptr, nullptr, &Options::monochrome, "setup",
     "draw in reverse video and bold only, even where the terminal has colour"},
    {"--driver", "NAME", &Options::driver, nullptr, "xorg-conf",
     "X.Org video driver to write (default: dummy; KMS: modesetting)"},
    {kHelpOption, nullptr, nullptr, nullptr, nullptr,
     "show this help; after a command, that command's use"},
    {kVersionOption, nullptr, nullptr, nullptr, nullptr,
     "show the release, the build and the module interface version"},
};

// Names must match in full: "--out" does not find "--output". Returns null for an unknown name.
const OptionSpec *findOption(std::string_view name)
{
    // The short forms are mapped to the long names first, so they need no rows of their own.
    if (name == "-h")
        name = kHelpOption;
    else if (name == "-o")
        name = "--output";
    for (const OptionSpec &o : kOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

// "  NAME   description": the description wrapped at blanks so that no line
// is wider than kHelpWidth, its further lines under its first.
void printEntry(std::FILE *out, std::string_view name, std::string_view text)
{
    // The description starts after 2 + 28 + 1 = 31 columns, which leaves 80 - 31 = 49 for its
    // text. The extra column keeps a blank after a name of the full 28 characters.
    constexpr size_t kIndent = 2, kNameWidth = 28, kColumn = kIndent + kNameWidth + 1;
    constexpr size_t kWidth = static_cast<size_t>(kHelpWidth) - kColumn;
    std::string line(kIndent, ' ');
    line += name;
    if (line.size() + 1 > kColumn) {
        // A name too long for its column has the description below it.
        std::fprintf(out, "%s\n", line.c_str());
        line.clear();
    }
    // Pads the name out to the column, or makes a line of 31 blanks when the name has just been
    // printed on its own.
    line.resize(kColumn, ' ');
    bool first = true;
    while (!text.empty()) {
        size_t cut = text.size();
        if (cut > kWidth) {
            // The search starts at index 49, one past the last character that fits, so a blank
            // right there allows a full line of 49. With no blank to break at, or only one at the
            // very start, the text is cut at 49 characters.
            cut = text.rfind(' ', kWidth);
            if (cut == std::string_view::npos || cut == 0)
                cut = kWidth;
        }
        if (!first)
            line.assign(kColumn, ' ');
        line += text.substr(0, cut);
        std::fprintf(out, "%s\n", line.c_str());
        first = false;
        text.remove_prefix(cut);
        // The blanks at the break are dropped, or the next line would be indented further than the
        // first.
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    // An empty description never enters the loop, so the name still has to be printed here.
    if (first)
        std::fprintf(out, "%s\n", line.c_str());
}

// Compares whole words of the list: for "vdif detect setup" and "detect", "vdif" fails, the list
// shrinks to "detect setup", and its first word matches.
bool concerns(const OptionSpec &o, std::string_view command)
{
    if (!o.commands)
        return true;
    std::string_view list = o.commands;
    while (!list.empty()) {
        size_t blank = list.find(' ');
        // Without a blank left, substr(0, npos) is the whole rest, which makes the last word
        // compare like the others.
        if (list.substr(0, blank) == command)
            return true;
        list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
    return false;
}

// A null command lists all options and adds to each restricted one its commands in brackets, such
// as "(check)". Otherwise only those that concern the command are shown.
void printOptions(std::FILE *out, const char *command)
{
    std::fprintf(out, "\noptions (before or after the command):\n");
    for (const OptionSpec &o : kOptions) {
        if (command && !concerns(o, command))
            continue;
        std::string shown = o.name;
        if (o.value)
            shown = shown + " " + o.value;
        std::string text = o.help;
        if (!command && o.commands)
            text = text + " (" + o.commands + ")";
        printEntry(out, shown, text);
    }
}

} // namespace

// The command and the operands point into argv, which must outlive the result; option values are
// copied into strings.
CommandLine parseCommandLine(int argc, char *const *argv)
{
    CommandLine line;
    // Parsing goes on after an error, so help and version can still be set in a refused line.
    auto refuse = [&](std::string message) {
        if (line.error.empty())
            line.error = std::move(message);
    };
    for (int i = 1; i < argc; ++i) {
        char *word = argv[i];
        std::string_view w = word;
        // The size test comes before w[0] and also sends an empty word and a lone "-" to the
        // operands.
        if (line.dashDash || w.size() < 2 || w[0] != '-') {
            if (!line.command)
                line.command = word;
            else
                line.operands.push_back(word);
            continue;
        }
        if (w == "--") {
            line.dashDash = true;
            // For "vdif a -- b" this is 1: "a" is operand 0, and "b", which came after the "--",
            // is operand 1.
            line.afterDashDash = line.operands.size();
            continue;
        }
        // Only the first "=" splits the word, so "--log=a=b" gives the value "a=b".
        size_t equals = w.find('=');
        std::string_view name = w.substr(0, equals);
        // Short options are looked up as whole words: "-o FILE" works, while "-o=FILE" is an
        // unknown option.
        const OptionSpec *o = w.starts_with("--") ? findOption(name) : findOption(w);
        if (!o) {
            refuse("unknown option " + std::string(w) + " (see lumenix --help)");
            continue;
        }
        if (!o->value) {
            if (equals != std::string_view::npos && w.starts_with("--"))
                refuse("option " + std::string(name) + " takes no value");
            else if (o->flag)
                line.options.*(o->flag) = true;
            else if (std::string_view(o->name) == kVersionOption)
                line.version = true;
            else
                line.help = true;
            continue;
        }
        if (equals != std::string_view::npos) {
            // "--home=" is accepted and stores an empty string.
            line.options.*(o->text) = w.substr(equals + 1);
        } else if (i + 1 < argc) {
            // Stepping i past the value keeps the loop from reading it as a word of its own, so
            // even a "--" here is a value and does not end the options.
            line.options.*(o->text) = argv[++i];
        } else {
            refuse("option " + std::string(w) + " needs a value");
        }
    }
    return line;
}

void printUsage(std::FILE *out, std::span<const Command> commands)
{
    std::fprintf(out, "usage: lumenix [options] command [arguments] [options]\n\ncommands:\n");
    for (const Command &c : commands)
        printEntry(out, c.usage, c.summary);
    printOptions(out, nullptr);
    std::fprintf(out, "\nEvery word after \"--\" is an operand, never an option; so is the\n"
                      "value of an option. A FILE of \"-\" is standard input.\n"
                      "\nexit status: 0 fine, 1 problems found or a command failed, 2 usage\n");
}

// The forms of a command come first, one per line, then their summaries. An unknown name returns
// false before anything is printed.
bool printCommandUsage(std::FILE *out, std::span<const Command> commands, std::string_view name)
{
    const char *first = "usage:";
    const char *command = nullptr;
    for (const Command &c : commands) {
        if (name != c.name)
            continue;
        std::fprintf(out, "%-6s lumenix [options] %s\n", first, c.usage);
        // Later forms get an empty label, padded to the same six columns so they line up under the
        // first.
        first = "";
        command = c.name;
    }
    if (!command)
        return false;
    std::fprintf(out, "\n");
    for (const Command &c : commands)
        if (name == c.name)
            printEntry(out, c.usage, c.summary);
    printOptions(out, command);
    return true;
}

} // namespace lumenix
