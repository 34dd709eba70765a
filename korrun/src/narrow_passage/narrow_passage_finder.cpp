#include "narrow_passage/narrow_passage_finder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "costmap/cell_math.h"
#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "distance_map/narrow_passage_occupancy_grid_map.h"
#include "distance_map/obstacle_distance_map.h"
#include "distance_map/wavefront.h"
#include "progress/progress_counter.h"
#include "progress/progress_stage.h"

namespace quor {

namespace {

// Cells nearer than this to the grid border have no full row or column of
// seven ramp values around them.
constexpr int32_t kValleyReach = 3;
// Without details the ramp is built a band of rows at a time: about so many
// values a band (16 MiB: on a site's map a band's rows outnumber the rows
// around it that it reads by ten to one), and at least so many rows.
constexpr int64_t kBandValues = int64_t(4) << 20;
constexpr int32_t kMinBandRows = 64;
// Past this squared distance the keys of a wave are not counted: its reach
// is then taken as beyond any grid.
constexpr int64_t kLargestCountedKey = int64_t(1) << 22;
constexpr int64_t kUnboundedReach = INT64_MAX / 4;

// The valley test on seven ramp values w[0..6] around w[3], with a the
// value of the grown obstacles. A valley bottom two cells wide is found at
// both of its cells; a flat stretch of three equal values never is one.
bool isValley(const int32_t w[7], int32_t a) {
  const int32_t before = w[2];
  const int32_t centre = w[3];
  const int32_t after = w[4];
  if (before == centre && centre == after)
    return false;
  int32_t farLeft, nearLeft, nearRight, farRight;
  if (before == centre) {
    farLeft = w[0];
    nearLeft = w[1];
    nearRight = after;
    farRight = w[5];
  } else {
    farLeft = w[1];
    nearLeft = w[2];
    if (centre == after) {
      nearRight = w[5];
      farRight = w[6];
    } else {
      nearRight = w[4];
      farRight = w[5];
    }
  }
  // A cell or two walled in by grown obstacles on both sides.
  if (farLeft == nearLeft)
    return nearLeft == a && nearRight == a && farRight == a;
  return farLeft > nearLeft && nearLeft > centre && centre < nearRight && nearRight < farRight;
}

class RegionPolicy {
 public:
  using Key = int64_t;

  RegionPolicy(const uint8_t* costs, const std::vector<bool>& ridge, int64_t limit)
      : _costs(costs), _ridge(ridge), _limit(limit) {}

  bool neighbourKey(int64_t dx, int64_t dy, Key* key) const {
    *key = dx * dx + dy * dy;
    return *key <= _limit;
  }
  int64_t maxSourceOffset() const { return int64_t(std::sqrt(double(_limit))) + 1; }
  WavefrontVisit visit(const WavefrontCell&, int64_t index, Key) {
    return _costs[index] >= kInscribedCost ? WavefrontVisit::kSkip : WavefrontVisit::kSpread;
  }
  bool isPendingSeed(int32_t, int32_t, int64_t index) const { return _ridge[size_t(index)]; }
  bool claim(int64_t, Key) { return true; }

 private:
  const uint8_t* _costs;
  const std::vector<bool>& _ridge;
  int64_t _limit;
};

// The valley test of the rows [firstRow, endRow), given the ramp of whole
// rows from `rampFirstRow` on (three rows beyond those tested on either
// side).
bool markRows(const Costmap2D& costmap, const NarrowPassageCells& cells,
              const CellBits& nearObstacles, const int32_t* ramp, int32_t rampFirstRow,
              int32_t firstRow, int32_t endRow, std::vector<bool>* result,
              kivo::ProgressCounter* rows) {
  const int32_t sizeX = costmap.sizeX();
  const int32_t a = cells.rampCells + 1;
  const uint8_t* costs = costmap.costs();
  for (int32_t y = firstRow; y < endRow; ++y) {
    if (!rows->step())
      return false;
    const int32_t* rampRow = ramp + int64_t(y - rampFirstRow) * sizeX;
    for (int32_t x = kValleyReach; x < sizeX - kValleyReach; ++x) {
      const int64_t index = int64_t(y) * sizeX + x;
      if (costs[index] > kInscribedCost || !nearObstacles.test(index))
        continue;
      int32_t alongRow[7];
      int32_t alongColumn[7];
      for (int k = 0; k < 7; ++k) {
        alongRow[k] = rampRow[x + (k - kValleyReach)];
        alongColumn[k] = rampRow[x + int64_t(k - kValleyReach) * sizeX];
      }
      if (isValley(alongRow, a) || isValley(alongColumn, a))
        (*result)[size_t(index)] = true;
    }
  }
  return true;
}

// How many squared distances up to `limit` there are: the sums of two
// squares, 0 among them.
int64_t squaredDistanceCount(int64_t limit) {
  std::vector<bool> isSum(size_t(limit) + 1, false);
  for (int64_t a = 0; a * a <= limit; ++a)
    for (int64_t b = a; a * a + b * b <= limit; ++b)
      isSum[size_t(a * a + b * b)] = true;
  return std::count(isSum.begin(), isSum.end(), true);
}

// How far a wavefront whose keys are squared distances up to `limit` reaches
// into a cell's state. The key a cell offers a neighbour differs from its
// own (two neighbours lie at squared distances of different parity from any
// source), and offers under a passed key are dropped, so every cell that
// decides another's source or the order of its offers holds a smaller key:
// the chain is no longer than the count of keys. The source's own distance
// is added for good measure.
int64_t waveReach(int64_t limit) {
  return squaredDistanceCount(limit) + int64_t(std::sqrt(double(limit))) + 1;
}

}  // namespace

bool canFindNarrowPassages(const NarrowPassageParams& params, const void* result) {
  return params.costmap && params.costmap->resolution() > 0.0f && params.robotWidth > 0.0f &&
         result;
}

NarrowPassageCells narrowPassageCells(const NarrowPassageParams& params) {
  const float r = params.costmap->resolution();
  NarrowPassageCells cells;
  // Each quotient is truncated on its own, in single precision, before the
  // subtraction.
  const int64_t halfWidth = cellmath::truncToInt(params.robotWidth * 0.5f / r);
  cells.dilationCells = cellmath::truncToInt(params.margin / r);
  cells.rampCells = cellmath::clampToInt(halfWidth - cells.dilationCells);
  cells.halfWidthSquared = halfWidth * halfWidth;
  cells.regionRadius = 1 - int64_t(cellmath::truncToInt(-0.5f * params.robotWidth / r));
  return cells;
}

bool markNarrowPassageCells(const Costmap2D& costmap, const NarrowPassageCells& cells,
                            const CellBits* nearObstacles, const int32_t* rampValues,
                            std::vector<bool>* result, kivo::WorkProgress* progress) {
  result->assign(size_t(costmap.cellCount()), false);
  // Without near cells (no lethal cell) nothing is marked.
  if (costmap.sizeX() < 2 * kValleyReach + 1 || !nearObstacles || !rampValues)
    return true;
  kivo::ProgressCounter rows(progress, uint64_t(std::max(costmap.sizeY() - 2 * kValleyReach, 0)));
  return markRows(costmap, cells, *nearObstacles, rampValues, 0, kValleyReach,
                  costmap.sizeY() - kValleyReach, result, &rows);
}

bool markNarrowPassageCellsInBands(const Costmap2D& costmap, const NarrowPassageCells& cells,
                                   const CellBits* nearObstacles, std::vector<bool>* result,
                                   kivo::WorkProgress* progress, int32_t bandRows) {
  const int32_t sizeX = costmap.sizeX();
  const int32_t sizeY = costmap.sizeY();
  result->assign(size_t(costmap.cellCount()), false);
  // A grid too large for a ramp has none, as the whole ramp would not.
  if (sizeX < 2 * kValleyReach + 1 || !nearObstacles || costmap.cellCount() > INT32_MAX)
    return true;
  const int32_t end = sizeY - kValleyReach;
  if (bandRows <= 0)
    bandRows = std::max<int32_t>(kMinBandRows, int32_t(kBandValues / std::max<int64_t>(sizeX, 1)));
  const int64_t reach = narrowPassageRampReach(cells.dilationCells, cells.rampCells);
  kivo::ProgressCounter rows(progress, uint64_t(std::max(end - kValleyReach, 0)));
  // Each band's ramp is built on the grid's own rows, in the memory of the
  // ramp before.
  std::vector<int32_t> storage;
  for (int32_t first = kValleyReach; first < end; first += bandRows) {
    const int32_t last = std::min(end, first + bandRows);
    // The band's rows, the three on either side that their valleys read,
    // and the rows in reach of those, whole.
    const int64_t bottom = std::max<int64_t>(first - kValleyReach - reach, 0);
    const int64_t top = std::min<int64_t>(last + kValleyReach + reach, sizeY);
    const CostRows band{costmap.costs() + bottom * sizeX, sizeX, int32_t(top - bottom)};
    NarrowPassageOccupancyGridMap ramp(band, cells.dilationCells, cells.rampCells, nullptr,
                                       std::move(storage));
    if (int64_t(ramp.cellCount()) != int64_t(sizeX) * (top - bottom))
      return true;
    if (!markRows(costmap, cells, *nearObstacles, ramp.values(), int32_t(bottom), first, last,
                  result, &rows))
      return false;
    storage = ramp.takeValues();
  }
  return true;
}

bool refineNarrowPassages(const Costmap2D& costmap, const NarrowPassageCells& cells,
                          std::vector<bool>* result, kivo::WorkProgress* progress) {
  const int32_t sizeX = costmap.sizeX();
  const int32_t sizeY = costmap.sizeY();
  const int64_t cellCount = costmap.cellCount();
  const std::vector<bool>& ridge = *result;
  CellBits region(cellCount);
  RegionPolicy policy(costmap.costs(), ridge, cells.regionRadius * cells.regionRadius);
  Wavefront<RegionPolicy> wavefront(sizeX, sizeY, &region, &policy);
  kivo::ProgressStage growing(progress, 0, 800, 1000);
  kivo::ProgressStage copying(progress, 800, 1000, 1000);
  wavefront.setProgress(growing.get(), cells.regionRadius * cells.regionRadius);
  wavefront.run([&](auto emit, auto, auto rowPassed) {
    for (int32_t y = 0; y < sizeY && rowPassed(); ++y) {
      for (int32_t x = 0; x < sizeX; ++x) {
        if (ridge[size_t(int64_t(y) * sizeX + x)] && !emit(x, y))
          return;
      }
    }
  });
  if (wavefront.stopped())
    return false;
  kivo::ProgressCounter rows(copying.get(), uint64_t(std::max(sizeY, 0)));
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows.step())
      return false;
    const int64_t end = int64_t(y + 1) * sizeX;
    for (int64_t i = int64_t(y) * sizeX; i < end; ++i)
      (*result)[size_t(i)] = region.test(i);
  }
  return true;
}

bool findNarrowPassages(const NarrowPassageParams& params, std::vector<bool>* result,
                        NarrowPassageDetails* details, kivo::WorkProgress* progress) {
  if (!canFindNarrowPassages(params, result))
    return false;
  const Costmap2D& costmap = *params.costmap;
  const NarrowPassageCells cells = narrowPassageCells(params);
  // The stages in thousandths of the whole, as they usually share the time.
  kivo::ProgressStage distanceStage(progress, 0, 450, 1000);
  kivo::ProgressStage rampStage(progress, 450, 700, 1000);
  kivo::ProgressStage markStage(progress, 700, 850, 1000);
  kivo::ProgressStage regionStage(progress, 850, 1000, 1000);
  {
    // Both maps go as soon as the ridge cells are known, so that growing the
    // region does not hold them. Of the distances the marking reads only
    // whether a cell is near enough to an obstacle: a bit a cell is kept,
    // and the distances go before the ramp is built.
    // A stage that was stopped ends the search without another report.
    std::unique_ptr<CellBits> nearObstacles(new CellBits);
    if (!obstacleNearCells(costmap, params.robotWidth * 0.5f, cells.halfWidthSquared,
                           nearObstacles.get(), distanceStage.get()))
      nearObstacles.reset();
    if (distanceStage.stopped() || !kivo::reportProgress(progress, 450, 1000))
      return false;
    if (details && details->wantsOccupancyValues) {
      NarrowPassageOccupancyGridMap ramp(costmap, cells.dilationCells, cells.rampCells,
                                         rampStage.get());
      if (rampStage.stopped() || !kivo::reportProgress(progress, 700, 1000))
        return false;
      const int32_t* rampValues =
          int64_t(ramp.cellCount()) == costmap.cellCount() ? ramp.values() : nullptr;
      if (!markNarrowPassageCells(costmap, cells, nearObstacles.get(), rampValues, result,
                                  markStage.get()))
        return false;
      // Handed over, not copied: a whole site's ramp is hundreds of
      // megabytes.
      details->occupancyValues = ramp.takeValues();
    } else {
      // Nobody keeps the ramp: only a band of it is held at a time, four
      // bytes a cell of a few hundred rows instead of the whole grid.
      kivo::ProgressStage bandStage(progress, 450, 850, 1000);
      if (!markNarrowPassageCellsInBands(costmap, cells, nearObstacles.get(), result,
                                         bandStage.get()) ||
          !kivo::reportProgress(progress, 850, 1000))
        return false;
    }
    if (details && details->wantsRidgeCells)
      details->ridgeCells = *result;
  }
  return refineNarrowPassages(costmap, cells, result, regionStage.get()) &&
         kivo::reportProgress(progress, 1000, 1000);
}

int64_t narrowPassageMarkReach(const NarrowPassageParams& params) {
  const NarrowPassageCells cells = narrowPassageCells(params);
  const int64_t nearLimit =
      ObstacleDistanceMap::squaredCellLimit(params.robotWidth * 0.5f, params.costmap->resolution());
  const int64_t regionLimit = cells.regionRadius * cells.regionRadius;
  // At the distance map's last key, farther cells share it: a chain of
  // equal keys has no bound.
  if (nearLimit >= ObstacleDistanceMap::kBeyondLimit || regionLimit > kLargestCountedKey)
    return kUnboundedReach;
  // A ridge cell is settled by the cells near an obstacle and by the ramp
  // of the three cells on either side of it along its row and column.
  const int64_t ridgeReach =
      std::max(waveReach(nearLimit),
               kValleyReach + narrowPassageRampReach(cells.dilationCells, cells.rampCells));
  return waveReach(regionLimit) + ridgeReach;
}

bool findNarrowPassagesWithin(const NarrowPassageParams& params, const CellWindow& window,
                              std::vector<bool>* result, kivo::WorkProgress* progress) {
  if (!canFindNarrowPassages(params, result))
    return false;
  const Costmap2D& costmap = *params.costmap;
  if (window.x1 <= window.x0 || window.y1 <= window.y0 || window.x0 < 0 || window.y0 < 0 ||
      window.x1 > costmap.sizeX() || window.y1 > costmap.sizeY())
    return false;
  // The part of the grid that settles the window's marks, as a grid of its
  // own: where it is cut short of the grid's border, the cells the cut
  // changes lie farther from the window than any mark reaches.
  const int64_t reach = narrowPassageMarkReach(params);
  const int64_t left = std::max<int64_t>(window.x0 - reach, 0);
  const int64_t bottom = std::max<int64_t>(window.y0 - reach, 0);
  const int64_t right = std::min<int64_t>(window.x1 + reach, costmap.sizeX());
  const int64_t top = std::min<int64_t>(window.y1 + reach, costmap.sizeY());
  const int32_t partX = int32_t(right - left);
  const int32_t partY = int32_t(top - bottom);
  const std::shared_ptr<Costmap2D> part =
      Costmap2D::makeWithoutAux(partX, partY, costmap.resolution(), 0.0f, 0.0f, 0);
  part->copyCellsFrom(
      costmap, {int32_t(left), int32_t(bottom), int32_t(right), int32_t(top)}, {0, 0});
  std::vector<bool> marks;
  if (!findNarrowPassages({part.get(), params.robotWidth, params.margin}, &marks, nullptr,
                          progress))
    return false;
  const int64_t width = window.x1 - window.x0;
  result->assign(size_t(width) * size_t(window.y1 - window.y0), false);
  for (int64_t y = window.y0; y < window.y1; ++y) {
    const int64_t from = (y - bottom) * partX + (window.x0 - left);
    const size_t to = size_t((y - window.y0) * width);
    for (int64_t column = 0; column < width; ++column)
      (*result)[to + size_t(column)] = marks[size_t(from + column)];
  }
  return true;
}

}  // namespace quor
