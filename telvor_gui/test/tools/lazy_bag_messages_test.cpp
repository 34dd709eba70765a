// The loaded bag keeps its large messages as records of the open bag file
// and reads them when first used: what a frame loads later must equal what
// an eager pass decodes, bit for bit; kept messages stay one object while
// held, are given back on request and read again; a record that can no
// longer be read gives an empty message, never null; the pass reports its
// progress and stops when told to.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <gtest/gtest.h>
#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <visualization_msgs/MarkerArray.h>

#include "messages/alerts_family.h"
#include "messages/alerts_layouts.h"
#include "support/bag_file_records.h"
#include "support/large_reads_through.h"
#include "support/large_records.h"
#include "support/lidar_clouds.h"
#include "support/log_capture.h"
#include "support/robot_records.h"
#include "support/sample_data_program.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_chunk_reader.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"
#include "tools/navi_frame_builder.h"

namespace {

void writeSample(const std::string& arguments) {
  ASSERT_EQ(telvor_test::runMakeSampleData("sample " + arguments, "sample.txt"), 0);
}

void expectSameCloud(const sensor_msgs::PointCloud2& a, const sensor_msgs::PointCloud2& b) {
  EXPECT_EQ(a.header.seq, b.header.seq);
  EXPECT_EQ(a.header.stamp, b.header.stamp);
  EXPECT_EQ(a.header.frame_id, b.header.frame_id);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.width, b.width);
  ASSERT_EQ(a.fields.size(), b.fields.size());
  for (size_t i = 0; i < a.fields.size(); ++i) {
    EXPECT_EQ(a.fields[i].name, b.fields[i].name);
    EXPECT_EQ(a.fields[i].offset, b.fields[i].offset);
    EXPECT_EQ(a.fields[i].datatype, b.fields[i].datatype);
    EXPECT_EQ(a.fields[i].count, b.fields[i].count);
  }
  EXPECT_EQ(a.is_bigendian, b.is_bigendian);
  EXPECT_EQ(a.point_step, b.point_step);
  EXPECT_EQ(a.row_step, b.row_step);
  EXPECT_EQ(a.is_dense, b.is_dense);
  // Bit for bit: the floats compared as bytes.
  EXPECT_TRUE(a.data == b.data);
}

void expectSameCostmap(const quor_msgs::CostmapMsg& a, const quor_msgs::CostmapMsg& b) {
  EXPECT_EQ(a.header.seq, b.header.seq);
  EXPECT_EQ(a.header.stamp, b.header.stamp);
  EXPECT_EQ(a.metadata.width, b.metadata.width);
  EXPECT_EQ(a.metadata.height, b.metadata.height);
  EXPECT_EQ(a.metadata.resolution, b.metadata.resolution);
  EXPECT_EQ(a.metadata.origin.position.x, b.metadata.origin.position.x);
  EXPECT_EQ(a.metadata.origin.position.y, b.metadata.origin.position.y);
  EXPECT_TRUE(a.data == b.data);
}

// The frames of a pass that keeps every message decoded.
std::vector<quor::NaviFrame> eagerFrames(const std::string& path) {
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  rosbag::View view(bag, ros::TIME_MIN, ros::TIME_MAX, false);
  quor::NaviFrameBuilder builder;
  builder.beginBag(view);
  quor::NaviFrameStore frames;
  for (const rosbag::MessageInstance& message : view) {
    builder.applyMessage(message, &frames);
  }
  builder.finishBag(&frames);
  return std::vector<quor::NaviFrame>(frames.begin(), frames.end());
}

TEST(LazyBagMessages, LoadedLaterEqualsTheEagerPassBitForBit) {
  writeSample("--seconds 12");
  const std::string path = "sample/R1_sample.bag";
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create(path, &error);
  ASSERT_TRUE(maps) << error;

  // Every scan, converted when first loaded, against the scan decoded and
  // converted at once.
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  rosbag::View scans(bag, rosbag::TopicQuery("/horizontal_laser_2d/scan"));
  const std::vector<LidarFrame>& frames = maps->lidarFrames.frames();
  ASSERT_EQ(frames.size(), scans.size());
  ASSERT_GT(frames.size(), 100u);
  size_t index = 0;
  for (const rosbag::MessageInstance& message : scans) {
    SCOPED_TRACE(index);
    const boost::shared_ptr<quor_msgs::QuorLaserScan> scan =
        message.instantiate<quor_msgs::QuorLaserScan>();
    ASSERT_TRUE(scan);
    const LidarFrame& frame = frames[index++];
    EXPECT_FALSE(frame.cloud.isLoaded());
    EXPECT_EQ(frame.seq, scan->header.seq);
    EXPECT_EQ(frame.cloudStamp, scan->header.stamp);
    const sensor_msgs::PointCloud2ConstPtr lazy = frame.cloud.load();
    ASSERT_TRUE(lazy);
    EXPECT_EQ(frame.pointCount, lazy->width);
    expectSameCloud(*lazy, *scanToPointCloud(*scan));
  }

  // The frames' costmaps and clouds against a pass that decodes them all.
  const std::vector<quor::NaviFrame> eager = eagerFrames(path);
  ASSERT_EQ(eager.size(), maps->naviFrames().size());
  int costmaps = 0;
  int clouds = 0;
  for (size_t i = 0; i < eager.size(); ++i) {
    SCOPED_TRACE(i);
    const quor::NaviFrame& e = eager[i];
    const quor::NaviFrame& l = maps->naviFrames().frame(i);
    ASSERT_EQ(bool(e.lowResCostmap), bool(l.lowResCostmap));
    ASSERT_EQ(bool(e.highResCostmap), bool(l.highResCostmap));
    ASSERT_EQ(bool(e.scanMatchedPoints), bool(l.scanMatchedPoints));
    if (e.lowResCostmap) {
      expectSameCostmap(*l.lowResCostmap.load(), *e.lowResCostmap.load());
      ++costmaps;
    }
    if (e.highResCostmap) {
      expectSameCostmap(*l.highResCostmap.load(), *e.highResCostmap.load());
    }
    if (e.scanMatchedPoints) {
      expectSameCloud(*l.scanMatchedPoints.load(), *e.scanMatchedPoints.load());
      ++clouds;
    }
  }
  EXPECT_GT(costmaps, 10);
  EXPECT_GT(clouds, 10);
}

void expectSameVoxelGrid(const quor_msgs::VoxelGridMsg& a, const quor_msgs::VoxelGridMsg& b) {
  EXPECT_EQ(a.header.stamp, b.header.stamp);
  EXPECT_EQ(a.resolution, b.resolution);
  EXPECT_EQ(a.z_resolution, b.z_resolution);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.origin.position.x, b.origin.position.x);
  EXPECT_EQ(a.origin.position.y, b.origin.position.y);
  EXPECT_TRUE(a.data == b.data);
}

// A public message, compared as the bytes ROS writes of it.
template <class T>
void expectSameMessage(const T& a, const T& b) {
  EXPECT_TRUE(telvor_test::serializedBody(a) == telvor_test::serializedBody(b));
}

// Checks one large kind of every frame: kept as its record after the load
// (nothing of it in memory), and read later as the eager pass decoded it.
// Returns how many messages of the kind the frames hold.
template <class T, class Compare>
int expectKeptAndReadAsDecoded(const std::vector<quor::NaviFrame>& lazy,
                               const std::vector<quor::NaviFrame>& eager,
                               quor::LazyMessage<T> quor::NaviFrame::*member, Compare compare) {
  for (size_t i = 0; i < lazy.size(); ++i) {
    const quor::LazyMessage<T>& l = lazy[i].*member;
    EXPECT_EQ(bool(l), bool(eager[i].*member)) << "frame " << i;
    EXPECT_FALSE(l && l.isLoaded()) << "frame " << i;
  }
  int messages = 0;
  for (size_t i = 0; i < lazy.size(); ++i) {
    const quor::LazyMessage<T>& l = lazy[i].*member;
    const quor::LazyMessage<T>& e = eager[i].*member;
    if (!l || !e || (i > 0 && l == lazy[i - 1].*member)) {
      continue;
    }
    compare(*l.load(), *e.load());
    ++messages;
  }
  return messages;
}

// Every large kind a frame keeps, as a robot records them at its usual
// rates, its local maps as costmaps or as obstacle grids of either kind, in
// each kind of chunk.
TEST(LazyBagMessages, EveryLargeKindIsKeptAsItsRecordAndReadsAsTheEagerPass) {
  const struct {
    const char* arguments;
    bool grids;
  } recordings[] = {
      {"--local-maps costmaps", false},
      {"--local-maps grids --bz2", true},
      {"--local-maps 1hz-grids --lz4", true},
  };
  using quor::NaviFrame;
  for (const auto& recording : recordings) {
    SCOPED_TRACE(recording.arguments);
    writeSample(std::string("--seconds 2 --rates usual ") + recording.arguments);
    const std::string path = "sample/R1_sample.bag";
    std::string error;
    sp<quor::BagMaps> maps = quor::BagMaps::create(path, &error);
    ASSERT_TRUE(maps) << error;
    const std::vector<NaviFrame> eager = eagerFrames(path);
    const std::vector<NaviFrame> lazy(maps->naviFrames().begin(), maps->naviFrames().end());
    ASSERT_EQ(lazy.size(), eager.size());

    const auto costmaps = [](const auto& a, const auto& b) { expectSameCostmap(a, b); };
    const auto voxels = [](const auto& a, const auto& b) { expectSameVoxelGrid(a, b); };
    const auto same = [](const auto& a, const auto& b) { expectSameMessage(a, b); };
    const int localMaps =
        expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::highResCostmap, costmaps) +
        expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::lowResCostmap, costmaps);
    const int grids =
        expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::highResObstacleGrid, same) +
        expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::lowResObstacleGrid, same);
    EXPECT_GT(recording.grids ? grids : localMaps, 1);
    EXPECT_EQ(recording.grids ? localMaps : grids, 0);
    EXPECT_GT(expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::voxelGrid1cm, voxels) +
                  expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::voxelGrid5cm, voxels),
              1);
    EXPECT_GT(expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::scanMatchedPoints, same) +
                  expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::semanticPoints, same),
              1);
    EXPECT_GT(expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::frontCameraImage, same), 1);
    EXPECT_GT(
        expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::dwaCandidatePaths, same) +
            expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::dwaCandidateFilteredPaths, same),
        1);
    EXPECT_GT(expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::downwardDepthImage, same) +
                  expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::forwardDepthImage, same) +
                  expectKeptAndReadAsDecoded(lazy, eager, &NaviFrame::upwardDepthImage, same),
              1);
  }
}

// The load keeps a large message it can read again as its record without
// decoding it, but only once it has found that the record decodes: one that
// does not (a count its bytes cannot hold, a body cut short) empties its
// slot, as the eager pass's decode does.
TEST(LazyBagMessages, ARecordThatDoesNotDecodeIsNotKept) {
  sensor_msgs::Image image;
  image.header.frame_id = "cam";
  image.height = 2;
  image.width = 2;
  image.encoding = "16UC1";
  image.step = 4;
  image.data.assign(8, 3);
  const std::vector<uint8_t> sound = telvor_test::serializedBody(image);
  std::vector<uint8_t> lying = sound;
  lying[lying.size() - 12] = 9;  // the data count, one past the bytes left
  const std::vector<uint8_t> cut(sound.begin(), sound.end() - 1);
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.orientation.w = 1.0;
  const std::vector<uint8_t> poseBody = telvor_test::serializedBody(pose);
  const telvor_test::LayoutId imageLayout = telvor_test::layoutIdOf<sensor_msgs::Image>();
  const telvor_test::LayoutId poseLayout = telvor_test::layoutIdOf<geometry_msgs::PoseStamped>();
  const std::vector<uint8_t>* const images[] = {&sound, &lying, &sound, &cut};
  {
    telvor_test::TestBagWriter writer("images.bag");
    for (int i = 0; i < 4; ++i) {
      writer.writeAt(ros::Time(10 + 2 * i, 0), "/depth_camera/forward/image", imageLayout,
                     *images[i]);
      writer.writeAt(ros::Time(11 + 2 * i, 0), "/tracked_pose", poseLayout, poseBody);
    }
  }
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("images.bag", &error);
  ASSERT_TRUE(maps) << error;
  ASSERT_EQ(maps->naviFrames().size(), 4u);
  const bool kept[] = {true, false, true, false};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const quor::LazyMessage<sensor_msgs::Image>& held =
        maps->naviFrames().frame(i).forwardDepthImage;
    ASSERT_EQ(bool(held), kept[i]);
    if (held) {
      EXPECT_FALSE(held.isLoaded());
      expectSameMessage(*held.load(), image);
    }
  }
}

// The wire form the gates and the elevator occupancy share: names, numbers
// and square areas, `count` of each.
telvor_test::WireWriter namedAreasBody(uint32_t count) {
  telvor_test::WireWriter w;
  w.count(count);
  for (uint32_t i = 0; i < count; ++i) {
    w.string("point-" + std::to_string(i));
  }
  w.count(count);
  for (uint32_t i = 0; i < count; ++i) {
    w.i32(int32_t(i % 4));
  }
  w.count(count);
  for (uint32_t i = 0; i < count; ++i) {
    w.count(4);
    for (int corner = 0; corner < 4; ++corner) {
      w.f32(float(i)).f32(float(corner)).f32(0.5f);
    }
  }
  return w;
}

// Alerts of the oldest layout (code, level, msg), `counted` of them said.
std::vector<uint8_t> alertsV1Body(uint32_t alerts, uint32_t counted) {
  telvor_test::WireWriter w;
  w.count(counted);
  for (uint32_t i = 0; i < alerts; ++i) {
    w.i32(int32_t(500 + i)).i32(2).string("old alert");
  }
  return w.data();
}

// Alerts of the layout before the latest (stamp, text, alerts without
// app_only).
std::vector<uint8_t> alertsV3Body(uint32_t alerts) {
  telvor_test::WireWriter w;
  w.time(7, 8).string("v3 text").count(alerts);
  for (uint32_t i = 0; i < alerts; ++i) {
    w.i32(int32_t(300 + i)).i32(3).string("v3 alert " + std::to_string(i));
  }
  return w.data();
}

void expectSameFeatures(const std::vector<std::string>& aNames, const std::vector<int32_t>& aValues,
                        const std::vector<geometry_msgs::Polygon>& aAreas,
                        const std::vector<std::string>& bNames, const std::vector<int32_t>& bValues,
                        const std::vector<geometry_msgs::Polygon>& bAreas) {
  EXPECT_EQ(aNames, bNames);
  EXPECT_EQ(aValues, bValues);
  EXPECT_TRUE(aAreas == bAreas);
}

void expectSameAlerts(const quor_msgs::Alerts& a, const quor_msgs::Alerts& b) {
  EXPECT_EQ(a.stamp, b.stamp);
  EXPECT_EQ(a.text, b.text);
  ASSERT_EQ(a.alerts.size(), b.alerts.size());
  for (size_t i = 0; i < a.alerts.size(); ++i) {
    EXPECT_EQ(a.alerts[i].code, b.alerts[i].code);
    EXPECT_EQ(a.alerts[i].level, b.alerts[i].level);
    EXPECT_EQ(a.alerts[i].msg, b.alerts[i].msg);
    EXPECT_EQ(a.alerts[i].app_only, b.alerts[i].app_only);
  }
}

// How a frame holds the message of one topic.
enum class Held { None, Decoded, AsRecord };

template <class T>
void expectHeld(const quor::LazyMessage<T>& message, Held held) {
  EXPECT_EQ(bool(message), held != Held::None);
  if (message) {
    EXPECT_EQ(message.isLoaded(), held == Held::Decoded);
  }
}

class MostlySmallFamilies : public testing::TestWithParam<telvor_test::BagCompression> {};

// The gates, the elevator occupancy and the alerts are mostly small and held
// decoded; a large record is kept as its record, once the load has found
// that it decodes (and, for the alerts, as which layout), and read as the
// eager pass decodes it when first used. A large record that does not decode
// empties its slot, and counts as failed, exactly as the eager pass does.
TEST_P(MostlySmallFamilies, LargeRecordsAreKeptAsRecordsAndReadAsTheEagerPass) {
  constexpr uint32_t kLarge = 512;
  using telvor_test::layoutIdOf;
  const auto cut = [](std::vector<uint8_t> body) {
    body.pop_back();
    return body;
  };
  const std::vector<uint8_t> smallAreas = namedAreasBody(2).data();
  const std::vector<uint8_t> largeAreas = namedAreasBody(20).data();
  // The last area counts a point more than the bytes after it hold.
  std::vector<uint8_t> lyingAreas = largeAreas;
  lyingAreas[lyingAreas.size() - 4 * 12 - 4] = 5;
  const telvor_test::LayoutId gates = layoutIdOf<quor_msgs::GateFeatures>();
  const telvor_test::LayoutId elevator = layoutIdOf<quor_msgs::ElevatorOccupancyStatus>();
  const telvor_test::LayoutId alerts = layoutIdOf<quor_msgs::Alerts>();
  const char* const kGates = "/detected_features/gates";
  const char* const kElevator = "/detected_features/elevator_occupancy_status";
  const char* const kAlerts = "/alerts";
  using telvor_gui::kAlertsFormatLatest;
  using telvor_gui::kMessageFormatIncompatible;
  // A gates or elevator record that does not decode makes no frame and
  // leaves the frame as it was; an alerts record empties its slot.
  const struct Record {
    const char* why;
    const char* topic;
    telvor_test::LayoutId layout;
    std::vector<uint8_t> body;
    bool makesFrame;
    Held gates, elevator, alerts;
    telvor_gui::MessageFormat alertsFormat;
  } records[] = {
      {"small gates", kGates, gates, smallAreas, true, Held::Decoded, Held::None, Held::None, 0},
      {"large gates", kGates, gates, largeAreas, true, Held::AsRecord, Held::None, Held::None, 0},
      {"large gates cut short", kGates, gates, cut(largeAreas), false, Held::None, Held::None,
       Held::None, 0},
      {"large gates with a lying count", kGates, gates, lyingAreas, false, Held::None, Held::None,
       Held::None, 0},
      {"small elevator", kElevator, elevator, smallAreas, true, Held::AsRecord, Held::Decoded,
       Held::None, 0},
      {"large elevator", kElevator, elevator, largeAreas, true, Held::AsRecord, Held::AsRecord,
       Held::None, 0},
      {"large elevator with a lying count", kElevator, elevator, lyingAreas, false, Held::None,
       Held::None, Held::None, 0},
      {"small alerts", kAlerts, alerts, telvor_test::alertsBody(2, 5, 6), true, Held::AsRecord,
       Held::AsRecord, Held::Decoded, kAlertsFormatLatest},
      {"large alerts", kAlerts, alerts, telvor_test::alertsBody(40, 5, 6), true, Held::AsRecord,
       Held::AsRecord, Held::AsRecord, kAlertsFormatLatest},
      {"large alerts of an older layout", kAlerts, layoutIdOf<telvor_gui::AlertsV3>(),
       alertsV3Body(40), true, Held::AsRecord, Held::AsRecord, Held::AsRecord,
       telvor_gui::kAlertsFormatV3},
      {"large alerts cut short", kAlerts, alerts, cut(telvor_test::alertsBody(40, 5, 6)), true,
       Held::AsRecord, Held::AsRecord, Held::None, kMessageFormatIncompatible},
      // The count passes the first check (12 bytes an alert at least); the
      // reads run out at the last alert.
      {"large old alerts counting one more", kAlerts, layoutIdOf<telvor_gui::AlertsV1>(),
       alertsV1Body(40, 41), true, Held::AsRecord, Held::AsRecord, Held::None,
       kMessageFormatIncompatible},
      {"large alerts of an older layout again", kAlerts, layoutIdOf<telvor_gui::AlertsV3>(),
       alertsV3Body(40), true, Held::AsRecord, Held::AsRecord, Held::AsRecord,
       telvor_gui::kAlertsFormatV3},
  };
  {
    telvor_test::TestBagWriter writer("families.bag", GetParam(), 2048);
    // A topic outside the frames first: every record below may complete one.
    writer.writeAt(ros::Time(1, 0), "/chatter", layoutIdOf<quor_msgs::Alerts>(),
                   telvor_test::alertsBody(0, 0, 0));
    uint32_t second = 10;
    for (const Record& record : records) {
      const bool small = std::string(record.why).rfind("small", 0) == 0;
      ASSERT_EQ(record.body.size() < kLarge, small) << record.why;
      writer.writeAt(ros::Time(second++, 0), record.topic, record.layout, record.body);
    }
  }

  const telvor_test::LargeRecordsFrom large(kLarge);
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("families.bag", &error);
  ASSERT_TRUE(maps) << error;
  const std::vector<quor::NaviFrame> eager = eagerFrames("families.bag");
  ASSERT_EQ(maps->naviFrames().size(), eager.size());
  // How each frame holds them, before anything is read...
  std::vector<const Record*> frameRecords;
  for (const Record& record : records) {
    if (record.makesFrame) {
      frameRecords.push_back(&record);
    }
  }
  ASSERT_EQ(eager.size(), frameRecords.size());
  for (size_t i = 0; i < eager.size(); ++i) {
    const Record& record = *frameRecords[i];
    SCOPED_TRACE(record.why);
    const quor::NaviFrame& l = maps->naviFrames().frame(i);
    expectHeld(l.gates, record.gates);
    expectHeld(l.elevatorOccupancyStatus, record.elevator);
    expectHeld(l.alerts, record.alerts);
    EXPECT_EQ(l.alertsFormat, record.alertsFormat);
    EXPECT_EQ(eager[i].alertsFormat, record.alertsFormat);
  }
  // ...then what they read as.
  for (size_t i = 0; i < eager.size(); ++i) {
    SCOPED_TRACE(frameRecords[i]->why);
    const quor::NaviFrame& l = maps->naviFrames().frame(i);
    const quor::NaviFrame& e = eager[i];
    ASSERT_EQ(bool(l.gates), bool(e.gates));
    ASSERT_EQ(bool(l.elevatorOccupancyStatus), bool(e.elevatorOccupancyStatus));
    ASSERT_EQ(bool(l.alerts), bool(e.alerts));
    if (l.gates) {
      const auto a = l.gates.load();
      const auto b = e.gates.load();
      expectSameFeatures(a->names, a->states, a->areas, b->names, b->states, b->areas);
    }
    if (l.elevatorOccupancyStatus) {
      const auto a = l.elevatorOccupancyStatus.load();
      const auto b = e.elevatorOccupancyStatus.load();
      expectSameFeatures(a->names, a->statuses, a->areas, b->names, b->statuses, b->areas);
    }
    if (l.alerts) {
      expectSameAlerts(*l.alerts.load(), *e.alerts.load());
    }
  }

  // What the records hold, read back from the kept ones.
  const auto largeGates = maps->naviFrames().frame(1).gates.load();
  ASSERT_EQ(largeGates->areas.size(), 20u);
  EXPECT_EQ(largeGates->names[19], "point-19");
  EXPECT_EQ(largeGates->areas[19].points[3].y, 3.0f);
  const auto olderAlerts = maps->naviFrames().frame(6).alerts.load();
  ASSERT_EQ(olderAlerts->alerts.size(), 40u);
  EXPECT_EQ(olderAlerts->text, "v3 text");
  EXPECT_EQ(olderAlerts->alerts[39].code, 339);
  EXPECT_EQ(olderAlerts->alerts[39].msg, "v3 alert 39");
  EXPECT_FALSE(olderAlerts->alerts[39].app_only);

  // Each topic's bad records count as failed, beside its sound ones.
  for (const char* topic : {kGates, kElevator, kAlerts}) {
    SCOPED_TRACE(topic);
    const auto info = std::find_if(maps->info.topics.begin(), maps->info.topics.end(),
                                   [&](const quor::TopicInfo& t) { return t.topic == topic; });
    ASSERT_NE(info, maps->info.topics.end());
    EXPECT_EQ(info->parseState, quor::kTopicParsePartlyOk);
  }
}

// Alerts of exactly `bytes`, their text filling what the stamp and an
// empty list leave.
std::vector<uint8_t> alertsOfBytes(uint32_t bytes, uint32_t second) {
  telvor_test::WireWriter w;
  w.time(second, 0).string(std::string(bytes - 16, char('a' + second % 26))).count(0);
  return w.data();
}

// A record of exactly the large size is large: kept as its record, as one
// a byte past it is; one a byte short of it is decoded and held.
TEST_P(MostlySmallFamilies, ARecordOfExactlyTheLargeSizeIsKeptAsItsRecord) {
  constexpr uint32_t kLarge = 512;
  const struct {
    const char* why;
    uint32_t bytes;
    Held held;
  } cases[] = {
      {"a byte short of the large size", kLarge - 1, Held::Decoded},
      {"the large size", kLarge, Held::AsRecord},
      {"a byte past it", kLarge + 1, Held::AsRecord},
  };
  const telvor_test::LayoutId alerts = telvor_test::layoutIdOf<quor_msgs::Alerts>();
  {
    telvor_test::TestBagWriter writer("sizes.bag", GetParam(), 2048);
    // A topic outside the frames first: every record below completes one.
    writer.writeAt(ros::Time(1, 0), "/chatter", alerts, telvor_test::alertsBody(0, 0, 0));
    uint32_t second = 10;
    for (const auto& c : cases) {
      const std::vector<uint8_t> body = alertsOfBytes(c.bytes, second);
      ASSERT_EQ(body.size(), c.bytes);
      writer.writeAt(ros::Time(second++, 0), "/alerts", alerts, body);
    }
  }
  const telvor_test::LargeRecordsFrom large(kLarge);
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("sizes.bag", &error);
  ASSERT_TRUE(maps) << error;
  ASSERT_EQ(maps->naviFrames().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].why);
    const quor::LazyMessage<quor_msgs::Alerts>& held = maps->naviFrames().frame(i).alerts;
    expectHeld(held, cases[i].held);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.load()->text.size(), cases[i].bytes - 16);
  }
}

INSTANTIATE_TEST_SUITE_P(Compressions, MostlySmallFamilies, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

// A bag of scans; with `chunkBytes` small, each scan in a chunk of its own.
void writeScans(const std::string& path, int count, uint32_t chunkBytes = 768 * 1024) {
  telvor_test::TestBagWriter writer(path, telvor_test::BagCompression::None, chunkBytes);
  for (int k = 0; k < count; ++k) {
    writer.write("/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
                 telvor_test::quorLaserScanBody(360, uint32_t(k), 100 + uint32_t(k), 0));
  }
}

TEST(LazyBagMessages, KeptWhileHeldGivenBackOnRequestAndReadAgain) {
  writeScans("scans.bag", 3);
  sp<quor::BagMaps> maps = quor::BagMaps::create("scans.bag");
  ASSERT_TRUE(maps);
  const LidarFrame& frame = maps->lidarFrames.frames()[1];
  ASSERT_FALSE(frame.cloud.isLoaded());

  sensor_msgs::PointCloud2ConstPtr first = frame.cloud.load();
  ASSERT_TRUE(first);
  EXPECT_TRUE(frame.cloud.isLoaded());
  EXPECT_EQ(frame.cloud.load(), first) << "one object while loaded";
  EXPECT_EQ(maps->lidarFrames.cloudAt(1), first);

  // Given back, it stays while somebody holds it...
  maps->releaseCaches();
  EXPECT_TRUE(frame.cloud.isLoaded());
  EXPECT_EQ(frame.cloud.load(), first);
  // ...and is read again once nobody does.
  const std::vector<uint8_t> data = first->data;
  first.reset();
  maps->releaseCaches();
  EXPECT_FALSE(frame.cloud.isLoaded());
  sensor_msgs::PointCloud2ConstPtr again = frame.cloud.load();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->data, data);
  EXPECT_EQ(again->header.seq, 1u);

  // Handles name the message, not the object.
  EXPECT_EQ(maps->lidarFrames.frames()[1].cloud, frame.cloud);
  EXPECT_NE(maps->lidarFrames.frames()[0].cloud, frame.cloud);
}

// Giving back recent messages of a large record's size in all frees them
// through the large-read call (the window's runs it on a thread beside its
// own, which goes on painting); fewer bytes are freed at once, as before.
TEST(LazyBagMessages, RecentMessagesAsLargeAsALargeRecordAreFreedThroughTheLargeCall) {
  writeScans("released.bag", 2);
  sp<quor::BagMaps> maps = quor::BagMaps::create("released.bag");
  ASSERT_TRUE(maps);
  const quor::LazyMessage<sensor_msgs::PointCloud2>& cloud = maps->lidarFrames.frames()[1].cloud;
  const struct {
    const char* name;
    uint64_t overRecent;  // the large size past the recent bytes
    bool throughCall;
  } cases[] = {{"at the large size", 0, true}, {"a byte short of it", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(cloud.load());
    ASSERT_TRUE(cloud.isLoaded());
    const uint64_t recent = maps->recentBytes();
    ASSERT_GT(recent, 0u);
    int calls = 0;
    bool heldWhenCalled = false;
    bool freedByTheCall = false;
    const telvor_test::LargeReadsThrough through(recent + c.overRecent,
                                                 [&](const std::function<void()>& work) {
                                                   ++calls;
                                                   heldWhenCalled = cloud.isLoaded();
                                                   std::thread beside(work);
                                                   beside.join();
                                                   freedByTheCall = !cloud.isLoaded();
                                                 });
    maps->releaseCaches();
    EXPECT_FALSE(cloud.isLoaded());
    EXPECT_EQ(maps->recentBytes(), 0u);
    EXPECT_EQ(calls, c.throughCall ? 1 : 0);
    if (c.throughCall) {
      EXPECT_TRUE(heldWhenCalled);
      EXPECT_TRUE(freedByTheCall);
    }
  }
}

TEST(LazyBagMessages, RecordThatCanNoLongerBeReadGivesAnEmptyMessage) {
  writeScans("scans.bag", 2, 1000);
  sp<quor::BagMaps> maps = quor::BagMaps::create("scans.bag");
  ASSERT_TRUE(maps);
  // The file is cut short under the program: the first scan's chunk, which
  // the bag library no longer holds after the pass, is gone.
  ASSERT_EQ(truncate("scans.bag", 64), 0);
  telvor_test::LogCapture log;
  const sensor_msgs::PointCloud2ConstPtr cloud = maps->lidarFrames.frames()[0].cloud.load();
  ASSERT_TRUE(cloud);
  EXPECT_EQ(cloud->width, 0u);
  EXPECT_TRUE(cloud->data.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("warning: scans.bag changed on disk after it was loaded"),
            std::string::npos)
      << log.lines()[0];
}

// A cloud of `points` points on the lidar's cloud topic; the points of one
// seq differ from those of another.
sensor_msgs::PointCloud2 numberedCloud(uint32_t seq, uint32_t points) {
  std::vector<telvor_test::CloudPoint> cloudPoints(points);
  for (uint32_t i = 0; i < points; ++i) {
    cloudPoints[i] = {float(i % 1000) * 0.01f + float(seq), float(i / 1000) * 0.01f, 0.5f,
                      float(i) * 1e-7f, float((i * 7 + seq) % 256) / 255.0f};
  }
  return telvor_test::fiveFloatCloud(seq, ros::Time(100 + seq, 0), "laser", cloudPoints);
}

// Each cloud in a chunk of its own.
void writeClouds(const std::string& path, telvor_test::BagCompression compression,
                 const std::vector<sensor_msgs::PointCloud2>& clouds) {
  telvor_test::TestBagWriter writer(path, compression, 1024);
  for (const sensor_msgs::PointCloud2& cloud : clouds) {
    writer.write("/horizontal_laser_2d/points2",
                 telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
                 telvor_test::serializedBody(cloud));
  }
}

// The uncompressed size of each chunk of the bag at `path`, in file order.
std::vector<uint64_t> chunkContentSizes(const std::string& path) {
  const telvor_test::BagBytes bag = telvor_test::readBagBytes(path);
  std::vector<uint64_t> sizes;
  for (const telvor_test::BagRecord& chunk :
       telvor_test::recordsOfKind(telvor_test::bagRecords(bag), telvor_test::kBagOpChunk)) {
    sizes.push_back(
        telvor_test::u32At(bag, telvor_test::headerFieldValuePosition(bag, chunk, "size")));
  }
  return sizes;
}

constexpr uint64_t kChunkCacheBytes = quor::BagChunkReader::kDefaultCacheBytes;

class LargeChunk : public testing::TestWithParam<telvor_test::BagCompression> {};

// A chunk larger than the whole chunk cache (one 20 MB cloud) is let go
// once its message is decoded, so the window does not hold the message
// twice, and reads as written every time it is read again.
TEST_P(LargeChunk, ReadsAsWrittenAndIsLetGoOnceDecoded) {
  const std::vector<sensor_msgs::PointCloud2> clouds = {
      numberedCloud(0, 1000), numberedCloud(1, 1000000), numberedCloud(2, 1000)};
  writeClouds("large.bag", GetParam(), clouds);
  const std::vector<uint64_t> chunkBytes = chunkContentSizes("large.bag");
  ASSERT_EQ(chunkBytes.size(), 3u);
  ASSERT_GT(chunkBytes[1], kChunkCacheBytes);
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("large.bag", &error);
  ASSERT_TRUE(maps) << error;
  const std::vector<LidarFrame>& frames = maps->lidarFrames.frames();
  ASSERT_EQ(frames.size(), 3u);
  // Only the newest message stays decoded: each step reads a chunk.
  maps->setRecentBudget(0);
  EXPECT_EQ(maps->cachedChunkBytes(), 0u);

  const struct {
    size_t frame;
    uint64_t cachedAfter;
  } steps[] = {
      {1, 0},  // over the budget: let go once decoded
      {0, chunkBytes[0]},
      {1, 0},  // read from the file again, and let go again
      {2, chunkBytes[2]},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.frame);
    const sensor_msgs::PointCloud2ConstPtr cloud = frames[step.frame].cloud.load();
    ASSERT_TRUE(cloud);
    expectSameCloud(*cloud, clouds[step.frame]);
    EXPECT_EQ(maps->cachedChunkBytes(), step.cachedAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Compressions, LargeChunk, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

// Stepping through more chunks than the cache holds: it keeps the latest
// ones up to its budget, never more than the budget and the largest chunk,
// never much less than the budget once that much was read.
TEST(LazyBagMessages, TheChunkCacheKeepsTheLatestChunksWithinItsBudget) {
  constexpr uint32_t kPoints = 40000;  // 800 KB
  const size_t count = size_t(kChunkCacheBytes / (kPoints * 20)) + 8;
  std::vector<sensor_msgs::PointCloud2> clouds;
  for (size_t k = 0; k < count; ++k) {
    clouds.push_back(numberedCloud(uint32_t(k), kPoints + uint32_t(k % 3) * 5000));
  }
  writeClouds("clouds.bag", telvor_test::BagCompression::None, clouds);
  const std::vector<uint64_t> chunkBytes = chunkContentSizes("clouds.bag");
  ASSERT_EQ(chunkBytes.size(), count);
  const uint64_t largest = *std::max_element(chunkBytes.begin(), chunkBytes.end());
  uint64_t total = 0;
  for (uint64_t bytes : chunkBytes) {
    total += bytes;
  }
  ASSERT_GT(total, kChunkCacheBytes + 4 * largest);

  sp<quor::BagMaps> maps = quor::BagMaps::create("clouds.bag");
  ASSERT_TRUE(maps);
  maps->setRecentBudget(0);
  const std::vector<LidarFrame>& frames = maps->lidarFrames.frames();
  ASSERT_EQ(frames.size(), count);
  uint64_t read = 0;
  for (size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    const sensor_msgs::PointCloud2ConstPtr cloud = frames[k].cloud.load();
    EXPECT_EQ(cloud->header.seq, uint32_t(k));
    EXPECT_TRUE(cloud->data == clouds[k].data);
    read += chunkBytes[k];
    EXPECT_LE(maps->cachedChunkBytes(), kChunkCacheBytes + largest);
    EXPECT_GE(maps->cachedChunkBytes(), std::min(read, kChunkCacheBytes - largest));
  }
}

// Records every report of a pass; asks it to stop at report `stopAt`.
class RecordingProgress : public quor::BagLoadProgress {
 public:
  explicit RecordingProgress(int stopAt = -1) : _stopAt(stopAt) {}
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    reports.push_back({done, total});
    return int(reports.size()) - 1 != _stopAt;
  }
  std::vector<std::pair<uint64_t, uint64_t>> reports;

 private:
  int _stopAt;
};

TEST(LazyBagMessages, ProgressRunsFromZeroToTheBagsSize) {
  writeScans("scans.bag", 1000);
  RecordingProgress progress;
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("scans.bag", &error, &progress);
  ASSERT_TRUE(maps) << error;
  struct stat status {};
  ASSERT_EQ(stat("scans.bag", &status), 0);
  const uint64_t size = uint64_t(status.st_size);
  ASSERT_GE(progress.reports.size(), 3u) << "a start, some steps and the end";
  EXPECT_EQ(progress.reports.front(), std::make_pair(uint64_t(0), size));
  EXPECT_EQ(progress.reports.back(), std::make_pair(size, size));
  for (size_t i = 1; i < progress.reports.size(); ++i) {
    EXPECT_LE(progress.reports[i - 1].first, progress.reports[i].first);
    EXPECT_EQ(progress.reports[i].second, size);
  }
}

TEST(LazyBagMessages, StoppedPassGivesNullAndTheCancelledTextWithoutLoggingAnError) {
  writeScans("scans.bag", 1000);
  for (int stopAt : {0, 1}) {
    SCOPED_TRACE(stopAt);
    RecordingProgress progress(stopAt);
    telvor_test::LogCapture log;
    std::string error;
    EXPECT_FALSE(quor::BagMaps::create("scans.bag", &error, &progress));
    EXPECT_EQ(error, "Loading cancelled.");
    EXPECT_EQ(int(progress.reports.size()), stopAt + 1);
    EXPECT_TRUE(log.lines().empty());
  }
}

}  // namespace
