/* Preloaded by the ordering tests: records, in order, the calls that decide
   what a crash leaves of a file, each with the inode it concerns, one line a
   call, to the file named by QELM_CALL_LOG:
     write INODE              a write, pwrite or ftruncate of a regular file
     flush INODE              fsync or fdatasync of a regular file
     writeout INODE           sync_file_range that waits for the write-out
     flush-dir INODE          fsync of a directory
     link INODE PATH          a new name for the file INODE
     rename INODE PATH DIR    PATH's file renamed into directory DIR (its inode)
     unlink INODE PATH
     output 1                 a write to standard output
   The log is written with raw system calls, so it records nothing of its own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int log_fd = -1;

static void record(const char* format, ...) {
    if (log_fd < 0) {
        const char* path = getenv("QELM_CALL_LOG");
        if (!path) return;
        log_fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                              0644);
        if (log_fd < 0) return;
    }
    char line[8192];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) syscall(SYS_write, log_fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line);
}

#define REAL(name)                     \
    static __typeof__(name)* real_##name; \
    if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* The inode of `fd` when it is a regular file (kind 'f') or a directory ('d'). */
static unsigned long inode_of_fd(int fd, char* kind) {
    struct stat st;
    *kind = 0;
    if (fd == log_fd || syscall(SYS_fstat, fd, &st) != 0) return 0;
    *kind = S_ISREG(st.st_mode) ? 'f' : S_ISDIR(st.st_mode) ? 'd' : 0;
    return (unsigned long)st.st_ino;
}

static unsigned long inode_of_path(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 ? (unsigned long)st.st_ino : 0;
}

static unsigned long inode_of_dir(const char* path) {
    char copy[4096];
    snprintf(copy, sizeof copy, "%s", path);
    struct stat st;
    return stat(dirname(copy), &st) == 0 ? (unsigned long)st.st_ino : 0;
}

static void record_write(int fd) {
    if (fd == STDOUT_FILENO) {
        record("output 1\n");
        return;
    }
    char kind;
    unsigned long inode = inode_of_fd(fd, &kind);
    if (kind == 'f') record("write %lu\n", inode);
}

static void record_flush(int fd) {
    char kind;
    unsigned long inode = inode_of_fd(fd, &kind);
    if (kind == 'f') record("flush %lu\n", inode);
    if (kind == 'd') record("flush-dir %lu\n", inode);
}

ssize_t write(int fd, const void* data, size_t size) {
    REAL(write);
    ssize_t n = real_write(fd, data, size);
    if (n > 0) record_write(fd);
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    REAL(pwrite);
    ssize_t n = real_pwrite(fd, data, size, at);
    if (n > 0) record_write(fd);
    return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
    REAL(pwrite64);
    ssize_t n = real_pwrite64(fd, data, size, at);
    if (n > 0) record_write(fd);
    return n;
}

int ftruncate(int fd, off_t size) {
    REAL(ftruncate);
    int rc = real_ftruncate(fd, size);
    if (rc == 0) record_write(fd);
    return rc;
}

int ftruncate64(int fd, off_t size) {
    REAL(ftruncate64);
    int rc = real_ftruncate64(fd, size);
    if (rc == 0) record_write(fd);
    return rc;
}

int fsync(int fd) {
    REAL(fsync);
    int rc = real_fsync(fd);
    if (rc == 0) record_flush(fd);
    return rc;
}

int fdatasync(int fd) {
    REAL(fdatasync);
    int rc = real_fdatasync(fd);
    if (rc == 0) record_flush(fd);
    return rc;
}

int sync_file_range(int fd, off64_t at, off64_t size, unsigned int flags) {
    REAL(sync_file_range);
    int rc = real_sync_file_range(fd, at, size, flags);
    char kind;
    unsigned long inode = inode_of_fd(fd, &kind);
    if (rc == 0 && kind == 'f' && (flags & SYNC_FILE_RANGE_WAIT_AFTER))
        record("writeout %lu\n", inode);
    return rc;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    REAL(linkat);
    int rc = real_linkat(from_dir, from, to_dir, to, flags);
    if (rc == 0) record("link %lu %s\n", inode_of_path(to), to);
    return rc;
}

int link(const char* from, const char* to) {
    REAL(link);
    int rc = real_link(from, to);
    if (rc == 0) record("link %lu %s\n", inode_of_path(to), to);
    return rc;
}

int rename(const char* from, const char* to) {
    REAL(rename);
    unsigned long inode = inode_of_path(from);
    int rc = real_rename(from, to);
    if (rc == 0) record("rename %lu %s %lu\n", inode, to, inode_of_dir(to));
    return rc;
}

int unlink(const char* path) {
    REAL(unlink);
    unsigned long inode = inode_of_path(path);
    int rc = real_unlink(path);
    if (rc == 0) record("unlink %lu %s\n", inode, path);
    return rc;
}
