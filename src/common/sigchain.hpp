// The one place that changes what a signal does. Every part of qelm pushes
// its handler for a signal and pops it when done, and the disposition that
// was in force before the first push comes back with the last pop (git's
// sigchain is the model). Nothing else calls sigaction or signal.
//
// Thread-aware: pushes and pops from several threads at once are serialised,
// and a push may be popped out of order (two calls on two threads end in
// either order); the disposition in force is always that of the latest push
// still in place. A handler reads only fixed storage, so it may run on any
// thread at any moment.
#pragma once

#include <signal.h>

#include <array>

namespace qelm {

using SignalHandler = void (*)(int);

// When a push takes effect, judged on the disposition in force at the time.
// A push of the very handler in force always does.
enum class PushWhen {
    always,
    unless_ignored,       // an ignored signal stays ignored (a background job)
    only_default,         // a host's own handler or an ignored signal is kept
    children_discarded,   // SIGCHLD ignored or SA_NOCLDWAIT: exit statuses are lost
};

// What a push installs: `handler` (a function, SIG_DFL or SIG_IGN) with
// `flags`, holding back the signals in `blocked` (0 for none) while it runs.
struct SignalAction {
    SignalHandler handler = SIG_DFL;
    int flags = 0;
    std::array<int, 8> blocked{};
};

// One push, to be popped with the signal it was made for; 0 when the push did
// not take effect (its condition did not hold, the chain is full, or chains
// are in use for 32 other signals already).
using PushId = unsigned;

PushId push_signal(int sig, const SignalAction& action, PushWhen when = PushWhen::always);
void pop_signal(int sig, PushId id);

// A push for the length of a scope.
class PushedSignal {
public:
    PushedSignal(int sig, const SignalAction& action, PushWhen when = PushWhen::always)
        : sig_(sig), id_(push_signal(sig, action, when)) {}
    PushedSignal(const PushedSignal&) = delete;
    PushedSignal& operator=(const PushedSignal&) = delete;
    ~PushedSignal() { pop_signal(sig_, id_); }
    bool took_effect() const { return id_ != 0; }

private:
    int sig_;
    PushId id_;
};

// For a handler at the top of its chain; async-signal-safe. They change only
// what the kernel does with the next delivery, never the chain itself.
void use_signal_below(int sig);    // the first disposition under the top that is not
                                   // the top's handler pushed again
void use_signal_default(int sig);  // SIG_DFL
void use_signal_top(int sig);      // the top again

}  // namespace qelm
