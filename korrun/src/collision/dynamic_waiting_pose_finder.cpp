#include "collision/dynamic_waiting_pose_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "costmap/costmap_2d.h"
#include "distance_map/flood_fill_reachable.h"
#include "distance_map/obstacle_manhattan_distance_table.h"
#include "distance_map/obstacle_manhattan_levels.h"
#include "distance_map/row_bits.h"
#include "narrow_passage/narrow_passage_finder.h"
#include "progress/progress_counter.h"
#include "progress/progress_stage.h"

namespace quor {

namespace {

// Steps the obstacles are grown before the distances are counted in full:
// three metres at 5 cm, where waiting cells along a wall lie a few cells
// from it.
constexpr int32_t kGrowthSteps = 64;

struct Candidate {
  int64_t index = -1;
  int32_t distance = 0;
  int64_t squared = 0;
};

// Of the cells in `cells`, the one nearest to an obstacle, then to the
// robot's cell, then the first in row-major order. False when the progress
// asked to stop.
template <class DistanceAt>
bool bestCandidate(const RowBits& cells, DistanceAt distanceAt, kivo::Point2i robot,
                   Candidate* best, kivo::WorkProgress* progress) {
  kivo::ProgressCounter rows(progress, uint64_t(cells.sizeY()));
  for (int32_t y = 0; y < cells.sizeY(); ++y) {
    if (!rows.step())
      return false;
    cells.forEachInRow(y, [&](int32_t x) {
      const int64_t index = int64_t(y) * cells.sizeX() + x;
      const int64_t dx = int64_t(x) - robot.x;
      const int64_t dy = int64_t(y) - robot.y;
      const int64_t squared = dx * dx + dy * dy;
      const int32_t distance = distanceAt(index);
      if (best->index < 0 || distance < best->distance ||
          (distance == best->distance && squared < best->squared))
        *best = {index, distance, squared};
    });
  }
  return true;
}

// The cells a robot may wait on before the narrow passages are known:
// reachable and not next to a blocking cell (fill value 1). Whether any is
// set; false too when the progress asked to stop.
bool markReachableCells(const std::vector<uint8_t>& reach, RowBits* cells,
                        kivo::WorkProgress* progress) {
  const int64_t sizeX = cells->sizeX();
  kivo::ProgressCounter rows(progress, uint64_t(cells->sizeY()));
  bool any = false;
  for (int32_t y = 0; y < cells->sizeY(); ++y) {
    if (!rows.step())
      return false;
    const uint8_t* row = reach.data() + size_t(y * sizeX);
    for (int32_t x = 0; x < sizeX; ++x) {
      if (row[x] == 1) {
        cells->set(x, y);
        any = true;
      }
    }
  }
  return any;
}

// Takes the cells inside a narrow passage out of `cells`; only the cells
// still set are read. Whether any is left.
bool dropNarrowCells(const std::vector<bool>& narrow, RowBits* cells) {
  bool any = false;
  for (int32_t y = 0; y < cells->sizeY(); ++y) {
    const size_t first = size_t(int64_t(y) * cells->sizeX());
    cells->forEachInRow(y, [&](int32_t x) {
      if (narrow[first + size_t(x)])
        cells->reset(x, y);
      else
        any = true;
    });
  }
  return any;
}

}  // namespace

bool DynamicWaitingPoseFinder::find(const WaitingPoseInput& input, kivo::Pose2* out,
                                    kivo::WorkProgress* progress) {
  if (!input.costmap || !out)
    return false;
  const Costmap2D& grid = *input.costmap;
  kivo::Point2i robot;
  if (!grid.worldToMap(input.x, input.y, &robot.x, &robot.y))
    return false;

  // The reachable region comes first: a robot that can reach no cell to
  // wait on (walled in, or standing on an obstacle) is answered before the
  // narrow passages, which take most of the time on a whole site, are
  // looked for. The fill's byte a cell goes before they are. A stage that
  // was stopped ends the search without another report.
  RowBits cells(grid.sizeX(), grid.sizeY());
  {
    kivo::ProgressStage fillStage(progress, 0, 100, 1000);
    std::vector<uint8_t> reach;
    if (!floodFillReachable(robot, grid, &reach, fillStage.get()))
      return false;
    kivo::ProgressStage markStage(progress, 100, 150, 1000);
    if (!markReachableCells(reach, &cells, markStage.get()))
      return false;
  }
  {
    kivo::ProgressStage passageStage(progress, 150, 850, 1000);
    std::vector<bool> narrow;
    // Without details the search holds only a band of its ramp at a time.
    if (!findNarrowPassages({input.costmap, input.passageWidth, input.margin}, &narrow, nullptr,
                            passageStage.get()) ||
        !dropNarrowCells(narrow, &cells))
      return false;
  }

  // The obstacles are grown until they meet a waiting cell; only when every
  // one lies farther (a hall hundreds of cells across) are the distances
  // counted in full.
  Candidate best;
  kivo::ProgressStage growStage(progress, 850, 950, 1000);
  const NearestToObstacles nearest =
      nearestToObstacles(grid, &cells, kGrowthSteps, growStage.get());
  switch (nearest.outcome) {
    case NearestToObstacles::Outcome::kFound: {
      kivo::ProgressStage walkStage(progress, 950, 1000, 1000);
      if (!bestCandidate(
              cells, [&](int64_t) { return nearest.distance; }, robot, &best, walkStage.get()))
        return false;
      break;
    }
    case NearestToObstacles::Outcome::kBeyond: {
      kivo::ProgressStage tableStage(progress, 950, 990, 1000);
      const ObstacleManhattanDistanceTable table(grid, tableStage.get());
      if (tableStage.stopped() || int64_t(table.cellCount()) != grid.cellCount())
        return false;
      kivo::ProgressStage walkStage(progress, 990, 1000, 1000);
      const int32_t* distances = table.distances();
      if (!bestCandidate(
              cells, [&](int64_t index) { return distances[index]; }, robot, &best,
              walkStage.get()))
        return false;
      break;
    }
    case NearestToObstacles::Outcome::kNone:
    case NearestToObstacles::Outcome::kStopped:
      return false;
  }
  if (best.index < 0 || !kivo::reportProgress(progress, 1000, 1000))
    return false;
  float wx = 0.0f;
  float wy = 0.0f;
  grid.mapToWorld(int(best.index % grid.sizeX()), int(best.index / grid.sizeX()), &wx, &wy);
  *out = {wx, wy, std::numeric_limits<float>::quiet_NaN()};
  return true;
}

}  // namespace quor
