#include "common/sigchain.hpp"

#include <atomic>
#include <mutex>

namespace qelm {
namespace {

constexpr int chain_capacity = 8;

struct Entry {
    PushId id = 0;
    struct sigaction action {};
};

// One signal's chain: what was in force before the first push, then the
// pushes still in place, latest last.
struct Chain {
    struct sigaction original {};
    Entry entries[chain_capacity];
    std::atomic<int> depth{0};
};

// The chains in use, each taken from a small pool at its signal's first push
// and kept for the process's life: the few signals qelm handles lie together
// in a page or two of the program's data, not one page each (a page touched
// is a page fault, a good part of a short run's time). A push for a signal
// beyond the pool's size does not take effect.
constexpr int chain_slots = 32;

struct Chains {
    std::mutex mutex;
    PushId last_id = 0;
    int used = 0;
    std::atomic<Chain*> of[NSIG]{};  // read by handlers: lock-free
    Chain slots[chain_slots];
};

constinit Chains chains;

// The chain of `sig` for a push (the mutex held), taken from the pool at the
// first push; nullptr when the pool is used up.
Chain* chain_to_push(int sig) {
    if (Chain* chain = chains.of[sig].load()) return chain;
    if (chains.used == chain_slots) return nullptr;
    Chain* chain = &chains.slots[chains.used++];
    chains.of[sig].store(chain);
    return chain;
}

bool valid(int sig) { return sig > 0 && sig < NSIG; }

bool is_ignored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

bool is_default(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

// A push of the handler already in force always stacks on it: two calls on
// two threads each keep it for as long as they need it.
bool holds(PushWhen when, const struct sigaction& now, SignalHandler handler) {
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == handler) return true;
    switch (when) {
        case PushWhen::always: return true;
        case PushWhen::unless_ignored: return !is_ignored(now);
        case PushWhen::only_default: return is_default(now);
        case PushWhen::children_discarded:
            return is_ignored(now) || (now.sa_flags & SA_NOCLDWAIT) != 0;
    }
    return false;
}

struct sigaction to_sigaction(const SignalAction& action) {
    struct sigaction result {};
    result.sa_handler = action.handler;
    result.sa_flags = action.flags;
    sigemptyset(&result.sa_mask);
    for (int sig : action.blocked)
        if (sig != 0) sigaddset(&result.sa_mask, sig);
    return result;
}

// What is in force under the top: the entry below it, or the original.
const struct sigaction& below_top(const Chain& chain, int depth) {
    return depth >= 2 ? chain.entries[depth - 2].action : chain.original;
}

// What a handler at the top passes on to: the first disposition below it
// that is not the same handler pushed again by another call.
const struct sigaction& under_handler(const Chain& chain, int depth) {
    SignalHandler top = chain.entries[depth - 1].action.sa_handler;
    int at = depth - 2;
    while (at >= 0 && chain.entries[at].action.sa_handler == top) --at;
    return at >= 0 ? chain.entries[at].action : chain.original;
}

}  // namespace

PushId push_signal(int sig, const SignalAction& action, PushWhen when) {
    if (!valid(sig)) return 0;
    std::lock_guard lock(chains.mutex);
    Chain* pushed_on = chain_to_push(sig);
    if (pushed_on == nullptr) return 0;
    Chain& chain = *pushed_on;
    int depth = chain.depth.load();
    if (depth == chain_capacity) return 0;
    struct sigaction now {};
    if (depth == 0) {
        // The host may have changed it since the last pop.
        if (::sigaction(sig, nullptr, &chain.original) != 0) return 0;
        now = chain.original;
    } else {
        now = chain.entries[depth - 1].action;
    }
    if (!holds(when, now, action.handler)) return 0;
    Entry& entry = chain.entries[depth];
    entry.action = to_sigaction(action);
    entry.id = ++chains.last_id;
    if (entry.id == 0) entry.id = ++chains.last_id;  // 0 means "not pushed"
    chain.depth.store(depth + 1);             // published before it takes effect
    if (::sigaction(sig, &entry.action, nullptr) != 0) {
        chain.depth.store(depth);
        return 0;
    }
    return entry.id;
}

void pop_signal(int sig, PushId id) {
    if (id == 0 || !valid(sig)) return;
    std::lock_guard lock(chains.mutex);
    Chain* popped_from = chains.of[sig].load();
    if (popped_from == nullptr) return;
    Chain& chain = *popped_from;
    int depth = chain.depth.load();
    int at = depth - 1;
    while (at >= 0 && chain.entries[at].id != id) --at;
    if (at < 0) return;
    if (at == depth - 1) {
        // The top goes: what was under it takes effect first.
        ::sigaction(sig, &below_top(chain, depth), nullptr);
        chain.depth.store(depth - 1);
        return;
    }
    // Popped out of order (calls on two threads that ended the other way
    // round): the top stays in force.
    for (int i = at; i + 1 < depth; ++i) chain.entries[i] = chain.entries[i + 1];
    chain.depth.store(depth - 1);
}

void use_signal_below(int sig) {
    const Chain* chain = valid(sig) ? chains.of[sig].load() : nullptr;
    if (chain == nullptr) return;
    int depth = chain->depth.load();
    if (depth > 0) ::sigaction(sig, &under_handler(*chain, depth), nullptr);
}

void use_signal_default(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}

void use_signal_top(int sig) {
    const Chain* chain = valid(sig) ? chains.of[sig].load() : nullptr;
    if (chain == nullptr) return;
    int depth = chain->depth.load();
    if (depth > 0) ::sigaction(sig, &chain->entries[depth - 1].action, nullptr);
}

}  // namespace qelm
