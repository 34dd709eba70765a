#include "support/qt/tree_label_checks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <vector>

namespace telvor_test {

namespace {

// The rows a reader sees.
void collectShownRows(QTreeWidgetItem* parent, std::vector<QTreeWidgetItem*>* rows) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* row = parent->child(i);
    if (row->isHidden())
      continue;
    rows->push_back(row);
    if (row->isExpanded())
      collectShownRows(row, rows);
  }
}

}  // namespace

int labelRoom(const QTreeWidget& tree, const QTreeWidgetItem& row) {
  int depth = 1;  // a top-level row is indented once
  for (const QTreeWidgetItem* up = row.parent(); up != nullptr; up = up->parent())
    ++depth;
  return depth * tree.indentation() + tree.fontMetrics().horizontalAdvance(row.text(0));
}

void expectLabelsWholeAndValuesInView(const QTreeWidget& tree) {
  // As the user sees it: after the turn of the event loop in which rows
  // were opened.
  QCoreApplication::processEvents();
  std::vector<QTreeWidgetItem*> rows;
  collectShownRows(tree.invisibleRootItem(), &rows);
  ASSERT_FALSE(rows.empty());
  QTreeWidgetItem* widest = nullptr;
  int widestRoom = 0;
  for (QTreeWidgetItem* row : rows) {
    const int room = labelRoom(tree, *row);
    if (room > widestRoom) {
      widestRoom = room;
      widest = row;
    }
  }
  EXPECT_GE(tree.columnWidth(0), widestRoom) << widest->text(0).toStdString();
  EXPECT_LT(tree.header()->sectionPosition(1) + 100, tree.viewport()->width())
      << "the value column keeps at least 100 px in view";
}

}  // namespace telvor_test
