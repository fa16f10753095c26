/* A host of its own, in plain C, that loads the config module the way any
 * display server would: it provides the host services and globals itself,
 * dlopens config.so, binds the entry points by name and reads files through
 * them. It shares nothing with the reference host but the public headers.
 *
 * usage: foreign_host <config.so> <server home> [<bundled home>]
 * With a bundled home it also reads that home's own configuration, screens
 * and all, as an installed server would. Exits 0 when every check holds, 1
 * otherwise. */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/Xcfg.h"
#include "config/vesa.h"
#include "host/host.h"

/* ---- The host's services and globals ---------------------------------- */

ServerInfoRec ddxInfo;
/* Points into argv, so nothing here allocates or frees it. ddxExpandPath joins relative paths to
   it, so it has to be set before the module expands any. */
char *ddxServerHome;
char *ddxOSName = "LINUX";
int ddxNoBanner;
int ddxDebug;
char *defaultFontPath;
char *rgbPath;
int defaultSnfFormat;
/* Starts at -1 so the later checks tell the two cases apart: limitNoFile has to become 64, while
   limitStackSpace has to be still -1 after the read. */
int limitNoFile = -1;
int limitStackSpace = -1;
int limitDataSpace = -1;
int noShmExtensions;
int noTestExtensions;
int terminateAtReset;
int disableBackingStore;
int disableSaveUnders;
int connBufSize = 1024;
int connBufWaterMark = 512;

/* Rewritten in place before the reads. ddxGetConfigFile hands out this same buffer, so the module
   sees the new name without being told. */
static char configFile[1024];
static char logText[8192]; /* everything logged since the last clearLog */

static void clearLog(void) { logText[0] = '\0'; }

/* Appends to logText and echoes to stderr. The arguments are walked twice, and a va_list is spent
   after one walk, hence the copy. At most 8191 characters are in use, so vsnprintf has at least
   one byte for its terminator; text past the end is cut from logText but still reaches stderr. */
void VErrorF(const char *format, va_list args)
{
    size_t used = strlen(logText);
    va_list copy;
    va_copy(copy, args);
    vsnprintf(logText + used, sizeof logText - used, format, copy);
    va_end(copy);
    vfprintf(stderr, format, args);
}

void ErrorF(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VErrorF(format, args);
    va_end(args);
}

/* A zero size is raised to 1 because malloc(0) may return null, which a caller would take for a
   failed allocation. */
void *Xalloc(unsigned long size) { return malloc(size ? size : 1); }
void *Xcalloc(unsigned long size) { return calloc(1, size ? size : 1); }
/* With size 0, plain realloc may free the block; asking for one byte keeps it alive. */
void *Xrealloc(void *block, unsigned long size) { return realloc(block, size ? size : 1); }
void Xfree(void *block) { free(block); }

const char *ddxGetConfigFile(void) { return configFile; }

/* Handles three forms: absolute paths are copied, "$NAME/rest" takes its start from the
   environment, and anything else goes under ddxServerHome. Returns 1 only when the whole result
   fits; after a 0 the buffer may hold a cut path. */
int ddxExpandPath(const char *path, char *out, int size)
{
    int n;
    if (path[0] == '/') {
        n = snprintf(out, (size_t)size, "%s", path);
    } else if (path[0] == '$') {
        const char *slash = strchr(path, '/');
        /* The length leaves out the '$': in "$HOME/fonts" the slash is at index 5, so len is 5 - 0
           - 1 = 4. Without a slash the rest of the string is the name. */
        size_t len = slash ? (size_t)(slash - path - 1) : strlen(path + 1);
        char name[256];
        const char *value;
        /* Refuses an empty name, as in "$/misc", and one longer than 255 characters, which would
           leave no room for the terminator. */
        if (len == 0 || len >= sizeof name)
            return 0;
        memcpy(name, path + 1, len);
        name[len] = '\0';
        value = getenv(name);
        if (!value)
            return 0;
        n = snprintf(out, (size_t)size, "%s%s", value, slash ? slash : "");
    } else {
        n = snprintf(out, (size_t)size, "%s/%s", ddxServerHome, path);
    }
    /* snprintf returns the full length without the terminator, so n equal to size already means a
       cut: "/abc" gives 4 and needs a size of 5. */
    return n >= 0 && n < size;
}

/* ---- Checks ----------------------------------------------------------- */

static int failures;

/* A mismatch is counted and the run goes on, so one run reports every failed value. */
static void expectInt(const char *what, long got, long want)
{
    if (got != want) {
        fprintf(stderr, "FAIL %s: got %ld, want %ld\n", what, got, want);
        ++failures;
    }
}

static void expectString(const char *what, const char *got, const char *want)
{
    if (!got || strcmp(got, want) != 0) {
        fprintf(stderr, "FAIL %s: got \"%s\", want \"%s\"\n", what, got ? got : "(null)", want);
        ++failures;
    }
}

/* Exits at once instead of counting, since the later checks would call through a null pointer. */
static void *bindOrDie(void *module, const char *name)
{
    void *address = dlsym(module, name);
    if (!address) {
        fprintf(stderr, "FAIL config.so has no entry point %s\n", name);
        exit(1);
    }
    return address;
}

/* These have to match the module's real signatures: dlsym gives a void pointer, so the compiler
   cannot check the casts below. */
typedef VESAContext *OpenFn(const char *);
typedef VESAContext *SectionFn(VESAContext *, VESAContext **, const char *);
typedef char *GetStringFn(VESAContext *, const char *, const char *);
typedef void DestroyFn(VESAContext *);
typedef int ConfigFn(int);

int main(int argc, char **argv)
{
    void *module;
    OpenFn *vesaOpen;
    SectionFn *section;
    GetStringFn *getString;
    DestroyFn *destroy;
    ConfigFn *config;
    /* want is twice the size of a path, leaving room for the longest configFile plus the message
       text around it. */
    char path[1024], want[2048];

    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: foreign_host <config.so> <server home> [<bundled home>]\n");
        return 1;
    }
    ddxServerHome = argv[2];
    /* RTLD_NOW resolves the module's functions at load, so a service this host lacks shows up here
       and not in the middle of a read. RTLD_LOCAL keeps the module's names out of the global
       scope, leaving dlsym as the way to them. */
    module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "FAIL cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    vesaOpen = (OpenFn *)bindOrDie(module, "VESAOpen");
    section = (SectionFn *)bindOrDie(module, "VESASection");
    getString = (GetStringFn *)bindOrDie(module, "VESAGetString");
    destroy = (DestroyFn *)bindOrDie(module, "VESADestroy");
    config = (ConfigFn *)bindOrDie(module, "XcfgConfig");

    /* The reader, straight through its operations. */
    snprintf(path, sizeof path, "%s/reader.txt", ddxServerHome);
    {
        VESAContext *root = vesaOpen(path);
        VESAContext *monitor, *other;
        if (!root) {
            fprintf(stderr, "FAIL VESAOpen(%s) gave null\n", path);
            return 1;
        }
        monitor = section(root, NULL, "[MONITOR]");
        other = section(root, NULL, "[OTHER]");
        if (!monitor || !other) {
            fprintf(stderr, "FAIL sections of %s not found\n", path);
            return 1;
        }
        expectString("MONITOR NAME", getString(monitor, "NAME", NULL), "Foreign Monitor");
        expectString("MONITOR MODEL", getString(monitor, "MODEL", NULL), "VGA");
        expectString("MONITOR default", getString(monitor, "SERIAL", "none"), "none");
        expectString("OTHER NAME", getString(other, "NAME", NULL), "Other");
        /* The root goes first: the text stays until its last context. */
        destroy(root);
        expectString("NAME after root is gone", getString(monitor, "NAME", NULL),
                     "Foreign Monitor");
        destroy(monitor);
        destroy(other);
    }

    /* The configuration file, read into this host's globals. */
    snprintf(configFile, sizeof configFile, "%s/etc/Qorvel.ini", ddxServerHome);
    /* The log is not cleared again until after the clean read, so the empty log expected below
       also covers the refused version. */
    clearLog();
    expectInt("XcfgConfig with another version", config(0x5150000), 0);
    expectInt("XcfgConfig", config(XCFG_INTERFACE_VERSION), 1);
    expectString("log of a clean read", logText, "");
    /* Only the relative entry gains the server home; the tcp/ font server entry has to come
       through unchanged. */
    snprintf(want, sizeof want, "%s/fonts/misc/,tcp/fonthost:7100", ddxServerHome);
    expectString("defaultFontPath", defaultFontPath, want);
    snprintf(want, sizeof want, "%s/etc/Xrgb", ddxServerHome);
    expectString("rgbPath", rgbPath, want);
    expectInt("connBufSize", connBufSize, 4096);
    expectInt("connBufWaterMark", connBufWaterMark, 512);
    expectInt("defaultSnfFormat", defaultSnfFormat, 2);
    expectInt("limitNoFile", limitNoFile, 64);
    expectInt("limitStackSpace", limitStackSpace, -1);
    expectInt("ddxNoBanner", ddxNoBanner, 1);
    expectString("keyboard layout", ddxInfo.keyboard.layout, "de_DE.xkm");
    expectInt("keyboard source", ddxInfo.keyboard.source, 1);
    expectString("pointer device", ddxInfo.pointer.device, "/dev/psaux");
    expectInt("pointer protocol", ddxInfo.pointer.protocol, XCFG_PROTO_PS2);
    expectInt("screen wrap", ddxInfo.screenWrap, 1);
    /* The strings belong to the host after the read. They are released with Xfree and then set to
       null, so no later read finds a dangling pointer. */
    Xfree(defaultFontPath);
    Xfree(rgbPath);
    Xfree(ddxInfo.keyboard.layout);
    Xfree(ddxInfo.pointer.device);
    defaultFontPath = rgbPath = ddxInfo.keyboard.layout = ddxInfo.pointer.device = NULL;

    /* A file that is not there is reported through this host's log. */
    snprintf(configFile, sizeof configFile, "%s/etc/missing.ini", ddxServerHome);
    clearLog();
    expectInt("XcfgConfig on a missing file", config(XCFG_INTERFACE_VERSION), 0);
    snprintf(want, sizeof want, "Failed to open Qorvel.ini file \"%s\".\n", configFile);
    expectString("log of a missing file", logText, want);

    /* The bundled home's configuration: clean, with at least one screen
     * that has its board and monitor. */
    if (argc == 4) {
        /* The home moves along with the file, because relative paths in the bundled configuration
           expand against it. */
        ddxServerHome = argv[3];
        snprintf(configFile, sizeof configFile, "%s/etc/Qorvel.ini", ddxServerHome);
        clearLog();
        expectInt("XcfgConfig on the bundled configuration", config(XCFG_INTERFACE_VERSION), 1);
        expectString("log of the bundled configuration", logText, "");
        expectInt("bundled screens", ddxInfo.numScreens >= 1, 1);
        /* The count is tested again because a failed expectInt does not stop the run, and
           screens[0] may be read only if there is a screen. */
        if (ddxInfo.numScreens >= 1) {
            expectInt("bundled screen has a board", ddxInfo.screens[0]->board != NULL, 1);
            expectInt("bundled screen has a monitor", ddxInfo.screens[0]->monitor != NULL, 1);
        }
    }

    if (failures)
        fprintf(stderr, "%d check(s) failed\n", failures);
    else
        printf("foreign host: config.so loaded and read\n");
    /* Folded to 0 or 1 because an exit status keeps only its low 8 bits: a raw count of 256 would
       read as success. */
    return failures ? 1 : 0;
}
