#pragma once
// ClosesReaching: counts the close events that reach a window past the
// running work's progress dialog, which holds a close back until the work
// has ended (load_progress_dialog.h).

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace telvor_test {

struct ClosesReaching : QObject {
  explicit ClosesReaching(QWidget* window) { window->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::Close ? 1 : 0;
    return false;
  }
  int count = 0;
};

}  // namespace telvor_test
