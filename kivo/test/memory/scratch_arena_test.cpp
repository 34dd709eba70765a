#include "memory/scratch_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ScratchArena, HandsOutTheBufferInOrderWithoutAlignment) {
  char buffer[16];
  kivo::ScratchArena arena(buffer, sizeof buffer);
  EXPECT_EQ(arena.allocate(3), buffer);
  EXPECT_EQ(arena.allocate(5), buffer + 3);
  EXPECT_EQ(arena.allocate(8), buffer + 8);
  EXPECT_EQ(arena.used(), 16u);
  EXPECT_EQ(arena.heapBlockCount(), 0u);
}

TEST(ScratchArena, OverflowGoesToTheHeapAndIsFreedWithTheArena) {
  char buffer[8];
  kivo::ScratchArena arena(buffer, sizeof buffer);
  std::vector<char*> blocks;
  for (int i = 0; i < 50; ++i) {
    char* block = arena.allocate(100);
    EXPECT_TRUE(block < buffer || block >= buffer + sizeof buffer);
    std::memset(block, i, 100);  // ASan checks that each block has its full size
    blocks.push_back(block);
  }
  EXPECT_EQ(arena.heapBlockCount(), 50u);
  EXPECT_EQ(blocks[49][99], 49);
  // A request that still fits the buffer comes from it even after overflow.
  EXPECT_EQ(arena.allocate(8), buffer);
  // Leaks of the blocks or of the overflow list show under ASan at exit.
}

}  // namespace
