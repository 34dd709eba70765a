#include "dialogs/value_tool_tips.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>

ValueToolTips::ValueToolTips(QTreeWidget* tree)
    : QObject(tree), _tree(tree), _viewport(tree->viewport()) {
  _viewport->installEventFilter(this);
}

bool ValueToolTips::eventFilter(QObject* watched, QEvent* event) {
  // The event's type is read first: the tree is half gone while its
  // viewport is destroyed.
  if (event->type() != QEvent::ToolTip || watched != _viewport) {
    return false;
  }
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = _tree->indexAt(help->pos());
  if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) {
    return false;
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect cell = _tree->visualRect(index);
  // A label is read beside its value; its tip only stands in for what its
  // column cuts off.
  if (text.isEmpty() || (index.column() == 0 && !isCutShort(text, index, cell.width()))) {
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(help->globalPos(), text, _viewport, cell);
  return true;
}

bool ValueToolTips::isCutShort(const QString& text, const QModelIndex& index, int width) const {
  const QVariant font = index.data(Qt::FontRole);
  const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : _tree->font());
  // The item view leaves a margin on either side of a cell's text.
  const int margins =
      2 * (_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, _tree) + 1);
  return metrics.horizontalAdvance(text) + margins > width;
}
