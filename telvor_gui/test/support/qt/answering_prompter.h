#pragma once
// AnsweringPrompter: answers every question the same way, for benchmarks
// that drive the real window without a script of questions: every box with
// `button`, every open or save dialog with its file name, and every dialog
// through `onDialog` (rejected without one), shown until it has painted
// first when `showDialogs` is set, as a user who looks at it. Installed by
// its user. Header only: it needs the dialogs, which only the window
// benchmarks link.

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>

#include "core/prompter.h"
#include "support/qt/window_bench.h"

namespace telvor_test {

class AnsweringPrompter final : public Prompter {
 public:
  int button = 0;
  QString openName;
  QString saveName;
  bool showDialogs = false;
  // What a dialog is answered with; its value is exec's.
  std::function<int(QDialog&)> onDialog;

  int messageBox(QWidget*, BoxKind, const QString&, const QString&, int, int) override {
    return button;
  }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return openName;
  }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return saveName;
  }
  QColor color(QWidget*, const QColor&, const QString&) override { return {}; }
  bool text(QWidget*, const QString&, const QString&, QString&) override { return false; }
  int exec(QDialog& dialog) override {
    if (showDialogs) {
      PaintWatch watch(&dialog);
      dialog.show();
      while (!watch.painted())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const int result = onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    dialog.hide();
    return result;
  }
};

}  // namespace telvor_test
