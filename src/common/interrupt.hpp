// Ctrl+C during a run. While an InterruptHandler is in scope, SIGINT only
// sets the flag of the call that made it; the bump checks that flag at its
// safe points (before writing, between files, before starting any outside
// program) and stops there, so no file is left half-written. An outside
// program already running is in qelm's process group, receives the interrupt
// itself and is waited for.
//
// The flag belongs to the call: the handler is an object of the call's own,
// and the signal handler reaches it through a fixed table of the flags in
// scope, each published for the handler's lifetime only. A SIGINT delivered
// to any thread of the process sets every published flag.
#pragma once

#include <csignal>
#include <optional>

#include "common/sigchain.hpp"

namespace qelm {

// The exit status of a run stopped by an interrupt (128 + SIGINT).
inline constexpr int interrupted_status = 130;

// Pushes qelm's SIGINT handler for one call; pops it on destruction, which
// puts the previous disposition back. An ignored SIGINT (a background job)
// stays ignored. interrupted() on the same thread reads this handler's flag
// while it is the innermost one in scope.
class InterruptHandler {
public:
    InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;
    ~InterruptHandler();

    // True once SIGINT has arrived while this handler was in scope.
    bool seen() const { return seen_ != 0; }
    // Pops the handler now, before the object ends (the host's disposition
    // back first, then the host told of the interrupt).
    void remove();

private:
    volatile std::sig_atomic_t seen_ = 0;
    int slot_ = -1;
    std::optional<PushedSignal> push_;
    InterruptHandler* outer_ = nullptr;
};

// True once SIGINT has arrived while the calling thread's innermost
// InterruptHandler is in scope; false with none.
bool interrupted();

}  // namespace qelm
