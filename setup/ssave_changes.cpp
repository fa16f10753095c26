// The change list of a save: both texts read into sections of keys and
// lists, the way the configuration reader sees them, and compared.
#include "setup/ssave_changes.h"

#include "config/xcfg_ascii.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Only quoted text becomes String; numbers, sizes and bare names are all Word. A section header is
// one token together with its brackets, so the parser can compare it with names such as
// "[SCREEN]".
enum class Tok { Header, Word, String, Equals, Semicolon, Comma };

// spelt is filled for a Word alone; the other kinds leave it empty, and their text serves for
// display too. The offset at is what lets ssavescreentail cut a section out of the original text.
struct Token {
    Tok kind;
    std::string text; // headers and words in upper case, strings without quotes
    size_t at;        // where the token starts in the text
    std::string spelt = {}; // the word as written
};

struct Lexed {
    std::vector<Token> tokens;
    std::vector<std::string> comments; // each comment line, "//" and all
    bool binary = false;
};

using xcfg::ascii::upper;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Walks the text once, and each branch moves i past what it took, so the loop ends on malformed
// input as well: an open header or string simply runs to the end of the text. Words are folded to
// upper case so that two texts compare without regard to case, while strings keep theirs.
Lexed lex(std::string_view text)
{
    Lexed out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A NUL met between tokens marks the text as binary; ssavechanges then does not take the
        // old text for a configuration.
        if (c == '\0')
            out.binary = true;
        if (isBlank(c) || c == '\0') {
            ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            size_t end = text.find('\n', i);
            if (end == std::string_view::npos)
                end = text.size();
            std::string line(text.substr(i, end - i));
            // Trailing spaces and carriage returns go, so a comment that differs only in its line
            // ending still matches its counterpart in the new text.
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            out.comments.push_back(line);
            // i stops on the newline itself, which the next round skips as a blank.
            i = end;
        } else if (c == '[') {
            size_t end = text.find(']', i);
            // Without a closing bracket the header takes in the rest of the text. The subtraction
            // cannot wrap, since i < text.size() means there is at least one character.
            if (end == std::string_view::npos)
                end = text.size() - 1;
            std::string name;
            // Blanks inside the brackets are dropped and letters raised: "[ Screen ]" becomes
            // "[SCREEN]".
            for (size_t k = i; k <= end && k < text.size(); ++k)
                if (!isBlank(text[k]))
                    name += upper(text[k]);
            out.tokens.push_back({Tok::Header, name, i});
            i = end + 1;
        } else if (c == '"') {
            std::string value;
            size_t k = i + 1;
            for (; k < text.size() && text[k] != '"'; ++k) {
                // A backslash is dropped only before a double quote, which then does not end the
                // string; before anything else it stays as an ordinary character.
                if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == '"')
                    ++k;
                value += text[k];
            }
            out.tokens.push_back({Tok::String, value, i});
            // Steps over the closing quote. When there was none, i lands one past the end and the
            // loop stops.
            i = k + 1;
        } else if (c == '=' || c == ';' || c == ',') {
            out.tokens.push_back({c == '=' ? Tok::Equals : c == ';' ? Tok::Semicolon : Tok::Comma,
                                  std::string(1, c), i});
            ++i;
        } else {
            std::string word;
            size_t k = i;
            // The word has at least one character, because the branches above took every character
            // that would stop it at once. "//" ends a word, but a single slash does not, so an
            // unquoted /dev/tty00 stays whole.
            for (; k < text.size() && !isBlank(text[k]) && std::string_view("=;,\"[").find(text[k]) == std::string_view::npos &&
                   text.compare(k, 2, "//") != 0;
                 ++k)
                word += upper(text[k]);
            // A size reads the same in either case; it is shown as "640x480".
            const size_t x = word.find('X');
            // Applies to digits around an X that is neither first nor last: "640X480" becomes
            // "640x480". A hexadecimal number with letters, such as "0XA0000", fails the digit
            // test and stays in upper case. Both texts pass through here, so the comparison is not
            // affected.
            if (x != std::string::npos && x > 0 && x + 1 < word.size() &&
                word.find_first_not_of("0123456789X") == std::string::npos)
                word[x] = 'x';
            out.tokens.push_back({Tok::Word, word, i, std::string(text.substr(i, k - i))});
            i = k;
        }
    }
    return out;
}

// keys keeps repeated keys, and find picks the last of them. spelling keeps the first way a key
// was written, shownValue the last value, so the value shown belongs to the one compared.
struct Section {
    std::string name;                               // "[SCREEN]"
    std::vector<std::pair<std::string, std::string>> keys; // in file order
    std::map<std::string, std::string> spelling;    // each key as written
    std::map<std::string, std::string> shownValue;  // each key's value as written
    std::vector<std::string> list;                  // elements of a list section
    bool hasResolutions = false;
    std::vector<std::string> resolutions;           // a screen's [RESOLUTIONS]
};

// Collects tokens into a statement until a semicolon, a header or the end of the text closes it,
// then files the statement under the current section as a key with its value or as list elements.
// statement and spelt grow in step, one for comparing and the other for showing, so a token added
// to one must be added to the other.
std::vector<Section> sectionsOf(const Lexed &lexed)
{
    std::vector<Section> out;
    std::vector<std::string> statement; // the tokens since the last ';'
    std::vector<std::string> spelt;     // the same as written
    std::string firstSpelt;             // the statement's first word as written
    bool keyed = false;
    // Points into out, whose elements may move when it grows; it stays valid because it is set
    // again right after each push_back.
    Section *current = nullptr;
    bool inResolutions = false;
    auto finish = [&]() {
        // Statements before the first header have no section to go to and are dropped.
        if (current && !statement.empty()) {
            if (keyed) {
                std::string value, written;
                // Starts at 1 to pass over the key; the equals sign after it was never stored.
                // Tokens are joined by a blank except before a comma, so the tokens 1 , 2 give "1,
                // 2" however they were spaced in the file.
                for (size_t k = 1; k < statement.size(); ++k) {
                    value += (k > 1 && statement[k] != "," ? " " : "") + statement[k];
                    written += (k > 1 && statement[k] != "," ? " " : "") + spelt[k];
                }
                current->keys.emplace_back(statement[0], value);
                // emplace leaves an existing entry alone, while the assignment to shownValue below
                // replaces it.
                current->spelling.emplace(statement[0], firstSpelt);
                current->shownValue[statement[0]] = written;
            } else {
                std::vector<std::string> &list = inResolutions ? current->resolutions : current->list;
                for (const std::string &element : statement)
                    if (element != ",")
                        list.push_back(element);
            }
        }
        statement.clear();
        spelt.clear();
        keyed = false;
    };
    for (const Token &t : lexed.tokens) {
        switch (t.kind) {
        case Tok::Header:
            // Closes a statement that lacks its semicolon while current still points to the
            // section it belongs to.
            finish();
            // Under a screen this header opens a part of that screen, not a new section. From here
            // to the next header, statements go to the screen's resolutions.
            if (t.text == "[RESOLUTIONS]" && current && current->name == "[SCREEN]") {
                inResolutions = true;
                current->hasResolutions = true;
                // A second list in the same screen replaces the first.
                current->resolutions.clear();
            } else {
                out.push_back({t.text, {}, {}, {}, {}, false, {}});
                current = &out.back();
                inResolutions = false;
            }
            break;
        case Tok::Semicolon: finish(); break;
        case Tok::Equals:
            // Only an equals sign right after the first token makes the statement a key; a later
            // one is part of the value. In a resolutions list it is an element like the others.
            if (statement.size() == 1 && !inResolutions)
                keyed = true;
            else {
                statement.push_back("=");
                spelt.push_back("=");
            }
            break;
        case Tok::Comma:
            statement.push_back(",");
            spelt.push_back(",");
            break;
        case Tok::Word:
        case Tok::String:
            if (statement.empty())
                firstSpelt = t.kind == Tok::Word ? t.spelt : t.text;
            statement.push_back(t.text);
            // Sizes as the lexer gives them ("640x480"), other words as written.
            spelt.push_back(t.kind == Tok::Word && t.text.find('x') == std::string::npos ? t.spelt : t.text);
            break;
        }
    }
    // The last statement counts even when the text ends without a semicolon.
    finish();
    return out;
}

// The keys the tool writes in each section, with the value the reader
// takes when a key is left out ("" when there is no one value to name).
struct Managed {
    std::string_view section;
    std::string_view key;
    std::string_view fallback;
};

// Section and key names stand in upper case, as the lexer gives them, or managed would not find
// them. A key the writer learns to write needs a row here: without one its default is not
// recognised, and its removal is reported as a key the tool does not manage.
constexpr Managed kManaged[] = {
    {"[SETTINGS]", "SNFFORMAT", "ISC"},     {"[SETTINGS]", "FILELIMIT", ""},
    {"[SETTINGS]", "STACKLIMIT", ""},       {"[SETTINGS]", "DATALIMIT", ""},
    {"[SETTINGS]", "SHAREDMEMORY", "YES"},  {"[SETTINGS]", "TESTEXTENSIONS", "YES"},
    {"[SETTINGS]", "TERMINATEATRESET", "NO"}, {"[SETTINGS]", "BACKINGSTORE", "NO"},
    {"[SETTINGS]", "SAVEUNDERS", "NO"},     {"[SETTINGS]", "NOBANNER", "NO"},
    {"[SETTINGS]", "SCREENGRID", "32767x32767"}, {"[SETTINGS]", "SCREENWRAP", "HORIZONTAL"},
    {"[CONNECTION]", "CONNBUFSIZE", "2048"}, {"[CONNECTION]", "CONNBUFWATERMARK", "1024"},
    {"[KEYBOARD]", "LAYOUT", ""},           {"[KEYBOARD]", "HOTKEYEXIT", "YES"},
    {"[KEYBOARD]", "HOTKEYVT", "YES"},      {"[KEYBOARD]", "HOTKEYZOOM", "YES"},
    {"[KEYBOARD]", "SERVERNUMLOCK", "YES"}, {"[XQUEUE]", "LAYOUT", ""},
    {"[XQUEUE]", "HOTKEYEXIT", "YES"},      {"[XQUEUE]", "HOTKEYVT", "YES"},
    {"[XQUEUE]", "HOTKEYZOOM", "YES"},      {"[XQUEUE]", "SERVERNUMLOCK", "YES"},
    {"[XQUEUE]", "DEVICE", "/dev/tty00"},   {"[XQUEUE]", "PROTOCOL", "MICROSOFT"},
    {"[XQUEUE]", "BAUDRATE", ""},           {"[XQUEUE]", "EMULATE3BUTTONS", "NO"},
    {"[XQUEUE]", "EMULATETIMEOUT", "250"},  {"[XQUEUE]", "CHORDMIDDLE", "NO"},
    {"[MOUSE]", "DEVICE", ""},              {"[MOUSE]", "PROTOCOL", ""},
    {"[MOUSE]", "BAUDRATE", ""},            {"[MOUSE]", "EMULATE3BUTTONS", "NO"},
    {"[MOUSE]", "EMULATETIMEOUT", "250"},   {"[MOUSE]", "CHORDMIDDLE", "NO"},
    {"[TABLET]", "DEVICE", ""},             {"[TABLET]", "PROTOCOL", ""},
    {"[TABLET]", "BAUDRATE", ""},           {"[TABLET]", "PARITY", ""},
    {"[TABLET]", "STOPBITS", ""},           {"[TABLET]", "LINESPERINCH", "200"},
    {"[TABLET]", "SCALEX", "1"},            {"[TABLET]", "SCALEY", "1"},
    {"[TABLET]", "TRANSDUCER", ""},         {"[TABLET]", "SIZE", ""},
    {"[TOUCHSCREEN]", "DEVICE", ""},        {"[TOUCHSCREEN]", "PROTOCOL", ""},
    {"[TOUCHSCREEN]", "BAUDRATE", ""},      {"[TOUCHSCREEN]", "ORIGINX", ""},
    {"[TOUCHSCREEN]", "ORIGINY", ""},       {"[TOUCHSCREEN]", "SIZE", ""},
    {"[TOUCHSCREEN]", "DEPTH", "5"},        {"[SCREEN]", "BOARD", ""},
    {"[SCREEN]", "MONITOR", ""},            {"[SCREEN]", "DEPTH", ""},
    {"[SCREEN]", "VISUAL", "DEFAULT"},      {"[SCREEN]", "DESKTOP", "0x0"},
    {"[SCREEN]", "SCREENSIZE", "0x0"},         {"[SCREEN]", "ENERGYSTAR", ""},
    {"[SCREEN]", "SUSPENDTIME", "900"},     {"[SCREEN]", "OFFTIME", "1800"},
    {"[SCREEN]", "SOFTWARECURSOR", "NO"},   {"[SCREEN]", "FONTCACHE", "YES"},
    {"[SCREEN]", "STIPPLECACHE", "YES"},    {"[SCREEN]", "TILECACHE", "YES"},
    {"[SCREEN]", "PATTERNCACHE", "YES"},    {"[SCREEN]", "PIXMAPCACHE", "YES"},
    {"[SCREEN]", "PHYSBASE", ""},           {"[SCREEN]", "FBONLY", "NO"},
    {"[SCREEN]", "GRAYVISONLY", "NO"},
};

// The sections whose statements are lists of values.
constexpr std::string_view kListSections[] = {"[FONTPATH]", "[RGBPATH]"};

const Managed *managed(const std::string &section, const std::string &key)
{
    for (const Managed &m : kManaged)
        if (m.section == section && m.key == key)
            return &m;
    return nullptr;
}

// Besides the two list sections, a section is known when at least one row of kManaged names it.
bool knownSection(const std::string &name)
{
    if (std::find(std::begin(kListSections), std::end(kListSections), name) != std::end(kListSections))
        return true;
    return std::any_of(std::begin(kManaged), std::end(kManaged),
                       [&](const Managed &m) { return m.section == name; });
}

// A value as the change list shows it (as written in its file); a key left
// out shows its default.
std::string shown(const Section *s, const std::string &key, const std::string *value, const Managed *m)
{
    // Values are compared in upper case but shown in the file's own spelling: a word written as
    // "yes" compares as "YES" and appears as "yes".
    if (value)
        return s && s->shownValue.count(key) ? s->shownValue.at(key) : *value;
    return m && !m->fallback.empty() ? "(default)" : "(none)";
}

// Whether a left-out key and a value mean the same.
bool sameAsDefault(const std::string &value, const Managed *m)
{
    // With no single default to name, a left-out key never equals a value, so adding or dropping
    // such a key is reported.
    if (!m || m->fallback.empty())
        return false;
    std::string fallback;
    for (char c : m->fallback)
        fallback += upper(c);
    std::string v;
    for (char c : value)
        v += upper(c);
    // Both as the lexer gives them: upper case (sizes were lowered back).
    for (std::string *t : {&fallback, &v})
        for (char &c : *t)
            c = upper(c);
    // The writer leaves out a scale of 1000 thousandths, so an old "ScaleX = 1.000" that
    // disappears is no change, although the table spells the default "1".
    return v == fallback || (m->key == "SCALEX" || m->key == "SCALEY" ? v == "1.000" : false);
}

// An empty list gives the same "(none)" that compareSection uses for a missing section, so the two
// compare as equal.
std::string joined(const std::vector<std::string> &list)
{
    std::string out;
    for (const std::string &e : list)
        out += (out.empty() ? "" : ", ") + e;
    return out.empty() ? "(none)" : out;
}

// The pointer leads into the section's own keys and holds only while that section lives unchanged.
// Null when the section or the key is missing.
const std::string *find(const Section *s, const std::string &key)
{
    if (!s)
        return nullptr;
    const std::string *found = nullptr;
    for (const auto &[k, v] : s->keys)
        if (k == key)
            found = &v; // the last one counts, as the reader reads
    return found;
}

// The header's date line: the same in every file written.
bool isDateLine(const std::string &comment)
{
    // Matches the start alone, since the time after it differs from save to save.
    return comment.rfind("// Qorvel.ini created at ", 0) == 0;
}

// Compares one old section with its new counterpart. Either may be null, but not both, and both
// carry the same name. Differences in what the tool writes go to out.lines; keys and sections it
// has no row for go to out.unmanaged.
void compareSection(const std::string &label, const Section *o, const Section *n, SaveChanges &out)
{
    const std::string &name = o ? o->name : n->name;
    const bool list = std::find(std::begin(kListSections), std::end(kListSections), name) !=
                      std::end(kListSections);
    if (!knownSection(name)) {
        // A section the tool does not write: all its keys go.
        if (o && !n) {
            for (const auto &[key, value] : o->keys)
                out.unmanaged.push_back(name + " " + (o->spelling.count(key) ? o->spelling.at(key) : key));
            // The section itself is named when it held list statements or no keys at all;
            // otherwise its keys, listed above, already speak for it.
            if (!o->list.empty() || o->keys.empty())
                out.unmanaged.push_back(name);
        }
        return;
    }
    // A screen without keys passes on to the resolutions check at the end, so the loss of its
    // modes is still reported.
    if (o && !n && !o->keys.empty() && name == "[SCREEN]") {
        // A whole screen goes: one line says so.
        out.lines.push_back(label + ": the whole section is left out");
        return;
    }
    if (list) {
        const std::string before = o ? joined(o->list) : "(none)";
        const std::string after = n ? joined(n->list) : "(none)";
        if (before != after)
            out.lines.push_back(label + ": " + before + " -> " + after);
        return;
    }
    std::vector<std::string> keys;
    // New keys come first, in the order of the new text, followed by those only the old text has.
    // The search keeps a repeated key from being reported twice.
    for (const Section *s : {n, o})
        if (s)
            for (const auto &kv : s->keys)
                if (std::find(keys.begin(), keys.end(), kv.first) == keys.end())
                    keys.push_back(kv.first);
    for (const std::string &key : keys) {
        const Managed *m = managed(name, key);
        const std::string *before = find(o, key);
        const std::string *after = find(n, key);
        // o is not null here: a key missing from the new section can only have come from the old
        // one.
        if (!m && !after) {
            out.unmanaged.push_back(label + " " + (o->spelling.count(key) ? o->spelling.at(key) : key));
            continue;
        }
        if (before && after && *before == *after)
            continue;
        // A key now spelt out with its default changes nothing: "SnfFormat = ISC" where the old
        // text had no such key is passed over. The next test covers the opposite case.
        if (!before && after && sameAsDefault(*after, m))
            continue;
        if (before && !after && sameAsDefault(*before, m))
            continue;
        // One of the two sections holds the key, so when n lacks it, o is there to give the
        // spelling.
        const Section *spelt = n && n->spelling.count(key) ? n : o;
        const std::string written = spelt->spelling.count(key) ? spelt->spelling.at(key) : key;
        // Gives lines such as "[SETTINGS] NoBanner: (default) -> YES".
        out.lines.push_back(label + " " + written + ": " + shown(o, key, before, m) + " -> " +
                            shown(n, key, after, m));
    }
    if (name == "[SCREEN]") {
        const std::string before = o && o->hasResolutions ? joined(o->resolutions) : "(none)";
        const std::string after = n && n->hasResolutions ? joined(n->resolutions) : "(none)";
        if (before != after) {
            // With one screen the line starts at "[RESOLUTIONS]"; with several it names the screen
            // first, as in "[SCREEN 2] [RESOLUTIONS]".
            const std::string prefix = label == "[SCREEN]" ? "" : label + " ";
            out.lines.push_back(prefix + "[RESOLUTIONS]: " + before + " -> " + after);
        }
    }
}

} // namespace

// Parses both texts, pairs their sections and lets compareSection fill the result, then counts the
// comments that are lost. It works on the two texts alone and touches no configuration in memory.
SaveChanges ssavechanges(std::string_view oldText, std::string_view newText)
{
    SaveChanges out;
    const Lexed oldLexed = lex(oldText), newLexed = lex(newText);
    const std::vector<Section> olds = sectionsOf(oldLexed), news = sectionsOf(newLexed);
    // One known section is enough for the old text to count as a configuration; an empty text has
    // none and does not.
    out.configuration = !oldLexed.binary && std::any_of(olds.begin(), olds.end(), [](const Section &s) {
        return knownSection(s.name);
    });

    // Sections matched by name and by their place among those of that name.
    std::vector<std::string> names;
    // The new text goes first, so the change list follows its order and sections only the old text
    // has come last.
    for (const auto *sections : {&news, &olds})
        for (const Section &s : *sections)
            if (std::find(names.begin(), names.end(), s.name) == names.end())
                names.push_back(s.name);
    for (const std::string &name : names) {
        std::vector<const Section *> o, n;
        for (const Section &s : olds)
            if (s.name == name)
                o.push_back(&s);
        for (const Section &s : news)
            if (s.name == name)
                n.push_back(&s);
        const size_t count = std::max(o.size(), n.size());
        // Pairing is by position: when the first of two screens is removed, the old first is
        // compared with the remaining one and the old second is reported as left out.
        for (size_t i = 0; i < count; ++i) {
            std::string label = name;
            // Puts a number before the closing bracket, so the second "[SCREEN]" becomes "[SCREEN
            // 2]".
            if (count > 1)
                label = name.substr(0, name.size() - 1) + " " + std::to_string(i + 1) + "]";
            compareSection(label, i < o.size() ? o[i] : nullptr, i < n.size() ? n[i] : nullptr, out);
        }
    }

    std::multiset<std::string> kept;
    for (const std::string &c : newLexed.comments)
        kept.insert(isDateLine(c) ? "date" : c);
    for (const std::string &c : oldLexed.comments) {
        auto at = kept.find(isDateLine(c) ? "date" : c);
        // Erasing by iterator removes a single copy; erasing by value would remove all equal ones
        // and count too many comments as lost.
        if (at != kept.end())
            kept.erase(at);
        else
            ++out.comments;
    }
    return out;
}

std::vector<std::string> ssavechangelines(const SaveChanges &changes, int width)
{
    // The lower limit of 8 leaves at least four characters beside the indent, so the loop below
    // always gets on. It is applied before the cast, which would turn a negative width into a huge
    // one.
    const size_t w = static_cast<size_t>(std::max(width, 8));
    std::vector<std::string> out;
    auto add = [&](const std::string &line) {
        // Long lines go on below, indented.
        std::string rest = line;
        bool first = true;
        while (!rest.empty()) {
            const std::string indent = first ? "" : "    ";
            const size_t room = w - indent.size();
            // Cuts at the width, not between words: at width 10 a line of 20 characters goes out
            // as 10, then 6, then 4, the last two indented.
            out.push_back(indent + rest.substr(0, room));
            rest = rest.size() > room ? rest.substr(room) : std::string();
            first = false;
        }
    };
    for (const std::string &line : changes.lines)
        add(line);
    // Speaks of settings only; the notes on comments and keys not kept may still follow.
    if (changes.lines.empty())
        add("No setting changes.");
    if (changes.comments > 0)
        add("Not kept: " + std::to_string(changes.comments) + " comment line" +
            (changes.comments == 1 ? "" : "s") + " of the old file.");
    if (!changes.unmanaged.empty()) {
        std::string keys;
        for (const std::string &k : changes.unmanaged)
            keys += (keys.empty() ? "" : ", ") + k;
        const size_t n = changes.unmanaged.size();
        add("Not kept: " + std::to_string(n) + (n == 1 ? " key" : " keys") +
            " the tool does not manage: " + keys + ".");
    }
    return out;
}

namespace {

// Where each top-level section of text starts, with its name.
std::vector<std::pair<std::string, size_t>> topSections(std::string_view text)
{
    std::vector<std::pair<std::string, size_t>> out;
    // The loop variable binds to a member of the temporary, which keeps the whole Lexed alive for
    // the loop. Going through the lexer means a "[SCREEN]" inside a comment or a string is not
    // taken for a header, and skipping "[RESOLUTIONS]" keeps that list within its screen.
    for (const Token &t : lex(text).tokens)
        if (t.kind == Tok::Header && t.text != "[RESOLUTIONS]")
            out.emplace_back(t.text, t.at);
    return out;
}

} // namespace

// Takes the first section of that name. Elements come as the lexer gives them: strings with \"
// turned into a plain quote, unquoted words in upper case. No such section gives an empty list.
std::vector<std::string> ssavelistof(std::string_view text, std::string_view name)
{
    for (const Section &s : sectionsOf(lex(text)))
        if (s.name == name)
            return s.list;
    return {};
}

// ssaveasread compares this with the number of screens loaded to learn whether any must be kept as
// text.
int ssavescreencount(std::string_view text)
{
    int n = 0;
    for (const auto &[name, at] : topSections(text))
        n += name == "[SCREEN]";
    return n;
}

// Returns the screen sections of text from index first on, counted from 0, copied character for
// character. With first 1 and three screens, the second and third come back; with nothing left,
// the result is empty.
std::string ssavescreentail(std::string_view text, int first)
{
    const auto sections = topSections(text);
    std::string out;
    int index = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].first != "[SCREEN]")
            continue;
        // index moves on for screens alone, so other sections in between do not disturb the count.
        if (index++ < first)
            continue;
        // A piece reaches to the next top-level header or the end of the text, so its resolutions
        // and the comments after it come along.
        const size_t end = i + 1 < sections.size() ? sections[i + 1].second : text.size();
        std::string_view piece = text.substr(sections[i].second, end - sections[i].second);
        // One blank line parts them from what the writer wrote; a section
        // between them that is no screen is left out.
        if (out.empty())
            out += "\n";
        out += piece;
        // A piece that ends the text without a newline gets one, so whatever is appended next
        // starts on its own line.
        if (!out.empty() && out.back() != '\n')
            out += '\n';
    }
    return out;
}
