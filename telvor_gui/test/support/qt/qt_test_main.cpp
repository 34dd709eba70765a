// Main of the test programs of the Qt folders (tools, core, graphics,
// dialogs, pages). The test launcher has already set
// QT_QPA_PLATFORM=offscreen and a closed master port; each test gets a fresh
// working folder, and after it the application's state is the start's again
// (test_isolation.h, support/qt/application_state_reset.h).
//
// The order follows the program's own start: the ROS client first (without
// its SIGINT handler, which would outlive a test's QApplication), ROS time,
// then the application object, then C numerics, because QApplication sets
// the locale from the environment and number texts must keep the '.'.

#include <clocale>

#include <gtest/gtest.h>
#include <ros/init.h>
#include <ros/time.h>
#include <QApplication>

#include "support/qt/application_state_reset.h"
#include "test_isolation.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "telvor_gui_test",
            ros::init_options::NoSigintHandler | ros::init_options::AnonymousName |
                ros::init_options::NoRosout);
  ros::Time::init();
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  telvor_test::installTestIsolation();
  const telvor_test::ApplicationStateReset applicationStateReset;
  return RUN_ALL_TESTS();
}
