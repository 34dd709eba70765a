#pragma once
// quor::ObstacleManhattanDistanceTable: per grid cell, the Manhattan
// distance in cells (|dx| + |dy|) to the nearest cell of cost 253 or 254
// (unknown cells, 255, do not count), without a limit: the numbers a
// four-neighbour wavefront from those cells gives, computed in two raster
// passes. A costmap without such cells gives all zeros.
//
// Readers use distances() and cellCount() directly; index y * sizeX + x.
// Built completely by the constructor; one thread at a time.

#include <cstdint>
#include <memory>

#include "progress/work_progress.h"

namespace quor {

class Costmap2D;

class ObstacleManhattanDistanceTable {
 public:
  // `progress`, when given, hears how far the build has come and may stop
  // it: the distances are then unfinished, for the caller to drop.
  explicit ObstacleManhattanDistanceTable(const Costmap2D& costmap,
                                          kivo::WorkProgress* progress = nullptr);
  virtual ~ObstacleManhattanDistanceTable();
  ObstacleManhattanDistanceTable(const ObstacleManhattanDistanceTable&) = delete;
  ObstacleManhattanDistanceTable& operator=(const ObstacleManhattanDistanceTable&) = delete;

  const int32_t* distances() const { return _distances.get(); }
  int32_t cellCount() const { return _cellCount; }

 private:
  void _build(const Costmap2D& costmap, kivo::WorkProgress* progress);

  std::unique_ptr<int32_t[]> _distances;
  int32_t _cellCount = 0;
};

}  // namespace quor
