/*
 * Turns a description of bag contents into a bag file on disk and loads that file back.
 * writeModelBag collects one Record per requested message, each with its time and a closure that
 * will build and write the message, then sorts the records by time, writes them in that order and
 * opens the finished file. The closures get the receive time only while writing, so a message's
 * stamp and its bag time come from the same value. The writer has to be gone before the file is
 * loaded.
 */
#include "core/model_test_bags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/quor_laser_scan.h>
#include <ros/serialization.h>
#include <tf2_msgs/TFMessage.h>

#include "support/raw_message.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_test {

namespace {

// A turn about z alone leaves the quaternion's x and y at 0 and needs only the half angle: yaw pi
// gives z = 1 and w about 0, and the length is 1 for every finite yaw.
geometry_msgs::Pose planarPose(const ModelBagPose& p) {
  geometry_msgs::Pose pose;
  pose.position.x = p.x;
  pose.position.y = p.y;
  pose.orientation.z = std::sin(p.yaw / 2);
  pose.orientation.w = std::cos(p.yaw / 2);
  return pose;
}

// The closure hides the message type, so records of different topics fit into one list and can be
// sorted together.
struct Record {
  double time;
  std::function<void(TestBagWriter&, const ros::Time&)> write;
};

}  // namespace

sp<quor::BagMaps> writeModelBag(const std::string& fileName, const ModelBagContent& content) {
  std::vector<Record> records;
  if (content.beginMarker > 0) {
    records.push_back({content.beginMarker, [](TestBagWriter& writer, const ros::Time& t) {
                         const LayoutId text{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1",
                                             "string data\n"};
                         writer.writeAt(t, "/chatter", text, WireWriter().string("begin").data());
                       }});
  }
  if (content.mapTime > 0) {
    records.push_back({content.mapTime, [](TestBagWriter& writer, const ros::Time& t) {
                         // Only the whole seconds go into the body: a map time of 12.5 passes 12,
                         // while the record itself keeps 12.5.
                         writer.writeAt(t, "/map", layoutIdOf<quor_msgs::MapMsg>(),
                                        mapMsgBody(40, 30, t.sec));
                       }});
  }
  for (const ModelBagPose& p : content.trackedPoses) {
    records.push_back({p.time, [p](TestBagWriter& writer, const ros::Time& t) {
                         geometry_msgs::PoseStamped message;
                         message.header.frame_id = "map";
                         message.header.stamp = t;
                         message.pose = planarPose(p);
                         writer.writeAt(t, "/tracked_pose",
                                        layoutIdOf<geometry_msgs::PoseStamped>(),
                                        serializedBody(message));
                       }});
  }
  for (const ModelBagPose& p : content.lowFrequencyPoses) {
    records.push_back({p.time, [p](TestBagWriter& writer, const ros::Time& t) {
                         geometry_msgs::PoseWithCovarianceStamped message;
                         message.header.frame_id = "map";
                         message.header.stamp = t;
                         message.pose.pose = planarPose(p);
                         writer.writeAt(t, "/tracked_pose/low_frequency",
                                        layoutIdOf<geometry_msgs::PoseWithCovarianceStamped>(),
                                        serializedBody(message));
                       }});
  }
  for (const ModelBagPose& p : content.transforms) {
    records.push_back({p.time, [p](TestBagWriter& writer, const ros::Time& t) {
                         writer.writeAt(
                             t, "/tf", layoutIdOf<tf2_msgs::TFMessage>(),
                             tfMessageBody({{"map", "base_link", p.x, p.y, p.yaw}}, t.sec, t.nsec));
                       }});
  }
  for (const ModelBagRecord& r : content.records) {
    records.push_back({r.time, [r](TestBagWriter& writer, const ros::Time& t) {
                         // The body is written as given, so the test must have serialized it in
                         // the form that the layout names.
                         writer.writeAt(t, r.topic, r.layout, r.body);
                       }});
  }
  uint32_t seq = 0;
  for (double time : content.scanTimes) {
    // `seq` has to be captured by value: the closures run after this loop, and by reference all of
    // them would see the final count. The numbers follow the order of scanTimes, not the times:
    // {3.0, 1.0} gives the scan at 3 s number 0.
    records.push_back({time, [seq](TestBagWriter& writer, const ros::Time& t) {
                         writer.writeAt(t, "/horizontal_laser_2d/scan",
                                        layoutIdOf<quor_msgs::QuorLaserScan>(),
                                        quorLaserScanBody(4, seq, t.sec, t.nsec));
                       }});
    ++seq;
  }
  // Stable, so records of equal time keep the order in which they were added above: a map and a
  // scan both at 5.0 s are written map first.
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.time < b.time; });
  {
    // The inner block ends the writer's life before the file is opened for reading below.
    TestBagWriter writer(fileName);
    for (const Record& record : records)
      record.write(writer, ros::Time(record.time));
  }
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create(fileName, &error);
  // This marks the test as failed but does not stop it, so the caller can still receive a null
  // bag.
  EXPECT_TRUE(bag) << error;
  return bag;
}

}  // namespace telvor_test
