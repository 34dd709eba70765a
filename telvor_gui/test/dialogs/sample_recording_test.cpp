// The sample recording read the way the program reads it: the model's robot
// pose and the dashboard's velocity, frame by frame, against the motion the
// recorded poses show; and the laser points, placed by the recorded
// transforms, against the walls of the recorded map.

#include <gtest/gtest.h>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/map_msg.h>
#include <sensor_msgs/PointCloud2.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/data_center.h"
#include "dialogs/dashboard_item.h"
#include "geometry/angle.h"
#include "support/sample_data_program.h"
#include "support/static_map_files.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"
#include "tools/navi_frame.h"
#include "tools/tf_finder.h"

namespace {

constexpr int32_t kVelocityItem = 1;

// The metres per second the dashboard's "Velocity" line shows for a frame.
double shownSpeed(const quor::NaviFrame& frame) {
  for (const DashboardItem& item : dashboardItems()) {
    if (item.id == kVelocityItem) {
      bool ok = false;
      const double speed = item.text(frame).section(' ', 0, 0).toDouble(&ok);
      EXPECT_TRUE(ok) << item.text(frame).toStdString();
      return speed;
    }
  }
  ADD_FAILURE() << "no velocity item";
  return 0.0;
}

// The robot as the program shows it at the frame of each tracked pose.
struct Sighting {
  kivo::Pose2 pose;
  double seconds = 0.0;  // the tracked pose's stamp
  double shownSpeed = 0.0;
};

class SampleRecording : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(telvor_test::runMakeSampleData("sample --seconds 60"), 0)
        << telvor_test::readTextFile("out.txt");
    std::string error;
    maps = quor::BagMaps::create("sample/R1_sample.bag", &error);
    ASSERT_TRUE(maps) << error;
  }

  sp<quor::BagMaps> maps;
};

TEST_F(SampleRecording, RobotHeadsAlongItsTravelAndTheDashboardShowsItsSpeed) {
  DataCenter model;
  model.setBagMaps(maps);
  std::vector<Sighting> sightings;
  boost::shared_ptr<const geometry_msgs::PoseStamped> lastPose;
  for (int i = 0; i < int(maps->naviFrames().size()); ++i) {
    model.setCurrentNaviFrameIndex(i);
    const quor::NaviFrame* frame = model.currentNaviFrame();
    ASSERT_NE(frame, nullptr);
    if (!frame->trackedPose || frame->trackedPose == lastPose)
      continue;
    lastPose = frame->trackedPose;
    ASSERT_TRUE(model.robotPose2);
    sightings.push_back(
        {model.robotPose2.value, frame->trackedPose->header.stamp.toSec(), shownSpeed(*frame)});
  }
  ASSERT_GT(sightings.size(), 1000u);

  // Where three poses in a row lie equally far apart the robot drives
  // steadily (or stands) over that time: the later step gives its speed and,
  // while it drives straight on, its direction.
  int driving = 0;
  int standing = 0;
  double worstSpeed = 0.0;
  double worstSpeedAt = 0.0;
  double worstHeading = 0.0;
  double worstHeadingAt = 0.0;
  for (size_t k = 2; k < sightings.size(); ++k) {
    const Sighting& a = sightings[k - 2];
    const Sighting& b = sightings[k - 1];
    const Sighting& c = sightings[k];
    const double first = std::hypot(b.pose.x - a.pose.x, b.pose.y - a.pose.y);
    const double second = std::hypot(c.pose.x - b.pose.x, c.pose.y - b.pose.y);
    if (std::fabs(first - second) > 2e-5)
      continue;
    const double speed = second / (c.seconds - b.seconds);
    if (std::fabs(c.shownSpeed - speed) > std::fabs(worstSpeed)) {
      worstSpeed = c.shownSpeed - speed;
      worstSpeedAt = c.seconds;
    }
    if (speed < 0.1) {
      ++standing;
      continue;
    }
    if (std::fabs(kivo::angleDifference(b.pose.theta, c.pose.theta)) > 1e-3)
      continue;  // turning
    ++driving;
    const double travel = std::atan2(c.pose.y - b.pose.y, c.pose.x - b.pose.x);
    const double off = kivo::angleDifference(travel, double(c.pose.theta));
    if (std::fabs(off) > std::fabs(worstHeading)) {
      worstHeading = off;
      worstHeadingAt = c.seconds;
    }
  }
  EXPECT_GT(driving, 600);
  EXPECT_GT(standing, 20);
  EXPECT_LT(std::fabs(worstHeading), 0.01)
      << "heading off the travel by " << worstHeading << " rad at " << worstHeadingAt << " s";
  EXPECT_LT(std::fabs(worstSpeed), 0.006)
      << "shown speed off by " << worstSpeed << " m/s at " << worstSpeedAt << " s";
}

TEST_F(SampleRecording, LaserPointsPlacedByTheTransformsLieOnTheMapsWalls) {
  ASSERT_FALSE(maps->naviFrames().empty());
  const quor_msgs::MapMsg* map =
      maps->naviFrames().frame(maps->naviFrames().size() - 1).staticMap.get();
  ASSERT_NE(map, nullptr);
  const auto& grid = map->metadata;
  const auto blockedNear = [&](double x, double y) {
    const int column = int(std::floor((x - grid.origin.position.x) / grid.resolution));
    const int row = int(std::floor((y - grid.origin.position.y) / grid.resolution));
    // Two cells of slack: the robot moves on while the laser turns.
    for (int r = row - 2; r <= row + 2; ++r) {
      for (int c = column - 2; c <= column + 2; ++c) {
        if (r < 0 || c < 0 || r >= grid.height || c >= grid.width ||
            map->data[size_t(r) * size_t(grid.width) + size_t(c)] != 254)
          return true;
      }
    }
    return false;
  };

  const std::vector<LidarFrame>& frames = maps->lidarFrames.frames();
  ASSERT_GT(frames.size(), 800u);
  int placed = 0;
  int onWalls = 0;
  for (size_t i = 0; i < frames.size(); i += 40) {
    const sensor_msgs::PointCloud2ConstPtr loaded = frames[i].cloud.load();
    const sensor_msgs::PointCloud2& cloud = *loaded;
    ASSERT_EQ(cloud.point_step, 5 * sizeof(float));
    for (size_t j = 0; j < size_t(cloud.width); ++j) {
      float values[5];  // x, y, z, time, intensity
      std::memcpy(values, cloud.data.data() + j * cloud.point_step, sizeof values);
      if (values[4] <= 0.0f)
        continue;  // the beam met nothing
      Transform3f transform;
      if (!maps->tfFinder.lookupTransform3f(cloud.header.stamp + ros::Duration(values[3]),
                                            cloud.header.frame_id, "map", transform))
        continue;
      const kivo::Vec3T<float> p = transform.rotation.rotate({values[0], values[1], values[2]});
      ++placed;
      onWalls += blockedNear(p.x + transform.translation.x, p.y + transform.translation.y);
    }
  }
  ASSERT_GT(placed, 5000);
  EXPECT_GT(onWalls, placed * 97 / 100) << onWalls << " of " << placed;
}

}  // namespace
