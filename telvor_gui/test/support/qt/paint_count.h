#pragma once
// PaintCount: counts the paint events a widget receives from the moment it
// is made, to see that a change repaints the widget by itself.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace telvor_test {

class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace telvor_test
