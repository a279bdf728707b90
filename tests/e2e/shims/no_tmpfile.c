/* Preloaded by the fault tests: open() refuses O_TMPFILE as a file system
   without unnamed files does (EOPNOTSUPP), so the writer takes its named
   temporary file path. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

static int refuse(int flags) {
    if ((flags & O_TMPFILE) != O_TMPFILE) return 0;
    errno = EOPNOTSUPP;
    return 1;
}

#define WRAP(name)                                                                 \
    int name(const char* path, int flags, ...) {                                   \
        static int (*real)(const char*, int, ...);                                 \
        if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #name); \
        if (refuse(flags)) return -1;                                              \
        va_list args;                                                              \
        va_start(args, flags);                                                     \
        mode_t mode = va_arg(args, mode_t);                                        \
        va_end(args);                                                              \
        return real(path, flags, mode);                                            \
    }

WRAP(open)
WRAP(open64)
