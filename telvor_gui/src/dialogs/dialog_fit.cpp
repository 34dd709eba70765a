/*
 * Sizes dialogs and item views to their contents. The two fitDialogTo functions only install a
 * FitOnFirstShow filter, which runs its measure at the dialog's first show event; the measure
 * works out how much room is lacking and growBy() applies it within the screen's limit.
 * fitHeightToRows() and fitWidthToColumns() act at once, on the rows the view has at the time of
 * the call.
 */
#include "dialogs/dialog_fit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

namespace {

QRect availableArea(const QDialog* dialog) {
  // The parent's screen counts because the dialog will be placed over its parent; the primary
  // screen and then a fixed size stand in when there is none.
  const QWidget* anchor = dialog->parentWidget() != nullptr ? dialog->parentWidget() : dialog;
  QScreen* screen = anchor->screen();
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Grows the dialog by the given amounts (negative ones count as 0) within
// the screen's limit.
void growBy(QDialog* dialog, int width, int height) {
  const QRect area = availableArea(dialog);
  // On an available area of 1920 x 1080 the limit is 1728 x 972.
  const QSize limit(int(area.width() * kMaxScreenShare), int(area.height() * kMaxScreenShare));
  const QSize wanted(dialog->width() + std::max(0, width), dialog->height() + std::max(0, height));
  // The bound applies to the whole size, not just the growth, so a dialog already past the limit
  // gets smaller even when both amounts are 0.
  dialog->resize(wanted.boundedTo(limit));
}

int scrollBarExtent(const QWidget* widget) {
  return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// Rows shown while every collapsed row stays collapsed.
int shownRowCount(const QTreeWidgetItem* item) {
  int count = 0;
  for (int i = 0; i < item->childCount(); ++i) {
    const QTreeWidgetItem* child = item->child(i);
    // A hidden row takes its whole subtree with it, expanded or not.
    if (child->isHidden()) {
      continue;
    }
    ++count;
    if (child->isExpanded()) {
      // Two expanded rows with three plain children each give 2 + 2 * 3 = 8.
      count += shownRowCount(child);
    }
  }
  return count;
}

void growToShowTree(QDialog* dialog, QTreeWidget* tree) {
  const QHeaderView* header = tree->header();
  // QTreeView hides the hints that QAbstractItemView offers.
  const QAbstractItemView* view = tree;
  // Room for the vertical scroll bar is kept even if none shows, so its appearance does not
  // squeeze the columns.
  int width = 2 * tree->frameWidth() + scrollBarExtent(tree);
  const int last = tree->columnCount() - 1;
  for (int column = 0; column <= last; ++column) {
    const int contents = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    // The last column stretches: only its contents count.
    width += column < last ? std::max(contents, header->sectionSize(column)) : contents;
  }
  // Every row of these trees is one text line high.
  const int rows = shownRowCount(tree->invisibleRootItem());
  // The first row's height stands for all, which holds only while the rows are equally high.
  const int rowHeight = rows > 0 ? view->sizeHintForRow(0) : 0;
  const int height = 2 * tree->frameWidth() + header->sizeHint().height() + rows * rowHeight;
  // Passes on what the tree lacks, counting on the layout to hand the dialog's growth to the tree.
  growBy(dialog, width - tree->width(), height - tree->height());
}

void growToShowScrollAreas(QDialog* dialog) {
  int shownWidth = -1;
  int wanted = 0;
  for (const QScrollArea* area : dialog->findChildren<QScrollArea*>()) {
    if (area->widget() == nullptr) {
      continue;
    }
    // Areas on hidden pages add to the wanted width, but only a visible one has a width to compare
    // it with. If none is visible, the dialog does not grow.
    if (shownWidth < 0 && area->isVisible()) {
      shownWidth = area->width();
    }
    wanted = std::max(wanted, area->widget()->sizeHint().width() + 2 * area->frameWidth() +
                                  scrollBarExtent(area));
  }
  growBy(dialog, shownWidth >= 0 ? wanted - shownWidth : 0, 0);
}

// Runs a measure once, at the dialog's first show event, before the
// dialog's own handler places it over its parent.
class FitOnFirstShow : public QObject {
 public:
  FitOnFirstShow(QDialog* dialog, std::function<void()> fit)
      : QObject(dialog), _fit(std::move(fit)) {
    // The dialog is also this object's parent, so a dialog that is never shown still deletes its
    // filter.
    dialog->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) {
      // Removed before the measure, so a later show cannot run it again.
      watched->removeEventFilter(this);
      _fit();
      // Deleted later because this object's own method is still running; the false below lets the
      // dialog handle the event as usual.
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> _fit;
};

}  // namespace

void fitDialogToTree(QDialog* dialog, QTreeWidget* tree) {
  // The tree may be gone by the time of the show, and the guarded pointer is then null. The dialog
  // needs no guard, as the filter dies with it.
  const QPointer<QTreeWidget> watchedTree(tree);
  new FitOnFirstShow(dialog, [dialog, watchedTree] {
    if (watchedTree) {
      growToShowTree(dialog, watchedTree);
    }
  });
}

void fitDialogToScrollAreas(QDialog* dialog) {
  new FitOnFirstShow(dialog, [dialog] { growToShowScrollAreas(dialog); });
}

void fitHeightToRows(QAbstractItemView* view) {
  int height = 2 * view->frameWidth();
  const auto* tree = qobject_cast<const QTreeView*>(view);
  if (tree != nullptr && !tree->isHeaderHidden()) {
    height += tree->header()->sizeHint().height();
  }
  // Counts the top level only; the children of an expanded row get no room.
  const int rows = view->model()->rowCount(view->rootIndex());
  for (int row = 0; row < rows; ++row) {
    // Each row is asked for its own height, so rows of different heights add up correctly.
    height += view->sizeHintForRow(row);
  }
  view->setFixedHeight(height);
}

void fitWidthToColumns(QTreeView* tree) {
  // A tree sizes a column to the larger of its header's and its cells' hints.
  for (int column = 0; column < tree->header()->count(); ++column) {
    tree->resizeColumnToContents(column);
  }
  // The header's length is the sum of the column widths, so it is read after the columns are
  // resized.
  tree->setMinimumWidth(tree->header()->length() + 2 * tree->frameWidth());
}
