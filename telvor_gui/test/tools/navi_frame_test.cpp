/*
 * Checks how a single frame behaves as a value, and how its table of per-topic times behaves as an
 * ordered map. The copy and move tests start from one filled frame and follow its shared messages
 * by raw address and use count, so a deep copy or a leftover handle would show up. The topic-time
 * tests fill tables of their own and read them back by lookup and by iteration.
 */
#include "tools/navi_frame.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <gtest/gtest.h>
#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

namespace {

using quor::NaviFrame;

// Fills members of several kinds: times, shared messages, a format, a shared vector and two topic
// times. The local pose handle is gone once this returns, leaving the frame as sole owner, and the
// use counts expected by the copy and move tests rely on that.
NaviFrame filledFrame() {
  NaviFrame frame;
  frame.stamp = ros::Time(12, 500);
  frame.relativeStamp = 11.0;
  frame.staticMap = boost::make_shared<quor_msgs::MapMsg>();
  auto pose = boost::make_shared<geometry_msgs::PoseStamped>();
  pose->pose.position.x = 3.5;
  frame.trackedPose = pose;
  frame.mapInfoFormat = 4;
  frame.v2xRobots = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>(1);
  frame.topicStamps.set("/tracked_pose", ros::Time(12, 500));
  frame.topicStamps.set("/map", ros::Time(2, 0));
  return frame;
}

TEST(NaviFrame, DefaultFrameHoldsNothing) {
  const NaviFrame frame;
  EXPECT_EQ(frame.stamp, ros::Time());
  EXPECT_EQ(frame.relativeStamp, 0.0);
  EXPECT_FALSE(frame.staticMap);
  EXPECT_FALSE(frame.trackedPose);
  EXPECT_FALSE(frame.racksV2);
  EXPECT_FALSE(frame.racksV2Old);
  EXPECT_FALSE(frame.v2xRobots);
  EXPECT_EQ(frame.mapInfoFormat, telvor_gui::kMessageFormatNone);
  EXPECT_EQ(frame.planningStateFormat, telvor_gui::kMessageFormatNone);
  EXPECT_EQ(frame.racksV2Format, telvor_gui::kMessageFormatNone);
  EXPECT_EQ(frame.palletsStamp, ros::Time());
  EXPECT_TRUE(frame.topicStamps.empty());
  // Equal iterators mean that a range-for over an empty table runs zero times.
  EXPECT_EQ(frame.topicStamps.begin(), frame.topicStamps.end());
}

TEST(NaviFrame, CopiesShareTheMessagesAndOutliveTheSource) {
  NaviFrame copy;
  // A raw pointer, so that remembering the address does not add to the use count.
  const geometry_msgs::PoseStamped* pose = nullptr;
  {
    NaviFrame source = filledFrame();
    pose = source.trackedPose.get();
    copy = source;
    EXPECT_EQ(copy.trackedPose.get(), source.trackedPose.get());
    EXPECT_EQ(copy.staticMap.get(), source.staticMap.get());
    EXPECT_EQ(copy.v2xRobots.get(), source.v2xRobots.get());
    // One handle in the source and one in the copy; the count falls to 1 when the source goes out
    // of scope below.
    EXPECT_EQ(source.trackedPose.use_count(), 2);
  }
  ASSERT_EQ(copy.trackedPose.get(), pose);
  EXPECT_EQ(copy.trackedPose.use_count(), 1);
  EXPECT_EQ(copy.trackedPose->pose.position.x, 3.5);
  EXPECT_EQ(copy.stamp, ros::Time(12, 500));
  EXPECT_EQ(copy.mapInfoFormat, 4);
  EXPECT_EQ(copy.topicStamps.size(), 2u);
}

TEST(NaviFrame, MovingLeavesTheSourceEmpty) {
  NaviFrame source = filledFrame();
  const geometry_msgs::PoseStamped* pose = source.trackedPose.get();
  NaviFrame moved(std::move(source));
  EXPECT_EQ(moved.trackedPose.get(), pose);
  // Still 1, as the handle was transferred and not copied.
  EXPECT_EQ(moved.trackedPose.use_count(), 1);
  EXPECT_EQ(moved.topicStamps.size(), 2u);
  EXPECT_FALSE(
      source.trackedPose);  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  EXPECT_FALSE(source.staticMap);
  EXPECT_FALSE(source.v2xRobots);
  // Moving plain time values would leave them in place, so the table has to be emptied explicitly
  // for this to hold.
  EXPECT_TRUE(source.topicStamps.empty());

  NaviFrame assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.trackedPose.get(), pose);
  EXPECT_FALSE(moved.trackedPose);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(moved.topicStamps.empty());
}

// Times are set out of name order, so the sorted listing cannot come from insertion order. Five
// calls succeed but four entries remain, because the second "/map" overwrites 1 s with 5 s.
TEST(NaviTopicStamps, ListsTopicsInByteOrderOfTheirNames) {
  quor::NaviTopicStamps stamps;
  EXPECT_TRUE(stamps.set("/tracked_pose", ros::Time(3, 0)));
  EXPECT_TRUE(stamps.set("/map", ros::Time(1, 0)));
  EXPECT_TRUE(stamps.set("/map/info", ros::Time(2, 0)));
  EXPECT_TRUE(stamps.set("/adjusted_pose", ros::Time(4, 0)));
  EXPECT_TRUE(stamps.set("/map", ros::Time(5, 0)));  // replaces
  EXPECT_FALSE(stamps.set("/tf", ros::Time(6, 0)));
  // Names must match in full: a trailing slash is enough for a refusal, which leaves the table
  // unchanged.
  EXPECT_FALSE(stamps.set("/map/", ros::Time(6, 0)));

  std::vector<std::pair<std::string, ros::Time>> listed;
  for (const auto& entry : stamps) {
    listed.emplace_back(entry.first, entry.second);
  }
  const std::vector<std::pair<std::string, ros::Time>> expected = {
      {"/adjusted_pose", ros::Time(4, 0)},
      {"/map", ros::Time(5, 0)},
      {"/map/info", ros::Time(2, 0)},
      {"/tracked_pose", ros::Time(3, 0)}};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(stamps.size(), 4u);
  EXPECT_EQ(stamps.count("/map/info"), 1u);
  EXPECT_EQ(stamps.count("/odom"), 0u);
  EXPECT_EQ(stamps.get("/tracked_pose"), ros::Time(3, 0));
  EXPECT_FALSE(stamps.get("/tf").has_value());
  EXPECT_EQ(stamps.begin()->first, "/adjusted_pose");
  ASSERT_NE(stamps.find("/map/info"), stamps.end());
  EXPECT_EQ(stamps.find("/map/info")->second, ros::Time(2, 0));
  // Advancing from a found entry goes to the next topic that has a time.
  EXPECT_EQ((++stamps.find("/map/info"))->first, "/tracked_pose");
  EXPECT_EQ(stamps.find("/odom"), stamps.end());
  EXPECT_EQ(stamps.find("/tf"), stamps.end());
  EXPECT_EQ(stamps.at("/map"), ros::Time(5, 0));
  // For a topic without a time, at() throws, while find() gives end() and count() gives 0.
  EXPECT_THROW(stamps.at("/odom"), std::out_of_range);
}

TEST(NaviTopicStamps, EveryTableTopicHasASlot) {
  quor::NaviTopicStamps stamps;
  for (int row = 0; row < quor::kNaviTopicCount; ++row) {
    const std::string& topic = quor::naviTopicName(quor::NaviTopic(row));
    SCOPED_TRACE(topic);
    EXPECT_EQ(quor::naviTopicRow(topic), row);
    // Row 0 gets second 1, so no topic is given the zero time that a default ros::Time holds.
    EXPECT_TRUE(stamps.set(topic, ros::Time(uint32_t(row + 1), 0)));
  }
  EXPECT_EQ(stamps.size(), size_t(quor::kNaviTopicCount));
  std::string previous;
  for (const auto& entry : stamps) {
    // The comparison is strict, so a name listed twice fails just as a misplaced one does.
    EXPECT_LT(previous, entry.first);
    previous = entry.first;
  }
}

}  // namespace
