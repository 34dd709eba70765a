#pragma once
// quor::TelvorPlanner: the common base of the library's planners. It
// implements the planner interface around one search operation that each
// planner supplies (generatePath): the first-stage checks of plan (map,
// bounds, map features, ground tests), error codes and messages, the debug
// record, and the helpers the searches share.
//
// Every planner holds a strong reference to the process-wide map center for
// its whole life, taken at construction, so the center outlives every
// planner. A planner is used by one thread at a time; its fields are not
// locked.
//
// Messages of plan (code, text):
//   2 "Static map not valid."           no primary map, or resolution <= 0
//   3 "Start point out of map."         start outside [origin, origin + size)
//   4 "Ending point out of map."        goal outside the map
//   5 "Start point in virtual wall or no passing zone."
//   5 "Start point not in ground."      no free cell within 1 m of the start
//   6 "End point not in ground."        no free cell within 1 m of the goal
//   9 "Invalid result point count."     a search reporting success with < 2 points

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "planner_api/global_planner.h"
#include "planner_api/planner_debug_info.h"
#include "planners/secondary_target_finder.h"

namespace quor {

class Costmap2D;
class MapFeatureSet;
class QuorMapCenter;

class TelvorPlanner : public GlobalPlanner {
 public:
  ~TelvorPlanner() override;

  // First stage: the secondary costmap first when the request is a reroute,
  // else (or when that fails) the checked search on the primary map from
  // the ground-adjusted start to the ground-adjusted goal. Does not clear
  // path itself; the search does. Every check failure returns -1.
  int32_t plan(const PlanRequest& request, std::vector<PathPoint>* path) override;
  // Second stage: from the secondary start to a target on the reference
  // route, searched on the corridor costmap around the route (see
  // telvor_planner_reference.cpp). Returns the number of path points, or -1
  // (or the failed search's result) with the code and message set.
  int32_t planAlongReference(const ReferencePlanRequest& request,
                             ReferencePlanResult* result) override;
  int32_t errorCode() const override { return _errorCode; }
  // Accepted and ignored: no planner of the library uses a footprint.
  void setFootprint(const std::vector<kivo::Point2>& footprint) override;
  const std::string& errorMessage() const override { return _errorMessage; }
  void setDebugInfo(sp<PlannerDebugInfo> debugInfo) override;
  // Has no effect.
  void setParamsJson(const StringSlice& json) override;
  // The static text "{}".
  StringSlice paramsJson() const override;

  // The search: a path from start to goal on the costmap, into path.
  // Returns >= 1 on success; otherwise sets its own code and message.
  virtual int32_t generatePath(const Costmap2D* costmap, const kivo::Pose2& start,
                               const kivo::Pose2& goal, std::vector<PathPoint>* path) = 0;

  // The ground test of the searches (radius in metres): the pose itself when
  // its cell (floor) lies inside the grid's border ring and costs below 253;
  // else the centre of the nearest cell below 253 within the radius
  // (inclusive), border cells excluded, the first found on equal distances;
  // the yaw is kept. False when there is none.
  static bool findNearbyFreePose(const Costmap2D* costmap, const kivo::Pose2& pose, float radius,
                                 kivo::Pose2* out);

  QuorMapCenter* mapCenter() const { return _mapCenter.get(); }
  PlannerDebugInfo* debugInfo() const { return _debugInfo.get(); }

 protected:
  // Takes a reference to the process-wide map center, creating it when none
  // is alive.
  TelvorPlanner();

  // Code 0, "No error.", and the debug record emptied: the start of a run.
  void _beginRun();
  // Sets the code and message and returns -1.
  int32_t _fail(int32_t code, const char* message);
  void _setError(int32_t code, const char* message);

  // The ground test of plan: the pose itself when its cell (truncating)
  // exists and costs below 253; else the centre of the nearest cell below
  // 253 in the square of the radius (clamped to the grid) that lies strictly
  // within the radius, the first found on equal distances; the yaw is kept.
  static bool _isInGround(const Costmap2D* costmap, const kivo::Pose2& pose, float radius,
                          kivo::Pose2* out);
  // generatePath with copies of the poses; a success with fewer than two
  // points becomes code 9, "Invalid result point count.", -1.
  int32_t _runGeneratePath(const Costmap2D* costmap, const kivo::Pose2& start,
                           const kivo::Pose2& goal, std::vector<PathPoint>* path);

  // Turns x, y points into path points whose heading points to the next
  // point that differs from it; a point with none repeats the heading before
  // it (0 for a lone point). path is emptied first.
  static void _toPathPoints(const kivo::Point2* points, int count, std::vector<PathPoint>* path);

  std::vector<kivo::Point2>& fovScratch() { return _fovScratch; }

  // The corridor costmap of the second stage: a copy of the static
  // sub-costmap with the route corridors and the field of view merged in
  // (the static sub-costmap itself when the request has neither). Sets
  // *outOfTunnel when the start lies outside a corridor or the route's start
  // index outside the window.
  std::shared_ptr<Costmap2D> _buildTunnelCostmap(const std::shared_ptr<Costmap2D>& staticSub,
                                                 const ReferencePlanRequest& request,
                                                 kivo::Point2 start, bool* outOfTunnel);
  // Replaces the path's end and the route's head near the joint by a
  // connecting curve; false, nothing changed, when there is nothing to
  // smooth.
  bool _smoothJoint(const ReferencePlanRequest& request, ReferencePlanResult* result);

 private:
  static bool _isInMap(const Costmap2D& map, const kivo::Pose2& pose);
  static bool _touchesFeature(const MapFeatureSet& features, kivo::Point2 point);

  sp<QuorMapCenter> _mapCenter;
  int32_t _errorCode = 0;
  std::string _errorMessage;
  sp<PlannerDebugInfo> _debugInfo;
  SecondaryTargetFinder _secondaryTargetFinder;
  std::vector<kivo::Point2> _fovScratch;
};

}  // namespace quor
