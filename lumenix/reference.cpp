// lumenix_reference: the reference part of the Qorvel.ini(5) manual page,
// written from the reader's own tables of sections, keys, defaults and
// words. The page holds it between two marker lines; a test compares them,
// and "lumenix_reference --update PAGE" rewrites them.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "../config/Xcfg_keys.h"

namespace {

// Both markers are roff comments, so they don't show in the formatted page. Each includes its line
// feed, so the marked part covers whole lines. Changing either text means pages already written no
// longer match.
constexpr const char *kBegin = ".\\\" BEGIN REFERENCE (written from the reader's tables)\n";
constexpr const char *kEnd = ".\\\" END REFERENCE\n";

// Text safe for roff: a backslash doubled, a leading dot or quote escaped.
std::string roff(const std::string &text)
{
    std::string out;
    for (char c : text) {
        // Works on plain text only: a font change such as \fB passed in here would print
        // literally, so callers put the markup around the result.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // At the start of a line either character would make roff read the text as a request; \& has
    // no width and prevents that. Only the first character is looked at, so the text must be a
    // single line.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

std::string words(const xcfg::Key &k)
{
    return xcfg::wordList(k.words,
                          [](const xcfg::Word &w) { return "\\fB" + roff(xcfg::spelled(w)) + "\\fR"; });
}

// Truth and Word give an empty text because key() lists their words instead and doesn't call this
// for them.
const char *kindText(xcfg::Value value)
{
    switch (value) {
    case xcfg::Value::Integer:
        return "an integer (0x hexadecimal, leading 0 octal)";
    case xcfg::Value::Fixed:
        return "a decimal number such as 1.5";
    case xcfg::Value::Truth:
        return "";
    case xcfg::Value::Word:
        return "";
    case xcfg::Value::Pair:
        return "two numbers joined by x, such as 640x480";
    case xcfg::Value::String:
        return "a quoted string";
    }
    return "";
}

// The default as the file would write it: words in their spelling, pairs
// with a small x.
std::string defaultText(const xcfg::Key &k)
{
    // A documented default wins over the stored one and skips the spelling steps below.
    if (k.defDoc)
        return k.defDoc;
    std::string def = k.def ? k.def : "";
    // The stored default is compared with the reader's form of each word, and the page gets the
    // spelling a user would write.
    for (const xcfg::Word &w : k.words)
        if (def == w.word)
            return xcfg::spelled(w);
    // A stored 640X480 comes out as 640x480, matching the example in kindText.
    if (k.value == xcfg::Value::Pair)
        for (char &c : def)
            if (c == 'X')
                c = 'x';
    // A null default was turned into an empty string above, so it shows as a pair of quotes.
    if (k.value == xcfg::Value::String)
        return "\"" + def + "\"";
    return def;
}

void key(std::ostream &out, const xcfg::Key &k)
{
    // .TP takes the next line as the tag and what follows as the indented body, so the key and its
    // values must stay on one line.
    out << ".TP\n\\fB" << roff(k.spelling) << "\\fR = ";
    switch (k.value) {
    case xcfg::Value::Truth:
    case xcfg::Value::Word:
        out << words(k) << "\n";
        break;
    default:
        out << "\\fI" << roff(kindText(k.value)) << "\\fR\n";
        break;
    }
    out << roff(k.doc) << ". Default: " << roff(defaultText(k)) << ".";
    // The last word of the list is documented as the fallback, so the order of a key's words
    // matters. The emptiness test guards back(), which is undefined on an empty list.
    if (k.value == xcfg::Value::Word && !k.words.empty())
        out << " A word outside the list is reported and read as \\fB"
            << roff(xcfg::spelled(k.words.back())) << "\\fR.";
    if (k.value == xcfg::Value::Truth)
        out << " Another word is reported and read as \\fBYes\\fR.";
    out << "\n";
}

std::string reference()
{
    std::ostringstream out;
    out << kBegin;
    // Sections and keys come out in table order, so merely reordering the tables makes --check
    // report a difference.
    for (const xcfg::Section &s : xcfg::kSections) {
        out << ".SS " << s.spelling << "\n" << roff(s.doc) << ".\n";
        if (s.within)
            out << "It follows its " << s.within << " section.\n";
        if (s.repeated)
            out << "Every " << s.spelling << " section is read, in file order.\n";
        else if (!s.within)
            out << "Only the first " << s.spelling << " section of a file is read.\n";
        // A list section has no keys to describe, so the rest of the loop is skipped.
        if (s.body == xcfg::Body::List) {
            out << "Its body is a list of values ended by \\fB;\\fR.\n";
            continue;
        }
        // The two headings are fixed text: a section with a second key table is taken to hold the
        // keyboard's keys in keys and the mouse's in moreKeys.
        if (!s.moreKeys.empty())
            out << ".PP\nThe keyboard's keys:\n";
        for (const xcfg::Key &k : s.keys)
            key(out, k);
        if (!s.moreKeys.empty()) {
            out << ".PP\nThe mouse's keys:\n";
            for (const xcfg::Key &k : s.moreKeys)
                key(out, k);
        }
    }
    out << kEnd;
    return out.str();
}

// The marked part of text, markers included, or empty.
std::string marked(const std::string &text, size_t *begin, size_t *end)
{
    *begin = text.find(kBegin);
    // The end marker is searched for from the begin marker onwards, so one standing earlier in the
    // page is ignored.
    const size_t at = *begin == std::string::npos ? *begin : text.find(kEnd, *begin);
    if (at == std::string::npos)
        return {};
    *end = at + std::string(kEnd).size();
    // Never empty when both markers are found, since they are part of the result; main relies on
    // this to detect a page without them.
    return text.substr(*begin, *end - *begin);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string wanted = reference();
    if (argc == 1) {
        std::fputs(wanted.c_str(), stdout);
        return 0;
    }
    const bool update = argc == 3 && std::string(argv[1]) == "--update";
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!update && !check) {
        std::fprintf(stderr, "usage: lumenix_reference [--check|--update PAGE]\n");
        return 2;
    }
    // A page that can't be opened reads as empty and so ends in the message about missing markers.
    std::ifstream in(argv[2]);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string page = buffer.str();
    size_t begin = 0, end = 0;
    const std::string current = marked(page, &begin, &end);
    if (current.empty()) {
        std::fprintf(stderr, "lumenix_reference: %s has no reference markers\n", argv[2]);
        return 1;
    }
    // Serves both modes: --check succeeds, and --update leaves an up-to-date page unwritten.
    if (current == wanted)
        return 0;
    if (check) {
        std::fprintf(stderr,
                     "lumenix_reference: %s differs from the reader's tables; "
                     "run lumenix_reference --update %s\n",
                     argv[2], argv[2]);
        return 1;
    }
    // Only the marked range changes, and the new text brings its own markers, so the next run
    // finds them again. The whole page is already in memory when the output stream truncates the
    // file.
    page.replace(begin, end - begin, wanted);
    std::ofstream(argv[2]) << page;
    return 0;
}
