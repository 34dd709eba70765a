// Stepping to a frame whose message is as large as the load accepts, as a
// user meets it: the real main window, the case's page in front, "Go to
// next" on that page from an ordinary first frame to the large one, timed
// until the map view has painted it and the window answers again, with the
// window's resident memory before, its peak during the step and its growth
// (view_step_bench.h has the command line).
//
// Each bag holds a 20 m x 20 m map that the view fits, with the messages
// in sight. Cases:
//   lidar-N: the "Lidar" page stepping from a cloud of 1,000 points to one
//     of N points on "/horizontal_laser_2d/points2" (20 bytes a point, the
//     sensor turning through the cloud, so every point has a time of its own
//     and a transform look-up of its own through map -> odom -> base_link ->
//     laser); 26.2M points is a cloud of 500 MiB.
//   The map items, the dashboard, the V2X views and the Route page, each on
//   a bag whose first navigation frame is ordinary and whose next one holds
//   the large message (mapViewCases() below lists them and their sizes);
//   the largest size of each is a message body of about 500 MiB.
//   The "Bag" page's field tree (fieldTreeCases, named "tree-" and the
//   names below): a step from a frame with an ordinary message to one
//   whose message on the case's topic holds N elements; the largest sizes
//   are bodies of about 500 MiB.
//     alerts-N: "/alerts" (27 bytes an alert); -nodash: with the map's
//       dashboard showing every line but its alerts line.
//     dwa-N, dwa-MxP: "/planning/dwa_candidate_paths" of N markers of 10
//       points (406 bytes a marker) or M markers of P points; dwa-filtered-N
//       the same on "/planning/dwa_candidate_filtered_paths"; dwa-points-N
//       one marker of N points (24 bytes a point).
//     fail-reasons-N: "/planning_state" (4 bytes a reason).
//     v2x-RxP: R robots heard on "/v2x/inbound" within a second, each with
//       a path of P points (the most a robot-trend payload holds is 32,767);
//       each robot message makes a frame, so this step is "Go to end".
//     route-N, footprint-N: a move-to route or robot footprint of N points
//       (8 bytes a point), the step followed by its "Copy as C code";
//       route-copy-N, footprint-copy-N: the copy alone (copyOnlyCase).
//     depth-WxH: a 16-bit downward depth image; path-N: "/primary_path" (12
//       bytes a pose); chargers-N: detected chargers (56 bytes a pose);
//       gates-N: detected gates (8 bytes a gate).
//   The "V2X" page (v2xPageCases, named "v2xpage-RxP"): the v2x-RxP steps
//   with that page in front, which lists and draws the robots heard.
//   The grids (grid_views below): grid-TOPIC-SIDE[-map|-plan], a step from
//   an ordinary grid to one of SIDE x SIDE cells on each grid topic the
//   frame builder reads, with the Bag (or Map or Plan) page in front;
//   load-map-SIDE, loading a bag whose only "/map" has SIDE x SIDE cells
//   after an ordinary one; plan-map-SIDE, planning on such a bag;
//   tool-TOOL-CASE, a tool of the "Tools" menu run on the bag of CASE.

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>

#include <geometry_msgs/PoseStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <planning_ros/move_to.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/planning_intent.h>
#include <quor_msgs/planning_state.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <ros/time.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <tf2_msgs/TFMessage.h>
#include <visualization_msgs/MarkerArray.h>

#include "core/prompter.h"
#include "data/kivo_data.h"
#include "dialogs/dashboard.h"
#include "dialogs/tree_helpers.h"
#include "image/png_codec.h"
#include "pages/field_tree_widget_logic.h"
#include "pages/route_page.h"
#include "support/lidar_clouds.h"
#include "support/qt/answering_prompter.h"
#include "support/qt/view_step_bench.h"
#include "support/robot_records.h"
#include "support/robot_trend_records.h"
#include "support/sized_bodies.h"
#include "support/streamed_png.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/lidar_bag_records.h"
#include "tools/navi_frame_builder.h"
#include "v2x/robot_trend.h"

namespace {

using telvor_test::ViewStepCase;

constexpr double kStart = 1700000000.0;

// A 20 m x 20 m map around the origin, so that the view fits it with the
// messages in sight, and transforms for [kStart - 1, kStart + 3]: the
// robot drives along x near the middle of the map.
void writeMapAndTransforms(telvor_test::TestBagWriter& writer) {
  writer.writeAt(ros::Time(kStart - 1.0), "/map", telvor_test::layoutIdOf<quor_msgs::MapMsg>(),
                 telvor_test::mapMsgBody(400, 400, uint32_t(kStart - 1.0)));
  const auto tf = telvor_test::layoutIdOf<tf2_msgs::TFMessage>();
  writer.writeAt(ros::Time(kStart - 1.0), "/tf_static", tf,
                 telvor_test::serializedBody(
                     telvor_test::planarTransform("base_link", "laser", 0.3, 0.0, 0.0)));
  for (int tick = 0; tick <= 40; ++tick) {
    const double t = kStart - 1.0 + 0.1 * tick;
    const ros::Time stamp(t);
    tf2_msgs::TFMessage odom =
        telvor_test::planarTransform("odom", "base_link", 0.5 * (t - kStart), 0.0, 0.0);
    odom.transforms[0].header.stamp = stamp;
    writer.writeAt(stamp, "/tf", tf, telvor_test::serializedBody(odom));
    tf2_msgs::TFMessage map = telvor_test::planarTransform("map", "odom", -1.0, 0.5, 0.1);
    map.transforms[0].header.stamp = stamp;
    writer.writeAt(stamp, "/tf", tf, telvor_test::serializedBody(map));
  }
}

std::vector<uint8_t> cloudBody(uint32_t seq, double stamp, size_t points) {
  std::mt19937 random(seq);
  std::uniform_real_distribution<float> range(0.3f, 8.0f);
  std::uniform_real_distribution<float> intensity(0.0f, 1.0f);
  std::vector<telvor_test::CloudPoint> cloudPoints(points);
  constexpr double kSweepSeconds = 0.1;
  for (size_t j = 0; j < points; ++j) {
    const float angle = float(2.0 * M_PI * double(j) / double(points));
    const float r = range(random);
    cloudPoints[j] = {r * std::cos(angle), r * std::sin(angle), 0.0f,
                      float(kSweepSeconds * double(j) / double(points)), intensity(random)};
  }
  return telvor_test::serializedBody(
      telvor_test::fiveFloatCloud(seq, ros::Time(stamp), "laser", cloudPoints));
}

ViewStepCase lidarCase(const std::string& name, size_t points) {
  ViewStepCase c;
  c.name = "lidar-" + name;
  c.label = "Lidar page, cloud of " + name + " points";
  c.page = "Lidar";
  c.writeBag = [points](const std::string& path) {
    telvor_test::TestBagWriter writer(path);
    writeMapAndTransforms(writer);
    const auto layout = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
    const std::string topic = "/horizontal_laser_2d/points2";
    writer.writeAt(ros::Time(kStart + 0.001), topic, layout, cloudBody(1, kStart, 1000));
    writer.writeAt(ros::Time(kStart + 1.001), topic, layout, cloudBody(2, kStart + 1.0, points));
  };
  c.step = [](MainWindow& window) {
    return telvor_test::clickPageButton(window, "Lidar", "goToNextButton");
  };
  return c;
}

// ---- The "Lidar" page on 3-D lidars, scans, and their actions ----

// A 10 Hz 3-D lidar: `clouds` clouds of `points` points exactly 0.1 s apart
// (so each frame shows its own cloud and the one before), with or without
// transforms for the cloud's frame.
ViewStepCase lidarSweepCase(const std::string& name, size_t points, bool transforms) {
  ViewStepCase c;
  c.name = "lidar-10hz-" + name + (transforms ? "" : "-notf");
  c.label =
      "Lidar page, 10 Hz clouds of " + name + " points" + (transforms ? "" : ", no transforms");
  c.page = "Lidar";
  c.writeBag = [points, transforms](const std::string& path) {
    telvor_test::TestBagWriter writer(path);
    if (transforms)
      writeMapAndTransforms(writer);
    else
      writer.writeAt(ros::Time(kStart - 1.0), "/map", telvor_test::layoutIdOf<quor_msgs::MapMsg>(),
                     telvor_test::mapMsgBody(400, 400, uint32_t(kStart - 1.0)));
    const auto layout = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
    for (uint32_t k = 0; k < 4; ++k) {
      // Whole nanoseconds, so that the clouds lie exactly 0.1 s apart.
      const ros::Time stamp(uint32_t(kStart), k * 100000000);
      writer.writeAt(stamp + ros::Duration(0.001), "/horizontal_laser_2d/points2", layout,
                     cloudBody(k + 1, stamp.toSec(), points));
    }
  };
  c.step = [](MainWindow& window) {
    return telvor_test::clickPageButton(window, "Lidar", "goToNextButton");
  };
  return c;
}

// The lidarCase step on a bag without transforms for the cloud's frame.
ViewStepCase lidarWithoutTransformsCase(const std::string& name, size_t points) {
  ViewStepCase c = lidarCase(name, points);
  c.name += "-notf";
  c.label += ", no transforms";
  c.writeBag = [points](const std::string& path) {
    telvor_test::TestBagWriter writer(path);
    writer.writeAt(ros::Time(kStart - 1.0), "/map", telvor_test::layoutIdOf<quor_msgs::MapMsg>(),
                   telvor_test::mapMsgBody(400, 400, uint32_t(kStart - 1.0)));
    const auto layout = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
    const std::string topic = "/horizontal_laser_2d/points2";
    writer.writeAt(ros::Time(kStart + 0.001), topic, layout, cloudBody(1, kStart, 1000));
    writer.writeAt(ros::Time(kStart + 1.001), topic, layout, cloudBody(2, kStart + 1.0, points));
  };
  return c;
}

// Bytes of one beam of the compact scan: range, angle, time, intensity.
constexpr size_t kScanBeamBytes = 7;

template <class T>
void appendList(std::vector<uint8_t>& body, const std::vector<T>& values) {
  const uint32_t count = uint32_t(values.size());
  const size_t at = body.size();
  body.resize(at + 4 + values.size() * sizeof(T));
  std::memcpy(body.data() + at, &count, 4);
  if (!values.empty())
    std::memcpy(body.data() + at + 4, values.data(), values.size() * sizeof(T));
}

// A compact scan of `beams` beams turning once round the sensor over 0.1 s,
// ranges 0.3 m to 8 m (some on the robot's body), written list by list.
std::vector<uint8_t> scanBody(uint32_t seq, double stamp, size_t beams) {
  std::mt19937 random(seq);
  std::uniform_int_distribution<int> range(300, 8000);
  std::uniform_int_distribution<int> intensity(0, 255);
  std::vector<uint16_t> ranges(beams);
  std::vector<int16_t> angles(beams);
  std::vector<uint16_t> times(beams);
  std::vector<uint8_t> intensities(beams);
  for (size_t i = 0; i < beams; ++i) {
    ranges[i] = uint16_t(range(random));
    angles[i] = int16_t(int64_t(-32768 + 65536.0 * double(i) / double(beams)));
    times[i] = uint16_t(1000.0 * double(i) / double(beams));
    intensities[i] = uint8_t(intensity(random));
  }
  const ros::Time time(stamp);
  std::vector<uint8_t> body =
      telvor_test::WireWriter().header(seq, time.sec, time.nsec, "laser").data();
  body.reserve(body.size() + 20 + beams * kScanBeamBytes);
  appendList(body, ranges);
  appendList(body, angles);
  appendList(body, times);
  appendList(body, intensities);
  const uint32_t carried = 0;
  body.insert(body.end(), reinterpret_cast<const uint8_t*>(&carried),
              reinterpret_cast<const uint8_t*>(&carried) + 4);
  return body;
}

// A scan of 1,000 beams, then one of `beams` one second later.
void writeScanBag(const std::string& path, size_t beams) {
  telvor_test::TestBagWriter writer(path);
  writeMapAndTransforms(writer);
  const auto layout = telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>();
  const std::string topic = "/horizontal_laser_2d/scan";
  writer.writeAt(ros::Time(kStart + 0.001), topic, layout, scanBody(1, kStart, 1000));
  writer.writeAt(ros::Time(kStart + 1.001), topic, layout, scanBody(2, kStart + 1.0, beams));
}

// "/horizontal_laser_2d/scan": the Lidar page's step from a scan of 1,000
// beams to one of `bytes` bytes of beams.
ViewStepCase lidarScanCase(const std::string& name, size_t bytes) {
  const size_t beams = bytes / kScanBeamBytes;
  ViewStepCase c;
  c.name = "lidarscan-" + name;
  c.label = "Lidar page, scan of " + std::to_string(beams) + " beams";
  c.page = "Lidar";
  c.writeBag = [beams](const std::string& path) { writeScanBag(path, beams); };
  c.step = [](MainWindow& window) {
    return telvor_test::clickPageButton(window, "Lidar", "goToNextButton");
  };
  return c;
}

// A file written beside the bag by an action, removed once it is done.
QString actionOutput(const char* suffix) {
  return QString("%1/lidar_action_%2%3")
      .arg(QString::fromStdString(std::filesystem::temp_directory_path().string()))
      .arg(getpid())
      .arg(suffix);
}

// An action on the lidar topics with the Lidar page in front of a bag whose
// lidar frames are two scans, the second of `bytes` bytes of beams: the
// step goes to it and runs the action there.
ViewStepCase lidarScanActionCase(const std::string& name, const std::string& label, size_t bytes,
                                 std::function<bool(MainWindow&)> action) {
  ViewStepCase c = lidarScanCase(name, bytes);
  c.name = "lidarscan-" + name;
  c.label += ", then " + label;
  c.step = [action](MainWindow& window) {
    return telvor_test::clickPageButton(window, "Lidar", "goToNextButton") && action(window);
  };
  return c;
}

bool clickLidarButton(MainWindow& window, const char* button) {
  return telvor_test::clickPageButton(window, "Lidar", button);
}

std::vector<ViewStepCase> lidarScanActionCases(size_t bytes, const std::string& size) {
  return {
      lidarScanActionCase(
          "ready-" + size, "\"Set all displayed messages ready\"", bytes,
          [](MainWindow& window) { return clickLidarButton(window, "setDisplayedReadyButton"); }),
      lidarScanActionCase("savemarks-" + size, "ready and \"Save fog mark data\"", bytes,
                          [](MainWindow& window) {
                            const bool clicked =
                                clickLidarButton(window, "setDisplayedReadyButton") &&
                                clickLidarButton(window, "saveMarksButton");
                            // The next run starts without marks again: the
                            // side file is named after the bag, which the
                            // window's title names.
                            QString bag = window.windowTitle().section(" - ", -1);
                            bag.chop(4);
                            const bool saved = QFile::remove(bag + ".lidar_aux");
                            return clicked && saved;
                          }),
      lidarScanActionCase(
          "exportall-" + size, "ready and \"Export all ready messages\" as CSV", bytes,
          [](MainWindow& window) {
            static telvor_test::AnsweringPrompter prompter;
            prompter.openName = prompter.saveName = actionOutput(".csv");
            Prompter::install(&prompter);
            const bool clicked = clickLidarButton(window, "setDisplayedReadyButton") &&
                                 clickLidarButton(window, "exportAllButton");
            const bool written = QFile::exists(prompter.saveName);
            QFile::remove(prompter.saveName);
            return clicked && written;
          }),
      lidarScanActionCase("baselink-" + size, "\"Export base_link lidar points...\"", bytes,
                          [](MainWindow& window) {
                            static telvor_test::AnsweringPrompter prompter;
                            prompter.openName = prompter.saveName = actionOutput(".csv");
                            Prompter::install(&prompter);
                            auto* action =
                                window.findChild<QAction*>("exportBaseLinkLidarPointsAction");
                            if (action == nullptr)
                              return false;
                            action->trigger();
                            const bool written = QFile::exists(prompter.saveName);
                            QFile::remove(prompter.saveName);
                            return written;
                          }),
  };
}

// ---- The "Bag" page's field tree ----

using telvor_test::robotTrendBody;
using telvor_test::WireWriter;

std::vector<uint8_t> trackedPoseBody(double stamp) {
  geometry_msgs::PoseStamped pose;
  pose.header.stamp = ros::Time(stamp);
  pose.header.frame_id = "map";
  pose.pose.position.x = 0.5 * (stamp - kStart) - 1.0;
  pose.pose.position.y = 0.5;
  pose.pose.orientation.w = 1.0;
  return telvor_test::serializedBody(pose);
}

// Whether a message of `topic` completes a navigation frame by itself.
bool completesFrame(const std::string& topic) {
  quor::NaviFrameBuilder builder;
  builder.beginBag(ros::Time(kStart - 1.0), ros::Time(kStart + 3.0), {"/map", topic});
  return builder.completesFrame(topic);
}

// The map and transforms, then two navigation frames: `writeFirst` writes
// the first frame's messages just after kStart, `writeSecond` the next
// frame's just before kStart + 1; "/tracked_pose" completes each frame
// unless the messages of `topic` do.
void writeTwoFrameBag(const std::string& path, const std::string& topic,
                      const std::function<void(telvor_test::TestBagWriter&)>& writeFirst,
                      const std::function<void(telvor_test::TestBagWriter&)>& writeSecond) {
  telvor_test::TestBagWriter writer(path);
  writeMapAndTransforms(writer);
  const bool withPoses = !completesFrame(topic);
  const auto pose = telvor_test::layoutIdOf<geometry_msgs::PoseStamped>();
  writeFirst(writer);
  if (withPoses)
    writer.writeAt(ros::Time(kStart + 0.01), "/tracked_pose", pose, trackedPoseBody(kStart + 0.01));
  writeSecond(writer);
  if (withPoses)
    writer.writeAt(ros::Time(kStart + 1.01), "/tracked_pose", pose, trackedPoseBody(kStart + 1.01));
}

// A case of one topic: an ordinary body in the first frame, the large one
// (made only when the bag is written) in the next.
ViewStepCase fieldTreeCase(const std::string& name, const std::string& label,
                           const std::string& topic, const telvor_test::LayoutId& layout,
                           std::function<std::vector<uint8_t>(bool large)> body) {
  ViewStepCase c;
  c.name = name;
  c.label = "Bag page, " + label;
  c.page = "Bag";
  c.writeBag = [topic, layout, body](const std::string& path) {
    writeTwoFrameBag(
        path, topic,
        [&](telvor_test::TestBagWriter& writer) {
          writer.writeAt(ros::Time(kStart + 0.005), topic, layout, body(false));
        },
        [&](telvor_test::TestBagWriter& writer) {
          writer.writeAt(ros::Time(kStart + 1.0), topic, layout, body(true));
        });
  };
  c.step = [](MainWindow& window) {
    return telvor_test::clickPageButton(window, "Bag", "goToNextFrameButton");
  };
  return c;
}

std::vector<uint8_t> markerArrayBody(size_t markers, size_t points, double stamp) {
  visualization_msgs::MarkerArray array;
  array.markers.resize(markers);
  for (size_t i = 0; i < markers; ++i) {
    visualization_msgs::Marker& m = array.markers[i];
    m.header.frame_id = "odom";
    m.header.stamp = ros::Time(stamp);
    m.ns = "dwa";
    m.id = int32_t(i);
    m.type = visualization_msgs::Marker::LINE_STRIP;
    m.pose.orientation.w = 1.0;
    m.scale.x = 0.02;
    m.color.g = 1.0f;
    m.color.a = 1.0f;
    m.text = "v=0.5";
    // A fan of arcs ahead of the robot, each 1 m long.
    const double turn = markers > 1 ? -1.0 + 2.0 * double(i % 101) / 100.0 : 0.3;
    m.points.resize(points);
    for (size_t j = 0; j < points; ++j) {
      const double s = points > 1 ? double(j) / double(points - 1) : 0.0;
      m.points[j].x = 1.0 + s * std::cos(turn * s);
      m.points[j].y = 0.5 + s * std::sin(turn * s);
    }
  }
  return telvor_test::serializedBody(array);
}

ViewStepCase dwaCase(const std::string& name, const char* topic, size_t markers, size_t points) {
  return fieldTreeCase(name,
                       std::string(topic) + ", " + std::to_string(markers) + " markers of " +
                           std::to_string(points) + " points",
                       topic, telvor_test::layoutIdOf<visualization_msgs::MarkerArray>(),
                       [markers, points](bool large) {
                         return large ? markerArrayBody(markers, points, kStart + 1.0)
                                      : markerArrayBody(20, 10, kStart);
                       });
}

ViewStepCase alertsCase(const std::string& name, int alerts) {
  return fieldTreeCase(name, "/alerts, " + std::to_string(alerts) + " alerts", "/alerts",
                       telvor_test::layoutIdOf<quor_msgs::Alerts>(), [alerts](bool large) {
                         return telvor_test::alertsBody(large ? alerts : 2, uint32_t(kStart), 0);
                       });
}

// The same with the map's dashboard showing every line but its alerts,
// which it writes out one by one: the step then times the field tree.
ViewStepCase alertsWithoutDashboardCase(const std::string& name, int alerts) {
  ViewStepCase c = alertsCase(name, alerts);
  c.label += " (dashboard without alerts)";
  c.step = [](MainWindow& window) {
    auto* dashboard = window.findChild<Dashboard*>();
    if (dashboard == nullptr)
      return false;
    dashboard->setItems({7, 1, 2, 3, 4, 5});
    return telvor_test::clickPageButton(window, "Bag", "goToNextFrameButton");
  };
  return c;
}

// quor_msgs/PlanningState as planningStateBody writes it, with `reasons`
// fail reasons.
std::vector<uint8_t> planningStateBody(uint32_t reasons) {
  WireWriter w;
  w.i32(7).i32(1).i32(3).i32(11);
  w.count(reasons);
  for (uint32_t i = 0; i < reasons; ++i)
    w.i32(int32_t(1 + i % 20));
  w.f32(4.5f).count(1).pose(3, 4, 0, 0, 0, 0, 1).u32(0);
  w.pose(0, 0, 0, 0, 0, 0, 1).i32(0).pose(0, 0, 0, 0, 0, 0, 1).i32(0);
  w.string("map-1");
  for (int i = 0; i < 10; ++i)
    w.boolean(false);
  return w.data();
}

ViewStepCase failReasonsCase(const std::string& name, uint32_t reasons) {
  return fieldTreeCase(name, "/planning_state, " + std::to_string(reasons) + " fail reasons",
                       "/planning_state", telvor_test::layoutIdOf<quor_msgs::PlanningState>(),
                       [reasons](bool large) { return planningStateBody(large ? reasons : 2); });
}

ViewStepCase v2xCase(const std::string& name, int robots, int pathPoints) {
  ViewStepCase c =
      fieldTreeCase(name,
                    "/v2x/inbound, " + std::to_string(robots) + " robots with paths of " +
                        std::to_string(pathPoints) + " points",
                    "", {}, {});
  c.writeBag = [robots, pathPoints](const std::string& path) {
    const auto layout = telvor_test::layoutIdOf<quor_msgs::UInt8Array>();
    writeTwoFrameBag(
        path, "/v2x/inbound",
        [&](telvor_test::TestBagWriter& writer) {
          writer.writeAt(ros::Time(kStart + 0.005), "/v2x/inbound", layout,
                         robotTrendBody("first", 20));
        },
        [&](telvor_test::TestBagWriter& writer) {
          for (int i = 0; i < robots; ++i) {
            writer.writeAt(ros::Time(kStart + 0.1 + 0.8 * double(i) / double(robots)),
                           "/v2x/inbound", layout,
                           robotTrendBody("r" + std::to_string(i), pathPoints));
          }
        });
  };
  // Every robot message makes a frame of its own: the step goes to the
  // last frame, the one that has heard them all.
  c.step = [](MainWindow& window) {
    return telvor_test::clickPageButton(window, "Bag", "goToEndFrameButton");
  };
  return c;
}

std::vector<float> zigzag(size_t points) {
  std::vector<float> coordinates(2 * points);
  for (size_t i = 0; i < points; ++i) {
    coordinates[2 * i] = -5.0f + 10.0f * float(i % 1000) / 1000.0f;
    coordinates[2 * i + 1] = 0.001f * float(i % 7919);
  }
  return coordinates;
}

// The step, then the field tree's copy of the route or footprint as C code,
// as its context menu runs it.
bool stepAndCopy(MainWindow& window, void (FieldTreeWidgetLogic::*copy)()) {
  if (!telvor_test::clickPageButton(window, "Bag", "goToNextFrameButton"))
    return false;
  auto* logic = window.findChild<FieldTreeWidgetLogic*>();
  if (logic == nullptr)
    return false;
  (logic->*copy)();
  return true;
}

ViewStepCase routeCase(const std::string& name, size_t points) {
  ViewStepCase c = fieldTreeCase(
      name, "/planning/move_to, a route of " + std::to_string(points) + " points, copied as code",
      "/planning/move_to", telvor_test::layoutIdOf<planning_ros::MoveTo>(), [points](bool large) {
        telvor_test::MoveToFields fields;
        fields.givenRoute = zigzag(large ? points : 3);
        return telvor_test::moveToBody(fields);
      });
  c.step = [](MainWindow& window) {
    return stepAndCopy(window, &FieldTreeWidgetLogic::copyGivenRouteAsCode);
  };
  return c;
}

ViewStepCase footprintCase(const std::string& name, size_t points) {
  ViewStepCase c = fieldTreeCase(
      name, "/robot_model, a footprint of " + std::to_string(points) + " points, copied as code",
      "/robot_model", telvor_test::layoutIdOf<quor_msgs::RobotModel>(), [points](bool large) {
        return telvor_test::robotModelBody(zigzag(large ? points : 4), 0.6f);
      });
  c.step = [](MainWindow& window) {
    return stepAndCopy(window, &FieldTreeWidgetLogic::copyFootprintAsCode);
  };
  return c;
}

// The copy alone: the first frame already holds the message (the load
// draws it), and the step goes to the next frame, which holds the same
// message object, so no view draws anything anew; then the copy.
ViewStepCase copyOnlyCase(ViewStepCase c, const std::string& topic,
                          const telvor_test::LayoutId& layout,
                          std::function<std::vector<uint8_t>()> body) {
  c.label += " (the copy alone)";
  c.writeBag = [topic, layout, body](const std::string& path) {
    telvor_test::TestBagWriter writer(path);
    writeMapAndTransforms(writer);
    const auto pose = telvor_test::layoutIdOf<geometry_msgs::PoseStamped>();
    writer.writeAt(ros::Time(kStart + 0.005), topic, layout, body());
    if (!completesFrame(topic))
      writer.writeAt(ros::Time(kStart + 0.01), "/tracked_pose", pose,
                     trackedPoseBody(kStart + 0.01));
    writer.writeAt(ros::Time(kStart + 1.01), "/tracked_pose", pose, trackedPoseBody(kStart + 1.01));
  };
  return c;
}

ViewStepCase routeCopyCase(const std::string& name, size_t points) {
  return copyOnlyCase(routeCase(name, points), "/planning/move_to",
                      telvor_test::layoutIdOf<planning_ros::MoveTo>(), [points] {
                        telvor_test::MoveToFields fields;
                        fields.givenRoute = zigzag(points);
                        return telvor_test::moveToBody(fields);
                      });
}

ViewStepCase footprintCopyCase(const std::string& name, size_t points) {
  return copyOnlyCase(footprintCase(name, points), "/robot_model",
                      telvor_test::layoutIdOf<quor_msgs::RobotModel>(),
                      [points] { return telvor_test::robotModelBody(zigzag(points), 0.6f); });
}

std::vector<uint8_t> depthImageBody(uint32_t width, uint32_t height, double stamp) {
  sensor_msgs::Image image;
  image.header.stamp = ros::Time(stamp);
  image.header.frame_id = "downward_camera";
  image.width = width;
  image.height = height;
  image.encoding = "16UC1";
  image.step = 2 * width;
  image.data.resize(size_t(image.step) * height);
  for (size_t i = 0; i < image.data.size(); i += 2) {
    const uint16_t depth = uint16_t(500 + (i / 2) % 3000);
    image.data[i] = uint8_t(depth & 0xff);
    image.data[i + 1] = uint8_t(depth >> 8);
  }
  return telvor_test::serializedBody(image);
}

ViewStepCase depthCase(const std::string& name, uint32_t width, uint32_t height) {
  return fieldTreeCase(
      name, "downward depth image of " + std::to_string(width) + " x " + std::to_string(height),
      "/depth_camera/downward/image", telvor_test::layoutIdOf<sensor_msgs::Image>(),
      [width, height](bool large) {
        return large ? depthImageBody(width, height, kStart + 1.0)
                     : depthImageBody(640, 480, kStart);
      });
}

ViewStepCase pathCase(const std::string& name, int points) {
  return fieldTreeCase(
      name, "/primary_path of " + std::to_string(points) + " poses", "/primary_path",
      telvor_test::layoutIdOf<quor_msgs::Path2D>(), [points](bool large) {
        return telvor_test::path2dBody(large ? points : 100, 1, uint32_t(kStart), 0);
      });
}

ViewStepCase chargersCase(const std::string& name, uint32_t poses) {
  return fieldTreeCase(name, "/detected_features/chargers, " + std::to_string(poses) + " poses",
                       "/detected_features/chargers",
                       telvor_test::layoutIdOf<quor_msgs::DetectedFeaturesMsg>(),
                       [poses](bool large) {
                         WireWriter w;
                         const uint32_t count = large ? poses : 1;
                         w.count(count);
                         for (uint32_t i = 0; i < count; ++i)
                           w.pose(2.0 + 0.001 * double(i % 1000), 1.0, 0, 0, 0, 0, 1);
                         return w.count(0).data();
                       });
}

ViewStepCase gatesCase(const std::string& name, uint32_t gates) {
  return fieldTreeCase(name, "/detected_features/gates, " + std::to_string(gates) + " gates",
                       "/detected_features/gates",
                       telvor_test::layoutIdOf<quor_msgs::GateFeatures>(), [gates](bool large) {
                         // Every state unknown but the last: the row reads the
                         // first known one.
                         const uint32_t count = large ? gates : 2;
                         WireWriter w;
                         w.count(count);
                         for (uint32_t i = 0; i < count; ++i)
                           w.string("");
                         w.count(count);
                         for (uint32_t i = 0; i < count; ++i)
                           w.i32(i + 1 == count ? 1 : 0);
                         return w.count(0).data();
                       });
}

std::vector<ViewStepCase> fieldTreeCases() {
  const char* candidates = "/planning/dwa_candidate_paths";
  const char* filtered = "/planning/dwa_candidate_filtered_paths";
  return {
      alertsCase("alerts-20", 20),
      alertsCase("alerts-40960", 40960),
      alertsCase("alerts-19.4M", 19400000),
      alertsWithoutDashboardCase("alerts-40960-nodash", 40960),
      alertsWithoutDashboardCase("alerts-19.4M-nodash", 19400000),
      dwaCase("dwa-300", candidates, 300, 10),
      dwaCase("dwa-1024x1024", candidates, 1024, 1024),
      dwaCase("dwa-65536", candidates, 65536, 10),
      dwaCase("dwa-1.29M", candidates, 1290000, 10),
      dwaCase("dwa-filtered-1.29M", filtered, 1290000, 10),
      dwaCase("dwa-points-1000", candidates, 1, 1000),
      dwaCase("dwa-points-65536", candidates, 1, 65536),
      dwaCase("dwa-points-21.8M", candidates, 1, 21800000),
      failReasonsCase("fail-reasons-3", 3),
      failReasonsCase("fail-reasons-40960", 40960),
      failReasonsCase("fail-reasons-131M", 131000000),
      v2xCase("v2x-5x50", 5, 50),
      v2xCase("v2x-1x32767", 1, 32767),
      v2xCase("v2x-4000x1024", 4000, 1024),
      v2xCase("v2x-4000x32767", 4000, 32767),
      routeCase("route-500", 500),
      routeCase("route-65.5M", 65500000),
      routeCopyCase("route-copy-1M", 1000000),
      routeCopyCase("route-copy-65.5M", 65500000),
      footprintCase("footprint-40", 40),
      footprintCase("footprint-65.5M", 65500000),
      footprintCopyCase("footprint-copy-1M", 1000000),
      footprintCopyCase("footprint-copy-65.5M", 65500000),
      depthCase("depth-640x480", 640, 480),
      depthCase("depth-8192x8192", 8192, 8192),
      depthCase("depth-16384x16000", 16384, 16000),
      pathCase("path-43.6M", 43600000),
      chargersCase("chargers-9.3M", 9300000),
      gatesCase("gates-65.5M", 65500000),
  };
}

// ---- The "V2X" page ----

// The v2x cases with the "V2X" page in front (named "v2xpage-RxP"): the
// step still goes to the Bag page's last frame, where the V2X page lists
// and draws every robot heard.
std::vector<ViewStepCase> v2xPageCases() {
  struct Size {
    int robots;
    int pathPoints;
  };
  const Size sizes[] = {{5, 50}, {64, 32767}, {640, 1024}, {4000, 1024}, {4000, 32767}};
  std::vector<ViewStepCase> cases;
  for (const Size& size : sizes) {
    const std::string name = std::to_string(size.robots) + "x" + std::to_string(size.pathPoints);
    ViewStepCase c = v2xCase("v2xpage-" + name, size.robots, size.pathPoints);
    c.label = "V2X page" + c.label.substr(std::string("Bag page").size());
    c.page = "V2X";
    cases.push_back(c);
  }
  return cases;
}
}  // namespace

// The map items, the dashboard, the V2X views and the Route page.
namespace map_views {

using Bytes = std::vector<uint8_t>;
using BodyWriter = std::function<Bytes()>;
using telvor_test::WireWriter;

// 500 MiB of message body, the largest size of each kind.
constexpr size_t kLargestBody = size_t(500) * 1024 * 1024;

// Poses and points stay inside the map the view fits, along the aisles of
// the middle 18 m x 18 m.
Bytes pathBody(size_t poses) {
  return telvor_test::sized::aislePath(poses, kStart);
}

Bytes givenRouteBody(size_t points) {
  return telvor_test::sized::aisleMoveTo(points);
}

// A map-frame cloud of x, y, z floats.
Bytes planarCloud(size_t points) {
  return telvor_test::sized::mapCloudOfPoints(points, kStart);
}

// A square grid of `side` x `side` columns over the middle 18 m, every
// `step`-th column occupied.
Bytes voxelGridBody(size_t side, size_t step) {
  return telvor_test::sized::voxelGridOfColumns(int(side), step, kStart);
}

constexpr char kDigest[] = "0badf00d";

// The "RT" payload of one robot at (4, 3) whose footprint digest is
// kDigest, followed by `padding` bytes no reader looks at.
Bytes robotTrendPayload(size_t padding) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->setUid("robot-17");
  trend->setMapUid("a1b2c3d4");
  trend->setFootprintDigest(kDigest);
  trend->radius = 0.45f;
  trend->trend = {{4.0f, 3.0f}, {4.2f, 3.0f}, {4.4f, 3.1f}};
  trend->path = {{4.0f, 3.0f}, {6.0f, 3.0f}, {8.0f, 5.0f}};
  return telvor_test::robotTrendRecord(*trend, padding);
}

// One footprint of kDigest with `points` points round a circle.
Bytes footprintsBody(size_t points) {
  WireWriter w;
  w.count(1).string(kDigest).count(uint32_t(2 * points));
  for (size_t i = 0; i < points; ++i) {
    const double angle = 2.0 * M_PI * double(i) / double(points);
    w.f32(float(0.5 * std::cos(angle))).f32(float(0.6 * std::sin(angle)));
  }
  return w.data();
}

struct Message {
  std::string topic;
  telvor_test::LayoutId layout;
  BodyWriter body;
};

// The first frame at kStart + 0.5 holds `first`, written at the bag's
// begin, where no message completes a frame; the next frame holds `next`,
// completed by its own message or by "/tracked_pose" at kStart + 1.5.
void writeTwoFrames(const std::string& path, const std::vector<Message>& first,
                    const std::vector<Message>& next) {
  telvor_test::TestBagWriter writer(path);
  writeMapAndTransforms(writer);
  const auto write = [&writer](double t, const std::vector<Message>& messages) {
    for (const Message& m : messages)
      writer.writeAt(ros::Time(t), m.topic, m.layout, m.body());
  };
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.orientation.w = 1.0;
  const auto tracked = telvor_test::layoutIdOf<geometry_msgs::PoseStamped>();
  write(kStart - 1.0, first);
  writer.writeAt(ros::Time(kStart + 0.5), "/tracked_pose", tracked,
                 telvor_test::serializedBody(pose));
  write(kStart + 1.0, next);
  writer.writeAt(ros::Time(kStart + 1.5), "/tracked_pose", tracked,
                 telvor_test::serializedBody(pose));
}

bool goToNextFrame(MainWindow& window) {
  return telvor_test::clickPageButton(window, "Bag", "goToNextFrameButton");
}

ViewStepCase frameStepCase(const std::string& name, const std::string& label, const QString& page,
                           std::vector<Message> first, std::vector<Message> next) {
  ViewStepCase c;
  c.name = name;
  c.label = label;
  c.page = page;
  c.writeBag = [first, next](const std::string& path) { writeTwoFrames(path, first, next); };
  c.step = goToNextFrame;
  return c;
}

std::string sizeName(size_t count) {
  char text[32];
  if (count >= 1000000)
    std::snprintf(text, sizeof text, "%.1fM", double(count) / 1e6);
  else
    std::snprintf(text, sizeof text, "%zu", count);
  return text;
}

ViewStepCase pathCase(size_t poses) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::Path2D>();
  return frameStepCase("path-" + sizeName(poses), "map, /path of " + sizeName(poses) + " poses",
                       "Bag", {{"/path", layout, [] { return pathBody(1000); }}},
                       {{"/path", layout, [poses] { return pathBody(poses); }}});
}

ViewStepCase givenRouteCase(size_t points) {
  const auto layout = telvor_test::layoutIdOf<planning_ros::MoveTo>();
  return frameStepCase(
      "route-" + sizeName(points), "map, given route of " + sizeName(points) + " points", "Bag",
      {{"/planning/move_to", layout, [] { return givenRouteBody(100); }}},
      {{"/planning/move_to", layout, [points] { return givenRouteBody(points); }}});
}

ViewStepCase scanPointsCase(size_t points) {
  const auto layout = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
  return frameStepCase(
      "scan-" + sizeName(points), "map, /scan_matched_points2 of " + sizeName(points) + " points",
      "Bag", {{"/scan_matched_points2", layout, [] { return planarCloud(3000); }}},
      {{"/scan_matched_points2", layout, [points] { return planarCloud(points); }}});
}

ViewStepCase voxelCase(const std::string& name, size_t side, size_t step) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::VoxelGridMsg>();
  const size_t occupied = (side * side + step - 1) / step;
  return frameStepCase(
      "voxel-" + name,
      "map, 1 cm voxel grid of " + sizeName(side * side) + " columns, " + sizeName(occupied) +
          " occupied",
      "Bag", {{"/voxel_grid/1cm/1hz", layout, [] { return voxelGridBody(100, 3); }}},
      {{"/voxel_grid/1cm/1hz", layout, [side, step] { return voxelGridBody(side, step); }}});
}

ViewStepCase alertsCase(size_t alerts) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::Alerts>();
  return frameStepCase(
      "alerts-" + sizeName(alerts), "dashboard, /alerts of " + sizeName(alerts) + " alerts", "Bag",
      {{"/alerts", layout, [] { return telvor_test::alertsBody(3, uint32_t(kStart), 0); }}},
      {{"/alerts", layout,
        [alerts] { return telvor_test::alertsBody(int(alerts), uint32_t(kStart), 0); }}});
}

ViewStepCase footprintCase(size_t points) {
  const auto payload = telvor_test::layoutIdOf<quor_msgs::UInt8Array>();
  const auto footprints = telvor_test::layoutIdOf<quor_msgs::NearbyRobotFootprints>();
  return frameStepCase(
      "footprint-" + sizeName(points),
      "V2X page, robot footprint of " + sizeName(points) + " points", "V2X",
      {{"/v2x/inbound", payload, [] { return robotTrendPayload(0); }},
       {"/nearby_robot_footprints", footprints, [] { return footprintsBody(28); }}},
      {{"/nearby_robot_footprints", footprints, [points] { return footprintsBody(points); }}});
}

ViewStepCase inboundCase(size_t bytes) {
  const auto payload = telvor_test::layoutIdOf<quor_msgs::UInt8Array>();
  return frameStepCase("inbound-" + sizeName(bytes),
                       "V2X page, inbound trend payload of " + sizeName(bytes) + " bytes", "V2X",
                       {{"/v2x/inbound", payload, [] { return robotTrendPayload(0); }}},
                       {{"/v2x/inbound", payload, [bytes] { return robotTrendPayload(bytes); }}});
}

// Triggers the entry of the Bag page's "more actions" menu named `entry`
// with the dialog it opens looked at, then repaints the map view so that
// the step ends.
bool openBagPageDialog(MainWindow& window, const QString& entry) {
  // The dialog is looked at, as a user opens it, then closed.
  static telvor_test::AnsweringPrompter prompter;
  prompter.showDialogs = true;
  Prompter::install(&prompter);
  auto* more = window.findChild<QToolButton*>("moreActionButton");
  if (more == nullptr || more->menu() == nullptr)
    return false;
  for (QAction* action : more->menu()->actions()) {
    if (action->text() == entry) {
      action->trigger();
      telvor_test::mapViewport(window)->update();
      return true;
    }
  }
  return false;
}

ViewStepCase inboundListCase(size_t bytes) {
  const auto payload = telvor_test::layoutIdOf<quor_msgs::UInt8Array>();
  ViewStepCase c = frameStepCase(
      "v2xlist-" + sizeName(bytes), "V2X inbound list, a payload of " + sizeName(bytes) + " bytes",
      "Bag", {{"/v2x/inbound", payload, [] { return robotTrendPayload(0); }}},
      {{"/v2x/inbound", payload, [bytes] { return robotTrendPayload(bytes); }}});
  c.step = [](MainWindow& window) {
    return openBagPageDialog(window, "Show V2X inbound message list...");
  };
  return c;
}

ViewStepCase costmapDriftCase(int side) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::CostmapMsg>();
  ViewStepCase c = frameStepCase(
      "drift-" + sizeName(size_t(side) * size_t(side)),
      "low-res costmap drift, a costmap of " + sizeName(size_t(side) * size_t(side)) + " cells",
      "Bag",
      {{"/costmap/low_res", layout,
        [] { return telvor_test::costmapBody(200, 0.05f, 1, uint32_t(kStart), 0); }}},
      {{"/costmap/low_res", layout,
        [side] { return telvor_test::costmapBody(side, 0.05f, 2, uint32_t(kStart), 0); }}});
  c.step = [](MainWindow& window) {
    return openBagPageDialog(window, "Show low-res costmap origin and drift...");
  };
  return c;
}

// "/planning_state" of move action 7 (moving, or succeeded and viewport
// blocked) with `failReasons` fail reasons, in the current layout.
Bytes planningStateBody(bool moving, size_t failReasons) {
  WireWriter w;
  w.i32(7).i32(1).i32(moving ? 2 : 4).i32(0);
  w.count(uint32_t(failReasons));
  for (size_t i = 0; i < failReasons; ++i)
    w.i32(int32_t(i % 40));
  w.f32(4.5f).count(1).pose(3, 4, 0, 0, 0, 0, 1).u32(0);
  w.pose(0, 0, 0, 0, 0, 0, 1).i32(0).pose(0, 0, 0, 0, 0, 0, 1).i32(0).string("map-1");
  for (int flag = 0; flag < 10; ++flag)
    w.boolean(flag == 4 && !moving);
  return w.data();
}

// The move task list or the viewport-blocked periods (`entry` of the Bag
// page's menu) of a bag whose second planning state holds `failReasons`
// fail reasons.
ViewStepCase planningStateCase(const std::string& name, const QString& entry, size_t failReasons) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::PlanningState>();
  ViewStepCase c =
      frameStepCase(name + "-" + sizeName(failReasons),
                    qPrintable(entry.left(entry.size() - 3) + ", a planning state of " +
                               QString::fromStdString(sizeName(failReasons)) + " fail reasons"),
                    "Bag", {{"/planning_state", layout, [] { return planningStateBody(true, 1); }}},
                    {{"/planning_state", layout,
                      [failReasons] { return planningStateBody(false, failReasons); }}});
  c.step = [entry](MainWindow& window) { return openBagPageDialog(window, entry); };
  return c;
}

// The Route page in front of a first frame holding the large path; the
// step adds it as a route from the page's menu.
ViewStepCase routePageCase(size_t poses) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::Path2D>();
  ViewStepCase c = frameStepCase(
      "routepage-" + sizeName(poses), "Route page, current /path of " + sizeName(poses) + " poses",
      "Route", {{"/path", layout, [poses] { return pathBody(poses); }}}, {});
  c.step = [](MainWindow& window) {
    auto* page = window.findChild<RoutePage*>();
    if (page == nullptr)
      return false;
    const std::unique_ptr<QMenu> menu = page->makeRouteListContextMenu(QPoint(2, 2));
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
      if (action->text() == "Add current path as route.") {
        action->trigger();
        return true;
      }
    }
    return false;
  };
  return c;
}

std::vector<ViewStepCase> mapViewCases() {
  const size_t largestPath = kLargestBody / 12;
  return {
      pathCase(20000),
      pathCase(2621440),
      pathCase(largestPath),
      givenRouteCase(20000),
      givenRouteCase(2621440),
      givenRouteCase(kLargestBody / 8),
      scanPointsCase(30000),
      scanPointsCase(1310720),
      scanPointsCase(kLargestBody / 12),
      voxelCase("ordinary", 400, 3),
      voxelCase("1.3M", 1146, 1),
      voxelCase("largest", 16192, 1),
      alertsCase(5),
      alertsCase(25600),
      alertsCase(kLargestBody / 27),
      footprintCase(28),
      footprintCase(40960),
      footprintCase(kLargestBody / 8),
      inboundCase(kLargestBody),
      inboundListCase(30),
      inboundListCase(655360),
      inboundListCase(kLargestBody),
      costmapDriftCase(16190),
      planningStateCase("movetasks", "Show move task list...", kLargestBody / 4),
      planningStateCase("blocked", "Show viewport blocked period...", kLargestBody / 4),
      routePageCase(20000),
      routePageCase(2621440),
      routePageCase(largestPath),
  };
}

}  // namespace map_views

// Map features and long texts.
//   mapinfo-walls-N (Map page in front): "/map/info" whose overlays hold N
//     two-point virtual walls (about 140 bytes a wall).
//   mapinfo-mixed-N, mapinfo-mixed-N-map: N features, a mix of waypoints,
//     virtual walls and four-corner slow zones (about 150 bytes a feature),
//     with the Bag page or the Map page in front.
//   text-alert-N: "/alerts" of one alert whose msg holds N bytes; the step
//     opens the "/alerts" row and its alert and paints the tree twice (the
//     second paint is a later repaint); -copy then copies all of "/alerts".
//   text-intent-2xN: "/planning_intent" whose target_id and rack_area_id
//     hold N bytes each; the step opens the row and paints the tree twice.
//   text-alert-KIND-N: text-alert-N whose msg holds N bytes that are not
//     all UTF-8: b0 every byte 0xB0 (a lone continuation byte), half N/2
//     ASCII bytes then N/2 bytes 0xB0, latin1 a French text in Latin-1,
//     smile four-byte characters; the cell's words come as a note.
namespace long_texts {

using map_views::Bytes;
using map_views::frameStepCase;
using map_views::kLargestBody;
using map_views::sizeName;

// One feature of each kind in turn, inside the 20 m map.
std::string featureText(size_t i, bool wallsOnly) {
  const double x = -9.0 + 0.01 * double(i % 1800);
  const double y = -9.0 + 0.01 * double((i / 1800) % 1800);
  char text[320];
  const int kind = wallsOnly ? 1 : int(i % 3);
  if (kind == 0)
    std::snprintf(text, sizeof text,
                  R"({"id":"p%zu","type":"Feature","properties":{"type":"25","yaw":"90"},)"
                  R"("geometry":{"type":"Point","coordinates":[%.2f,%.2f]}})",
                  i, x, y);
  else if (kind == 1)
    std::snprintf(text, sizeof text,
                  R"({"id":"w%zu","type":"Feature","properties":{"lineType":"2"},)"
                  R"("geometry":{"type":"LineString","coordinates":[[%.2f,%.2f],[%.2f,%.2f]]}})",
                  i, x, y, x + 0.5, y + 0.2);
  else
    std::snprintf(text, sizeof text,
                  R"({"id":"z%zu","type":"Feature","properties":{"regionType":"2"},)"
                  R"("geometry":{"type":"Polygon","coordinates":[[[%.2f,%.2f],[%.2f,%.2f],)"
                  R"([%.2f,%.2f],[%.2f,%.2f],[%.2f,%.2f]]]}})",
                  i, x, y, x + 0.3, y, x + 0.3, y + 0.3, x, y + 0.3, x, y);
  return text;
}

Bytes mapInfoBody(size_t features, bool wallsOnly) {
  std::string overlays = R"({"name":"floor-1","uid":"map-1","overlays":)"
                         R"({"type":"FeatureCollection","features":[)";
  overlays.reserve(overlays.size() + 150 * features + 16);
  for (size_t i = 0; i < features; ++i) {
    if (i > 0)
      overlays += ',';
    overlays += featureText(i, wallsOnly);
  }
  overlays += "]}}";
  telvor_test::WireWriter w;
  w.time(uint32_t(kStart), 0).string("floor-1").string("map-1").i32(3).i32(2);
  w.f32(0.05f).i32(400).i32(400).pose(-10, -10, 0, 0, 0, 0, 1).string(overlays);
  return w.data();
}

ViewStepCase mapInfoCase(const std::string& name, size_t features, bool wallsOnly,
                         const QString& page) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::MapInfo>();
  const std::string what = wallsOnly ? " virtual walls" : " features";
  return frameStepCase(
      name, page.toStdString() + " page, /map/info of " + sizeName(features) + what, page,
      {{"/map/info", layout, [wallsOnly] { return mapInfoBody(12, wallsOnly); }}},
      {{"/map/info", layout, [features, wallsOnly] { return mapInfoBody(features, wallsOnly); }}});
}

// The top-level row of the field tree labelled `label`.
QTreeWidgetItem* fieldTreeRow(MainWindow& window, const QString& label, QTreeWidget** tree) {
  *tree = window.findChild<QTreeWidget*>("fieldTreeWidget");
  for (int i = 0; *tree != nullptr && i < (*tree)->topLevelItemCount(); ++i)
    if ((*tree)->topLevelItem(i)->text(0) == label)
      return (*tree)->topLevelItem(i);
  return nullptr;
}

// "Go to next", then the row labelled `label` opened with its children,
// the tree painted and painted again; then, when asked, "Copy all
// children" of the row.
bool stepOpenAndPaint(MainWindow& window, const QString& label, bool copy) {
  if (!map_views::goToNextFrame(window))
    return false;
  QTreeWidget* tree = nullptr;
  QTreeWidgetItem* row = fieldTreeRow(window, label, &tree);
  if (row == nullptr)
    return false;
  row->setExpanded(true);
  for (int i = 0; i < row->childCount(); ++i)
    row->child(i)->setExpanded(true);
  tree->viewport()->repaint();
  tree->viewport()->repaint();
  if (copy) {
    QMenu menu;
    addCopyActions(&menu, row, 0);
    for (QAction* action : menu.actions())
      if (action->text() == "Copy all children")
        action->trigger();
  }
  return true;
}

Bytes alertBody(const std::string& text) {
  telvor_test::WireWriter w;
  w.time(uint32_t(kStart), 0).string("attention").count(1);
  w.i32(1002).i32(1).string(text).boolean(false);
  return w.data();
}

Bytes alertBody(size_t textBytes) {
  return alertBody(std::string(textBytes, 'a'));
}

// `bytes` bytes of the kind named (see the cases above).
std::string textOfKind(const std::string& kind, size_t bytes) {
  if (kind == "b0")
    return std::string(bytes, '\xB0');
  if (kind == "half")
    return std::string(bytes / 2, 'a') + std::string(bytes - bytes / 2, '\xB0');
  const std::string piece = kind == "smile" ? "\xF0\x9F\x98\x80"
                                            : "caf\xE9 cr\xE8me br\xFBl\xE9\x65, 20 \xB0"
                                              "C; ";
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() + piece.size() <= bytes)
    text += piece;
  text.append(bytes - text.size(), 'a');
  return text;
}

// What the "/alerts" row's alert shows of its msg, up to its words' end.
void noteAlertCell(MainWindow& window) {
  QTreeWidget* tree = nullptr;
  QTreeWidgetItem* row = fieldTreeRow(window, "/alerts", &tree);
  QTreeWidgetItem* msg = nullptr;
  for (int i = 0; row != nullptr && row->childCount() > 0 && i < row->child(0)->childCount(); ++i)
    if (row->child(0)->child(i)->text(0) == "msg")
      msg = row->child(0)->child(i);
  if (msg != nullptr)
    tree->scrollToItem(msg, QAbstractItemView::PositionAtCenter);  // in the window's picture
  const QString text = msg != nullptr ? msg->text(1) : QStringLiteral("<no msg row>");
  const int words = text.indexOf(QStringLiteral(": "));
  std::printf("note cell \"%s\"\n", qPrintable(words > 0 ? text.left(words) : text.left(24)));
}

ViewStepCase alertBytesCase(const std::string& kind, size_t bytes) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::Alerts>();
  ViewStepCase c = frameStepCase(
      "text-alert-" + kind + "-" + sizeName(bytes),
      "Bag page, /alerts of one alert of " + sizeName(bytes) + " bytes (" + kind + "), opened",
      "Bag", {{"/alerts", layout, [] { return alertBody(40); }}},
      {{"/alerts", layout, [kind, bytes] { return alertBody(textOfKind(kind, bytes)); }}});
  c.step = [](MainWindow& window) { return stepOpenAndPaint(window, "/alerts", false); };
  c.afterwards = noteAlertCell;
  return c;
}

ViewStepCase alertTextCase(size_t bytes, bool copy) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::Alerts>();
  ViewStepCase c = frameStepCase("text-alert-" + sizeName(bytes) + (copy ? "-copy" : ""),
                                 "Bag page, /alerts of one alert of " + sizeName(bytes) + " bytes" +
                                     (copy ? ", opened and copied" : ", opened"),
                                 "Bag", {{"/alerts", layout, [] { return alertBody(40); }}},
                                 {{"/alerts", layout, [bytes] { return alertBody(bytes); }}});
  c.step = [copy](MainWindow& window) { return stepOpenAndPaint(window, "/alerts", copy); };
  return c;
}

Bytes intentBody(size_t textBytes) {
  telvor_test::WireWriter w;
  w.i32(7).i32(1).i32(2).string(std::string(textBytes, 't'));
  w.pose(3, 4, 0, 0, 0, 0, 1).i32(0).i32(0).string(std::string(textBytes, 'r'));
  w.boolean(false).boolean(false).boolean(false);
  return w.data();
}

ViewStepCase intentTextCase(size_t bytes) {
  const auto layout = telvor_test::layoutIdOf<quor_msgs::PlanningIntent>();
  ViewStepCase c = frameStepCase(
      "text-intent-2x" + sizeName(bytes),
      "Bag page, /planning_intent of two texts of " + sizeName(bytes) + " bytes, opened", "Bag",
      {{"/planning_intent", layout, [] { return intentBody(20); }}},
      {{"/planning_intent", layout, [bytes] { return intentBody(bytes); }}});
  c.step = [](MainWindow& window) { return stepOpenAndPaint(window, "/planning_intent", false); };
  return c;
}

std::vector<ViewStepCase> cases() {
  constexpr size_t kMiB = 1024 * 1024;
  // About 140 bytes a wall, 150 a feature of the mix.
  const size_t largestWalls = kLargestBody / 140;
  const size_t largestMix = kLargestBody / 160;
  return {
      mapInfoCase("mapinfo-walls-8000", 8000, true, "Map"),
      mapInfoCase("mapinfo-walls-80000", 80000, true, "Map"),
      mapInfoCase("mapinfo-walls-largest", largestWalls, true, "Map"),
      mapInfoCase("mapinfo-mixed-370000", 370000, false, "Bag"),
      mapInfoCase("mapinfo-mixed-370000-map", 370000, false, "Map"),
      mapInfoCase("mapinfo-mixed-largest", largestMix, false, "Bag"),
      mapInfoCase("mapinfo-mixed-largest-map", largestMix, false, "Map"),
      alertTextCase(100, false),
      alertTextCase(10 * kMiB, false),
      alertTextCase(100 * kMiB, false),
      alertTextCase(kLargestBody, false),
      alertTextCase(10 * kMiB, true),
      alertTextCase(kLargestBody, true),
      intentTextCase(100),
      intentTextCase(10 * kMiB),
      intentTextCase(kLargestBody / 2),
      alertBytesCase("b0", 20000),
      alertBytesCase("half", 20000),
      alertBytesCase("latin1", 16967),
      alertBytesCase("smile", 20000),
      alertBytesCase("b0", 10 * kMiB),
      alertBytesCase("half", 10 * kMiB),
      alertBytesCase("b0", kLargestBody),
      alertBytesCase("latin1", kLargestBody),
      alertBytesCase("smile", kLargestBody),
  };
}

}  // namespace long_texts

// The front camera's picture in the field tree (shown in hidden mode, which
// the measuring process turns on for these cases: camera-PNG-WxH and
// camera-jpeg-WxH):
//   camera-png16-WxH: "/rgb_cameras/front/compressed" holding a PNG of
//     W x H pixels of 16-bit RGBA samples, its data stored (not deflated),
//     8 bytes a pixel: 8192 x 8000 is a body of 500 MiB;
//   camera-jpeg-WxH: a camera's JPEG.
// The row's words, or the size of the picture shown, come as a note, and
// so does the CPU time the process took from the step's start to the note
// (its own code's, and the kernel's, which clears the fresh pages).
namespace camera_pictures {

using map_views::Bytes;
using map_views::frameStepCase;

// A picture that changes from pixel to pixel, as a camera's does.
uint16_t sampleAt(int x, int y, int channel) {
  return uint16_t((x * 37 + y * 91 + channel * 4099) ^ (x * y >> 3));
}

Bytes compressedImageBody(const char* format, const Bytes& data) {
  telvor_test::WireWriter w;
  w.header(1, uint32_t(kStart), 0, "front_camera").string(format).count(uint32_t(data.size()));
  Bytes body = w.take();
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

Bytes png16Body(int width, int height) {
  return compressedImageBody(
      "png", telvor_test::streamedPng(width, height, 6, 16, false, 0, [width](int y, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
          for (int channel = 0; channel < 4; ++channel) {
            const uint16_t sample = channel == 3 ? 0xFFFF : sampleAt(x, y, channel);
            *row++ = uint8_t(sample >> 8);
            *row++ = uint8_t(sample);
          }
        }
      }));
}

Bytes jpegBody(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = qRgb(sampleAt(x, y, 0) >> 8, sampleAt(x, y, 1) >> 8, sampleAt(x, y, 2) >> 8);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 90);
  return compressedImageBody("jpeg", Bytes(bytes.begin(), bytes.end()));
}

// The process's CPU seconds in its own code (user) and in the kernel's
// (system, where clearing fresh pages counts).
struct CpuSeconds {
  double user = 0;
  double system = 0;
};
CpuSeconds cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}
CpuSeconds stepStart;

// The field tree's "RGB image" row: its words, or the picture's size.
void noteCameraRow(MainWindow& window) {
  const CpuSeconds now = cpuSeconds();
  std::printf("note step CPU %.2f s user + %.2f s system\n", now.user - stepStart.user,
              now.system - stepStart.system);
  QTreeWidget* tree = nullptr;
  QTreeWidgetItem* row = long_texts::fieldTreeRow(window, "RGB image", &tree);
  if (row == nullptr) {
    std::printf("note no RGB image row (hidden mode is off)\n");
    return;
  }
  tree->scrollToItem(row, QAbstractItemView::PositionAtCenter);  // in the window's picture
  const QPixmap picture = row->data(1, Qt::DecorationRole).value<QPixmap>();
  if (picture.isNull())
    std::printf("note \"%s\"\n", qPrintable(row->text(1)));
  else
    std::printf("note picture %dx%d\n", picture.width(), picture.height());
}

ViewStepCase cameraCase(const std::string& kind, int width, int height) {
  const auto layout = telvor_test::layoutIdOf<sensor_msgs::CompressedImage>();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const bool png = kind == "png16";
  ViewStepCase c = frameStepCase(
      "camera-" + kind + "-" + size,
      std::string("Bag page (hidden mode), front camera ") +
          (png ? "16-bit RGBA PNG (stored) " : "JPEG ") + size,
      "Bag", {{"/rgb_cameras/front/compressed", layout, [] { return jpegBody(64, 48); }}},
      {{"/rgb_cameras/front/compressed", layout, [png, width, height] {
          return png ? png16Body(width, height) : jpegBody(width, height);
        }}});
  c.step = [](MainWindow& window) {
    stepStart = cpuSeconds();
    return map_views::goToNextFrame(window);
  };
  c.afterwards = noteCameraRow;
  return c;
}

std::vector<ViewStepCase> cases() {
  return {
      cameraCase("jpeg", 1280, 720),   cameraCase("jpeg", 4000, 3000),
      cameraCase("png16", 1180, 1110), cameraCase("png16", 3700, 3540),
      cameraCase("png16", 8192, 8000),
  };
}

// Hidden mode for a measuring process of a camera case: its code in the
// environment, its digest in the settings of the process's working folder
// (made for it, and removed with it).
void turnOnHiddenMode(int argc, char** argv) {
  const char* folder = std::getenv("TELVOR_BENCH_WORK_DIR");
  if (argc < 3 || std::strcmp(argv[1], "step") != 0 || std::strncmp(argv[2], "camera-", 7) != 0 ||
      folder == nullptr || *folder == '\0')
    return;
  const QByteArray code = "large-message-bench";
  QSettings settings(QString::fromLocal8Bit(folder) + "/telvor_gui.ini", QSettings::IniFormat);
  settings.setValue(
      "misc/hiddenModeCodeSha256",
      QString::fromLatin1(QCryptographicHash::hash(code, QCryptographicHash::Sha256).toHex()));
  settings.sync();
  qputenv("TELVOR_GUI_SECRET", code);
}

}  // namespace camera_pictures
// The grids of the map view: each grid topic the frame builder reads, a
// step from an ordinary grid to one of about 10 MiB, 100 MiB and the
// largest the program takes, with the Bag, Map or Plan page in front.
namespace grid_views {

using map_views::Bytes;
using map_views::Message;
using telvor_test::WireWriter;

enum class GridKind { costmap, occupancy, mapImage, map };

struct GridTopic {
  const char* name;  // in the case name
  const char* topic;
  GridKind kind;
  float resolution;
};

const GridTopic kGridTopics[] = {
    {"costmap-high", "/costmap/high_res", GridKind::costmap, 0.02f},
    {"costmap-low", "/costmap/low_res", GridKind::costmap, 0.05f},
    {"maps-1cm", "/maps/1cm", GridKind::occupancy, 0.01f},
    {"maps-5cm", "/maps/5cm", GridKind::occupancy, 0.05f},
    {"maps-1cm-1hz", "/maps/1cm/1hz", GridKind::mapImage, 0.01f},
    {"maps-5cm-1hz", "/maps/5cm/1hz", GridKind::mapImage, 0.05f},
    {"maps-5cm-1hz-grid", "/maps/5cm/1hz", GridKind::occupancy, 0.05f},
    {"map", "/map", GridKind::map, 0.05f},
    {"map-raw", "/map/static/raw", GridKind::map, 0.05f},
    {"map-image", "/map_image", GridKind::mapImage, 0.05f},
};

// The cell at (x, y) of a `side` x `side` site: an unknown border 8 cells
// wide round rooms of free space walled every 64 cells.
enum class Cell { unknown, wall, free };
Cell siteCell(int side, int x, int y) {
  if (x < 8 || y < 8 || x >= side - 8 || y >= side - 8)
    return Cell::unknown;
  return (x % 64 == 0 || y % 64 == 0) ? Cell::wall : Cell::free;
}

// nav_msgs/MapMetaData of a `side` x `side` grid centred on the map.
void centredGridInfo(WireWriter& w, float resolution, int side) {
  w.time(uint32_t(kStart), 0).f32(resolution).u32(uint32_t(side)).u32(uint32_t(side));
  w.pose(-0.5 * side * resolution, -0.5 * side * resolution, 0, 0, 0, 0, 1);
}

// The site's cells, one byte each, `unknown`, `wall` and `free` as given;
// with `topRowFirst` the last grid row comes first, as an image holds it.
Bytes siteCells(int side, uint8_t unknown, uint8_t wall, uint8_t free, bool topRowFirst) {
  Bytes cells(size_t(side) * size_t(side));
  for (int y = 0; y < side; ++y) {
    uint8_t* row = &cells[size_t(topRowFirst ? side - 1 - y : y) * size_t(side)];
    for (int x = 0; x < side; ++x) {
      const Cell cell = siteCell(side, x, y);
      row[x] = cell == Cell::unknown ? unknown : cell == Cell::wall ? wall : free;
    }
  }
  return cells;
}

Bytes withCells(WireWriter& head, const Bytes& cells) {
  head.count(uint32_t(cells.size()));
  Bytes body = head.data();
  body.insert(body.end(), cells.begin(), cells.end());
  return body;
}

Bytes occupancyGridBody(int side, float resolution) {
  WireWriter w;
  w.header(1, uint32_t(kStart), 0, "map");
  centredGridInfo(w, resolution, side);
  return withCells(w, siteCells(side, uint8_t(-1), 100, 0, false));
}

// A map image holds grey levels on "/map_image" and costs on the one-hertz
// obstacle maps.
Bytes mapImageBody(int side, float resolution, bool costs) {
  const Bytes pixels =
      costs ? siteCells(side, 255, 254, 0, true) : siteCells(side, 128, 0, 254, true);
  Bytes png;
  kivo::writeGrayPng(side, side, pixels.data(), &png, false);
  WireWriter w;
  w.header(1, uint32_t(kStart), 0, "map").boolean(false);
  centredGridInfo(w, resolution, side);
  w.u32(quor_msgs::MapImageMsgV2::kEncodingPng);
  return withCells(w, png);
}

Bytes gridBody(const GridTopic& topic, int side, uint32_t seq) {
  switch (topic.kind) {
    case GridKind::costmap:
      return telvor_test::costmapBody(side, topic.resolution, seq, uint32_t(kStart), 0);
    case GridKind::occupancy:
      return occupancyGridBody(side, topic.resolution);
    case GridKind::mapImage:
      return mapImageBody(side, topic.resolution, std::string(topic.topic) != "/map_image");
    case GridKind::map:
      return telvor_test::mapMsgBody(side, side, uint32_t(kStart));
  }
  return {};
}

telvor_test::LayoutId gridLayout(GridKind kind) {
  switch (kind) {
    case GridKind::costmap:
      return telvor_test::layoutIdOf<quor_msgs::CostmapMsg>();
    case GridKind::occupancy:
      return telvor_test::layoutIdOf<nav_msgs::OccupancyGrid>();
    case GridKind::mapImage:
      return telvor_test::layoutIdOf<quor_msgs::MapImageMsgV2>();
    case GridKind::map:
      break;
  }
  return telvor_test::layoutIdOf<quor_msgs::MapMsg>();
}

// The page in front: "Bag", "Map" or "Plan"; named by a suffix but for the
// Bag page.
ViewStepCase gridCase(const GridTopic& topic, int side, const QString& page) {
  const auto layout = gridLayout(topic.kind);
  const std::string cells = map_views::sizeName(size_t(side) * size_t(side));
  // "/map" has its ordinary map in every bag.
  std::vector<Message> first;
  if (topic.kind != GridKind::map) {
    first.push_back({topic.topic, layout, [topic] { return gridBody(topic, 200, 1); }});
  }
  ViewStepCase c = map_views::frameStepCase(
      "grid-" + std::string(topic.name) + "-" + std::to_string(side) +
          (page == "Bag" ? "" : "-" + page.toLower().toStdString()),
      qPrintable(page + " page, " + topic.topic + " of " + QString::number(side) + " x " +
                 QString::number(side) + " cells (" + QString::fromStdString(cells) + ")"),
      page, first, {{topic.topic, layout, [topic, side] { return gridBody(topic, side, 2); }}});
  return c;
}

// The bag's one map, of `side` x `side` cells, and transforms: what a
// static map recorded into a bag looks like.
void writeOnlyMapBag(const std::string& path, int side) {
  telvor_test::TestBagWriter writer(path);
  writer.writeAt(ros::Time(kStart - 1.0), "/map", telvor_test::layoutIdOf<quor_msgs::MapMsg>(),
                 telvor_test::mapMsgBody(side, side, uint32_t(kStart - 1.0)));
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.position.x = 1.0;
  pose.pose.position.y = 1.0;
  pose.pose.orientation.w = 1.0;
  for (int i = 0; i < 2; ++i) {
    writer.writeAt(ros::Time(kStart + i), "/tracked_pose",
                   telvor_test::layoutIdOf<geometry_msgs::PoseStamped>(),
                   telvor_test::serializedBody(pose));
  }
}

// The large bag beside the case's bag `path` (which may still carry the
// driver's ".partial").
std::string largeBagPath(std::string path) {
  const std::string partial = ".partial";
  if (path.size() > partial.size() &&
      path.compare(path.size() - partial.size(), partial.size(), partial) == 0)
    path.resize(path.size() - partial.size());
  return path + ".large.bag";
}

// Loading a bag whose only "/map" has `side` x `side` cells, after an
// ordinary bag, until the view has painted it.
ViewStepCase mapLoadCase(int side) {
  ViewStepCase c = gridCase(kGridTopics[7], 400, "Bag");
  c.name = "load-map-" + std::to_string(side);
  c.label = "load of a bag whose only /map has " + std::to_string(side) + " x " +
            std::to_string(side) + " cells";
  c.writeBag = [side](const std::string& path) {
    writeOnlyMapBag(largeBagPath(path), side);
    map_views::writeTwoFrames(path, {}, {});
  };
  c.step = [](MainWindow& window) {
    // The window's title names the open bag: "<application> - <path>".
    const QString open = window.windowTitle().section(" - ", 1);
    window.loadFile(QString::fromStdString(largeBagPath(open.toStdString())));
    telvor_test::mapViewport(window)->repaint();
    return true;
  };
  return c;
}

// Planning from (1, 1) to (2.5, 2.5) in one room of a bag whose only
// "/map" has `side` x `side` cells ("Paste Plan" with the two poses).
ViewStepCase planningCase(int side) {
  ViewStepCase c = gridCase(kGridTopics[7], 400, "Plan");
  c.name = "plan-map-" + std::to_string(side);
  c.label = "Plan page, planning on a bag whose only /map has " + std::to_string(side) + " x " +
            std::to_string(side) + " cells";
  c.writeBag = [side](const std::string& path) { writeOnlyMapBag(path, side); };
  c.step = [](MainWindow& window) {
    QApplication::clipboard()->setText("(1.0,1.0,0)(2.5,2.5,0)");
    auto* paste = window.findChild<QAction*>("pastePlanAction");
    if (paste == nullptr)
      return false;
    paste->trigger();
    return true;
  };
  return c;
}

// quor_msgs/MapMsg of `side` x `side` free cells of 0.05 m centred on the
// map.
Bytes freeMapBody(int side) {
  WireWriter w;
  w.header(0, uint32_t(kStart), 0, "map");
  w.time(uint32_t(kStart), 0).f32(0.05f).i32(side).i32(side).boolean(false);
  w.pose(-0.025 * side, -0.025 * side, 0, 0, 0, 0, 1);
  w.f32(0.65f).f32(0.196f);
  return withCells(w, Bytes(size_t(side) * size_t(side), 254));
}

// A later "/map" of `side` x `side` free cells with its "/map/info".
ViewStepCase freeMapCase(int side, const QString& page) {
  const auto map = telvor_test::layoutIdOf<quor_msgs::MapMsg>();
  const auto info = telvor_test::layoutIdOf<quor_msgs::MapInfo>();
  return map_views::frameStepCase(
      "grid-map-free-" + std::to_string(side) + "-info" +
          (page == "Bag" ? "" : "-" + page.toLower().toStdString()),
      qPrintable(page + " page, /map of " + QString::number(side) + " x " + QString::number(side) +
                 " free cells with its /map/info"),
      page, {},
      {{"/map", map, [side] { return freeMapBody(side); }}, {"/map/info", info, [side] {
                                                               return telvor_test::mapInfoBody(
                                                                   side, side, uint32_t(kStart));
                                                             }}});
}

// A tool of the main window's "Tools" menu (`action`) run on the bag of
// `bagCase`, the step being the tool's run until the view has painted
// after it; a narrow-passage search on the map of kind `mapKind`.
ViewStepCase toolCase(const std::string& tool, const char* action, ViewStepCase bagCase,
                      int mapKind = 1) {
  ViewStepCase c = std::move(bagCase);
  c.label = tool + " on the bag of " + c.name;
  c.name = "tool-" + tool + "-" + c.name;
  c.page = "Bag";
  c.step = [action, mapKind](MainWindow& window) {
    // Every question agreed to and every dialog accepted once painted, as a
    // user running a tool does; a narrow-passage search on map kind `mapKind`.
    static telvor_test::AnsweringPrompter prompter;
    prompter.button = prompter_buttons::kYes;
    prompter.showDialogs = true;
    prompter.onDialog = [mapKind](QDialog& dialog) {
      if (auto* kinds = dialog.findChild<QComboBox*>("mapKindComboBox"))
        kinds->setCurrentIndex(kinds->findData(mapKind));
      dialog.accept();
      return int(QDialog::Accepted);
    };
    Prompter::install(&prompter);
    auto* run = window.findChild<QAction*>(action);
    if (run == nullptr)
      return false;
    run->trigger();
    telvor_test::mapViewport(window)->update();
    return true;
  };
  return c;
}

// The tools on obstacle costmaps of about 10 MiB and the largest, and on
// maps of about 10 MiB and 256 MB (the bags of those cases, which the
// tools' cases read too).
std::vector<ViewStepCase> toolCases() {
  std::vector<ViewStepCase> cases;
  const GridTopic& obstacles = kGridTopics[1];
  for (int side : {2290, 16190}) {
    const ViewStepCase bag = gridCase(obstacles, side, "Bag");
    cases.push_back(toolCase("collision", "collisionDetectorAction", bag));
    cases.push_back(toolCase("waiting", "dynamicWaitingPoseFinderAction", bag));
    cases.push_back(toolCase("passages", "narrowPassageFinderAction", bag, 2));
  }
  for (int side : {3240, 16000})
    cases.push_back(toolCase("passages", "narrowPassageFinderAction", planningCase(side), 1));
  return cases;
}

std::vector<ViewStepCase> gridCases() {
  std::vector<ViewStepCase> cases;
  for (const GridTopic& topic : kGridTopics) {
    // About 10 MiB and 100 MiB of message (of cells at 2 bytes a cell for
    // an image), and the largest: a body of about 500 MiB, or the most
    // cells a grid may have (2^28), and for grids of one byte a cell also
    // a body of 500 MiB beyond that.
    const bool twoBytes = topic.kind == GridKind::costmap || topic.kind == GridKind::mapImage;
    std::vector<int> sides =
        twoBytes ? std::vector<int>{2290, 7240} : std::vector<int>{3240, 10240};
    sides.push_back(topic.kind == GridKind::costmap ? 16190 : 16384);
    if (topic.kind == GridKind::map)
      sides.push_back(20000);
    if (!twoBytes)
      sides.push_back(22900);
    for (int side : sides)
      cases.push_back(gridCase(topic, side, "Bag"));
    for (const QString page : {"Map", "Plan"}) {
      cases.push_back(gridCase(topic, sides.front(), page));
      cases.push_back(gridCase(topic, sides[2], page));
    }
  }
  for (const QString page : {"Bag", "Map"}) {
    cases.push_back(freeMapCase(3240, page));
    cases.push_back(freeMapCase(16000, page));
  }
  cases.push_back(mapLoadCase(3240));
  cases.push_back(mapLoadCase(16000));
  cases.push_back(planningCase(3240));
  cases.push_back(planningCase(16000));
  const std::vector<ViewStepCase> tools = toolCases();
  cases.insert(cases.end(), tools.begin(), tools.end());
  return cases;
}

}  // namespace grid_views

int main(int argc, char** argv) {
  std::vector<ViewStepCase> cases = {
      lidarCase("3000", 3000),
      lidarCase("131072", 131072),
      lidarCase("524288", 524288),
      lidarCase("5.2M", 5242880),
      lidarCase("26.2M", 26214400),
      lidarWithoutTransformsCase("131072", 131072),
      lidarWithoutTransformsCase("524288", 524288),
      lidarSweepCase("131072", 131072, true),
      lidarSweepCase("131072", 131072, false),
      lidarScanCase("10MiB", size_t(10) << 20),
      lidarScanCase("100MiB", size_t(100) << 20),
      lidarScanCase("largest", map_views::kLargestBody),
  };
  for (const ViewStepCase& c : lidarScanActionCases(map_views::kLargestBody, "largest"))
    cases.push_back(c);
  const std::vector<ViewStepCase> mapViews = map_views::mapViewCases();
  cases.insert(cases.end(), mapViews.begin(), mapViews.end());
  const std::vector<ViewStepCase> grids = grid_views::gridCases();
  cases.insert(cases.end(), grids.begin(), grids.end());
  // The map views have cases of the same topics and sizes.
  for (ViewStepCase c : fieldTreeCases()) {
    c.name = "tree-" + c.name;
    cases.push_back(c);
  }
  const std::vector<ViewStepCase> v2xPage = v2xPageCases();
  cases.insert(cases.end(), v2xPage.begin(), v2xPage.end());
  const std::vector<ViewStepCase> longTexts = long_texts::cases();
  cases.insert(cases.end(), longTexts.begin(), longTexts.end());
  const std::vector<ViewStepCase> cameras = camera_pictures::cases();
  cases.insert(cases.end(), cameras.begin(), cameras.end());
  camera_pictures::turnOnHiddenMode(argc, argv);
  return telvor_test::viewStepBenchMain(argc, argv, cases);
}
