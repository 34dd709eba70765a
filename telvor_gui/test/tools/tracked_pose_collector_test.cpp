/*
 * Checks how recorded pose messages become planar poses, and which of two topics wins. The tests
 * serialize small messages into a bag, read the records back and pass them one by one to a
 * collector, which appends to a vector owned by the test. The vector has to be bound with reset()
 * before the first record, and it must outlive the feeding. Afterwards the tests compare the
 * collected poses and the collector's source, which tells the topic they came from.
 */
#include "tools/tracked_pose_collector.h"

#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <gtest/gtest.h>

#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"

namespace {

using telvor_test::layoutIdOf;
using telvor_test::serializedBody;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;

constexpr const char* kTracked = "/tracked_pose";
constexpr const char* kLow = "/tracked_pose/low_frequency";

// A turn about z alone: x and y of the quaternion stay 0, and the half angles keep it at unit
// length. Yaw 0.5 gives z = 0.2474 and w = 0.9689.
geometry_msgs::Pose planarPose(double x, double y, double yaw) {
  geometry_msgs::Pose pose;
  pose.position.x = x;
  pose.position.y = y;
  pose.orientation.z = std::sin(yaw / 2);
  pose.orientation.w = std::cos(yaw / 2);
  return pose;
}

struct PoseRecord {
  const char* topic;
  enum Kind { Stamped, WithCovariance, Short } kind;
  double x;
};

// Serializes one record and sets layout to the type written, so the caller can store both
// together. Only x varies between records; y is 1 and yaw 0.5 throughout.
std::vector<uint8_t> body(const PoseRecord& record, telvor_test::LayoutId& layout) {
  if (record.kind == PoseRecord::WithCovariance) {
    geometry_msgs::PoseWithCovarianceStamped message;
    message.pose.pose = planarPose(record.x, 1.0, 0.5);
    message.pose.covariance[35] = 9;
    layout = layoutIdOf<geometry_msgs::PoseWithCovarianceStamped>();
    return serializedBody(message);
  }
  geometry_msgs::PoseStamped message;
  message.pose = planarPose(record.x, 1.0, 0.5);
  layout = layoutIdOf<geometry_msgs::PoseStamped>();
  std::vector<uint8_t> bytes = serializedBody(message);
  if (record.kind == PoseRecord::Short) {
    // Cuts off the last float64, orientation.w, while the layout still says PoseStamped: the type
    // matches but the body ends too early.
    bytes.resize(bytes.size() - 8);
  }
  return bytes;
}

TEST(TrackedPoseCollector, KeepsTrackedPosesOverLowFrequencyOnes) {
  using R = PoseRecord;
  struct Case {
    const char* why;
    std::vector<PoseRecord> records;
    std::vector<float> xs;
    int32_t source;
  };
  // In the late-arrival case the low-frequency 1 is collected first, the tracked 5 throws it out
  // and switches the source, the low-frequency 3 is then ignored and 6 is appended, leaving {5,
  // 6}. The switch hangs on the topic, not on a usable pose: a tracked record of the wrong type
  // still empties the list.
  const Case cases[] = {
      {"no pose topic", {{"/odom", R::Stamped, 1}}, {}, TrackedPoseCollector::NoSource},
      {"low frequency with covariance",
       {{kLow, R::WithCovariance, 1}, {kLow, R::WithCovariance, 2}},
       {1, 2},
       TrackedPoseCollector::LowFrequencyTopic},
      {"low frequency as plain stamped poses",
       {{kLow, R::Stamped, 1}, {kLow, R::Stamped, 2}},
       {1, 2},
       TrackedPoseCollector::LowFrequencyTopic},
      {"tracked poses arriving late drop the low-frequency ones",
       {{kLow, R::WithCovariance, 1},
        {kTracked, R::Stamped, 5},
        {kLow, R::Stamped, 3},
        {kTracked, R::Stamped, 6}},
       {5, 6},
       TrackedPoseCollector::TrackedPoseTopic},
      {"a tracked pose of another type switches without a pose",
       {{kLow, R::Stamped, 1}, {kTracked, R::WithCovariance, 5}},
       {},
       TrackedPoseCollector::TrackedPoseTopic},
      {"a short record adds nothing",
       {{kTracked, R::Short, 1}, {kTracked, R::Stamped, 2}},
       {2},
       TrackedPoseCollector::TrackedPoseTopic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    {
      // The inner scope destroys the writer before the reader opens the same file.
      TestBagWriter writer("poses.bag");
      for (const PoseRecord& record : c.records) {
        telvor_test::LayoutId layout;
        std::vector<uint8_t> bytes = body(record, layout);
        writer.write(record.topic, layout, bytes);
      }
    }
    // Starts with a stale pose, so that the check after reset() proves the vector is emptied.
    std::vector<kivo::Pose2> poses{{9, 9, 9}};
    TrackedPoseCollector collector;
    collector.reset(&poses);
    EXPECT_TRUE(poses.empty());
    TestBagReader reader("poses.bag");
    for (const rosbag::MessageInstance& record : reader.records()) {
      collector.addMessage(record);
    }
    EXPECT_EQ(collector.source, c.source);
    // Has to stop the test on a mismatch, since the loop indexes both vectors by the size of one.
    ASSERT_EQ(poses.size(), c.xs.size());
    for (size_t i = 0; i < poses.size(); ++i) {
      // Small whole numbers survive the step from double to float exactly; theta comes back
      // through trigonometry and needs a tolerance.
      EXPECT_EQ(poses[i].x, c.xs[i]);
      EXPECT_EQ(poses[i].y, 1.0f);
      EXPECT_NEAR(poses[i].theta, 0.5f, 1e-6);
    }
  }
}

TEST(TrackedPoseCollector, TakesThePoseTheFrameBuilderDecoded) {
  using R = PoseRecord;
  // The second record holds another layout on the pose topic: a decoded
  // pose offered with it is not taken.
  const PoseRecord records[] = {{kTracked, R::Stamped, 1}, {kTracked, R::WithCovariance, 2}};
  {
    TestBagWriter writer("poses.bag");
    for (const PoseRecord& record : records) {
      telvor_test::LayoutId layout;
      std::vector<uint8_t> bytes = body(record, layout);
      writer.write(record.topic, layout, bytes);
    }
  }
  // Differs from the recorded pose (1, 1, 0.5) in x, y and yaw, so the result shows whether the
  // bytes or this object were used.
  geometry_msgs::PoseStamped decoded;
  decoded.pose = planarPose(5.0, 6.0, 0.25);
  std::vector<kivo::Pose2> poses;
  TrackedPoseCollector collector;
  collector.reset(&poses);
  TestBagReader reader("poses.bag");
  for (const rosbag::MessageInstance& record : reader.records()) {
    collector.addMessage(record, &decoded);
  }
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].x, 5.0f);
  EXPECT_EQ(poses[0].y, 6.0f);
  EXPECT_NEAR(poses[0].theta, 0.25f, 1e-6);
}

TEST(TrackedPoseCollector, UnboundCollectorIgnoresMessages) {
  {
    TestBagWriter writer("poses.bag");
    geometry_msgs::PoseStamped message;
    writer.write(kTracked, layoutIdOf<geometry_msgs::PoseStamped>(), serializedBody(message));
  }
  TestBagReader reader("poses.bag");
  TrackedPoseCollector collector;
  // No reset() has been made yet; even a record on the preferred topic must leave the source
  // untouched.
  collector.addMessage(reader.records().at(0));
  EXPECT_EQ(collector.source, TrackedPoseCollector::NoSource);
  collector.reset(nullptr);
  collector.addMessage(reader.records().at(0));
  EXPECT_EQ(collector.source, TrackedPoseCollector::NoSource);
}

}  // namespace
