// Stamps at the ends of what ROS time holds, far apart or going backwards,
// through everything a user does with a recording: bags written by the test
// with transforms, navigation frames, candidate paths, lidar clouds and
// scans and log lines at such stamps are loaded into a real model, stepped
// on the Bag and Lidar pages, and exported (the lidar points, the log dump,
// a snapshot). The bag loads every time, no exception leaves, and what has
// a transform shows it.

#include <gtest/gtest.h>

#include <QFile>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/quor_laser_scan.h>
#include <rosgraph_msgs/Log.h>
#include <sensor_msgs/PointCloud2.h>
#include <tf2_msgs/TFMessage.h>
#include <visualization_msgs/MarkerArray.h>

#include "core/data_center.h"
#include "graphics/graphics_view.h"
#include "graphics/plan_point_item.h"
#include "pages/bag_page.h"
#include "pages/bag_page_fixture.h"
#include "pages/lidar_page.h"
#include "support/lidar_clouds.h"
#include "support/qt/temporary_working_folder.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"
#include "tools/bag_subset_extractor.h"
#include "tools/lidar_bag_records.h"
#include "tools/lidar_points_csv_exporter.h"
#include "tools/rosout_log_dump.h"

namespace {

using telvor_test::layoutIdOf;
using telvor_test::serializedBody;

constexpr uint32_t kLastSecond = 4294967295u;
constexpr uint32_t kLastNanosecond = 999999999u;
constexpr uint32_t kNow = 1700000000u;

ros::Time stamp(uint32_t sec, uint32_t nsec = 0) {
  ros::Time time;  // as written: the constructor would carry nanoseconds
  time.sec = sec;
  time.nsec = nsec;
  return time;
}

// What the recording holds at one receive time: the robot's transform
// into "map", a navigation frame's costmap, a candidate path in the robot's
// frame, a cloud and a scan from the laser and a log line, each stamped
// `stamp` in its header. Whether the robot's pose is found at the receive
// time, the path's transform at `stamp` (zero asks for the latest), and
// the laser points' (whose time zero is never looked up).
struct Moment {
  ros::Time received;
  ros::Time stamp;
  bool poseFound;
  bool pathFound;
  bool pointsFound;
};

struct Case {
  const char* why;
  std::vector<Moment> moments;  // in the order written
  const char* leftOut;          // the load's text for "/tf"
};

std::vector<uint8_t> transformBody(const ros::Time& at, double x) {
  tf2_msgs::TFMessage message = telvor_test::planarTransform("map", "base_link", x, 0.0, 0.0);
  message.transforms[0].header.stamp = at;
  return serializedBody(message);
}

std::vector<uint8_t> costmapBody(const ros::Time& at) {
  telvor_test::WireWriter w;
  w.header(0, at.sec, at.nsec, "map");
  w.time(at.sec, at.nsec).f32(0.05f).i32(2).i32(2).boolean(false);
  w.pose(0, 0, 0, 0, 0, 0, 1);
  w.count(4).u16(0).u16(0).u16(0).u16(0);
  return w.data();
}

std::vector<uint8_t> candidatePathBody(const ros::Time& at) {
  visualization_msgs::Marker marker;
  marker.header.stamp = at;
  marker.header.frame_id = "base_link";
  marker.points.resize(2);
  marker.points[1].x = 1.0;
  marker.color.a = 1.0f;
  visualization_msgs::MarkerArray message;
  message.markers.push_back(marker);
  return serializedBody(message);
}

std::vector<uint8_t> logBody(const ros::Time& at, uint32_t seq) {
  rosgraph_msgs::Log log;
  log.header.seq = seq;
  log.header.stamp = at;
  log.level = 2;
  log.name = "/planner";
  log.msg = "step";
  return serializedBody(log);
}

void writeCase(const std::string& path, const Case& c) {
  telvor_test::TestBagWriter writer(path);
  const auto tf = layoutIdOf<tf2_msgs::TFMessage>();
  // The laser 0.2 m ahead of the robot, at any time.
  const ros::Time first = c.moments.front().received;
  writer.writeAt(first, "/tf_static", tf,
                 serializedBody(telvor_test::planarTransform("base_link", "laser", 0.2, 0, 0)));
  uint32_t seq = 0;
  for (const Moment& m : c.moments) {
    const ros::Time& r = m.received;
    writer.writeAt(r, "/tf", tf, transformBody(m.stamp, 1.0 + seq));
    writer.writeAt(r, "/planning/dwa_candidate_paths",
                   layoutIdOf<visualization_msgs::MarkerArray>(), candidatePathBody(m.stamp));
    writer.writeAt(r, "/costmap/low_res", layoutIdOf<quor_msgs::CostmapMsg>(),
                   costmapBody(m.stamp));
    writer.writeAt(r, "/horizontal_laser_2d/points2", layoutIdOf<sensor_msgs::PointCloud2>(),
                   serializedBody(telvor_test::fiveFloatCloud(seq, m.stamp, "laser",
                                                              {{0.1f, 0, 0, 0, 0.5f}})));
    writer.writeAt(
        r, "/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
        telvor_test::scanBody(seq, m.stamp.sec, m.stamp.nsec, "laser", {{100}, {0}, {0}, {128}}));
    writer.writeAt(r, "/rosout", layoutIdOf<rosgraph_msgs::Log>(), logBody(m.stamp, seq));
    ++seq;
  }
}

// The moment received at `time`.
const Moment* momentAt(const Case& c, const ros::Time& time) {
  for (const Moment& m : c.moments) {
    if (m.received == time) {
      return &m;
    }
  }
  return nullptr;
}

class BagStampExtremesTest : public testing::Test {
 protected:
  BagStampExtremesTest()
      : model(QDir::current().absoluteFilePath("no_telvor_ros.so").toStdString()),
        lidarGroup(new QGraphicsItemGroup),
        bagPage(nullptr, &model, &scene, &view, dwaGroup, target),
        lidarPage(nullptr, &model, &scene, &view, lidarGroup) {
    view.setScene(&scene);
    scene.addItem(dwaGroup);
    scene.addItem(target);
    scene.addItem(lidarGroup);
  }

  QString fieldValue(const QString& label) { return bag_page_test::fieldTreeValue(bagPage, label); }

  // Steps through every navigation frame: the robot's pose and the
  // candidate path's transform as the moment of the frame's time says.
  void stepNavigationFrames(const Case& c) {
    const std::vector<ros::Time>& stamps = model.bagMaps->naviFrames().stamps();
    EXPECT_FALSE(stamps.empty());
    for (size_t i = 0; i < stamps.size(); ++i) {
      SCOPED_TRACE("navigation frame " + std::to_string(i));
      model.setCurrentNaviFrameIndex(int(i));
      const Moment* m = momentAt(c, stamps[i]);
      ASSERT_NE(m, nullptr) << stamps[i];
      EXPECT_EQ(model.robotPose.hasValue, m->poseFound);
      EXPECT_TRUE(
          fieldValue("/planning/dwa_candidate_paths")
              .startsWith(m->pathFound ? "count=1, TF lookup OK, " : "count=1, TF lookup Failed, "))
          << fieldValue("/planning/dwa_candidate_paths").toStdString();
    }
  }

  // Steps through every lidar frame: each message's point placed in "map"
  // when its moment's stamp has a transform.
  void stepLidarFrames(const Case& c) {
    const int count = model.bagMaps->lidarFrames.count();
    EXPECT_EQ(count, int(2 * c.moments.size()));
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE("lidar frame " + std::to_string(i));
      model.setCurrentLidarFrameIndex(i);
      ros::Time received;
      ASSERT_TRUE(model.bagMaps->lidarFrames.stampAt(i, received));
      const Moment* m = momentAt(c, received);
      ASSERT_NE(m, nullptr) << received;
      const auto shown =
          std::find_if(lidarPage.shownMessages().begin(), lidarPage.shownMessages().end(),
                       [i](const std::shared_ptr<LidarPage::MessageItemRecord>& record) {
                         return record->frame == i;
                       });
      ASSERT_NE(shown, lidarPage.shownMessages().end());
      ASSERT_EQ((*shown)->points.size(), 1u);
      EXPECT_EQ((*shown)->points[0].transformFound, m->pointsFound);
    }
  }

  telvor_test::TemporaryWorkingFolder folder;
  DataCenter model;
  QGraphicsScene scene;
  GraphicsView view;
  QGraphicsItemGroup* dwaGroup = new QGraphicsItemGroup;
  PlanPointItem* target = new PlanPointItem;
  QGraphicsItemGroup* lidarGroup;
  BagPage bagPage;
  LidarPage lidarPage;
};

TEST_F(BagStampExtremesTest, EveryStampLoadsStepsShowsAndExports) {
  const Case cases[] = {
      {"zero and one nanosecond",
       {{stamp(0, 1), stamp(0, 0), false, true, false}, {stamp(1), stamp(0, 1), false, true, true}},
       ""},
      {"from 2^31 s",
       {{stamp(2147483648u), stamp(2147483648u), true, true, true},
        {stamp(2147483649u), stamp(2147483649u), true, true, true}},
       ""},
      {"the last second",
       {{stamp(kLastSecond), stamp(kLastSecond), false, false, false},
        {stamp(kLastSecond, kLastNanosecond), stamp(kLastSecond, kLastNanosecond), false, false,
         false}},
       "2 transforms stamped later than tf2 can keep"},
      {"more than 68 years apart",
       {{stamp(kNow), stamp(kNow), false, false, false},
        {stamp(4000000000u), stamp(4000000000u), true, true, true}},
       ""},
      {"stamps far from the receive times",
       {{stamp(kNow), stamp(kLastSecond, kLastNanosecond), false, false, false},
        {stamp(kNow + 1), stamp(0), false, true, false}},
       "1 transform stamped later than tf2 can keep"},
      {"received in the last second",
       {{stamp(kLastSecond), stamp(kNow), false, true, true},
        {stamp(kLastSecond, kLastNanosecond), stamp(kNow + 1), false, true, true}},
       ""},
      {"going backwards, received and stamped",
       {{stamp(kNow + 2), stamp(kNow), true, true, true},
        {stamp(kNow + 1), stamp(kNow + 5), true, true, true},
        {stamp(kNow), stamp(kNow + 10), true, true, true}},
       ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = "stamps_" + std::to_string(index++) + ".bag";
    writeCase(path, c);

    std::string error;
    sp<quor::BagMaps> bag = quor::BagMaps::create(path, &error);
    ASSERT_TRUE(bag) << error;
    EXPECT_EQ(bag->tfFinder.leftOutText("/tf"), c.leftOut);
    model.setBagMaps(bag);
    stepNavigationFrames(c);
    stepLidarFrames(c);

    LidarPointsCsvExporter exporter;
    EXPECT_TRUE(exporter.exportCsv(path.c_str(), "points.csv")) << exporter.errorText;
    EXPECT_EQ(exporter.tfFinder.leftOutText("/tf"), c.leftOut);
    ASSERT_TRUE(quor::dumpRosoutLog(path.c_str(), "log.txt"));
    QFile dump("log.txt");
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray dumped = dump.readAll();
    for (const Moment& m : c.moments) {
      const QByteArray line = QByteArray("header.stamp: ") + QByteArray::number(m.stamp.sec) + "." +
                              QByteArray::number(m.stamp.nsec).rightJustified(9, '0') + ", ";
      EXPECT_TRUE(dumped.contains(line)) << line.toStdString();
    }
    const ros::Time last = c.moments.back().received;
    EXPECT_TRUE(quor::BagSubsetExtractor().extract(
        path, {{"/rosout", last}, {"/horizontal_laser_2d/points2", last}}, "snapshot.bag"));
  }
}

}  // namespace
