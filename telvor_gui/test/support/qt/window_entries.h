#pragma once
// The entries a user can run on a main window, found by walking its widget
// tree as it is now, not from a list: the actions of its menu bar (menus
// and their submenus), of its tool bars and of the tool bars on its pages;
// the buttons of its pages and the tool box's page buttons; the entries of
// menus hung on tool buttons and actions; and the entries of the context
// menus of every widget that builds its own (Qt::CustomContextMenu), asked
// for by a right click on each kind of row or item it holds
// (context_menu_targets.h) and caught when they show.
//
// Left out: separators, entries that are not visible, buttons hidden on
// their page, the buttons a tool bar makes for its actions (the actions
// are the entries), a tool button that only pops its menu up (its menu's
// entries are), and Qt's own tool-bar extension and line-edit buttons.
//
// An entry has an id that names it on any bag and in any process: where it
// is and its texts (entryKey: numbers as "N"); an action found in several
// places is one entry, named by the first. A context-menu entry offered at
// several places is run at the heaviest of them (the row or point of the
// largest message).
//
// GUI thread only; the entries point into the window and are found again
// (a context menu asked for again) when run.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "support/qt/context_menus.h"

class QAbstractButton;
class QAction;

namespace telvor_test {

struct WindowEntry {
  enum class Kind { Action, Button, MenuEntry };
  Kind kind = Kind::Action;
  QString id;                        // place > texts, numbers as N
  QString place;                     // "File menu", "tool bar", "Bag page", "map view menu", ...
  QString text;                      // the user's words: "Load Map...", "Planning > Set start"
  QString objectName;                // of the action or button; empty for a context-menu entry
  QString page;                      // the tool-box page it is on; empty for the window's own
  QPointer<QAction> action;          // Action
  QPointer<QAbstractButton> button;  // Button
  MenuTarget target;                 // MenuEntry: where its menu is asked for
  QStringList menuPath;              // MenuEntry: its texts from the menu down
  bool enabled = true;               // when found (a context-menu entry: at its target)
  bool checkable = false;
  bool checked = false;
};

// Every entry of `window` now, in the order a user meets them: the menu
// bar, the tool bars, each page in the tool box (its buttons and tool bars
// in order, then its context menus), then the window's other widgets (the
// tool box's page buttons, the map view's context menu).
std::vector<WindowEntry> findWindowEntries(QMainWindow& window);

// The entries of the context menus of `widget` alone, as findWindowEntries
// finds them there: what a walk after one of its entries ran needs to look
// at again.
std::vector<WindowEntry> findContextMenuEntries(QMainWindow& window, QWidget& widget);

// The tool-box page that holds `widget` and its title; null when none does.
QWidget* toolBoxPageOf(const QMainWindow& window, const QWidget* widget, QString* title = nullptr);

// Whether the entry is there and enabled now (a context-menu entry: offered
// and enabled in the menu its target opens); `why` says what is not.
bool windowEntryOffered(const WindowEntry& entry, QString* why = nullptr);

// Runs the entry as a user does: triggers the action, clicks the button,
// or clicks the entry in the menu its target opens. False (with `why`)
// when the window no longer offers it or it is disabled.
bool runWindowEntry(const WindowEntry& entry, QString* why = nullptr);

// A fingerprint of what the window offers: its actions, buttons and menu
// widgets, the rows of its lists and trees and the items of its scenes. A
// change says the entries should be found again.
QString windowEntryFingerprint(QMainWindow& window);

}  // namespace telvor_test
