// Stepping to a frame whose message is as large as the load accepts, as a
// user meets it: the real main window, the case's page in front, "Go to
// next" on that page from an ordinary first frame to the large one, timed
// until the map view has painted it and the window answers again, with the
// window's resident memory before, its peak during the step and its growth
// (view_step_bench.h has the command line).
//
// Each bag holds a 20 m x 20 m map that the view fits, with the messages
// in sight. Cases:
//   lidar-N: the "Lidar" page stepping from a cloud of 1,000 points to one
//     of N points on "/horizontal_laser_2d/points2" (20 bytes a point, the
//     sensor turning through the cloud, so every point has a time of its own
//     and a transform look-up of its own through map -> odom -> base_link ->
//     laser); 26.2M points is a cloud of 500 MiB.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <quor_msgs/map_msg.h>
#include <ros/time.h>
#include <sensor_msgs/PointCloud2.h>
#include <tf2_msgs/TFMessage.h>

#include "support/lidar_clouds.h"
#include "support/qt/view_step_bench.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"

namespace {

using telvor_test::ViewStepCase;

constexpr double kStart = 1700000000.0;

// A 20 m x 20 m map around the origin, so that the view fits it with the
// messages in sight, and transforms for [kStart - 1, kStart + 3]: the
// robot drives along x near the middle of the map.
void writeMapAndTransforms(telvor_test::TestBagWriter& writer) {
  writer.writeAt(ros::Time(kStart - 1.0), "/map", telvor_test::layoutIdOf<quor_msgs::MapMsg>(),
                 telvor_test::mapMsgBody(400, 400, uint32_t(kStart - 1.0)));
  const auto tf = telvor_test::layoutIdOf<tf2_msgs::TFMessage>();
  writer.writeAt(ros::Time(kStart - 1.0), "/tf_static", tf,
                 telvor_test::serializedBody(
                     telvor_test::planarTransform("base_link", "laser", 0.3, 0.0, 0.0)));
  for (int tick = 0; tick <= 40; ++tick) {
    const double t = kStart - 1.0 + 0.1 * tick;
    const ros::Time stamp(t);
    tf2_msgs::TFMessage odom =
        telvor_test::planarTransform("odom", "base_link", 0.5 * (t - kStart), 0.0, 0.0);
    odom.transforms[0].header.stamp = stamp;
    writer.writeAt(stamp, "/tf", tf, telvor_test::serializedBody(odom));
    tf2_msgs::TFMessage map = telvor_test::planarTransform("map", "odom", -1.0, 0.5, 0.1);
    map.transforms[0].header.stamp = stamp;
    writer.writeAt(stamp, "/tf", tf, telvor_test::serializedBody(map));
  }
}

std::vector<uint8_t> cloudBody(uint32_t seq, double stamp, size_t points) {
  std::mt19937 random(seq);
  std::uniform_real_distribution<float> range(0.3f, 8.0f);
  std::uniform_real_distribution<float> intensity(0.0f, 1.0f);
  std::vector<telvor_test::CloudPoint> cloudPoints(points);
  constexpr double kSweepSeconds = 0.1;
  for (size_t j = 0; j < points; ++j) {
    const float angle = float(2.0 * M_PI * double(j) / double(points));
    const float r = range(random);
    cloudPoints[j] = {r * std::cos(angle), r * std::sin(angle), 0.0f,
                      float(kSweepSeconds * double(j) / double(points)), intensity(random)};
  }
  return telvor_test::serializedBody(
      telvor_test::fiveFloatCloud(seq, ros::Time(stamp), "laser", cloudPoints));
}

ViewStepCase lidarCase(const std::string& name, size_t points) {
  ViewStepCase c;
  c.name = "lidar-" + name;
  c.label = "Lidar page, cloud of " + name + " points";
  c.page = "Lidar";
  c.writeBag = [points](const std::string& path) {
    telvor_test::TestBagWriter writer(path);
    writeMapAndTransforms(writer);
    const auto layout = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
    const std::string topic = "/horizontal_laser_2d/points2";
    writer.writeAt(ros::Time(kStart + 0.001), topic, layout, cloudBody(1, kStart, 1000));
    writer.writeAt(ros::Time(kStart + 1.001), topic, layout, cloudBody(2, kStart + 1.0, points));
  };
  c.step = [](MainWindow& window) {
    return telvor_test::clickPageButton(window, "Lidar", "goToNextButton");
  };
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<ViewStepCase> cases = {
      lidarCase("3000", 3000),    lidarCase("131072", 131072),  lidarCase("524288", 524288),
      lidarCase("5.2M", 5242880), lidarCase("26.2M", 26214400),
  };
  return telvor_test::viewStepBenchMain(argc, argv, cases);
}
