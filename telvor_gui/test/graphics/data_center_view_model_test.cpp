/*
 * Joins a real DataCenter to a GraphicsView through DataCenterViewModel and checks that input in
 * the view reaches the model. Events enter at viewport pixels, pass through the view and the view
 * model, and come out as the model's signals, its end pose or the view's status text. No map is
 * loaded, so a planning run ends with an error message and every map value reads N/A.
 */
#include "graphics/data_center_view_model.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>

#include "core/data_center.h"
#include "core/display_robot.h"
#include "core/nearby_robot_center.h"
#include "graphics/graphics_view.h"
#include "graphics/map_view_setup.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"

namespace {

// The map view over the real model: 20 px per metre, world y up, viewport
// (x, y) at world (x / 20, 15 - y / 20).
class DataCenterViewModelTest : public testing::Test {
 protected:
  void SetUp() override {
    telvor_test::setUpMapView(view, scene);
    view.setModel(&viewModel);
    view.setStatusBar(&statusBar);
  }

  // Declared first, so it is in place before the model is built and outlives the rest of the
  // fixture.
  telvor_test::ScriptedPrompter prompter;
  DataCenter model;
  DataCenterViewModel viewModel{&model};
  QGraphicsScene scene;
  GraphicsView view;
  QStatusBar statusBar;
};

TEST_F(DataCenterViewModelTest, DoubleClickSetsTheModelsEndPoseThenPlans) {
  QStringList events;
  QObject::connect(&model, &DataCenter::endPoseChanged, [&](Some<kivo::Pose2> pose) {
    events
        << QStringLiteral("end %1 %2 %3").arg(pose.value.x).arg(pose.value.y).arg(pose.value.theta);
  });
  QObject::connect(&model, &DataCenter::routePlanningEnded,
                   [&](const QString& message) { events << "planned: " + message; });
  // Viewport (100, 240) is world (5, 3): 100 / 20 = 5 and 15 - 240 / 20 = 3.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(100, 240), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A scroll area receives mouse input on its viewport, so the event is sent there and not to the
  // view.
  QApplication::sendEvent(view.viewport(), &click);
  // Without a static map the run reports its failed precondition.
  EXPECT_EQ(events, QStringList({"end 5 3 1.5708", "planned: No static map loaded."}));
  // With no earlier end pose to take a heading from, the new one gets pi / 2.
  ASSERT_TRUE(model.endPose);
  EXPECT_FLOAT_EQ(model.endPose.value.theta, 1.5707964f);
}

TEST_F(DataCenterViewModelTest, MenuReachesTheNearbyRobotsAndTheStatusLineTheirCostmap) {
  std::vector<sp<DisplayRobot>> added;
  QObject::connect(model.nearbyRobotCenter, &NearbyRobotCenter::robotAdded,
                   [&](sp<DisplayRobot> robot) { added.push_back(robot); });
  std::unique_ptr<QMenu> menu = view.buildContextMenu(QPoint(100, 240));
  ASSERT_TRUE(menu);
  QAction* v2x = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == "V2X") {
      // value(0) gives null for an empty submenu, which the ASSERT_NE below then reports.
      v2x = action->menu()->actions().value(0);
    }
  }
  ASSERT_NE(v2x, nullptr);
  EXPECT_EQ(v2x->text(), "Add nearby robot");
  v2x->trigger();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->color(), QColor(Qt::black));
  EXPECT_EQ(added[0]->pose().x, 5.0f);
  EXPECT_EQ(added[0]->pose().y, 3.0f);

  // No bag, no planning maps built, no keep-side costmap yet.
  EXPECT_EQ(view.statusText(QPoint(100, 240)),
            "Screen: (100, 240); World: (5.0000, 3.0000); StaticMap: N/A; LoResObsMap: N/A; "
            "HiResObsMap: N/A");
}

}  // namespace
