// Ctrl+C during a run. While an InterruptHandler is in scope, SIGINT only
// sets a flag; the bump checks it at its safe points (before writing, between
// files, before starting any outside program) and stops there, so no file is
// left half-written. An outside program already running is in qelm's process
// group, receives the interrupt itself and is waited for.
#pragma once

#include <csignal>

namespace qelm {

// The exit status of a run stopped by an interrupt (128 + SIGINT).
inline constexpr int interrupted_status = 130;

// Installs qelm's SIGINT handler for one run; puts the previous disposition
// back on destruction. The flag starts and ends clear. An ignored SIGINT (a
// background job) stays ignored.
class InterruptHandler {
public:
    InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;
    ~InterruptHandler();

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

// True once SIGINT has arrived while the handler is in scope.
bool interrupted();

}  // namespace qelm
