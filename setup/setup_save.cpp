// "Exit with save": nothing is written before the user has seen the full
// path and, for a file that exists, what the save changes in it; every
// failure is shown with its reason.
#include "setup/setup_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/host.h"
#include "setup/setup.h"
#include "setup/setup_edit.h"
#include "setup/sfile.h"
#include "setup/ssave.h"
#include "setup/ssave_changes.h"
#include "setup/stool.h"

namespace {

enum { kPathSize = 1024 }; // a path buffer of the save step, NUL included

// path as the file it names: absolute, links followed as far as they lead
// (a name not there yet keeps its last parts as written).
std::filesystem::path resolved(const std::string &path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    if (error)
        full = std::filesystem::absolute(path, error).lexically_normal();
    return full;
}

// Whether path is the very file the configuration was read from.
bool isConfigurationFile(const char *path)
{
    struct stat target, config;
    return stat(path, &target) == 0 && stat(ddxGetConfigFile(), &config) == 0 &&
           target.st_dev == config.st_dev && target.st_ino == config.st_ino;
}

void showSaveError(const std::string &path, const std::string &reason)
{
    const std::string shown = swrap(reason, 72);
    tmessagepopup(1, "@BENTER@B=continue", kKeyEnter, "SAVE_ERROR", path.c_str(), shown.c_str());
}

// A message's text as the popups show it, formatted with one string; empty
// when there is none.
std::string messageText(const char *name, const char *argument)
{
    const char *text = nullptr;
    int length = 0;
    if (!tmessagetext(name, &text, &length))
        return {};
    std::string message(text, static_cast<size_t>(length));
    if (!argument || !tformatok(message, tmessageargs(name)))
        return message;
    std::vector<char> out(message.size() + std::strlen(argument) + 64);
    for (;;) {
        int n = std::snprintf(out.data(), out.size(), message.c_str(), argument);
        if (n < 0)
            return message;
        if (static_cast<size_t>(n) < out.size())
            return std::string(out.data(), static_cast<size_t>(n));
        out.resize(static_cast<size_t>(n) + 1);
    }
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

enum class Answer { Write, Back };

// The change list over the whole screen: its head (the file, the warning
// of a faulty read, a missing backup), then the changes, scrolled with the
// usual keys. Enter writes (or, when nothing changes, leaves), Escape goes
// back to the path.
Answer showChanges(const std::string &file, const SaveChanges &changes, bool warned, bool noBackup)
{
    // Over the whole screen but its status line.
    const int x = 0, y = 0, w = std::max(tcolums, 10), h = std::max(tlines - 1, 6);
    std::vector<std::string> head;
    if (warned)
        for (const std::string &line : linesOf(messageText("SAVE_CONFIRM", nullptr)))
            head.push_back(line);
    for (const std::string &line : linesOf(messageText("SAVE_CHANGES", file.c_str())))
        head.push_back(line);
    if (!changes.configuration)
        head.push_back("@BThis file is no configuration file:@B it does not read as one.");
    if (noBackup)
        head.push_back("@BNo backup can be kept:@B the directory is not writable for you.");
    while (!head.empty() && head.front().empty())
        head.erase(head.begin());
    const std::vector<std::string> lines = ssavechangelines(changes, w - 4);
    const bool nothing = changes.none();
    const int headRows = std::min(static_cast<int>(head.size()), h - 4);
    const int rows = std::max(h - 3 - headRows, 1);
    const int count = static_cast<int>(lines.size());
    TRegion *screen = tsave(0, 0, tcolums, tlines);
    int top = 0;
    for (;;) {
        top = std::clamp(top, 0, std::max(count - rows, 0));
        tbox(TATTR_BOLD, x, y, w, h);
        for (int i = 0; i < headRows; ++i)
            tdraw(0, x + 2, y + 1 + i, head[static_cast<size_t>(i)]);
        thline(0, x + 1, y + 1 + headRows, w - 2);
        for (int r = 0; r < rows; ++r) {
            const int i = top + r;
            tfill(0, ' ', x + 1, y + 2 + headRows + r, w - 2, 1);
            if (i < count) {
                // Shown as they are: keys and values may hold "@".
                const std::string &line = lines[static_cast<size_t>(i)];
                for (size_t k = 0; k < line.size() && static_cast<int>(k) < w - 4; ++k)
                    tfill(0, static_cast<unsigned char>(line[k]), x + 2 + static_cast<int>(k),
                          y + 2 + headRows + r, 1, 1);
            }
        }
        tstatus(nothing ? "@B?@B=help @BENTER@B=leave, nothing to write @BESC@B=back"
                        : "@B?@B=help @BENTER@B=write @BESC@B=back");
        trefresh(0);
        tcursor(x + 2, y + 2 + headRows);
        const int key = tgetc();
        switch (key) {
        case TKEY_DOWN: ++top; break;
        case TKEY_UP: --top; break;
        case TKEY_PGDN: top += rows - 1; break;
        case TKEY_PGUP: top -= rows - 1; break;
        case TKEY_HOME: top = 0; break;
        case TKEY_END: top = count; break;
        case TKEY_REDRAW: trefresh(1); break;
        case '?': thelp("CHANGES_HELP"); break;
        case TKEY_ENTER:
        case TKEY_ESCAPE:
            trestore(screen);
            trefresh(0);
            return key == TKEY_ENTER ? Answer::Write : Answer::Back;
        default: tbeep(); break;
        }
    }
}

} // namespace

bool sunder(const std::string &path, const std::string &directory)
{
    if (path.empty() || directory.empty())
        return false;
    const std::filesystem::path file = resolved(path), dir = resolved(directory);
    auto f = file.begin();
    for (auto d = dir.begin(); d != dir.end(); ++d, ++f) {
        if (d->empty())
            continue; // a final slash
        if (f == file.end() || *f != *d)
            return false;
    }
    return true;
}

std::string sproposedpath()
{
    const char *config = ddxGetConfigFile();
    const char *home = ddxServerHome ? ddxServerHome : "";
    return *home && sunder(config, home) ? SETUP_SYSTEM_CONFIG : config;
}

void ssavestep(bool readProblems)
{
    const std::string proposed = sproposedpath();
    // The editor's buffer holds the proposed path whole, however long.
    std::vector<char> edited(std::max<size_t>(kPathSize, proposed.size() + 1), '\0');
    std::memcpy(edited.data(), proposed.data(), proposed.size());
    for (;;) {
        // Only an accepted path goes on: a popup that could not be shown
        // writes nothing.
        if (teditpopup("@B?@B=help @BENTER@B=accept @BESC@B=cancel", "SAVE_HELP", "SAVE_MENU",
                       kPathSize - 1, edited.data()) != kKeyEnter)
            return;
        std::string path = edited.data();
        if (path.starts_with("~/")) {
            const char *userHome = std::getenv("HOME");
            path.replace(0, 1, userHome ? userHome : "");
        }
        char expanded[kPathSize];
        if (path.size() >= kPathSize || !ddxExpandPath(path.c_str(), expanded, sizeof expanded)) {
            showSaveError(path, "the name cannot be expanded (a variable in it is not set, or it "
                                "is longer than 1023 characters)");
            return;
        }
        std::string text, failure;
        if (!ssavetext(&text, &failure)) {
            showSaveError(path, failure);
            return;
        }
        const SavePlan plan = ssaveplan(expanded);
        if (!plan.refusal.empty()) {
            showSaveError(path, plan.refusal);
            return;
        }
        if (plan.exists) {
            std::string old;
            xcfg::file::Status status;
            if (!sreadfile(plan.real.c_str(), old, xcfg::file::Kind::Configuration, &status)) {
                char reason[160];
                xcfg::file::describe(status, reason, sizeof reason);
                showSaveError(path, std::string("the file cannot be read: ") + reason);
                return;
            }
            const SaveChanges changes = ssavechanges(old, text);
            const bool warned = readProblems && isConfigurationFile(expanded);
            if (showChanges(expanded, changes, warned, plan.backup.empty()) == Answer::Back)
                continue;
            if (changes.none()) {
                ddxSaveReport(nullptr, nullptr);
                texit();
            }
        } else if (path != expanded &&
                   tmessagepopup(1, "@BENTER@B=write @BESC@B=back", kKeyEnter | kKeyEscape, "SAVE_NEW",
                                 expanded) != kKeyEnter) {
            // A name the host expanded is shown whole before a new file is made.
            continue;
        }
        SaveOutcome outcome;
        if (ssavefile(expanded, text, &outcome)) {
            ddxSaveReport(outcome.written.c_str(), outcome.backup.empty() ? nullptr : outcome.backup.c_str());
            texit();
        }
        showSaveError(path, outcome.reason);
        return;
    }
}
