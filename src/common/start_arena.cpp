#include "common/start_arena.hpp"

#include <functional>

namespace qelm {

void* StartArena::take(std::size_t size) {
    if (size > buffer_.size()) return nullptr;
    std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded == 0) rounded = alignment;
    std::size_t at = used_.load(std::memory_order_relaxed);
    while (rounded <= buffer_.size() - at) {
        if (used_.compare_exchange_weak(at, at + rounded, std::memory_order_relaxed))
            return buffer_.data() + at;
    }
    return nullptr;
}

bool StartArena::holds(const void* block) const {
    // std::less gives a total order over all pointers, as the built-in < does not.
    std::less<const void*> before;
    return !before(block, buffer_.data()) && before(block, buffer_.data() + buffer_.size());
}

}  // namespace qelm
