#include "support/qt/application_state_reset.h"

#include <ros/time.h>
#include <QApplication>
#include <QClipboard>
#include <QEvent>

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
  while (QApplication::overrideCursor() != nullptr)
    QApplication::restoreOverrideCursor();
  if (QApplication::font() != _font)
    QApplication::setFont(_font);
  QApplication::clipboard()->clear();
  // Simulated time set by a test.
  ros::Time::init();
}

}  // namespace telvor_test
