/*
 * Walks a tree widget by the texts in column 0, one level per label, treating the invisible root
 * as the parent of the top-level rows.
 */
#include "support/qt/tree_rows.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace telvor_test {

QTreeWidgetItem* findTreeRow(const QTreeWidget& tree, const QStringList& labels) {
  return findTreeRow(*tree.invisibleRootItem(), labels);
}

QTreeWidgetItem* findTreeRow(const QTreeWidgetItem& parent, const QStringList& labels) {
  if (labels.isEmpty()) {
    return nullptr;
  }
  const QTreeWidgetItem* level = &parent;
  QTreeWidgetItem* found = nullptr;
  for (const QString& label : labels) {
    // Cleared for each label, so a miss on a deeper level cannot return the row matched above it.
    found = nullptr;
    for (int i = 0; i < level->childCount(); ++i) {
      if (level->child(i)->text(0) == label) {
        found = level->child(i);
        // The search never backtracks: with two rows "A" of which only the second holds "B", {"A",
        // "B"} gives null.
        break;
      }
    }
    if (found == nullptr) {
      return nullptr;
    }
    level = found;
  }
  return found;
}

QStringList childLabels(const QTreeWidget& tree, const QTreeWidgetItem* parent) {
  const QTreeWidgetItem* level = parent != nullptr ? parent : tree.invisibleRootItem();
  QStringList labels;
  for (int i = 0; i < level->childCount(); ++i) {
    labels << level->child(i)->text(0);
  }
  return labels;
}

}  // namespace telvor_test
