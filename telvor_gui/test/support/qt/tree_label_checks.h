#pragma once
// What a user reads of a field/value tree as it is shown: every label of
// the rows in view whole, and the value column beside them in view.

class QTreeWidget;
class QTreeWidgetItem;

namespace telvor_test {

// The room a row's label needs in column 0, in pixels: its text after the
// indentation of its depth (the decoration of the branch lives in that
// indentation).
int labelRoom(const QTreeWidget& tree, const QTreeWidgetItem& row);

// Fails the test where column 0 is narrower than a shown row's label (its
// text after the indentation of its depth), or where column 1 does not
// start inside the viewport with at least 100 px of it left. A row is shown
// when all its parents are expanded.
void expectLabelsWholeAndValuesInView(const QTreeWidget& tree);

}  // namespace telvor_test
