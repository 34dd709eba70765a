// A route loaded on the route page and made the reference route there is
// what the second planning stage follows, through the real planner library.

#include "pages/route_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListWidget>
#include <QMenu>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "graphics/obstacle_map_item.h"
#include "support/built_file.h"
#include "support/map_grids.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/static_map_files.h"
#include "tools/static_map_loader.h"

namespace {

using telvor_test::findAction;
using telvor_test::ScriptedPrompter;

// A free 10 m x 10 m static map of 0.05 m cells at the origin, loaded from
// its JSON and PNG files as the program loads one.
void loadFreeMap(DataCenter& model) {
  constexpr int kSide = 200;
  telvor_test::writeGreyPng("hall.png", kSide, kSide, std::vector<uint8_t>(kSide * kSide, 254));
  telvor_test::writeTextFile(
      "hall.json", R"({"image": "hall.png", "resolution": 0.05, "origin": [0.0, 0.0, 0.0], )"
                   R"("occupied_thresh": 65, "free_thresh": 196})");
  quor::StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("hall.json"));
  model.setStaticMap(loader.mapMsg, loader.mapInfoMsg, loader.rawMapMsg);
}

// Two lanes up the hall, at x = 2 m and x = 3.5 m, from y = 1.5 m to 8.5 m.
const char* const kLanes = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "LineString",
   "coordinates": [[2, 1.5], [2, 5], [2, 8.5]]}},
  {"type": "Feature", "geometry": {"type": "LineString",
   "coordinates": [[3.5, 1.5], [3.5, 5], [3.5, 8.5]]}}]})";

TEST(RoutePagePlanning, SecondStageFollowsTheRouteSetAsReferenceOnThePage) {
  ScriptedPrompter prompter;
  DataCenter model(telvor_test::builtFile("telvor_ros.dll"));
  QGraphicsScene scene;
  QGraphicsView view(&scene);
  auto* tunnelItem = new ObstacleMapItem;
  scene.addItem(tunnelItem);
  RoutePage page(nullptr, &model, &scene, &view, tunnelItem);
  page.show();

  loadFreeMap(model);
  // The obstacle window in which the second stage plans.
  model.routerAtlas->setLowResCostmap(telvor_test::freeCostmapMsg(180, 180, 0.05f, 0.5, 0.5));
  model.planningOptions.primaryPlannerName = "nav_fn_a_star";
  model.planningOptions.secondaryPlannerName = "nav_fn_dijkstra";
  model.setStartPose(kivo::Pose2{8.0f, 8.0f, 0.0f});
  model.setEndPose(kivo::Pose2{8.0f, 2.0f, 0.0f});
  model.setSecondaryStartPose(kivo::Pose2{2.7f, 3.0f, 1.5707964f});

  telvor_test::writeTextFile("lanes.geojson", kLanes);
  prompter.queueFileName("lanes.geojson");
  page.findChild<QAction*>("addRouteAction")->trigger();
  auto* list = page.findChild<QListWidget*>("routeListWidget");
  ASSERT_EQ(list->count(), 2);

  // Each lane in turn: the second stage leaves the secondary start, keeps
  // near the lane and ends at its far end.
  struct Case {
    const char* why;
    int row;
    float laneX;
  };
  const Case cases[] = {{"second lane", 1, 3.5f}, {"first lane", 0, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::unique_ptr<QMenu> menu =
        page.makeRouteListContextMenu(list->visualItemRect(list->item(c.row)).center());
    ASSERT_TRUE(menu);
    findAction(*menu, "Set as reference route")->trigger();
    ASSERT_EQ(model.referenceRoute.size(), 3u);
    EXPECT_EQ(model.referenceRoute.back().x, c.laneX);

    ASSERT_TRUE(model.planRoute());
    ASSERT_EQ(model.routeResults.size(), 2u) << model.planningMessage.toStdString();
    const std::vector<kivo::Pose2>& second = model.routeResults[1]->points;
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(second.front().x, 2.7f, 0.026f);
    EXPECT_NEAR(second.front().y, 3.0f, 0.026f);
    EXPECT_NEAR(second.back().x, c.laneX, 0.026f);
    EXPECT_NEAR(second.back().y, 8.5f, 0.026f);
    for (const kivo::Pose2& point : second)
      EXPECT_NEAR(point.x, c.laneX, 1.0f) << "the path keeps to the lane";
  }
  EXPECT_TRUE(prompter.allAnswered());
}

}  // namespace
