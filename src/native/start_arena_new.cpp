// The static command's allocation functions: the first 64 KiB of a run come
// from a buffer in the program's own zeroed data (common/start_arena.hpp),
// the rest from malloc. The static C library's malloc maps a fresh 64 KiB
// region for each size of block it is first asked for (and asks the kernel
// for the processor count): in `qelm current`, 12 of 33 system calls and 5 of
// 42 page faults, where its start-up time goes. Blocks in the buffer are never
// freed; a long run soon goes past it and is served by malloc alone. Linked
// into the static musl command only (cmake/StaticLinking.cmake); over-aligned
// allocations keep the C++ runtime's own functions.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "common/start_arena.hpp"

namespace {

constexpr std::size_t buffer_size = std::size_t{64} << 10;
alignas(qelm::StartArena::alignment) std::byte buffer[buffer_size];
constinit qelm::StartArena arena{buffer};

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = arena.take(size)) return block;
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void operator delete(void* block) noexcept {
    if (!arena.holds(block)) std::free(block);
}

void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }
