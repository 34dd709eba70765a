// Builds against every heavy dependency at once; running it prints the
// versions it was built with.
#include <ros/ros.h>
#include <rosbag/bag.h>
#include <tf2_ros/buffer.h>
#include <QApplication>
#include <QWidget>
#include <cstdio>

int main() {
  tf2_ros::Buffer buffer;
  rosbag::Bag bag;
  std::printf("Qt %s, rosbag mode %d, tf2 cache %.1f s\n", qVersion(),
              static_cast<int>(bag.getMode()), buffer.getCacheLength().toSec());
  return 0;
}
