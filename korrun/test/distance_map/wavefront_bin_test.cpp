/*
 * Checks that wavefront cells, each a position with its source, come back from a bin unchanged and
 * in the order they were queued. The layout decides from the grid's size and reach whether cells
 * are packed and how many words each takes. The bin is addressed in words, so writing and reading
 * must go through the same layout.
 */
#include "distance_map/wavefront_bin.h"

#include <gtest/gtest.h>

#include <vector>

namespace quor {
namespace {

bool sameCell(const WavefrontCell& a, const WavefrontCell& b) {
  return a.x == b.x && a.y == b.y && a.sourceX == b.sourceX && a.sourceY == b.sourceY;
}

TEST(WavefrontBin, CellsComeBackAsQueuedInEitherLayout) {
  constexpr int32_t side = WavefrontCellLayout::kPackedSideLimit;
  constexpr int32_t reach = int32_t(WavefrontCellLayout::kPackedReachLimit);
  struct Case {
    const char* name;
    int32_t width, height;
    int64_t reach;
    bool packed;
    std::vector<WavefrontCell> cells;
  };
  // The first case sits exactly on the side and reach limits for packing; the next three each
  // exceed a single limit by one, and the last uses the largest size an int32_t holds.
  const std::vector<Case> cases = {
      {"packed, the corners and the reach both ways",
       side,
       side,
       reach,
       true,
       {{0, 0, 0, 0},
        {side - 1, side - 1, side - 1 - reach, side - 1 - reach},
        {0, side - 1, reach, side - 1 - reach},
        {reach, 0, 0, reach},
        {12345, 67890, 12345 + reach, 67890 - reach}}},
      {"wider than packs", side + 1, 3, 1, false, {{side, 2, side - 1, 1}, {0, 0, 1, 1}}},
      {"taller than packs", 3, side + 1, 1, false, {{2, side, 1, side - 1}}},
      {"reaching farther than packs",
       40000,
       40000,
       reach + 1,
       false,
       {{0, 0, reach + 1, reach + 1}, {39999, 39999, 0, 0}}},
      {"the largest grid",
       INT32_MAX,
       INT32_MAX,
       INT32_MAX,
       false,
       {{INT32_MAX - 1, INT32_MAX - 1, 0, INT32_MAX - 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WavefrontCellLayout layout(c.width, c.height, c.reach);
    EXPECT_EQ(layout.packed(), c.packed);
    WavefrontBin bin;
    // Enough cells to fill several blocks, so that cells are read back
    // across the blocks' boundaries.
    constexpr size_t rounds = 9000;
    for (size_t round = 0; round < rounds; ++round)
      for (const WavefrontCell& cell : c.cells)
        layout.write(cell, bin.append(layout.wordsPerCell()));
    ASSERT_EQ(bin.wordCount(), rounds * c.cells.size() * layout.wordsPerCell());
    // Steps one cell at a time: with five cells per round, the seventh cell read has index 6 and
    // must equal c.cells[1].
    for (size_t i = 0; i < bin.wordCount(); i += layout.wordsPerCell()) {
      const WavefrontCell& expected = c.cells[(i / layout.wordsPerCell()) % c.cells.size()];
      const WavefrontCell got = layout.read(bin.words(i));
      // Ends the test at the first mismatch, since one misread cell could otherwise repeat in
      // thousands of rounds.
      ASSERT_TRUE(sameCell(got, expected)) << "word " << i << ": " << got.x << ", " << got.y
                                           << " from " << got.sourceX << ", " << got.sourceY;
    }
  }
}

}  // namespace
}  // namespace quor
