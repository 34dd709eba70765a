#include "dialogs/collision_detector_result_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "core/option_enums.h"
#include "costmap/costmap_2d.h"
#include "support/qt/dialog_checks.h"
#include "support/qt/qt_printers.h"

namespace {

// A free 20 x 20 costmap of 0.05 m cells at the origin whose column 15
// (x from 0.75 to 0.80 m) is lethal.
std::shared_ptr<quor::Costmap2D> wallCostmap() {
  auto costmap = std::make_shared<quor::Costmap2D>(20, 20, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < 20; ++y) {
    costmap->setCost(15, y, 254);
  }
  return costmap;
}

// A robot 0.2 m long and 0.6 m wide: at x = 0.5 m its side is 0.15 m from
// the wall, and its corners reach the wall when it turns far enough.
std::vector<kivo::Point2> wideFootprint() {
  return {{-0.3f, -0.1f}, {0.3f, -0.1f}, {0.3f, 0.1f}, {-0.3f, 0.1f}};
}

CollisionDetectorResultDialog::Input input(float x, bool withHighRes) {
  CollisionDetectorResultDialog::Input in;
  in.pose = {x, 0.5f, 0.0f};
  in.footprintKind = int32_t(FootprintKind::gaddo);
  in.footprint = wideFootprint();
  in.lowResCostmap = wallCostmap();
  if (withHighRes) {
    in.highResCostmap = wallCostmap();
  }
  return in;
}

QTreeWidget* tree(QDialog& dialog) {
  return dialog.findChild<QTreeWidget*>("treeWidget");
}

// "title > group > field" = value for every row of the tree.
QStringList treeLines(QDialog& dialog) {
  QStringList lines;
  QTreeWidget* t = tree(dialog);
  for (int i = 0; i < t->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = t->topLevelItem(i);
    lines << top->text(0) + "=" + top->text(1);
    for (int g = 0; g < top->childCount(); ++g) {
      QTreeWidgetItem* group = top->child(g);
      lines << "  " + group->text(0) + "=" + group->text(1);
      for (int r = 0; r < group->childCount(); ++r) {
        lines << "    " + group->child(r)->text(0) + "=" + group->child(r)->text(1);
      }
    }
  }
  return lines;
}

QString groupValue(QDialog& dialog, int top, int group, const QString& field) {
  QTreeWidgetItem* g = tree(dialog)->topLevelItem(top)->child(group);
  for (int r = 0; r < g->childCount(); ++r) {
    if (g->child(r)->text(0) == field) {
      return g->child(r)->text(1);
    }
  }
  return QStringLiteral("<missing>");
}

void enterLimit(QDialog& dialog, const QString& text) {
  auto* edit = dialog.findChild<QLineEdit*>("distanceLimitEdit");
  edit->setText(text);
  emit edit->editingFinished();
}

TEST(CollisionDetectorResultDialog, FormAndInputTexts) {
  CollisionDetectorResultDialog dialog(input(0.5f, false), nullptr);
  EXPECT_EQ(dialog.objectName(), "CollisionDetectorResultDialog");
  EXPECT_EQ(dialog.windowTitle(), "CollisionDetector result");
  EXPECT_EQ(dialog.size(), QSize(400, 700));
  auto* kind = dialog.findChild<QLineEdit*>("footprintKindEdit");
  auto* pose = dialog.findChild<QLineEdit*>("poseEdit");
  EXPECT_EQ(kind->text(), QString::fromLatin1(footprintKindText(FootprintKind::gaddo)));
  EXPECT_EQ(pose->text(), QString::fromUtf8("(0.500, 0.500), ori=0.000(0.0\u00b0)"));
  EXPECT_FALSE(kind->isEnabled());
  EXPECT_TRUE(pose->isReadOnly());
  EXPECT_EQ(dialog.findChild<QLineEdit*>("distanceLimitEdit")->text(), "FLT_MAX");
  const struct {
    const char* label;
    const char* text;
  } labels[] = {{"label", "Footprint Kind:"}, {"label_2", "Pose:"}, {"label_3", "distanceLimit:"}};
  for (const auto& l : labels) {
    EXPECT_EQ(dialog.findChild<QLabel*>(l.label)->text(), l.text);
  }
  EXPECT_EQ(dialog.findChild<QGroupBox*>("groupBox")->title(), "Input");
  EXPECT_EQ(dialog.findChild<QGroupBox*>("groupBox_2")->title(), "Output");
  EXPECT_EQ(tree(dialog)->headerItem()->text(0), "Field");
  EXPECT_EQ(tree(dialog)->headerItem()->text(1), "Value");
  EXPECT_EQ(dialog.findChild<QDialogButtonBox*>("buttonBox")->standardButtons(),
            QDialogButtonBox::Ok);
}

// The robot's side is 0.15 m from the wall; its corner (0.1, 0.3) m from the
// centre reaches the wall column after a turn of 33.8 degrees either way.
// The pre-placed footprint is snapped to 2-degree heading bins and
// half-cell offsets, so it may turn less.
TEST(CollisionDetectorResultDialog, FreePoseWithoutHighResCostmap) {
  CollisionDetectorResultDialog dialog(input(0.5f, false), nullptr);
  const QStringList expected = {
      "Using precise pose=",
      "  Low-res costmap=",
      "    test()=FALSE",
      "    Collide cells=0",
      "    Rotation Range (In radians)=[0.585, -0.585]",
      QString::fromUtf8("    Rotation Range (In degrees)=[33.5\u00b0, -33.5\u00b0]"),
      "    outlineToObstacleDistance=0.15",
      "  High-res costmap=Costmap not available.",
      "Using pre-placed pose=",
      "  Low-res costmap=",
      "    test()=FALSE",
      "    Collide cells=0",
      "    Rotation Range (In radians)=[0.515, -0.524]",
      QString::fromUtf8("    Rotation Range (In degrees)=[29.5\u00b0, -30.0\u00b0]"),
      "    outlineToObstacleDistance=0.15",
      "  High-res costmap=Costmap not available.",
  };
  EXPECT_EQ(treeLines(dialog), expected);
  QTreeWidgetItem* top = tree(dialog)->topLevelItem(0);
  EXPECT_TRUE(top->isExpanded());
  EXPECT_TRUE(top->child(0)->isExpanded());
  EXPECT_EQ(top->child(1)->childCount(), 0);
  EXPECT_EQ(top->child(0)->child(0)->foreground(1).color(), QColor(Qt::red));
}

TEST(CollisionDetectorResultDialog, CollidingPoseOnBothCostmaps) {
  // At x = 0.7 m the robot covers the wall column.
  CollisionDetectorResultDialog dialog(input(0.7f, true), nullptr);
  for (int top = 0; top < 2; ++top) {
    for (int group = 0; group < 2; ++group) {
      SCOPED_TRACE(testing::Message() << "top " << top << " group " << group);
      EXPECT_EQ(groupValue(dialog, top, group, "test()"), "TRUE");
      EXPECT_EQ(tree(dialog)->topLevelItem(top)->child(group)->child(0)->foreground(1).color(),
                QColor(Qt::darkGreen));
      EXPECT_GT(groupValue(dialog, top, group, "Collide cells").toInt(), 0);
      EXPECT_EQ(groupValue(dialog, top, group, "Rotation Range (In radians)"), "[0.000, 0.000]");
      EXPECT_EQ(groupValue(dialog, top, group, "Rotation Range (In degrees)"),
                QString::fromUtf8("[0.0\u00b0, 0.0\u00b0]"));
      EXPECT_EQ(groupValue(dialog, top, group, "outlineToObstacleDistance"), "0");
    }
  }
}

TEST(CollisionDetectorResultDialog, DistanceLimitEdits) {
  CollisionDetectorResultDialog dialog(input(0.5f, false), nullptr);
  const struct {
    const char* text;
    const char* distance;
  } cases[] = {{"0.05", "0.05"}, {"not a number", "0"}, {"FLT_MAX", "0.15"}, {"1e-3", "0.001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    enterLimit(dialog, c.text);
    EXPECT_EQ(groupValue(dialog, 0, 0, "outlineToObstacleDistance"), c.distance);
    EXPECT_EQ(groupValue(dialog, 1, 0, "outlineToObstacleDistance"), c.distance);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("distanceLimitEdit")->text(), c.text);
  }

  // The same limit again leaves the tree as it is: a mark on a row stays.
  const int markRole = Qt::UserRole + 100;
  tree(dialog)->topLevelItem(0)->setData(0, markRole, true);
  enterLimit(dialog, "0.001");
  EXPECT_TRUE(tree(dialog)->topLevelItem(0)->data(0, markRole).isValid());
  enterLimit(dialog, "0.002");
  EXPECT_FALSE(tree(dialog)->topLevelItem(0)->data(0, markRole).isValid());
}

TEST(CollisionDetectorResultDialog, OpensShowingEveryValueWhole) {
  CollisionDetectorResultDialog dialog(input(0.5f, true), nullptr);
  dialog.show();
  telvor_test::expectTreeShownWhole(dialog, *tree(dialog));
  // Closed before it goes, as exec leaves it: the distance edit then loses
  // its focus while the dialog is still whole.
  dialog.hide();
}

}  // namespace
