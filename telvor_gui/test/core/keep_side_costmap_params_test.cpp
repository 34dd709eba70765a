/*
 * Checks how the keep-side costmap parameters travel between the record and the ROS parameter
 * server. Loading takes the fields one by one: a missing or unusable value becomes the start
 * value, and a number out of range is clamped. Saving writes the fields chosen by a bit mask, or
 * the whole record when no mask is given. The first test runs without a master; the others each
 * start their own and must have it running before they set a parameter.
 */
#include "core/keep_side_costmap_params.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include <ros/param.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "support/qt/test_ros_master.h"

namespace {

using telvor_test::TestRosMaster;
using Params = KeepSideCostmapParams;

const std::string kPrefix = "/experimental/planning/keep_right/";
// This key lies outside the common prefix, so a key cannot be built from the prefix alone.
const std::string kDangerCellCostKey = "/planning/planner/danger_cell_cost";

// Floats are compared exactly, so a NaN in any field makes a record differ even from itself. A
// field added to the record has to be added here too, or the tests will not notice it.
bool sameRecord(const Params& a, const Params& b) {
  return a.version == b.version && a.distanceRange == b.distanceRange &&
         a.angleRange == b.angleRange && a.lateralOffset == b.lateralOffset &&
         a.costRadius == b.costRadius && a.pithMaxLength == b.pithMaxLength &&
         a.highPotentialAreaWidth == b.highPotentialAreaWidth &&
         a.highPotentialExtraWidth == b.highPotentialExtraWidth &&
         a.dangerCellCost == b.dangerCellCost &&
         a.highPotentialInflateRadius == b.highPotentialInflateRadius;
}

bool hasParam(const std::string& key) {
  XmlRpc::XmlRpcValue value;
  return ros::param::get(key, value);
}

TEST(KeepSideCostmapParams, WithoutMasterLoadKeepsStartValuesAndSaveWritesNothing) {
  // The launcher points the client at a closed loopback port.
  Params params;
  // Values other than the start values, to show that a failed load puts the whole record back to
  // its start values and does not keep what it held.
  params.version = "v1";
  params.distanceRange = 3.0f;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(params.loadFromParamServer());
  EXPECT_FALSE(params.saveToParamServer());
  // Both calls together must give up quickly and not wait for a master to appear.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(sameRecord(params, Params()));
}

TEST(KeepSideCostmapParams, LoadReadsEachKeyAndFallsBackOrClampsWhatIsUnusable) {
  TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  ros::param::set(kPrefix + "version", std::string("2024-05"));
  ros::param::set(kPrefix + "robot_distance_range", 12.5);
  ros::param::set(kPrefix + "robot_angle_range", 30);             // an integer for a float
  ros::param::set(kPrefix + "lateral_offset", -250.0);            // clamped to -100
  ros::param::set(kPrefix + "cost_radius", std::string("wide"));  // a text: start value
  ros::param::set(kPrefix + "pith_max_length", -3.0);             // clamped to 0
  ros::param::set(kPrefix + "high_potential_area_width",
                  std::numeric_limits<double>::quiet_NaN());       // start value
  ros::param::set(kPrefix + "high_potential_extra_width", 1e300);  // clamped to 100
  ros::param::set(kDangerCellCostKey, 300);                        // clamped to 252
  // high_potential_inflate_radius is absent: start value.

  Params params;
  // Success means that the server answered; unusable single values do not make the load fail.
  ASSERT_TRUE(params.loadFromParamServer());
  EXPECT_EQ(params.version, "2024-05");
  EXPECT_EQ(params.distanceRange, 12.5f);
  EXPECT_EQ(params.angleRange, 30.0f);
  EXPECT_EQ(params.lateralOffset, -100.0f);
  EXPECT_EQ(params.costRadius, 1.0f);
  EXPECT_EQ(params.pithMaxLength, 0.0f);
  EXPECT_EQ(params.highPotentialAreaWidth, 1.0f);
  EXPECT_EQ(params.highPotentialExtraWidth, 100.0f);
  EXPECT_EQ(params.dangerCellCost, 252);
  EXPECT_EQ(params.highPotentialInflateRadius, 0.5f);

  // The version key holding a number, and a whole double for the cost.
  ros::param::set(kPrefix + "version", 7);
  ros::param::set(kDangerCellCostKey, 61.6);
  ASSERT_TRUE(params.loadFromParamServer());
  // A number is no text, so the version falls back to its start value, not to the "2024-05" of the
  // load before.
  EXPECT_EQ(params.version, "");
  // Rounded to the nearest whole number; cutting off the fraction would give 61.
  EXPECT_EQ(params.dangerCellCost, 62);
}

TEST(KeepSideCostmapParams, SaveWritesOnlyTheGivenFieldsWithTheirTypes) {
  TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  Params params;
  // An empty text must still be written: the mask decides what is saved, not the value.
  params.version = "";
  params.lateralOffset = 0.1f;
  params.dangerCellCost = 70;
  ASSERT_TRUE(params.saveToParamServer(Params::kVersion | Params::kLateralOffset |
                                       Params::kDangerCellCost));

  XmlRpc::XmlRpcValue value;
  ASSERT_TRUE(ros::param::get(kPrefix + "version", value));
  ASSERT_EQ(value.getType(), XmlRpc::XmlRpcValue::TypeString);
  EXPECT_EQ(std::string(value), "");
  ASSERT_TRUE(ros::param::get(kPrefix + "lateral_offset", value));
  ASSERT_EQ(value.getType(), XmlRpc::XmlRpcValue::TypeDouble);
  // The float 0.1f widened to double, which is not the same number as the double 0.1.
  EXPECT_EQ(double(value), 0.10000000149011612);
  ASSERT_TRUE(ros::param::get(kDangerCellCostKey, value));
  ASSERT_EQ(value.getType(), XmlRpc::XmlRpcValue::TypeInt);
  EXPECT_EQ(int(value), 70);
  // Going through the whole key table also proves that the fields left out of the mask were not
  // written.
  for (int i = 0; i < Params::kFieldCount; ++i) {
    const std::string key = kKeepSideParameterKeys[i];
    const bool written = key == kPrefix + "version" || key == kPrefix + "lateral_offset" ||
                         key == kDangerCellCostKey;
    SCOPED_TRACE(key);
    EXPECT_EQ(hasParam(key), written);
  }

  // Everything, and read back as the same record.
  Params all;
  // The values lie within the limits, so clamping on load cannot change them. The zeros for
  // angleRange and dangerCellCost must come back as zeros and not be taken for absent values.
  all.version = "v9";
  all.distanceRange = 8.25f;
  all.angleRange = 0.0f;
  all.lateralOffset = -0.75f;
  all.costRadius = 2.0f;
  all.pithMaxLength = 3.5f;
  all.highPotentialAreaWidth = 0.5f;
  all.highPotentialExtraWidth = 0.25f;
  all.dangerCellCost = 0;
  all.highPotentialInflateRadius = 0.125f;
  ASSERT_TRUE(all.saveToParamServer());
  Params read;
  ASSERT_TRUE(read.loadFromParamServer());
  EXPECT_TRUE(sameRecord(read, all));
}

}  // namespace
