// The setup tool's bundled texts: the message catalog etc/Xsetup, the layout
// list etc/Xkeyboards and the first-run etc/README. Each text has to be found
// under its name, fit the room its page leaves it on an 80 x 25 screen, and,
// where the tool formats it, take exactly the arguments the tool passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kColumns = 80;
constexpr int kLines = 25;

std::string readFile(const std::string &relative)
{
    std::ifstream in(std::string(LUMENIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start)); // a last stretch without newline
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool oneOf(char c, std::string_view set)
{
    return c != '\0' && set.find(c) != std::string_view::npos;
}

// Cells a line takes when drawn: markup pairs take none.
int visibleWidth(std::string_view line)
{
    int width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '@' && i + 1 < line.size() && oneOf(line[i + 1], "BINS"))
            ++i;
        else
            ++width;
    }
    return width;
}

// The lookup the tool makes: the first "@@@@" directly followed by the name
// anywhere in the catalog, its text from the next line up to the next "@@@@".
bool lookUp(const std::string &catalog, const std::string &name, std::string_view &text)
{
    size_t marker = catalog.find("@@@@" + name);
    if (marker == std::string::npos)
        return false;
    size_t newline = catalog.find('\n', marker);
    if (newline == std::string::npos)
        return false;
    size_t start = newline + 1;
    size_t end = catalog.find("@@@@", start);
    text = std::string_view(catalog).substr(start);
    if (end != std::string::npos)
        text = text.substr(0, end - start);
    return true;
}

// The names that marker lines carry: "@@@@" at a line start, then the name
// up to the first blank or the line's end.
std::vector<std::string> markerNames(const std::string &catalog)
{
    std::vector<std::string> names;
    for (std::string_view line : linesOf(catalog)) {
        if (line.substr(0, 4) != "@@@@")
            continue;
        line.remove_prefix(4);
        names.emplace_back(line.substr(0, line.find_first_of(" \t")));
    }
    return names;
}

// The argument kinds a printf format takes, one letter each: 'i' a plain
// int conversion, 's' a string, '?' anything else (a length modifier, a
// '*', another conversion, a lone '%' at the end). "%%" takes none.
std::string conversions(std::string_view format)
{
    std::string kinds;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i < format.size() && format[i] == '%')
            continue;
        bool plain = true;
        auto at = [&] { return i < format.size() ? format[i] : '\0'; };
        while (oneOf(at(), "-+ #0'"))
            ++i;
        while (oneOf(at(), "0123456789."))
            ++i;
        while (oneOf(at(), "*hlLqjzt")) {
            plain = false;
            ++i;
        }
        char conversion = at();
        if (plain && oneOf(conversion, "diuxXo"))
            kinds += 'i';
        else if (plain && conversion == 's')
            kinds += 's';
        else
            kinds += '?';
    }
    return kinds;
}

enum class Use {
    Help,    // shown as written in the help viewer
    Menu,    // drawn as a format at the top of a page, from row 0
    Popup,   // a message popup: a format, boxed and centred
    EditText // the text above an edit popup's field, shown as written
};

struct Message {
    const char *name;
    Use use;
    int rows;              // Menu: the rows above the page's own widgets
    const char *arguments; // formats: the argument kinds the tool passes
    const char *widest;    // popups: the widest string argument to expect
};

// Paths as administrators type them, and the longest host name of the
// mouse page's device table.
constexpr const char *kPath =
    "/home/administrator/lumenix/configurations/Qorvel-1024x768-16bit.ini";
constexpr const char *kLog = "/home/administrator/.local/state/lumenix/lumenix-setup-session.log";
constexpr const char *kHost = "SOLARIS";
// The longest reasons the save and the editors give.
constexpr const char *kReason =
    "no backup Qorvel-1024x768-16bit.ini.bak can be made: No space left on device";
constexpr const char *kSizes = "1920x1080, 1600x1200, 1280x1024, 1152x864, 1024x768";

const Message kMessages[] = {
    {"HELP_HELP", Use::Help, 0, "", nullptr},
    {"VIEW_HELP", Use::Help, 0, "", nullptr},
    {"MAIN_MENU", Use::Menu, 9, "", nullptr},
    {"MAIN_HELP", Use::Help, 0, "", nullptr},
    {"EXIT_HELP", Use::Help, 0, "", nullptr},
    {"SAVE_MENU", Use::EditText, 0, "", nullptr},
    {"SAVE_HELP", Use::Help, 0, "", nullptr},
    {"SAVE_ERROR", Use::Popup, 0, "ss", kPath},
    {"SAVE_CONFIRM", Use::Popup, 0, "", nullptr},
    {"SAVE_CHANGES", Use::Popup, 0, "s", kPath},
    {"SAVE_NEW", Use::Popup, 0, "s", kPath},
    {"CHANGES_HELP", Use::Help, 0, "", nullptr},
    {"READ_WARNING", Use::Popup, 0, "is", kLog},
    {"EDIT_ERROR", Use::Popup, 0, "s", kReason},
    {"DROPPED_MODES", Use::Popup, 0, "s", kSizes},
    {"NO_RESOLUTION", Use::Popup, 0, "", nullptr},
    {"TERM_SIZE", Use::Popup, 0, "iiii", nullptr},
    {"BOARD_MENU", Use::Menu, 11, "", nullptr},
    {"BOARD_HELP", Use::Help, 0, "", nullptr},
    {"BOARD_WARNING", Use::Popup, 0, "i", nullptr},
    {"MONITOR_MENU", Use::Menu, 11, "", nullptr},
    {"MONITOR_HELP", Use::Help, 0, "", nullptr},
    {"VIDEO_MENU", Use::Menu, 14, "", nullptr},
    {"VIDEO_HELP", Use::Help, 0, "", nullptr},
    {"DROPPED_MODES", Use::Popup, 0, "s", "1920x1440, 1600x1200, 1280x1024, 1152x900, 640x350"},
    {"NO_RESOLUTION", Use::Popup, 0, "", nullptr},
    {"VISUAL_HELP", Use::Help, 0, "", nullptr},
    {"DPMS_HELP", Use::Help, 0, "", nullptr},
    {"LAYOUT_HELP", Use::Help, 0, "", nullptr},
    {"MOUSE_HELP", Use::Help, 0, "", nullptr},
    {"EMULATION_HELP", Use::Help, 0, "", nullptr},
    {"XQUEUE_ERROR", Use::Popup, 0, "s", kHost},
    {"XQUEUE_WARNING", Use::Popup, 0, "s", kHost},
    {"DEVICE_MENU", Use::EditText, 0, "", nullptr},
    {"DEVICE_HELP", Use::Help, 0, "", nullptr},
    {"RGB_MENU", Use::EditText, 0, "", nullptr},
    {"RGB_HELP", Use::Help, 0, "", nullptr},
    {"FONT_MENU", Use::EditText, 0, "", nullptr},
    {"FONT_HELP", Use::Help, 0, "", nullptr},
};

bool isFormat(Use use) { return use == Use::Menu || use == Use::Popup; }

class SetupCatalog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { catalog_ = new std::string(readFile("share/etc/Xsetup")); }
    static void TearDownTestSuite()
    {
        delete catalog_;
        catalog_ = nullptr;
    }
    // A missing message is reported by EveryMessageHasOneMarker alone.
    static bool text(const Message &message, std::string_view &body)
    {
        return lookUp(*catalog_, message.name, body);
    }
    static std::string *catalog_;
};

std::string *SetupCatalog::catalog_ = nullptr;

// Where the marker line of name starts, or npos.
size_t markerLine(const std::string &catalog, const std::string &name)
{
    std::string marker = "@@@@" + name;
    for (size_t at = 0; at < catalog.size(); at = catalog.find('\n', at) + 1) {
        if (catalog.compare(at, marker.size(), marker) == 0) {
            char after = at + marker.size() < catalog.size() ? catalog[at + marker.size()] : '\n';
            if (after == '\n' || after == ' ' || after == '\t')
                return at;
        }
        if (catalog.find('\n', at) == std::string::npos)
            break;
    }
    return std::string::npos;
}

// Each name has exactly one marker line, and the tool's lookup reaches the
// text under it and no other.
TEST_F(SetupCatalog, EveryMessageHasOneMarker)
{
    ASSERT_FALSE(catalog_->empty()) << "share/etc/Xsetup is missing or empty";
    std::vector<std::string> names = markerNames(*catalog_);
    for (const Message &message : kMessages) {
        SCOPED_TRACE(message.name);
        EXPECT_EQ(std::count(names.begin(), names.end(), message.name), 1);
        size_t marker = markerLine(*catalog_, message.name);
        ASSERT_NE(marker, std::string::npos);
        std::string_view found;
        ASSERT_TRUE(lookUp(*catalog_, message.name, found));
        EXPECT_EQ(found.data(), catalog_->data() + catalog_->find('\n', marker) + 1);
    }
}

// The lookup takes the first marker that begins with the name, so a name
// that begins another would find the wrong text. A marker that no page asks
// for is a misspelt name.
TEST_F(SetupCatalog, NoNameBeginsAnother)
{
    std::vector<std::string> names = markerNames(*catalog_);
    std::set<std::string> known;
    for (const Message &message : kMessages)
        known.insert(message.name);
    for (const std::string &name : names) {
        EXPECT_TRUE(known.count(name)) << "unknown message " << name;
        for (const std::string &other : names) {
            if (&name != &other) {
                EXPECT_FALSE(other.starts_with(name)) << name << " begins " << other;
            }
        }
    }
}

// Plain ASCII that the terminal shows byte for byte, markup that does not
// run on into the next line, and no blank row after the last line (menus
// and popups would draw it).
TEST_F(SetupCatalog, TextsArePlainAndMarkupIsClosed)
{
    for (const Message &message : kMessages) {
        SCOPED_TRACE(message.name);
        std::string_view body;
        if (!text(message, body))
            continue;
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body.back(), '\n');
        EXPECT_FALSE(body.ends_with("\n\n"));
        int line = 0;
        for (std::string_view row : linesOf(body)) {
            ++line;
            int bold = 0, inverse = 0;
            for (size_t i = 0; i < row.size(); ++i) {
                unsigned char c = row[i];
                EXPECT_TRUE(c >= 32 && c < 127) << "line " << line << ": byte " << int(c);
                if (c != '@')
                    continue;
                char next = i + 1 < row.size() ? row[i + 1] : '\0';
                EXPECT_TRUE(next == 'B' || next == 'I')
                    << "line " << line << ": a lone @ or @" << next;
                bold += next == 'B';
                inverse += next == 'I';
                ++i;
            }
            EXPECT_EQ(bold % 2, 0) << "line " << line << " leaves bold on";
            EXPECT_EQ(inverse % 2, 0) << "line " << line << " leaves inverse on";
        }
    }
}

// Formats take exactly the tool's arguments; a percent sign is doubled in
// them, and only in them (a text shown as written would show both).
TEST_F(SetupCatalog, ConversionsMatchArguments)
{
    for (const Message &message : kMessages) {
        SCOPED_TRACE(message.name);
        std::string_view body;
        if (!text(message, body))
            continue;
        if (isFormat(message.use))
            EXPECT_EQ(conversions(body), message.arguments);
        else
            EXPECT_EQ(body.find("%%"), std::string_view::npos);
    }
}

// The page texts are drawn from the top-left corner, above the page's own
// list, form or grid.
TEST_F(SetupCatalog, PageTextsFitTheirRows)
{
    for (const Message &message : kMessages) {
        if (message.use != Use::Menu && message.use != Use::Help)
            continue;
        SCOPED_TRACE(message.name);
        std::string_view body;
        if (!text(message, body))
            continue;
        std::vector<std::string_view> rows = linesOf(body);
        if (message.use == Use::Menu) {
            EXPECT_LE(static_cast<int>(rows.size()), message.rows);
        }
        for (size_t row = 0; row < rows.size(); ++row)
            EXPECT_LE(visibleWidth(rows[row]), kColumns) << "row " << row;
    }
}

// A popup's box is its longest line plus 4 wide (at least 14) and its
// newlines plus 3 high, one more for an edit popup's field. It has to stay
// above the status line, which the popup draws over its bottom row.
struct PopupBox {
    int width;
    int height;
};

PopupBox measure(std::string_view formatted, int extraRows)
{
    int inner = 10, newlines = 0;
    for (std::string_view line : linesOf(formatted))
        inner = std::max(inner, visibleWidth(line));
    newlines = static_cast<int>(std::count(formatted.begin(), formatted.end(), '\n'));
    return {inner + 4, newlines + 3 + extraRows};
}

// The message formatted with the widest arguments the tool passes.
std::string formatted(const Message &message, std::string_view format)
{
    std::string copy(format);
    std::string_view arguments = message.arguments;
    char out[8192];
    if (arguments == "s")
        snprintf(out, sizeof out, copy.c_str(), message.widest);
    else if (arguments == "i")
        snprintf(out, sizeof out, copy.c_str(), INT_MIN);
    else if (arguments == "is")
        snprintf(out, sizeof out, copy.c_str(), INT_MIN, message.widest);
    else if (arguments == "ss")
        snprintf(out, sizeof out, copy.c_str(), message.widest, kReason);
    else if (arguments == "ii")
        snprintf(out, sizeof out, copy.c_str(), INT_MIN, INT_MIN);
    else
        snprintf(out, sizeof out, copy.c_str(), 0);
    return out;
}

TEST_F(SetupCatalog, PopupsFitTheScreen)
{
    for (const Message &message : kMessages) {
        SCOPED_TRACE(message.name);
        std::string_view body;
        if (!text(message, body))
            continue;
        if (message.use == Use::Popup) {
            // A wrong format is reported above and never handed to printf.
            if (conversions(body) != message.arguments)
                continue;
            PopupBox box = measure(formatted(message, body), 0);
            EXPECT_LE(box.width, kColumns);
            EXPECT_LE(box.height, kLines - 1);
        } else if (message.use == Use::EditText) {
            PopupBox box = measure(body, 1);
            EXPECT_LE(box.width, kColumns);
            EXPECT_LE(box.height, kLines - 1);
            // The field is the box less 8 cells: a path needs room to be seen.
            EXPECT_GE(box.width - 8, 60);
        }
    }
}

// The layout list, read as the keyboard page reads it: lines of at most
// 2047 characters, "#" in the first column a comment, "%s %[^\n]" giving
// file name and description.
struct Layout {
    std::string file;
    std::string description;
};

// Layout files are named after language and country: "en_US.xkm".
bool isLayoutFileName(std::string_view file)
{
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return file.size() == 9 && lower(file[0]) && lower(file[1]) && file[2] == '_' &&
           upper(file[3]) && upper(file[4]) && file.substr(5) == ".xkm";
}

// The quoted value of the first "Layout = ..." statement of a configuration.
std::string configuredLayout(const std::string &config)
{
    for (std::string_view line : linesOf(config)) {
        size_t key = line.find_first_not_of(" \t");
        if (key == std::string_view::npos || line.substr(key, 6) != "Layout")
            continue;
        size_t open = line.find('"', key);
        if (open == std::string_view::npos || line.find('=', key) > open)
            continue;
        size_t close = line.find('"', open + 1);
        if (close != std::string_view::npos)
            return std::string(line.substr(open + 1, close - open - 1));
    }
    return {};
}

TEST(SetupKeyboards, EveryLineIsALayoutOrAComment)
{
    std::string list = readFile("share/etc/Xkeyboards");
    ASSERT_FALSE(list.empty()) << "share/etc/Xkeyboards is missing or empty";
    std::vector<Layout> layouts;
    std::set<std::string> files, descriptions;
    int number = 0;
    for (std::string_view line : linesOf(list)) {
        ++number;
        SCOPED_TRACE("line " + std::to_string(number));
        ASSERT_LT(line.size(), 2047u);
        for (unsigned char c : line)
            EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(c);
        if (line.empty() || line[0] == '#')
            continue;
        char file[2048] = "", description[2048] = "";
        std::string copy(line);
        // A line the tool would skip as a file name alone is a mistake here.
        ASSERT_EQ(sscanf(copy.c_str(), "%2047s %2047[^\n]", file, description), 2) << copy;
        Layout layout{file, description};
        EXPECT_TRUE(isLayoutFileName(layout.file)) << layout.file;
        // The list box shows 22 characters; no blank at the end, no markup.
        EXPECT_LE(layout.description.size(), 22u) << layout.description;
        EXPECT_EQ(layout.description.find_last_not_of(' ') + 1, layout.description.size());
        EXPECT_EQ(layout.description.find('@'), std::string::npos);
        EXPECT_TRUE(files.insert(layout.file).second) << "listed twice: " << layout.file;
        EXPECT_TRUE(descriptions.insert(layout.description).second)
            << "listed twice: " << layout.description;
        layouts.push_back(layout);
    }
    EXPECT_LE(layouts.size(), 128u);
    EXPECT_GE(layouts.size(), 20u);

    // The bundled configuration's layout must be one the page can show.
    std::string layout = configuredLayout(readFile("share/etc/Qorvel.ini"));
    ASSERT_FALSE(layout.empty()) << "no Layout in share/etc/Qorvel.ini";
    EXPECT_TRUE(files.count(layout)) << layout;
}

// The first-run text goes through the viewer, which draws markup: none in
// it, plain ASCII, and lines that fit with a margin.
TEST(SetupReadme, IsPlainAndNarrow)
{
    std::string readme = readFile("share/etc/README");
    ASSERT_FALSE(readme.empty()) << "share/etc/README is missing or empty";
    EXPECT_EQ(readme.back(), '\n');
    int number = 0;
    for (std::string_view line : linesOf(readme)) {
        ++number;
        SCOPED_TRACE("line " + std::to_string(number));
        EXPECT_LE(line.size(), 76u);
        EXPECT_EQ(line.find('@'), std::string_view::npos);
        for (unsigned char c : line)
            EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(c);
    }
}

} // namespace
