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
// The search around the robot looks this many cells to either side first,
// then four times as far each time, while the part of the grid that settles
// the window's narrow passages is at most a quarter of the grid.
constexpr int32_t kFirstWindowHalf = 128;
constexpr int32_t kWindowGrowth = 4;
constexpr int64_t kLargestWindowShare = 4;
// Thousandths of the whole: the reachable region and its cells come first;
// where the search around the robot is tried, its windows take
// [kNearestAt, kWholeGridAt), each half of what the ones before left, and
// the search over the whole grid, when they do not settle the answer, the
// rest.
constexpr uint64_t kCellsMarkedAt = 150;
constexpr uint64_t kNearestAt = 200;
constexpr uint64_t kWholeGridAt = 300;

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

// The whole search once the reachable cells are known: the narrow passages
// of the whole grid, then the cells nearest to an obstacle. Its reports
// start at `from` thousandths.
bool searchWholeGrid(const WaitingPoseInput& input, RowBits* cells, kivo::Point2i robot,
                     Candidate* best, kivo::WorkProgress* progress, uint64_t from) {
  const Costmap2D& grid = *input.costmap;
  {
    kivo::ProgressStage passageStage(progress, from, 850, 1000);
    std::vector<bool> narrow;
    // Without details the search holds only a band of its ramp at a time.
    if (!findNarrowPassages({input.costmap, input.passageWidth, input.margin}, &narrow, nullptr,
                            passageStage.get()) ||
        !dropNarrowCells(narrow, cells))
      return false;
  }

  // The obstacles are grown until they meet a waiting cell; only when every
  // one lies farther (a hall hundreds of cells across) are the distances
  // counted in full.
  kivo::ProgressStage growStage(progress, 850, 950, 1000);
  const NearestToObstacles nearest = nearestToObstacles(grid, cells, kGrowthSteps, growStage.get());
  switch (nearest.outcome) {
    case NearestToObstacles::Outcome::kFound: {
      kivo::ProgressStage walkStage(progress, 950, 1000, 1000);
      return bestCandidate(
          *cells, [&](int64_t) { return nearest.distance; }, robot, best, walkStage.get());
    }
    case NearestToObstacles::Outcome::kBeyond: {
      kivo::ProgressStage tableStage(progress, 950, 990, 1000);
      const ObstacleManhattanDistanceTable table(grid, tableStage.get());
      if (tableStage.stopped() || int64_t(table.cellCount()) != grid.cellCount())
        return false;
      kivo::ProgressStage walkStage(progress, 990, 1000, 1000);
      const int32_t* distances = table.distances();
      return bestCandidate(
          *cells, [&](int64_t index) { return distances[index]; }, robot, best, walkStage.get());
    }
    case NearestToObstacles::Outcome::kNone:
    case NearestToObstacles::Outcome::kStopped:
      break;
  }
  return false;
}

// The window of up to `half` cells on either side of the robot, in the grid.
CellWindow windowAround(kivo::Point2i robot, int64_t half, const Costmap2D& grid) {
  const int64_t left = std::max<int64_t>(robot.x - half, 0);
  const int64_t bottom = std::max<int64_t>(robot.y - half, 0);
  const int64_t right = std::min<int64_t>(robot.x + half + 1, grid.sizeX());
  const int64_t top = std::min<int64_t>(robot.y + half + 1, grid.sizeY());
  return {int32_t(left), int32_t(bottom), int32_t(right), int32_t(top)};
}

// Whether the part of the grid that settles the narrow passages of a window
// of `half` cells around the robot is small enough to be worth searching on
// its own.
bool windowWorthSearching(kivo::Point2i robot, int64_t half, int64_t markReach,
                          const Costmap2D& grid) {
  const int64_t reach = std::min<int64_t>(half + markReach, INT32_MAX);
  const CellWindow part = windowAround(robot, reach, grid);
  return int64_t(part.x1 - part.x0) * (part.y1 - part.y0) * kLargestWindowShare <=
         grid.cellCount();
}

// Whether every cell no farther from the robot than sqrt(squared) lies in
// the window: a cell outside lies beyond one of its sides that the grid
// goes on past.
bool windowHoldsDisc(const CellWindow& window, kivo::Point2i robot, int64_t squared,
                     const Costmap2D& grid) {
  const auto beyond = [squared](int64_t gap) { return gap * gap > squared; };
  return (window.x0 == 0 || beyond(int64_t(robot.x) - window.x0 + 1)) &&
         (window.y0 == 0 || beyond(int64_t(robot.y) - window.y0 + 1)) &&
         (window.x1 == grid.sizeX() || beyond(int64_t(window.x1) - robot.x)) &&
         (window.y1 == grid.sizeY() || beyond(int64_t(window.y1) - robot.y));
}

enum class AroundRobot {
  kFound,
  kNotTried,   // the grid is too small for a window to save anything
  kUnsettled,  // the windows tried leave the answer open
  kStopped,
};

// On a site's map the answer usually stands a few metres from the robot:
// the reachable cells nearest to an obstacle are known without the narrow
// passages (which can only take cells away), and the passages of a window
// around the robot are those of the whole grid there. When the window holds
// one of those cells outside every passage, and every cell nearer to the
// robot than it, that cell is the answer of the whole search; otherwise a
// larger window is tried, and the whole grid once a window would cover a
// good part of it.
AroundRobot searchAroundRobot(const WaitingPoseInput& input, const RowBits& cells,
                              kivo::Point2i robot, Candidate* best, kivo::WorkProgress* progress) {
  const Costmap2D& grid = *input.costmap;
  const NarrowPassageParams params{input.costmap, input.passageWidth, input.margin};
  const int64_t markReach = narrowPassageMarkReach(params);
  if (!windowWorthSearching(robot, kFirstWindowHalf, markReach, grid))
    return AroundRobot::kNotTried;
  RowBits nearestCells = cells.copy();
  kivo::ProgressStage nearestStage(progress, kCellsMarkedAt, kNearestAt, 1000);
  const NearestToObstacles nearest =
      nearestToObstacles(grid, &nearestCells, kGrowthSteps, nearestStage.get());
  if (nearest.outcome == NearestToObstacles::Outcome::kStopped)
    return AroundRobot::kStopped;
  if (nearest.outcome != NearestToObstacles::Outcome::kFound)
    return AroundRobot::kUnsettled;
  uint64_t from = kNearestAt;
  for (int64_t half = kFirstWindowHalf; windowWorthSearching(robot, half, markReach, grid);
       half *= kWindowGrowth) {
    const CellWindow window = windowAround(robot, half, grid);
    const uint64_t to = from + (kWholeGridAt - from) / 2;
    kivo::ProgressStage windowStage(progress, from, to, 1000);
    from = to;
    std::vector<bool> narrow;
    if (!findNarrowPassagesWithin(params, window, &narrow, windowStage.get()))
      return AroundRobot::kStopped;
    Candidate found;
    const size_t width = size_t(window.x1 - window.x0);
    for (int32_t y = window.y0; y < window.y1; ++y) {
      const size_t rowStart = size_t(y - window.y0) * width;
      for (int32_t x = window.x0; x < window.x1; ++x) {
        if (!nearestCells.test(x, y) || narrow[rowStart + size_t(x - window.x0)])
          continue;
        const int64_t dx = int64_t(x) - robot.x;
        const int64_t dy = int64_t(y) - robot.y;
        const int64_t squared = dx * dx + dy * dy;
        // Rows and columns in order: the first of equal ones is the earlier
        // in the grid's row-major order too.
        if (found.index < 0 || squared < found.squared)
          found = {int64_t(y) * grid.sizeX() + x, nearest.distance, squared};
      }
    }
    if (found.index >= 0 && windowHoldsDisc(window, robot, found.squared, grid)) {
      *best = found;
      return AroundRobot::kFound;
    }
  }
  return AroundRobot::kUnsettled;
}

// The reachable cells a robot may wait on, before the narrow passages, in
// `cells`; false when there is none or the search was stopped.
bool reachableWaitingCells(const Costmap2D& grid, kivo::Point2i robot, RowBits* cells,
                           kivo::WorkProgress* progress) {
  // The reachable region comes first: a robot that can reach no cell to
  // wait on (walled in, or standing on an obstacle) is answered before the
  // narrow passages, which take most of the time on a whole site, are
  // looked for. The fill's byte a cell goes before they are. A stage that
  // was stopped ends the search without another report.
  kivo::ProgressStage fillStage(progress, 0, 100, 1000);
  std::vector<uint8_t> reach;
  if (!floodFillReachable(robot, grid, &reach, fillStage.get()))
    return false;
  kivo::ProgressStage markStage(progress, 100, kCellsMarkedAt, 1000);
  return markReachableCells(reach, cells, markStage.get());
}

bool search(const WaitingPoseInput& input, kivo::Pose2* out, kivo::WorkProgress* progress,
            bool aroundRobotFirst) {
  if (!input.costmap || !out)
    return false;
  const Costmap2D& grid = *input.costmap;
  kivo::Point2i robot;
  if (!grid.worldToMap(input.x, input.y, &robot.x, &robot.y))
    return false;
  if (!canFindNarrowPassages({input.costmap, input.passageWidth, input.margin}, out))
    return false;
  RowBits cells(grid.sizeX(), grid.sizeY());
  if (!reachableWaitingCells(grid, robot, &cells, progress))
    return false;
  Candidate best;
  const AroundRobot around = aroundRobotFirst
                                 ? searchAroundRobot(input, cells, robot, &best, progress)
                                 : AroundRobot::kNotTried;
  switch (around) {
    case AroundRobot::kFound:
      break;
    case AroundRobot::kStopped:
      return false;
    case AroundRobot::kNotTried:
    case AroundRobot::kUnsettled:
      if (!searchWholeGrid(input, &cells, robot, &best, progress,
                           around == AroundRobot::kNotTried ? kCellsMarkedAt : kWholeGridAt))
        return false;
      break;
  }
  if (best.index < 0 || !kivo::reportProgress(progress, 1000, 1000))
    return false;
  float wx = 0.0f;
  float wy = 0.0f;
  grid.mapToWorld(int(best.index % grid.sizeX()), int(best.index / grid.sizeX()), &wx, &wy);
  *out = {wx, wy, std::numeric_limits<float>::quiet_NaN()};
  return true;
}

}  // namespace

bool DynamicWaitingPoseFinder::find(const WaitingPoseInput& input, kivo::Pose2* out,
                                    kivo::WorkProgress* progress) {
  return search(input, out, progress, true);
}

bool DynamicWaitingPoseFinder::findOnWholeGrid(const WaitingPoseInput& input, kivo::Pose2* out,
                                               kivo::WorkProgress* progress) {
  return search(input, out, progress, false);
}

}  // namespace quor
