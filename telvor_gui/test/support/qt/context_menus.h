#pragma once
// A widget's context menu asked for as a user asks for it, for the timing
// programs and the tests that find the window's entries: a right click (a
// context-menu event from the mouse) on a row of a tree or list, on an item
// of a graphics view or on the widget, and the menu caught when it shows,
// whatever shows it (QMenu::exec or popup). While it shows, its entries are
// read, or one of them is run as a click on it runs it (the menu hidden,
// then the entry triggered, inside the menu's own event loop).
//
// Entries are named by their texts from the menu down ("Planning", "Set
// start"), without the '&' of their shortcuts. Menus that count what they
// act on ("Mark all 12 points as fog") or name it by its place ("pose:
// (5.300, -9.000, 1.571)") are matched across bags and frames by entryKey,
// which writes every number as "N".
//
// GUI thread only.

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace telvor_test {

// Where a right click asks for a menu.
struct MenuTarget {
  enum class Kind {
    Row,     // a row of a tree or list, at `column`
    NoRow,   // the empty part of a tree or list, below its rows
    Scene,   // a point of a graphics view's scene
    Widget,  // the middle of the widget
  };
  QPointer<QWidget> widget;  // whose policy is Qt::CustomContextMenu
  Kind kind = Kind::Widget;
  std::vector<int> rowPath;  // Row: the row's index under each parent from the top
  int column = 0;            // Row
  QPointF scenePoint;        // Scene, in scene units
  QString label;             // what was clicked, in words, for notes
  double weight = 0;         // how much the row or point holds (texts, rows, items)
};

// One entry of a menu, a submenu's entries by its title first.
struct MenuLeaf {
  QStringList path;  // texts from the menu down, without '&'
  QPointer<QAction> action;
  bool enabled = true;
  bool checkable = false;
};

// The text a user reads: the '&' of a shortcut removed ("&&" stays '&').
QString shownText(const QString& text);
// The same entry on any bag: every number (its sign and decimals with it)
// written as "N", and every absolute path of a file (".bag", ".json", ...)
// as "<file>".
QString entryKey(const QStringList& path);

// The visible entries of `menu` (separators left out), depth first.
std::vector<MenuLeaf> menuLeaves(const QMenu& menu);
// The visible entry of `menu` whose path has the key of `path`; null when
// there is none.
QAction* findMenuLeaf(const QMenu& menu, const QStringList& path);

// Sends a right click's context-menu event to `target` (scrolling the row
// or the point into view first, its parents expanded) and, while the menu
// that opens shows, runs `whileShown` on it; the menu is closed afterwards
// if still open. False when the target is gone or no menu showed.
bool withShownContextMenu(const MenuTarget& target, const std::function<void(QMenu&)>& whileShown);

// Runs the entry at `path` of the menu `target` opens as a click on it
// does. False when no menu showed, or it holds no such entry or the entry
// is disabled (`why` then says which).
bool clickContextMenuEntry(const MenuTarget& target, const QStringList& path,
                           QString* why = nullptr);

}  // namespace telvor_test
