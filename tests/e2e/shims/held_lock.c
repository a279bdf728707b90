/* Preloaded by the lock tests: a bump held just before it takes its lock.
 *
 * flock with LOCK_EX first creates the file named by QELM_LOCK_MARK (so a test
 * knows qelm has read its configuration once and is about to lock), then waits
 * while the file named by QELM_LOCK_GATE exists, then does the real call. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

int flock(int fd, int operation) {
    static int (*real)(int, int);
    if (!real) real = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    const char* mark = getenv("QELM_LOCK_MARK");
    const char* gate = getenv("QELM_LOCK_GATE");
    if (operation & LOCK_EX) {
        if (mark) {
            int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (made >= 0) close(made);
        }
        while (gate && access(gate, F_OK) == 0) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
    }
    return real(fd, operation);
}
