/*
 * Checks that walkLethalSeeds, which hands a grid's lethal cells to a wavefront partly one by one
 * and partly as runs of enclosed cells, leads to the same result as emitting each lethal cell
 * singly. A policy records the winning source and key of each visited cell; runWavefront runs the
 * wavefront with either seeding and returns those records, which the first test compares on random
 * blocky grids. The second test calls the walk without a wavefront and checks which cells come
 * singly and which in runs.
 */
#include "distance_map/lethal_seed_walk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "distance_map/wavefront.h"

namespace quor {
namespace {

// A distance policy that records, per cell, the source it was reached from
// and the key: what the wavefront decided, whichever way the seeds came.
class RecordingPolicy {
 public:
  using Key = uint32_t;

  // Keeps a reference to the grid, which must outlive the policy. The shift is where the grid's
  // cell (0, 0) lies in the wavefront's map. Cells never visited keep source -1 and key
  // UINT32_MAX, so two runs also differ if one reaches a cell the other does not.
  RecordingPolicy(const Costmap2D& grid, int32_t shiftX, int32_t shiftY, int32_t width,
                  int32_t height, uint32_t limit, int64_t statedReach)
      : _grid(grid),
        _shiftX(shiftX),
        _shiftY(shiftY),
        _width(width),
        _sources(size_t(width) * size_t(height), -1),
        _keys(size_t(width) * size_t(height), UINT32_MAX),
        _limit(limit),
        _statedReach(statedReach) {}

  // The key is the squared distance to the source, and the limit itself is still accepted: with
  // 50, an offset of (5, 5) or (7, 1) passes and (6, 4), which is 52, does not.
  bool neighbourKey(int64_t dx, int64_t dy, Key* key) const {
    *key = uint32_t(dx * dx + dy * dy);
    return *key <= _limit;
  }
  int64_t maxSourceOffset() const { return _statedReach; }
  WavefrontVisit visit(const WavefrontCell& cell, int64_t index, Key key) {
    // The source is stored as its cell index in the grown map, so comparing runs also tells apart
    // two seeds at equal distance.
    _sources[size_t(index)] = int64_t(cell.sourceY) * _width + cell.sourceX;
    _keys[size_t(index)] = key;
    ++visits;
    return WavefrontVisit::kSpread;
  }
  // Translates map coordinates back to the grid's; cells of the margin fall outside it and are
  // never seeds.
  bool isPendingSeed(int32_t x, int32_t y, int64_t) const {
    const int32_t gx = x - _shiftX;
    const int32_t gy = y - _shiftY;
    return gx >= 0 && gy >= 0 && gx < _grid.sizeX() && gy < _grid.sizeY() &&
           _grid.getCost(gx, gy) == kLethalCost;
  }
  bool claim(int64_t, Key) { return true; }

  const std::vector<int64_t>& sources() const { return _sources; }
  const std::vector<uint32_t>& keys() const { return _keys; }
  int64_t visits = 0;

 private:
  const Costmap2D& _grid;
  int32_t _shiftX;
  int32_t _shiftY;
  int32_t _width;
  std::vector<int64_t> _sources;
  std::vector<uint32_t> _keys;
  uint32_t _limit;
  int64_t _statedReach;
};

// What one run decided, copied out of the policy, and how many seeds came through the enclosed
// runs (0 for the plain walk).
struct WalkResult {
  std::vector<int64_t> sources;
  std::vector<uint32_t> keys;
  int64_t enclosedSeeds = 0;
};

// The wavefront over the grid grown by `margin` cells on every side, its
// seeds handed out one by one (the plain walk) or by walkLethalSeeds, its
// queue packed or, with a reach stated beyond what packs, whole.
WalkResult runWavefront(const Costmap2D& grid, int32_t margin, bool plainWalk,
                        bool packedQueue = true) {
  const int32_t width = grid.sizeX() + 2 * margin;
  const int32_t height = grid.sizeY() + 2 * margin;
  // With the key limit of 50 a source is at most 7 cells away along either axis, so a stated reach
  // of 8 covers every accepted offer.
  const int64_t reach = packedQueue ? 8 : WavefrontCellLayout::kPackedReachLimit + 1;
  RecordingPolicy policy(grid, margin, margin, width, height, 50, reach);
  CellBits processed(int64_t(width) * height);
  Wavefront<RecordingPolicy> wavefront(width, height, &processed, &policy);
  WalkResult result;
  wavefront.run([&](auto emit, auto emitEnclosed, auto rowPassed) {
    if (!plainWalk) {
      // Counts the cells of a run, not the runs, and passes the call's answer on so that the
      // wavefront can still end the walk.
      const auto countingEnclosed = [&](int32_t x, int32_t y, int32_t count) {
        result.enclosedSeeds += count;
        return emitEnclosed(x, y, count);
      };
      walkLethalSeeds(grid, 0, grid.sizeY(), margin, margin, emit, countingEnclosed, rowPassed);
      return;
    }
    // rowPassed is asked before each row, and either it or emit can end the walk by returning
    // false.
    for (int32_t y = 0; y < grid.sizeY() && rowPassed(); ++y) {
      for (int32_t x = 0; x < grid.sizeX(); ++x) {
        if (grid.getCost(x, y) == kLethalCost && !emit(x + margin, y + margin))
          return;
      }
    }
  });
  result.sources = policy.sources();
  result.keys = policy.keys();
  return result;
}

// Lethal blocks of every size (runs of enclosed cells longer and shorter
// than eight, touching the edges) and single cells, on grids whose widths
// are not multiples of eight.
Costmap2D blockyGrid(int32_t sizeX, int32_t sizeY, unsigned seed) {
  // Blocks start anywhere and are clipped at the far edges, so some touch the border. The single
  // cells come last and overwrite: an inscribed one can leave a hole in a block, which breaks up
  // its enclosed runs.
  Costmap2D grid(sizeX, sizeY, 0.05f, 0.0f, 0.0f, kFreeCost);
  std::mt19937 random(seed);
  for (int block = 0; block < 12; ++block) {
    const int32_t x0 = int32_t(random() % unsigned(sizeX));
    const int32_t y0 = int32_t(random() % unsigned(sizeY));
    const int32_t w = 1 + int32_t(random() % 40u);
    const int32_t h = 1 + int32_t(random() % 12u);
    for (int32_t y = y0; y < std::min(sizeY, y0 + h); ++y)
      for (int32_t x = x0; x < std::min(sizeX, x0 + w); ++x)
        grid.setCost(x, y, kLethalCost);
  }
  for (int i = 0; i < sizeX * sizeY / 20; ++i)
    grid.setCost(int32_t(random() % unsigned(sizeX)), int32_t(random() % unsigned(sizeY)),
                 random() % 2 ? kLethalCost : kInscribedCost);
  return grid;
}

TEST(LethalSeedWalk, WavefrontDecidesEveryCellAsWithSeedsOneByOne) {
  struct Case {
    int32_t sizeX, sizeY, margin;
    unsigned seed;
  };
  const Case cases[] = {{61, 37, 0, 1}, {61, 37, 3, 2}, {130, 45, 0, 3},
                        {17, 90, 5, 4}, {9, 9, 0, 5},   {200, 120, 2, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sizeX << " x " << c.sizeY << " seed " << c.seed);
    const Costmap2D grid = blockyGrid(c.sizeX, c.sizeY, c.seed);
    const WalkResult plain = runWavefront(grid, c.margin, true);
    const WalkResult walked = runWavefront(grid, c.margin, false);
    // Without an enclosed seed both runs would have been seeded alike and the comparison would
    // show nothing.
    EXPECT_GT(walked.enclosedSeeds, 0);
    EXPECT_EQ(walked.sources, plain.sources);
    EXPECT_EQ(walked.keys, plain.keys);
    // The queue's layout changes nothing of what is decided.
    const WalkResult whole = runWavefront(grid, c.margin, false, false);
    EXPECT_EQ(whole.sources, plain.sources);
    EXPECT_EQ(whole.keys, plain.keys);
  }
}

TEST(LethalSeedWalk, AllLethalGridHandsOutOnlyItsBorderOneByOne) {
  const Costmap2D grid(37, 21, 0.05f, 0.0f, 0.0f, kLethalCost);
  int64_t single = 0;
  int64_t enclosed = 0;
  walkLethalSeeds(
      grid, 0, grid.sizeY(), 0, 0,
      [&](int32_t x, int32_t y) {
        EXPECT_TRUE(x == 0 || y == 0 || x == 36 || y == 20) << x << ", " << y;
        ++single;
        return true;
      },
      [&](int32_t x, int32_t y, int32_t count) {
        // A run covers x to x + count - 1, so x + count <= 36 keeps its last cell at column 35,
        // one short of the border.
        EXPECT_TRUE(x >= 1 && y >= 1 && x + count <= 36 && y <= 19) << x << ", " << y;
        enclosed += count;
        return true;
      },
      [] { return true; });
  // The inner 35 x 19 = 665 cells come in runs and the 112 border cells singly, together the 777
  // of the grid.
  EXPECT_EQ(enclosed, 35 * 19);
  EXPECT_EQ(single + enclosed, 37 * 21);
}

}  // namespace
}  // namespace quor
