// The built planner library, loaded by absolute path the way the program
// loads it. This executable links no planner code: everything planned or
// built here happens inside the loaded library.
#include <gtest/gtest.h>
#include <ros/console.h>
#include <ros/time.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/dynamic_library.h"
#include "costmap/costmap_2d.h"
#include "map_info/map_enums.h"
#include "planner_api/global_planner.h"
#include "planner_api/korrun_exports.h"
#include "planner_api/map_center.h"
#include "planner_api/planner_debug_info.h"
#include "support/grids.h"
#include "support/map_documents.h"
#include "support/ros_log_capture.h"

namespace quor {
namespace {

using Texts = std::vector<std::string>;

const char* const kPlannerNames[] = {"nav_fn_dijkstra", "nav_fn_a_star", "theta_star"};

// The four exports, bound from an open library.
struct Exports {
  // All four stay null until bind() runs, and they point into the library, so they may be called
  // only while it is open.
  CreateGlobalPlannerFunction create = nullptr;
  DestroyGlobalPlannerFunction destroy = nullptr;
  RetainMapCenterFunction retain = nullptr;
  ReleaseMapCenterFunction release = nullptr;

  // Looks up all four symbols before judging, so a missing one gives false but does not stop the
  // others from being set.
  bool bind(DynamicLibrary& library) {
    create = library.function<CreateGlobalPlannerFunction>(kCreateGlobalPlannerSymbol);
    destroy = library.function<DestroyGlobalPlannerFunction>(kDestroyGlobalPlannerSymbol);
    retain = library.function<RetainMapCenterFunction>(kRetainMapCenterSymbol);
    release = library.function<ReleaseMapCenterFunction>(kReleaseMapCenterSymbol);
    return create && destroy && retain && release;
  }
};

// Opens the library afresh for each test and closes it afterwards. Whatever a test gets from the
// library has to be released before its body ends, because the code behind it goes away in
// TearDown(). A fatal failure in SetUp() skips the body, but TearDown() still runs.
class TelvorRosLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // ros::Time::now() throws until time is initialised, and without a node handle this call is
    // what does it.
    ros::Time::init();
    ASSERT_TRUE(library.open(TELVOR_ROS_LIBRARY_PATH)) << library.lastError();
    ASSERT_TRUE(exports.bind(library)) << library.lastError();
  }
  void TearDown() override { EXPECT_TRUE(library.close()) << library.lastError(); }

  DynamicLibrary library;
  Exports exports;
};

// A 10 m x 10 m static map at 0.05 m per cell: a 2 m thick wall from x = 4 m
// to 6 m with a 1.5 m door from y = 4.25 m to 5.75 m.
std::shared_ptr<Costmap2D> wallWithDoor() {
  // In cells of 0.05 m: 200 x 200 is the map, 80 to 120 are the wall's columns (4 m to 6 m) and 85
  // to 115 the door's rows (4.25 m to 5.75 m).
  return quor_test::mapWithWallAndDoor(200, 200, 80, 120, 85, 115);
}

PlanRequest request(float startX, float startY, float goalX, float goalY) {
  PlanRequest r;
  r.start = kivo::Pose2{startX, startY, 0.0f};
  r.goal = kivo::Pose2{goalX, goalY, 0.0f};
  return r;
}

TEST_F(TelvorRosLibrary, HandsOutOneMapCenterAndNoPlannerForUnknownNames) {
  quor_test::RosLogCapture log;
  // Near misses of real names: wrong case, a bare prefix, a missing prefix. Names must match
  // exactly.
  const char* const unknown[] = {"", "Theta_star", "nav_fn", "dijkstra"};
  for (const char* name : unknown) {
    SCOPED_TRACE(name);
    EXPECT_EQ(exports.create(name), nullptr);
  }
  EXPECT_EQ(exports.create(nullptr), nullptr);
  exports.destroy(nullptr);
  exports.release(nullptr);

  MapCenter* first = exports.retain();
  MapCenter* second = exports.retain();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Each retain() adds one reference and needs its own release(). Reading the count through first
  // after second is released is valid because first's reference still holds the object.
  EXPECT_EQ(first->strongCount(), 2);
  exports.release(second);
  EXPECT_EQ(first->strongCount(), 1);
  exports.release(first);
  // One ctor and one dtor line for two retains show that the second built nothing and that the
  // last release destroyed the object.
  EXPECT_EQ(log.textsStartingWith("INFO MapCenter"),
            (Texts{"INFO MapCenter, ctor()", "INFO MapCenter, dtor()"}));
}

TEST_F(TelvorRosLibrary, BuildsThePrimaryMapFromTheProgramsInputs) {
  quor_test::RosLogCapture log;
  MapCenter* center = exports.retain();
  ASSERT_NE(center, nullptr);
  const auto staticMap = wallWithDoor();
  auto data = std::make_shared<MapCenter::CustomData>();
  data->staticCostmap = staticMap;
  data->mapInfo = quor_test::mapInfoWith(
      {quor_test::lineFeature(int(MapPolylineType::virtualWall), "[[1,1],[2,1]]")});
  center->setCustomData(data);
  {
    const std::shared_ptr<Costmap2D> primary = center->getPrimaryMap();
    ASSERT_TRUE(primary);
    // Compares pointers: the inflated costs go into a map of their own, which the unchanged static
    // cost checked further down confirms.
    EXPECT_NE(primary, staticMap);
    EXPECT_EQ(primary->sizeX(), 200);
    EXPECT_EQ(primary->sizeY(), 200);
    EXPECT_EQ(primary->resolution(), 0.05f);
    EXPECT_EQ(primary->getCost(100, 50), 254) << "the wall";
    // Counting 119 as the wall's last column, column 123 is 4 cells away, and 4 x 0.05 m = 0.2 m.
    // Row 50 (2.5 m) lies well below the door, so only the wall's side matters.
    EXPECT_EQ(primary->getCost(123, 50), 253) << "0.2 m from the wall";
    // Six cells or 0.3 m out, the cost is between the 253 band and free space. Only the bounds are
    // checked, so the exact falloff may change.
    const int graded = primary->getCost(125, 50);
    EXPECT_GT(graded, 0);
    EXPECT_LT(graded, 253);
    EXPECT_EQ(primary->getCost(139, 50), 0) << "1 m from the wall";
    // Row 100 is 15 cells, 0.75 m, from the nearer door edge at row 115, far enough for the cost
    // to be 0.
    EXPECT_EQ(primary->getCost(100, 100), 0) << "the middle of the door stays free";
    EXPECT_EQ(primary->getCost(100, 88), 253) << "0.2 m from the door frame";
    EXPECT_EQ(staticMap->getCost(123, 50), 0) << "the program's map is not written";
    // A second request with unchanged data returns the same map. The single inflation line
    // expected below confirms that nothing was rebuilt.
    EXPECT_EQ(center->getPrimaryMap(), primary);
    // Maps made by the library are dropped here, before it is closed.
  }
  EXPECT_EQ(log.textsStartingWith("INFO [MapUtils::inflateCostmap] inflation time: ").size(), 1u);
  exports.release(center);
}

TEST_F(TelvorRosLibrary, PlannersReportTheFailureRowsOfTheirChecks) {
  MapCenter* center = exports.retain();
  ASSERT_NE(center, nullptr);
  sp<PlannerDebugInfo> debugInfo = PlannerDebugInfo::make();
  // Names the library cannot create are collected, so the remaining planners are still checked
  // before the test reports itself skipped.
  std::vector<std::string> missing;
  for (const char* name : kPlannerNames) {
    SCOPED_TRACE(name);
    std::shared_ptr<GlobalPlanner> planner(exports.create(name), exports.destroy);
    if (!planner) {
      missing.push_back(name);
      continue;
    }
    planner->setDebugInfo(debugInfo);
    std::vector<PathPoint> path;

    // The center outlives each pass of the loop, so the map set for the previous planner must be
    // cleared before the missing-map case.
    center->setCustomData(nullptr);
    EXPECT_EQ(planner->plan(request(1, 1, 9, 9), &path), -1);
    EXPECT_EQ(planner->errorCode(), 2);
    EXPECT_EQ(planner->errorMessage(), "Static map not valid.");

    auto data = std::make_shared<MapCenter::CustomData>();
    data->staticCostmap = wallWithDoor();
    // The ring covers x 1 to 2 m and y 8 to 9 m, around the start (1.5, 8.5) used below, and
    // closes by repeating its first point.
    data->mapInfo = quor_test::mapInfoWith({quor_test::polygonFeature(
        int(MapPolygonType::noPassingZone), "[[1,8],[2,8],[2,9],[1,9],[1,8]]")});
    center->setCustomData(data);
    struct Row {
      PlanRequest request;
      int32_t code;
      const char* message;
    };
    // The map spans 0 to 10 m, so x = 10.0 would be column 200, one past the last, and y = -0.01
    // is just below row 0. (5, 2) lies inside the wall. Two rows share code 5 and differ only in
    // their message.
    const Row rows[] = {
        {request(10.0f, 1, 9, 9), 3, "Start point out of map."},
        {request(1, 1, 9, -0.01f), 4, "Ending point out of map."},
        {request(1.5f, 8.5f, 9, 9), 5, "Start point in virtual wall or no passing zone."},
        {request(5.0f, 2.0f, 9, 9), 5, "Start point not in ground."},
        {request(1, 1, 5.0f, 2.0f), 6, "End point not in ground."},
    };
    for (const Row& row : rows) {
      // A non-zero value put in beforehand shows that the failing plan itself resets the record.
      debugInfo->resolution = 1.0f;
      EXPECT_EQ(planner->plan(row.request, &path), -1);
      EXPECT_EQ(planner->errorCode(), row.code);
      EXPECT_EQ(planner->errorMessage(), row.message);
      EXPECT_EQ(debugInfo->resolution, 0.0f);
    }
    EXPECT_EQ(planner->paramsJson().toStdString(), "{}");
  }
  // Each planner is destroyed at the end of its pass through exports.destroy, so only the
  // reference held here may remain.
  EXPECT_EQ(debugInfo->strongCount(), 1) << "planners let the record go when destroyed";
  center->setCustomData(nullptr);
  exports.release(center);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing)
      names += " " + name;
    GTEST_SKIP() << "no planner of this build under:" << names;
  }
}

// The library logs while it is loaded; once it is closed, rosconsole must
// hold nothing that pointed into it. Walking rosconsole's log locations
// (what a logger-level change does) would touch unmapped memory otherwise.
TEST(TelvorRosLibraryUnload, LeavesNothingBehindInRosconsole) {
  // No fixture here: the library has to be closed while the test body is still running, so the
  // inner scope opens and closes it itself.
  ros::Time::init();
  {
    quor_test::RosLogCapture log;
    DynamicLibrary library;
    ASSERT_TRUE(library.open(TELVOR_ROS_LIBRARY_PATH)) << library.lastError();
    Exports exports;
    ASSERT_TRUE(exports.bind(library));
    MapCenter* center = exports.retain();
    auto data = std::make_shared<MapCenter::CustomData>();
    data->staticCostmap = wallWithDoor();
    center->setCustomData(data);
    // The returned map is a temporary that dies with this statement, so no map from the library is
    // still held when it closes.
    EXPECT_TRUE(center->getPrimaryMap());
    exports.release(center);
    // Counts every captured line, not just those with a known prefix, so any extra log line from
    // the library fails here.
    EXPECT_EQ(log.texts().size(), 3u) << "ctor, inflation time, dtor";
    ASSERT_TRUE(library.close()) << library.lastError();
  }
  // Returns nothing to check; the test passes this step by getting through it without a crash.
  ros::console::notifyLoggerLevelsChanged();
  EXPECT_TRUE(ros::console::set_logger_level(ROSCONSOLE_DEFAULT_NAME, ros::console::levels::Debug));
  // Puts the default logger at Info again after the switch to Debug.
  EXPECT_TRUE(ros::console::set_logger_level(ROSCONSOLE_DEFAULT_NAME, ros::console::levels::Info));
}

TEST_F(TelvorRosLibrary, InternalSymbolsCannotBeLookedUp) {
  // Both strings are mangled C++ names. Keep them in step with the functions' names and
  // parameters, since a name that does not exist also gives null.
  EXPECT_EQ(library.symbol("_ZN4quor13QuorMapCenter14sharedInstanceEv"), nullptr);
  EXPECT_EQ(library.symbol("_ZN4quor19createPlannerByNameEPKc"), nullptr);
}

// Only the four functions are exported: nm lists the library's defined
// dynamic symbols.
TEST(TelvorRosLibraryExports, OnlyTheFourKorrunFunctionsAreExported) {
  // Standard error is merged in so that nm's own message appears in the failure output, and the
  // quotes allow spaces in the path.
  const std::string command =
      std::string("nm -D --defined-only '") + TELVOR_ROS_LIBRARY_PATH + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  std::string output;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    output += line;
    char address[64];
    char type[8];
    char name[512];
    // Each width is one less than its buffer, leaving room for the terminator. Lines without
    // address, type and name are not counted as symbols.
    if (std::sscanf(line, "%63s %7s %511s", address, type, name) == 3)
      names.insert(name);
  }
  // The pipe is read to its end first; a non-zero status means nm failed and the collected names
  // cannot be relied on.
  ASSERT_EQ(pclose(pipe), 0) << output;
  // Set equality works both ways: a missing export fails as well as an additional one.
  EXPECT_EQ(names,
            (std::set<std::string>{"Korrun_createGlobalPlanner", "Korrun_destroyGlobalPlanner",
                                   "Korrun_releaseMapCenter", "Korrun_retainMapCenter"}))
      << output;
}

}  // namespace
}  // namespace quor
