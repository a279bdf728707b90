#include "common/interrupt.hpp"

#include "common/published.hpp"

namespace qelm {
namespace {

// The flags of the handlers in scope, on every thread.
Published<volatile std::sig_atomic_t, 64> flags;

// The calling thread's innermost handler: how interrupted() finds its call.
thread_local InterruptHandler* innermost = nullptr;

extern "C" void on_interrupt(int) {
    flags.for_each([](volatile std::sig_atomic_t& seen) { seen = 1; });
}

}  // namespace

// Without SA_RESTART: a write blocked on a full pipe returns, so a run whose
// output nobody reads can still be stopped.
InterruptHandler::InterruptHandler() : outer_(innermost) {
    innermost = this;
    slot_ = flags.publish(&seen_);  // before the handler can run
    push_.emplace(SIGINT, SignalAction{on_interrupt}, PushWhen::unless_ignored);
}

InterruptHandler::~InterruptHandler() {
    remove();
    innermost = outer_;
}

void InterruptHandler::remove() {
    push_.reset();
    flags.withdraw(slot_);
    slot_ = -1;
}

bool interrupted() { return innermost != nullptr && innermost->seen(); }

}  // namespace qelm
