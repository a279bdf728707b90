/* Runs one command and prints its wall time, CPU time and peak resident
 * memory: "<seconds> <cpu seconds> <peak bytes> <exit status>".
 *
 *   bench_measure STDERR-FILE LIMIT-SECONDS COMMAND [ARG...]
 *
 * The command's input and output are /dev/null and its standard error goes
 * to STDERR-FILE. A command still running after LIMIT-SECONDS (0: no limit)
 * is killed and reported with status "stopped". The driver starts commands
 * through this small process because a child's peak memory also counts the
 * memory of the process it was started from, which for the Python driver is
 * tens of megabytes. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

static volatile sig_atomic_t expired = 0;
static void on_alarm(int signal) {
    (void)signal;
    expired = 1;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: bench_measure STDERR-FILE LIMIT-SECONDS COMMAND [ARG...]\n");
        return 2;
    }
    unsigned limit = (unsigned)strtoul(argv[2], NULL, 10);
    struct sigaction action = {0};
    action.sa_handler = on_alarm; /* no SA_RESTART: wait4 returns EINTR */
    sigaction(SIGALRM, &action, NULL);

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
        execv(argv[3], argv + 3);
        _exit(127);
    }
    if (limit > 0) alarm(limit);
    int status = 0;
    struct rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("measure: wait4");
            return 1;
        }
        if (expired) kill(pid, SIGKILL);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%.9f %.6f %ld ", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
           usage.ru_maxrss * 1024L);
    if (expired)
        printf("stopped\n");
    else
        printf("%d\n", code);
    return 0;
}
