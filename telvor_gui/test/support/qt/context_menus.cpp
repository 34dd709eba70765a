/*
 * Aims a context-menu event at a place in a widget, catches the menu it opens and lets the caller
 * act on that menu while it shows. `aimAt` turns a target into a receiving widget and a point,
 * expanding and scrolling where needed, and leaves in `Aim::restore` the way back.
 * `withShownContextMenu` installs the catch before sending the event, waits for the callback, then
 * restores the view. Entries are looked up by flattening the menu into leaves and comparing their
 * paths through `entryKey`.
 */
#include "support/qt/context_menus.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace telvor_test {
namespace {

// Catches the first popup menu shown while it lives and runs `whileShown`
// on it from the menu's own event loop, as a user acts on a menu that
// shows.
class ShownMenuCatch : public QObject {
 public:
  // Keeps a reference to `whileShown`, so the function has to outlive this object. The filter sits
  // on the application because the menu may not exist yet when the event is sent.
  explicit ShownMenuCatch(const std::function<void(QMenu&)>& whileShown) : _whileShown(whileShown) {
    qApp->installEventFilter(this);
  }
  ~ShownMenuCatch() override { qApp->removeEventFilter(this); }

  bool caught() const { return _caught; }
  // Whether `whileShown` has run, or cannot run any more (the menu went).
  bool finished() const { return _finished || (_caught && _menu.isNull()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    // Takes the first top-level menu only: a submenu opened later also sends Show, and `_caught`
    // keeps it from running the callback a second time.
    if (event->type() != QEvent::Show || _caught || menu == nullptr || !menu->isWindow())
      return false;
    _caught = true;
    _menu = menu;
    // The Show event arrives before `QMenu::exec` enters its loop, so the work waits for a zero
    // timer. With the menu as its context, the timer is dropped if the menu is deleted first;
    // `finished` then sees the null pointer.
    QTimer::singleShot(0, menu, [this] {
      if (!_menu.isNull())
        _whileShown(*_menu);
      // The callback may have hidden or deleted the menu, so the pointer is tested again. Closing
      // a menu still open lets a blocking `exec` return.
      if (!_menu.isNull() && _menu->isVisible())
        _menu->close();
      _finished = true;
    });
    return false;
  }

 private:
  const std::function<void(QMenu&)>& _whileShown;
  QPointer<QMenu> _menu;
  bool _caught = false;
  bool _finished = false;
};

QPoint scrollPosition(const QAbstractScrollArea& area) {
  return QPoint(area.horizontalScrollBar()->value(), area.verticalScrollBar()->value());
}

void scrollTo(QAbstractScrollArea& area, const QPoint& position) {
  area.horizontalScrollBar()->setValue(position.x());
  area.verticalScrollBar()->setValue(position.y());
}

// Walks from the top through column 0, where child rows hang, and moves to `column` at the end:
// path {2, 0} with column 1 is the second cell of the first child of the third top row. A row or
// column the model does not have gives an invalid index.
QModelIndex rowIndex(const QAbstractItemView& view, const std::vector<int>& path, int column) {
  const QAbstractItemModel* model = view.model();
  if (model == nullptr || path.empty())
    return {};
  QModelIndex index;
  for (const int row : path) {
    if (row < 0 || row >= model->rowCount(index))
      return {};
    index = model->index(row, 0, index);
  }
  if (column < 0 || column >= model->columnCount(index.parent()))
    return {};
  return index.sibling(index.row(), column);
}

// Where a right click goes: the widget that gets it and the point there,
// and how to put back what was changed to reach it (rows expanded, the view
// scrolled).
struct Aim {
  QWidget* receiver = nullptr;
  QPoint at;
  std::function<void()> restore = [] {};
};

// The row shown: its parents expanded and the view scrolled to it.
bool aimAtRow(QAbstractItemView& view, const MenuTarget& target, Aim* aim) {
  const QModelIndex index = rowIndex(view, target.rowPath, target.column);
  if (!index.isValid())
    return false;
  // Read before any row is expanded, since expanding and scrolling both move the view.
  const QPoint scroll = scrollPosition(view);
  std::vector<QPersistentModelIndex> expanded;
  if (auto* tree = qobject_cast<QTreeView*>(&view)) {
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
      if (!tree->isExpanded(parent)) {
        tree->expand(parent);
        // Records just the parents that were collapsed, so rows already open stay open on restore.
        // Persistent indexes follow their rows if the menu entry changes the model.
        expanded.emplace_back(parent);
      }
    }
  }
  aim->restore = [view = QPointer<QAbstractItemView>(&view), expanded, scroll] {
    auto* tree = qobject_cast<QTreeView*>(view.data());
    // Collapses before scrolling back, so the scroll bars have their former range when the old
    // values are set.
    for (const QPersistentModelIndex& parent : expanded) {
      if (tree != nullptr && parent.isValid())
        tree->collapse(parent);
    }
    if (view != nullptr)
      scrollTo(*view, scroll);
  };
  view.scrollTo(index, QAbstractItemView::EnsureVisible);
  const QRect cell = view.visualRect(index);
  aim->receiver = view.viewport();
  // Stays near the cell's left edge but inside it: 8 pixels in for a cell 200 wide, 5 for one 10
  // wide.
  aim->at = QPoint(cell.left() + std::min(8, cell.width() / 2), cell.center().y());
  return !cell.isEmpty() && view.viewport()->rect().contains(aim->at);
}

bool aimBelowRows(QAbstractItemView& view, Aim* aim) {
  const QPoint scroll = scrollPosition(view);
  aim->restore = [view = QPointer<QAbstractItemView>(&view), scroll] {
    if (view != nullptr)
      scrollTo(*view, scroll);
  };
  aim->receiver = view.viewport();
  // Tries a point 4 pixels above the viewport's bottom edge. If a row covers it, the view is
  // scrolled to its end and the same point tried again; false when a row still lies there.
  aim->at = QPoint(8, view.viewport()->height() - 4);
  if (!view.indexAt(aim->at).isValid())
    return true;
  view.scrollToBottom();
  return !view.indexAt(aim->at).isValid();
}

bool aimAtScene(QGraphicsView& view, const QPointF& point, Aim* aim) {
  const QPoint scroll = scrollPosition(view);
  aim->restore = [view = QPointer<QGraphicsView>(&view), scroll] {
    if (view != nullptr)
      scrollTo(*view, scroll);
  };
  view.centerOn(point);
  aim->receiver = view.viewport();
  // Mapped after centring, because near the edge of the scene the view cannot scroll far enough to
  // bring the point to its middle.
  aim->at = view.mapFromScene(point);
  return view.viewport()->rect().contains(aim->at);
}

bool aimAt(const MenuTarget& target, Aim* aim) {
  QWidget* widget = target.widget.data();
  if (widget == nullptr)
    return false;
  auto* view = qobject_cast<QAbstractItemView*>(widget);
  auto* graphics = qobject_cast<QGraphicsView*>(widget);
  switch (target.kind) {
    case MenuTarget::Kind::Row:
      return view != nullptr && aimAtRow(*view, target, aim);
    case MenuTarget::Kind::NoRow:
      return view != nullptr && aimBelowRows(*view, aim);
    case MenuTarget::Kind::Scene:
      return graphics != nullptr && aimAtScene(*graphics, target.scenePoint, aim);
    case MenuTarget::Kind::Widget:
      aim->receiver = widget;
      aim->at = widget->rect().center();
      return true;
  }
  return false;
}

}  // namespace

QString shownText(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  // A '&' is skipped and the character after it copied unseen, so "&Save && Exit" becomes "Save &
  // Exit". A '&' at the very end has nothing to mark and stays.
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    shown += text[i];
  }
  return shown;
}

QString entryKey(const QStringList& path) {
  static const QRegularExpression file(
      QStringLiteral("(/[^\\s/]+)+\\.(bag|json|geojson|png|csv|log|txt)\\b"));
  static const QRegularExpression digits(QStringLiteral("[-+]?[0-9]+(\\.[0-9]+)?"));
  QString key = path.join(QStringLiteral(" > "));
  key.replace(file, QStringLiteral("<file>"));
  // "pose: (5.300, -9.000, 1.571)" becomes "pose: (N, N, N)". Entries that differ only in their
  // numbers therefore share a key.
  key.replace(digits, QStringLiteral("N"));
  return key;
}

std::vector<MenuLeaf> menuLeaves(const QMenu& menu) {
  std::vector<MenuLeaf> leaves;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || !action->isVisible())
      continue;
    const QString text = shownText(action->text());
    if (QMenu* submenu = action->menu()) {
      // Reads the submenu's actions as they stand, without opening it. Each leaf gets the
      // submenu's title in front, and counts as enabled only if the submenu's own action is too.
      for (MenuLeaf& leaf : menuLeaves(*submenu)) {
        leaf.path.prepend(text);
        leaf.enabled = leaf.enabled && action->isEnabled();
        leaves.push_back(leaf);
      }
      continue;
    }
    leaves.push_back({QStringList{text}, action, action->isEnabled(), action->isCheckable()});
  }
  return leaves;
}

QAction* findMenuLeaf(const QMenu& menu, const QStringList& path) {
  const QString key = entryKey(path);
  for (const MenuLeaf& leaf : menuLeaves(menu)) {
    // Where several entries share the key, the first in depth-first order wins.
    if (entryKey(leaf.path) == key)
      return leaf.action.data();
  }
  return nullptr;
}

bool withShownContextMenu(const MenuTarget& target, const std::function<void(QMenu&)>& whileShown) {
  Aim aim;
  if (!aimAt(target, &aim) || aim.receiver == nullptr) {
    // Aiming can fail after rows were expanded or the view scrolled, so this path restores too;
    // before that, `restore` does nothing.
    aim.restore();
    return false;
  }
  ShownMenuCatch menuCatch(whileShown);
  QContextMenuEvent event(QContextMenuEvent::Mouse, aim.at, aim.receiver->mapToGlobal(aim.at));
  QApplication::sendEvent(aim.receiver, &event);
  // A menu shown by exec has been run by now; one shown by popup is run
  // from the event loop here.
  QElapsedTimer waited;
  waited.start();
  // Ends at once when no menu was caught, and gives up on a caught one after 10 seconds.
  while (menuCatch.caught() && !menuCatch.finished() && waited.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  aim.restore();
  return menuCatch.caught();
}

bool clickContextMenuEntry(const MenuTarget& target, const QStringList& path, QString* why) {
  QString reason;
  bool clicked = false;
  const bool shown = withShownContextMenu(target, [&](QMenu& menu) {
    QAction* entry = findMenuLeaf(menu, path);
    if (entry == nullptr) {
      reason = QStringLiteral("the menu holds no such entry");
      return;
    }
    // Checked here because triggering a disabled action does nothing, which would otherwise count
    // as a click.
    if (!entry->isEnabled()) {
      reason = QStringLiteral("disabled");
      return;
    }
    // As a click on an entry: the menu (and any menu it was opened from)
    // goes, then the entry runs, before the menu's exec returns.
    menu.hide();
    entry->trigger();
    clicked = true;
  });
  if (!shown)
    reason = QStringLiteral("no menu showed");
  if (why != nullptr)
    *why = reason;
  return clicked;
}

}  // namespace telvor_test
