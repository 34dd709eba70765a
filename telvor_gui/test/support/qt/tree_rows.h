#pragma once
// Finding rows of a QTreeWidget in tests by the texts a user reads: the
// column-0 labels from a top-level row down, e.g. {"Planning state",
// "move_state"}. At each level the first row with that label is taken.

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace telvor_test {

// The row at the end of `labels`; null when some label is not found (or
// the list is empty).
QTreeWidgetItem* findTreeRow(const QTreeWidget& tree, const QStringList& labels);
// The same below `parent`, whose children hold the first label.
QTreeWidgetItem* findTreeRow(const QTreeWidgetItem& parent, const QStringList& labels);

// The column-0 labels of the children of `parent` (of the top-level rows
// when null), in order.
QStringList childLabels(const QTreeWidget& tree, const QTreeWidgetItem* parent = nullptr);

}  // namespace telvor_test
