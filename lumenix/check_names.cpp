// lumenix check, the configuration's own text: every section and key the
// reader does not know (the server ignores them, so a typo would pass
// unseen), what is no configuration at all (no section, NUL bytes), and a
// second section of a kind that only the first of counts. The tokens are
// the reader's own, read through the module; the names are its tables.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "../config/Xcfg_keys.h"
#include "../config/xcfg_ascii.h"
#include "check.h"
#include "input.h"
#include "services.h"

namespace lumenix {
namespace {

// Edit distance with a swap of two neighbours counted as one step, so that
// LAYUOT is one step from LAYOUT.
size_t distance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The raw bytes of the token that ended at the context's position: the word
// as the file writes it, before the reader upper-cased it.
std::string written(const VESAContext *c, const char *token)
{
    const size_t n = std::strlen(token);
    const char *end = c->position;
    if (static_cast<size_t>(end - c->file->text) >= n && xcfg::ascii::upperCopy(std::string_view(end - n, n)) == token)
        return std::string(end - n, n);
    return token;
}

// The nearest of names to name, when it is near enough to be a typo: one or
// two steps, and no more than a third of the name. Null for none, and when
// name is one of them.
const char *nearest(std::string_view name, const std::vector<std::string_view> &names)
{
    const char *best = nullptr;
    size_t bestDistance = 0;
    for (std::string_view n : names) {
        const size_t d = distance(name, n);
        if (d == 0)
            return nullptr;
        if (d <= 2 && d * 3 <= n.size() && (!best || d < bestDistance)) {
            best = n.data();
            bestDistance = d;
        }
    }
    return best;
}

struct Scanner {
    const ConfigApi &api;
    ConfigScan &scan;
    VESAContext *root = nullptr;
    const xcfg::Section *section = nullptr; // the section the tokens stand in
    bool anySection = false;
    bool strayReported = false;
    int screens = 0;
    int firstLine[std::size(xcfg::kSections)] = {};

    void add(int line, std::string text, bool unknownName)
    {
        scan.findings.push_back(ConfigFinding{line, std::move(text), unknownName});
    }

    // The next token, going on behind an illegal byte (the reader has
    // reported it while it read the configuration).
    const char *next()
    {
        for (;;) {
            if (const char *t = api.vesaToken(root))
                return t;
            if (root->position >= root->file->end)
                return nullptr;
        }
    }

    void header(const char *token, int line)
    {
        anySection = true;
        const xcfg::Section *s = xcfg::findSection(token);
        const std::string shown = printable(written(root, token));
        if (!s) {
            section = nullptr;
            std::string text = "unknown section \"" + shown + "\"";
            std::vector<std::string_view> names;
            for (const xcfg::Section &k : xcfg::kSections)
                names.push_back(k.name);
            if (const char *near = nearest(token, names))
                text += std::string("; did you mean \"") + xcfg::findSection(near)->spelling + "\"?";
            add(line, text, true);
            return;
        }
        const size_t index = static_cast<size_t>(s - xcfg::kSections);
        if (s->within) {
            // A list of the section it belongs to; elsewhere nobody reads it.
            if (section == s)
                add(line, "second " + shown + " of a " + s->within +
                              " is not read: only the first counts", false);
            else if (section != xcfg::findSection(s->within))
                add(line, shown + " outside a " + s->within + " section is not read", false);
            section = s;
            return;
        }
        if (s->repeated) {
            ++screens;
        } else if (firstLine[index] != 0) {
            add(line, "second " + shown + " section is not read: only the first, on line " +
                          std::to_string(firstLine[index]) + ", counts",
                false);
        }
        if (firstLine[index] == 0)
            firstLine[index] = line;
        section = s;
        if (s->repeated)
            scan.screens.push_back({});
    }

    const xcfg::Key *findKey(const xcfg::Section &s, std::string_view name) const
    {
        for (std::span<const xcfg::Key> keys : {s.keys, s.moreKeys})
            for (const xcfg::Key &k : keys)
                if (name == k.name)
                    return &k;
        return nullptr;
    }

    // One KEY = value; statement from its key on; false at the end.
    bool statement(const char *token, int line)
    {
        // A quoted string that begins with "[" counts as a header, so a key
    // token here never does.
    const std::string key = token;
        const std::string keyWritten = written(root, token);
        const xcfg::Key *k = findKey(*section, key);
        if (!k) {
            std::vector<std::string_view> names;
            for (std::span<const xcfg::Key> keys : {section->keys, section->moreKeys})
                for (const xcfg::Key &candidate : keys)
                    names.push_back(candidate.name);
            std::string text = "unknown key \"" + printable(keyWritten) + "\" in " + section->spelling;
            if (const char *near = nearest(key, names))
                text += std::string("; did you mean \"") + findKey(*section, near)->spelling + "\"?";
            add(line, text, true);
        }
        // "=", the value and ";", as the reader's lookups step through them.
        // The statement stops at the end (false) or at a header, which then
        // opens its section (true).
        bool atHeader = false;
        const auto step = [&]() -> const char * {
            const char *n = next();
            if (n && *n == '[') {
                header(n, root->line);
                atHeader = true;
                return nullptr;
            }
            return n;
        };
        const char *t = step();
        if (!t)
            return atHeader;
        if (std::strcmp(t, "=") != 0)
            return resume(t);
        if (!(t = step()))
            return atHeader;
        const std::string value = t;
        const std::string valueWritten = written(root, t);
        if (k) {
            ConfigStatement st{line, section, k, keyWritten, valueWritten, value,
                               section->repeated ? static_cast<int>(scan.screens.size()) - 1 : -1};
            if (section->repeated && std::strcmp(k->name, xcfg::keys::kMonitor.name) == 0 &&
                !scan.screens.empty() &&
                scan.screens.back().monitor.empty())
                scan.screens.back().monitor = value;
            scan.statements.push_back(std::move(st));
        }
        if (!(t = step()))
            return atHeader;
        return std::strcmp(t, ";") == 0 ? true : resume(t);
    }

    // After a statement of another shape: on to its ";" or the next header.
    bool resume(const char *t)
    {
        while (t && std::strcmp(t, ";") != 0 && *t != '[')
            t = next();
        if (t && *t == '[')
            header(t, root->line);
        return t != nullptr;
    }

    void run()
    {
        for (const char *t = next(); t;) {
            const int line = root->line;
            if (*t == '[') {
                header(t, line);
            } else if (!anySection) {
                if (!strayReported)
                    add(line, "text before the first section belongs to none and is not read",
                        false);
                strayReported = true;
            } else if (section && section->body == xcfg::Body::Statements &&
                       std::strchr(";=-", *t) == nullptr) {
                // A sign where a key should stand is the tail of a statement
                // of another shape; the reader reports what that breaks.
                if (!statement(t, line))
                    break;
            }
            t = next();
        }
        if (!anySection)
            add(0, "no section at all: this is no configuration", false);
        else if (screens == 0)
            add(0, "no [SCREEN] section: the server would have no screen", false);
    }
};

} // namespace

std::string suggestWord(std::string_view value, const xcfg::Key &key)
{
    std::vector<std::string_view> names;
    for (const xcfg::Word &w : key.words)
        names.push_back(w.word);
    const char *best = nearest(xcfg::ascii::upperCopy(value), names);
    for (const xcfg::Word &w : key.words)
        if (best && w.word == best)
            return xcfg::spelled(w);
    return {};
}

std::string descriptionPath(const char *directory, const std::string &name, const char *def)
{
    const std::string written = name.empty() ? std::string(def) : name;
    const std::string relative =
        written[0] == '/' || written[0] == '$' ? written : std::string(directory) + "/" + written;
    char expanded[1024];
    return ddxExpandPath(relative.c_str(), expanded, sizeof expanded) ? expanded : std::string();
}

ConfigScan scanConfiguration(const ConfigApi &api, const std::string &path)
{
    ConfigScan scan;
    scan.path = path;
    std::string bytes, error;
    if (!readInput(path, xcfg::file::Kind::Configuration, &bytes, &error)) {
        scan.error = error;
        return scan;
    }
    scan.read = true;
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) {
        // The reader takes a NUL byte for a line end, so a value with one
        // is cut short without a word.
        int line = 1;
        for (size_t i = 0; i < nul; ++i)
            if (bytes[i] == '\n' || bytes[i] == '\0')
                ++line;
        const size_t count = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
        scan.findings.push_back(
            {line, std::to_string(count) + (count == 1 ? " NUL byte" : " NUL bytes") +
                       ", the first here: a configuration is text",
             false});
    }

    // The reader's reports on the text were shown with the read; tokens
    // read again here report them again, and are not logged.
    setLogSink([](std::string_view) {});
    VESAContext *root = api.vesaOpen(path.c_str());
    if (root) {
        Scanner scanner{api, scan, root};
        scanner.run();
        api.vesaDestroy(root);
    }
    setLogSink(nullptr);
    std::stable_sort(scan.findings.begin(), scan.findings.end(),
                     [](const ConfigFinding &a, const ConfigFinding &b) { return a.line < b.line; });
    return scan;
}

} // namespace lumenix
