// The host's command line as parsed: options before and after the command,
// values and the words after "--" that are never options, and the errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lumenix/command_line.h"

namespace {

// Splits at whitespace only and knows no quotes, so a case cannot hold an empty word or one with a
// space in it. The leading "lumenix" fills the place of argv[0]: the empty line still gives one
// word.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out{"lumenix"};
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// One command line and what parsing it must give. When error is set, only line and error are
// looked at, and the other fields are mere fillers.
struct Case {
    const char *line;
    const char *command;                // null: none
    std::vector<std::string> operands;
    // Otherwise the index in operands of the first word that came after "--". The command is not
    // an operand: "vdif dump -- --home" gives 1, as dump comes before, while "-- check -x" gives
    // 0.
    int afterDashDash;                  // -1: no "--"
    lumenix::Options options;
    bool help;
    const char *error;                  // null: accepted
};

lumenix::Options withConfig(const char *config)
{
    lumenix::Options o;
    o.config = config;
    return o;
}

TEST(CommandLine, Cases)
{
    // Fields not set here keep their defaults and are compared too, so an option that spills into
    // another field fails the case.
    lumenix::Options homeAndOs;
    homeAndOs.home = "H";
    homeAndOs.os = "SCO";
    lumenix::Options flags;
    flags.debug = flags.clockPerByte = flags.horTotalPerByte = true;
    lumenix::Options display;
    display.display = ":3";

    const Case cases[] = {
        {"--config F check", "check", {}, -1, withConfig("F"), false, nullptr},
        {"check --config F", "check", {}, -1, withConfig("F"), false, nullptr},
        {"check --config=F", "check", {}, -1, withConfig("F"), false, nullptr},
        {"--home H vdif dump --os SCO x.vda", "vdif", {"dump", "x.vda"}, -1, homeAndOs, false, nullptr},
        {"check --debug --clock-per-byte --hortotal-per-byte", "check", {}, -1, flags, false, nullptr},
        {"idle --display :3", "idle", {}, -1, display, false, nullptr},
        // An option's value is taken as it is, whatever it looks like.
        {"--config --help check", "check", {}, -1, withConfig("--help"), false, nullptr},
        {"check --config=--os", "check", {}, -1, withConfig("--os"), false, nullptr},
        // Nothing after "--" is an option.
        {"vdif dump -- --home", "vdif", {"dump", "--home"}, 1, {}, false, nullptr},
        {"xserver -- sh -c x --help --config F", "xserver", {"sh", "-c", "x", "--help", "--config", "F"},
         0, {}, false, nullptr},
        {"-- check -x", "check", {"-x"}, 0, {}, false, nullptr},
        {"xserver -- sh -- x", "xserver", {"sh", "--", "x"}, 0, {}, false, nullptr},
        {"board -", "board", {"-"}, -1, {}, false, nullptr},
        // Help, before or after the command.
        {"--help", nullptr, {}, -1, {}, true, nullptr},
        {"check --help", "check", {}, -1, {}, true, nullptr},
        {"-h idle", "idle", {}, -1, {}, true, nullptr},
        {"", nullptr, {}, -1, {}, false, nullptr},
        // Mistakes.
        {"check --frobnicate", "check", {}, -1, {}, false, "unknown option --frobnicate"},
        {"-x check", "check", {}, -1, {}, false, "unknown option -x"},
        {"check --log", "check", {}, -1, {}, false, "option --log needs a value"},
        {"check --debug=yes", "check", {}, -1, {}, false, "option --debug takes no value"},
        {"--homes H check", "check", {}, -1, {}, false, "unknown option --homes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The argument array points into these strings, so they must stay alive and unchanged
        // until the last check on the parsed line.
        std::vector<std::string> text = words(c.line);
        std::vector<char *> argv;
        for (std::string &w : text)
            argv.push_back(w.data());
        lumenix::CommandLine line = lumenix::parseCommandLine(static_cast<int>(argv.size()), argv.data());
        // A part of the message is enough, so its wording around that part may change. Nothing
        // else is checked for a rejected line.
        if (c.error) {
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
            continue;
        }
        EXPECT_EQ(line.error, "");
        // EXPECT_STREQ accepts null pointers: two nulls are equal, but null and "" differ, so a
        // missing command is told from an empty one.
        EXPECT_STREQ(line.command, c.command);
        std::vector<std::string> operands(line.operands.begin(), line.operands.end());
        EXPECT_EQ(operands, c.operands);
        EXPECT_EQ(line.dashDash, c.afterDashDash >= 0);
        // Without "--" the index is left unchecked; the cast would turn -1 into a huge value.
        if (c.afterDashDash >= 0) {
            EXPECT_EQ(line.afterDashDash, static_cast<size_t>(c.afterDashDash));
        }
        EXPECT_EQ(line.help, c.help);
        // Compared for each accepted line: in "xserver -- sh -c x --help --config F" the config
        // must stay at its default.
        const lumenix::Options &o = line.options;
        EXPECT_EQ(o.home, c.options.home);
        EXPECT_EQ(o.config, c.options.config);
        EXPECT_EQ(o.log, c.options.log);
        EXPECT_EQ(o.os, c.options.os);
        EXPECT_EQ(o.display, c.options.display);
        EXPECT_EQ(o.debug, c.options.debug);
        EXPECT_EQ(o.clockPerByte, c.options.clockPerByte);
        EXPECT_EQ(o.horTotalPerByte, c.options.horTotalPerByte);
    }
}

} // namespace
