// lumenix xserver: reads the configuration as the server does and runs it in
// the X.Org server: headless, on its dummy video driver, with our XLull
// extension module loaded, on a display nobody uses yet. A configuration
// with problems starts nothing.
// Without a command it prints the display and runs until SIGINT, SIGTERM or
// SIGHUP; with "-- CMD ..." it runs CMD with DISPLAY set and stops the server
// when CMD ends. Either way the server is stopped before lumenix exits.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "commands.h"
#include "modules.h"
#include "services.h"
#include "xclient.h"
#include "xorg_conf.h"

namespace lumenix {
namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 30000;  // until the server is ready for clients
constexpr int kStopTimeoutMs = 10000;   // from SIGTERM to SIGKILL, for the server
constexpr int kCommandStopTimeoutMs = 5000; // the same for the command

bool isExecutable(const std::string &path) { return access(path.c_str(), X_OK) == 0; }

// The server binary itself rather than the wrapper script in PATH.
std::string findXorg()
{
    if (isExecutable("/usr/lib/xorg/Xorg"))
        return "/usr/lib/xorg/Xorg";
    if (const char *path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        std::string dir;
        while (std::getline(dirs, dir, ':'))
            if (!dir.empty() && isExecutable(dir + "/Xorg"))
                return dir + "/Xorg";
    }
    return {};
}

// Everything the program prints on both outputs.
std::string outputOf(const std::string &command)
{
    std::string out;
    if (std::FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start])))
        ++start;
    return s.substr(start);
}

// The server's log lines that tell why it failed: errors, and whatever
// concerns our module.
void showLog(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        if (line.find("(EE) error,") != std::string::npos)
            continue; // the legend of the log's markers
        if (line.find("(EE)") != std::string::npos || line.find("xlull") != std::string::npos ||
            line.find("Fatal") != std::string::npos) {
            std::fprintf(stderr, "  %s\n", line.c_str());
            any = true;
        }
    }
    if (!any)
        std::fprintf(stderr, "  (the X server log %s tells nothing more)\n", path.c_str());
}

long long nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits up to timeoutMs for child to end; its wait status, or -1 if it is
// still running.
int waitFor(pid_t child, int timeoutMs)
{
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int status;
        pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child)
            return status;
        if (r < 0 && errno != EINTR)
            return 0; // not ours any more: nothing left to wait for
        if (nowMs() >= deadline)
            return -1;
        usleep(20000);
    }
}

// Ends a child: sig, then SIGKILL after timeoutMs. True if it ended on sig.
bool stopChild(pid_t child, int sig, int timeoutMs)
{
    kill(child, sig);
    if (waitFor(child, timeoutMs) != -1)
        return true;
    kill(child, SIGKILL);
    waitFor(child, 60000);
    return false;
}

// Exit status of a command as a shell gives it.
int exitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

class XServer {
public:
    ~XServer() { stop(); }

    // Starts the server on the X.Org configuration conf, with these
    // arguments besides the ones it always gets. False with the reason
    // shown on stderr.
    bool start(const std::string &conf, const std::vector<std::string> &extra);
    // Stops it (SIGTERM, then SIGKILL) and removes its files.
    void stop();
    pid_t pid() const { return pid_; }
    int display() const { return display_; }
    // It ended by itself and was waited for.
    void forget()
    {
        removeLeftovers();
        pid_ = -1;
    }
    std::string logPath() const { return dir_ + "/Xorg.log"; }

private:
    bool readDisplay(int fd);
    void removeLeftovers();
    std::string socketPath() const { return "/tmp/.X11-unix/X" + std::to_string(display_); }

    std::string dir_;
    pid_t pid_ = -1;
    int display_ = -1;
    // The server's socket as it was once the server took clients, so that
    // only that one is removed after a kill, never a later server's.
    struct {
        bool valid = false;
        dev_t dev = 0;
        ino_t ino = 0;
    } socket_;
};

bool XServer::start(const std::string &confText, const std::vector<std::string> &extra)
{
    std::string xorg = findXorg();
    if (xorg.empty()) {
        std::fprintf(stderr, "lumenix: no X.Org server found (install xserver-xorg-core and "
                             "xserver-xorg-video-dummy)\n");
        return false;
    }
    std::string ours = moduleDir() + "/xorg";
    if (access((ours + "/libxlull.so").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "lumenix: %s/libxlull.so is missing: the X.Org module is built only "
                             "where the server's SDK (xserver-xorg-dev) is installed\n",
                     ours.c_str());
        return false;
    }
    // -modulepath replaces the server's whole path: the system's folder,
    // with the drivers, goes after ours.
    std::string system = trimmed(outputOf("'" + xorg + "' -showDefaultModulePath"));
    if (system.empty() || system.find('\n') != std::string::npos)
        system = "/usr/lib/xorg/modules";
    if (access((system + "/drivers/dummy_drv.so").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "lumenix: the X server's dummy video driver is missing from %s/drivers "
                             "(install xserver-xorg-video-dummy)\n",
                     system.c_str());
        return false;
    }
    // Servers that refuse clients of the other byte order by default have
    // an option to let them in; the extension answers them too.
    bool swappedOption = outputOf("'" + xorg + "' -help").find("byteswappedclients") != std::string::npos;

    char tmpl[] = "/tmp/lumenix-xserver.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::fprintf(stderr, "lumenix: cannot make a temporary folder: %s\n", std::strerror(errno));
        return false;
    }
    dir_ = tmpl;
    std::string conf = dir_ + "/xorg.conf";
    {
        std::ofstream out(conf);
        out << confText;
        if (!out) {
            std::fprintf(stderr, "lumenix: cannot write %s\n", conf.c_str());
            return false;
        }
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "lumenix: pipe: %s\n", std::strerror(errno));
        return false;
    }
    std::vector<std::string> args = {xorg, "-displayfd", "", "-config", conf, "-modulepath",
                                     ours + "," + system, "-nolisten", "tcp",
                                     "-logfile", logPath(), "-novtswitch"};
    if (swappedOption)
        args.push_back("+byteswappedclients");
    args.insert(args.end(), extra.begin(), extra.end());
    std::string out = dir_ + "/Xorg.out";
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        std::fprintf(stderr, "lumenix: fork: %s\n", std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid_ == 0) {
        // Its own process group, so a terminal's Ctrl-C reaches us and we
        // stop it in order; and it ends with us, should we die first.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int w = dup(fds[1]); // without close-on-exec: the server writes the display there
        args[2] = std::to_string(w);
        int null = open("/dev/null", O_RDONLY);
        int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null >= 0)
            dup2(null, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    bool ready = readDisplay(fds[0]);
    close(fds[0]);
    if (!ready) {
        std::fprintf(stderr, "lumenix: the X server did not start; from its log:\n");
        showLog(logPath());
        return false;
    }
    struct stat sock;
    if (lstat(socketPath().c_str(), &sock) == 0 && S_ISSOCK(sock.st_mode))
        socket_ = {true, sock.st_dev, sock.st_ino};

    // A module that fails to load is only a line in the log: ask the server.
    XConnection x;
    std::string err;
    int major = x.open(display_, &err) ? x.queryExtension("XLull", &err) : -1;
    if (major <= 0) {
        if (major < 0)
            std::fprintf(stderr, "lumenix: %s\n", err.c_str());
        std::fprintf(stderr, "lumenix: the X server on :%d does not have the XLull extension; "
                             "from its log:\n",
                     display_);
        showLog(logPath());
        return false;
    }
    return true;
}

// The server writes its display number and a line feed once it takes
// clients; it closes the pipe without one when it fails.
bool XServer::readDisplay(int fd)
{
    std::string text;
    long long deadline = nowMs() + kStartTimeoutMs;
    while (text.find('\n') == std::string::npos) {
        long long left = deadline - nowMs();
        if (left <= 0) {
            std::fprintf(stderr, "lumenix: the X server was not ready within %d s\n",
                         kStartTimeoutMs / 1000);
            return false;
        }
        pollfd pfd{fd, POLLIN, 0};
        int r = poll(&pfd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        char buf[32];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > 16)
            return false;
    }
    char *end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\n' || n < 0 || n > 65535)
        return false;
    display_ = static_cast<int>(n);
    return true;
}

void XServer::stop()
{
    if (pid_ > 0) {
        if (!stopChild(pid_, SIGTERM, kStopTimeoutMs))
            removeLeftovers();
        pid_ = -1;
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        dir_.clear();
    }
}

// A server that was killed or died leaves its files behind. The socket is
// the one it listened on, whatever the lock file says (a server started with
// -displayfd writes none); a lock file goes only when it names that server.
void XServer::removeLeftovers()
{
    if (display_ < 0)
        return;
    struct stat now;
    if (socket_.valid && lstat(socketPath().c_str(), &now) == 0 && now.st_dev == socket_.dev &&
        now.st_ino == socket_.ino)
        unlink(socketPath().c_str());
    std::string lock = "/tmp/.X" + std::to_string(display_) + "-lock";
    std::ifstream in(lock);
    long owner = 0;
    if (in >> owner && owner == pid_)
        unlink(lock.c_str());
}

// The signals that stop us arrive through sigwaitinfo, not handlers.
struct BlockedSignals {
    sigset_t set, old;
    BlockedSignals()
    {
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD})
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~BlockedSignals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    int wait()
    {
        for (;;) {
            int sig = sigwaitinfo(&set, nullptr);
            if (sig > 0)
                return sig;
            if (errno != EINTR)
                return SIGTERM;
        }
    }
};

pid_t runCommand(std::span<char *const> command, int display)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    std::vector<char *> argv(command.begin(), command.end());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "lumenix: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

} // namespace

int cmdXserver(const Options &options, const Args &args)
{
    // Every word after "--" belongs to the command, also one that looks like
    // an option of ours.
    if (args.afterDashDash != 0 || (!args.dashDash && !args.empty())) {
        std::fprintf(stderr, "lumenix: usage: lumenix xserver [-- COMMAND [ARGS...]]\n");
        return 2;
    }
    std::span<char *const> command = args.words;
    if (args.dashDash && command.empty()) {
        std::fprintf(stderr, "lumenix: xserver: no command after --\n");
        return 2;
    }

    // The configuration as the server reads it: a configuration with
    // problems starts no server.
    XorgConfRequest request;
    request.server = true;
    const std::optional<XorgConf> conf = xorgConfFor(options, request, "xserver", "no X server was started");
    if (!conf)
        return 1;
    BlockedSignals signals;
    XServer server;
    // Backing store is decided on the server's command line: the file's
    // option does not decide it alone (compositing asks for it on its own).
    // The server never resets: it lives until lumenix stops it.
    const std::vector<std::string> extra = {"-noreset", disableBackingStore ? "-bs" : "+bs"};
    if (!server.start(conf->text, extra))
        return 1;
    const int display = server.display();

    if (command.empty()) {
        std::printf(":%d\n", display);
        std::fflush(stdout);
        for (;;) {
            int sig = signals.wait();
            if (sig != SIGCHLD)
                return 0; // the server's destructor stops it
            int status;
            if (waitpid(server.pid(), &status, WNOHANG) == server.pid()) {
                server.forget();
                std::fprintf(stderr, "lumenix: the X server on :%d ended by itself (status %d)\n",
                             display, exitCode(status));
                return 1;
            }
        }
    }

    std::fprintf(stderr, "lumenix: X server on :%d\n", display);
    pid_t child = runCommand(command, display);
    if (child < 0) {
        std::fprintf(stderr, "lumenix: fork: %s\n", std::strerror(errno));
        return 1;
    }
    for (;;) {
        int sig = signals.wait();
        if (sig != SIGCHLD) {
            stopChild(child, sig, kCommandStopTimeoutMs);
            return 128 + sig;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child)
            return exitCode(status);
        if (waitpid(server.pid(), &status, WNOHANG) == server.pid()) {
            server.forget();
            std::fprintf(stderr, "lumenix: the X server on :%d ended by itself (status %d)\n",
                         display, exitCode(status));
            stopChild(child, SIGTERM, kCommandStopTimeoutMs);
            return 1;
        }
    }
}

} // namespace lumenix
