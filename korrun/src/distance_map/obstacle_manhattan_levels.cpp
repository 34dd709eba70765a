#include "distance_map/obstacle_manhattan_levels.h"

#include <utility>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/row_bits.h"
#include "progress/progress_counter.h"

namespace quor {

namespace {

// The obstacles of the costmap, 64 cells to a word; false when it has none.
bool markObstacles(const Costmap2D& costmap, RowBits* obstacles) {
  uint64_t any = 0;
  const int32_t sizeX = costmap.sizeX();
  for (int32_t y = 0; y < costmap.sizeY(); ++y) {
    const uint8_t* costs = costmap.costs() + int64_t(y) * sizeX;
    uint64_t* row = obstacles->row(y);
    for (int32_t first = 0; first < sizeX; first += 64) {
      const int count = sizeX - first < 64 ? sizeX - first : 64;
      uint64_t word = 0;
      for (int b = 0; b < count; ++b)
        word |= uint64_t(isInscribedOrLethal(costs[first + b])) << b;
      row[first >> 6] = word;
      any |= word;
    }
  }
  return any != 0;
}

// One step of growth of `from` into `to`, a row at a time: every cell and
// its four neighbours. Adds to `hit` whether the grown set meets `cells`,
// and to `grew` whether it grew at all.
bool growOnce(const RowBits& from, const RowBits& cells, RowBits* to, bool* hit, bool* grew,
              kivo::ProgressCounter* rows) {
  const int64_t stride = from.stride();
  const uint64_t lastMask = from.lastWordMask();
  for (int32_t y = 0; y < from.sizeY(); ++y) {
    if (!rows->step())
      return false;
    const uint64_t* row = from.row(y);
    const uint64_t* below = y > 0 ? from.row(y - 1) : nullptr;
    const uint64_t* above = y + 1 < from.sizeY() ? from.row(y + 1) : nullptr;
    const uint64_t* given = cells.row(y);
    uint64_t* out = to->row(y);
    uint64_t hits = 0;
    uint64_t changes = 0;
    for (int64_t j = 0; j < stride; ++j) {
      const uint64_t w = row[j];
      uint64_t grown = w | (w << 1) | (w >> 1);
      if (j > 0)
        grown |= row[j - 1] >> 63;
      if (j + 1 < stride)
        grown |= row[j + 1] << 63;
      if (below)
        grown |= below[j];
      if (above)
        grown |= above[j];
      if (j + 1 == stride)
        grown &= lastMask;
      out[j] = grown;
      hits |= grown & given[j];
      changes |= grown ^ w;
    }
    *hit |= hits != 0;
    *grew |= changes != 0;
  }
  return true;
}

// cells &= reached.
void keepReached(const RowBits& reached, RowBits* cells) {
  for (int32_t y = 0; y < cells->sizeY(); ++y) {
    const uint64_t* r = reached.row(y);
    uint64_t* c = cells->row(y);
    for (int64_t j = 0; j < cells->stride(); ++j)
      c[j] &= r[j];
  }
}

bool meets(const RowBits& a, const RowBits& b) {
  for (int32_t y = 0; y < a.sizeY(); ++y) {
    const uint64_t* ra = a.row(y);
    const uint64_t* rb = b.row(y);
    for (int64_t j = 0; j < a.stride(); ++j)
      if (ra[j] & rb[j])
        return true;
  }
  return false;
}

bool isEmpty(const RowBits& bits) {
  for (int32_t y = 0; y < bits.sizeY(); ++y) {
    const uint64_t* row = bits.row(y);
    for (int64_t j = 0; j < bits.stride(); ++j)
      if (row[j])
        return false;
  }
  return true;
}

}  // namespace

NearestToObstacles nearestToObstacles(const Costmap2D& costmap, RowBits* cells, int32_t maxDistance,
                                      kivo::WorkProgress* progress) {
  using Outcome = NearestToObstacles::Outcome;
  if (!costmap.costs() || cells->sizeX() != costmap.sizeX() || cells->sizeY() != costmap.sizeY() ||
      isEmpty(*cells))
    return {Outcome::kNone, 0};
  RowBits reached(costmap.sizeX(), costmap.sizeY());
  // Without obstacles every distance is 0.
  if (!markObstacles(costmap, &reached))
    return {Outcome::kFound, 0};
  if (meets(reached, *cells)) {
    keepReached(reached, cells);
    return {Outcome::kFound, 0};
  }
  RowBits next(costmap.sizeX(), costmap.sizeY());
  kivo::ProgressCounter rows(progress, uint64_t(costmap.sizeY()) * uint64_t(maxDistance));
  for (int32_t distance = 1; distance <= maxDistance; ++distance) {
    bool hit = false;
    bool grew = false;
    if (!growOnce(reached, *cells, &next, &hit, &grew, &rows))
      return {Outcome::kStopped, 0};
    std::swap(reached, next);
    if (hit) {
      keepReached(reached, cells);
      return {Outcome::kFound, distance};
    }
    // Grown over the whole grid without meeting a given cell: impossible
    // with cells given, kept as a guard against an endless loop.
    if (!grew)
      return {Outcome::kNone, 0};
  }
  return {Outcome::kBeyond, 0};
}

}  // namespace quor
