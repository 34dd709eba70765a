// The bag page inside the real main window: its place in the tool box, a
// bag loaded by the window reaching it, and a DWA path picked in the map
// view bringing it to the front with the row selected.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QToolBox>
#include <QTreeWidget>
#include <memory>

#include <geometry_msgs/PoseStamped.h>

#include "core/data_center.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "pages/bag_page.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/raw_message.h"
#include "support/robot_records.h"
#include "support/test_bag.h"

namespace {

TEST(MainWindowBagPage, BagIsTheThirdPageAndFollowsTheWindowsBag) {
  telvor_test::ScriptedPrompter prompter;
  DataCenter model;
  auto window = std::make_unique<MainWindow>(&model);
  auto* toolBox = window->findChild<QToolBox*>(QStringLiteral("toolBox"));
  auto* view = window->findChild<GraphicsView*>(QStringLiteral("graphicsView"));
  ASSERT_TRUE(toolBox && view);

  auto* page = window->findChild<BagPage*>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(toolBox->widget(2), page);
  EXPECT_EQ(toolBox->itemText(2), "Bag");
  EXPECT_EQ(toolBox->currentWidget(), page) << "the bag page is current by default";

  {
    geometry_msgs::PoseStamped pose;
    pose.header.frame_id = "map";
    pose.pose.orientation.w = 1.0;
    telvor_test::TestBagWriter writer("R3_window.bag");
    for (int i = 0; i < 4; ++i) {
      writer.write("/tracked_pose", telvor_test::layoutIdOf<geometry_msgs::PoseStamped>(),
                   telvor_test::serializedBody(pose));
    }
  }
  window->loadFile(QStringLiteral("R3_window.bag"));
  ASSERT_TRUE(model.bagMaps);
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("frameCountLabel"))->text(), "/3");
  EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("frameIndexEdit"))->text(), "1");

  // A row picked from the map view's menu: the page comes to the front and
  // selects it.
  toolBox->setCurrentIndex(0);
  auto* tree = page->findChild<QTreeWidget*>(QStringLiteral("fieldTreeWidget"));
  ASSERT_TRUE(tree && tree->topLevelItemCount() > 5);
  QTreeWidgetItem* row = tree->topLevelItem(5);
  emit view->dwaPathTreeWidgetItemSelected(row);
  EXPECT_EQ(toolBox->currentWidget(), page);
  EXPECT_EQ(tree->currentItem(), row);
}

}  // namespace
