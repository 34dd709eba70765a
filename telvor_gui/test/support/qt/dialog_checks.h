#pragma once
// What a user sees of a dialog once it has opened (shown offscreen): its
// tree shows every column and its header whole, with no horizontal scroll
// bar, and the dialog is no smaller than its layout allows.

class QDialog;
class QTreeWidget;

namespace telvor_test {

// Fails the test where a column of a shown row or its header would be cut
// short.
void expectTreeShownWhole(const QDialog& dialog, const QTreeWidget& tree);

// Fails the test where a scroll area of the dialog's current tab scrolls
// sideways or shows its contents narrower than they ask for.
void expectNoSidewaysScrolling(const QDialog& dialog);

}  // namespace telvor_test
