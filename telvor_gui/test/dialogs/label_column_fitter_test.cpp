#include "dialogs/label_column_fitter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include "support/qt/tree_label_checks.h"

namespace {

using telvor_test::labelRoom;

// A tree 400 px wide with a value column and a label five levels deep.
struct Tree {
  Tree() {
    tree.setColumnCount(2);
    tree.setHeaderLabels({"Field", "Value"});
    QTreeWidgetItem* row = new QTreeWidgetItem(&tree, {"Messages"});
    for (const char* label : {"[1234]", "3000 Point(s)", "[2999]", "World pos"}) {
      row->setExpanded(true);
      row = new QTreeWidgetItem(row, {label, "(12.345, 67.890)"});
    }
    deep = row;
    hidden = new QTreeWidgetItem(&tree, {"Collapsed"});
    new QTreeWidgetItem(hidden, {"A label far longer than any other one of this tree"});
    tree.resize(400, 300);
    tree.show();
  }

  int viewportWidth() const { return tree.viewport()->width(); }

  QTreeWidget tree;
  QTreeWidgetItem* deep = nullptr;
  QTreeWidgetItem* hidden = nullptr;
};

TEST(LabelColumnFitter, LabelsWholeAndTheValueColumnInView) {
  Tree t;
  auto* fitter = new LabelColumnFitter(&t.tree);
  EXPECT_EQ(fitter->parent(), &t.tree);
  const int labels = t.tree.columnWidth(0);
  EXPECT_GE(labels, labelRoom(t.tree, *t.deep));
  EXPECT_LT(labels, labelRoom(t.tree, *t.hidden->child(0))) << "collapsed rows do not count";
  EXPECT_LT(t.tree.header()->sectionPosition(1), t.viewportWidth());

  // Opening the row with the long label: the labels take their share, the
  // values keep the rest.
  t.hidden->setExpanded(true);
  EXPECT_EQ(t.tree.columnWidth(0), int(t.viewportWidth() * LabelColumnFitter::kMaxLabelShare));
  t.hidden->setExpanded(false);
  EXPECT_EQ(t.tree.columnWidth(0), labels);

  // A narrower tree keeps the share; a wider one gives the labels their room.
  t.hidden->setExpanded(true);
  t.tree.resize(300, 300);
  EXPECT_EQ(t.tree.columnWidth(0), int(t.viewportWidth() * LabelColumnFitter::kMaxLabelShare));
  t.tree.resize(1000, 300);
  EXPECT_GE(t.tree.columnWidth(0), labelRoom(t.tree, *t.hidden->child(0)));
  EXPECT_LT(t.tree.columnWidth(0), t.viewportWidth() / 2);
}

TEST(LabelColumnFitter, LabelsGiveWayToTheValueRoomTheTreeAsksForAtEachFit) {
  Tree t;
  auto* fitter = new LabelColumnFitter(&t.tree);
  t.hidden->setExpanded(true);
  const int labels = labelRoom(t.tree, *t.hidden->child(0));
  int room = 0;
  fitter->setValueRoom([&room] { return room; });
  EXPECT_EQ(t.tree.columnWidth(0), int(t.viewportWidth() * LabelColumnFitter::kMaxLabelShare))
      << "no room asked for: the labels take their share";

  room = 200;
  fitter->fit();
  EXPECT_EQ(t.tree.columnWidth(0), t.viewportWidth() - 200);
  EXPECT_GE(t.tree.header()->sectionSize(1), 200);

  // A wider tree gives the labels all they need beside the room.
  t.tree.resize(labels + 300, 300);
  EXPECT_GE(t.tree.columnWidth(0), labels);
  EXPECT_LE(t.tree.columnWidth(0), t.viewportWidth() - 200);
}

TEST(LabelColumnFitter, FittedWidthTakesTheLabelsUpToTheShareOrTheValueRoom) {
  struct Case {
    int labels;
    int viewport;
    int valueRoom;
    int width;
  };
  const Case cases[] = {
      {120, 400, 0, 120},   {260, 400, 0, 260},   {261, 400, 0, 260},   {500, 400, 0, 260},
      {0, 400, 0, 1},       {50, 0, 0, 1},        {500, 400, 100, 260}, {500, 400, 200, 200},
      {150, 400, 200, 150}, {500, 400, 300, 140}, {500, 400, 900, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.labels << " in " << c.viewport << " keeping " << c.valueRoom);
    EXPECT_EQ(LabelColumnFitter::fittedWidth(c.labels, c.viewport, c.valueRoom), c.width);
  }
}

// Rows opened by the hundred in one go (the "*" key on a row of many
// children) are fitted once, when the turn of the event loop ends: the
// labels they show then count.
TEST(LabelColumnFitter, RowsOpenedByTheHundredAreFittedWhenTheTurnEnds) {
  Tree t;
  auto* many = new QTreeWidgetItem(&t.tree, {"Many"});
  for (int i = 0; i < 200; ++i) {
    auto* row = new QTreeWidgetItem(many, {QStringLiteral("[%1]").arg(i)});
    new QTreeWidgetItem(row,
                        {i == 199 ? "A label far longer than any other one of this tree" : "x"});
  }
  new LabelColumnFitter(&t.tree);
  QCoreApplication::processEvents();
  const int labels = t.tree.columnWidth(0);
  many->setExpanded(true);
  for (int i = 0; i < many->childCount(); ++i)
    many->child(i)->setExpanded(true);
  QCoreApplication::processEvents();
  EXPECT_GT(t.tree.columnWidth(0), labels);
  EXPECT_EQ(t.tree.columnWidth(0), int(t.viewportWidth() * LabelColumnFitter::kMaxLabelShare));
}

}  // namespace
