#pragma once
// quor::CollisionDetector: for one robot footprint on one costmap, whether
// a pose collides, which lethal cells it covers, how far the footprint can
// turn in place, how far its outline is from the nearest obstacle and how
// much clearance a route has sideways.
//
// Only cost 254 collides; 253 and 255 cells are free for these tests. Poses
// are in the costmap's world frame (metres, radians); the footprint is a
// polygon in the robot's own frame with its y axis along the heading.
//
// Three helpers make the tests cheap:
// - the collision marker (made with the costmap and the footprint) settles
//   most poses from the cell under the robot's centre alone;
// - the pre-placed footprint (made on first use while pre-placed poses are
//   selected, kept until the footprint or the resolution changes) gives the
//   covered cells without rasterising; poses are then snapped to a quarter
//   cell and one degree;
// - the obstacle distance map (made on first use with a 1.0 m maximum,
//   dropped with every new costmap) answers the distance queries.
// When the pre-placed lookup has no entry for a pose (a coordinate a hair
// below a cell boundary), the footprint is rasterised at the exact pose
// instead, so such a pose is never taken as free by mistake.
//
// Not locked: one thread at a time per detector. Scratch vectors are kept
// per thread, so detectors on different threads share nothing but the
// read-only helpers they were handed.

#include <cstdint>
#include <memory>
#include <vector>

#include "collision/cell_span.h"
#include "collision/route_lateral_input.h"
#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "progress/work_progress.h"

class StringSlice;

namespace quor {

class Costmap2D;
class CostmapCollisionMarker;
class ObstacleDistanceMap;
class PrePlacedFootprint;

class CollisionDetector {
 public:
  // Maximum of the distance map the detector makes, metres.
  static constexpr float kDistanceMapMaximum = 1.0f;

  // Copies the footprint and computes its radii; no costmap yet, the marker
  // trusted and pre-placed poses selected.
  explicit CollisionDetector(const std::vector<kivo::Point2>& footprint);
  ~CollisionDetector();

  // Nothing when the points are the same (exactly, in order); otherwise
  // stores them and their radii, rebuilds the marker and drops the
  // pre-placed footprint.
  void setFootprint(const std::vector<kivo::Point2>& footprint);
  const std::vector<kivo::Point2>& footprint() const { return _footprint; }
  float inscribedRadius() const { return _inscribedRadius; }
  float circumscribedRadius() const { return _circumscribedRadius; }

  // Nothing when it is the same grid and force is false. Drops the
  // pre-placed footprint when the old or new grid is missing or their
  // resolutions differ; stores the grid, rebuilds the marker and drops the
  // distance map.
  void setCostmap(const std::shared_ptr<Costmap2D>& costmap, bool force = false);
  std::shared_ptr<Costmap2D> getCostmap() const { return _costmap; }
  // Like setCostmap with the costmap of `other`, taking the marker and the
  // distance map it made for it instead of building them again, where both
  // detectors have the same footprint (two collision models on one grid).
  void setCostmapFrom(const CollisionDetector& other);
  // Builds now what the queries would build on first use: the distance map,
  // and the pre-placed footprint while pre-placed poses are selected.
  void prepare();
  // The builds made from now on (the marker of a new costmap, the distance
  // map) report to `progress`, null for none. When it asks to stop, the
  // build ends unfinished, no later build runs until the next
  // setProgress(), and the answers of this detector are unfinished too: the
  // caller who asked drops it. stopped() tells.
  void setProgress(kivo::WorkProgress* progress) {
    _progress = progress;
    _stopped = false;
  }
  bool stopped() const { return _stopped; }

  // Selects pre-placed (true) or precise spans for the pre-placed footprint
  // made from now on; one already made keeps serving until it is dropped.
  void setUsePrePlacedPose(bool usePrePlacedPose) { _usePrePlacedPose = usePrePlacedPose; }
  // When set, a marker value of 2 or 3 answers test at once.
  void setTrustMarker(bool trustMarker) { _trustMarker = trustMarker; }

  // Whether the footprint at the pose covers a lethal cell. False without
  // footprint or costmap.
  bool test(const kivo::Pose2& pose);
  // The same, listing in cells (column, row) every lethal cell covered and
  // OR-ing their aux bytes into *auxBits; either output may be null. Both are
  // cleared first.
  bool collideCells(const kivo::Pose2& pose, std::vector<kivo::Point2i>* cells, uint8_t* auxBits);
  // How far the footprint can turn in place, in half-degree steps up to
  // half a turn each way: *turnLeft >= 0, *turnRight <= 0 (radians). False,
  // both 0 and cells holding the pose's lethal cells, when the pose itself
  // collides; otherwise cells receives the lethal cells of the first
  // colliding turn in each direction.
  bool rotationRange(const kivo::Pose2& pose, float* turnLeft, float* turnRight,
                     std::vector<kivo::Point2i>* cells);
  // Metres from the footprint at the pose to the nearest lethal cell, at
  // most limit; 0 when the marker says the pose collides. limit without
  // footprint, costmap, distance map or lethal cells.
  float outlineToObstacleDistance(const kivo::Pose2& pose, float limit);
  // One clearance per route point up to the input's length: the largest
  // obstacle distance (metres) over the cells of the point's lateral
  // segment, the distance at the point's own cell where the half-width is 0.
  // False, out empty, for no points or no costmap.
  bool collectRouteLateralMaxObstacleDistance(const RouteLateralInput& input,
                                              std::vector<float>* out);
  // The marker's debug image; false without a marker.
  bool saveMarkerDebugImage(const StringSlice& path) const;

  // The helpers as they stand; each may be empty.
  std::shared_ptr<const CostmapCollisionMarker> marker() const { return _marker; }
  std::shared_ptr<const PrePlacedFootprint> prePlacedFootprint() const { return _prePlaced; }
  std::shared_ptr<const ObstacleDistanceMap> distanceMap() const { return _distanceMap; }

 private:
  bool _collide(const kivo::Pose2& pose, std::vector<kivo::Point2i>* cells, uint8_t* auxBits);
  void _rebuildMarker();
  void _ensurePrePlaced();
  void _ensureDistanceMap();
  // The spans of the footprint at the pose into spans: pre-placed when that
  // footprint exists and has an entry for the pose, else rasterised.
  void _footprintSpans(const kivo::Pose2& pose, std::vector<kivo::Point2i>* outline,
                       std::vector<kivo::Point2>* moved, std::vector<CellSpan>* spans);

  std::vector<kivo::Point2> _footprint;
  float _inscribedRadius = 0.0f;
  float _circumscribedRadius = 0.0f;
  std::shared_ptr<Costmap2D> _costmap;
  bool _trustMarker = true;
  std::shared_ptr<CostmapCollisionMarker> _marker;
  bool _usePrePlacedPose = true;
  std::shared_ptr<PrePlacedFootprint> _prePlaced;
  std::shared_ptr<ObstacleDistanceMap> _distanceMap;
  kivo::WorkProgress* _progress = nullptr;
  bool _stopped = false;
};

}  // namespace quor
