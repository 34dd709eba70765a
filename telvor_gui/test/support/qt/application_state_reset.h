#pragma once
// After each test of a program that starts from the Qt test main, the
// process-wide state of Qt and ROS as the main set it up, so no test sees
// what an earlier one left: objects left to deleteLater are deleted, the
// application font, override cursor and clipboard are the start's again,
// and ROS time is wall time. A window the test left shown fails the test
// (a test closes what it opens) and is hidden.
//
// Listens to gtest for its lifetime, which lies inside the application
// object's: make it after the application and after installTestIsolation,
// so that it runs while the test's folder is still the working folder.

#include <gtest/gtest.h>

#include <QFont>

namespace telvor_test {

class ApplicationStateReset final : public testing::EmptyTestEventListener {
 public:
  ApplicationStateReset();
  ~ApplicationStateReset() override;
  ApplicationStateReset(const ApplicationStateReset&) = delete;
  ApplicationStateReset& operator=(const ApplicationStateReset&) = delete;

  void OnTestEnd(const testing::TestInfo& test) override;

 private:
  void _closeWindowsLeftOpen();

  const QFont _font;
};

}  // namespace telvor_test
