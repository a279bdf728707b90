#include "common/interrupt.hpp"

namespace qelm {
namespace {

volatile std::sig_atomic_t interrupt_seen = 0;

extern "C" void on_interrupt(int) { interrupt_seen = 1; }

}  // namespace

// Without SA_RESTART: a write blocked on a full pipe returns, so a run whose
// output nobody reads can still be stopped.
InterruptHandler::InterruptHandler() {
    interrupt_seen = 0;
    if (::sigaction(SIGINT, nullptr, &previous_) != 0) return;
    if (!(previous_.sa_flags & SA_SIGINFO) && previous_.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    installed_ = ::sigaction(SIGINT, &action, nullptr) == 0;
}

InterruptHandler::~InterruptHandler() {
    if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
    interrupt_seen = 0;  // the run it stopped is over
}

bool interrupted() { return interrupt_seen != 0; }

}  // namespace qelm
