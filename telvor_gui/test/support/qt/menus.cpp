/*
 * Small lookups over a menu's direct actions, a tree's cell geometry and the clipboard.
 */
#include "support/qt/menus.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

namespace telvor_test {

QStringList actionTexts(const QMenu& menu) {
  QStringList texts;
  // Texts are raw: a shortcut's '&' stays in, and `findAction` compares against the same form.
  for (const QAction* action : menu.actions()) {
    texts << action->text();
  }
  return texts;
}

QAction* findAction(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) {
      return action;
    }
  }
  return nullptr;
}

QPoint treeCellPoint(const QTreeWidget& tree, QTreeWidgetItem* item, int column) {
  // Four pixels inside the column's left edge, so a column starting at 100 gives 104.
  const int x = tree.header()->sectionViewportPosition(column) + 4;
  return QPoint(x, tree.visualItemRect(item).center().y());
}

QString clipboardText() {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

}  // namespace telvor_test
