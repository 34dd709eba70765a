// The V2X page inside the real main window: the last page of the tool box,
// drawing the nearby robots into the window's scene and showing the
// keep-side costmap in the window's keep-side costmap item.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QToolBox>
#include <memory>
#include <vector>

#include "core/data_center.h"
#include "core/nearby_robot_center.h"
#include "core/settings_file.h"
#include "costmap/costmap_2d.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/robot_footprint_item.h"
#include "pages/route_page.h"
#include "pages/v2x_page.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/static_map_files.h"

namespace {

using telvor_test::findAction;
using telvor_test::sceneItemsBottomToTop;
using telvor_test::ScriptedPrompter;

// Every page shown.
struct SettingsWriter {
  SettingsWriter() {
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    settings.setValue("display/hiddenToolBoxPages", QStringList());
  }
};

struct WindowFixture {
  WindowFixture() { prompter.clear(); }

  V2xPage* page() const { return window->findChild<V2xPage*>("V2xPage"); }
  QToolBox* toolBox() const { return window->findChild<QToolBox*>("toolBox"); }
  QGraphicsScene& scene() const {
    return *window->findChild<GraphicsView*>("graphicsView")->scene();
  }

  SettingsWriter settings;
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
