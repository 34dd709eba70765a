/*
 * Checks which nearby robots the tracker reports as payloads arrive and time passes. A test passes
 * update() the current time and either a payload or null, the latter just letting time advance,
 * and gets back a shared snapshot of the robots present. Comparing snapshot pointers tells whether
 * anything changed: the same pointer means no change, and null means no robots. The tracker
 * carries its state from call to call, so the order and the times of the calls in a test matter.
 */
#include "tools/v2x_nearby_robot_tracker.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <quor_msgs/uint8_array.h>

#include "navi_test_bags.h"

namespace {

using quor::V2xNearbyRobotTracker;

quor_msgs::UInt8Array payload(const std::string& uid, bool active = true, bool withPoints = true) {
  quor_msgs::UInt8Array message;
  message.data = telvor_test::robotTrendBytes(uid, active, withPoints);
  return message;
}

// Splits a nanosecond count into the seconds and nanoseconds of a stamp, so the limits below can
// be written as plain integer sums.
ros::Time fromNs(uint64_t ns) {
  ros::Time t;
  t.fromNSec(ns);
  return t;
}

// A null snapshot gives an empty list; order is kept as the snapshot has it, so comparisons also
// check the sorting.
std::vector<std::string> uidsOf(const quor::V2xNearbyRobotSnapshot& snapshot) {
  std::vector<std::string> uids;
  if (snapshot) {
    for (const quor::V2xNearbyRobotRecord& record : *snapshot) {
      uids.push_back(record.trend->uid);
    }
  }
  return uids;
}

TEST(V2xNearbyRobotTracker, RobotsStayExactlyTenSecondsAfterTheirLastPayload) {
  constexpr uint64_t kTen = 10ull * 1000 * 1000 * 1000;
  struct Case {
    const char* why;
    uint64_t heardNs;
  };
  // The last case is chosen so that heardNs + kTen + 1 is exactly UINT32_MAX seconds, still a
  // valid stamp. The cases near zero catch a limit computed as now minus ten seconds, which would
  // wrap below zero in unsigned arithmetic.
  const Case cases[] = {
      {"ordinary time", 1700000000ull * 1000 * 1000 * 1000 + 123},
      {"simulated time near zero", 0},
      {"just after zero", 1},
      {"near the largest time", uint64_t(UINT32_MAX) * 1000 * 1000 * 1000 - kTen - 1},
  };
  const quor_msgs::UInt8Array robot = payload("r1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    V2xNearbyRobotTracker tracker;
    const quor::V2xNearbyRobotSnapshot heard = tracker.update(fromNs(c.heardNs), &robot);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->front().stamp, fromNs(c.heardNs));
    // The same pointer, not just equal contents: passing time alone makes no new snapshot. At
    // exactly ten seconds the robot is still in; one nanosecond later it is gone.
    EXPECT_EQ(tracker.update(fromNs(c.heardNs + kTen / 2), nullptr).get(), heard.get());
    EXPECT_EQ(tracker.update(fromNs(c.heardNs + kTen), nullptr).get(), heard.get());
    EXPECT_FALSE(tracker.update(fromNs(c.heardNs + kTen + 1), nullptr));
  }

  // Times below ten seconds expire nothing heard at zero.
  V2xNearbyRobotTracker tracker;
  tracker.update(fromNs(0), &robot);
  EXPECT_TRUE(tracker.update(fromNs(kTen - 1), nullptr));
  // The largest time: a robot heard then stays.
  const ros::Time last(UINT32_MAX, 999999999);
  // Ten seconds after this stamp cannot be held in a ros::Time, so expiry must not depend on
  // forming that sum as a stamp.
  EXPECT_EQ(uidsOf(tracker.update(last, &robot)), std::vector<std::string>{"r1"});
  EXPECT_TRUE(tracker.update(last, nullptr));
}

TEST(V2xNearbyRobotTracker, EveryAcceptedPayloadMakesANewSnapshot) {
  V2xNearbyRobotTracker tracker;
  const quor_msgs::UInt8Array a = payload("a");
  const quor_msgs::UInt8Array upperB = payload("B");
  const quor::V2xNearbyRobotSnapshot first = tracker.update(ros::Time(5, 0), &a);
  const quor::V2xNearbyRobotSnapshot again = tracker.update(ros::Time(6, 0), &a);
  ASSERT_TRUE(first);
  ASSERT_TRUE(again);
  EXPECT_NE(first.get(), again.get());
  ASSERT_EQ(again->size(), 1u);
  EXPECT_EQ(again->front().stamp, ros::Time(6, 0));
  EXPECT_EQ(first->front().stamp, ros::Time(5, 0));  // handed out, never changed

  // Uids in byte order: upper-case B before a; "a" and "A" are two robots.
  const quor_msgs::UInt8Array upperA = payload("A");
  tracker.update(ros::Time(7, 0), &upperB);
  // In bytes A is 0x41, B 0x42 and a 0x61, whatever order they were heard in. Robot a, last heard
  // at 6 s, is still within its ten seconds.
  EXPECT_EQ(uidsOf(tracker.update(ros::Time(7, 0), &upperA)),
            (std::vector<std::string>{"A", "B", "a"}));
}

TEST(V2xNearbyRobotTracker, PayloadsThatChangeNothing) {
  V2xNearbyRobotTracker tracker;
  const quor_msgs::UInt8Array robot = payload("r1");
  const quor::V2xNearbyRobotSnapshot heard = tracker.update(ros::Time(1, 0), &robot);

  quor_msgs::UInt8Array garbage;
  garbage.data = {'X', 'Y', 1, 2, 3};
  const quor_msgs::UInt8Array empty;
  const quor_msgs::UInt8Array noPoints = payload("r2", true, false);
  // Names the robot that is present, so an unchanged snapshot shows that a withdrawal lacking
  // points does not remove it.
  const quor_msgs::UInt8Array noPointsWithdrawing = payload("r1", false, false);
  struct Case {
    const char* why;
    const quor_msgs::UInt8Array* message;
  };
  const Case cases[] = {{"not a trend", &garbage},
                        {"no bytes", &empty},
                        {"no trend points", &noPoints},
                        {"withdrawal without trend points", &noPointsWithdrawing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    bool changed = false;
    // The flag and the pointer are checked separately: applyPayload() must not raise the flag, and
    // update() must hand back the very snapshot made at 1 s.
    tracker.applyPayload(ros::Time(2, 0), c.message, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(tracker.update(ros::Time(2, 0), c.message).get(), heard.get());
  }
}

TEST(V2xNearbyRobotTracker, WithdrawnRobotsLeaveAndAnEmptySetIsNull) {
  V2xNearbyRobotTracker tracker;
  const quor_msgs::UInt8Array r1 = payload("r1");
  const quor_msgs::UInt8Array r2 = payload("r2");
  tracker.update(ros::Time(1, 0), &r1);
  const quor::V2xNearbyRobotSnapshot both = tracker.update(ros::Time(1, 0), &r2);
  EXPECT_EQ(uidsOf(both), (std::vector<std::string>{"r1", "r2"}));

  const quor_msgs::UInt8Array r1Leaves = payload("r1", false);
  const quor::V2xNearbyRobotSnapshot one = tracker.update(ros::Time(2, 0), &r1Leaves);
  EXPECT_EQ(uidsOf(one), std::vector<std::string>{"r2"});

  // A withdrawal of a robot never heard still counts as a change.
  const quor_msgs::UInt8Array strangerLeaves = payload("stranger", false);
  const quor::V2xNearbyRobotSnapshot same = tracker.update(ros::Time(3, 0), &strangerLeaves);
  EXPECT_NE(same.get(), one.get());
  EXPECT_EQ(uidsOf(same), std::vector<std::string>{"r2"});

  const quor_msgs::UInt8Array r2Leaves = payload("r2", false);
  // Withdrawing the last robot gives null rather than an empty list, and a stranger's withdrawal
  // afterwards keeps it null.
  EXPECT_FALSE(tracker.update(ros::Time(4, 0), &r2Leaves));
  EXPECT_FALSE(tracker.update(ros::Time(4, 0), &strangerLeaves));

  tracker.update(ros::Time(5, 0), &r1);
  tracker.clear();
  EXPECT_FALSE(tracker.snapshot());
  // Same time as r1's payload, so its absence comes from clear() and not from expiry.
  EXPECT_FALSE(tracker.update(ros::Time(5, 0), nullptr));
}

}  // namespace
