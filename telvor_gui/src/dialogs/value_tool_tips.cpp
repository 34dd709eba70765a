#include "dialogs/value_tool_tips.h"

#include <QHelpEvent>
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
  if (text.isEmpty()) {
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(help->globalPos(), text, _viewport, _tree->visualRect(index));
  return true;
}
