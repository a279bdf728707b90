// The first allocations of a run, taken from one fixed buffer: a short run
// (`qelm current`) then maps no allocator pages of its own and makes no system
// call for memory. Memory is handed out in order and never reused; a request
// that no longer fits gets nullptr, and the caller turns to malloc. Safe to
// use from several threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>

namespace qelm {

class StartArena {
public:
    // Every block handed out is aligned to this (as malloc's are).
    static constexpr std::size_t alignment = 16;

    // `buffer` must be aligned to `alignment` and outlive the arena.
    constexpr explicit StartArena(std::span<std::byte> buffer) : buffer_(buffer) {}

    // `size` bytes (at least one) from the buffer, or nullptr when they do not fit.
    void* take(std::size_t size);
    // Whether `block` lies in the buffer (so it is not the C library's to free).
    bool holds(const void* block) const;

private:
    std::span<std::byte> buffer_;
    std::atomic<std::size_t> used_{0};
};

}  // namespace qelm
