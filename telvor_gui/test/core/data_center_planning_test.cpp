// The planning run of DataCenter: through the real planner library on a
// static map written by the test, and through the test stand-in of the
// library, which records what the run hands over and answers from a script.

#include "core/data_center.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "map_info/map_info.h"
#include "planner_api/map_center.h"
#include "planner_api/planner_debug_info.h"
#include "polyline/kivo_polyline.h"
#include "support/built_file.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/static_map_files.h"
#include "tools/static_map_loader.h"

namespace {

using telvor_test::ScriptedPrompter;

const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");
const std::string kFakeFullPath = telvor_test::builtFile("fake_planner_full.so");

// Every signal of the planning run, in emission order.
class RunLog : public QObject {
 public:
  explicit RunLog(DataCenter& model) {
    connect(&model, &DataCenter::routeResultChanged, this,
            [this] { _entries << "routeResultChanged"; });
    connect(&model, &DataCenter::routePlanningEnded, this,
            [this](const QString& text) { _entries << "routePlanningEnded:" + text; });
  }
  QStringList take() {
    QStringList entries = _entries;
    _entries.clear();
    return entries;
  }

 private:
  QStringList _entries;
};

Some<kivo::Pose2> pose(float x, float y, float theta = 0.0f) {
  return Some<kivo::Pose2>(kivo::Pose2{x, y, theta});
}

// A 10 m x 10 m static map at 0.05 m, origin (0, 0), written as JSON and PNG
// and loaded as the program loads one:
//  - a wall 2 m thick from x = 4 m to 6 m, with a door from y = 4.25 m to
//    5.75 m;
//  - a closed box with 0.1 m walls around x, y from 7.5 m to 9.5 m, free
//    inside but out of reach.
void loadRoomsMap(DataCenter& model) {
  constexpr int kSide = 200;
  std::vector<uint8_t> pixels(size_t(kSide) * kSide, 254);
  for (int my = 0; my < kSide; ++my) {
    for (int mx = 0; mx < kSide; ++mx) {
      const bool wall = mx >= 80 && mx < 120 && !(my >= 85 && my < 115);
      const bool inBox = mx >= 150 && mx < 190 && my >= 150 && my < 190;
      const bool boxInside = mx >= 152 && mx < 188 && my >= 152 && my < 188;
      if (wall || (inBox && !boxInside)) {
        // The image holds the top row first; map row 0 is its bottom row.
        pixels[size_t(kSide - 1 - my) * kSide + size_t(mx)] = 0;
      }
    }
  }
  telvor_test::writeGreyPng("rooms.png", kSide, kSide, pixels);
  telvor_test::writeTextFile(
      "rooms.json", R"({"image": "rooms.png", "resolution": 0.05, "origin": [0.0, 0.0, 0.0], )"
                    R"("occupied_thresh": 65, "free_thresh": 196})");
  quor::StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("rooms.json"));
  model.setStaticMap(loader.mapMsg, loader.mapInfoMsg, loader.rawMapMsg);
}

// A free obstacle costmap over x, y from 0.5 m to 9.5 m: the window in which
// the second stage plans.
void setFreeObstacleWindow(DataCenter& model) {
  auto costmap = boost::make_shared<quor_msgs::CostmapMsg>();
  costmap->metadata.resolution = 0.05f;
  costmap->metadata.width = 180;
  costmap->metadata.height = 180;
  costmap->metadata.origin.position.x = 0.5;
  costmap->metadata.origin.position.y = 0.5;
  costmap->metadata.origin.orientation.w = 1.0;
  costmap->data.assign(180 * 180, 0);
  model.routerAtlas->setLowResCostmap(costmap);
}

void enableAllRouters(DataCenter& model) {
  for (RouterOption& option : model.planningOptions.routers)
    option.enabled = true;
}

// The planning message without the elapsed times, which differ per run.
QStringList linesWithoutTimes(const QString& message) {
  QStringList lines = message.split('\n');
  for (QString& line : lines)
    line.replace(QRegularExpression("\\(\\d+ms\\)$"), "(#ms)");
  return lines;
}

struct RouteSummary {
  QString name;
  QColor colour;
  std::vector<kivo::Pose2> points;
};

std::vector<RouteSummary> summaries(const DataCenter& model) {
  std::vector<RouteSummary> result;
  for (const sp<DisplayRoute>& route : model.routeResults)
    result.push_back({route->name, route->colour, route->points});
  return result;
}

void expectSameRoutes(const std::vector<RouteSummary>& a, const std::vector<RouteSummary>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].name.toStdString());
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].colour, b[i].colour);
    EXPECT_EQ(a[i].points, b[i].points);
  }
}

TEST(DataCenterPlanning, ChecksComeFirstAndKeepTheEarlierResults) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  RunLog log(model);
  model.setStartPose(pose(2, 8));
  model.setEndPose(pose(8, 2));
  EXPECT_FALSE(model.planRoute());
  EXPECT_EQ(log.take(), QStringList({"routePlanningEnded:No static map loaded."}));
  EXPECT_EQ(model.planningMessage, "No static map loaded.");

  loadRoomsMap(model);
  model.setStartPose(Some<kivo::Pose2>());
  log.take();
  EXPECT_FALSE(model.planRoute());
  EXPECT_EQ(log.take(), QStringList({"routePlanningEnded:No start pose set."}));

  model.setStartPose(pose(2, 8));
  ASSERT_TRUE(model.planRoute());
  ASSERT_EQ(model.routeResults.size(), 1u);
  const sp<DisplayRoute> earlier = model.routeResults[0];
  log.take();

  model.setEndPose(Some<kivo::Pose2>());
  EXPECT_FALSE(model.planRoute());
  EXPECT_EQ(log.take(), QStringList({"routePlanningEnded:No end pose set."}));
  ASSERT_EQ(model.routeResults.size(), 1u);
  EXPECT_EQ(model.routeResults[0], earlier);
}

// A map larger than a planning map may be gives no costmap to plan on: the
// run says why, as for a missing map, and plans nothing.
TEST(DataCenterPlanning, AMapTooLargeToPlanOnIsRefusedWithTheReason) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  // 2 x 2 cells of 1638.4 m would be 65536 x 65536 planning cells of 5 cm.
  auto huge = boost::make_shared<quor_msgs::MapMsg>();
  huge->metadata.resolution = 1638.4f;
  huge->metadata.width = 2;
  huge->metadata.height = 2;
  huge->data.assign(4, 254);
  model.setStaticMap(huge, nullptr, nullptr);
  model.setStartPose(pose(2, 8));
  model.setEndPose(pose(8, 2));
  RunLog log(model);
  EXPECT_FALSE(model.planRoute());
  const QString refusal =
      "Map of 2 x 2 cells of 1638.4 m would need 65536 x 65536 cells of 0.05 m, more than "
      "268435456; it is not converted.";
  EXPECT_EQ(log.take(), QStringList({"routePlanningEnded:" + refusal}));
  EXPECT_TRUE(model.routeResults.empty());
}

// Overlays too long to parse would leave their walls out of the plan: the
// run refuses with the reason instead. Overlays of the bound's length are
// read and planned with as any others.
TEST(DataCenterPlanning, MapInfoTooLargeToReadIsRefusedWithTheReason) {
  // One line feature in the left room.
  const std::string line =
      R"({"name": "rooms", "overlays": {"type": "FeatureCollection", "features": [)"
      R"({"id": "w", "properties": {"lineType": "1"}, "geometry": {"type": "LineString", )"
      R"("coordinates": [[1.0, 1.0], [1.0, 2.0]]}}]}})";
  const uint64_t bound = RouterAtlas::kMaxMapInfoBytes;
  // The atlas's words for the refusal are checked with the atlas.
  for (const uint64_t bytes : {bound, bound + 1}) {
    SCOPED_TRACE(bytes);
    ScriptedPrompter prompter;
    DataCenter model(kLibraryPath);
    loadRoomsMap(model);
    auto info = boost::make_shared<quor_msgs::MapInfo>();
    info->overlays = line;
    info->overlays.resize(bytes, ' ');
    model.routerAtlas->setMapInfo(info);
    model.setStartPose(pose(2, 8));
    model.setEndPose(pose(8, 2));
    RunLog log(model);
    if (bytes > bound) {
      EXPECT_FALSE(model.planRoute());
      const QString refusal =
          QString::fromStdString(model.routerAtlas->refusal(RouterAtlas::Product::mapInfo));
      EXPECT_TRUE(refusal.startsWith("Map info of 16,777,217 bytes is too large"))
          << refusal.toStdString();
      EXPECT_EQ(log.take(), QStringList({"routePlanningEnded:" + refusal}));
      EXPECT_EQ(model.planningMessage, refusal);
      EXPECT_TRUE(model.routeResults.empty());
      continue;
    }
    ASSERT_TRUE(model.planRoute());
    ASSERT_TRUE(model.routerAtlas->mapInfo());
    EXPECT_EQ(model.routerAtlas->mapInfo()->polylines.size(), 1u);
    EXPECT_EQ(linesWithoutTimes(model.planningMessage).value(0), "NavFn Dijkstra(1st): Succ (#ms)");
    ASSERT_EQ(model.routeResults.size(), 1u);
    EXPECT_FALSE(model.routeResults[0]->points.empty());
  }
}

TEST(DataCenterPlanning, WithoutThePlannerLibraryThereIsNoMapCenter) {
  ScriptedPrompter prompter;
  DataCenter model(QDir::current().absoluteFilePath("telvor_ros.dll").toStdString());
  ASSERT_EQ(prompter.asked().size(), 1u);
  loadRoomsMap(model);
  model.setStartPose(pose(2, 8));
  model.setEndPose(pose(8, 2));
  RunLog log(model);
  EXPECT_FALSE(model.planRoute());
  EXPECT_EQ(log.take(), QStringList({"routePlanningEnded:Map center not available."}));
}

TEST(DataCenterPlanning, EveryDefaultRouterPlansThroughTheDoor) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  loadRoomsMap(model);
  enableAllRouters(model);
  model.setStartPose(pose(2, 8));
  model.setEndPose(pose(8, 2));
  RunLog log(model);
  ASSERT_TRUE(model.planRoute());

  const QStringList events = log.take();
  ASSERT_EQ(events.size(), 3);
  EXPECT_EQ(events[0], "routeResultChanged");
  EXPECT_EQ(events[1], "routePlanningEnded:" + model.planningMessage);
  EXPECT_EQ(events[2], "routeResultChanged");
  EXPECT_EQ(linesWithoutTimes(model.planningMessage),
            QStringList({"NavFn A*(1st): Succ (#ms)", "  Error message: No error.",
                         "  Fail reason: NONE (0)", "NavFn Dijkstra(1st): Succ (#ms)",
                         "  Error message: No error.", "  Fail reason: NONE (0)",
                         "Theta*(1st): Succ (#ms)", "  Error message: No error.",
                         "  Fail reason: NONE (0)"}));

  ASSERT_EQ(model.routeResults.size(), 3u);
  const char* const names[] = {"NavFn A*(1st)", "NavFn Dijkstra(1st)", "Theta*(1st)"};
  for (size_t i = 0; i < 3; ++i) {
    const DisplayRoute& route = *model.routeResults[i];
    SCOPED_TRACE(route.name.toStdString());
    EXPECT_EQ(route.name, names[i]);
    EXPECT_EQ(route.colour, model.routers[i].colour);
    ASSERT_GE(route.points.size(), 2u);
    EXPECT_NEAR(route.points.front().x, 2.0f, 0.026f);
    EXPECT_NEAR(route.points.front().y, 8.0f, 0.026f);
    EXPECT_NEAR(route.points.back().x, 8.0f, 0.026f);
    EXPECT_NEAR(route.points.back().y, 2.0f, 0.026f);
    bool throughDoor = false;
    for (const kivo::Pose2& point : route.points) {
      if (point.x > 4.5f && point.x < 5.5f)
        throughDoor = throughDoor || (point.y > 4.25f && point.y < 5.75f);
    }
    EXPECT_TRUE(throughDoor);
  }
  // The NavFn planners filled their records; a new run starts them empty.
  EXPECT_EQ(model.aStarDebugInfo->resolution, 0.05f);
  EXPECT_EQ(model.aStarDebugInfo->potential.size(), 40000u);
  EXPECT_EQ(model.dijkstraDebugInfo->potential.size(), 40000u);
  model.clearRouteResults();
  EXPECT_EQ(model.aStarDebugInfo->resolution, 0.0f);
  // Their memory goes too: a field of a whole site is gigabytes.
  EXPECT_EQ(model.aStarDebugInfo->potential.capacity(), 0u);
  EXPECT_EQ(model.dijkstraDebugInfo->potential.capacity(), 0u);
}

TEST(DataCenterPlanning, StartOrGoalOnAnObstacleAndAnUnreachableGoalFail) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  loadRoomsMap(model);
  struct Case {
    const char* why;
    kivo::Pose2 start;
    kivo::Pose2 goal;
    const char* message;
    const char* reason;
  };
  const Case cases[] = {
      {"start in the wall",
       {5, 2, 0},
       {8, 2, 0},
       "Start point not in ground.",
       "STARTING_POINT_NOT_IN_GROUND (5)"},
      {"goal in the wall",
       {2, 8, 0},
       {5, 8, 0},
       "End point not in ground.",
       "ENDING_POINT_NOT_IN_GROUND (6)"},
      {"goal in the closed box",
       {2, 8, 0},
       {8.5f, 8.5f, 0},
       "Error in NavFn::generatePath().",
       "CALCULATION_FAILED (9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    model.setStartPose(Some<kivo::Pose2>(c.start));
    model.setEndPose(Some<kivo::Pose2>(c.goal));
    ASSERT_TRUE(model.planRoute());
    const QStringList lines = linesWithoutTimes(model.planningMessage);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "NavFn Dijkstra(1st): Failed (#ms)");
    EXPECT_EQ(lines[1], QString("  Error message: ") + c.message);
    EXPECT_EQ(lines[2], QString("  Fail reason: ") + c.reason);
    // A failed first stage still gives its (empty) route.
    ASSERT_EQ(model.routeResults.size(), 1u);
    EXPECT_EQ(model.routeResults[0]->name, "NavFn Dijkstra(1st)");
    EXPECT_TRUE(model.routeResults[0]->points.empty());
  }
}

TEST(DataCenterPlanning, SecondStageFollowsTheReferenceRouteToItsEnd) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  loadRoomsMap(model);
  model.planningOptions.primaryPlannerName = "nav_fn_a_star";
  model.planningOptions.secondaryPlannerName = "nav_fn_dijkstra";
  model.setStartPose(pose(2, 8));
  model.setEndPose(pose(8, 2));
  // Up the left room along x = 2 m, a point every 0.1 m; the robot stands
  // 0.4 m beside it.
  std::vector<kivo::Pose2> reference;
  for (int i = 0; i <= 70; ++i)
    reference.push_back({2.0f, 1.5f + 0.1f * float(i), 1.5707964f});
  model.setReferenceRoute(reference);
  model.setSecondaryStartPose(pose(2.4f, 3.0f, 1.5707964f));

  // A static map alone has no obstacle window for the second stage.
  ASSERT_TRUE(model.planRoute());
  EXPECT_EQ(linesWithoutTimes(model.planningMessage),
            QStringList({"NavFn A*(1st): Succ (#ms)", "  Error message: No error.",
                         "  Fail reason: NONE (0)", "NavFn Dijkstra(2nd): Failed (#ms)",
                         "  Error message: Secondary costmap not valid.",
                         "  Fail reason: CONTROL_COSTMAP_ERROR (16)"}));
  ASSERT_EQ(model.routeResults.size(), 1u) << "a failed second stage adds no route";

  setFreeObstacleWindow(model);
  ASSERT_TRUE(model.planRoute());
  EXPECT_EQ(linesWithoutTimes(model.planningMessage),
            QStringList({"NavFn A*(1st): Succ (#ms)", "  Error message: No error.",
                         "  Fail reason: NONE (0)", "NavFn Dijkstra(2nd): Succ (#ms)",
                         "  Error message: No error.", "  Fail reason: NONE (0)"}));
  ASSERT_EQ(model.routeResults.size(), 2u);
  const DisplayRoute& second = *model.routeResults[1];
  EXPECT_EQ(second.name, "NavFn Dijkstra(2nd)");
  EXPECT_EQ(second.colour, QColor("#808000").lighter(150));
  ASSERT_FALSE(second.points.empty());
  EXPECT_NEAR(second.points.front().x, 2.4f, 0.026f);
  EXPECT_NEAR(second.points.front().y, 3.0f, 0.026f);
  // The route ends inside the window, so the path joins it at its last
  // point and no reference pose follows.
  EXPECT_NEAR(second.points.back().x, 2.0f, 0.026f);
  EXPECT_NEAR(second.points.back().y, 8.5f, 0.026f);
  for (const kivo::Pose2& point : second.points)
    EXPECT_NEAR(point.x, 2.0f, 1.5f) << "the path keeps to the tunnel";

  // Without a reference route the second stage follows the first stage's
  // path, here to its end; without a secondary start it does not run.
  model.setReferenceRoute({});
  model.setSecondaryStartPose(pose(2.3f, 7.8f));
  ASSERT_TRUE(model.planRoute());
  ASSERT_EQ(model.routeResults.size(), 2u) << model.planningMessage.toStdString();
  const std::vector<kivo::Pose2>& firstPath = model.routeResults[0]->points;
  const std::vector<kivo::Pose2>& alongPath = model.routeResults[1]->points;
  ASSERT_FALSE(alongPath.empty());
  EXPECT_NEAR(alongPath.back().x, firstPath.back().x, 0.026f);
  EXPECT_NEAR(alongPath.back().y, firstPath.back().y, 0.026f);
  model.setSecondaryStartPose(Some<kivo::Pose2>());
  ASSERT_TRUE(model.planRoute());
  EXPECT_EQ(model.routeResults.size(), 1u);
  EXPECT_EQ(model.planningMessage.count('\n'), 2);
}

TEST(DataCenterPlanning, UnchangedInputsKeepTheLibrarysPrimaryMapWithTheSameResults) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  loadRoomsMap(model);
  enableAllRouters(model);
  model.setStartPose(pose(2, 8));
  model.setEndPose(pose(8, 2));
  quor::MapCenter* center = model.routerLoader.mapCenter;
  ASSERT_TRUE(center);

  ASSERT_TRUE(model.planRoute());
  const QStringList firstLines = linesWithoutTimes(model.planningMessage);
  const std::vector<RouteSummary> firstRoutes = summaries(model);
  const std::shared_ptr<quor::Costmap2D> firstMap = center->getPrimaryMap();
  ASSERT_TRUE(firstMap);

  // Nothing changed (the empty pathway list handed over or not is the same).
  model.usePathwaysInPlanning = true;
  ASSERT_TRUE(model.planRoute());
  EXPECT_EQ(center->getPrimaryMap(), firstMap) << "the primary map was kept";
  EXPECT_EQ(linesWithoutTimes(model.planningMessage), firstLines);
  expectSameRoutes(summaries(model), firstRoutes);

  // Another inflation value, then the first one again: each change builds
  // a new primary map, and the results come back unchanged.
  const float scaling = model.planningOptions.costmapScalingFactor;
  model.planningOptions.costmapScalingFactor = scaling + 1.0f;
  ASSERT_TRUE(model.planRoute());
  const std::shared_ptr<quor::Costmap2D> otherMap = center->getPrimaryMap();
  EXPECT_NE(otherMap, firstMap);
  model.planningOptions.costmapScalingFactor = scaling;
  ASSERT_TRUE(model.planRoute());
  const std::shared_ptr<quor::Costmap2D> rebuiltMap = center->getPrimaryMap();
  EXPECT_NE(rebuiltMap, firstMap);
  EXPECT_NE(rebuiltMap, otherMap);
  EXPECT_EQ(linesWithoutTimes(model.planningMessage), firstLines);
  expectSameRoutes(summaries(model), firstRoutes);

  // A pathway handed to the center is another input.
  model.generatePathwayCostmap({{2, 8, 0}, {8, 2, 0}});
  ASSERT_TRUE(model.planRoute());
  EXPECT_NE(center->getPrimaryMap(), rebuiltMap);
  // A new static map is another input too.
  const std::shared_ptr<quor::Costmap2D> pathwayMap = center->getPrimaryMap();
  loadRoomsMap(model);
  ASSERT_TRUE(model.planRoute());
  EXPECT_NE(center->getPrimaryMap(), pathwayMap);
}

}  // namespace

// The stand-in of the planner library: a script of planners and answers,
// and the log of what it was handed.
class FakePlannerLibrary {
 public:
  explicit FakePlannerLibrary(const QString& script)
      : _logPath(QDir::current().absoluteFilePath("fake_planner.log")),
        _scriptPath(QDir::current().absoluteFilePath("fake_planner.script")) {
    QFile::remove(_logPath);
    telvor_test::writeTextFile(_scriptPath.toStdString(), script.toStdString());
    setenv("TELVOR_FAKE_PLANNER_LOG", _logPath.toLocal8Bit().constData(), 1);
    setenv("TELVOR_FAKE_PLANNER_SCRIPT", _scriptPath.toLocal8Bit().constData(), 1);
  }
  ~FakePlannerLibrary() {
    unsetenv("TELVOR_FAKE_PLANNER_LOG");
    unsetenv("TELVOR_FAKE_PLANNER_SCRIPT");
  }
  // The lines logged since the last call.
  QStringList take() {
    QFile file(_logPath);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList fresh = lines.mid(_seen);
    _seen = lines.size();
    return fresh;
  }

 private:
  QString _logPath;
  QString _scriptPath;
  int _seen = 0;
};

QString address(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

TEST(DataCenterPlanning, HandsTheLibraryItsInputsAndRequestsInOrder) {
  FakePlannerLibrary library(
      "planners nav_fn_a_star nav_fn_dijkstra theta_star\n"
      "result 2 0 -1 No error.\n"
      "path 1 1 0\n"
      "path 2 1 0\n"
      "result 0 12 -1 Start is out of tunnel.\n"
      "result 0 11 -1 No path.\n"
      "path 1 1 0.5\n"
      "result 1 0 1 No error.\n"
      "path 1.5 2.5 0\n");
  ScriptedPrompter prompter;
  DataCenter model(kFakeFullPath);
  EXPECT_EQ(library.take(), QStringList({"retain", "create nav_fn_a_star",
                                         "setDebugInfo nav_fn_a_star", "create nav_fn_dijkstra",
                                         "setDebugInfo nav_fn_dijkstra", "create theta_star"}));
  loadRoomsMap(model);
  // NavFn A* runs every first stage; NavFn Dijkstra (enabled by default)
  // and Theta* each run a pass with their second stage.
  model.planningOptions.primaryPlannerName = "nav_fn_a_star";
  model.planningOptions.routers[2].enabled = true;
  model.planningOptions.primaryIsReroute = true;
  model.planningOptions.tunnelRadius = 1.25f;
  model.planningOptions.secondaryTargetRule = SecondaryTargetRule::givenRoute;
  model.planningOptions.secondaryTargetNoDetourRadius = 0.5f;
  model.planningOptions.allowAlternativeEnd = true;
  model.planningOptions.secondaryJointSmoothRadius = 0.25f;
  model.planningOptions.givenRouteDodgeDistance = 0.125f;
  model.planningOptions.givenRouteAdvanceDriftRatio = 0.75f;
  model.usePathwaysInPlanning = true;
  model.generatePathwayCostmap({{1, 1, 0}, {3, 1, 0}});
  model.setStartPose(pose(1, 1, 0.5f));
  model.setEndPose(pose(2, 1));
  model.setSecondaryStartPose(pose(1.4f, 2.4f, 1.5f));
  model.setReferenceRoute({{1, 1, 0}, {1, 2, 0}, {1, 3, 0}});

  ASSERT_TRUE(model.planRoute());
  const std::shared_ptr<quor::Costmap2D> staticCostmap = model.routerAtlas->staticCostmap();
  const float halfWidth = model.robotDimension.dimensions().extentX * 0.5f;
  const QString footprint =
      QString("setFootprint nav_fn_a_star points=%1").arg(model.robotDimension.footprint().size());
  const QStringList log = library.take();
  ASSERT_EQ(log.size(), 10);
  EXPECT_TRUE(log[0].startsWith("setCustomData record="));
  EXPECT_TRUE(log[0].endsWith(QString(" static=%1 obstacle=(nil) pathways=1 mapInfo=%2 "
                                      "inflate=(0.352,7,%3)")
                                  .arg(address(staticCostmap.get()))
                                  .arg(address(model.routerAtlas->mapInfo().get()))
                                  .arg(double(halfWidth))))
      << log[0].toStdString();
  const QStringList rest = log.mid(1);
  const QString secondRequest =
      "start=(1.4,2.4,1.5) route=(1,1),(1,2),(1,3) startIndex=1 endHeading=nan noDetour=0.5 "
      "rule=2 ignoreFov=0 follow=0 alternativeEnd=1 tunnels=[route,3,1.25,1]";
  const QString secondRest =
      "  fov=0(null) unknownInside=0 fovInflation=1 smooth=0.25 maxObstacle=4 freeAfter=0.8 "
      "dodge=0.125 drift=0.75 result=(0,-1,0,0)";
  EXPECT_EQ(rest,
            QStringList({"getPrimaryMap", footprint,
                         "plan nav_fn_a_star reroute=1 start=(1,1,0.5) goal=(2,1,0)",
                         "planAlongReference nav_fn_dijkstra " + secondRequest, secondRest,
                         footprint, "plan nav_fn_a_star reroute=1 start=(1,1,0.5) goal=(2,1,0)",
                         "planAlongReference theta_star " + secondRequest, secondRest}));

  EXPECT_EQ(
      linesWithoutTimes(model.planningMessage),
      QStringList(
          {"NavFn A*(1st): Succ (#ms)", "  Error message: No error.", "  Fail reason: NONE (0)",
           "NavFn Dijkstra(2nd): Failed (#ms)", "  Error message: Start is out of tunnel.",
           "  Fail reason: NOT_GRAB_START_INDEX_ON_GLOBAL_PATH (12)", "NavFn A*(1st): Failed (#ms)",
           "  Error message: No path.", "  Fail reason: NO_GLOBAL_PATH (11)",
           "Theta*(2nd): Succ (#ms)", "  Error message: No error.", "  Fail reason: NONE (0)"}));
  // Each pass adds its first-stage route, failed or not; the successful
  // second stage continues on the reference after the join index.
  ASSERT_EQ(model.routeResults.size(), 3u);
  EXPECT_EQ(model.routeResults[0]->name, "NavFn A*(1st)");
  EXPECT_EQ(model.routeResults[0]->points, (std::vector<kivo::Pose2>{{1, 1, 0}, {2, 1, 0}}));
  EXPECT_EQ(model.routeResults[1]->name, "NavFn A*(1st)");
  EXPECT_EQ(model.routeResults[1]->points, (std::vector<kivo::Pose2>{{1, 1, 0.5f}}));
  EXPECT_EQ(model.routeResults[2]->name, "Theta*(2nd)");
  EXPECT_EQ(model.routeResults[2]->colour, QColor("#800000").lighter(150));
  EXPECT_EQ(model.routeResults[2]->points, (std::vector<kivo::Pose2>{{1.5f, 2.5f, 0}, {1, 3, 0}}));

  // Nothing changed: the same input record is handed over again.
  ASSERT_TRUE(model.planRoute());
  const QStringList again = library.take();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0].section(' ', 0, 1), log[0].section(' ', 0, 1));

  // With the pathway layer hidden no pathway goes over, which is another
  // input; the field of view goes with the second stage when asked for.
  model.usePathwaysInPlanning = false;
  model.planningOptions.routeOptimizationInFovEnabled = true;
  model.planningOptions.fovInflationEnabled = false;
  model.robotDimension.setFovKind(FovKind::normal);
  ASSERT_TRUE(model.planRoute());
  const QStringList hidden = library.take();
  ASSERT_EQ(hidden.size(), 10);
  EXPECT_NE(hidden[0].section(' ', 0, 1), log[0].section(' ', 0, 1));
  EXPECT_TRUE(hidden[0].contains(" pathways=0 ")) << hidden[0].toStdString();
  const size_t fovCount = model.robotDimension.fov().size();
  ASSERT_GT(fovCount, 2u);
  EXPECT_TRUE(hidden[5].startsWith(QString("  fov=%1 unknownInside=%2 fovInflation=0 ")
                                       .arg(fovCount)
                                       .arg(int(model.robotDimension.fillUnknown()))))
      << hidden[5].toStdString();
}

// A free static map of side x side cells at 0.05 m, origin (0, 0).
quor_msgs::MapMsgConstPtr freeStaticMap(int side) {
  auto map = boost::make_shared<quor_msgs::MapMsg>();
  map->metadata.resolution = 0.05f;
  map->metadata.width = side;
  map->metadata.height = side;
  map->metadata.origin.orientation.w = 1.0;
  map->data.assign(size_t(side) * size_t(side), 254);
  return map;
}

// On a planning map of millions of cells the library's calls run while the
// window handles its events (its timers fire); a run asked for meanwhile is
// refused and hands the library nothing. On a small map they run as they
// always did, with no event handled. Both hand the library the same calls.
TEST(DataCenterPlanning, ALargeMapIsPlannedOnWhileTheWindowHandlesItsEvents) {
  FakePlannerLibrary library(
      "planners nav_fn_a_star nav_fn_dijkstra theta_star\n"
      "pause 150\n");
  ScriptedPrompter prompter;
  DataCenter model(kFakeFullPath);
  library.take();
  QStringList smallCalls;
  QStringList smallLines;
  for (const int side : {200, 3000}) {
    SCOPED_TRACE(side);
    model.setStaticMap(freeStaticMap(side), nullptr, nullptr);
    model.setStartPose(pose(1, 1));
    model.setEndPose(pose(8, 8));
    model.setSecondaryStartPose(pose(1.5f, 1.5f));
    model.setReferenceRoute({{1, 1, 0}, {4, 4, 0}, {8, 8, 0}});
    // The maps the run asks the atlas for are made before the timer runs.
    ASSERT_TRUE(model.routerAtlas->inflatedStaticCostmap());
    ASSERT_TRUE(model.routerAtlas->staticCostmap());
    int ticks = 0;
    int refused = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++ticks == 1 && !model.planRoute())
        ++refused;
    });
    timer.start();
    const bool planned = model.planRoute();
    timer.stop();
    EXPECT_TRUE(planned);
    const QStringList calls = library.take();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls[0].startsWith("setCustomData record=")) << calls[0].toStdString();
    if (side == 200) {
      EXPECT_EQ(ticks, 0);
      smallCalls = calls.mid(1);
      smallLines = linesWithoutTimes(model.planningMessage);
      continue;
    }
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(calls.mid(1), smallCalls);
    EXPECT_EQ(linesWithoutTimes(model.planningMessage), smallLines);
  }
}

TEST(DataCenterPlanning, SecondStageRouteIsClampedToTheReferenceAtBothEnds) {
  struct Case {
    const char* why;
    int join;
    std::vector<kivo::Pose2> expected;
  };
  // The path ends at (9, 9); the reference is (0, 0), (1, 0), (2, 0).
  const Case cases[] = {
      {"no join: the whole reference", -1, {{9, 9, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"below the route", -5, {{9, 9, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"first point", 0, {{9, 9, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"last point", 2, {{9, 9, 0}}},
      {"past the route", 7, {{9, 9, 0}}},
  };
  QString script = "planners nav_fn_dijkstra\n";
  for (const Case& c : cases)
    script += QString("result 1 0 -1 No error.\nresult 1 0 %1 No error.\npath 9 9 0\n").arg(c.join);
  FakePlannerLibrary library(script);
  ScriptedPrompter prompter;
  DataCenter model(kFakeFullPath);
  loadRoomsMap(model);
  model.setStartPose(pose(1, 1));
  model.setEndPose(pose(2, 1));
  model.setSecondaryStartPose(pose(0, 1));
  model.setReferenceRoute({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(model.planRoute());
    ASSERT_EQ(model.routeResults.size(), 2u);
    EXPECT_EQ(model.routeResults[1]->points, c.expected);
  }
}
