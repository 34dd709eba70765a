/*
 * Guards the table that maps layout names to md5 texts, from three sides: the form and uniqueness
 * of its entries, a second copy of the texts kept here, and the MD5Sum traits of the compiled
 * types. The second and third tests look entries up by name through one helper. rosbag
 * instantiates a record only when the type's md5 matches the recorded one, so a wrong text would
 * make sound records come back as no message. A layout added to the table must be added to the
 * copy here too, or the size comparison fails.
 */
#include <quor_msgs/layout_md5.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include <geometry_msgs/Twist.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Path.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/baseboard_state.h>
#include <quor_msgs/bounded_public_layout.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>

#include "messages/alerts_layouts.h"
#include "messages/baseboard_state_layouts.h"

namespace {

// Searches from the front and returns the first entry with the name, so a second entry for the
// same layout would go unseen here. The uniqueness test below rules that out.
std::string tableMd5(const std::string& layout) {
  for (const quor_msgs::LayoutMd5Entry& entry : quor_msgs::kLayoutMd5Table) {
    // With a std::string on the left this compares characters, not pointers.
    if (layout == entry.layout) {
      return entry.md5;
    }
  }
  // This text cannot equal a 32-digit md5, so a missing layout fails the caller's comparison with
  // a readable reason, and no separate check for absence is needed.
  return "(not in the table)";
}

TEST(LayoutMd5Table, EveryTextIs32LowerCaseHexAndAllDiffer) {
  // Texts and layouts are collected in separate sets because either can repeat without the other,
  // for example two layouts that were given the same md5 by a copying slip.
  std::set<std::string> texts;
  std::set<std::string> layouts;
  for (const quor_msgs::LayoutMd5Entry& entry : quor_msgs::kLayoutMd5Table) {
    SCOPED_TRACE(entry.layout);
    std::string md5 = entry.md5;
    EXPECT_EQ(md5.size(), 32u);
    // Finds the first character outside the lower-case hex digits and gives npos when there is
    // none. Upper case has to fail, because the md5 comparison is exact: "CA56" does not match
    // "ca56".
    EXPECT_EQ(md5.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A set's insert reports false when the value is already there. Two layouts sharing a text
    // would both claim the same record, and nothing could tell which one to decode it as.
    EXPECT_TRUE(texts.insert(md5).second) << "text used twice";
    // A repeated name would leave the later entry out of reach of the lookup above.
    EXPECT_TRUE(layouts.insert(entry.layout).second) << "layout listed twice";
    // Asks only that the family is named; several layouts may share one, so it is not checked for
    // uniqueness.
    EXPECT_GT(std::strlen(entry.family), 0u);
  }
}

// A second transcription of the texts the message families state, layout by
// layout: a slip in either copy shows here.
TEST(LayoutMd5Table, HoldsEveryFamilyLayoutWithItsText) {
  // A map keeps one entry per key, so a layout typed twice here is silently dropped and shows up
  // as a size smaller than the table's. New texts should be entered from their source rather than
  // copied from the table, or the two copies would share the same slip.
  const std::map<std::string, std::string> expected = {
      {"telvor_gui::AlertsV1", "ca563aaa46a11289e4cccee3629392fb"},
      {"telvor_gui::AlertsV2", "fe558dbe1197678c1613bd41b993eb6a"},
      {"telvor_gui::AlertsV3", "04532197a1845ce7fc62835d2116adf2"},
      {"quor_msgs::Alerts", "4e047e7ff9b98f88e11296024975c2b8"},
      {"telvor_gui::BaseboardStateV1", "717435f6cacea1f021274ea07960bcad"},
      {"telvor_gui::BaseboardStateV2", "15834a83dea597ab4d828c5c0f57f04a"},
      {"quor_msgs::BaseboardState", "7a2a334dec8aced47d8af886c463d40f"},
      {"telvor_gui::OdomStateV1", "2a94f789b4a7a3b9d06326945bc8dd29"},
      {"telvor_gui::OdomStateV2", "22faa7cf954d2ca565191b910083efca"},
      {"telvor_gui::OdomState", "3369c8dc5a7215ce41ae8ad07449a3fa"},
      {"quor_msgs::FusedSensorState", "ae1ab49ed756c89c11c41308df10d826"},
      {"telvor_gui::SlamStateV1", "002851d5f19ce45da91008daccb164d1"},
      {"quor_msgs::SlamState", "c3ea36201cee2c4126abf08469bd8b1e"},
      {"telvor_gui::WheelStateV1", "dd651d911205f3641d0826cb7fc31d46"},
      {"telvor_gui::WheelStateV2", "898f0b5ea1a3d913adfea038a6070e40"},
      {"quor_msgs::WheelState", "bc518bbbf30b962a2a40edfea1469de8"},
      {"geometry_msgs::Twist", "9f195f881246fdfa2798d1d3eebca84a"},
      {"telvor_gui::TwistWithAccV2", "7c9d38fdec2539011676196f2a34c742"},
      {"quor_msgs::TwistWithAcc", "d80f1ca47888e4c0dc5bf728be471591"},
      {"quor_msgs::QuorLaserScan", "39ddcf769f7e1dcbcc8c43f769851443"},
      {"telvor_gui::PlanningStateV1", "6d6d72fca19e898291e7588f7b17c0fa"},
      {"telvor_gui::PlanningStateV2", "27f55610d666b1e3dba5c80a058cc024"},
      {"telvor_gui::PlanningStateV3", "54e9774a1b073f920229a7532a92a300"},
      {"telvor_gui::PlanningStateV4", "ef6ca2d0939200ffd6b58dbcc452e323"},
      {"telvor_gui::PlanningStateV5", "0369a63d7b6264e259542d3efe701214"},
      {"telvor_gui::PlanningStateV6", "91d7196b663454477467487e489a1636"},
      {"telvor_gui::PlanningStateV7", "be36d83db5d59aaf99624c5caab929fc"},
      {"telvor_gui::PlanningStateV8", "64f5c6a748b94c3028638c3ec520679b"},
      {"telvor_gui::PlanningStateV9", "a578dee5e89f8133317270bde0379a86"},
      {"telvor_gui::PlanningStateV10", "36aebc102eae77d8053903a1ff43868c"},
      {"telvor_gui::PlanningStateV11", "50a504965255e95ba9e94c9243347171"},
      {"telvor_gui::PlanningStateV12", "f40b5b66c33c88402b5e83ab40a69965"},
      {"telvor_gui::PlanningStateV13", "1a65e45a50e3dd6a60c6856aca49a341"},
      {"telvor_gui::PlanningStateV14", "62f05f86539ad428f1fbcec6f1aa7931"},
      {"quor_msgs::PlanningState", "754369e3f03c1ba2726348e5d576931a"},
      {"telvor_gui::PlanningIntentV1", "5744e09e1e26d4e7669f7b70a1924099"},
      {"telvor_gui::PlanningIntentV2", "5a97a7773a901c5f6864c44f60c03602"},
      {"telvor_gui::PlanningIntentV3", "4999d5be8b1b73b731206542c7f3b21a"},
      {"telvor_gui::PlanningIntentV4", "40773b77ab067d9d0a4077c50e8b6611"},
      {"quor_msgs::PlanningIntent", "b5c1c9b7dfdfeca53a6f776e4e650c55"},
      {"telvor_gui::MoveToV1", "a3707be42acf704c9447572bd6d329a2"},
      {"telvor_gui::MoveToV2", "50f5d3f21d6956a657c5af52374b39c6"},
      {"telvor_gui::MoveToV3", "2137071a919fffa5f16a11e38eb47378"},
      {"telvor_gui::MoveToV4", "15222e78f76350103c99a1ad9b5bb8e3"},
      {"telvor_gui::MoveToV5", "1794428e9b27b84fdd844e63e97be693"},
      {"telvor_gui::MoveToV6", "fbe825282f199f4538cccc6e124b8493"},
      {"telvor_gui::MoveToV7", "42bd7514afbfc6a64e051d989fdb86cd"},
      {"planning_ros::MoveTo", "0bc6d3b9a71419ad72bcb897861de0f9"},
      {"telvor_gui::DetectedRackMsgV1", "3785b2b4a18bdf39f4fe295fef774a44"},
      {"telvor_gui::DetectedRackMsgV2", "f72e2718cfa4eea8487c97fc1f64ba60"},
      {"telvor_gui::DetectedRackMsgV3", "261ae620fe5b41f6c7245eb843d6d753"},
      {"telvor_gui::DetectedRackMsgV3_1", "12a934c1bfcd2cc6e25fd4ee6a141e30"},
      {"telvor_gui::DetectedRackMsgV4", "5eecea19677e6a8948c7327b82db816e"},
      {"telvor_gui::DetectedRackMsgV5", "368e8d2bcded4a6811dcd51a37d12a84"},
      {"telvor_gui::DetectedRackMsgV6", "c8ccf5854e22835c92f6f17af3ac9061"},
      {"telvor_gui::DetectedRackMsgV7", "8e763d34198ee11cd59361ddc11c1596"},
      {"quor_msgs::DetectedRackMsg", "1315af29422e4a36dbf90b42043960c4"},
      {"telvor_gui::DetectedFeaturesMsgV1", "db8ce58a1deaf0d1f2e7fdd257963e81"},
      {"quor_msgs::DetectedFeaturesMsg", "6f9801bafac3963caacf7f74c602bb11"},
      {"quor_msgs::DetectedPalletMsg", "1463de805da44409b36f380ae703d5e3"},
      {"quor_msgs::GateFeatures", "9a6e1ab9a3050ea43c2a6c34cfd9ca13"},
      {"quor_msgs::ElevatorOccupancyStatus", "b6d5e3f585659ae2a24ad356b9fc0d61"},
      {"quor_msgs::MapMsg", "a3825c1555b72914b0be2678fc2ad319"},
      {"nav_msgs::OccupancyGrid", "3381f2d731d4076ec5c71b0759edbe4e"},
      {"quor_msgs::CostmapMsg", "fcd9ff2c292b4865e3fdefbbedc1f8cb"},
      {"quor_msgs::MapImageMsg", "c027eb798e1656744ebedb8e19cc63a2"},
      {"quor_msgs::MapImageMsgV2", "f37fb90a1fe8be8ea5259ee7fc0a2f8f"},
      {"quor_msgs::VoxelGridMsg", "cc6a1a0f34118a5413f6b9703ed5550e"},
      {"telvor_gui::MapInfoV1", "4e42b57c0797748a05187e4ee4d2d323"},
      {"telvor_gui::MapInfoV2", "a71d44a76a6ce89ff55c678a56727fc0"},
      {"quor_msgs::MapInfo", "d0329440434db54c918c5540fc01563c"},
      {"quor_msgs::Path2D", "f2cc4cab9eca5ece551bda4398db473a"},
      {"nav_msgs::Path", "6227e2b7e9cce15051f669a5e197bbf7"},
      {"quor_msgs::RobotModel", "cd8d1f6da1f25e6bfc743db4f02f090c"},
      {"quor_msgs::NearbyRobotFootprints", "d2bc85a8a87a4438d9deb267a69041d8"},
      {"quor_msgs::UInt8Array", "f43a8e1b362b75baa741461b46adc7e0"},
  };
  // The loop goes from this map to the table and would miss an entry that only the table has.
  // Equal sizes close that gap: with no layout listed twice, as the first test requires, finding
  // each expected name means both hold the same set.
  EXPECT_EQ(std::size(quor_msgs::kLayoutMd5Table), expected.size());
  for (const auto& [layout, md5] : expected) {
    SCOPED_TRACE(layout);
    // A layout missing from the table and one with a wrong text both fail here, and the value
    // printed tells them apart.
    EXPECT_EQ(tableMd5(layout), md5);
  }
}

// Each compiled layout answers rosbag's type test with its own table entry.
TEST(LayoutMd5Table, LayoutTraitsUseTheirOwnEntry) {
  // A plain array rather than a map, because two names occur twice: nav_msgs::Path and
  // nav_msgs::OccupancyGrid are listed once for the public type and once for its bounded reader.
  // The names are typed by hand and must match the table's spelling, namespace included.
  const std::pair<std::string, const char*> traits[] = {
      {"quor_msgs::Alerts", ros::message_traits::MD5Sum<quor_msgs::Alerts>::value()},
      {"telvor_gui::AlertsV1", ros::message_traits::MD5Sum<telvor_gui::AlertsV1>::value()},
      {"telvor_gui::AlertsV2", ros::message_traits::MD5Sum<telvor_gui::AlertsV2>::value()},
      {"telvor_gui::AlertsV3", ros::message_traits::MD5Sum<telvor_gui::AlertsV3>::value()},
      {"quor_msgs::BaseboardState",
       ros::message_traits::MD5Sum<quor_msgs::BaseboardState>::value()},
      {"telvor_gui::BaseboardStateV1",
       ros::message_traits::MD5Sum<telvor_gui::BaseboardStateV1>::value()},
      {"telvor_gui::BaseboardStateV2",
       ros::message_traits::MD5Sum<telvor_gui::BaseboardStateV2>::value()},
      {"quor_msgs::QuorLaserScan", ros::message_traits::MD5Sum<quor_msgs::QuorLaserScan>::value()},
      {"quor_msgs::NearbyRobotFootprints",
       ros::message_traits::MD5Sum<quor_msgs::NearbyRobotFootprints>::value()},
      {"quor_msgs::Path2D", ros::message_traits::MD5Sum<quor_msgs::Path2D>::value()},
      {"quor_msgs::RobotModel", ros::message_traits::MD5Sum<quor_msgs::RobotModel>::value()},
      {"quor_msgs::UInt8Array", ros::message_traits::MD5Sum<quor_msgs::UInt8Array>::value()},
      {"quor_msgs::VoxelGridMsg", ros::message_traits::MD5Sum<quor_msgs::VoxelGridMsg>::value()},
      // Public types serving as older layouts: their own headers' texts.
      {"geometry_msgs::Twist", ros::message_traits::MD5Sum<geometry_msgs::Twist>::value()},
      {"nav_msgs::Path", ros::message_traits::MD5Sum<nav_msgs::Path>::value()},
      {"nav_msgs::OccupancyGrid", ros::message_traits::MD5Sum<nav_msgs::OccupancyGrid>::value()},
      // The bounded readers of the public types match the same texts.
      {"nav_msgs::Path",
       ros::message_traits::MD5Sum<quor_msgs::BoundedPublicLayout<nav_msgs::Path>>::value()},
      {"nav_msgs::OccupancyGrid",
       ros::message_traits::MD5Sum<
           quor_msgs::BoundedPublicLayout<nav_msgs::OccupancyGrid>>::value()},
  };
  // Covers just the layouts listed above; the table's other entries are checked only against the
  // copy in the previous test.
  for (const auto& [layout, md5] : traits) {
    SCOPED_TRACE(layout);
    // Catches a trait that picked up a neighbour's entry. If AlertsV2 answered with the text of
    // AlertsV3, both texts would be well formed and in the table, so the first two tests would
    // pass and only this comparison would fail.
    EXPECT_EQ(tableMd5(layout), md5);
  }
}

}  // namespace
