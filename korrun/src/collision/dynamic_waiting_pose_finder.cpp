#include "collision/dynamic_waiting_pose_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "costmap/costmap_2d.h"
#include "distance_map/flood_fill_reachable.h"
#include "distance_map/obstacle_manhattan_distance_table.h"
#include "narrow_passage/narrow_passage_finder.h"
#include "progress/progress_counter.h"
#include "progress/progress_stage.h"

namespace quor {

bool DynamicWaitingPoseFinder::find(const WaitingPoseInput& input, kivo::Pose2* out,
                                    kivo::WorkProgress* progress) {
  if (!input.costmap || !out)
    return false;
  const Costmap2D& grid = *input.costmap;
  int robotX = 0;
  int robotY = 0;
  if (!grid.worldToMap(input.x, input.y, &robotX, &robotY))
    return false;

  // The narrow passages take most of the time; the fill, the table and the
  // walk over the cells a few tenths of a second each on a whole site. A
  // stage that was stopped ends the search without another report.
  kivo::ProgressStage passageStage(progress, 0, 700, 1000);
  std::vector<bool> narrow;
  // The passages' ramp is kept to hold the distance table below: on a
  // site's map a gigabyte the kernel would otherwise clear again.
  NarrowPassageDetails details;
  details.wantsRidgeCells = false;
  if (!findNarrowPassages({input.costmap, input.passageWidth, input.margin}, &narrow, &details,
                          passageStage.get()))
    return false;
  kivo::ProgressStage fillStage(progress, 700, 800, 1000);
  std::vector<uint8_t> reach;
  if (!floodFillReachable({robotX, robotY}, grid, &reach, fillStage.get()))
    return false;
  kivo::ProgressStage tableStage(progress, 800, 900, 1000);
  const ObstacleManhattanDistanceTable table(grid, tableStage.get(),
                                             std::move(details.occupancyValues));
  if (tableStage.stopped() || int64_t(table.cellCount()) != grid.cellCount())
    return false;

  const int32_t sizeX = grid.sizeX();
  const int32_t sizeY = grid.sizeY();
  const int32_t* distances = table.distances();
  int64_t best = -1;
  int32_t bestDistance = 0;
  int64_t bestSquared = 0;
  kivo::ProgressStage walkStage(progress, 900, 1000, 1000);
  kivo::ProgressCounter rows(walkStage.get(), uint64_t(std::max(sizeY, 0)));
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows.step())
      return false;
    for (int32_t x = 0; x < sizeX; ++x) {
      const int64_t index = int64_t(y) * sizeX + x;
      // Fill value 1: reachable and not next to a blocking cell.
      if (reach[size_t(index)] != 1 || narrow[size_t(index)])
        continue;
      const int64_t dx = int64_t(x) - robotX;
      const int64_t dy = int64_t(y) - robotY;
      const int64_t squared = dx * dx + dy * dy;
      const int32_t distance = distances[index];
      if (best < 0 || distance < bestDistance ||
          (distance == bestDistance && squared < bestSquared)) {
        best = index;
        bestDistance = distance;
        bestSquared = squared;
      }
    }
  }
  if (best < 0 || !kivo::reportProgress(progress, 1000, 1000))
    return false;
  float wx = 0.0f;
  float wy = 0.0f;
  grid.mapToWorld(int(best % sizeX), int(best / sizeX), &wx, &wy);
  *out = {wx, wy, std::numeric_limits<float>::quiet_NaN()};
  return true;
}

}  // namespace quor
