/* The gate the test shims hold a call at: the file named by the variable
 * `mark` is created (so a test knows the call is reached), then the call
 * waits while the file named by the variable `gate` exists. Signals do not
 * cut the wait short. */
#ifndef QELM_SHIM_GATE_H
#define QELM_SHIM_GATE_H

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void wait_at_gate(const char* mark_variable, const char* gate_variable) {
    const char* mark = getenv(mark_variable);
    const char* gate = getenv(gate_variable);
    if (mark) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    while (gate && access(gate, F_OK) == 0) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
}

#endif
