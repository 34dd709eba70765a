#include "support/qt/tree_label_checks.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <utility>
#include <vector>

namespace telvor_test {

namespace {

// The rows a reader sees, each with its depth (1 for a top-level row).
void collectShownRows(QTreeWidgetItem* parent, int depth,
                      std::vector<std::pair<QTreeWidgetItem*, int>>* rows) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* row = parent->child(i);
    if (row->isHidden())
      continue;
    rows->push_back({row, depth});
    if (row->isExpanded())
      collectShownRows(row, depth + 1, rows);
  }
}

}  // namespace

void expectLabelsWholeAndValuesInView(const QTreeWidget& tree) {
  std::vector<std::pair<QTreeWidgetItem*, int>> rows;
  collectShownRows(tree.invisibleRootItem(), 1, &rows);
  ASSERT_FALSE(rows.empty());
  QTreeWidgetItem* widest = nullptr;
  int widestRoom = 0;
  for (const auto& [row, depth] : rows) {
    const int room =
        depth * tree.indentation() + tree.fontMetrics().horizontalAdvance(row->text(0));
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
