#include "support/qt/application_state_reset.h"

#include <ros/time.h>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QWidget>

namespace telvor_test {

ApplicationStateReset::ApplicationStateReset() : _font(QApplication::font()) {
  testing::UnitTest::GetInstance()->listeners().Append(this);
}

ApplicationStateReset::~ApplicationStateReset() {
  testing::UnitTest::GetInstance()->listeners().Release(this);
}

void ApplicationStateReset::OnTestEnd(const testing::TestInfo&) {
  // What they write as they go lands in the test's folder.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  _closeWindowsLeftOpen();
  while (QApplication::overrideCursor() != nullptr)
    QApplication::restoreOverrideCursor();
  if (QApplication::font() != _font)
    QApplication::setFont(_font);
  QApplication::clipboard()->clear();
  // Simulated time set by a test.
  ros::Time::init();
}

void ApplicationStateReset::_closeWindowsLeftOpen() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible())
      continue;
    // A tool tip belongs to Qt and shows after a pause over a widget.
    if (window->windowType() != Qt::ToolTip) {
      ADD_FAILURE() << "a window left open: " << window->metaObject()->className() << " \""
                    << window->windowTitle().toStdString() << "\"";
    }
    window->hide();
  }
}

}  // namespace telvor_test
