/*
 * Checks how the records of a bag become navigation frames, which are snapshots of the latest
 * message of many topics. beginBag takes the time range and the topics, applyMessage takes the
 * records in order, and finishBag closes the bag; depending on its topic and layout a record fills
 * or empties a slot, completes a frame or leaves no trace. Most cases describe a small bag with
 * records one second apart from 1 s, run it through runNaviPass and compare the result codes, the
 * frame stamps and the slots. A message that was not replaced is shared between frames, so several
 * checks compare pointers.
 */
#include "tools/navi_frame_builder.h"

#include <iterator>
#include <string>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <geometry_msgs/Twist.h>
#include <gtest/gtest.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/planning_state.h>
#include <quor_msgs/twist_with_acc.h>
#include <quor_msgs/uint8_array.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <visualization_msgs/MarkerArray.h>

#include "messages/detected_rack_family.h"
#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "messages/map_image_family.h"
#include "messages/twist_with_acc_family.h"
#include "navi_test_bags.h"
#include "support/family_records.h"
#include "support/grey_png.h"
#include "support/large_records.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_record_check.h"

namespace {

using quor::MapSourceMode;
using quor::NaviFrame;
using telvor_test::BagCompression;
using telvor_test::NaviPass;
using telvor_test::NaviRecord;

// Results of applyMessage. Not handled means that the builder does not take the topic, or not in
// the current map mode. No layout also covers a record whose layout is known but whose body cannot
// be decoded.
constexpr int kNotHandled = quor::kNaviMessageNotHandled;
constexpr int kDecoded = quor::kNaviMessageDecoded;
constexpr int kNoLayout = quor::kNaviMessageNoLayout;

std::vector<ros::Time> stampsOf(const std::vector<NaviFrame>& frames) {
  std::vector<ros::Time> stamps;
  for (const NaviFrame& frame : frames) {
    stamps.push_back(frame.stamp);
  }
  return stamps;
}

ros::Time sec(uint32_t s) {
  return ros::Time(s, 0);
}

// Replaces the one-second steps that the other records get, so that several records can share one
// time.
telvor_test::NaviRecord atSecond(uint32_t s, telvor_test::NaviRecord record) {
  record.time = sec(s);
  return record;
}

TEST(NaviFrameBuilder, KeyTopicAndMapModeFollowTheFirstPresentTopics) {
  struct Case {
    const char* why;
    std::vector<std::string> topics;
    const char* keyTopic;
    MapSourceMode mode;
  };
  // The choice follows a fixed order of preference and not the order of the list: /map/info is
  // listed before /map, yet /map is chosen. The map mode is chosen apart from the key topic, so a
  // pose can be the key while the costmaps set the mode.
  const Case cases[] = {
      {"no key topic", {"/odom", "/battery_state", "/tf"}, "", MapSourceMode::None},
      {"no topics", {}, "", MapSourceMode::None},
      {"pose first, costmaps win the mode",
       {"/maps/1cm", "/costmap/high_res", "/tracked_pose"},
       "/tracked_pose",
       MapSourceMode::Costmaps},
      {"low-frequency pose",
       {"/scan_matched_points2", "/tracked_pose/low_frequency"},
       "/tracked_pose/low_frequency",
       MapSourceMode::None},
      {"grids before one-hertz grids",
       {"/maps/5cm/1hz", "/maps/5cm"},
       "/maps/5cm",
       MapSourceMode::Grids},
      {"one-hertz grids",
       {"/map/info", "/maps/1cm/1hz"},
       "/maps/1cm/1hz",
       MapSourceMode::OneHertzGrids},
      {"map before map info", {"/map/info", "/map"}, "/map", MapSourceMode::None},
      {"map info last", {"/map/info", "/odom"}, "/map/info", MapSourceMode::None},
      {"names compared whole", {"/tracked_pose/", "/map/info/x", "/Map"}, "", MapSourceMode::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    quor::NaviFrameBuilder builder;
    // No record is applied here: the key topic and the mode are settled from the topic list alone,
    // before the first message.
    builder.beginBag(sec(1), sec(9), c.topics);
    EXPECT_EQ(builder.keyTopic(), c.keyTopic);
    EXPECT_EQ(builder.mapMode(), c.mode);
    EXPECT_EQ(builder.bagBegin(), sec(1));
    EXPECT_EQ(builder.bagEnd(), sec(9));
  }
}

// One bag with a row of every kind: key topic, a "stop" row, reader rows,
// depth images, pallets, a completing row, a versioned family and topics the
// builder does not handle.
class NaviFrameBuilderRows : public testing::TestWithParam<BagCompression> {};

TEST_P(NaviFrameBuilderRows, EveryRowKindStoresAndCompletesAsItsRowSays) {
  nav_msgs::Odometry odom;
  odom.pose.pose.position.x = 4.0;
  sensor_msgs::Image image;
  image.width = 2;
  image.height = 1;
  image.step = 2;
  image.data = {1, 2};
  geometry_msgs::Twist twist;
  twist.linear.x = 0.5;

  // In the notes, "frame" marks a record that completes a frame, and "stop" one of unknown layout
  // that is dropped without touching its slot. The two at 12 s and 13 s are on topics the builder
  // does not take, yet they still stretch the bag to 13 s.
  const std::vector<NaviRecord> records = {
      telvor_test::poseRecord(0.0),                                     // 1 s: bag begin
      telvor_test::publicRecord("/odom", odom),                         // 2 s
      telvor_test::poseRecord(1.0),                                     // 3 s: frame
      telvor_test::unknownRecord("/odom"),                              // 4 s: stop
      telvor_test::unknownRecord("/local_path"),                        // 5 s: frame
      telvor_test::path2dRecord("/local_path", 3),                      // 6 s: frame
      telvor_test::publicRecord("/depth_camera/forward/image", image),  // 7 s
      telvor_test::unknownRecord("/depth_camera/forward/image"),        // 8 s
      telvor_test::unknownRecord("/detected_features/pallets"),         // 9 s: stop
      telvor_test::byteArrayRecord("/v2x/outbound", {1, 2, 3}),         // 10 s: frame
      telvor_test::publicRecord("/wheel_control/twist", twist),         // 11 s
      telvor_test::poseRecord(2.0, "/tf"),                              // 12 s: not ours
      telvor_test::unknownRecord("/horizontal_laser_2d/scan"),          // 13 s: not ours
  };
  const NaviPass pass = telvor_test::runNaviPass(records, GetParam());

  EXPECT_EQ(pass.keyTopic, "/tracked_pose");
  EXPECT_EQ(pass.mapMode, MapSourceMode::None);
  // One result for each record, in order. The code does not tell whether a frame was made: the
  // unknown local path at 5 s gives kNoLayout and still completes one.
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded, kDecoded, kNoLayout, kNoLayout,
                                            kDecoded, kDecoded, kNoLayout, kNoLayout, kDecoded,
                                            kDecoded, kNotHandled, kNotHandled}));
  // Four records have an unknown layout, but this count is for records of a known layout whose
  // body fails to decode.
  EXPECT_EQ(pass.undecodableRecords, 0);
  // The first four stamps are those of completing records. The last, 13 s, is the end of the bag,
  // where the frame still pending is closed.
  ASSERT_EQ(stampsOf(pass.frames),
            (std::vector<ros::Time>{sec(3), sec(5), sec(6), sec(10), sec(13)}));

  // 3 s: the pose at the bag begin made no frame of its own; this one
  // carries the odometry before it.
  const NaviFrame& first = pass.frames[0];
  // Seconds since the bag began: 3 - 1 = 2.
  EXPECT_EQ(first.relativeStamp, 2.0);
  ASSERT_TRUE(first.trackedPose);
  EXPECT_EQ(first.trackedPose->pose.position.x, 1.0);
  ASSERT_TRUE(first.odom);
  EXPECT_EQ(first.odom->pose.pose.position.x, 4.0);
  EXPECT_EQ(first.topicStamps.get("/tracked_pose"), sec(3));
  EXPECT_EQ(first.topicStamps.get("/odom"), sec(2));
  // The two are the pose and the odometry; topics that have not come yet have no entry.
  EXPECT_EQ(first.topicStamps.size(), 2u);

  // 5 s: the unknown odometry record left no trace; the unknown local path
  // emptied its slot but counts as the topic's latest message.
  const NaviFrame& second = pass.frames[1];
  // The same object, not an equal copy: the odometry was not replaced, so both frames share it.
  EXPECT_EQ(second.odom.get(), first.odom.get());
  EXPECT_EQ(second.topicStamps.get("/odom"), sec(2));
  EXPECT_FALSE(second.localPath);
  EXPECT_EQ(second.topicStamps.get("/local_path"), sec(5));
  EXPECT_EQ(second.trackedPose.get(), first.trackedPose.get());

  ASSERT_TRUE(pass.frames[2].localPath);
  EXPECT_EQ(pass.frames[2].localPath->points.size(), 3u);

  // 10 s: the unreadable depth image emptied its slot and kept its time; the
  // unreadable pallet record kept only the pallets' own time.
  const NaviFrame& fourth = pass.frames[3];
  EXPECT_FALSE(fourth.forwardDepthImage);
  EXPECT_EQ(fourth.topicStamps.get("/depth_camera/forward/image"), sec(8));
  EXPECT_FALSE(fourth.pallets);
  EXPECT_EQ(fourth.palletsStamp, sec(9));
  // The pallets' time is kept in palletsStamp, so a lookup in topicStamps finds nothing for them.
  EXPECT_EQ(fourth.topicStamps.count("/detected_features/pallets"), 0u);
  ASSERT_TRUE(fourth.v2xOutbound);
  EXPECT_EQ(fourth.v2xOutbound->data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(fourth.relativeStamp, 9.0);

  // The end of the bag completes the twist stored after the last frame.
  const NaviFrame& last = pass.frames[4];
  EXPECT_EQ(last.relativeStamp, 12.0);
  ASSERT_TRUE(last.twist);
  // A plain geometry_msgs Twist on this topic is taken as the first format of the twist family.
  EXPECT_EQ(last.twistFormat, telvor_gui::kTwistWithAccFormatV1);
  EXPECT_EQ(last.twist->linear.x, 0.5);
  EXPECT_EQ(last.topicStamps.count("/tf"), 0u);
  EXPECT_EQ(last.topicStamps.count("/horizontal_laser_2d/scan"), 0u);
  // The six are the tracked pose, the odometry, the local path, the forward depth image, the
  // outbound V2X bytes and the twist.
  EXPECT_EQ(last.topicStamps.size(), 6u);
}

// The stored bytes differ with the compression, while the frames must come out the same.
INSTANTIATE_TEST_SUITE_P(Compressions, NaviFrameBuilderRows, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

TEST(NaviFrameBuilder, MapTopicsOfAnotherModeLeaveNoTrace) {
  nav_msgs::OccupancyGrid grid;
  grid.info.width = 1;
  grid.info.height = 1;
  grid.data = {0};
  struct Case {
    const char* why;
    std::vector<NaviRecord> records;
    std::vector<int> results;
    std::vector<ros::Time> frames;
  };
  // In the first case the pose at 1 s lies at the bag begin, the records at 3 s and 4 s are
  // ignored and the pose at 5 s makes the single frame. In the second the grid at 1 s is stored
  // without completing a frame, and the one at 3 s completes it.
  const Case cases[] = {
      {"costmaps: grids of both kinds ignored",
       {telvor_test::poseRecord(0.0), telvor_test::unknownRecord("/costmap/high_res"),
        telvor_test::publicRecord("/maps/1cm", grid),
        telvor_test::publicRecord("/maps/5cm/1hz", grid), telvor_test::poseRecord(1.0)},
       {kDecoded, kNoLayout, kNotHandled, kNotHandled, kDecoded},
       {sec(5)}},
      {"grids: one-hertz grids ignored, grids complete frames",
       {telvor_test::publicRecord("/maps/1cm", grid),
        telvor_test::publicRecord("/maps/1cm/1hz", grid),
        telvor_test::publicRecord("/maps/5cm", grid)},
       {kDecoded, kNotHandled, kDecoded},
       {sec(3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const NaviPass pass = telvor_test::runNaviPass(c.records);
    EXPECT_EQ(pass.results, c.results);
    EXPECT_EQ(stampsOf(pass.frames), c.frames);
    for (const NaviFrame& frame : pass.frames) {
      for (const auto& entry : frame.topicStamps) {
        const std::string& topic = entry.first;
        // Searching backwards from position 0 can match only at the start, so rfind(...) == 0 is a
        // prefix test. With costmaps the names under /maps/ must be absent, with grids the names
        // ending in /1hz.
        const bool ignored =
            pass.mapMode == MapSourceMode::Costmaps
                ? topic.rfind("/maps/", 0) == 0
                : (pass.mapMode == MapSourceMode::Grids
                       ? topic.size() > 4 && topic.substr(topic.size() - 4) == "/1hz"
                       : topic == "/maps/5cm");
        EXPECT_FALSE(ignored) << topic;
      }
    }
  }

  // A bag whose only map topics are one-hertz grids: grid records are not
  // read (such a bag has no grid connection, so the topics are given here).
  const auto reader = telvor_test::writeRecords(
      "grids.bag", "/maps/1cm",
      {{"grid", telvor_test::layoutIdOf<nav_msgs::OccupancyGrid>(), telvor_test::rosBody(grid)}});
  quor::NaviFrameBuilder builder;
  builder.beginBag(sec(1), sec(1), {"/maps/1cm/1hz"});
  ASSERT_EQ(builder.mapMode(), MapSourceMode::OneHertzGrids);
  quor::NaviFrameStore frames;
  EXPECT_EQ(builder.applyMessage(reader->records().at(0), &frames), kNotHandled);
  // The refused record left nothing pending, so closing the bag adds no frame either.
  builder.finishBag(&frames);
  EXPECT_TRUE(frames.empty());
}

TEST(NaviFrameBuilder, FramesAtTheBagEdges) {
  nav_msgs::Odometry odom;
  struct Case {
    const char* why;
    std::vector<NaviRecord> records;
    std::vector<ros::Time> frames;
  };
  // A completing record at the bag begin makes no frame of its own, unless begin and end are the
  // same time. finishBag then makes one last frame if something was stored since the previous one.
  // So three odometry records and an unknown battery record give one frame at 4 s, while a single
  // pose gives one frame and not a second at the end.
  const Case cases[] = {
      {"no topic of ours: no frame", {telvor_test::poseRecord(0.0, "/tf")}, {}},
      {"only non-completing topics: one frame at the bag end",
       {telvor_test::publicRecord("/odom", odom), telvor_test::publicRecord("/odom", odom),
        telvor_test::unknownRecord("/battery_state"), telvor_test::publicRecord("/odom", odom)},
       {sec(4)}},
      {"one message: begin equals end, so it completes", {telvor_test::poseRecord(0.0)}, {sec(1)}},
      {"begin equals end: every completing message at that time completes",
       {atSecond(7, telvor_test::poseRecord(0.0)), atSecond(7, telvor_test::poseRecord(1.0))},
       {sec(7), sec(7)}},
      {"completing message at the begin waits for the next one",
       {telvor_test::byteArrayRecord("/v2x/outbound", {}), telvor_test::publicRecord("/odom", odom),
        telvor_test::byteArrayRecord("/v2x/outbound", {})},
       {sec(3)}},
      {"the map completes frames when it is the only key topic",
       {telvor_test::mapMsgRecord("/map", 1, 1, 254), telvor_test::mapMsgRecord("/map", 1, 1, 254),
        telvor_test::mapMsgRecord("/map", 1, 1, 254)},
       {sec(2), sec(3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const NaviPass pass = telvor_test::runNaviPass(c.records);
    EXPECT_EQ(stampsOf(pass.frames), c.frames);
    if (!pass.frames.empty()) {
      // A frame needs at least one stored message behind it, so even the first one names a topic.
      EXPECT_FALSE(pass.frames.front().topicStamps.empty());
    }
  }
}

TEST(NaviFrameBuilder, MapRowTurnsAnOccupancyGridIntoGreyLevels) {
  nav_msgs::OccupancyGrid grid;
  grid.header.frame_id = "map";
  grid.header.seq = 9;
  grid.info.resolution = 0.1f;
  grid.info.width = 4;
  grid.info.height = 1;
  grid.info.origin.position.x = -3.0;
  grid.info.origin.orientation.w = 1.0;
  // One cell of each kind: free, occupied, unknown (-1) and halfway between free and occupied.
  grid.data = {0, 100, -1, 50};
  // The first record is a MapMsg at the bag begin and makes no frame. The grid at 2 s then
  // replaces it in the same slot, so the single frame shows the converted grid.
  const NaviPass pass = telvor_test::runNaviPass({telvor_test::mapMsgRecord("/map", 2, 1, 7),
                                                  telvor_test::publicRecord("/map", grid),
                                                  telvor_test::unknownRecord("/map")});
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded, kNoLayout}));
  ASSERT_EQ(pass.frames.size(), 1u);  // the unknown record left no trace
  const boost::shared_ptr<const quor_msgs::MapMsg>& map = pass.frames[0].staticMap;
  ASSERT_TRUE(map);
  EXPECT_EQ(map->header.seq, 9u);
  EXPECT_EQ(map->header.frame_id, "map");
  EXPECT_EQ(map->metadata.resolution, 0.1f);
  EXPECT_EQ(map->metadata.width, 4);
  EXPECT_EQ(map->metadata.height, 1);
  EXPECT_FALSE(map->metadata.is_dynamic);
  EXPECT_EQ(map->metadata.origin.position.x, -3.0);
  // An OccupancyGrid has no thresholds of its own, so the conversion supplies these two.
  EXPECT_EQ(map->occupied_threshold, 89.0f);
  EXPECT_EQ(map->free_threshold, 180.0f);
  // Occupancy 0 to 100 runs down from 254 to 0: 50 gives 254 - 50 * 2.54 = 127. Unknown gets 128,
  // one step away from the halfway value, so the two stay distinct.
  EXPECT_EQ(map->data, (std::vector<uint8_t>{254, 0, 128, 127}));
  // The bag lasts until 3 s, but nothing was stored after this frame, so none is added at the end.
  EXPECT_EQ(pass.frames[0].stamp, sec(2));
}

TEST(NaviFrameBuilder, LowFrequencyPoseWithoutCovarianceGetsZeroCovariance) {
  geometry_msgs::PoseWithCovarianceStamped withCovariance;
  withCovariance.pose.covariance[0] = 0.25;
  geometry_msgs::PoseStamped pose;
  pose.header.seq = 4;
  pose.header.frame_id = "map";
  pose.pose.position.x = 1.5;
  pose.pose.orientation.z = 1.0;
  // The topic carries two message types in turn. The first record lies at the bag begin, so frames
  // 0, 1 and 2 come from the second, third and fourth records.
  const NaviPass pass = telvor_test::runNaviPass(
      {telvor_test::publicRecord("/tracked_pose/low_frequency", withCovariance),
       telvor_test::publicRecord("/tracked_pose/low_frequency", withCovariance),
       telvor_test::publicRecord("/tracked_pose/low_frequency", pose),
       telvor_test::unknownRecord("/tracked_pose/low_frequency")});
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded, kDecoded, kNoLayout}));
  ASSERT_EQ(pass.frames.size(), 3u);
  EXPECT_EQ(pass.frames[0].lowFrequencyPose->pose.covariance[0], 0.25);
  const auto& converted = pass.frames[1].lowFrequencyPose;
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->header.seq, 4u);
  EXPECT_EQ(converted->header.frame_id, "map");
  EXPECT_EQ(converted->pose.pose, pose.pose);
  // The message before had 0.25 in this array, so a value carried over would show here.
  for (double value : converted->pose.covariance) {
    EXPECT_EQ(value, 0.0);
  }
  // Unlike on /map, a record of unknown layout here empties the slot, and it completes a frame.
  EXPECT_FALSE(pass.frames[2].lowFrequencyPose);
  EXPECT_EQ(pass.frames[2].topicStamps.get("/tracked_pose/low_frequency"), sec(4));
}

TEST(NaviFrameBuilder, OneHertzGridsEmptyTheirSlotOnARecordTheyCannotRead) {
  nav_msgs::OccupancyGrid grid;
  grid.info.width = 1;
  grid.info.height = 1;
  grid.data = {100};
  const NaviPass pass =
      telvor_test::runNaviPass({telvor_test::publicRecord("/maps/5cm/1hz", grid),
                                telvor_test::publicRecord("/maps/5cm/1hz", grid),
                                telvor_test::unknownRecord("/maps/5cm/1hz"),
                                telvor_test::publicRecord("/maps/1cm/1hz", grid)});
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded, kNoLayout, kDecoded}));
  // The unreadable record at 3 s completes a frame just as the readable ones do.
  ASSERT_EQ(stampsOf(pass.frames), (std::vector<ros::Time>{sec(2), sec(3), sec(4)}));
  EXPECT_TRUE(pass.frames[0].lowResObstacleGrid);
  // The grid from 2 s is not kept: an empty slot shows that the latest record could not be read.
  EXPECT_FALSE(pass.frames[1].lowResObstacleGrid);
  // The 1 cm grid at 4 s fills its own slot and does not bring the 5 cm grid back.
  EXPECT_FALSE(pass.frames[2].lowResObstacleGrid);
  EXPECT_TRUE(pass.frames[2].highResObstacleGrid);
}

TEST(NaviFrameBuilder, OneHertzGridsAndTheMapImageTakeMapImages) {
  telvor_test::WireWriter image;
  // The fields must be written in the order of the message layout, as the bytes carry no names.
  // The writer ends with a zero count, the length of an image without data.
  image.header(3, 50, 0, "map")
      .boolean(false)
      .time(50, 0)
      .f32(0.05f)
      .u32(2)
      .u32(2)
      .pose(1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0)
      .u32(0)
      .count(0);
  // Rows are given from the top: 10 and 20 are the upper row of the picture.
  const std::vector<uint8_t> png = telvor_test::greyPng({{10, 20}, {30, 40}});
  std::vector<uint8_t> body = image.data();
  // Drops the four bytes of the zero count, so that the real length and the PNG bytes can take
  // their place.
  body.resize(body.size() - 4);
  telvor_test::WireWriter tail;
  tail.count(uint32_t(png.size())).bytes(png);
  body.insert(body.end(), tail.data().begin(), tail.data().end());
  const telvor_test::LayoutId layout = telvor_test::layoutIdOf<quor_msgs::MapImageMsgV2>();

  // Both topics get the same bytes. The map image at 1 s is stored without completing a frame, so
  // the frame made by the grid at 2 s holds both.
  const NaviPass pass =
      telvor_test::runNaviPass({{"/map_image", layout, body}, {"/maps/1cm/1hz", layout, body}});
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded}));
  ASSERT_EQ(pass.frames.size(), 1u);
  const NaviFrame& frame = pass.frames[0];
  ASSERT_TRUE(frame.mapImage);
  EXPECT_EQ(frame.mapImageFormat, telvor_gui::kMapImageFormatLatest);
  ASSERT_TRUE(frame.highResObstacleGrid);
  // The width and the origin come from the fields of the message: 2 cells, and y 2.0 from its
  // pose.
  EXPECT_EQ(frame.highResObstacleGrid.load()->info.width, 2u);
  EXPECT_EQ(frame.highResObstacleGrid.load()->info.origin.position.y, 2.0);
  // The image's top row is the grid's last row.
  EXPECT_EQ(frame.highResObstacleGrid.load()->data, (std::vector<int8_t>{30, 40, 10, 20}));
}

TEST(NaviFrameBuilder, LayoutChangesMidBagShowInTheFormats) {
  geometry_msgs::Twist twist;
  twist.angular.z = 0.25;
  const NaviPass pass = telvor_test::runNaviPass({
      telvor_test::poseRecord(0.0),
      telvor_test::publicRecord("/wheel_control/twist", twist),
      telvor_test::poseRecord(1.0),
      telvor_test::unknownRecord("/wheel_control/twist"),
      telvor_test::poseRecord(2.0),
      telvor_test::publicRecord("/wheel_control/twist", twist),
      telvor_test::poseRecord(3.0),
  });
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded, kDecoded, kNoLayout, kDecoded,
                                            kDecoded, kDecoded}));
  // The poses at 3, 5 and 7 s complete the frames; the twist records at 2, 4 and 6 s change only
  // what the next frame shows. So the frames see a readable twist, an unreadable one and a
  // readable one again.
  ASSERT_EQ(pass.frames.size(), 3u);
  EXPECT_EQ(pass.frames[0].twistFormat, telvor_gui::kTwistWithAccFormatV1);
  ASSERT_TRUE(pass.frames[0].twist);
  EXPECT_EQ(pass.frames[0].twist->angular.z, 0.25);
  // The format follows the latest record, so an empty slot with this value means that a message
  // came and could not be read.
  EXPECT_EQ(pass.frames[1].twistFormat, telvor_gui::kMessageFormatIncompatible);
  EXPECT_FALSE(pass.frames[1].twist);
  EXPECT_EQ(pass.frames[1].topicStamps.get("/wheel_control/twist"), sec(4));
  EXPECT_EQ(pass.frames[2].twistFormat, telvor_gui::kTwistWithAccFormatV1);
  EXPECT_TRUE(pass.frames[2].twist);
}

TEST(NaviFrameBuilder, UndecodableRecordsAreCountedAndTheBagReadsOn) {
  using telvor_test::WireWriter;
  // Cutting three bytes leaves the last number of the pose incomplete, while the layout id still
  // names a known type.
  const NaviRecord shortPose = [] {
    NaviRecord record = telvor_test::poseRecord(5.0);
    record.body.resize(record.body.size() - 3);
    return record;
  }();
  // This body and those below end in a count far larger than the bytes left after it. Reserving
  // memory by the count before comparing it with the body could ask for gigabytes.
  WireWriter hugeCloud;
  hugeCloud.header(0, 1, 0, "base_link").u32(1).u32(1).count(0xFFFFFFFFu);
  // The field list is empty here, so reading gets as far as the data length. 0xFFFFFFF0 is 16
  // short of 2^32: a 32-bit sum of it and an offset of 16 would wrap to 0 and seem to fit.
  WireWriter hugeCloudData;
  hugeCloudData.header(0, 1, 0, "base_link")
      .u32(1)
      .u32(1)
      .count(0)
      .u8(0)
      .u32(16)
      .u32(16)
      .count(0xFFFFFFF0u);
  // 0x40000000 is 2^30, so multiplied by an element size divisible by 4 it is 0 in 32-bit
  // arithmetic. The size check has to be made in wider numbers or by division.
  WireWriter hugePath;
  hugePath.header(0, 1, 0, "map").i32(0).f32(0).f32(0).f32(0).f32(0).count(0x40000000u);
  // One byte is present where 4294967295 are announced, so the body is short without being empty.
  WireWriter hugeBytes;
  hugeBytes.count(0xFFFFFFFFu).u8(1);
  WireWriter hugeMarkers;
  hugeMarkers.count(0x10000000u);
  WireWriter hugeImage;
  // The header agrees with itself: 640 pixels of 16 bits give a step of 1280, and 480 rows would
  // need 614400 bytes. Only the data length is out of proportion.
  hugeImage.header(0, 1, 0, "cam")
      .u32(480)
      .u32(640)
      .string("16UC1")
      .u8(0)
      .u32(1280)
      .count(0xFFFFFFFFu);

  // Each record is read as its row reads a record of no known layout: a
  // "stop" row leaves no trace, the path row empties its slot and still
  // completes a frame, the depth image row empties its slot.
  struct Case {
    const char* why;
    NaviRecord record;
    // The poses at 2 s and 4 s complete frames. The path record at 3 s completes one as well,
    // which is why its case asks for 3.
    size_t frames = 2;
  };
  const Case cases[] = {
      {"short pose", shortPose},
      {"point cloud with four billion fields",
       {"/scan_matched_points2", telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
        hugeCloud.data()}},
      {"point cloud with four billion bytes",
       {"/semantic_points", telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
        hugeCloudData.data()}},
      {"path with a billion points",
       {"/local_path", telvor_test::layoutIdOf<quor_msgs::Path2D>(), hugePath.data()},
       3},
      {"v2x payload of four billion bytes",
       {"/v2x/inbound", telvor_test::layoutIdOf<quor_msgs::UInt8Array>(), hugeBytes.data()}},
      {"marker list of 268 million markers",
       {"/planning/dwa_candidate_paths", telvor_test::layoutIdOf<visualization_msgs::MarkerArray>(),
        hugeMarkers.data()}},
      {"depth image of four billion bytes",
       {"/depth_camera/upward/image", telvor_test::layoutIdOf<sensor_msgs::Image>(),
        hugeImage.data()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const NaviPass pass =
        telvor_test::runNaviPass({telvor_test::poseRecord(0.0), telvor_test::poseRecord(1.0),
                                  c.record, telvor_test::poseRecord(2.0)});
    // The layouts are known, but a body that cannot be decoded gives the same result as an unknown
    // layout.
    EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded, kNoLayout, kDecoded}));
    // The separate count is what tells such a record from one of unknown layout, which is not
    // counted.
    EXPECT_EQ(pass.undecodableRecords, 1);
    ASSERT_EQ(pass.frames.size(), c.frames);
    const NaviFrame& last = pass.frames.back();
    // The last pose comes after the bad record, so its value shows that reading went on.
    EXPECT_EQ(last.trackedPose->pose.position.x, 2.0);
    EXPECT_FALSE(last.scanMatchedPoints);
    EXPECT_FALSE(last.semanticPoints);
    EXPECT_FALSE(last.localPath);
    EXPECT_FALSE(last.v2xInbound);
    EXPECT_FALSE(last.dwaCandidatePaths);
    EXPECT_FALSE(last.upwardDepthImage);
  }
}

TEST(NaviFrameBuilder, V2xRobotsExpireTenSecondsAfterTheirLastPayload) {
  nav_msgs::Odometry odom;
  // The odometry takes the bag begin, so that the payload at 2 s can complete a frame.
  std::vector<NaviRecord> records = {
      telvor_test::publicRecord("/odom", odom),  // 1 s
      telvor_test::byteArrayRecord("/v2x/inbound",
                                   telvor_test::robotTrendBytes("robot7", true)),  // 2 s: frame
  };
  // The poses move the time on without V2X traffic, so the robot can expire only by the age of its
  // last payload.
  for (int i = 0; i < 11; ++i) {
    records.push_back(telvor_test::poseRecord(double(i)));  // 3 s to 13 s
  }
  const NaviPass pass = telvor_test::runNaviPass(records);
  // One frame comes from the payload and one from each of the eleven poses, so frame i is stamped
  // i + 2 seconds.
  ASSERT_EQ(pass.frames.size(), 12u);
  const quor::V2xNearbyRobotSnapshot& heard = pass.frames[0].v2xRobots;
  ASSERT_TRUE(heard);
  ASSERT_EQ(heard->size(), 1u);
  EXPECT_EQ(heard->front().stamp, sec(2));
  EXPECT_EQ(heard->front().trend->uid, "robot7");
  // The raw payload is kept in its own slot beside the robots decoded from it.
  ASSERT_TRUE(pass.frames[0].v2xInbound);
  // Up to 12 s every frame shares the one snapshot; at 13 s it is gone,
  // though no V2X message came in between.
  for (size_t i = 1; i + 1 < pass.frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pass.frames[i].v2xRobots.get(), heard.get());
  }
  EXPECT_EQ(pass.frames[10].stamp, sec(12));
  // At 12 s the payload is 12 - 2 = 10 s old and still counts; at 13 s it is 11 s old and the
  // robot is dropped. An age of exactly ten seconds is therefore within the limit.
  EXPECT_EQ(pass.frames[11].stamp, sec(13));
  EXPECT_FALSE(pass.frames[11].v2xRobots);
}

TEST(NaviFrameBuilder, ResetForgetsTheBag) {
  quor::NaviFrameBuilder builder;
  builder.beginBag(sec(1), sec(5), {"/tracked_pose", "/costmap/low_res"});
  builder.reset();
  EXPECT_EQ(builder.keyTopic(), "");
  EXPECT_EQ(builder.mapMode(), MapSourceMode::None);
  EXPECT_EQ(builder.bagBegin(), ros::Time());
  // The end time stays as beginBag set it, while the begin, the key topic and the map mode go back
  // to their empty values.
  EXPECT_EQ(builder.bagEnd(), sec(5));
  EXPECT_FALSE(builder.pending());
  quor::NaviFrameStore frames;
  // Nothing is pending after the reset, so closing the bag makes no frame although an end time is
  // still set.
  builder.finishBag(&frames);
  EXPECT_TRUE(frames.empty());
}

namespace rack_layouts {

using telvor_test::WireWriter;

// Appends one rack as five floats: x, two zeros, then 0.8 and 1.2. It returns the writer, so
// box(box(w, x), x) writes the rack and then the aligned rack.
WireWriter& box(WireWriter& w, float x) {
  return w.f32(x).f32(0.0f).f32(0.0f).f32(0.8f).f32(1.2f);
}

// The oldest layout: rack, aligned rack, should_avoid_rack.
NaviRecord v1(float x) {
  WireWriter w;
  box(box(w, x), x).boolean(true);
  // The bytes do not say which layout they follow, so the layout id given here and the fields
  // written above must change together.
  return {"/detected_features/racks_v2", telvor_test::layoutIdOf<telvor_gui::DetectedRackMsgV1>(),
          w.data()};
}

// V3_1: header, action_id, rack_detected, rack, aligned rack,
// should_avoid_rack, rack_moved_on_robot.
NaviRecord v3_1(int32_t actionId) {
  WireWriter w;
  // The frame id and the action id come before the racks in this layout, so leaving one out would
  // shift every later field.
  w.header(1, 5, 0, "map").i32(actionId).boolean(true);
  box(box(w, 1.0f), 1.0f).boolean(false).boolean(true);
  return {"/detected_features/racks_v2", telvor_test::layoutIdOf<telvor_gui::DetectedRackMsgV3_1>(),
          w.data()};
}

}  // namespace rack_layouts

TEST(NaviFrameBuilder, RackRecordsOfTheOldestLayoutKeepTheirOwnSlot) {
  // The pose takes the bag begin, so the four rack records each complete a frame, with frame i
  // stamped i + 2 seconds.
  const NaviPass pass = telvor_test::runNaviPass({
      telvor_test::poseRecord(0.0),                               // 1 s
      rack_layouts::v3_1(42),                                     // 2 s: frame
      rack_layouts::v1(3.0f),                                     // 3 s: frame
      telvor_test::unknownRecord("/detected_features/racks_v2"),  // 4 s: frame
      rack_layouts::v3_1(43),                                     // 5 s: frame
  });
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kDecoded, kDecoded, kNoLayout, kDecoded}));
  ASSERT_EQ(stampsOf(pass.frames), (std::vector<ros::Time>{sec(2), sec(3), sec(4), sec(5)}));

  const NaviFrame& converted = pass.frames[0];
  EXPECT_EQ(converted.racksV2Format, telvor_gui::kDetectedRackFormatV3_1);
  ASSERT_TRUE(converted.racksV2);
  // The V3_1 record is read into the common rack message, where the action id written on the wire
  // is found again.
  EXPECT_EQ(converted.racksV2->action_id, 42u);
  EXPECT_EQ(converted.racksV2Stamp, sec(2));
  EXPECT_FALSE(converted.racksV2Old);

  // The oldest layout fills its own slot; the converted message stays.
  const NaviFrame& old = pass.frames[1];
  EXPECT_EQ(old.racksV2Format, telvor_gui::kDetectedRackFormatV1);
  ASSERT_TRUE(old.racksV2Old);
  EXPECT_EQ(old.racksV2Old->rack_in_map.pose.x, 3.0f);
  EXPECT_EQ(old.racksV2OldStamp, sec(3));
  // The same object as in the frame before: the record at 3 s did not rebuild or clear the
  // converted message.
  EXPECT_EQ(old.racksV2.get(), converted.racksV2.get());
  EXPECT_EQ(old.racksV2Stamp, sec(2));

  // A record of no known layout changes nothing of the family.
  const NaviFrame& unknown = pass.frames[2];
  // The format stays at that of the last readable record. The twist and planning state families
  // differ here: they switch to incompatible and empty their slot.
  EXPECT_EQ(unknown.racksV2Format, telvor_gui::kDetectedRackFormatV1);
  EXPECT_EQ(unknown.racksV2Old.get(), old.racksV2Old.get());
  EXPECT_EQ(unknown.racksV2.get(), converted.racksV2.get());
  // The topic's own time moves on to 4 s, although the slots and their stamps stay as they were.
  EXPECT_EQ(unknown.topicStamps.get("/detected_features/racks_v2"), sec(4));

  const NaviFrame& both = pass.frames[3];
  // Both slots are now filled, and the format names the one written last. The two stamps agree
  // with it: 5 s for the converted message, 3 s for the oldest layout.
  EXPECT_EQ(both.racksV2Format, telvor_gui::kDetectedRackFormatV3_1);
  EXPECT_EQ(both.racksV2->action_id, 43u);
  EXPECT_EQ(both.racksV2Stamp, sec(5));
  EXPECT_EQ(both.racksV2Old.get(), old.racksV2Old.get());
  EXPECT_EQ(both.racksV2OldStamp, sec(3));
}

TEST(NaviFrameBuilder, VersionedFamiliesShowIncompatibleAfterAnUnreadableRecord) {
  // The latest planning state's identity with a body far too short for it,
  // and a record of no known layout: both leave the slot empty and marked
  // incompatible, and both still complete their frame.
  NaviRecord shortState{
      "/planning_state", telvor_test::layoutIdOf<quor_msgs::PlanningState>(), {1, 2, 3}};
  const NaviPass pass = telvor_test::runNaviPass({
      telvor_test::poseRecord(0.0),
      shortState,
      telvor_test::unknownRecord("/internal/planning_state"),
      telvor_test::unknownRecord("/map/info"),
  });
  // The short body and the unknown layouts give the same result.
  EXPECT_EQ(pass.results, (std::vector<int>{kDecoded, kNoLayout, kNoLayout, kNoLayout}));
  // Only the short planning state is counted, since its layout is known and its body fails to
  // decode.
  EXPECT_EQ(pass.undecodableRecords, 1);
  ASSERT_EQ(stampsOf(pass.frames), (std::vector<ros::Time>{sec(2), sec(3), sec(4)}));
  const NaviFrame& last = pass.frames.back();
  EXPECT_FALSE(last.planningState);
  EXPECT_EQ(last.planningStateFormat, telvor_gui::kMessageFormatIncompatible);
  EXPECT_FALSE(last.internalPlanningState);
  EXPECT_EQ(last.internalPlanningStateFormat, telvor_gui::kMessageFormatIncompatible);
  EXPECT_FALSE(last.mapInfo);
  EXPECT_EQ(last.mapInfoFormat, telvor_gui::kMessageFormatIncompatible);
  // The unreadable record still sets the time of its topic, and later records leave that time
  // alone.
  EXPECT_EQ(last.topicStamps.get("/planning_state"), sec(2));
  // No record of this family came at all, which gives a value of its own, apart from incompatible.
  EXPECT_EQ(last.moveToFormat, telvor_gui::kMessageFormatNone);
}

// The load's check places the alerts, gates and elevator states only in
// chunks that can hold a large record: of small ones in small chunks it
// places none, a large one it places, and every message of the kinds kept
// as records whatever their size (a costmap) it places wherever it lies.
TEST(NaviFrameBuilder, TheLoadPlacesSmallAlertsGatesAndElevatorStatesOnlyInChunksOfALargeSize) {
  // Far below the size of real large records, so that a body of a few thousand bytes is enough to
  // cross it.
  constexpr uint64_t kLarge = 4096;
  const telvor_test::LargeRecordsFrom large(kLarge);
  using quor::NaviTopic;
  using quor::naviTopicName;
  using telvor_test::layoutIdOf;
  // Three empty lists: names, numbers, areas.
  const std::vector<uint8_t> noAreas = telvor_test::WireWriter().count(0).count(0).count(0).data();
  const std::vector<uint8_t> largeAlerts = telvor_test::alertsBody(200, 9, 0);
  // The large case means nothing unless this body alone exceeds the limit.
  ASSERT_GT(largeAlerts.size(), kLarge);
  // The same topic, alerts, comes first with a small body and last with a large one, so those two
  // differ in size and not in kind.
  const struct {
    const char* why;
    NaviTopic topic;
    telvor_test::LayoutId layout;
    std::vector<uint8_t> body;
    bool placed;
  } records[] = {
      {"small alerts", NaviTopic::Alerts, layoutIdOf<quor_msgs::Alerts>(),
       telvor_test::alertsBody(1, 1, 0), false},
      {"small gates", NaviTopic::Gates, layoutIdOf<quor_msgs::GateFeatures>(), noAreas, false},
      {"small elevator states", NaviTopic::ElevatorOccupancyStatus,
       layoutIdOf<quor_msgs::ElevatorOccupancyStatus>(), noAreas, false},
      {"a small costmap", NaviTopic::CostmapHighRes, layoutIdOf<quor_msgs::CostmapMsg>(),
       std::vector<uint8_t>(200, 1), true},
      {"large alerts", NaviTopic::Alerts, layoutIdOf<quor_msgs::Alerts>(), largeAlerts, true},
  };
  {
    // One message a chunk.
    telvor_test::TestBagWriter writer("placed.bag", BagCompression::None, 0);
    // Record i is written at i + 1 seconds; the places are asked for with the same times below.
    for (size_t i = 0; i < std::size(records); ++i) {
      writer.writeAt(sec(uint32_t(i + 1)), naviTopicName(records[i].topic), records[i].layout,
                     records[i].body);
    }
  }
  // The writer went out of scope with the block above, so the bag is finished before it is opened
  // here.
  quor::BagRecordCheck check("placed.bag");
  check.keepPlacesOf(quor::NaviFrameBuilder::placedTopics());
  ASSERT_EQ(check.checkOpen(), quor::BagRecordCheck::Verdict::Sound) << check.error();
  std::string error;
  // The limit is the time of the last record, 5 s, so the check reaches all five chunks.
  ASSERT_TRUE(check.checkChunksUpTo(sec(uint32_t(std::size(records))), &error)) << error;
  // As many chunks as records: chunk i holds records[i], which the loop below relies on.
  ASSERT_EQ(check.chunks().size(), std::size(records));
  // Connections are numbered in the order their topics first come.
  const uint32_t connections[] = {0, 1, 2, 3, 0};
  // The last record is alerts again and shares connection 0 with the first, so only the time tells
  // the two apart.
  for (size_t i = 0; i < std::size(records); ++i) {
    SCOPED_TRACE(records[i].why);
    // Chunk 4 alone reaches the limit. The costmap in chunk 3 is therefore placed because of its
    // kind and not because of its size.
    EXPECT_EQ(check.chunks()[i].contentSize >= kLarge, i == 4);
    EXPECT_EQ(bool(check.place(connections[i], sec(uint32_t(i + 1)))), records[i].placed);
  }
}

}  // namespace
