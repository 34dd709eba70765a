/*
 * Runs plan() against a search with scripted answers, so the checks made before and after the
 * search can be tested by result, error code and message alone. A test puts a static map and
 * optional wall or zone features into the shared map center with setCustomData, calls run(), then
 * reads the path, the planner's error state and the poses and costmap the search was given. Data
 * has to be set before the run, because a planner without a static map is refused at once. The
 * last two tests call the pose search and the path conversion directly, without a map center.
 */
#include "planners/telvor_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "map_center/quor_map_center.h"
#include "map_info/map_enums.h"
#include "planners/planner_errors.h"
#include "string/string_slice.h"
#include "support/grids.h"
#include "support/map_documents.h"

namespace quor {
namespace {

using quor_test::lineFeature;
using quor_test::mapInfoWith;
using quor_test::polygonFeature;

// A planner whose search is scripted: each call records its map and poses
// and answers with the next scripted result and points.
class ScriptedPlanner : public TelvorPlanner {
 public:
  // The costmap pointer is only compared for identity, to tell a search on the primary map from
  // one on the secondary costmap.
  struct Call {
    const Costmap2D* costmap;
    kivo::Pose2 start;
    kivo::Pose2 goal;
  };
  struct Answer {
    int32_t result;
    int pointCount;
  };

  using TelvorPlanner::_toPathPoints;

  // Answers failure without adding to calls, so calls holds generatePath searches and nothing
  // else.
  int32_t planAlongReference(const ReferencePlanRequest&, ReferencePlanResult*) override {
    return -1;
  }

  int32_t generatePath(const Costmap2D* costmap, const kivo::Pose2& start, const kivo::Pose2& goal,
                       std::vector<PathPoint>* path) override {
    // Recorded before the answer is chosen, so failing searches are counted as well.
    calls.push_back({costmap, start, goal});
    // With no script the search succeeds with two points, the fewest plan accepts. The answer is
    // copied because the erase below would leave a reference to front() dangling.
    const Answer answer = answers.empty() ? Answer{1, 2} : answers.front();
    if (!answers.empty())
      answers.erase(answers.begin());
    path->clear();
    // Points run along x from the start in steps of 1 m: a start at (0, 0) with two points gives
    // (0, 0) and (1, 0).
    for (int i = 0; i < answer.pointCount; ++i)
      path->push_back(PathPoint{start.x + float(i), start.y, 0.0f});
    // A scripted failure leaves its own code and message, as a real search would, which lets tests
    // see whether plan keeps or replaces them.
    if (answer.result < 1)
      _setError(kPlannerErrorCalculationFailed, "Scripted search failed.");
    return answer.result;
  }

  // Grows over all runs of a test. Clear it before calling expectFailure, which requires it to be
  // empty.
  std::vector<Call> calls;
  // Consumed from the front, one per search. Leftover answers carry over into the next run of the
  // same test.
  std::vector<Answer> answers;
};

// A free 4 m x 4 m map at 0.25 m per cell with its origin at (-2, -2).
std::shared_ptr<Costmap2D> freeMap() {
  // 16 cells of 0.25 m cover -2 m up to, but not including, 2 m on both axes, so a coordinate of
  // exactly 2 is already outside.
  return std::make_shared<Costmap2D>(16, 16, 0.25f, -2.0f, -2.0f, 0);
}

// Inputs without inflation, so the planner sees the static costs as given.
std::shared_ptr<MapCenter::CustomData> inputFor(std::shared_ptr<Costmap2D> staticMap,
                                                sp<MapInfo> info = nullptr) {
  auto data = std::make_shared<MapCenter::CustomData>();
  data->staticCostmap = std::move(staticMap);
  data->inflateParams = InflateParams{0.0f, 7.0f, 0.0f};
  data->mapInfo = std::move(info);
  return data;
}

// The headings differ, 0.5 for the start and -0.5 for the goal, so a test can see that each pose
// keeps its own.
PlanRequest request(float startX, float startY, float goalX, float goalY) {
  PlanRequest r;
  r.start = kivo::Pose2{startX, startY, 0.5f};
  r.goal = kivo::Pose2{goalX, goalY, -0.5f};
  return r;
}

class TelvorPlannerTest : public ::testing::Test {
 protected:
  int32_t run(const PlanRequest& r) { return planner.plan(r, &path); }
  // For refusals made before the search: the result must be -1 and no search may have been
  // recorded. A failure reported by the search itself can't be tested with this.
  void expectFailure(int32_t result, int32_t code, const std::string& message) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(planner.errorCode(), code);
    EXPECT_EQ(planner.errorMessage(), message);
    EXPECT_TRUE(planner.calls.empty());
  }

  // Each test gets a new planner. Planners hold the map center's only lasting references, so the
  // center and its data go away with them and the next test starts without a map.
  ScriptedPlanner planner;
  std::vector<PathPoint> path;
};

// Some rows break more than one rule on purpose. The goal on the upper y bound has its start at
// (0, 0), right on the virtual wall, yet code 4 is expected: both poses are checked against the
// map bounds before the start is checked against features.
TEST_F(TelvorPlannerTest, ChecksFailInTheirOrderWithTheirCodesAndMessages) {
  const std::string walls = lineFeature(int(MapPolylineType::virtualWall), "[[-1,0],[1,0]]");
  const std::string zone =
      polygonFeature(int(MapPolygonType::noPassingZone), "[[1,1],[1.5,1],[1.5,1.5],[1,1.5],[1,1]]");
  auto blocked = freeMap();
  for (int x = 0; x < 16; ++x) {
    // Row 12 begins at -2 + 12 * 0.25 = 1 m.
    for (int y = 12; y < 16; ++y)
      blocked->setCost(x, y, 254);  // y from 1 m up is lethal
  }
  struct Case {
    const char* why;
    bool withMap;
    PlanRequest request;
    int32_t code;
    const char* message;
  };
  // The zone start (1.25, 1.25) is on lethal cells too, but free centres at y = 0.875 are about
  // 0.4 m away, so the ground check would let it pass and only the zone can refuse it. From (-1,
  // 1.9) the nearest free centre is about 1.03 m away, just beyond the 1 m reach.
  const Case cases[] = {
      {"no static map", false, request(0, 0, 1, 0), 2, "Static map not valid."},
      {"start on the upper x bound", true, request(2.0f, 0, 0, 0), 3, "Start point out of map."},
      {"start below the origin", true, request(0, -2.01f, 0, 0), 3, "Start point out of map."},
      {"start not a number", true, request(NAN, 0, 0, 0), 3, "Start point out of map."},
      {"goal on the upper y bound", true, request(0, 0, 0, 2.0f), 4, "Ending point out of map."},
      {"start 0.05 m from a virtual wall", true, request(0.5f, -0.05f, 0, -1), 5,
       "Start point in virtual wall or no passing zone."},
      {"start on a virtual wall's end", true, request(1.0f, 0, 0, -1), 5,
       "Start point in virtual wall or no passing zone."},
      {"start in a no-passing zone", true, request(1.25f, 1.25f, 0, -1), 5,
       "Start point in virtual wall or no passing zone."},
      {"start far inside a lethal area", true, request(-1.0f, 1.9f, 0, -1), 5,
       "Start point not in ground."},
      {"goal far inside a lethal area", true, request(0, -1, -1.0f, 1.9f), 6,
       "End point not in ground."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto center = QuorMapCenter::sharedInstance();
    // The center is shared with the planner, so data set here is what the next run sees; null data
    // stands for no static map.
    center->setCustomData(c.withMap ? inputFor(blocked, mapInfoWith({walls, zone})) : nullptr);
    // Three marker points, a count the default script never produces, would reveal a plan that
    // clears or fills the path before failing.
    path.assign(3, PathPoint{7, 7, 7});
    expectFailure(run(c.request), c.code, c.message);
    EXPECT_EQ(path.size(), 3u) << "plan leaves the path to the search";
    // Keeps one row that wrongly reached the search from failing the rows after it.
    planner.calls.clear();
  }
}

TEST_F(TelvorPlannerTest, StartOnTheOriginAndWallClearanceJustAboveTouchDistancePlan) {
  const std::string walls = lineFeature(int(MapPolylineType::virtualWall), "[[-1,0],[1,0]]");
  planner.mapCenter()->setCustomData(inputFor(freeMap(), mapInfoWith({walls})));
  // The lower map bounds are inclusive: the origin corner is a valid start, whereas the upper
  // bound of 2 m is not.
  EXPECT_EQ(run(request(-2.0f, -2.0f, 1, 1)), 1);
  // One millimetre beyond the 0.05 m at which a start counts as touching the wall.
  EXPECT_EQ(run(request(0.5f, -0.051f, 1, 1)), 1);
  EXPECT_EQ(planner.errorCode(), 0);
  EXPECT_EQ(planner.errorMessage(), "No error.");
  ASSERT_EQ(planner.calls.size(), 2u);
}

TEST_F(TelvorPlannerTest, FeatureBoundsHoldTheirMinimumEdgesAndNotTheirMaximumEdges) {
  // The wall's bounds are its box grown by 0.05 m: x from -1.05 m to
  // 1.05 m, y from -0.05 m to 0.05 m. Every start below lies within the
  // touch distance of the wall or inside the zone (its left edge counts as
  // inside), so only the bounds decide.
  const std::string walls = lineFeature(int(MapPolylineType::virtualWall), "[[-1,0],[1,0]]");
  const std::string zone =
      polygonFeature(int(MapPolygonType::noPassingZone), "[[1,1],[1.5,1],[1.5,1.5],[1,1.5],[1,1]]");
  planner.mapCenter()->setCustomData(inputFor(freeMap(), mapInfoWith({walls, zone})));
  struct Case {
    const char* why;
    float x;
    float y;
    bool refused;
  };
  // The start (1.05, 0) is 0.05 m from the wall's end, close enough to touch, and still passes
  // because the maximum edge is outside the bounds. Making the bounds inclusive would change both
  // maximum rows.
  const Case cases[] = {
      {"wall, minimum x", -1.05f, 0.0f, true}, {"wall, minimum y", 0.5f, -0.05f, true},
      {"wall, maximum x", 1.05f, 0.0f, false}, {"wall, maximum y", 0.5f, 0.05f, false},
      {"zone, minimum x", 1.0f, 1.25f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const int32_t result = run(request(c.x, c.y, -1.0f, -1.0f));
    EXPECT_EQ(result, c.refused ? -1 : 1);
    // The planner is reused across rows, so the first maximum row also shows that a passing run
    // clears the message left by the refusal before it.
    EXPECT_EQ(planner.errorMessage(),
              c.refused ? "Start point in virtual wall or no passing zone." : "No error.");
  }
}

// Features restrict the start only. The same point as a start is refused with code 5.
TEST_F(TelvorPlannerTest, GoalInsideANoPassingZoneIsPlannedTo) {
  const std::string zone =
      polygonFeature(int(MapPolygonType::noPassingZone), "[[1,1],[1.5,1],[1.5,1.5],[1,1.5],[1,1]]");
  planner.mapCenter()->setCustomData(inputFor(freeMap(), mapInfoWith({zone})));
  EXPECT_EQ(run(request(0, 0, 1.25f, 1.25f)), 1);
  ASSERT_EQ(planner.calls.size(), 1u);
  // The zone leaves the cell free for the ground check as well, so the goal reaches the search
  // unmoved.
  EXPECT_EQ(planner.calls[0].goal, (kivo::Pose2{1.25f, 1.25f, -0.5f}));
}

TEST_F(TelvorPlannerTest, SearchRunsOnThePrimaryMapBetweenGroundAdjustedPoses) {
  // All inscribed except one free cell whose centre (1.125, 0.125) lies
  // 0.99 m from the start; the goal stands on a free cell.
  auto map = std::make_shared<Costmap2D>(16, 16, 0.25f, 0.0f, 0.0f, 253);
  // The centre of (4, 0) is at 4 * 0.25 + 0.125 = 1.125 m. The cell is in the outermost row, so
  // plan's ground check does accept border cells, unlike findNearbyFreePose.
  map->setCost(4, 0, 0);
  map->setCost(10, 10, 0);
  planner.mapCenter()->setCustomData(inputFor(map));
  EXPECT_EQ(run(request(0.135f, 0.125f, 2.6f, 2.6f)), 1);
  ASSERT_EQ(planner.calls.size(), 1u);
  EXPECT_EQ(planner.calls[0].costmap, planner.mapCenter()->primaryMap().get());
  // Only the position moves to the free cell's centre; the heading stays that of the request.
  EXPECT_EQ(planner.calls[0].start, (kivo::Pose2{1.125f, 0.125f, 0.5f}));
  // A pose already on a free cell is passed on as given, not snapped to the cell centre at (2.625,
  // 2.625).
  EXPECT_EQ(planner.calls[0].goal, (kivo::Pose2{2.6f, 2.6f, -0.5f}));
  EXPECT_EQ(path.size(), 2u);

  // The same free cell exactly 1 m away is not close enough.
  planner.calls.clear();
  // The limit is exclusive here, 1.125 - 0.125 being exactly 1 m, while findNearbyFreePose accepts
  // a cell at exactly its radius.
  expectFailure(run(request(0.125f, 0.125f, 2.6f, 2.6f)), 5, "Start point not in ground.");
}

TEST_F(TelvorPlannerTest, SuccessWithFewerThanTwoPointsIsACalculationFailure) {
  planner.mapCenter()->setCustomData(inputFor(freeMap()));
  // The search claims success but returns one point, so plan itself has to turn the result into -1
  // with code 9.
  planner.answers = {{1, 1}};
  EXPECT_EQ(run(request(0, 0, 1, 1)), -1);
  EXPECT_EQ(planner.errorCode(), 9);
  EXPECT_EQ(planner.errorMessage(), "Invalid result point count.");

  // A failing search keeps its own result, code and message.
  planner.answers = {{-3, 0}};
  EXPECT_EQ(run(request(0, 0, 1, 1)), -3);
  EXPECT_EQ(planner.errorCode(), 9);
  EXPECT_EQ(planner.errorMessage(), "Scripted search failed.");
}

TEST_F(TelvorPlannerTest, RerouteTriesTheSecondaryCostmapWithoutChecksFirst) {
  QuorMapCenter* center = planner.mapCenter();
  center->setCustomData(inputFor(freeMap()));
  // Out of the map: the secondary attempt is made unchecked and succeeds.
  PlanRequest outside = request(0, 0, 5, 5);
  outside.isReroute = true;
  EXPECT_EQ(run(outside), 1);
  ASSERT_EQ(planner.calls.size(), 1u);
  EXPECT_EQ(planner.calls[0].costmap, center->secondaryCostmap().get());

  // When the secondary attempt fails, the primary result and message are
  // those of the checked run.
  planner.calls.clear();
  // The first answer goes to the secondary attempt, the second to the checked run on the primary
  // map.
  planner.answers = {{-1, 0}, {1, 2}};
  PlanRequest inside = request(0, 0, 1, 1);
  inside.isReroute = true;
  EXPECT_EQ(run(inside), 1);
  // The failed first attempt had set a calculation error, which the checked run has to clear.
  EXPECT_EQ(planner.errorCode(), 0);
  EXPECT_EQ(planner.errorMessage(), "No error.");
  ASSERT_EQ(planner.calls.size(), 2u);
  EXPECT_EQ(planner.calls[1].costmap, center->primaryMap().get());

  planner.calls.clear();
  // One answer is enough, since the checked run stops at the goal's bounds before it searches. Its
  // code 4 replaces the error of the secondary attempt.
  planner.answers = {{-1, 0}};
  outside.isReroute = true;
  EXPECT_EQ(run(outside), -1);
  EXPECT_EQ(planner.errorCode(), 4);
  EXPECT_EQ(planner.errorMessage(), "Ending point out of map.");
}

TEST_F(TelvorPlannerTest, EveryRunEmptiesTheDebugRecordFirst) {
  sp<PlannerDebugInfo> info = PlannerDebugInfo::make();
  info->resolution = 0.05f;
  info->potential.assign(4, 1.0f);
  info->width = 2;
  planner.setDebugInfo(info);
  // One reference is held by this test and one by the planner, which shares the record rather than
  // copying it.
  EXPECT_EQ(info->strongCount(), 2);
  // Failing at the very first check shows that the reset comes before the checks, so a refused run
  // doesn't leave old data behind.
  run(request(0, 0, 1, 1));  // fails: no map
  EXPECT_EQ(info->resolution, 0.0f);
  EXPECT_TRUE(info->potential.empty());
  EXPECT_EQ(info->width, 2u) << "the search, not the reset, writes the size";
  planner.setDebugInfo(nullptr);
  EXPECT_EQ(info->strongCount(), 1);
}

TEST_F(TelvorPlannerTest, ParamsJsonIsAlwaysTheEmptyObject) {
  // The text is accepted and has no effect on what paramsJson returns.
  planner.setParamsJson(StringSlice(R"({"x":1})"));
  const StringSlice json = planner.paramsJson();
  EXPECT_EQ(json.toStdString(), "{}");
  EXPECT_EQ(json.length(), 2);
  EXPECT_TRUE(json.nulTerminated());
  // No owner means that the slice keeps no reference to a string object; its length of 2 leaves
  // out the terminator.
  EXPECT_EQ(json.owner(), nullptr);
}

TEST_F(TelvorPlannerTest, PlannersShareTheOneMapCenterAndKeepItAlive) {
  ScriptedPlanner second;
  EXPECT_EQ(planner.mapCenter(), second.mapCenter());
  EXPECT_EQ(planner.mapCenter(), QuorMapCenter::sharedInstance().get());
  // Exactly the two planners: the reference taken by sharedInstance() in the line above ended with
  // that statement.
  EXPECT_EQ(planner.mapCenter()->strongCount(), 2);
}

TEST(FindNearbyFreePose, KeepsAFreeInnerPoseAndAvoidsTheBorderRing) {
  auto map = quor_test::gridFromRows({".....",  //
                                      ".###.",  //
                                      ".#.#.",  //
                                      ".###.",  //
                                      "....."},
                                     1.0f);
  kivo::Pose2 out{};
  // The centre cell is free and not on the border, so the pose comes back unchanged, heading
  // included.
  ASSERT_TRUE(TelvorPlanner::findNearbyFreePose(map.get(), {2.5f, 2.5f, 1.0f}, 1.0f, &out));
  EXPECT_EQ(out, (kivo::Pose2{2.5f, 2.5f, 1.0f}));

  // On the free border cell (0, 0): the only free inner cell is the centre,
  // farther than the radius allows.
  EXPECT_FALSE(TelvorPlanner::findNearbyFreePose(map.get(), {0.5f, 0.5f, 1.0f}, 1.0f, &out));
  // On the lethal cell (3, 2), the centre cell lies exactly 1 m away: the
  // distance limit is inclusive.
  ASSERT_TRUE(TelvorPlanner::findNearbyFreePose(map.get(), {3.5f, 2.5f, 1.0f}, 1.0f, &out));
  EXPECT_EQ(out, (kivo::Pose2{2.5f, 2.5f, 1.0f}));
  // From the lethal cell (1, 2) the window ends before the column of the
  // centre cell (its upper ends are exclusive).
  EXPECT_FALSE(TelvorPlanner::findNearbyFreePose(map.get(), {1.5f, 2.5f, 1.0f}, 1.0f, &out));
  // Without a map the answer is false, even for a pose that succeeded above.
  EXPECT_FALSE(TelvorPlanner::findNearbyFreePose(nullptr, {3.5f, 2.5f, 1.0f}, 1.0f, &out));
}

TEST(ToPathPoints, HeadsForTheNextDistinctPoint) {
  const kivo::Point2 points[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}};
  // The old entry must be gone afterwards: the conversion replaces the path instead of appending
  // to it.
  std::vector<PathPoint> path{{9, 9, 9}};
  ScriptedPlanner::_toPathPoints(points, 5, &path);
  ASSERT_EQ(path.size(), 5u);
  const float right = 0.0f;
  const float up = std::atan2(1.0f, 0.0f);
  // Points 0 and 1 coincide and both look ahead to (1, 0), giving 0. Point 2 heads up to (1, 1).
  // Points 3 and 4 have no distinct point after them and keep the heading before them.
  const float expected[] = {right, right, up, up, up};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(path[i].x, points[i].x);
    EXPECT_EQ(path[i].y, points[i].y);
    EXPECT_EQ(path[i].theta, expected[i]);
  }

  // A single point has neither a next point nor an earlier heading, so it gets 0.
  const kivo::Point2 lone[] = {{3, 4}};
  ScriptedPlanner::_toPathPoints(lone, 1, &path);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].theta, 0.0f);
  // A count of zero still clears the path, which holds one point from the call before.
  ScriptedPlanner::_toPathPoints(lone, 0, &path);
  EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace quor
