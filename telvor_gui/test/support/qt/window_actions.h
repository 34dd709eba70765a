#pragma once
// What a user does on the real main window, for the timing programs: the
// window's actions by object name, the Bag page's "more actions" entries,
// context-menu entries of the pages' trees and lists, and the dialogs they
// open answered through the scripted prompter as a user answers them
// (looked at until painted, then confirmed or closed), by a script of
// answers or by the answers a user gives to whatever is asked. Each returns
// false when the window does not offer what it needs.
//
// Header only: it needs the dialogs, which only the dialogs' benchmarks
// link, with the scripted prompter and the menu and tree-row helpers of the
// tests compiled in.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/main_window.h"
#include "support/bench_process.h"
#include "support/qt/menus.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/tree_rows.h"
#include "support/qt/window_bench.h"

namespace telvor_test {

// A line the view-step driver gathers with the case's row.
inline void benchNote(const QString& text) {
  std::printf("note %s\n", qPrintable(text));
}

// The tool-box page titled `title`; null when there is none.
inline QWidget* toolBoxPage(MainWindow& window, const QString& title) {
  auto* toolBox = window.findChild<QToolBox*>("toolBox");
  for (int i = 0; toolBox != nullptr && i < toolBox->count(); ++i) {
    if (toolBox->itemText(i) == title)
      return toolBox->widget(i);
  }
  return nullptr;
}

// Runs events until `widget` has been painted (a minute at the most).
inline void waitUntilPainted(QWidget& widget) {
  PaintWatch watch(&widget);
  widget.update();
  const BenchClock::time_point start = BenchClock::now();
  while (!watch.painted() && secondsSince(start) < 60.0)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A dialog looked at until painted, then closed as its Close or Cancel does.
inline int lookAndClose(QDialog& dialog) {
  waitUntilPainted(dialog);
  dialog.reject();
  return QDialog::Rejected;
}

// A dialog looked at until painted, then confirmed with its OK button (its
// accept() where it has none).
inline int lookAndConfirm(QDialog& dialog) {
  waitUntilPainted(dialog);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  QAbstractButton* ok = buttons != nullptr ? buttons->button(QDialogButtonBox::Ok) : nullptr;
  if (ok != nullptr)
    ok->click();
  else
    dialog.accept();
  return dialog.result();
}

// The entry of the combo box named `combo` whose text starts with `prefix`
// chosen, then the dialog confirmed.
inline std::function<int(QDialog&)> chooseAndConfirm(const char* combo, const QString& prefix) {
  return [combo, prefix](QDialog& dialog) {
    if (auto* box = dialog.findChild<QComboBox*>(combo)) {
      for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(prefix))
          box->setCurrentIndex(i);
      }
    }
    return lookAndConfirm(dialog);
  };
}

// A file of that name in the working folder, as a save dialog answers.
inline QString workFile(const QString& name) {
  return QDir::current().absoluteFilePath(name);
}

// A dialog looked at until painted, then confirmed with its defaults where
// it offers that (an input dialog, a dialog with an OK button), else closed
// as its Close or Cancel does.
inline int confirmOrClose(QDialog& dialog) {
  waitUntilPainted(dialog);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  QAbstractButton* ok = buttons != nullptr ? buttons->button(QDialogButtonBox::Ok) : nullptr;
  if (ok != nullptr && ok->isEnabled())
    ok->click();
  else if (qobject_cast<QInputDialog*>(&dialog) != nullptr)
    dialog.accept();
  else
    dialog.reject();
  return dialog.result();
}

// The first suffix a file dialog's filter offers ("Bag files (*.bag)":
// "bag"); empty when it offers none.
inline QString filterSuffix(const QString& filter) {
  const int star = filter.indexOf("*.");
  if (star < 0)
    return QString();
  int end = star + 2;
  while (end < filter.size() && filter[end].isLetterOrNumber())
    ++end;
  return filter.mid(star + 2, end - star - 2);
}

// Answers to every question a window's entry may ask, as a user who
// confirms what is offered: a box with its Yes, OK or Save (else its
// default button); a save dialog with a file in the working folder named
// after the dialog's caption; an open dialog with `bag` when it takes bags,
// or with `route` when it takes GeoJSON (nothing otherwise); a colour; a
// text dialog accepted as filled in; a dialog confirmed with its defaults
// or closed (confirmOrClose).
inline ScriptedPrompter::UnqueuedAnswers userAnswers(const QString& bag, const QString& route) {
  ScriptedPrompter::UnqueuedAnswers answers;
  answers.button = [](const ScriptedPrompter::Question& question, int defaultButton) {
    for (const int button :
         {prompter_buttons::kYes, prompter_buttons::kOk, prompter_buttons::kSave})
      if ((question.buttons & button) != 0)
        return button;
    return question.buttons == 0 ? prompter_buttons::kOk : defaultButton;
  };
  answers.fileName = [bag, route](const ScriptedPrompter::Question& question) {
    if (question.kind == ScriptedPrompter::Kind::OpenFile) {
      if (question.text.contains("*.bag"))
        return bag;
      return question.text.contains("*.geojson") ? route : QString();
    }
    QString name = question.title.toLower().simplified();
    for (QChar& c : name)
      if (!c.isLetterOrNumber())
        c = '-';
    const QString suffix = filterSuffix(question.text);
    return workFile(name + (suffix.isEmpty() ? QString() : "." + suffix));
  };
  answers.color = [](const ScriptedPrompter::Question&) { return QColor(Qt::darkGreen); };
  answers.text = [](const ScriptedPrompter::Question&, QString&) { return true; };
  answers.dialog = confirmOrClose;
  return answers;
}

// Repaints the map view, so that a step that ends with an action ends with
// a paint the driver waits for.
inline bool repaintMap(MainWindow& window) {
  mapViewport(window)->update();
  return true;
}

// Triggers the window's action named `objectName`, as its menu entry does.
inline bool triggerWindowAction(MainWindow& window, const char* objectName) {
  auto* action = window.findChild<QAction*>(objectName);
  if (action == nullptr || !action->isEnabled())
    return false;
  action->trigger();
  return repaintMap(window);
}

// Triggers the entry of the Bag page's "more actions" menu with this text.
inline bool triggerMoreAction(MainWindow& window, const QString& entry) {
  QWidget* page = toolBoxPage(window, "Bag");
  auto* more = page != nullptr ? page->findChild<QToolButton*>("moreActionButton") : nullptr;
  QAction* action =
      more != nullptr && more->menu() != nullptr ? findAction(*more->menu(), entry) : nullptr;
  if (action == nullptr)
    return false;
  action->trigger();
  return repaintMap(window);
}

// The row of `tree` at `labels`, shown: its parents expanded and the tree
// scrolled to it, so that a click can reach it.
inline QTreeWidgetItem* shownTreeRow(QTreeWidget& tree, const QStringList& labels) {
  QTreeWidgetItem* row = findTreeRow(tree, labels);
  if (row == nullptr)
    return nullptr;
  for (QTreeWidgetItem* parent = row->parent(); parent != nullptr; parent = parent->parent())
    parent->setExpanded(true);
  tree.scrollToItem(row, QAbstractItemView::PositionAtTop);
  return row;
}

// Triggers the entry `entry` of the context menu `makeMenu` builds for a
// click on `column` of `row`.
inline bool triggerTreeMenuEntry(QTreeWidget& tree, QTreeWidgetItem* row, int column,
                                 const std::function<std::unique_ptr<QMenu>(QPoint)>& makeMenu,
                                 const QString& entry) {
  if (row == nullptr)
    return false;
  const std::unique_ptr<QMenu> menu = makeMenu(treeCellPoint(tree, row, column));
  QAction* action = menu ? findAction(*menu, entry) : nullptr;
  if (action == nullptr)
    return false;
  action->trigger();
  return true;
}

// Notes what the window said and wrote: every question asked (the
// unanswered ones marked), the status bar's message and the files in the
// working folder.
inline void noteWindowOutcome(MainWindow& window, const ScriptedPrompter& prompter) {
  for (const ScriptedPrompter::Question& question : prompter.asked()) {
    QString text = question.text.simplified();
    if (text.size() > 120)
      text = text.left(120) + "...";
    benchNote(QString("%1\"%2\"%3")
                  .arg(question.unanswered ? "unanswered " : "asked ", question.title,
                       text.isEmpty() ? "" : ": " + text));
  }
  const QString status = window.statusBar()->currentMessage().simplified();
  if (!status.isEmpty())
    benchNote("status bar: " + status.left(160));
  const QFileInfoList files = QDir::current().entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& file : files) {
    // The settings and ROS's package cache are the window's own.
    if (file.suffix() != "ini" && !file.fileName().startsWith("rospack_cache"))
      benchNote(QString("wrote %1 (%2 MB)")
                    .arg(file.fileName())
                    .arg(megabytes(uint64_t(file.size())), 0, 'f', 1));
  }
}

}  // namespace telvor_test
