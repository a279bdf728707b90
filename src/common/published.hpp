// A fixed table through which code in progress shows a signal handler what
// it owns, for as long as it owns it: each entry is published before the
// handler may need it and withdrawn once it is not, and a withdrawal waits
// until no handler is still reading. The handler's side is async-signal-safe
// (lock-free atomics and fixed storage only), on whatever thread it runs.
#pragma once

#include <atomic>
#include <sched.h>

namespace qelm {

template <class T, int Slots>
class Published {
public:
    // The slot that now holds `item`, or -1 when every slot is taken.
    int publish(T* item) {
        for (int i = 0; i < Slots; ++i) {
            T* expected = nullptr;
            if (slots_[i].compare_exchange_strong(expected, item)) return i;
        }
        return -1;
    }

    // Takes `slot` back; on return no handler can still be reading its item.
    void withdraw(int slot) {
        if (slot < 0) return;
        slots_[slot].store(nullptr);
        while (readers_.load() != 0) ::sched_yield();
    }

    // For a signal handler: `visit` on every item published.
    template <class Visit>
    void for_each(Visit visit) {
        readers_.fetch_add(1);
        for (auto& slot : slots_)
            if (T* item = slot.load()) visit(*item);
        readers_.fetch_sub(1);
    }

private:
    std::atomic<T*> slots_[Slots]{};
    std::atomic<int> readers_{0};
};

}  // namespace qelm
