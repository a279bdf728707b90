#include "common/start_arena.hpp"

#include <span>

#include <gtest/gtest.h>

namespace qelm {
namespace {

std::size_t offset_in(const std::byte* buffer, const void* block) {
    return static_cast<std::size_t>(static_cast<const std::byte*>(block) - buffer);
}

// Blocks come in order, each aligned and apart from the one before, until
// the buffer is used up; then nullptr, also for a size that is too large.
TEST(StartArena, HandsOutAlignedBlocksInOrderUntilFull) {
    alignas(StartArena::alignment) std::byte buffer[64]{};
    StartArena arena{buffer};
    struct Step {
        std::size_t size;
        std::size_t offset;  // `none`: nullptr
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const Step steps[] = {{1, 0},      {0, 16},     {17, 32},
                          {100, none}, {16, none}, {static_cast<std::size_t>(-1), none}};
    for (const Step& step : steps) {
        void* block = arena.take(step.size);
        if (step.offset == none) {
            EXPECT_EQ(block, nullptr) << "size " << step.size;
        } else {
            ASSERT_NE(block, nullptr) << "size " << step.size;
            EXPECT_EQ(offset_in(buffer, block), step.offset) << "size " << step.size;
        }
    }
}

TEST(StartArena, HoldsOnlyItsOwnBuffer) {
    alignas(StartArena::alignment) std::byte around[64]{};
    StartArena arena{std::span(around + 16, 32)};
    EXPECT_TRUE(arena.holds(around + 16));
    EXPECT_TRUE(arena.holds(around + 47));
    EXPECT_FALSE(arena.holds(around + 48));
    EXPECT_FALSE(arena.holds(around + 15));
    EXPECT_FALSE(arena.holds(nullptr));
    int elsewhere = 0;
    EXPECT_FALSE(arena.holds(&elsewhere));
}

}  // namespace
}  // namespace qelm
