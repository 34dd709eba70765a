#pragma once
// Reading context menus and tree cells in tests as the user meets them:
// the entry texts of a menu, an entry by its text, the viewport point of a
// tree cell to build a menu for, and the clipboard a copy entry fills.

#include <QPoint>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace telvor_test {

// The texts of the menu's entries, in order (a submenu by its title).
QStringList actionTexts(const QMenu& menu);
// The first entry with exactly this text; null when there is none.
QAction* findAction(const QMenu& menu, const QString& text);
// A point inside the cell of `item` in `column`, in the tree's viewport
// coordinates (the tree must be laid out, e.g. shown offscreen).
QPoint treeCellPoint(const QTreeWidget& tree, QTreeWidgetItem* item, int column);
// The system clipboard's text (clipboard mode).
QString clipboardText();

}  // namespace telvor_test
