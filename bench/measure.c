/* Runs one command and prints its wall time, CPU time and peak resident
 * memory: "<seconds> <cpu seconds> <peak bytes> <exit status>".
 *
 *   bench_measure STDERR-FILE COMMAND [ARG...]
 *
 * The command's input and output are /dev/null and its standard error goes
 * to STDERR-FILE. The driver starts commands through this small process
 * because a child's peak memory also counts the memory of the process it was
 * started from, which for the Python driver is tens of megabytes. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: bench_measure STDERR-FILE COMMAND [ARG...]\n");
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid < 0) {
        perror("measure: fork");
        return 1;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        int errors = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || errors < 0) _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errors, 2);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        perror("measure: wait4");
        return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%.9f %.6f %ld %d\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
           usage.ru_maxrss * 1024L, code);
    return 0;
}
