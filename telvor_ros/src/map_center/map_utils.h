#pragma once
// The grid operations of the map center and the planners: inflating a
// costmap in place with the inflation values of a planning run, cutting a
// window out of a costmap, and drawing polygons (the map's tar pits) as an
// inflated costmap of their own.
//
// Stateless apart from the time of the last inflation-time log line; runs on
// the caller's thread (the map center calls it under its lock).

#include <memory>
#include <vector>

#include "geometry/box2.h"
#include "planner_api/planner_records.h"
#include "polyline/kivo_polyline.h"

namespace quor {

class Costmap2D;

// Input of MapUtils::makeInflatedPolygonsCostmap.
struct InflatedPolygonsRequest {
  float resolution = 0.0f;       // metres per cell of the grid to make
  kivo::Box2 clipBox;            // the grid never extends beyond this box
  uint8_t cost = 0;              // drawn into the polygons; 0 makes nothing
  float inflationRadius = 0.0f;  // metres of linear fall to 0; <= 0 none
  std::vector<sp<KivoPolyline>> polygons;
};

class MapUtils {
 public:
  MapUtils() = delete;

  // Inflates the costs in place out to inscribedRadius + inflationRadius,
  // with 253 inside the inscribed radius; the aux layer is not touched.
  // Nothing happens for a null costmap or one without a positive
  // resolution. Logs the time taken at info level, at most once per second
  // of ROS time.
  static void inflateCostmap(const InflateParams& params, Costmap2D* costmap);

  // A new sizeX x sizeY grid at (originX, originY) with the source's
  // resolution and aux layer presence, holding the source's cells where it
  // overlaps the source and 255 elsewhere. Empty for a null source.
  static std::shared_ptr<Costmap2D> cutSubCostmap(const Costmap2D* source, int sizeX, int sizeY,
                                                  float originX, float originY);

  // The polygons drawn with anti-aliasing into a grid aligned to whole
  // multiples of the resolution, covering their boxes grown by the radius
  // and clipped to the clip box: a fully covered cell holds exactly the
  // cost, a partly covered one a blend by its covered fraction; then, with
  // a radius, the cost falls linearly to 0 around every fully covered cell.
  // Empty when the resolution is not positive, there are no polygons, the
  // cost is 0, or nothing lies inside the clip box.
  static std::shared_ptr<Costmap2D> makeInflatedPolygonsCostmap(
      const InflatedPolygonsRequest& request);
};

}  // namespace quor
