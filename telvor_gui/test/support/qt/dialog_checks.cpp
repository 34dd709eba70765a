/*
 * Checks the geometry of a dialog that is already shown, reporting each miss as a non-fatal test
 * failure so that one run lists them all. Both public checks first let pending layout events run
 * and compare the dialog with its minimum size hint, then look at its tree or its scroll areas.
 */
#include "support/qt/dialog_checks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

namespace telvor_test {

namespace {

void expectAtLeastItsMinimum(const QDialog& dialog) {
  // Item views lay themselves out in posted events.
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
  EXPECT_GE(dialog.height(), dialog.minimumSizeHint().height());
}

}  // namespace

void expectTreeShownWhole(const QDialog& dialog, const QTreeWidget& tree) {
  expectAtLeastItsMinimum(dialog);
  // QTreeView hides the hint that QAbstractItemView offers.
  const QAbstractItemView& view = tree;
  const QHeaderView* header = tree.header();
  for (int column = 0; column < tree.columnCount(); ++column) {
    SCOPED_TRACE(testing::Message() << "column " << column);
    // The header's section must hold the widest content the view measures in that column.
    EXPECT_GE(header->sectionSize(column), view.sizeHintForColumn(column));
    if (!header->isHidden()) {
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
          << "the header cuts \"" << tree.headerItem()->text(column).toStdString() << "\"";
    }
    // The column's right edge in viewport coordinates: one starting at 120 and 80 wide needs a
    // viewport of at least 200.
    EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
              tree.viewport()->width())
        << "past the viewport's edge";
  }
  EXPECT_FALSE(tree.horizontalScrollBar()->isVisible())
      << "dialog " << dialog.width() << " x " << dialog.height() << ", tree " << tree.width()
      << ", viewport " << tree.viewport()->width() << ", columns " << tree.header()->sectionSize(0)
      << " + " << tree.header()->sectionSize(1) << " for " << view.sizeHintForColumn(0) << " + "
      << view.sizeHintForColumn(1);
}

void expectNoSidewaysScrolling(const QDialog& dialog) {
  expectAtLeastItsMinimum(dialog);
  int shown = 0;
  for (const QScrollArea* area : dialog.findChildren<QScrollArea*>()) {
    // Areas on a tab that is not current are not visible, and their sizes may not have been laid
    // out yet.
    if (!area->isVisible() || area->widget() == nullptr) {
      continue;
    }
    ++shown;
    SCOPED_TRACE(area->objectName().toStdString());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible())
        << "dialog " << dialog.width() << ", area " << area->width() << ", contents "
        << area->widget()->width() << " for " << area->widget()->sizeHint().width();
    // A missing scroll bar is not enough: a resizable area can squeeze its contents below their
    // size hint without showing one.
    EXPECT_GE(area->widget()->width(), area->widget()->sizeHint().width());
  }
  // Without this the check would pass on a dialog where the loop skipped every area.
  EXPECT_GT(shown, 0) << "no scroll area shown";
}

}  // namespace telvor_test
