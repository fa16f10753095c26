// The headless terminal: a screen image of a given size in memory, keys from
// a script, and a dump of the screen to a file each time a key is asked for
// and when the terminal closes. It never waits.
#include "terminal_layer.h"

#include "../config/xcfg_ascii.h"
#include "../host/terminal.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace lumenix {
namespace {

// Plays a key script back through the Backend interface, one entry per call of next(), and records
// what the tool had drawn by then. openHeadless settles the size, the script and the dump file
// first and ends the process if one of them is bad, so a Headless object starts with checked
// input. Cells do not come through put(): the front stores them in the shared Screen before it
// calls put(), and writeFrame renders them from there. Parsing a script and naming a key in a dump
// use the same name table.
struct KeyName {
    std::string_view name;
    int code;
};

// The names a script gives the keys that are not characters; the first name
// of a code is the one dumps show.
constexpr KeyName kKeyNames[] = {
    {"Backspace", TKEY_BACKSPACE}, {"Down", TKEY_DOWN},       {"End", TKEY_END},
    {"Home", TKEY_HOME},           {"Left", TKEY_LEFT},       {"PageDown", TKEY_PGDN},
    {"PageUp", TKEY_PGUP},         {"Right", TKEY_RIGHT},     {"Up", TKEY_UP},
    {"Delete", TKEY_DELETE},       {"Redraw", TKEY_REDRAW},   {"Escape", TKEY_ESCAPE},
    {"Enter", TKEY_ENTER},         {"Space", ' '},
};

// Kept out of the key names because a hangup has no key code; ScriptKey carries it as a flag.
constexpr std::string_view kHangupName = "Hangup";
constexpr unsigned long kMaxRepeat = 1000000;
// Bounds the whole script, since the repeat limit holds for one word only: eleven words of a
// million keys each would pass that one.
constexpr size_t kMaxScriptKeys = 10000000;

bool sameName(std::string_view a, std::string_view b) { return xcfg::ascii::sameFolded(a, b); }

// Gives -1 for a character that is no hex digit; test for it before combining digits.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = xcfg::ascii::lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The keys of one word of a script, without its repeat count.
bool wordKeys(std::string_view word, std::vector<ScriptKey> &out, std::string &error)
{
    if (word.size() >= 2 && word.front() == '"') {
        if (word.back() != '"' || word.size() < 2) {
            error = "unterminated text";
            return false;
        }
        std::string_view text = word.substr(1, word.size() - 2);
        // Text is taken byte by byte, so a character of several bytes becomes several keys, or an
        // error where one of them lies in 80-9F.
        for (size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            // A backslash makes the next byte literal: "a\"b" gives the three keys a, quote and b.
            if (c == '\\' && i + 1 < text.size())
                c = static_cast<unsigned char>(text[++i]);
            if (c < 32 || (c >= 127 && c < 160)) {
                error = "text holds a control character";
                return false;
            }
            out.push_back({c, false});
        }
        return true;
    }
    // Tested before the names, so a digit or a star alone is the key itself.
    if (word.size() == 1) {
        unsigned char c = static_cast<unsigned char>(word[0]);
        if (c < 32 || (c >= 127 && c < 160)) {
            error = "a control character is no key";
            return false;
        }
        out.push_back({c, false});
        return true;
    }
    if (word.size() == 4 && word[0] == '\\' && (word[1] == 'x' || word[1] == 'X')) {
        int hi = hexDigit(word[2]), lo = hexDigit(word[3]);
        // \x41 gives 4 * 16 + 1 = 65, the key A. A bad digit gives -1, which the range test below
        // refuses along with the control codes.
        int c = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
        if (c < 32 || (c >= 127 && c < 160)) {
            error = "\\x takes a character code 20-7E or A0-FF";
            return false;
        }
        out.push_back({c, false});
        return true;
    }
    if (sameName(word, kHangupName)) {
        out.push_back({0, true});
        return true;
    }
    // Resize:COLSxLINES and Click:X,Y, the events of a window and a mouse.
    if (size_t colon = word.find(':'); colon != std::string_view::npos && colon + 1 < word.size()) {
        std::string_view name = word.substr(0, colon);
        // A copy, because sscanf needs a terminating NUL and a string_view into the script has
        // none at its end.
        std::string args(word.substr(colon + 1));
        int a = -1, b = -1, used = 0;
        if (sameName(name, "Resize")) {
            // %n is not counted in the result, so two conversions are expected. Comparing the
            // length it stores refuses trailing text: 80x25z stops after 5 of 6 characters.
            if (std::sscanf(args.c_str(), "%dx%d%n", &a, &b, &used) != 2 ||
                used != static_cast<int>(args.size()) || a < 1 || b < 1 || a > 4096 || b > 4096) {
                error = "Resize takes COLSxLINES, each 1 to 4096";
                return false;
            }
            out.push_back({TKEY_RESIZE, false, a, b});
            return true;
        }
        // Positions count from 0, hence the limit of 4095 against 4096 for a size. They are not
        // compared with the size of the current screen.
        if (sameName(name, "Click")) {
            if (std::sscanf(args.c_str(), "%d,%d%n", &a, &b, &used) != 2 ||
                used != static_cast<int>(args.size()) || a < 0 || b < 0 || a > 4095 || b > 4095) {
                error = "Click takes X,Y, each 0 to 4095";
                return false;
            }
            out.push_back({TKEY_CLICK, false, a, b});
            return true;
        }
    }
    for (const KeyName &k : kKeyNames) {
        if (sameName(word, k.name)) {
            out.push_back({k.code, false});
            return true;
        }
    }
    error = "unknown key";
    return false;
}

// A script word: up to the next blank outside double quotes.
size_t wordEnd(const std::string &s, size_t i, bool &unterminated)
{
    bool quoted = false;
    unterminated = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        // An escaped quote must not end the text, so both characters are passed over. Outside
        // quotes a backslash has no such effect, which leaves \x41 to wordKeys.
        if (quoted && c == '\\' && i + 1 < s.size()) {
            ++i;
            continue;
        }
        // The word goes on after a closing quote, which keeps the count of "a b"*3 attached to its
        // text.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && std::isspace(static_cast<unsigned char>(c)))
            break;
    }
    unterminated = quoted;
    return i;
}

// The substitute a terminal shows for a byte it must not get.
constexpr const char *kSubstitute = "\u2592";
// Indexed by line-graphics code, in the same order as the curses glyphs: the corners upper left,
// lower left, upper right and lower right, then the horizontal and the vertical line.
constexpr const char *kLineGraphics[] = {"\u250c", "\u2514", "\u2510", "\u2518", "\u2500", "\u2502"};

// Adds exactly one visible character per cell, whatever its byte, so the columns of a dumped row
// stay aligned.
void appendCell(std::string &out, unsigned char ch, unsigned char attr)
{
    if (attr & TATTR_GRAPHIC) {
        out += ch < 6 ? kLineGraphics[ch] : kSubstitute;
    } else if (ch >= 32 && ch < 127) {
        out += static_cast<char>(ch);
    } else if (ch >= 160) {
        // Bytes from A0 up are Latin-1 and become two bytes of UTF-8: E9 gives C0 | 3 = C3 and 80
        // | 29 = A9.
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += kSubstitute;
    }
}

// Holds the Screen by reference, so the Screen must outlive it, and owns the dump descriptor until
// close() or a failed write.
class Headless final : public terminal::Backend {
public:
    Headless(terminal::Screen &screen, std::vector<ScriptKey> keys, int dump)
        : screen_(screen), keys_(std::move(keys)), dump_(dump)
    {
    }

    void put(int, int, unsigned char, unsigned char) override {}
    void flush(bool) override {}
    void cursor(int, int) override {}
    // The front has already counted the beep in the Screen, where the next frame reports it.
    void beep() override {}

    terminal::Event next(int &key) override
    {
        // The front keeps its signals blocked, and this back end has no wait that would let them
        // in. Without this call a pending one would never reach its handler, and signalEvent would
        // not see it.
        terminal::takeSignals();
        terminal::Event event;
        // A signal goes before the script: no key is used up and no frame is written here.
        if (terminal::signalEvent(event))
            return event;
        if (next_ >= keys_.size())
            return terminal::Event::ScriptEnd;
        const ScriptKey &k = keys_[next_++];
        // Written before the key takes effect, so the frame shows the result of the keys before
        // it. For a resize the order also matters to memory: the shown cells still have the old
        // size, and the new one could make the dump read past their end.
        writeFrame(k.hangup ? "hangup" : "before " + keyScriptName(k));
        if (k.hangup) {
            // Keeps close(), which the front calls next for the hangup, from writing a second
            // frame for it.
            closed_ = true; // this frame was the last one
            return terminal::Event::Hangup;
        }
        if (k.code == TKEY_RESIZE) {
            // Only the numbers change here. On the Resize event the front compares them with its
            // image and allocates the cells anew if they differ.
            screen_.columns = k.x;
            screen_.lines = k.y;
            return terminal::Event::Resize;
        }
        if (k.code == TKEY_CLICK) {
            screen_.mouseX = k.x;
            screen_.mouseY = k.y;
        }
        key = k.code;
        return terminal::Event::Key;
    }

    void close(terminal::Close why) override
    {
        // The closing frame names the reason, and is left out when a hangup from the script has
        // already written the last one.
        if (!closed_) {
            switch (why) {
            case terminal::Close::Exit: writeFrame("exit"); break;
            case terminal::Close::ScriptEnd: writeFrame("end"); break;
            case terminal::Close::Hangup: writeFrame("hangup"); break;
            case terminal::Close::Interrupt: writeFrame("interrupt"); break;
            case terminal::Close::Terminate: writeFrame("terminate"); break;
            }
        }
        closed_ = true;
        if (dump_ >= 0)
            ::close(dump_);
        // A second close then finds no descriptor to close.
        dump_ = -1;
    }

private:
    // Counts the frame and clears the counters even without a dump file, so marked, sent and beeps
    // cover the time since the previous frame.
    void writeFrame(const std::string &when)
    {
        terminal::Screen &s = screen_;
        ++frames_;
        if (dump_ >= 0) {
            char head[256];
            std::snprintf(head, sizeof head,
                          "frame %lu %s cursor %d %d marked %lu sent %lu beeps %lu size %dx%d\n",
                          frames_, when.c_str(), s.cursorX, s.cursorY, s.marked, s.sent, s.beeps,
                          s.columns, s.lines);
            std::string text = head;
            // The characters of all rows come first, then the attributes of all rows: a screen of
            // 25 lines makes a frame of 1 + 25 + 25 = 51 lines.
            text += screenCharRows(s.shownChars.data(), s.shownAttribs.data(), s.columns, s.lines);
            text += screenAttributeRows(s.shownAttribs.data(), s.columns, s.lines);
            writeAll(text);
        }
        s.marked = s.sent = s.beeps = 0;
    }

    // Continues after a short write or an interrupted one. Any other failure is reported once and
    // ends the dump, while the script plays on.
    void writeAll(const std::string &text)
    {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(dump_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                std::fprintf(stderr, "lumenix: cannot write the screen dump: %s\n",
                             std::strerror(errno));
                ::close(dump_);
                // Later frames see the negative descriptor and skip the output.
                dump_ = -1;
                return;
            }
            done += static_cast<size_t>(n);
        }
    }

    terminal::Screen &screen_;
    std::vector<ScriptKey> keys_;
    size_t next_ = 0;
    // -1 when no dump is wanted, or no longer possible.
    int dump_;
    unsigned long frames_ = 0;
    bool closed_ = false;
};

// Called while the terminal is being opened, before the front marks it open, so no closing frame
// or log report follows.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "lumenix: %s\n", message.c_str());
    std::exit(kTerminalFailed);
}

// "headless" or "headless:COLSxLINES".
void parseSize(const std::string &selection, int &columns, int &lines)
{
    // Set first, because plain "headless" returns with them.
    columns = kTerminalDefaultColumns;
    lines = kTerminalDefaultLines;
    if (selection == "headless")
        return;
    // Relies on tinit having let through only "headless" or text with this prefix.
    const char *p = selection.c_str() + std::strlen("headless:");
    char *end = nullptr;
    // strtol reports a number out of range through errno and does not clear it on success.
    errno = 0;
    long c = std::strtol(p, &end, 10);
    bool ok = end != p && *end == 'x' && errno == 0;
    long l = 0;
    if (ok) {
        p = end + 1;
        l = std::strtol(p, &end, 10);
        ok = end != p && *end == '\0' && errno == 0;
    }
    constexpr long kMaxSide = 4096;
    // Index 9 is the first character after the prefix. Requiring a digit there refuses the blank
    // or sign that strtol would skip, as in +80x25. The range is tested as long, before the values
    // are narrowed to int.
    if (!ok || c < 1 || l < 1 || c > kMaxSide || l > kMaxSide || !std::isdigit(static_cast<unsigned char>(selection[9])))
        fail("LUMENIX_TERMINAL=" + selection + ": the size must be COLSxLINES, each 1 to 4096");
    columns = static_cast<int>(c);
    lines = static_cast<int>(l);
}

} // namespace

// An empty or blank script is valid and gives no keys. On failure the error names the word, and
// the keys of the words before it may remain in the list.
bool parseKeyScript(const std::string &script, std::vector<ScriptKey> &keys, std::string &error)
{
    keys.clear();
    size_t i = 0;
    while (i < script.size()) {
        if (std::isspace(static_cast<unsigned char>(script[i]))) {
            ++i;
            continue;
        }
        bool unterminated = false;
        size_t end = wordEnd(script, i, unterminated);
        std::string_view word(script.data() + i, end - i);
        std::string where = "key script word " + std::string(word) + ": ";
        if (unterminated) {
            error = where + "unterminated text";
            return false;
        }
        // A repeat count after the last '*' outside the text.
        unsigned long repeat = 1;
        // Down*3 is Down three times, and **3 is the star key three times. A star in first place
        // is the key itself, and one with a quote after it, as in "a*2", belongs to the text.
        size_t star = word.rfind('*');
        if (star != std::string_view::npos && star > 0 && star + 1 < word.size() &&
            word.find('"', star) == std::string_view::npos) {
            std::string_view count = word.substr(star + 1);
            repeat = 0;
            for (char c : count) {
                // Testing the limit before each multiplication keeps the value at or below
                // 10000009, so a long row of digits cannot overflow.
                if (!std::isdigit(static_cast<unsigned char>(c)) || repeat > kMaxRepeat) {
                    repeat = 0;
                    break;
                }
                repeat = repeat * 10 + static_cast<unsigned long>(c - '0');
            }
            // Zero stands both for a count of 0 and for one that is no number.
            if (repeat == 0 || repeat > kMaxRepeat) {
                error = where + "the repeat count must be 1 to 1000000";
                return false;
            }
            word = word.substr(0, star);
        }
        std::vector<ScriptKey> one;
        std::string why;
        if (!wordKeys(word, one, why)) {
            error = where + why;
            return false;
        }
        // The word is parsed once and its keys are copied as a group: "ab"*2 gives a, b, a, b.
        for (unsigned long r = 0; r < repeat; ++r) {
            if (keys.size() + one.size() > kMaxScriptKeys) {
                error = "key script: more than 10000000 keys";
                return false;
            }
            keys.insert(keys.end(), one.begin(), one.end());
        }
        i = end;
    }
    return true;
}

// Gives a form that the script parser reads back as the same key, for the codes a script can
// produce.
std::string keyScriptName(const ScriptKey &key)
{
    if (key.hangup)
        return std::string(kHangupName);
    if (key.code == TKEY_RESIZE || key.code == TKEY_CLICK) {
        char event[48];
        std::snprintf(event, sizeof event, key.code == TKEY_RESIZE ? "Resize:%dx%d" : "Click:%d,%d",
                      key.x, key.y);
        return event;
    }
    for (const KeyName &k : kKeyNames)
        if (k.code == key.code)
            return std::string(k.name);
    char buf[8];
    // The quote and the backslash have a meaning in scripts and are written \x22 and \x5C, as are
    // bytes beyond ASCII, such as \xE9. A blank was already named Space by the table.
    if (key.code > 32 && key.code < 127 && key.code != '"' && key.code != '\\')
        std::snprintf(buf, sizeof buf, "%c", key.code);
    else
        std::snprintf(buf, sizeof buf, "\\x%02X", key.code & 0xFF);
    return buf;
}

// Both arrays must hold columns * lines cells, row after row. Each row ends in a newline, the last
// one too.
std::string screenCharRows(const unsigned char *chars, const unsigned char *attribs, int columns,
                           int lines)
{
    std::string out;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < columns; ++x) {
            size_t i = static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x);
            appendCell(out, chars[i], attribs[i]);
        }
        out += '\n';
    }
    return out;
}

std::string screenAttributeRows(const unsigned char *attribs, int columns, int lines)
{
    std::string out;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < columns; ++x) {
            unsigned char a = attribs[static_cast<size_t>(y) * static_cast<size_t>(columns) +
                                      static_cast<size_t>(x)];
            // One hex digit per cell adds up the attributes: inverse and bold give 1 + 2 = 3, an
            // inverse line graphic 1 + 4 = 5. Frames never show the 8, because the front strips
            // the changed mark from the shown attributes.
            int digit = (a & TATTR_INVERSE ? 1 : 0) | (a & TATTR_BOLD ? 2 : 0) |
                        (a & TATTR_GRAPHIC ? 4 : 0) | (a & TATTR_CHANGED ? 8 : 0);
            out += digit == 0 ? '.' : "0123456789abcdef"[digit];
        }
        out += '\n';
    }
    return out;
}

namespace terminal {

Backend *openHeadless(Screen &screen, const std::string &selection)
{
    // Fills in the size at once, since the front allocates its image from it as soon as this
    // function returns.
    parseSize(selection, screen.columns, screen.lines);
    const char *script = std::getenv("LUMENIX_KEYS");
    std::vector<ScriptKey> keys;
    std::string error;
    // Without a script the first request for a key already ends the run.
    if (!parseKeyScript(script ? script : "", keys, error))
        fail("LUMENIX_KEYS: " + error);
    int dump = -1;
    if (const char *path = std::getenv("LUMENIX_SCREEN"); path && *path) {
        // Opened last because this empties the file: a bad size or script leaves an earlier dump
        // untouched.
        dump = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (dump < 0)
            fail(std::string("LUMENIX_SCREEN: cannot write ") + path + ": " + std::strerror(errno));
    }
    static Headless *headless = nullptr;
    headless = new Headless(screen, std::move(keys), dump);
    return headless;
}

} // namespace terminal
} // namespace lumenix
