/* Preloaded by the fault tests: rename() of a writer's temporary name
   (one holding ".qelm-new-") never returns, so a test can kill
   qelm in the instant between naming a new file and renaming it. */
#define _GNU_SOURCE
#include <string.h>
#include <time.h>

int rename(const char* from, const char* to) {
    (void)to;
    const char* name = strrchr(from, '/');
    name = name ? name + 1 : from;
    if (strstr(name, ".qelm-new-") != NULL)
        for (;;) {
            struct timespec pause = {1, 0};
            nanosleep(&pause, NULL);
        }
    extern int renameat(int, const char*, int, const char*);
    return renameat(-100 /* AT_FDCWD */, from, -100, to);
}
