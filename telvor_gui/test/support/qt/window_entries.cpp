/*
 * Lists what a user can set off in a main window (actions, buttons and context-menu entries) as
 * WindowEntry records, and later checks or runs one of them. A single walk goes through the menu
 * bar, the tool bars, the tool-box pages and the rest of the window, then opens the context menus
 * of the widgets it noted on the way. The passes share the set of actions already listed, so the
 * first place that reaches an action names it, and the set of ids, which keeps ids distinct.
 * Offering and running go by the live action, button or menu, not by the state recorded during the
 * walk.
 */
#include "support/qt/window_entries.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

#include "support/qt/context_menu_targets.h"

namespace telvor_test {
namespace {

// Buttons Qt makes for itself: a tool bar's or menu bar's extension arrow,
// a line edit's clear button, a tab bar's scroll arrows.
bool isQtsOwnButton(const QAbstractButton& button) {
  const QString name = button.objectName();
  const QString kind = QString::fromLatin1(button.metaObject()->className());
  // Page headings of a tool box are clicked by users, so they are let through before the name
  // tests below could drop them.
  if (kind == "QToolBoxButton")
    return false;
  return kind == "QToolBarExtension" || kind == "QLineEditIconButton" || name.startsWith("qt_") ||
         name == "ScrollLeftButton" || name == "ScrollRightButton";
}

// What a button says: its text, else its tool tip, else its object name.
QString buttonText(const QAbstractButton& button) {
  const QString text = shownText(button.text()).trimmed();
  // A bare "..." tells a reader nothing, so it counts as no text and the tool tip is tried next.
  if (!text.isEmpty() && text != "...")
    return text;
  if (!button.toolTip().isEmpty())
    return button.toolTip();
  return button.objectName();
}

QString menuWidgetName(const QWidget& widget) {
  return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                       : widget.objectName();
}

// One walk over one window. The collections only grow, so each search takes a fresh instance, and
// the window must outlive it.
class EntryWalk {
 public:
  explicit EntryWalk(QMainWindow& window) : _window(window) {}

  std::vector<WindowEntry> run() {
    if (QMenuBar* bar = _window.menuBar()) {
      for (QAction* action : bar->actions())
        _action(action, QString(), QString());
    }
    // Only the window's direct tool bars are taken here; those inside a page are met by _widgets,
    // which knows the page's title.
    for (QToolBar* bar : _window.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
      _toolBar(*bar, QStringLiteral("tool bar"), QString());
    if (auto* toolBox = _window.findChild<QToolBox*>()) {
      for (int i = 0; i < toolBox->count(); ++i) {
        QWidget* page = toolBox->widget(i);
        const QString title = toolBox->itemText(i);
        // Visibility is judged relative to the page itself, so the widgets of pages that are not
        // in front are listed too.
        _widgets(*page, page, title + " page", title);
      }
    }
    _widgets(_window, &_window, QString(), QString());
    // Context menus wait until the widget passes are over, so nothing a menu does on opening can
    // disturb a child list still being walked.
    for (const auto& [widget, place, page] : _menuWidgets)
      _contextMenu(*widget, place, page);
    return _entries;
  }

  // Builds place and page the way run() does, so an entry found here gets the same id as in a full
  // walk and the two can be matched.
  std::vector<WindowEntry> runFor(QWidget& widget) {
    QString title;
    const bool onPage = toolBoxPageOf(_window, &widget, &title) != nullptr;
    const QString page = onPage ? title : QString();
    _contextMenu(widget, _placeOf(widget, onPage ? title + " page" : QString()) + " menu", page);
    return _entries;
  }

 private:
  struct MenuWidget {
    QWidget* widget;
    QString place;
    QString page;
  };

  // `place` names the container; a menu names itself ("File menu").
  void _action(QAction* action, const QString& place, const QString& page) {
    if (action->isSeparator() || !action->isVisible())
      return;
    const QString text = shownText(action->text());
    if (QMenu* menu = action->menu()) {
      // With no place given, a "File" menu becomes "File menu"; an "Export" submenu inside it then
      // becomes "File menu > Export". The submenu's own action is not listed, only what it leads
      // to.
      const QString menuPlace = place.isEmpty() ? text + " menu" : place + " > " + text;
      for (QAction* entry : menu->actions())
        _action(entry, menuPlace, page);
      return;
    }
    // An action may sit in a menu and on a tool bar at once; it is listed once, where the walk met
    // it first.
    if (_actions.contains(action))
      return;
    _actions.insert(action);
    WindowEntry entry;
    entry.kind = WindowEntry::Kind::Action;
    entry.place = place;
    entry.text = text;
    entry.objectName = action->objectName();
    entry.page = page;
    entry.action = action;
    // Disabled actions are listed as well, with their state at this moment; windowEntryOffered
    // asks the action again later.
    entry.enabled = action->isEnabled();
    entry.checkable = action->isCheckable();
    entry.checked = action->isChecked();
    _add(entry);
  }

  void _toolBar(QToolBar& bar, const QString& place, const QString& page) {
    for (QAction* action : bar.actions()) {
      // An action with a menu: the menu's entries, and the action itself
      // unless its button only pops the menu up.
      if (QMenu* menu = action->menu()) {
        const QString menuPlace = place + ", " + shownText(action->text()) + " menu";
        for (QAction* entry : menu->actions())
          _action(entry, menuPlace, page);
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
        if (button == nullptr || button->popupMode() == QToolButton::InstantPopup)
          continue;
      }
      _actionItself(action, place, page);
    }
  }

  // An action with a menu taken as one entry (its button's click).
  void _actionItself(QAction* action, const QString& place, const QString& page) {
    if (action->menu() == nullptr) {
      _action(action, place, page);
      return;
    }
    // These tests repeat those of _action, which cannot be used here because it would descend into
    // the menu instead of listing the action.
    if (action->isSeparator() || !action->isVisible() || _actions.contains(action))
      return;
    _actions.insert(action);
    WindowEntry entry;
    entry.kind = WindowEntry::Kind::Action;
    entry.place = place;
    entry.text = shownText(action->text());
    entry.objectName = action->objectName();
    entry.page = page;
    entry.action = action;
    entry.enabled = action->isEnabled();
    _add(entry);
  }

  void _button(QAbstractButton& button, const QString& place, const QString& page) {
    auto* tool = qobject_cast<QToolButton*>(&button);
    // A button with a default action stands for that action, so it goes through the action set and
    // is not listed again if a menu already offered it.
    if (tool != nullptr && tool->defaultAction() != nullptr) {
      _actionItself(tool->defaultAction(), place, page);
      return;
    }
    const QString text = buttonText(button);
    if (tool != nullptr && tool->menu() != nullptr) {
      for (QAction* entry : tool->menu()->actions())
        _action(entry, place + ", " + text + " menu", page);
      // Clicking an InstantPopup button merely opens the menu whose entries were just listed; in
      // the other modes the button is an entry of its own.
      if (tool->popupMode() == QToolButton::InstantPopup)
        return;
    }
    WindowEntry entry;
    entry.kind = WindowEntry::Kind::Button;
    entry.place = place;
    // Buttons outside the pages arrive without a place and are named after their parent; the page
    // headings, children of the tool box, get "tool box".
    if (place.isEmpty() && button.parentWidget() != nullptr)
      entry.place = qobject_cast<QToolBox*>(button.parentWidget()) != nullptr
                        ? QStringLiteral("tool box")
                        : menuWidgetName(*button.parentWidget());
    entry.text = text;
    entry.objectName = button.objectName();
    entry.page = page;
    entry.button = &button;
    entry.enabled = button.isEnabled();
    entry.checkable = button.isCheckable();
    entry.checked = button.isChecked();
    _add(entry);
  }

  // The widgets under `root` that belong to no other page (the window's
  // own are walked last, without the pages).
  void _widgets(QWidget& root, QWidget* visibleTo, const QString& place, const QString& page) {
    for (QWidget* widget : root.findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(visibleTo))
        continue;
      // An empty page marks the pass over the whole window, whose children include the pages'
      // widgets already walked under their titles.
      if (page.isEmpty() && toolBoxPageOf(_window, widget) != nullptr)
        continue;
      if (auto* bar = qobject_cast<QToolBar*>(widget)) {
        if (!page.isEmpty())
          _toolBar(*bar, place, page);
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // Buttons sitting directly on a tool bar are left to _toolBar, which works from the bar's
        // actions; listing them here would double them.
        if (!isQtsOwnButton(*button) && qobject_cast<QToolBar*>(button->parentWidget()) == nullptr)
          _button(*button, place, page);
      } else if (qobject_cast<QMenu*>(widget) == nullptr &&
                 qobject_cast<QMenuBar*>(widget) == nullptr) {
        // Actions a widget holds outside menus and tool bars answer their
        // shortcuts.
        for (QAction* action : widget->actions())
          _action(action, _placeOf(*widget, place) + " shortcut", page);
      }
      // Checked apart from the chain above, since a widget of whatever kind may also open a menu.
      if (widget->contextMenuPolicy() == Qt::CustomContextMenu)
        _menuWidgets.push_back({widget, _placeOf(*widget, place) + " menu", page});
    }
  }

  QString _placeOf(const QWidget& widget, const QString& place) const {
    return place.isEmpty() ? menuWidgetName(widget) : place + ", " + menuWidgetName(widget);
  }

  // The entries of every menu the widget opens, at the heaviest place that
  // offers each (an enabled one first).
  void _contextMenu(QWidget& widget, const QString& place, const QString& page) {
    for (const MenuTarget& target : contextMenuTargets(widget)) {
      std::vector<MenuLeaf> leaves;
      withShownContextMenu(target, [&leaves](QMenu& menu) { leaves = menuLeaves(menu); });
      for (const MenuLeaf& leaf : leaves) {
        WindowEntry entry;
        entry.kind = WindowEntry::Kind::MenuEntry;
        entry.place = place;
        entry.text = leaf.path.join(" > ");
        entry.page = page;
        entry.target = target;
        entry.menuPath = leaf.path;
        entry.enabled = leaf.enabled;
        entry.checkable = leaf.checkable;
        // The id rests on entryKey, not on the shown text, so leaves with the same key at
        // different targets of this place merge into one entry.
        entry.id = place + " > " + entryKey(leaf.path);
        const auto known = _menuEntries.find(entry.id);
        if (known == _menuEntries.end()) {
          _menuEntries.insert(entry.id, _entries.size());
          _ids.insert(entry.id);
          _entries.push_back(entry);
          continue;
        }
        WindowEntry& kept = _entries[*known];
        // Pairs compare enabled first, then weight: an enabled leaf at weight 10 replaces a
        // disabled one at weight 900, and on a tie the first found stays. Target, path and text
        // change together, because the path must fit the menu opened at that target.
        if (std::make_pair(entry.enabled, target.weight) >
            std::make_pair(kept.enabled, kept.target.weight)) {
          kept.target = target;
          kept.enabled = entry.enabled;
          kept.menuPath = leaf.path;
          kept.text = entry.text;
        }
      }
    }
  }

  void _add(WindowEntry entry) {
    const QString id = entry.place + " > " + entryKey({entry.text});
    entry.id = id;
    // Entries sharing a place and key are numbered in walk order: "p > k", then "p > k #2", then
    // "p > k #3". A change in the order of the passes would therefore move ids between such
    // entries.
    for (int copy = 2; _ids.contains(entry.id); ++copy)
      entry.id = QString("%1 #%2").arg(id).arg(copy);
    _ids.insert(entry.id);
    _entries.push_back(entry);
  }

  QMainWindow& _window;
  QSet<const QAction*> _actions;
  QSet<QString> _ids;
  // Maps an id to an index in _entries, not to a pointer, because the vector moves its elements as
  // it grows.
  QHash<QString, size_t> _menuEntries;
  std::vector<MenuWidget> _menuWidgets;
  std::vector<WindowEntry> _entries;
};

}  // namespace

std::vector<WindowEntry> findWindowEntries(QMainWindow& window) {
  return EntryWalk(window).run();
}

std::vector<WindowEntry> findContextMenuEntries(QMainWindow& window, QWidget& widget) {
  return EntryWalk(window).runFor(widget);
}

// The page itself counts as being on the page. `title` may be null, and is left untouched when no
// page holds the widget.
QWidget* toolBoxPageOf(const QMainWindow& window, const QWidget* widget, QString* title) {
  auto* toolBox = window.findChild<QToolBox*>();
  for (int i = 0; toolBox != nullptr && i < toolBox->count(); ++i) {
    QWidget* page = toolBox->widget(i);
    if (page == widget || page->isAncestorOf(widget)) {
      if (title != nullptr)
        *title = toolBox->itemText(i);
      return page;
    }
  }
  return nullptr;
}

// Judges the entry as the window stands now. `why`, when given, is always written, and is empty if
// the entry is offered.
bool windowEntryOffered(const WindowEntry& entry, QString* why) {
  QString reason;
  switch (entry.kind) {
    case WindowEntry::Kind::Action:
      reason = entry.action.isNull() ? "gone" : !entry.action->isEnabled() ? "disabled" : "";
      break;
    case WindowEntry::Kind::Button:
      reason = entry.button.isNull() ? "gone" : !entry.button->isEnabled() ? "disabled" : "";
      break;
    case WindowEntry::Kind::MenuEntry: {
      bool offered = false;
      bool enabled = false;
      // The menu is opened anew at the recorded target and searched by key, the same identity the
      // walk used.
      const bool shown = withShownContextMenu(entry.target, [&](QMenu& menu) {
        const QString key = entryKey(entry.menuPath);
        for (const MenuLeaf& leaf : menuLeaves(menu)) {
          if (entryKey(leaf.path) == key) {
            offered = true;
            enabled = leaf.enabled;
          }
        }
      });
      // The order matters: without a menu, `offered` and `enabled` are still false, so the missing
      // menu has to be reported first.
      reason = !shown     ? "no menu showed at " + entry.target.label
               : !offered ? "not in the menu at " + entry.target.label
               : !enabled ? "disabled"
                          : "";
      break;
    }
  }
  if (why != nullptr)
    *why = reason;
  return reason.isEmpty();
}

bool runWindowEntry(const WindowEntry& entry, QString* why) {
  // Menu entries skip windowEntryOffered, which would open the menu once more just to look.
  if (entry.kind == WindowEntry::Kind::MenuEntry)
    return clickContextMenuEntry(entry.target, entry.menuPath, why);
  if (!windowEntryOffered(entry, why))
    return false;
  if (entry.kind == WindowEntry::Kind::Action)
    entry.action->trigger();
  else
    entry.button->click();
  return true;
}

// A cheap text to compare before and after a step: 40 actions, 25 buttons, one view of 3 rows and
// one menu of 7 actions give "40 25 3 7". It holds counts alone, so a renamed or newly disabled
// entry leaves it unchanged.
QString windowEntryFingerprint(QMainWindow& window) {
  QStringList parts;
  parts << QString::number(window.findChildren<QAction*>().size())
        << QString::number(window.findChildren<QAbstractButton*>().size());
  for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
    // rowCount() without a parent counts top-level rows, so rows added deeper in a tree do not
    // show here.
    if (view->contextMenuPolicy() == Qt::CustomContextMenu && view->model() != nullptr)
      parts << QString::number(view->model()->rowCount());
  }
  for (QMenu* menu : window.findChildren<QMenu*>())
    parts << QString::number(menu->actions().size());
  return parts.join(' ');
}

}  // namespace telvor_test
