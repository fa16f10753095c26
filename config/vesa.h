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

/* A loaded file is made and released by the reader alone (VESAOpen,
 * VESAOpenText, the last VESADestroy), which keeps what lookups learn of
 * its text in the same block: never make or copy one elsewhere. */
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

/* Strings handed out "in the token buffer" live in the context and are
 * valid until its next read; strings "for the caller" are new and released
 * with Xfree. Reports go through VESAErrorF; a missing section is none. */

/* Loads the file at path. A new root context for the caller (VESADestroy);
 * null, with no message and nothing left allocated, when the file cannot
 * be opened or read or memory runs out. */
LX_EXPORT VESAContext *VESAOpen(const char *path) LX_NOEXCEPT;
/* Loads a copy of the length bytes at text, read as a file of that name
 * (the name its messages give). A new root context for the caller
 * (VESADestroy); null for a null name or text, a negative length or memory
 * running out. */
LX_EXPORT VESAContext *VESAOpenText(const char *name, const char *text, int length) LX_NOEXCEPT;
/* Releases the context, and the loaded file with its last context; null is
 * ignored. */
LX_EXPORT void VESADestroy(VESAContext *context) LX_NOEXCEPT;
/* The loaded file's length in bytes; 0 for a null context. */
LX_EXPORT int VESAGetFileLength(VESAContext *context) LX_NOEXCEPT;
/* The next token, in the token buffer (cut to 1023 characters, reported);
 * null at the end of the text or at an illegal byte (reported; reading
 * goes on behind it). */
LX_EXPORT char *VESAToken(VESAContext *context) LX_NOEXCEPT;
/* Finds section name (null: the next one of the context's own name) from
 * parent. The context is a new one for the caller when reuse is null, else
 * *reuse moved there (parent itself when reuse points to it). Null when the
 * section is not there, the path has no slot left for name (reported) or
 * memory runs out: the working context, new or *reuse, is then released
 * and must not be touched again. */
LX_EXPORT VESAContext *VESASection(VESAContext *parent, VESAContext **reuse, const char *name) LX_NOEXCEPT;
/* The value of statement key, else def, in the token buffer; null when
 * there is neither. A key without "=" and value is reported ("synatx
 * error", spelt so on purpose: log readers rely on it) and counts as
 * absent. The context does not move. */
LX_EXPORT char *VESAGetString(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
/* The value read as an integer ("0x" hex, leading 0 octal), low 32 bits; 0
 * with neither statement nor def. A value that does not read is reported
 * and gives def's value when def reads and the file held the value, else 0. */
LX_EXPORT int VESAGetInt(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
/* The value in thousandths (25.175 gives 25175); 0 with neither statement
 * nor def; -1, reported, when it does not read. */
LX_EXPORT int VESAGetScaled(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
/* The value paired with the word the statement (or def) holds; 0 with
 * neither; an unknown word is reported and gives the last pair's value (0
 * for no pairs). The variadic part is pairs of (const char *word, int
 * value) ended by a null word. */
LX_EXPORT int VESAGetToken(VESAContext *context, const char *key, const char *def, ...) LX_NOEXCEPT;
/* NO and FALSE 0, YES and TRUE 1; 0 with neither statement nor def; an
 * unknown word is reported and gives 1. */
LX_EXPORT int VESAGetBool(VESAContext *context, const char *key, const char *def) LX_NOEXCEPT;
/* Reads the list at the context's position into dest, elements of width 1,
 * 2 or 4 bytes (the low-order bytes). The number stored; -1 for more than
 * limit + 1 elements, an element that does not read (reported), another
 * width or a null dest. Elements stored before a refusal stay stored; the
 * context is left after the token that ended the list (untouched for a
 * width or dest refused at once). */
LX_EXPORT int VESAGetIntArray(VESAContext *context, void *dest, int width, int limit) LX_NOEXCEPT;
/* VESAGetIntArray for values in thousandths. */
LX_EXPORT int VESAGetScaledArray(VESAContext *context, void *dest, int width, int limit) LX_NOEXCEPT;
/* Reads the list at the context's position into dest as strings for the
 * caller. The number stored; -1 for more than limit + 1 elements, a null
 * dest or memory running out. Strings stored before a refusal stay the
 * caller's; the context is left after the token that ended the list. */
LX_EXPORT int VESAGetStringArray(VESAContext *context, char **dest, int limit) LX_NOEXCEPT;
/* Sets major and minor from the context's [VERSION] section ("%i.%i" then
 * ";"), or both to -1. The context does not move. */
LX_EXPORT void VESAGetVersion(VESAContext *context, int *major, int *minor) LX_NOEXCEPT;
/* The tokens from the context's position up to ";" joined, at most 1023
 * characters (longer is reported and cut), as a string for the caller; null
 * when memory runs out. The context is left after the ";". */
LX_EXPORT char *VESAGetTag(VESAContext *context) LX_NOEXCEPT;
/* The raw text of the context's [COMMENT] section, line ends at both ends
 * taken off, as a string for the caller; null without such a section, a
 * line after its header or a later "[", or when memory runs out. The
 * context does not move. */
LX_EXPORT char *VESAGetComment(VESAContext *context) LX_NOEXCEPT;
/* Logs "[file:line] " and the message ("[?:0] " without a context) and
 * counts it in VESAErrors. */
LX_EXPORT void VESAErrorF(VESAContext *context, const char *format, ...) LX_NOEXCEPT
    __attribute__((format(printf, 2, 3)));

#endif
