// The helpers every GUI test uses to find what it checks: tree rows by
// their labels and scene items by kind.

#include <gtest/gtest.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTreeWidget>

#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/tree_rows.h"

namespace {

using telvor_test::childLabels;
using telvor_test::countSceneItems;
using telvor_test::countSceneItemsOfType;
using telvor_test::findTreeRow;
using telvor_test::sceneItemsBottomToTop;
using telvor_test::Visibility;

TEST(QtTestSupport, FindsTreeRowsByTheirLabelPath) {
  QTreeWidget tree;
  auto* state = new QTreeWidgetItem(&tree, {"Planning state"});
  auto* move = new QTreeWidgetItem(state, {"move_state", "MOVING (2)"});
  auto* twin = new QTreeWidgetItem(state, {"move_state", "second"});
  auto* odom = new QTreeWidgetItem(&tree, {"Odometry"});
  auto* x = new QTreeWidgetItem(odom, {"x"});

  EXPECT_EQ(findTreeRow(tree, {"Planning state", "move_state"}), move) << "the first match";
  EXPECT_EQ(findTreeRow(tree, {"Odometry", "x"}), x);
  EXPECT_EQ(findTreeRow(tree, {"Odometry"}), odom);
  EXPECT_EQ(findTreeRow(*state, {"move_state"}), move);
  EXPECT_EQ(findTreeRow(tree, {"Odometry", "move_state"}), nullptr);
  EXPECT_EQ(findTreeRow(tree, {"x"}), nullptr) << "paths start at the top";
  EXPECT_EQ(findTreeRow(tree, {}), nullptr);
  EXPECT_EQ(childLabels(tree), (QStringList{"Planning state", "Odometry"}));
  EXPECT_EQ(childLabels(tree, state), (QStringList{"move_state", "move_state"}));
  (void)twin;
}

TEST(QtTestSupport, CountsSceneItemsByKindAndVisibility) {
  QGraphicsScene scene;
  QGraphicsRectItem* first = scene.addRect(0, 0, 1, 1);
  scene.addEllipse(0, 0, 1, 1);
  QGraphicsRectItem* hidden = scene.addRect(0, 0, 2, 2);
  hidden->setVisible(false);
  auto* child = new QGraphicsRectItem(0, 0, 1, 1, hidden);  // hidden with its parent
  QGraphicsRectItem* last = scene.addRect(0, 0, 3, 3);

  EXPECT_EQ(countSceneItems<QGraphicsRectItem>(scene), 4);
  EXPECT_EQ(countSceneItems<QGraphicsRectItem>(scene, Visibility::VisibleOnly), 2);
  EXPECT_EQ(countSceneItems<QAbstractGraphicsShapeItem>(scene), 5);
  EXPECT_EQ(countSceneItems<QGraphicsPathItem>(scene), 0);
  EXPECT_EQ(countSceneItemsOfType(scene, QGraphicsEllipseItem::Type), 1);
  EXPECT_EQ(countSceneItemsOfType(scene, QGraphicsRectItem::Type, Visibility::VisibleOnly), 2);
  EXPECT_EQ(sceneItemsBottomToTop<QGraphicsRectItem>(scene),
            (QList<QGraphicsRectItem*>{first, hidden, child, last}));
}

}  // namespace
