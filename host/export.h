/* Symbol visibility for the plain-C interface between host and modules.
 * Everything is compiled with hidden visibility; only what carries one of
 * these markers is seen across a module boundary. */
#ifndef LUMENIX_HOST_EXPORT_H
#define LUMENIX_HOST_EXPORT_H

#ifdef __cplusplus
#define LX_EXTERN_C extern "C"
#else
#define LX_EXTERN_C extern
#endif

/* An entry point a module exports, or a service or global the host provides. */
#define LX_EXPORT LX_EXTERN_C __attribute__((visibility("default")))

/* Ends the declaration of a module's entry point. In C++ no exception can
 * leave it: the definition must say noexcept as well, and an exception
 * that reached it would end the process there instead of crossing into the
 * caller. */
#ifdef __cplusplus
#define LX_NOEXCEPT noexcept
#else
#define LX_NOEXCEPT
#endif

#endif
