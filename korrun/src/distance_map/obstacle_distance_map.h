#pragma once
// quor::ObstacleDistanceMap: per grid cell, the squared distance in cells
// to the nearest lethal cell (cost 254), up to a maximum distance.
//
// A value is 0 on a lethal cell, dx² + dy² (at most 65535) between a
// reached cell and the lethal cell it was reached from, and 65535 on a cell
// beyond the maximum. Distances propagate with the shared wavefront (see
// wavefront.h) from the lethal cells, so they are the four-neighbour
// propagation of the inflator, not an exact Euclidean transform. The
// queries convert to metres with the grid's resolution.
//
// A costmap without lethal cells gives a map without values
// (hasObstacles() false). Built completely by the constructor and only read
// afterwards; one thread at a time. Held in a std::shared_ptr where shared.

#include <cstdint>
#include <vector>

#include "collision/cell_span.h"
#include "geometry/point2.h"
#include "progress/work_progress.h"

namespace quor {

class CellBits;
class Costmap2D;

class ObstacleDistanceMap {
 public:
  static constexpr uint16_t kBeyondLimit = 65535;

  // maxDistance in metres; FLT_MAX means no limit short of 65535 squared
  // cells. `progress`, when given, hears how far the build has come and may
  // stop it: the values are then unfinished or missing, for the caller to
  // drop.
  ObstacleDistanceMap(const Costmap2D& costmap, float maxDistance,
                      kivo::WorkProgress* progress = nullptr);

  float maxDistance() const { return _maxDistance; }
  bool hasObstacles() const { return _hasObstacles; }
  int32_t sizeX() const { return _sizeX; }
  int32_t sizeY() const { return _sizeY; }
  float resolution() const { return _resolution; }
  // sizeX * sizeY squared cell distances, index y * sizeX + x; empty without
  // obstacles.
  const std::vector<uint16_t>& values() const { return _values; }
  // The largest squared distance that was propagated: 65535 for a maximum of
  // FLT_MAX or one of 256 cells or more, else trunc(maxDistance² /
  // resolution²) in single precision (1.0 m at 0.05 m gives 400; 0.35 m
  // gives 48, not 49).
  static uint16_t squaredCellLimit(float maxDistance, float resolution);

  // The smallest distance (metres) from an obstacle over the cells inside
  // the grid, 0 at once when one of them is lethal. FLT_MAX without
  // obstacles or for a count of 0, maxDistance for a negative count, and
  // maxDistance when no cell lies inside or all are beyond the maximum.
  float minDistanceOverCells(const kivo::Point2i* cells, int count) const;
  // The same over the cells of spans, clipped to the grid. FLT_MAX without
  // obstacles; maxDistance when no cell lies inside (an empty list
  // included) or all are beyond the maximum.
  float minDistanceOverSpans(const CellSpan* spans, int count) const;
  // The squared cell distance of a cell; false outside the grid, 65535
  // everywhere without obstacles.
  bool getValue(int x, int y, uint16_t* out) const;

 private:
  void _build(const Costmap2D& costmap, kivo::WorkProgress* progress);
  float _toMetres(uint32_t smallest) const;

  float _maxDistance;
  bool _hasObstacles = false;
  int32_t _sizeX = 0;
  int32_t _sizeY = 0;
  float _resolution = 0.0f;
  std::vector<uint16_t> _values;
};

// The cells whose squared cell distance to a lethal cell, as a map with
// maximum `maxDistance` gives it, is at most `squaredCells`, a bit a cell.
// Where the maximum allows fewer than 255 squared distances (up to about
// 28 cells) the wave keeps a byte a cell meanwhile instead of two. False,
// `near` empty, without lethal cells or when `progress` asked to stop
// before the wave (a stop during it leaves `near` unfinished, for the
// caller to drop).
bool obstacleNearCells(const Costmap2D& costmap, float maxDistance, int64_t squaredCells,
                       CellBits* near, kivo::WorkProgress* progress = nullptr);

}  // namespace quor
