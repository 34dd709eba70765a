// Main of the test programs of the Qt folders (tools, core, graphics,
// dialogs, pages). Each test runs in its own process through the test
// launcher, which has already set QT_QPA_PLATFORM=offscreen, a fresh working
// folder and a closed master port.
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

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "telvor_gui_test",
            ros::init_options::NoSigintHandler | ros::init_options::AnonymousName |
                ros::init_options::NoRosout);
  ros::Time::init();
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
