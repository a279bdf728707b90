/* LD_PRELOAD shim for the tests: a slow directory listing on demand.
 *
 * opendir of the directory named by QELM_LIST_DIR first creates the file
 * named by QELM_LIST_MARK (so a test knows the listing is under way), then
 * waits while the file named by QELM_LIST_GATE exists, then lists as usual.
 * Other directories are listed at once. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include "gate.h"

static void hold(const char* name) {
    const char* dir = getenv("QELM_LIST_DIR");
    if (dir && name && strcmp(dir, name) == 0) wait_at_gate("QELM_LIST_MARK", "QELM_LIST_GATE");
}

DIR* opendir(const char* name) {
    static DIR* (*real)(const char*);
    if (!real) real = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
    hold(name);
    return real(name);
}
