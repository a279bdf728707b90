/* LD_PRELOAD shim for the tests: a slow disk on demand.
 *
 * fsync, fdatasync and syncfs first create the file named by QELM_FSYNC_MARK (so a
 * test knows a write is under way), then wait while the file named by
 * QELM_FSYNC_GATE exists, then do the real call. Signals do not cut the
 * wait short, as they would not cut a real slow flush short.
 *
 * With QELM_FSYNC_REPLACED naming a file and QELM_FSYNC_INODE its inode
 * number before the run, only the flushes after that file was replaced (a
 * new inode renamed over it) are held: a test can stop a run between one
 * file written and the next, whatever the writer's batches. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* False while the file named by QELM_FSYNC_REPLACED still has its old inode. */
static int replaced(void) {
    const char* path = getenv("QELM_FSYNC_REPLACED");
    const char* inode = getenv("QELM_FSYNC_INODE");
    if (!path || !inode) return 1;
    struct stat st;
    return stat(path, &st) == 0 && st.st_ino != strtoull(inode, NULL, 10);
}

static void hold(void) {
    if (!replaced()) return;
    const char* mark = getenv("QELM_FSYNC_MARK");
    const char* gate = getenv("QELM_FSYNC_GATE");
    if (mark) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    while (gate && access(gate, F_OK) == 0) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    hold();
    return real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    hold();
    return real(fd);
}

int syncfs(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
    hold();
    return real(fd);
}
