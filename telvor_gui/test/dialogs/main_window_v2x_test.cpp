// The V2X page inside the real main window: the last page of the tool box,
// drawing the nearby robots into the window's scene and showing the
// keep-side costmap in the window's keep-side costmap item.

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QToolBox>
#include <memory>
#include <vector>

#include "core/data_center.h"
#include "core/nearby_robot_center.h"
#include "costmap/costmap_2d.h"
#include "dialogs/main_window.h"
#include "dialogs/main_window_fixture.h"
#include "graphics/graphics_view.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/robot_footprint_item.h"
#include "pages/route_page.h"
#include "pages/v2x_page.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/v2x_traffic_bag.h"
#include "support/static_map_files.h"
#include "tools/bag_maps.h"

namespace {

using telvor_test::findAction;
using telvor_test::sceneItemsBottomToTop;
using telvor_test::ScriptedPrompter;

struct WindowFixture {
  WindowFixture() { prompter.clear(); }

  V2xPage* page() const { return window->findChild<V2xPage*>("V2xPage"); }
  QToolBox* toolBox() const { return window->findChild<QToolBox*>("toolBox"); }
  QGraphicsScene& scene() const {
    return *window->findChild<GraphicsView*>("graphicsView")->scene();
  }

  telvor_test::EveryPageShown settings;
  ScriptedPrompter prompter;
  DataCenter model;
  std::unique_ptr<MainWindow> window{new MainWindow(&model)};
};

TEST(MainWindowV2x, PageIsTheLastPageAndDrawsIntoTheWindowsScene) {
  WindowFixture f;
  ASSERT_NE(f.page(), nullptr);
  EXPECT_EQ(f.page()->parentWidget()->window(), f.window.get());
  const int last = f.toolBox()->count() - 1;
  EXPECT_EQ(f.toolBox()->widget(last), f.page());
  EXPECT_EQ(f.toolBox()->itemText(last), "V2X");
  // The route page is made too, before the lidar page.
  auto* routePage = f.window->findChild<RoutePage*>("RoutePage");
  ASSERT_NE(routePage, nullptr);
  EXPECT_EQ(f.toolBox()->itemText(f.toolBox()->indexOf(routePage)), "Route");
  EXPECT_EQ(f.toolBox()->indexOf(routePage) + 1,
            f.toolBox()->indexOf(f.window->findChild<QWidget*>("LidarPage")));

  QGraphicsScene& scene = f.scene();
  const int before = sceneItemsBottomToTop<RobotFootprintItem>(scene).size();
  f.model.nearbyRobotCenter->addCustomRobot({4.0f, 1.0f, 0.0f}, Qt::red);
  const QList<RobotFootprintItem*> after = sceneItemsBottomToTop<RobotFootprintItem>(scene);
  ASSERT_EQ(after.size(), before + 1);
  EXPECT_EQ(after.back()->pos(), QPointF(4.0, 1.0)) << "the page's items go on top";
}

// The bag page hands every frame's V2X robots to the nearby-robot center,
// which the V2X page mirrors.
TEST(MainWindowV2x, FramesOfALoadedBagListTheirRobots) {
  telvor_test::writeV2xTrafficBag("R7_v2x.bag");
  WindowFixture f;
  // The window's own footprint items (the robot, the detected rack).
  const int windowItems = sceneItemsBottomToTop<RobotFootprintItem>(f.scene()).size();
  f.window->loadFile("R7_v2x.bag");
  ASSERT_TRUE(f.model.bagMaps);
  ASSERT_EQ(f.model.bagMaps->naviFrames().size(), 5u);
  auto* list = f.page()->findChild<QListWidget*>("robotListWidget");
  const auto rows = [list] {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
      texts << list->item(row)->text();
    return texts;
  };
  const QString a1b2 = "V2X Robot (12.500,-3.250), ori=1.571, uid=a1b2";
  const QString a1b2Moved = "V2X Robot (13.000,-3.250), ori=1.571, uid=a1b2";
  const QString c3d4 = "V2X Robot (1.000,2.000), ori=0.000, uid=c3d4";
  EXPECT_EQ(rows(), QStringList({a1b2})) << "the first frame is shown on loading";
  const std::vector<QStringList> expected = {
      {a1b2}, {a1b2, c3d4}, {a1b2Moved, c3d4}, {a1b2Moved}, {}};
  for (int index : {1, 2, 3, 4, 0}) {
    SCOPED_TRACE(index);
    f.model.setCurrentNaviFrameIndex(index);
    EXPECT_EQ(rows(), expected[size_t(index)]);
    EXPECT_EQ(sceneItemsBottomToTop<RobotFootprintItem>(f.scene()).size(),
              windowItems + list->count());
  }
}

TEST(MainWindowV2x, KeepSideCostmapIsShownInTheWindowsItem) {
  telvor_test::writeGreyPng("hall.png", 40, 40, std::vector<uint8_t>(40 * 40, 254));
  telvor_test::writeTextFile(
      "hall.json", R"({"image": "hall.png", "resolution": 0.05, "origin": [0.0, 0.0, 0.0], )"
                   R"("occupied_thresh": 65, "free_thresh": 196})");
  WindowFixture f;
  f.window->loadFile("hall.json");
  ASSERT_TRUE(f.prompter.asked().empty()) << f.prompter.askedTitles().join(", ").toStdString();
  f.model.setStartPose(kivo::Pose2{0.0f, 0.0f, 0.0f});
  // Coming towards the start pose, well inside the default distance range.
  f.model.nearbyRobotCenter->addCustomRobot({8.0f, 0.3f, 3.14159f}, Qt::black);

  QMenu* operations = f.page()->findChild<QAction*>("operationsAction")->menu();
  findAction(*operations, "Update and show keep side costmap")->trigger();
  EXPECT_TRUE(f.prompter.asked().empty());
  const std::shared_ptr<quor::Costmap2D>& keepSide = f.model.nearbyRobotCenter->keepSideCostmap();
  ASSERT_NE(keepSide, nullptr);

  // Exactly one costmap item shows a costmap of that size: the keep-side
  // costmap item, which the page made visible.
  const QRectF extent(0, 0, keepSide->sizeX(), keepSide->sizeY());
  std::vector<ObstacleMapItem*> showing;
  for (ObstacleMapItem* item : sceneItemsBottomToTop<ObstacleMapItem>(f.scene())) {
    if (item->outline() == extent)
      showing.push_back(item);
  }
  ASSERT_EQ(showing.size(), 1u);
  EXPECT_TRUE(showing[0]->isVisible());
  EXPECT_TRUE(showing[0]->showOutline());

  findAction(*operations, "Hide keep side costmap")->trigger();
  EXPECT_FALSE(showing[0]->isVisible());
}

}  // namespace
