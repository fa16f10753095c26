/* The sectioned description-file reader: one loaded file shared by cursors
 * ("contexts") that remember the section path through which they came. */
#ifndef LUMENIX_CONFIG_VESA_H
#define LUMENIX_CONFIG_VESA_H

#include "../host/export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VESA_TOKEN_SIZE = 1024, /* token buffer, 1023 characters at most */
    VESA_MAX_DEPTH = 16     /* section names in a context's path */
};

typedef struct VESAFile {
    int refCount;   /* contexts sharing the file */
    int length;     /* bytes in the file */
    char *text;     /* length + 10 bytes, NUL after the last file byte */
    char *end;      /* text + length */
    char *name;     /* copy of the path, for messages */
} VESAFile;

typedef struct VESAContext {
    VESAFile *file;
    char *position;             /* next byte to read */
    int line;                   /* 1 at the start of the text */
    int depth;                  /* names in path */
    char *path[VESA_MAX_DEPTH]; /* own copies, outermost first */
    char token[VESA_TOKEN_SIZE];
} VESAContext;

#ifdef __cplusplus
}
#endif

/* Errors reported through VESAErrorF since the caller last reset it. */
LX_EXPORT int VESAErrors;

LX_EXPORT VESAContext *VESAOpen(const char *path) LX_NOEXCEPT;
LX_EXPORT void VESADestroy(VESAContext *context) LX_NOEXCEPT;
LX_EXPORT int VESAGetFileLength(VESAContext *context) LX_NOEXCEPT;
LX_EXPORT char *VESAToken(VESAContext *context) LX_NOEXCEPT;
LX_EXPORT VESAContext *VESASection(VESAContext *parent, VESAContext **reuse, const char *name) LX_NOEXCEPT;
LX_EXPORT char *VESAGetString(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
LX_EXPORT int VESAGetInt(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
LX_EXPORT int VESAGetScaled(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
/* The variadic part is pairs of (const char *word, int value) ended by a null word. */
LX_EXPORT int VESAGetToken(VESAContext *context, const char *key, const char *def, ...) LX_NOEXCEPT;
LX_EXPORT int VESAGetBool(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
LX_EXPORT int VESAGetIntArray(VESAContext *context, void *dest, int width, int limit) LX_NOEXCEPT;
LX_EXPORT int VESAGetScaledArray(VESAContext *context, void *dest, int width, int limit) LX_NOEXCEPT;
LX_EXPORT int VESAGetStringArray(VESAContext *context, char **dest, int limit) LX_NOEXCEPT;
LX_EXPORT void VESAGetVersion(VESAContext *context, int *major, int *minor) LX_NOEXCEPT;
LX_EXPORT char *VESAGetTag(VESAContext *context) LX_NOEXCEPT;
LX_EXPORT char *VESAGetComment(VESAContext *context) LX_NOEXCEPT;
LX_EXPORT void VESAErrorF(VESAContext *context, const char *format, ...) LX_NOEXCEPT
    __attribute__((format(printf, 2, 3)));

#endif
