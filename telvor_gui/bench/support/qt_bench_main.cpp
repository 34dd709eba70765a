// Main of the Google Benchmark programs of the Qt folders that bring no main
// of their own: the same start as the tests' (ROS client without its SIGINT
// handler, ROS time, the application object, C numerics), on the offscreen
// platform unless the caller chose another one.

#include <clocale>

#include <benchmark/benchmark.h>
#include <ros/init.h>
#include <ros/time.h>
#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  ros::init(argc, argv, "telvor_gui_bench",
            ros::init_options::NoSigintHandler | ros::init_options::AnonymousName |
                ros::init_options::NoRosout);
  ros::Time::init();
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
