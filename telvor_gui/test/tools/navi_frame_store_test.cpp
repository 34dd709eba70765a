#include "tools/navi_frame_store.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <geometry_msgs/Pose.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <geometry_msgs/Twist.h>
#include <gtest/gtest.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <planning_ros/move_to.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/baseboard_state.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/fused_sensor_state.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/planning_intent.h>
#include <quor_msgs/planning_state.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/slam_state.h>
#include <quor_msgs/twist_with_acc.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <quor_msgs/wheel_state.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <std_msgs/Bool.h>
#include <visualization_msgs/MarkerArray.h>
#include <boost/make_shared.hpp>

#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "messages/odom_state.h"
#include "messages/planning_state.h"
#include "navi_test_bags.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame_builder.h"

namespace {

using quor::NaviFrame;
using quor::NaviFrameStore;
using telvor_test::NaviRecord;

// --- Frames compared member by member ---

// One member of a frame: whether two frames hold the same there (messages
// and record handles by identity), and a new value for it.
struct Member {
  const char* name;
  std::function<bool(const NaviFrame&, const NaviFrame&)> same;
  std::function<void(NaviFrame&, int n)> change;
};

// New values: a new message (or none, now and then), a format, a time.
template <class T>
void renew(boost::shared_ptr<const T>& member, int n) {
  member = n % 7 == 0 ? nullptr : boost::make_shared<T>();
}
template <class T>
void renew(quor::LazyMessage<T>& member, int n) {
  member = n % 7 == 0 ? nullptr : boost::make_shared<T>();
}
void renew(telvor_gui::MessageFormat& member, int n) {
  member = n % 17;
}
void renew(ros::Time& member, int n) {
  member = ros::Time(uint32_t(n), uint32_t(n % 1000));
}
void renew(quor::V2xNearbyRobotSnapshot& member, int n) {
  member = n % 7 == 0 ? nullptr : std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>(1);
}

template <auto M>
Member member(const char* name) {
  return {name, [](const NaviFrame& a, const NaviFrame& b) { return a.*M == b.*M; },
          [](NaviFrame& frame, int n) { renew(frame.*M, n); }};
}

// Every member a frame holds besides its stamps and topic times.
const std::vector<Member>& members() {
  using F = NaviFrame;
  static const std::vector<Member> all = {
      member<&F::staticMap>("staticMap"),
      member<&F::mapInfo>("mapInfo"),
      member<&F::mapInfoFormat>("mapInfoFormat"),
      member<&F::primaryPath>("primaryPath"),
      member<&F::primaryPathFormat>("primaryPathFormat"),
      member<&F::path>("path"),
      member<&F::pathFormat>("pathFormat"),
      member<&F::localPath>("localPath"),
      member<&F::highResCostmap>("highResCostmap"),
      member<&F::lowResCostmap>("lowResCostmap"),
      member<&F::voxelGrid1cm>("voxelGrid1cm"),
      member<&F::voxelGrid5cm>("voxelGrid5cm"),
      member<&F::trackedPose>("trackedPose"),
      member<&F::mapImage>("mapImage"),
      member<&F::mapImageFormat>("mapImageFormat"),
      member<&F::odom>("odom"),
      member<&F::twist>("twist"),
      member<&F::twistFormat>("twistFormat"),
      member<&F::scanMatchedPoints>("scanMatchedPoints"),
      member<&F::semanticPoints>("semanticPoints"),
      member<&F::gates>("gates"),
      member<&F::elevatorOccupancyStatus>("elevatorOccupancyStatus"),
      member<&F::chargers>("chargers"),
      member<&F::chargersFormat>("chargersFormat"),
      member<&F::racks>("racks"),
      member<&F::racksFormat>("racksFormat"),
      member<&F::racksV2>("racksV2"),
      member<&F::racksV2Stamp>("racksV2Stamp"),
      member<&F::racksV2Old>("racksV2Old"),
      member<&F::racksV2OldStamp>("racksV2OldStamp"),
      member<&F::racksV2Format>("racksV2Format"),
      member<&F::pallets>("pallets"),
      member<&F::palletsStamp>("palletsStamp"),
      member<&F::moveTo>("moveTo"),
      member<&F::moveToFormat>("moveToFormat"),
      member<&F::planningIntent>("planningIntent"),
      member<&F::planningIntentFormat>("planningIntentFormat"),
      member<&F::planningState>("planningState"),
      member<&F::planningStateFormat>("planningStateFormat"),
      member<&F::internalPlanningState>("internalPlanningState"),
      member<&F::internalPlanningStateFormat>("internalPlanningStateFormat"),
      member<&F::wheelState>("wheelState"),
      member<&F::wheelStateFormat>("wheelStateFormat"),
      member<&F::frontCameraImage>("frontCameraImage"),
      member<&F::alerts>("alerts"),
      member<&F::alertsFormat>("alertsFormat"),
      member<&F::rawStaticMap>("rawStaticMap"),
      member<&F::batteryState>("batteryState"),
      member<&F::batteryContactTouched>("batteryContactTouched"),
      member<&F::lowFrequencyPose>("lowFrequencyPose"),
      member<&F::dwaCandidatePaths>("dwaCandidatePaths"),
      member<&F::dwaCandidateFilteredPaths>("dwaCandidateFilteredPaths"),
      member<&F::odomState>("odomState"),
      member<&F::odomStateFormat>("odomStateFormat"),
      member<&F::fusedSensorState>("fusedSensorState"),
      member<&F::slamState>("slamState"),
      member<&F::slamStateFormat>("slamStateFormat"),
      member<&F::baseboardState>("baseboardState"),
      member<&F::baseboardStateFormat>("baseboardStateFormat"),
      member<&F::v2xInbound>("v2xInbound"),
      member<&F::v2xOutbound>("v2xOutbound"),
      member<&F::v2xRobots>("v2xRobots"),
      member<&F::downwardDepthImage>("downwardDepthImage"),
      member<&F::forwardDepthImage>("forwardDepthImage"),
      member<&F::upwardDepthImage>("upwardDepthImage"),
      member<&F::robotModel>("robotModel"),
      member<&F::nearbyRobotFootprints>("nearbyRobotFootprints"),
      member<&F::adjustedPose>("adjustedPose"),
      member<&F::lowResObstacleGrid>("lowResObstacleGrid"),
      member<&F::highResObstacleGrid>("highResObstacleGrid"),
  };
  return all;
}

std::vector<std::pair<std::string, ros::Time>> topicTimes(const NaviFrame& frame) {
  std::vector<std::pair<std::string, ros::Time>> times;
  for (const auto& entry : frame.topicStamps) {
    times.emplace_back(entry.first, entry.second);
  }
  return times;
}

// The names of the members in which `made` differs from `expected`; empty
// when it holds exactly the same.
std::vector<std::string> differences(const NaviFrame& made, const NaviFrame& expected) {
  std::vector<std::string> names;
  if (made.stamp != expected.stamp) {
    names.push_back("stamp");
  }
  if (made.relativeStamp != expected.relativeStamp) {
    names.push_back("relativeStamp");
  }
  for (const Member& m : members()) {
    if (!m.same(made, expected)) {
      names.push_back(m.name);
    }
  }
  if (topicTimes(made) != topicTimes(expected)) {
    names.push_back("topicStamps");
  }
  return names;
}

// Every frame of `store` against `expected`: each made on its own, in a
// scrambled order; all of them walked in order; and walks begun halfway
// between two position records.
void expectFrames(const NaviFrameStore& store, const std::vector<NaviFrame>& expected) {
  ASSERT_EQ(store.size(), expected.size());
  std::vector<size_t> order(expected.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (size_t i : order) {
    EXPECT_EQ(differences(store.frame(i), expected[i]), std::vector<std::string>())
        << "frame " << i;
    EXPECT_EQ(store.stamps()[i], expected[i].stamp) << "frame " << i;
  }
  size_t walked = 0;
  for (const NaviFrame& frame : store) {
    EXPECT_EQ(differences(frame, expected[walked]), std::vector<std::string>())
        << "frame " << walked << " walked to";
    ++walked;
  }
  EXPECT_EQ(walked, expected.size());
  for (size_t start = 17; start < expected.size();
       start += 5 * NaviFrameStore::kCheckpointInterval) {
    NaviFrameStore::const_iterator frame = store.iteratorAt(start);
    for (size_t i = start; i < std::min(start + 40, expected.size()); ++i, ++frame) {
      EXPECT_EQ(differences(*frame, expected[i]), std::vector<std::string>())
          << "frame " << i << " walked to from " << start;
    }
  }
}

// --- A bag of many small messages ---

struct Stream {
  NaviRecord record;  // its receive time unused
  int periodMs;
  int phaseMs;
};

ros::Time bagTime(int ms) {
  return ros::Time(1000 + uint32_t(ms / 1000), uint32_t(ms % 1000) * 1000000u);
}

// `seconds` of the robot's small messages at their rates, a few in layouts
// nobody knows, starting with messages received at the bag's begin; the
// local costmaps pick the map mode, so the obstacle grids are not read.
void writeSmallMessages(const std::string& path, int seconds) {
  telvor_test::PlanningStateFields moving;
  moving.actionId = 4;
  moving.moveState = 2;
  telvor_test::PlanningStateFields blocked = moving;
  blocked.viewportBlocked = true;
  geometry_msgs::Twist oldTwist;
  oldTwist.angular.z = 0.25;
  nav_msgs::Odometry odom;
  sensor_msgs::BatteryState battery;
  nav_msgs::OccupancyGrid grid;
  grid.info.width = 2;
  grid.info.height = 2;
  grid.data.assign(4, 0);
  const auto own = [](const std::string& topic, auto layout, std::vector<uint8_t> body) {
    return NaviRecord{topic, layout, std::move(body), ros::Time()};
  };
  const std::vector<Stream> streams = {
      {telvor_test::mapMsgRecord("/map", 4, 4, 254), 30000, 0},
      {own("/map/info", telvor_test::layoutIdOf<quor_msgs::MapInfo>(),
           telvor_test::mapInfoBody(4, 4, 1000)),
       30000, 0},
      {telvor_test::poseRecord(1.0), 20, 0},
      {telvor_test::publicRecord("/odom", odom), 5, 1},
      {own("/wheel_control/twist", telvor_test::layoutIdOf<quor_msgs::TwistWithAcc>(),
           telvor_test::twistWithAccBody(0.5, 0.1)),
       10, 2},
      {telvor_test::publicRecord("/wheel_control/twist", oldTwist), 70, 3},
      {telvor_test::unknownRecord("/wheel_control/twist"), 130, 4},
      {own("/wheel_control/wheel_state", telvor_test::layoutIdOf<quor_msgs::WheelState>(),
           telvor_test::wheelStateBody(3)),
       20, 6},
      {own("/alerts", telvor_test::layoutIdOf<quor_msgs::Alerts>(),
           telvor_test::alertsBody(2, 1000, 0)),
       50, 7},
      {own("/planning_state", telvor_test::layoutIdOf<quor_msgs::PlanningState>(),
           telvor_test::planningStateBody(moving)),
       100, 8},
      {own("/planning_state", telvor_test::layoutIdOf<quor_msgs::PlanningState>(),
           telvor_test::planningStateBody(blocked)),
       700, 9},
      {own("/slam/state", telvor_test::layoutIdOf<quor_msgs::SlamState>(),
           telvor_test::slamStateBody(5)),
       200, 11},
      {own("/costmap/low_res", telvor_test::layoutIdOf<quor_msgs::CostmapMsg>(),
           telvor_test::costmapBody(8, 0.05f, 1, 1000, 0)),
       250, 12},
      {telvor_test::publicRecord("/maps/5cm", grid), 250, 13},
      {telvor_test::path2dRecord("/local_path", 3), 150, 14},
      {telvor_test::unknownRecord("/local_path"), 1100, 15},
      {telvor_test::publicRecord("/battery_state", battery), 1000, 16},
      {telvor_test::unknownRecord("/odom"), 900, 17},
      {telvor_test::unknownRecord("/detected_features/pallets"), 1300, 18},
      {telvor_test::byteArrayRecord("/v2x/inbound", telvor_test::robotTrendBytes("R7", true)),
       100000, 19},
      {telvor_test::byteArrayRecord("/v2x/outbound", {1, 2, 3}), 600, 21},
  };
  telvor_test::TestBagWriter writer(path);
  for (int ms = 0; ms < seconds * 1000; ++ms) {
    for (const Stream& s : streams) {
      // The first of every stream at the bag's begin, the next a period
      // after its phase.
      if (ms == 0 || (ms > s.phaseMs && (ms - s.phaseMs) % s.periodMs == 0)) {
        writer.writeAt(bagTime(ms), s.record.topic, s.record.layout, s.record.body);
      }
    }
  }
}

// The frames the builder completes from the bag, each kept whole as it was
// completed, beside the store the same pass filled.
struct Pass {
  NaviFrameStore store;
  std::vector<NaviFrame> completed;
};

Pass builderPass(const std::string& path) {
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  rosbag::View view(bag);
  quor::NaviFrameBuilder builder;
  builder.beginBag(view);
  Pass pass;
  const auto keepCompleted = [&pass, &builder](size_t before) {
    if (pass.store.size() > before) {
      pass.completed.push_back(builder.frame());
    }
  };
  for (const rosbag::MessageInstance& message : view) {
    const size_t before = pass.store.size();
    builder.applyMessage(message, &pass.store);
    keepCompleted(before);
  }
  const size_t before = pass.store.size();
  builder.finishBag(&pass.store);
  keepCompleted(before);
  return pass;
}

TEST(NaviFrameStore, FramesOfABagOfSmallMessagesAreTheFramesTheBuilderCompleted) {
  writeSmallMessages("small.bag", 15);
  const Pass pass = builderPass("small.bag");
  ASSERT_GT(pass.completed.size(), 1000u);
  // The recording is what the frames are made of: local costmaps, every
  // kind of row, V2X robots heard and forgotten again, topic times of
  // records that did not decode.
  const NaviFrame& last = pass.completed.back();
  EXPECT_TRUE(last.lowResCostmap);
  EXPECT_FALSE(last.lowResObstacleGrid);
  EXPECT_TRUE(last.trackedPose);
  EXPECT_FALSE(last.pallets);
  EXPECT_NE(last.palletsStamp, ros::Time());
  EXPECT_TRUE(std::any_of(pass.completed.begin(), pass.completed.end(),
                          [](const NaviFrame& f) { return f.v2xRobots != nullptr; }));
  EXPECT_FALSE(pass.completed[size_t(pass.completed.size() * 0.99)].v2xRobots);

  expectFrames(pass.store, pass.completed);
}

// Frames written by hand, each changing members at random (a message, none,
// another format or time) and adding or dropping topic times: whatever a
// frame held comes back, member by member.
TEST(NaviFrameStore, EveryMemberComesBackAsItWasAppended) {
  std::mt19937 random(3);
  std::vector<NaviFrame> frames;
  NaviFrame frame;
  for (int i = 0; i < 300; ++i) {
    frame.stamp = ros::Time(2000 + uint32_t(i), 0);
    frame.relativeStamp = double(i) + 0.5;
    for (const Member& m : members()) {
      if (random() % 5 == 0) {
        m.change(frame, int(random() % 1000));
      }
    }
    for (int row = 0; row < quor::kNaviTopicCount; ++row) {
      const unsigned roll = random() % 10;
      if (roll == 0) {
        frame.topicStamps.erase(quor::NaviTopic(row));
      } else if (roll < 3) {
        frame.topicStamps.set(quor::NaviTopic(row), ros::Time(uint32_t(i), uint32_t(row)));
      }
    }
    frames.push_back(frame);
  }
  expectFrames(NaviFrameStore(frames), frames);
}

// A store given room for the changes of its frames (a topic's column
// changes at most once a frame) is filled without its lists growing, and
// gives back the frames as they were appended.
TEST(NaviFrameStore, RoomForTheChangesOfAllFramesIsNeverOutgrown) {
  constexpr size_t kFrames = 200;
  std::vector<NaviFrame> frames;
  NaviFrame frame;
  for (size_t i = 0; i < kFrames; ++i) {
    frame.stamp = ros::Time(3000 + uint32_t(i), 0);
    for (const Member& m : members())
      m.change(frame, int(i) + 1);
    for (int row = 0; row < quor::kNaviTopicCount; ++row)
      frame.topicStamps.set(quor::NaviTopic(row), frame.stamp);
    frames.push_back(frame);
  }
  std::array<size_t, quor::kNaviTopicCount> rowMessages;
  rowMessages.fill(kFrames);
  NaviFrameStore store;
  store.reserve(kFrames);
  store.reserveChanges(rowMessages, kFrames);
  const size_t held = store.heldBytes();
  for (const NaviFrame& f : frames)
    store.append(f);
  EXPECT_EQ(store.heldBytes(), held);
  expectFrames(store, frames);
}

// --- What a frame holds ---

// A bag of small messages, each completing a frame ("/alerts"), with the
// odometry between them: the store holds a few dozen bytes a frame besides
// the messages, where a whole frame is about 1.4 kB.
TEST(NaviFrameStore, ALoadedBagOfSmallMessagesHoldsAFewDozenBytesAFrame) {
  constexpr int kAlerts = 20000;
  {
    telvor_test::TestBagWriter writer("alerts.bag");
    const telvor_test::LayoutId alerts = telvor_test::layoutIdOf<quor_msgs::Alerts>();
    const NaviRecord odom = telvor_test::publicRecord("/odom", nav_msgs::Odometry());
    for (int i = 0; i < kAlerts; ++i) {
      const ros::Time time = bagTime(i + 1);
      writer.writeAt(time, "/alerts", alerts, telvor_test::alertsBody(1, time.sec, time.nsec));
      if (i % 10 == 0) {
        writer.writeAt(time, "/odom", odom.layout, odom.body);
      }
    }
  }
  std::string error;
  const sp<quor::BagMaps> maps = quor::BagMaps::create("alerts.bag", &error);
  ASSERT_TRUE(maps) << error;
  const NaviFrameStore& frames = maps->naviFrames();
  // The first message, at the bag's begin, completes none.
  ASSERT_EQ(frames.size(), size_t(kAlerts - 1));
  const NaviFrame last = frames.frame(frames.size() - 1);
  EXPECT_TRUE(last.alerts);
  EXPECT_TRUE(last.odom);
  EXPECT_LE(frames.heldBytes(), frames.size() * 96)
      << "per frame " << frames.heldBytes() / frames.size();
}

}  // namespace
