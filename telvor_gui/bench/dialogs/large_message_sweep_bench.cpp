// Every topic the program reads, at one message of about 10 MiB, about
// 100 MiB and the largest a bag may hold, as a user meets it through the
// real main window (view_step_bench.h has the command line and the driver).
//
// Topics: the fifty of the navigation frames, the horizontal lidar's cloud
// and scan, "/tf", "/tf_static" and "/rosout". Sizes count the message
// body; the largest is 500 MiB (a bag's chunk holds at most 512 MiB).
// Grids count cells where the message is compressed (the PNG map images):
// 10 Mi, 100 Mi and 2^28 cells, the most a map image may have; messages of
// a fixed layout are padded with bytes no reader looks at; a message whose
// only variable part is a text carries a long text.
//
// Each bag holds a 20 m map (400 x 400 cells) with its map information,
// the transforms map -> odom -> base_link -> laser, and three messages of
// the topic: an ordinary one before the first navigation frame, the large
// one in the next frame, an ordinary one in the frame after. Rows, each in a process of its own on
// the same bag (written once, deleted after its last row with --drop-bags):
//   TOPIC-SIZE-load          the load, the Bag page in front;
//   TOPIC-SIZE-step-PAGE     "Go to next" from the first frame to the large
//                            one with PAGE in front (the Lidar page steps
//                            its own frames);
//   TOPIC-SIZE-ACTION        after that step (unmeasured), an action that
//                            reads the message: the field tree's row opened
//                            ("expand") or copied ("copy"), a C-code copy,
//                            "Save navi frame snapshot", "Dump /rosout
//                            log...", a list of the Bag page's menu, an
//                            export, planning, and the tools.
// TOPIC is the topic without its first "/" and with "/" turned into "."
// (costmap.high_res); SIZE is 10M, 100M or largest.
//
// Targets, in the table's last column: about 10 MiB answered within 1 s;
// the largest answered within 5 s with peak resident memory at most 3 x the
// message + 300 MB and at most 2 x + 200 MB resident afterwards (a
// compressed grid counts 2 bytes a cell as its message); 100 MiB rows are
// marked when they pass the largest's bounds. Planning and the tools are
// measured, not held to them.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QListWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <geometry_msgs/Pose.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <planning_ros/move_to.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/baseboard_state.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/detected_rack_msg.h>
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
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/slam_state.h>
#include <quor_msgs/twist_with_acc.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <quor_msgs/wheel_state.h>
#include <rosgraph_msgs/Log.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <std_msgs/Bool.h>
#include <tf2_msgs/TFMessage.h>
#include <visualization_msgs/MarkerArray.h>

#include "messages/odom_state.h"
#include "pages/field_tree_widget_logic.h"
#include "pages/lidar_page.h"
#include "pages/route_page.h"
#include "support/qt/view_step_bench.h"
#include "support/qt/window_actions.h"
#include "support/robot_records.h"
#include "support/robot_trend_records.h"
#include "support/sized_bodies.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "v2x/robot_trend.h"

namespace {

namespace sized = telvor_test::sized;
using Bytes = std::vector<uint8_t>;
using telvor_test::LayoutId;
using telvor_test::ScriptedPrompter;
using telvor_test::ViewStepCase;
using telvor_test::WireWriter;
using telvor_test::view_step::Result;

constexpr double kStart = 1700000000.0;
constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr char kDigest[] = "0badf00d";

// The questions of every measuring process, answered from the queue its
// case fills.
ScriptedPrompter& prompter() {
  static ScriptedPrompter instance;
  return instance;
}

// ---- Sizes ----

// What a topic's sizes count.
enum class Amount { Bytes, Cells, Padded };

// 0: about 10 MiB, 1: about 100 MiB, 2: the largest.
constexpr int kRanks = 3;

uint64_t amountOf(Amount amount, int rank) {
  if (amount == Amount::Cells) {
    const uint64_t cells[kRanks] = {10 * kMiB, 100 * kMiB, uint64_t(1) << 28};
    return cells[rank];
  }
  const uint64_t bytes[kRanks] = {10 * kMiB, 100 * kMiB, 500 * kMiB};
  return bytes[rank];
}

// The bytes the memory bounds count: the body, or 2 bytes a cell.
double boundBytes(Amount amount, int rank) {
  return double(amountOf(amount, rank)) * (amount == Amount::Cells ? 2.0 : 1.0);
}

std::string sizeLabel(Amount amount, int rank) {
  char text[64];
  if (amount == Amount::Cells) {
    const int side = sized::squareSide(amountOf(amount, rank));
    std::snprintf(text, sizeof text, "%d x %d cells", side, side);
  } else {
    std::snprintf(text, sizeof text, "%llu MiB%s",
                  static_cast<unsigned long long>(amountOf(amount, rank) / kMiB),
                  amount == Amount::Padded ? " padded" : "");
  }
  return text;
}

const char* const kRankNames[kRanks] = {"10M", "100M", "largest"};

// ---- Bodies the shared writers do not make ----

// The "RT" payload of robot "robot-17" at (4, 3) with a path of as many
// points as fit (at most 32,767), then bytes no reader looks at.
Bytes robotTrendPayload(uint64_t bytes) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->setUid("robot-17");
  trend->setMapUid("map-1");
  trend->setFootprintDigest(kDigest);
  trend->radius = 0.45f;
  trend->trend = {{4.0f, 3.0f}, {4.2f, 3.0f}, {4.4f, 3.1f}};
  const int pathPoints = bytes == 0 ? 40 : 32767;
  for (int i = 0; i < pathPoints; ++i)
    trend->path.push_back({4.0f + 0.0004f * float(i), 3.0f + 0.5f * std::sin(0.01f * float(i))});
  trend->heading = 0.5f;
  const Bytes record = telvor_test::robotTrendRecord(*trend);
  return record.size() < bytes ? telvor_test::robotTrendRecord(*trend, bytes - record.size())
                               : record;
}

Bytes twistBody() {
  return telvor_test::twistWithAccBody(0.5, 0.1);
}

Bytes odomStateBody() {
  WireWriter w;
  const ros::Time t(kStart);
  w.time(t.sec, t.nsec).boolean(false).boolean(false).u32(0).u32(0).u32(0).i32(0);
  w.boolean(false).u8(0);
  for (int i = 0; i < 6; ++i)
    w.u32(0);
  return w.take();
}

Bytes baseboardStateBody() {
  return WireWriter().f32(2.5f).f32(0.0f).i32(1).boolean(false).u32(0).u32(0).u32(0).take();
}

Bytes boolBody() {
  return WireWriter().boolean(true).take();
}

Bytes poseBody() {
  return telvor_test::serializedBody(telvor_test::planarPose(1.0, 2.0, 0.3));
}

Bytes slamStateBody() {
  return telvor_test::slamStateBody(7);
}

Bytes fusedSensorStateBody() {
  const ros::Time t(kStart);
  return telvor_test::fusedSensorStateBody(t.sec, t.nsec);
}

// ---- Topics ----

// What a row does: its name in the case names, its words in the table,
// the page in front, what it runs, and whether it is held to the bounds.
struct Action {
  Action(std::string actionName, std::string actionLabel, QString actionPage,
         std::function<bool(MainWindow&)> actionRun)
      : name(std::move(actionName)),
        label(std::move(actionLabel)),
        page(std::move(actionPage)),
        run(std::move(actionRun)) {}

  std::string name;
  std::string label;
  QString page;
  std::function<bool(MainWindow&)> run;
  bool bounded = true;
  // What the user does first, unmeasured; by default the step to the frame
  // of the large message.
  std::function<bool(MainWindow&)> prepare;
};

struct SweepTopic {
  std::string topic;
  LayoutId layout;
  Amount amount = Amount::Bytes;
  // The body of `amount` (0: ordinary) stamped `stamp`.
  std::function<Bytes(uint64_t amount, double stamp)> body;
  bool completesFrame = false;
  // The pages besides the Bag page shown in front while stepping to it.
  std::vector<QString> pages;
  std::vector<Action> actions;
};

// A topic of a fixed layout: the layout's body padded to the size.
std::function<Bytes(uint64_t, double)> paddedBody(std::function<Bytes()> fixed) {
  return [fixed](uint64_t amount, double) { return sized::padded(fixed(), amount); };
}

// ---- Actions ----

bool stepBagPage(MainWindow& window) {
  return telvor_test::clickPageButton(window, "Bag", "goToNextFrameButton");
}

bool stepLidarPage(MainWindow& window) {
  return telvor_test::clickPageButton(window, "Lidar", "goToNextButton");
}

QTreeWidget* fieldTree(MainWindow& window) {
  QWidget* page = telvor_test::toolBoxPage(window, "Bag");
  return page != nullptr ? page->findChild<QTreeWidget*>("fieldTreeWidget") : nullptr;
}

// The field tree's row of the message opened, and each of its rows that
// has rows of its own, as a user opens it to read it.
Action expandRow(const QStringList& row) {
  return {"expand", "field tree row opened", "Bag", [row](MainWindow& window) {
            QTreeWidget* tree = fieldTree(window);
            QTreeWidgetItem* item = tree ? telvor_test::shownTreeRow(*tree, row) : nullptr;
            if (item == nullptr)
              return false;
            item->setExpanded(true);
            for (int i = 0; i < item->childCount(); ++i) {
              if (item->child(i)->childCount() > 0)
                item->child(i)->setExpanded(true);
            }
            return telvor_test::repaintMap(window);
          }};
}

// What the clipboard holds, by its plain text's bytes as they were put
// there: asking for it as a QString would make a UTF-16 copy of a text of
// hundreds of megabytes, which the copy itself never does.
QString clipboardNote() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  const qsizetype bytes = data != nullptr ? data->data(QStringLiteral("text/plain")).size() : 0;
  return QString("clipboard holds %1 bytes of text").arg(bytes);
}

// The field tree's copy of the row: "Copy all children" on a row with
// children, else "Copy value".
Action copyRow(const QStringList& row) {
  return {
      "copy", "field tree row copied", "Bag", [row](MainWindow& window) {
        QTreeWidget* tree = fieldTree(window);
        auto* logic = window.findChild<FieldTreeWidgetLogic*>();
        QTreeWidgetItem* item = tree ? telvor_test::shownTreeRow(*tree, row) : nullptr;
        if (item == nullptr || logic == nullptr)
          return false;
        const auto menu = [logic](QPoint at) { return logic->makeContextMenu(at); };
        const bool copied =
            item->childCount() > 0
                ? telvor_test::triggerTreeMenuEntry(*tree, item, 0, menu, "Copy all children")
                : telvor_test::triggerTreeMenuEntry(*tree, item, 1, menu, "Copy value");
        telvor_test::benchNote(clipboardNote());
        return copied && telvor_test::repaintMap(window);
      }};
}

Action copyCode(const std::string& name, const QStringList& row, const QString& entry) {
  return {
      name, "\"" + entry.toStdString() + "\"", "Bag", [row, entry](MainWindow& window) {
        QTreeWidget* tree = fieldTree(window);
        auto* logic = window.findChild<FieldTreeWidgetLogic*>();
        QTreeWidgetItem* item = tree ? telvor_test::shownTreeRow(*tree, row) : nullptr;
        if (item == nullptr || logic == nullptr ||
            !telvor_test::triggerTreeMenuEntry(
                *tree, item, 1, [logic](QPoint at) { return logic->makeContextMenu(at); }, entry))
          return false;
        telvor_test::benchNote(clipboardNote());
        return telvor_test::repaintMap(window);
      }};
}

Action snapshot() {
  return {"snapshot", "\"Save navi frame snapshot\", every topic", "Bag", [](MainWindow& window) {
            prompter().queueDialog(telvor_test::lookAndConfirm);
            prompter().queueFileName(telvor_test::workFile("snapshot.bag"));
            return telvor_test::clickPageButton(window, "Bag", "frameSnapshotButton") &&
                   telvor_test::repaintMap(window);
          }};
}

Action bagMenuList(const std::string& name, const QString& entry) {
  return {name, "\"" + entry.toStdString() + "\"", "Bag", [entry](MainWindow& window) {
            prompter().queueDialog(telvor_test::lookAndClose);
            return telvor_test::triggerMoreAction(window, entry);
          }};
}

Action dumpRosout() {
  return {"dump", "\"Dump /rosout log...\"", "Bag", [](MainWindow& window) {
            prompter().queueFileName(telvor_test::workFile("rosout.log"));
            return telvor_test::triggerMoreAction(window, "Dump /rosout log...");
          }};
}

Action routeAdd(const QString& entry) {
  return {"route-add", "Route page, \"" + entry.toStdString() + "\"", "Route",
          [entry](MainWindow& window) {
            auto* page = window.findChild<RoutePage*>();
            const std::unique_ptr<QMenu> menu =
                page ? page->makeRouteListContextMenu(QPoint(2, 2)) : nullptr;
            QAction* action = menu ? telvor_test::findAction(*menu, entry) : nullptr;
            if (action == nullptr)
              return false;
            action->trigger();
            return telvor_test::repaintMap(window);
          }};
}

// Start (-8, -8) and end (8, 8), in two rooms of the map, pasted as a plan.
Action planning() {
  Action a{"planning", "\"Paste Plan\" across the map", "Plan", [](MainWindow& window) {
             QApplication::clipboard()->setText("(-8.0,-8.0,0.0)(8.0,8.0,0.0)");
             if (!telvor_test::triggerWindowAction(window, "pastePlanAction"))
               return false;
             // What the planners said, as the Plan page shows it.
             if (auto* message = window.findChild<QTextEdit*>("planningMessageTextEdit"))
               telvor_test::benchNote("planning: " + message->toPlainText().simplified());
             return true;
           }};
  a.bounded = false;
  return a;
}

Action collisionDetector() {
  Action a{"collision", "\"CollisionDetector...\"", "Bag", [](MainWindow& window) {
             prompter().queueDialog(telvor_test::lookAndClose);
             return telvor_test::triggerWindowAction(window, "collisionDetectorAction");
           }};
  a.bounded = false;
  return a;
}

Action narrowPassages(const QString& mapKind) {
  Action a{"narrow", "\"NarrowPassageFinder...\" on the " + mapKind.toStdString(), "Bag",
           [mapKind](MainWindow& window) {
             prompter().queueDialog(telvor_test::chooseAndConfirm("mapKindComboBox", mapKind));
             return telvor_test::triggerWindowAction(window, "narrowPassageFinderAction");
           }};
  a.bounded = false;
  return a;
}

Action waitingPose() {
  Action a{"waiting", "\"DynamicWaitingPoseFinder...\"", "Bag", [](MainWindow& window) {
             prompter().queueButton(prompter_buttons::kYes);
             return telvor_test::triggerWindowAction(window, "dynamicWaitingPoseFinderAction");
           }};
  a.bounded = false;
  return a;
}

Action exportObstacleMap(const QString& which) {
  return {"export-obstacle", "\"Export Obstacle Map...\", " + which.toStdString(), "Bag",
          [which](MainWindow& window) {
            prompter().queueDialog(telvor_test::chooseAndConfirm("obstacleMapComboBox", which));
            prompter().queueFileName(telvor_test::workFile("obstacle.png"));
            return telvor_test::triggerWindowAction(window, "exportObstacleMapAction");
          }};
}

Action exportBlackWhite() {
  return {"export-bw", "\"Save Map as Black/White Image...\"", "Bag", [](MainWindow& window) {
            prompter().queueFileName(telvor_test::workFile("map.png"));
            return telvor_test::triggerWindowAction(window, "saveMapAsBlackWhiteImageAction");
          }};
}

Action saveStaticMap(const QString& kind) {
  return {"save-map", "\"Save Static Map as...\", " + kind.toStdString(), "Bag",
          [kind](MainWindow& window) {
            prompter().queueDialog([kind](QDialog& dialog) {
              if (auto* input = qobject_cast<QInputDialog*>(&dialog))
                input->setTextValue(kind);
              return telvor_test::lookAndConfirm(dialog);
            });
            prompter().queueFileName(telvor_test::workFile("static.json"));
            prompter().queueButton(prompter_buttons::kYes);
            return telvor_test::triggerWindowAction(window, "saveStaticMapAsAction");
          }};
}

Action exportBaseLinkPoints() {
  return {"export-base-link", "\"Export base_link lidar points...\"", "Bag",
          [](MainWindow& window) {
            prompter().queueFileName(telvor_test::workFile("base_link.csv"));
            return telvor_test::triggerWindowAction(window, "exportBaseLinkLidarPointsAction");
          }};
}

// The Lidar page's "Export CSV..." of the frame in view, from the tree row
// that offers it, once its messages are marked ready (the export writes
// only those).
Action exportLidarCsv() {
  Action a{"export-csv", "Lidar page, \"Export CSV...\"", "Lidar", [](MainWindow& window) {
             auto* page = window.findChild<LidarPage*>();
             auto* tree = page ? page->findChild<QTreeWidget*>("treeWidget") : nullptr;
             if (tree == nullptr)
               return false;
             prompter().queueFileName(telvor_test::workFile("frame.csv"));
             const auto menu = [page](QPoint at) { return page->buildTreeContextMenu(at); };
             for (int i = 0; i < tree->topLevelItemCount(); ++i) {
               if (telvor_test::triggerTreeMenuEntry(*tree, tree->topLevelItem(i), 0, menu,
                                                     "Export CSV..."))
                 return telvor_test::repaintMap(window);
             }
             return false;
           }};
  a.prepare = [](MainWindow& window) {
    return stepLidarPage(window) &&
           telvor_test::clickPageButton(window, "Lidar", "setDisplayedReadyButton");
  };
  return a;
}

// What reads an obstacle map of the frame: its export, planning and the
// tools; `which` names the map in the export dialog, `kind` in the
// narrow-passage finder.
std::vector<Action> obstacleMapActions(const QString& which, const QString& kind) {
  return {exportObstacleMap(which), planning(), collisionDetector(), narrowPassages(kind),
          waitingPose()};
}

// The field tree's row of a message: opened and copied.
std::vector<Action> treeActions(const QStringList& row) {
  return {expandRow(row), copyRow(row)};
}

std::vector<Action> joined(std::vector<Action> first, const std::vector<Action>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

template <class T>
LayoutId layoutOf() {
  return telvor_test::layoutIdOf<T>();
}

std::vector<SweepTopic> naviTopics() {
  const QString low = "Low-res Obstacle Map";
  const QString reroute = "Reroute Map";
  const auto grid = [](const std::string& topic, const LayoutId& layout,
                       std::function<Bytes(uint64_t, double)> body, Amount amount,
                       const QString& which, const QString& kind) {
    SweepTopic t{topic, layout, amount, std::move(body), true, {"Plan"}, {}};
    t.actions = obstacleMapActions(which, kind);
    return t;
  };
  const auto cell = [](auto function) {
    return [function](uint64_t amount, double stamp) { return function(amount, stamp); };
  };
  const auto plain = [](auto function) {
    return [function](uint64_t amount, double) { return function(amount); };
  };
  const auto pose = [](auto function) {
    return [function](uint64_t amount, double stamp) { return function(amount, stamp, 1.0, 0.5); };
  };
  std::vector<SweepTopic> topics = {
      {"/map",
       layoutOf<quor_msgs::MapMsg>(),
       Amount::Bytes,
       cell(sized::roomsMap),
       false,
       {"Map", "Plan"},
       {planning(), narrowPassages("Static Map"), exportBlackWhite(),
        saveStaticMap("Painted map")}},
      {"/map/info",
       layoutOf<quor_msgs::MapInfo>(),
       Amount::Bytes,
       cell(sized::mapInfo),
       false,
       {"Map", "Plan"},
       {planning(), saveStaticMap("Painted map")}},
      grid(
          "/costmap/high_res", layoutOf<quor_msgs::CostmapMsg>(),
          [](uint64_t bytes, double stamp) { return sized::costmap(bytes / 2, stamp); },
          Amount::Bytes, "High", reroute),
      grid(
          "/costmap/low_res", layoutOf<quor_msgs::CostmapMsg>(),
          [](uint64_t bytes, double stamp) { return sized::costmap(bytes / 2, stamp); },
          Amount::Bytes, "Low", low),
      grid("/maps/1cm", layoutOf<nav_msgs::OccupancyGrid>(), cell(sized::occupancyGrid),
           Amount::Bytes, "High", reroute),
      grid("/maps/5cm", layoutOf<nav_msgs::OccupancyGrid>(), cell(sized::occupancyGrid),
           Amount::Bytes, "Low", low),
      grid("/maps/1cm/1hz", layoutOf<quor_msgs::MapImageMsgV2>(), cell(sized::mapImage),
           Amount::Cells, "High", reroute),
      grid("/maps/5cm/1hz", layoutOf<quor_msgs::MapImageMsgV2>(), cell(sized::mapImage),
           Amount::Cells, "Low", low),
      {"/tracked_pose",
       layoutOf<geometry_msgs::PoseStamped>(),
       Amount::Bytes,
       pose(sized::poseStamped),
       true,
       {},
       {collisionDetector()}},
      {"/primary_path",
       layoutOf<quor_msgs::Path2D>(),
       Amount::Bytes,
       cell(sized::path2d),
       true,
       {},
       treeActions({"Paths", "/primary_path"})},
      {"/path",
       layoutOf<quor_msgs::Path2D>(),
       Amount::Bytes,
       cell(sized::path2d),
       true,
       {"Route"},
       joined(treeActions({"Paths", "/path"}), {routeAdd("Add current path as route.")})},
      {"/local_path",
       layoutOf<quor_msgs::Path2D>(),
       Amount::Bytes,
       cell(sized::path2d),
       true,
       {},
       treeActions({"Paths", "/local_path"})},
      {"/odom",
       layoutOf<nav_msgs::Odometry>(),
       Amount::Bytes,
       cell(sized::odometry),
       false,
       {},
       treeActions({"/odom"})},
      {"/wheel_control/twist",
       layoutOf<quor_msgs::TwistWithAcc>(),
       Amount::Padded,
       paddedBody(twistBody),
       false,
       {},
       treeActions({"/wheel_control/twist"})},
      {"/scan_matched_points2",
       layoutOf<sensor_msgs::PointCloud2>(),
       Amount::Bytes,
       cell(sized::mapCloud),
       true,
       {},
       {}},
      {"/semantic_points",
       layoutOf<sensor_msgs::PointCloud2>(),
       Amount::Bytes,
       cell(sized::mapCloud),
       true,
       {},
       {}},
      {"/detected_features/gates",
       layoutOf<quor_msgs::GateFeatures>(),
       Amount::Bytes,
       plain(sized::namedAreas),
       true,
       {},
       treeActions({"Detectors", "Gate"})},
      {"/detected_features/elevator_occupancy_status",
       layoutOf<quor_msgs::ElevatorOccupancyStatus>(),
       Amount::Bytes,
       plain(sized::namedAreas),
       true,
       {},
       treeActions({"Detectors", "Elevator"})},
      {"/planning/move_to",
       layoutOf<planning_ros::MoveTo>(),
       Amount::Bytes,
       plain(sized::moveTo),
       true,
       {"Plan", "Route"},
       joined(treeActions({"/planning/move_to"}),
              {copyCode("copy-code", {"/planning/move_to", "given route"}, "Copy as C code"),
               routeAdd("Add current given route.")})},
      {"/planning_intent",
       layoutOf<quor_msgs::PlanningIntent>(),
       Amount::Bytes,
       plain(sized::planningIntent),
       true,
       {},
       treeActions({"/planning_intent"})},
      {"/planning_state",
       layoutOf<quor_msgs::PlanningState>(),
       Amount::Bytes,
       plain(sized::planningState),
       true,
       {},
       joined(treeActions({"/planning_state"}),
              {bagMenuList("move-tasks", "Show move task list..."),
               bagMenuList("blocked", "Show viewport blocked period...")})},
      {"/internal/planning_state",
       layoutOf<quor_msgs::PlanningState>(),
       Amount::Bytes,
       plain(sized::planningState),
       true,
       {},
       treeActions({"/internal/planning_state"})},
      {"/wheel_control/wheel_state",
       layoutOf<quor_msgs::WheelState>(),
       Amount::Bytes,
       plain(sized::wheelState),
       false,
       {},
       treeActions({"/wheel_control/wheel_state"})},
      {"/rgb_cameras/front/compressed",
       layoutOf<sensor_msgs::CompressedImage>(),
       Amount::Bytes,
       cell(sized::compressedImage),
       false,
       {},
       {}},
      {"/alerts",
       layoutOf<quor_msgs::Alerts>(),
       Amount::Bytes,
       cell(sized::alerts),
       true,
       {},
       treeActions({"/alerts"})},
      {"/map/static/raw",
       layoutOf<quor_msgs::MapMsg>(),
       Amount::Bytes,
       cell(sized::roomsMap),
       false,
       {"Map"},
       {saveStaticMap("Raw map")}},
      {"/battery_state",
       layoutOf<sensor_msgs::BatteryState>(),
       Amount::Bytes,
       cell(sized::batteryState),
       false,
       {},
       treeActions({"/battery_state"})},
      {"/battery_contact_touched",
       layoutOf<std_msgs::Bool>(),
       Amount::Padded,
       paddedBody(boolBody),
       true,
       {},
       treeActions({"/battery_contact_touched"})},
      {"/tracked_pose/low_frequency",
       layoutOf<geometry_msgs::PoseWithCovarianceStamped>(),
       Amount::Bytes,
       pose(sized::poseWithCovarianceStamped),
       false,
       {},
       {}},
      {"/detected_features/chargers",
       layoutOf<quor_msgs::DetectedFeaturesMsg>(),
       Amount::Bytes,
       plain(sized::detectedFeatures),
       true,
       {},
       treeActions({"Detectors", "Charger"})},
      {"/detected_features/racks",
       layoutOf<quor_msgs::DetectedFeaturesMsg>(),
       Amount::Bytes,
       plain(sized::detectedFeatures),
       true,
       {},
       treeActions({"Detectors", "Rack"})},
      {"/detected_features/racks_v2",
       layoutOf<quor_msgs::DetectedRackMsg>(),
       Amount::Bytes,
       cell(sized::detectedRack),
       true,
       {},
       treeActions({"Detectors", "Rack V2 (new)"})},
      {"/detected_features/pallets",
       layoutOf<quor_msgs::DetectedPalletMsg>(),
       Amount::Bytes,
       cell(sized::detectedPallet),
       true,
       {},
       treeActions({"Detectors", "Pallet"})},
      {"/planning/dwa_candidate_paths",
       layoutOf<visualization_msgs::MarkerArray>(),
       Amount::Bytes,
       cell(sized::candidatePaths),
       true,
       {},
       treeActions({"/planning/dwa_candidate_paths"})},
      {"/planning/dwa_candidate_filtered_paths",
       layoutOf<visualization_msgs::MarkerArray>(),
       Amount::Bytes,
       cell(sized::candidatePaths),
       true,
       {},
       treeActions({"/planning/dwa_candidate_filtered_paths"})},
      {"/odom_state",
       layoutOf<telvor_gui::OdomState>(),
       Amount::Padded,
       paddedBody(odomStateBody),
       false,
       {},
       {}},
      {"/fused_sensor_state",
       layoutOf<quor_msgs::FusedSensorState>(),
       Amount::Padded,
       paddedBody(fusedSensorStateBody),
       false,
       {},
       treeActions({"/fused_sensor_state"})},
      {"/v2x/inbound",
       layoutOf<quor_msgs::UInt8Array>(),
       Amount::Bytes,
       plain(robotTrendPayload),
       true,
       {"V2X"},
       joined(treeActions({"V2X Robots"}),
              {bagMenuList("v2x-list", "Show V2X inbound message list...")})},
      {"/v2x/outbound",
       layoutOf<quor_msgs::UInt8Array>(),
       Amount::Bytes,
       plain(robotTrendPayload),
       true,
       {},
       {bagMenuList("v2x-list", "Show V2X outbound message list...")}},
      {"/slam/state",
       layoutOf<quor_msgs::SlamState>(),
       Amount::Padded,
       paddedBody(slamStateBody),
       true,
       {},
       treeActions({"/slam/state"})},
      {"/baseboard_state",
       layoutOf<quor_msgs::BaseboardState>(),
       Amount::Padded,
       paddedBody(baseboardStateBody),
       true,
       {},
       treeActions({"/baseboard_state"})},
      {"/voxel_grid/5cm/1hz",
       layoutOf<quor_msgs::VoxelGridMsg>(),
       Amount::Bytes,
       [](uint64_t bytes, double stamp) { return sized::voxelGrid(bytes / 2, stamp); },
       false,
       {},
       {}},
      {"/voxel_grid/1cm/1hz",
       layoutOf<quor_msgs::VoxelGridMsg>(),
       Amount::Bytes,
       [](uint64_t bytes, double stamp) { return sized::voxelGrid(bytes / 2, stamp); },
       false,
       {},
       {}},
      {"/depth_camera/downward/image",
       layoutOf<sensor_msgs::Image>(),
       Amount::Bytes,
       cell(sized::depthImage),
       false,
       {},
       treeActions({"Depth images", "Downward"})},
      {"/depth_camera/forward/image",
       layoutOf<sensor_msgs::Image>(),
       Amount::Bytes,
       cell(sized::depthImage),
       false,
       {},
       treeActions({"Depth images", "Forward"})},
      {"/depth_camera/upward/image",
       layoutOf<sensor_msgs::Image>(),
       Amount::Bytes,
       cell(sized::depthImage),
       false,
       {},
       treeActions({"Depth images", "Upward"})},
      {"/map_image",
       layoutOf<quor_msgs::MapImageMsgV2>(),
       Amount::Cells,
       cell(sized::mapImage),
       false,
       {"Map"},
       {saveStaticMap("Raw map")}},
      {"/robot_model",
       layoutOf<quor_msgs::RobotModel>(),
       Amount::Bytes,
       plain(sized::robotModel),
       false,
       {},
       joined(treeActions({"/robot_model"}),
              {copyCode("copy-code", {"/robot_model", "footprint"}, "Copy footprint as C code"),
               collisionDetector(), planning()})},
      {"/nearby_robot_footprints",
       layoutOf<quor_msgs::NearbyRobotFootprints>(),
       Amount::Bytes,
       [](uint64_t bytes, double) { return sized::nearbyRobotFootprints(bytes, kDigest); },
       false,
       {"V2X"},
       {}},
      {"/adjusted_pose",
       layoutOf<geometry_msgs::Pose>(),
       Amount::Padded,
       paddedBody(poseBody),
       false,
       {},
       {}},
  };
  // Every message of a frame goes into its snapshot.
  for (SweepTopic& t : topics)
    t.actions.push_back(snapshot());
  return topics;
}

// The topics outside the navigation frames; their steps are set in
// sweepCases.
std::vector<SweepTopic> otherTopics() {
  const auto withSeq = [](auto function) {
    return [function](uint64_t amount, double stamp) {
      return function(amount, stamp, uint32_t(stamp - kStart + 10.0));
    };
  };
  return {
      {"/horizontal_laser_2d/points2",
       layoutOf<sensor_msgs::PointCloud2>(),
       Amount::Bytes,
       withSeq(sized::lidarCloud),
       false,
       {"Lidar"},
       {exportLidarCsv()}},
      {"/horizontal_laser_2d/scan",
       layoutOf<quor_msgs::QuorLaserScan>(),
       Amount::Bytes,
       withSeq(sized::laserScan),
       false,
       {"Lidar"},
       {exportLidarCsv(), exportBaseLinkPoints()}},
      {"/tf",
       layoutOf<tf2_msgs::TFMessage>(),
       Amount::Bytes,
       sized::transforms,
       false,
       {"Lidar"},
       {exportBaseLinkPoints()}},
      {"/tf_static",
       layoutOf<tf2_msgs::TFMessage>(),
       Amount::Bytes,
       sized::staticTransforms,
       false,
       {"Lidar"},
       {exportBaseLinkPoints()}},
      {"/rosout",
       layoutOf<rosgraph_msgs::Log>(),
       Amount::Bytes,
       sized::rosoutLine,
       false,
       {},
       {dumpRosout()}},
  };
}

// ---- The bag ----

bool isLidarTopic(const std::string& topic) {
  return topic.rfind("/horizontal_laser_2d/", 0) == 0;
}

bool isTransformTopic(const std::string& topic) {
  return topic == "/tf" || topic == "/tf_static";
}

// The receive times of the topic's three messages: ordinary, large,
// ordinary. The map and the static transforms come first at the bag's
// begin; "/tf" ticks every 0.1 s; the lidar just before the frames.
std::vector<double> messageTimes(const std::string& topic) {
  if (topic == "/map" || topic == "/tf_static")
    return {kStart - 1.0, kStart + 1.0, kStart + 2.0};
  if (isLidarTopic(topic))
    return {kStart + 0.001, kStart + 1.001, kStart + 2.001};
  return {kStart + 0.005, kStart + 1.0, kStart + 2.0};
}

void writeSweepBag(const std::string& path, const SweepTopic& t, uint64_t amount) {
  telvor_test::TestBagWriter writer(path);
  const std::vector<double> times = messageTimes(t.topic);
  const auto writeTopic = [&](int which) {
    writer.writeAt(ros::Time(times[which]), t.topic, t.layout,
                   t.body(which == 1 ? amount : 0, times[which]));
  };
  if (t.topic != "/map")
    writer.writeAt(ros::Time(kStart - 1.0), "/map", layoutOf<quor_msgs::MapMsg>(),
                   sized::roomsMap(0, kStart - 1.0));
  if (t.topic != "/map/info")
    writer.writeAt(ros::Time(kStart - 1.0), "/map/info", layoutOf<quor_msgs::MapInfo>(),
                   sized::mapInfo(0, kStart - 1.0));
  const LayoutId tf = layoutOf<tf2_msgs::TFMessage>();
  if (t.topic != "/tf_static")
    writer.writeAt(ros::Time(kStart - 1.0), "/tf_static", tf,
                   sized::staticTransforms(0, kStart - 1.0));
  // The robot drives along x; "/tf" takes the large message at its tick.
  for (int tick = 0; tick <= 40; ++tick) {
    const double at = kStart - 1.0 + 0.1 * tick;
    if (t.topic == "/tf" && tick == 20)
      writeTopic(1);
    else
      writer.writeAt(ros::Time(at), "/tf", tf, sized::transforms(0, at));
  }
  // The horizontal lidar sweeps with the transforms, for the lidar frames.
  if (isTransformTopic(t.topic)) {
    for (int i = 0; i < 3; ++i) {
      const double at = kStart + 0.001 + i;
      writer.writeAt(ros::Time(at), "/horizontal_laser_2d/scan",
                     layoutOf<quor_msgs::QuorLaserScan>(),
                     sized::laserScan(0, at, uint32_t(10 + i)));
    }
  }
  // A footprint is matched to a robot heard over V2X (at the bag's begin,
  // where the message makes no frame of its own; it is kept for 10 s).
  if (t.topic == "/nearby_robot_footprints")
    writer.writeAt(ros::Time(kStart - 1.0), "/v2x/inbound", layoutOf<quor_msgs::UInt8Array>(),
                   robotTrendPayload(0));
  for (int which = 0; which < 3; ++which) {
    if (t.topic != "/tf")
      writeTopic(which);
    if (!t.completesFrame && t.topic != "/tracked_pose") {
      const double at = kStart + 0.01 + which;
      writer.writeAt(ros::Time(at), "/tracked_pose", layoutOf<geometry_msgs::PoseStamped>(),
                     sized::poseStamped(0, at, 0.5 * which - 1.0, 0.5));
    }
  }
}

// ---- The cases ----

std::string slugOf(const std::string& topic) {
  std::string slug = topic.substr(1);
  for (char& c : slug) {
    if (c == '/')
      c = '.';
  }
  return slug;
}

std::string megabytesText(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", telvor_test::megabytes(uint64_t(bytes)));
  return text;
}

// The targets the figures meet or miss.
std::function<std::string(const Result&)> judgeOf(double messageBytes, int rank, bool bounded) {
  return [messageBytes, rank, bounded](const Result& r) -> std::string {
    if (!bounded)
      return "measured";
    if (!r.stopped.empty())
      return "MISSES: stopped";
    std::string misses;
    const auto miss = [&misses](const std::string& what) {
      misses += (misses.empty() ? "" : ", ") + what;
    };
    const double seconds = r.stepSeconds;
    const double limit = rank == 0 ? 1.0 : 5.0;
    if (seconds > limit) {
      char text[64];
      std::snprintf(text, sizeof text, "time %.1f s > %.0f s", seconds, limit);
      miss(text);
    }
    if (rank > 0) {
      const double peakBound = 3.0 * messageBytes + 300.0 * kMiB;
      const double heldBound = 2.0 * messageBytes + 200.0 * kMiB;
      if (r.peakBytes > peakBound)
        miss("peak " + megabytesText(r.peakBytes) + " > " + megabytesText(peakBound));
      if (r.afterBytes > heldBound)
        miss("held " + megabytesText(r.afterBytes) + " > " + megabytesText(heldBound));
    }
    if (misses.empty())
      return "ok";
    return (rank == 1 ? "past the largest's bounds: " : "MISSES: ") + misses;
  };
}

void noteOutcome(MainWindow& window) {
  telvor_test::noteWindowOutcome(window, prompter());
}

std::vector<ViewStepCase> topicCases(const SweepTopic& t, int rank) {
  const uint64_t amount = amountOf(t.amount, rank);
  const std::string bag = slugOf(t.topic) + "-" + kRankNames[rank];
  const std::string size = t.topic + " " + sizeLabel(t.amount, rank);
  const double bound = boundBytes(t.amount, rank);
  const auto make = [&](const std::string& row, const std::string& label, const QString& page,
                        bool bounded) {
    ViewStepCase c;
    c.name = bag + "-" + row;
    c.label = size + ": " + label;
    c.page = page;
    c.bag = bag;
    c.writeBag = [t, amount](const std::string& path) { writeSweepBag(path, t, amount); };
    c.judge = judgeOf(bound, rank, bounded);
    c.afterwards = noteOutcome;
    return c;
  };
  std::vector<ViewStepCase> cases;
  ViewStepCase load = make("load", "load", "Bag", true);
  load.measuresLoad = true;
  cases.push_back(load);
  // "/rosout" is read only by its dump.
  std::vector<QString> pages;
  if (t.topic != "/rosout")
    pages.push_back("Bag");
  pages.insert(pages.end(), t.pages.begin(), t.pages.end());
  for (const QString& page : pages) {
    ViewStepCase c = make("step-" + page.toStdString(),
                          "step, " + page.toStdString() + " page in front", page, true);
    // The Lidar page steps its own frames; every other page the Bag page's.
    c.step = page == "Lidar" ? stepLidarPage : stepBagPage;
    cases.push_back(c);
  }
  for (const Action& action : t.actions) {
    ViewStepCase c = make(action.name, action.label, action.page, action.bounded);
    if (action.prepare)
      c.prepare = action.prepare;
    else if (t.topic != "/rosout")
      c.prepare = stepBagPage;
    c.step = action.run;
    cases.push_back(c);
  }
  return cases;
}

std::vector<ViewStepCase> sweepCases() {
  std::vector<SweepTopic> topics = naviTopics();
  const std::vector<SweepTopic> others = otherTopics();
  topics.insert(topics.end(), others.begin(), others.end());
  std::vector<ViewStepCase> cases;
  for (const SweepTopic& t : topics) {
    for (int rank = 0; rank < kRanks; ++rank) {
      const std::vector<ViewStepCase> rows = topicCases(t, rank);
      cases.insert(cases.end(), rows.begin(), rows.end());
    }
  }
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  prompter();
  return telvor_test::viewStepBenchMain(argc, argv, sweepCases());
}
