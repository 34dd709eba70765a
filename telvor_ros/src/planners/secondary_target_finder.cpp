/*
 * Chooses the target in three steps that share the finder's scratch members: a flood fill from the
 * start marks the reachable cells, the route ahead is cut down to candidates, and the rule decides
 * how these are sampled. The givenRoute rule walks them forwards and weighs free runs against
 * obstacles, while other rules walk them backwards and take the first open sample. Both walks test
 * samples against the fill, so it has to be made for the same costmap beforehand. The chosen
 * point's index is then matched to the full route.
 */
#include "planners/secondary_target_finder.h"

#include <algorithm>
#include <cmath>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/flood_fill_reachable.h"
#include "geometry/angle.h"
#include "geometry/box2.h"

namespace quor {

namespace {

// A target this close to the next route point takes that point's index.
constexpr float kSnapDistance = 0.01f;
// The least free run a givenRoute target needs.
constexpr float kLeastFreeRun = 0.05f;
// floodFillReachable's value of a reachable cell with no blocking neighbour.
constexpr uint8_t kReachedClear = 1;

bool insideMap(const Costmap2D& costmap, kivo::Point2 p) {
  const float upperX = costmap.originX() + float(costmap.sizeX()) * costmap.resolution();
  const float upperY = costmap.originY() + float(costmap.sizeY()) * costmap.resolution();
  return p.x >= costmap.originX() && p.x < upperX && p.y >= costmap.originY() && p.y < upperY;
}

// The heading from a to b turned half round.
float reverseHeading(kivo::Point2 a, kivo::Point2 b) {
  return kivo::normalizeAnglePositive(std::atan2(b.y - a.y, b.x - a.x) + kivo::kPiF);
}

// Samples the polyline every step metres, measured continuously along it
// (what is left of a step at a segment's end carries into the next), the
// first sample on its first point. visit(point, segment, a, b) returns false
// to stop.
template <class Visit>
void samplePolyline(const kivo::Point2* points, int32_t count, float step, Visit&& visit) {
  float t = 0.0f;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const kivo::Point2 a = points[i];
    const kivo::Point2 b = points[i + 1];
    const kivo::Point2 d = b - a;
    const float length = d.length();
    // The test is strict, so a segment of no length is skipped before the division, and the
    // polyline's last point is not sampled.
    for (; t < length; t += step) {
      const kivo::Point2 p = a + d * (t / length);
      if (!visit(p, i, a, b))
        return;
    }
    // With a step of 0.03 and a segment of 0.10, samples fall at 0, 0.03, 0.06 and 0.09; t ends at
    // 0.12, and the next segment starts its samples at 0.02.
    t -= length;
  }
}

}  // namespace

bool SecondaryTargetFinder::_isOpen(const Costmap2D& costmap, kivo::Point2 p, uint8_t* cost) const {
  int mx = 0;
  int my = 0;
  if (!costmap.worldToMap(p.x, p.y, &mx, &my))
    return false;
  *cost = costmap.getCost(mx, my);
  // The cost has been written even when this is false; only a point outside the map leaves it
  // untouched.
  return _reached[size_t(costmap.cellIndex(mx, my))] == kReachedClear;
}

bool SecondaryTargetFinder::find(const SecondaryTargetQuery& query, SecondaryTarget* out) {
  const bool found = _find(query, out);
  // Runs after failed searches too. Swapping with an empty vector gives the memory back, which
  // clear() would not do.
  if (int64_t(_reached.size()) >= largeCells)
    std::vector<uint8_t>().swap(_reached);
  return found;
}

bool SecondaryTargetFinder::_find(const SecondaryTargetQuery& query, SecondaryTarget* out) {
  const Costmap2D* costmap = query.costmap;
  // The negated comparison also rejects a NaN resolution.
  if (!costmap || !(costmap->resolution() > 0.0f) || !query.route || query.routeCount <= 0 ||
      query.startIndex < 0 || query.startIndex >= query.routeCount ||
      !insideMap(*costmap, query.route[query.startIndex]))
    return false;
  int sx = 0;
  int sy = 0;
  if (!costmap->worldToMap(query.start.x, query.start.y, &sx, &sy))
    return false;
  floodFillReachable({sx, sy}, *costmap, &_reached);
  _collectCandidates(query);

  const kivo::Point2* route = query.route;
  const int32_t startIndex = query.startIndex;
  SecondaryTarget target;
  // One point makes no segment, so sampling would visit nothing. The route point itself is taken,
  // without a reachability test, facing along the segment that leads to it, or along the next one
  // at the route's start. A route of one point keeps heading 0.
  if (_candidates.size() == 1) {
    const kivo::Point2 p = route[startIndex];
    target.x = p.x;
    target.y = p.y;
    if (startIndex >= 1) {
      const kivo::Point2 d = p - route[startIndex - 1];
      target.heading = std::atan2(d.y, d.x);
    } else if (startIndex + 1 < query.routeCount) {
      const kivo::Point2 d = route[startIndex + 1] - p;
      target.heading = std::atan2(d.y, d.x);
    }
    target.index = startIndex;
  } else if (query.rule == kSecondaryTargetRuleGivenRoute) {
    GivenRouteWalk walk;
    walk.maxObstacleDistanceToAvoid = query.maxObstacleDistanceToAvoid;
    walk.freeDistanceAfterObstacle = query.freeDistanceAfterObstacle;
    // With a threshold of 0 no cost would be below it, and no sample could count as free.
    walk.costThreshold = std::max<uint8_t>(query.costThreshold, 1);
    walk.driftDistance = (query.start - _candidates.front()).length() * query.advanceDriftRatio;
    walk.costmap = costmap;
    walk.reached = &_reached;
    // This applies until the first obstacle or costly cell, which replaces it with
    // freeDistanceAfterObstacle.
    walk.requiredFree = std::max(kLeastFreeRun, walk.driftDistance);
    _walkGivenRoute(_candidates.data(), int32_t(_candidates.size()), kSampleStep, &walk);
    const std::optional<GivenRouteWalk::Mark>& mark =
        walk.clearTarget ? walk.clearTarget : walk.fallbackTarget;
    if (!mark)
      return false;
    // Candidate 0 is the route point at startIndex, so a segment number among the candidates is an
    // offset from there.
    target = {mark->x, mark->y, mark->heading, startIndex + mark->segment};
  } else {
    // Farthest first: the first reachable sample walking back from the far
    // end of the candidates.
    std::reverse(_candidates.begin(), _candidates.end());
    const int32_t n = int32_t(_candidates.size());
    bool found = false;
    // Reversed segment j joins candidates n - 1 - j and n - 2 - j, and the latter comes first on
    // the route. With n = 5, startIndex = 10 and j = 0 the index is 13, for the segment from point
    // 13 to point 14.
    samplePolyline(_candidates.data(), n, kSampleStep,
                   [&](kivo::Point2 p, int32_t j, kivo::Point2 a, kivo::Point2 b) {
                     uint8_t cost = 0;
                     if (!_isOpen(*costmap, p, &cost))
                       return true;
                     // The reversed segment turned round: the route's own
                     // direction.
                     target = {p.x, p.y, reverseHeading(a, b), n + startIndex - j - 2};
                     found = true;
                     return false;
                   });
    if (!found)
      return false;
  }

  // The backward walk's first sample lies on the last candidate but carries the index of the point
  // before it. In the example above, a target on route point 14 moves from index 13 to 14 here.
  // The end heading test below relies on the corrected index.
  const int32_t next = target.index + 1;
  if (next < query.routeCount) {
    const kivo::Point2 d = kivo::Point2{target.x, target.y} - route[next];
    if (d.length() < kSnapDistance)
      target.index = next;
  }
  if (!std::isnan(query.routeEndHeading) && query.rule != kSecondaryTargetRuleGivenRoute &&
      target.index + 1 == query.routeCount)
    target.heading = query.routeEndHeading;
  *out = target;
  return true;
}

// Leaves at least one candidate, the route point at startIndex, which the caller has checked to be
// inside the map. The candidates stay consecutive in route order, as the index arithmetic in _find
// needs.
void SecondaryTargetFinder::_collectCandidates(const SecondaryTargetQuery& query) {
  const Costmap2D& costmap = *query.costmap;
  kivo::Box2 window;
  window.minX = costmap.originX();
  window.minY = costmap.originY();
  window.maxX = costmap.originX() + float(costmap.sizeX()) * costmap.resolution();
  window.maxY = costmap.originY() + float(costmap.sizeY()) * costmap.resolution();
  const kivo::Point2 last = query.route[query.routeCount - 1];
  const float radius = query.noDetourRadius;
  // The circle counts only if its bounding square overlaps the map.
  const bool endCircle = radius > 0.0f && last.x + radius > window.minX &&
                         last.y + radius > window.minY && last.x - radius < window.maxX &&
                         last.y - radius < window.maxY;
  const float radiusSquared = radius * radius;

  _candidates.clear();
  _candidates.push_back(query.route[query.startIndex]);
  for (int32_t i = query.startIndex + 1; i < query.routeCount; ++i) {
    const kivo::Point2 p = query.route[i];
    if (!insideMap(costmap, p)) {
      // The previous point is inside, so the clipped segment adds the stretch up to the map's
      // edge. Collection ends there even if the route comes back in later.
      kivo::Point2 a = query.route[i - 1];
      kivo::Point2 b = p;
      if (window.clipSegment(&a, &b))
        _candidates.push_back(b);
      break;
    }
    if (endCircle) {
      const kivo::Point2 d = p - last;
      // The first point inside the circle ends the collection, even if the route leaves the circle
      // again. The point at startIndex is not tested.
      if (d.x * d.x + d.y * d.y < radiusSquared)
        break;
    }
    _candidates.push_back(p);
  }
}

void SecondaryTargetFinder::_walkGivenRoute(const kivo::Point2* points, int32_t count, float step,
                                            GivenRouteWalk* walk) {
  samplePolyline(points, count, step,
                 [&](kivo::Point2 p, int32_t i, kivo::Point2 a, kivo::Point2 b) {
                   // Counted before the sample is judged, so the first sample already has walked
                   // one step.
                   walk->walked += step;
                   // The target faces along the route, like the targets of the
                   // other rules: the stage plans to it and the robot goes on
                   // along the route from there.
                   const kivo::Point2 d = b - a;
                   const GivenRouteWalk::Mark mark{p.x, p.y, std::atan2(d.y, d.x), i};
                   uint8_t cost = 0;
                   if (!_isOpen(*walk->costmap, p, &cost) || cost >= kInscribedCost) {
                     walk->requiredFree = walk->freeDistanceAfterObstacle;
                     walk->freeRun = 0.0f;
                     // A clear target found before the obstacle is kept as the fallback, in case
                     // no later run is long enough.
                     if (walk->clearTarget) {
                       walk->fallbackTarget = walk->clearTarget;
                       walk->clearTarget.reset();
                     }
                     return true;
                   }
                   if (cost < walk->costThreshold) {
                     walk->freeRun += step;
                     // With requiredFree at 0.10 and steps of 0.03, the run reaches 0.09 at the
                     // third free sample and 0.12 at the fourth, which becomes the clear target.
                     if (walk->freeRun > walk->requiredFree) {
                       if (!walk->clearTarget)
                         walk->clearTarget = mark;
                       // The first clear target stands while the walk goes on to this distance,
                       // because an obstacle met before then still displaces it.
                       if (walk->walked > walk->maxObstacleDistanceToAvoid) {
                         walk->finished = true;
                         return false;
                       }
                     } else if (walk->driftDistance > walk->walked) {
                       walk->fallbackTarget = mark;
                     }
                     return true;
                   }
                   // Reached for open cells with a cost from the threshold up to 252. Unlike a
                   // blocked sample, this one becomes the fallback itself, and an earlier clear
                   // target is dropped.
                   walk->requiredFree = walk->freeDistanceAfterObstacle;
                   walk->clearTarget.reset();
                   walk->freeRun = 0.0f;
                   walk->fallbackTarget = mark;
                   return true;
                 });
}

}  // namespace quor
