#pragma once
// Mouse events sent straight to a widget (for a view, its viewport), as the
// platform would deliver them, without moving the real cursor, and clicks
// that go through the window instead. Positions are in the widget's pixels.
// Header only.

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace telvor_test {

// `button` is the one that changed; `buttons` those held after the event.
inline void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A drag with the left button from `from` through `through` to `to`, where
// the button is let go.
inline void dragWithLeftButton(QWidget* target, QPoint from, QPoint through, QPoint to) {
  sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  sendMouse(target, QEvent::MouseMove, through, Qt::NoButton, Qt::LeftButton);
  sendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  sendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A left click in the middle of `widget`, delivered to its window as the
// platform delivers one: through the application's modality checks, so it
// is lost when a modal dialog blocks that window.
inline void clickThroughWindow(QWidget* widget) {
  QWidget* window = widget->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    widget->mapTo(window, widget->rect().center()));
}

}  // namespace telvor_test
