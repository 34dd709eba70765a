#include "dialogs/label_column_fitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <limits>
#include <utility>

LabelColumnFitter::LabelColumnFitter(QTreeWidget* tree)
    : QObject(tree), _tree(tree), _viewport(tree->viewport()) {
  _viewport->installEventFilter(this);
  connect(tree, &QTreeWidget::itemExpanded, this, &LabelColumnFitter::_onRowOpenedOrClosed);
  connect(tree, &QTreeWidget::itemCollapsed, this, &LabelColumnFitter::_onRowOpenedOrClosed);
  fit();
}

void LabelColumnFitter::setValueRoom(std::function<int()> valueRoom) {
  _valueRoom = std::move(valueRoom);
  fit();
}

int LabelColumnFitter::fittedWidth(int labelWidth, int viewportWidth, int valueRoom) {
  const double viewport = viewportWidth;
  const double widest = std::max(viewport * kMinLabelShare,
                                 std::min(viewport * kMaxLabelShare, viewport - valueRoom));
  return std::max(1, int(std::min(widest, double(labelWidth))));
}

void LabelColumnFitter::fit() {
  // The header's own text counts as a label; the rows' hint is -1 for an
  // empty tree. QTreeView hides the hint that QAbstractItemView offers.
  const QAbstractItemView* view = _tree;
  const int labels = std::max(view->sizeHintForColumn(0), _tree->header()->sectionSizeHint(0));
  // A tree not shown yet has no width of its own: its labels get their room
  // until it is shown and resized.
  const int viewportWidth =
      _tree->isVisible() ? _tree->viewport()->width() : std::numeric_limits<int>::max();
  _tree->setColumnWidth(0, fittedWidth(labels, viewportWidth, _valueRoom ? _valueRoom() : 0));
}

void LabelColumnFitter::_onRowOpenedOrClosed() {
  if (_fitsThisTurn >= kImmediateFitsPerTurn) {
    _fitPending = true;
    return;
  }
  if (_fitsThisTurn++ == 0) {
    QTimer::singleShot(0, this, &LabelColumnFitter::_endTurn);
  }
  fit();
}

void LabelColumnFitter::_endTurn() {
  _fitsThisTurn = 0;
  if (_fitPending) {
    _fitPending = false;
    fit();
  }
}

bool LabelColumnFitter::eventFilter(QObject* watched, QEvent* event) {
  // Only the event is read first: the tree is half gone while its viewport
  // is destroyed.
  if (event->type() == QEvent::Resize && watched == _viewport) {
    fit();
  }
  return QObject::eventFilter(watched, event);
}
