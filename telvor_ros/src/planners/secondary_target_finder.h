#pragma once
// SecondaryTargetFinder: picks the point on a reference route that the
// second planning stage plans to. The robot stands at a secondary start near
// the route; the stage plans to a point ahead on the route and the program
// appends the rest of the route after it.
//
// Only the part of the route ahead of the start index that lies inside the
// costmap is considered (the candidates). Cells the robot can reach from its
// start are found by a flood fill; only reachable cells away from any
// blocking cell count. Under the rule `normal` (and `none`) the target is the
// reachable point farthest ahead; under `givenRoute` it is the first point
// after which the route runs clear of obstacles long enough.
//
// Positions are world metres in the costmap's frame, headings radians. The
// finder keeps its scratch grids between runs; one thread at a time.

#include <cstdint>
#include <optional>
#include <vector>

#include "costmap/costmap_hold.h"
#include "geometry/point2.h"
#include "planner_api/planner_records.h"

namespace quor {

class Costmap2D;

struct SecondaryTargetQuery {
  const Costmap2D* costmap = nullptr;  // not owned
  // A SecondaryTargetRule; every value but kSecondaryTargetRuleGivenRoute
  // acts alike.
  int32_t rule = kSecondaryTargetRuleNone;
  const kivo::Point2* route = nullptr;  // not owned
  int32_t routeCount = 0;
  int32_t startIndex = 0;
  float routeEndHeading = 0.0f;  // NaN: none
  kivo::Point2 start;            // the secondary start after its ground test
  // Route points closer than this to the route's end are left out (metres;
  // 0 = none).
  float noDetourRadius = 0.0f;
  float maxObstacleDistanceToAvoid = 0.0f;  // metres
  float freeDistanceAfterObstacle = 0.0f;   // metres
  // From this cost on a route cell counts as close to an obstacle.
  uint8_t costThreshold = 253;
  float advanceDriftRatio = 0.0f;
};

struct SecondaryTarget {
  float x = 0.0f;
  float y = 0.0f;
  float heading = 0.0f;
  // The route point at or just before the target, in route order.
  int32_t index = 0;
};

// The state of the givenRoute walk.
struct GivenRouteWalk {
  // A target with its segment index among the candidates.
  struct Mark {
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;
    int32_t segment = 0;
  };

  float maxObstacleDistanceToAvoid = 0.0f;
  float freeDistanceAfterObstacle = 0.0f;
  uint8_t costThreshold = 1;  // at least 1
  float driftDistance = 0.0f;
  const Costmap2D* costmap = nullptr;
  const std::vector<uint8_t>* reached = nullptr;
  float walked = 0.0f;
  float freeRun = 0.0f;
  float requiredFree = 0.0f;
  // A point after a long enough free run.
  std::optional<Mark> clearTarget;
  // The best point found otherwise.
  std::optional<Mark> fallbackTarget;
  bool finished = false;
};

class SecondaryTargetFinder {
 public:
  // Metres between samples along the route.
  static constexpr float kSampleStep = 0.03f;

  // False when the costmap, the route or the start index is unusable, the
  // route point at the start index or the start lies outside the map, or no
  // target qualifies.
  bool find(const SecondaryTargetQuery& query, SecondaryTarget* out);

  const std::vector<kivo::Point2>& candidates() const { return _candidates; }
  // What the finder keeps between searches: the last search's fill, a
  // byte a cell, for the next one to reuse; none after a search on a map of
  // `largeCells` cells and more (hundreds of megabytes on a site's map).
  size_t heldFillBytes() const { return _reached.capacity(); }
  // Lowered by tests.
  int64_t largeCells = CostmapHold::kLargeCells;

 private:
  bool _find(const SecondaryTargetQuery& query, SecondaryTarget* out);
  void _collectCandidates(const SecondaryTargetQuery& query);
  // The givenRoute scan over points in route order with samples every step
  // metres, measured continuously along the polyline.
  void _walkGivenRoute(const kivo::Point2* points, int32_t count, float step, GivenRouteWalk* walk);
  // Whether a sample's cell is inside the map and reached away from any
  // blocking cell; *cost receives its cost.
  bool _isOpen(const Costmap2D& costmap, kivo::Point2 p, uint8_t* cost) const;

  // floodFillReachable values of the query's costmap, one per cell.
  std::vector<uint8_t> _reached;
  std::vector<kivo::Point2> _candidates;
};

}  // namespace quor
