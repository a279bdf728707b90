/* LD_PRELOAD shim for the tests: a slow directory listing on demand.
 *
 * opendir of the directory named by QELM_LIST_DIR first creates the file
 * named by QELM_LIST_MARK (so a test knows the listing is under way), then
 * waits while the file named by QELM_LIST_GATE exists, then lists as usual.
 * Other directories are listed at once. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void hold(const char* name) {
    const char* dir = getenv("QELM_LIST_DIR");
    if (!dir || !name || strcmp(dir, name) != 0) return;
    const char* mark = getenv("QELM_LIST_MARK");
    const char* gate = getenv("QELM_LIST_GATE");
    if (mark) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    while (gate && access(gate, F_OK) == 0) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
}

DIR* opendir(const char* name) {
    static DIR* (*real)(const char*);
    if (!real) real = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
    hold(name);
    return real(name);
}
