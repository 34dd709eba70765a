/*
 * Builds a bag from frames of raw records, loads it back and finds frames in it by time. Writing
 * and lookup both compute a time as the bag's begin plus a ros::Duration of the given seconds, so
 * the same seconds give the same stamp and can be compared exactly.
 */
#include "pages/navi_test_bag.h"

#include <gtest/gtest.h>

#include <geometry_msgs/PoseStamped.h>

#include "planning_ros/move_to.h"
#include "quor_msgs/robot_model.h"
#include "support/test_bag.h"

namespace telvor_test {

namespace {

void writeTrackedPose(TestBagWriter& writer, const ros::Time& time) {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.header.stamp = time;
  pose.pose.orientation.w = 1.0;
  writer.writeAt(time, "/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(),
                 serializedBody(pose));
}

}  // namespace

sp<quor::BagMaps> writeNaviTestBag(const std::string& fileName,
                                   const std::vector<NaviTestFrame>& frames) {
  {
    // The inner scope ends the writer's life before the bag is opened for reading below.
    TestBagWriter writer(fileName);
    writeTrackedPose(writer, ros::Time(kNaviTestBagBegin, 0));
    for (const NaviTestFrame& frame : frames) {
      const ros::Time time = ros::Time(kNaviTestBagBegin, 0) + ros::Duration(frame.seconds);
      for (const NaviTestRecord& record : frame.records)
        writer.writeAt(time, record.topic, record.layout, record.body);
      writeTrackedPose(writer, time);
    }
  }
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create(fileName, &error);
  // A non-fatal check, so a null bag still reaches the caller, which has to test it.
  EXPECT_TRUE(bag) << error;
  return bag;
}

int lastFrameAt(const quor::BagMaps& bag, double seconds) {
  const ros::Time time = ros::Time(kNaviTestBagBegin, 0) + ros::Duration(seconds);
  int found = -1;
  for (size_t i = 0; i < bag.naviFrames().size(); ++i) {
    // No early exit: a later frame with an equal stamp replaces the earlier index, so the last one
    // wins.
    if (bag.naviFrames().stamps()[i] == time)
      found = int(i);
  }
  return found;
}

NaviTestRecord moveToRecord(const MoveToFields& fields) {
  return {"/planning/move_to", layoutIdOf<planning_ros::MoveTo>(), moveToBody(fields)};
}

NaviTestRecord robotModelRecord(const std::vector<float>& footprint, float width) {
  return {"/robot_model", layoutIdOf<quor_msgs::RobotModel>(), robotModelBody(footprint, width)};
}

}  // namespace telvor_test
