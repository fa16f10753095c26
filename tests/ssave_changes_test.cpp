// The change list of a save: what a new configuration text changes in the
// file it replaces, and the [SCREEN] text kept from a file read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/ssave_changes.h"

namespace {

// These tests hand ssavechanges an old and a new configuration text and check which settings, lost
// comments and unmanaged keys it reports, then check how ssavechangelines folds such a result to a
// width. The screen functions are tested apart, on a text of their own. Everything happens on
// strings in memory, without a file. Most cases edit a copy of kOld by searching for an exact
// piece of it, so its spelling and spacing matter: a piece not found makes the edit throw
// std::out_of_range.
constexpr const char *kOld = "//\n// Lumenix 1.2, Build 1302\n//\n// Qorvel.ini created at Mon Jan  6 10:00:00 1997\n//\n\n"
                             "[SETTINGS]\n    SnfFormat = ISC;\n    BackingStore = YES;\n\n"
                             "[SCREEN]\n    Board   = \"ibm/vga.xqa\";\n    Depth   = 8;\n\n"
                             "    [RESOLUTIONS]\n        1024x768;\n";

std::string withDate(const char *date)
{
    std::string text = kOld;
    // 24 is the length of the old date, counting both spaces before the 6, so the rest of the
    // header stays as it is.
    text.replace(text.find("Mon Jan  6 10:00:00 1997"), 24, date);
    return text;
}

TEST(SsaveChanges, EachChangeOnItsOwnLine)
{
    const struct Case {
        const char *name;
        std::string newText;
        std::vector<std::string> lines;
    } cases[] = {
        {"only the date differs", withDate("Thu Dec 31 20:00:00 2026"), {}},
        {"a value", [] {
             std::string t = kOld;
             t.replace(t.find("Depth   = 8"), 11, "Depth   = 24");
             return t;
         }(),
         {"[SCREEN] Depth: 8 -> 24"}},
        {"a list", [] {
             std::string t = kOld;
             // The line break and indent between the two modes must not show: the expected line
             // joins them with a comma and one space.
             t.replace(t.find("1024x768;"), 9, "1920x1080,\n        1280x1024;");
             return t;
         }(),
         {"[RESOLUTIONS]: 1024x768 -> 1920x1080, 1280x1024"}},
        {"a key left out at its default, and one left out that was not", [] {
             std::string t = kOld;
             t.erase(t.find("    BackingStore = YES;\n"), 24);
             return t + "";
         }(),
         {"[SETTINGS] BackingStore: YES -> (default)"}},
        {"a key added", [] {
             std::string t = kOld;
             // Inserted ahead of the blank line, the key still belongs to [SCREEN]. A key missing
             // from the old text reads (none), one missing from the new text (default).
             t.insert(t.find("\n    [RESOLUTIONS]"), "    EnergyStar = YES;\n");
             return t;
         }(),
         {"[SCREEN] EnergyStar: (none) -> YES"}},
        {"case of words is not a change", [] {
             std::string t = kOld;
             t.replace(t.find("SnfFormat = ISC"), 15, "snfformat = isc");
             return t;
         }(),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SaveChanges changes = ssavechanges(kOld, c.newText);
        EXPECT_EQ(changes.lines, c.lines);
        // Holds for the changed date too: a differing header line is not a lost comment.
        EXPECT_EQ(changes.comments, 0);
        EXPECT_TRUE(changes.unmanaged.empty());
        EXPECT_TRUE(changes.configuration);
    }
    EXPECT_TRUE(ssavechanges(kOld, withDate("Thu Dec 31 20:00:00 2026")).none());
}

TEST(SsaveChanges, WhatIsNotKeptIsCounted)
{
    // The repeated section is told apart by its number, as [SETTINGS 2].
    const std::string old = std::string(kOld) + "// my own note\n[SETTINGS]\n    Frobnicate = 3;\n"
                                                "[MYSECTION]\n    A = 1;\n    B = 2;\n";
    const SaveChanges changes = ssavechanges(old, kOld);
    EXPECT_EQ(changes.comments, 1);
    EXPECT_EQ(changes.unmanaged,
              (std::vector<std::string>{"[SETTINGS 2] Frobnicate", "[MYSECTION] A", "[MYSECTION] B"}));
    // Lost comments and keys count here, even with no setting changed.
    EXPECT_FALSE(changes.none());
    // The third line is cut at exactly 76 characters, inside a word.
    EXPECT_EQ(ssavechangelines(changes, 76),
              (std::vector<std::string>{
                  "No setting changes.", "Not kept: 1 comment line of the old file.",
                  "Not kept: 3 keys the tool does not manage: [SETTINGS 2] Frobnicate, [MYSECTI",
                  "    ON] A, [MYSECTION] B."}));
}

TEST(SsaveChanges, AFileThatIsNoConfiguration)
{
    EXPECT_FALSE(ssavechanges("just some notes\nof mine\n", kOld).configuration);
    // The explicit length, 8 + 1 + 6 = 15, keeps the zero byte and what follows; without it the
    // string would end at [SCREEN].
    EXPECT_FALSE(ssavechanges(std::string("[SCREEN]\0binary", 15), kOld).configuration);
    EXPECT_TRUE(ssavechanges(kOld, kOld).configuration);
}

TEST(SsaveChanges, LongLinesGoOnBelow)
{
    SaveChanges changes;
    changes.lines = {std::string(30, 'a')};
    // The indent counts towards the width: 12 + 8 + 8 + 2 makes the 30 letters.
    EXPECT_EQ(ssavechangelines(changes, 12),
              (std::vector<std::string>{"aaaaaaaaaaaa", "    aaaaaaaa", "    aaaaaaaa", "    aa"}));
    EXPECT_EQ(ssavechangelines(SaveChanges{}, 40), std::vector<std::string>{"No setting changes."});
}

// The screens from one on are taken as they stand, [RESOLUTIONS] and
// comments included; a header inside a string or a comment is no section.
TEST(SsaveChanges, ScreenTail)
{
    const std::string text = "[SETTINGS]\n    x = \"[SCREEN]\";\n// [SCREEN] in a comment\n"
                             "[SCREEN]\n    Depth = 8;\n    [RESOLUTIONS]\n        640x480;\n"
                             "[SCREEN]\n    Board = \"missing.xqa\";\n    [RESOLUTIONS]\n        800x600;\n"
                             "// the third\n[SCREEN]\n    Depth = 16;\n    [RESOLUTIONS]\n        1024x768;\n"
                             "[KEYBOARD]\n    Layout = \"de\";\n";
    EXPECT_EQ(ssavescreencount(text), 3);
    // Screens count from zero, so 1 skips the first; [KEYBOARD] ends the tail.
    EXPECT_EQ(ssavescreentail(text, 1),
              "\n[SCREEN]\n    Board = \"missing.xqa\";\n    [RESOLUTIONS]\n        800x600;\n// the third\n"
              "[SCREEN]\n    Depth = 16;\n    [RESOLUTIONS]\n        1024x768;\n");
    // Starting at the count gives nothing, not even the leading line break.
    EXPECT_EQ(ssavescreentail(text, 3), "");
}

} // namespace
