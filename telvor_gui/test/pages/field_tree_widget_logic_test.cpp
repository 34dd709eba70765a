/*
 * Drives a FieldTreeWidgetLogic with frames built by hand or read from small recorded bags, and
 * checks the label and value texts, colours, item roles and graphics that result. The usual path
 * is: fill a message, wrap it with share, put it and its layout number into a NaviFrame, call
 * showFrame, then look rows up by their chain of labels. Showing a null frame is the usual way to
 * check that rows return to their empty reading. Tests that click, copy or hover first size and
 * show the tree, because they work from item positions in its viewport. Others check the free
 * functions for code copies and camera pictures, and the hidden mode in which a camera row exists.
 */
#include "pages/field_tree_widget_logic.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QBrush>
#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <nav_msgs/Odometry.h>
#include <sensor_msgs/BatteryState.h>
#include <std_msgs/Bool.h>

#include <sensor_msgs/CompressedImage.h>
#include <tf2_msgs/TFMessage.h>
#include <visualization_msgs/MarkerArray.h>
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include "core/data_center.h"
#include "core/polyline_pick_index.h"
#include "dialogs/cell_text.h"
#include "dialogs/tree_helpers.h"
#include "graphics/graphics_view.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/plan_point_item.h"
#include "image/png_codec.h"
#include "messages/alerts_family.h"
#include "messages/baseboard_state_family.h"
#include "messages/detected_rack_family.h"
#include "messages/detected_rack_msg.h"
#include "messages/move_to_family.h"
#include "messages/odom_state.h"
#include "messages/odom_state_family.h"
#include "messages/path_family.h"
#include "messages/planning_intent_family.h"
#include "messages/planning_state.h"
#include "messages/planning_state_family.h"
#include "messages/slam_state_family.h"
#include "messages/twist_with_acc_family.h"
#include "messages/wheel_state_family.h"
#include "pages/navi_test_bag.h"
#include "planning_ros/move_to.h"
#include "quor_msgs/alerts.h"
#include "quor_msgs/baseboard_state.h"
#include "quor_msgs/detected_features_msg.h"
#include "quor_msgs/detected_pallet_msg.h"
#include "quor_msgs/elevator_occupancy_status.h"
#include "quor_msgs/fused_sensor_state.h"
#include "quor_msgs/gate_features.h"
#include "quor_msgs/planning_intent.h"
#include "quor_msgs/slam_state.h"
#include "quor_msgs/twist_with_acc.h"
#include "quor_msgs/wheel_state.h"
#include "support/large_records.h"
#include "support/png_fixture.h"
#include "support/qt/camera_jpegs.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/tree_rows.h"
#include "support/qt/v2x_traffic_bag.h"
#include "support/robot_records.h"
#include "support/sized_bodies.h"
#include "support/streamed_png.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/v2x_nearby_robot_record.h"
#include "v2x/robot_trend.h"

namespace {

using telvor_test::findTreeRow;
using telvor_test::share;

// Holds one tree with everything its logic works on. The logic is declared last, so it is
// destroyed first, while the model, tree, scene and view it was given still exist. A new member
// that the logic refers to belongs above it.
class FieldTreeTest : public ::testing::Test {
 protected:
  FieldTreeTest() {
    // Column 0 carries the labels and column 1 the values; the helpers below and the item roles in
    // the tests rely on that split. The count is set before the logic is made, because the first
    // test finds the rows already there without any frame shown.
    tree.setColumnCount(2);
    view.setScene(&scene);
    // QGraphicsScene::addItem takes ownership, so the group and the target marker are raw pointers
    // that the scene deletes. They must not be deleted by the fixture.
    scene.addItem(dwaGroup);
    scene.addItem(target);
    logic = std::make_unique<FieldTreeWidgetLogic>(nullptr, &model, &tree, &scene, &view, dwaGroup,
                                                   &model.polylinePickIndex, target);
  }

  // Gives a text of its own for a missing row, so that a wrong label path fails visibly and is not
  // mistaken for a section heading, whose value may rightly be an empty string.
  QString value(const QStringList& labels) const {
    QTreeWidgetItem* item = findTreeRow(tree, labels);
    return item ? item->text(1) : QStringLiteral("<no row>");
  }
  // An invalid QVariant comes back both for a row without a colour and for a row that is not
  // found. Tests that expect no colour therefore also read the text of the same row, or of its
  // section, to show that it exists.
  QVariant foreground(const QStringList& labels) const {
    QTreeWidgetItem* item = findTreeRow(tree, labels);
    return item ? item->data(1, Qt::ForegroundRole) : QVariant();
  }
  // Shows frame `index` of the bag, as the model makes it.
  void showBagFrame(const sp<quor::BagMaps>& bag, size_t index) {
    // The frame is a local object, so its address is good for this one call. The messages it
    // points to are shared, which lets a later frame of the same bag carry the very same message
    // object.
    const quor::NaviFrame frame = bag->naviFrames().frame(index);
    logic->showFrame(&frame, bag.get());
  }

  DataCenter model;
  QTreeWidget tree;
  QGraphicsScene scene;
  GraphicsView view;
  // Created before the constructor body runs and handed to the scene there. The raw pointer stays
  // valid until the scene goes, which is after the logic.
  QGraphicsItemGroup* dwaGroup = new QGraphicsItemGroup;
  PlanPointItem* target = new PlanPointItem;
  std::unique_ptr<FieldTreeWidgetLogic> logic;
};

// Second 0 is 2023-11-14 22:13:20 UTC, so frameAt(5) must read 22:13:25.000 in the absolute stamp
// row. The messages of the frame stay unset, which the tree shows as N/A.
quor::NaviFrame frameAt(int seconds) {
  quor::NaviFrame frame;
  frame.stamp = ros::Time(1700000000 + seconds, 0);
  return frame;
}

// Looks at the tree as the constructor leaves it. The order of the labels is part of the check, so
// adding, renaming or moving a section means changing this list too.
TEST_F(FieldTreeTest, BuildsTheSectionsInOrderReadingNotAvailable) {
  EXPECT_EQ(telvor_test::childLabels(tree), (QStringList{"Rel. stamp",
                                                         "Abs. stamp",
                                                         "Robot pose",
                                                         "/odom",
                                                         "/wheel_control/twist",
                                                         "Paths",
                                                         "Detectors",
                                                         "V2X Robots",
                                                         "/planning/move_to",
                                                         "/planning_intent",
                                                         "/planning_state",
                                                         "/internal/planning_state",
                                                         "/planning/dwa_candidate_paths",
                                                         "/planning/dwa_candidate_filtered_paths",
                                                         "/wheel_control/wheel_state",
                                                         "/fused_sensor_state",
                                                         "/slam/state",
                                                         "/baseboard_state",
                                                         "/battery_state",
                                                         "/battery_contact_touched",
                                                         "/robot_model",
                                                         "/alerts",
                                                         "Depth images"}));
  EXPECT_EQ(telvor_test::childLabels(tree, findTreeRow(tree, {"Robot pose"})),
            (QStringList{"Slope", "Roll", "Pitch", "Yaw"}));
  EXPECT_EQ(telvor_test::childLabels(tree, findTreeRow(tree, {"/wheel_control/wheel_state"})),
            (QStringList{"control_enabled", "self_controlled", "control_mode", "emergency stop",
                         "wheels_released"}));
  // The shown label differs from the name of the message field, and the tool tip of the label
  // column carries the field name.
  EXPECT_EQ(findTreeRow(tree, {"/wheel_control/wheel_state", "emergency stop"})->toolTip(0),
            "emergency_stop_pressed");
  EXPECT_EQ(value({"Rel. stamp"}), "N/A");
  // A section heading with rows beneath it starts with an empty value, while the rows themselves
  // read N/A. Headings that carry a value of their own, such as /alerts, start at N/A.
  EXPECT_EQ(value({"/odom"}), "");
  EXPECT_EQ(value({"/odom", "Linear velocity"}), "N/A");
  EXPECT_EQ(value({"Detectors", "Elevator"}), "N/A");
  EXPECT_EQ(value({"/alerts"}), "N/A");
  EXPECT_TRUE(findTreeRow(tree, {"/odom"})->isExpanded());
  EXPECT_FALSE(findTreeRow(tree, {"Paths"})->isExpanded());
}

// The relative stamp needs the begin time of a bag, so without a bag it reads N/A even though the
// absolute stamp is known. A null frame then takes the absolute stamp away as well.
TEST_F(FieldTreeTest, StampRowsWithoutABagAndForAZeroStamp) {
  quor::NaviFrame frame = frameAt(5);
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"Abs. stamp"}), "2023-11-14 22:13:25.000");
  EXPECT_EQ(value({"Rel. stamp"}), "N/A");
  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"Abs. stamp"}), "N/A");
  EXPECT_EQ(value({"Rel. stamp"}), "N/A");
}

TEST_F(FieldTreeTest, StampRowsOfARecordedBagCountFromItsBegin) {
  // Two frames without messages, 2.5 s and 75.25 s after the begin of the bag. The second lies
  // past a minute, so it exercises the split into minutes: 75.25 s is 1m15.25s, and 22:13:20 plus
  // that is 22:14:35.250.
  sp<quor::BagMaps> bag = telvor_test::writeNaviTestBag("stamps.bag", {{2.5, {}}, {75.25, {}}});
  ASSERT_TRUE(bag);
  ASSERT_EQ(bag->naviFrames().size(), 2u);
  showBagFrame(bag, 0);
  EXPECT_EQ(value({"Rel. stamp"}), "2.5000s (0m02.50s)");
  EXPECT_EQ(value({"Abs. stamp"}), "2023-11-14 22:13:22.500");
  showBagFrame(bag, 1);
  EXPECT_EQ(value({"Rel. stamp"}), "75.2500s (1m15.25s)");
  EXPECT_EQ(value({"Abs. stamp"}), "2023-11-14 22:14:35.250");
  // The bag is still given here, so it is the missing frame alone that empties both rows.
  logic->showFrame(nullptr, bag.get());
  EXPECT_EQ(value({"Rel. stamp"}), "N/A");
  EXPECT_EQ(value({"Abs. stamp"}), "N/A");
}

TEST_F(FieldTreeTest, OdometryAndTwistShowTheYAndZComponents) {
  quor::NaviFrame frame = frameAt(1);
  // The last two numbers are the linear and the angular velocity, as the rows below show. The
  // zeros before them make up the pose and do not appear in these rows.
  frame.odom = telvor_test::odometryMsg(0, 0, 0, 0.25, -0.5);
  quor_msgs::TwistWithAcc twist;
  // The x component is set to a different number from y so that the test can tell them apart: the
  // linear row has to read 0.75, not 1.
  twist.linear.x = 1.0;
  twist.linear.y = 0.75;
  twist.angular.z = 0.125;
  twist.linear_acc = 0.5f;
  twist.angular_acc = 1.5f;
  twist.release_control = true;
  frame.twist = share(twist);

  // One message with its fields filled in is shown under three layouts. The expected texts differ
  // because the layout number decides which fields count as present, so a value that the layout
  // does not carry reads N/A even if the object holds one.
  struct Case {
    telvor_gui::MessageFormat format;
    const char* section;
    const char* linearAcc;
    const char* releaseControl;
  };
  const Case cases[] = {
      {telvor_gui::kTwistWithAccFormatV1, "(old v1 format)", "N/A", "N/A"},
      {telvor_gui::kTwistWithAccFormatV2, "(old v2 format)", "0.5 m/s\u00b2", "TRUE"},
      {telvor_gui::kTwistWithAccFormatLatest, "(latest format)", "0.5 m/s\u00b2", "TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    frame.twist = share(twist);  // another object, so the section refreshes
    frame.twistFormat = c.format;
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"/odom", "Linear velocity"}), "0.25 m/s");
    EXPECT_EQ(value({"/odom", "Angular velocity"}), "-0.5 rad/s");
    EXPECT_EQ(value({"/wheel_control/twist"}), c.section);
    EXPECT_EQ(value({"/wheel_control/twist", "linear"}), "0.75 m/s");
    EXPECT_EQ(value({"/wheel_control/twist", "angular"}), "0.125 rad/s");
    EXPECT_EQ(value({"/wheel_control/twist", "linear_acc"}), c.linearAcc);
    EXPECT_EQ(value({"/wheel_control/twist", "release_control"}), c.releaseControl);
  }
  // Read after the loop, so it sees the rows as the last case, the latest layout, left them.
  EXPECT_EQ(value({"/wheel_control/twist", "angular_acc"}), "1.5 rad/s\u00b2");
  EXPECT_EQ(foreground({"/wheel_control/twist", "release_control"}).value<QBrush>().color(),
            QColor(Qt::darkGreen));

  // Clearing has to undo more than the texts: the heading goes back to an empty string, the rows
  // to N/A, and the colour of the flag is removed, so that no N/A stays green.
  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"/odom", "Linear velocity"}), "N/A");
  EXPECT_EQ(value({"/wheel_control/twist"}), "");
  EXPECT_EQ(value({"/wheel_control/twist", "linear"}), "N/A");
  EXPECT_EQ(value({"/wheel_control/twist", "release_control"}), "N/A");
  EXPECT_FALSE(foreground({"/wheel_control/twist", "release_control"}).isValid());
}

TEST_F(FieldTreeTest, PathRowsGiveLengthPointsAndLayout) {
  quor::NaviFrame frame = frameAt(1);
  // The legs are 5 m, from (0, 0) to (3, 4), and 1 m, from (3, 4) to (3, 5), which gives 6 m over
  // three points.
  frame.primaryPath = telvor_test::path2dMsg({{0, 0, 0}, {3, 4, 0}, {3, 5, 0}});
  frame.primaryPathFormat = telvor_gui::kPathFormatV1;
  // An empty path is a message with no points and reads 0m, 0pts, whereas the path that was not
  // set at all reads N/A. No layout is given for this one, and the default of the frame reads as
  // the latest format.
  frame.localPath = telvor_test::path2dMsg({});
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"Paths", "/primary_path"}), "6m, 3pts (old v1 format)");
  EXPECT_EQ(value({"Paths", "/path"}), "N/A");
  EXPECT_EQ(value({"Paths", "/local_path"}), "0m, 0pts (latest format)");
}

// Lengths are written as the Route page writes them once general-6 would
// need an exponent: a given route of millions of points reads in metres.
TEST_F(FieldTreeTest, LengthsThatGeneralSixWouldWriteWithAnExponentAreWrittenFixed) {
  // Each length is expected in three rows that get it from differently stored points: a path
  // message, the flat coordinate list of a move order, and the trend of a nearby robot.
  struct Case {
    float length;
    const char* text;
  };
  // Six significant digits would turn 999999.6875 into 1e+06 and 0.00005 into 5e-05, so both are
  // written with two decimals instead, as 999999.69 and 0.00. The value 2.65754 needs no exponent
  // and keeps its five decimals.
  const Case cases[] = {{6.0f, "6"},
                        {2.65754f, "2.65754"},
                        {999999.6875f, "999999.69"},
                        {4992550.0f, "4992550.00"},
                        {0.00005f, "0.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    quor::NaviFrame frame = frameAt(1);
    frame.primaryPath = telvor_test::path2dMsg({{0, 0, 0}, {c.length, 0, 0}});
    frame.primaryPathFormat = telvor_gui::kPathFormatLatest;
    planning_ros::MoveTo moveTo;
    // The route is a flat list of x, y pairs, so these four numbers are the points (0, 0) and (0,
    // length).
    moveTo.given_route = {0, 0, 0, c.length};
    frame.moveTo = share(moveTo);
    frame.moveToFormat = telvor_gui::kMoveToFormatLatest;
    sp<quor::RobotTrend> robot = quor::RobotTrend::make();
    // The second point lies at a negative x, which shows that the row gives a distance and not a
    // signed coordinate.
    robot->trend = {{0.0f, 0.0f}, {-c.length, 0.0f}};
    auto records = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
    records->push_back({ros::Time(1700000001, 0), robot});
    frame.v2xRobots = records;
    logic->showFrame(&frame, nullptr);
    // The texts are equal up to the count and then part: the trend row writes a space before pts,
    // the two others do not.
    const QString length = QString(c.text) + "m, 2";
    EXPECT_EQ(value({"Paths", "/primary_path"}), length + "pts (latest format)");
    EXPECT_EQ(value({"/planning/move_to", "given route"}), length + "pts");
    EXPECT_EQ(value({"V2X Robots", "[0]", "trend"}), length + " pts");
  }
}

TEST_F(FieldTreeTest, DetectorRowsShowTheFirstPoseOrNoResult) {
  quor::NaviFrame frame = frameAt(1);
  quor_msgs::DetectedFeaturesMsg chargers;
  // Two poses are given and the row has to show the first. Its w of 1 is the rotation by nothing,
  // hence the heading of 0.
  chargers.poses.resize(2);
  chargers.poses[0].position.x = 1.0;
  chargers.poses[0].position.y = 2.0;
  chargers.poses[0].orientation.w = 1.0;
  frame.chargers = share(chargers);
  // A message with no poses means that the detector ran and found nothing, shown as No result. A
  // message that is not there reads N/A, as the gate and elevator rows do at this point.
  frame.racks = share(quor_msgs::DetectedFeaturesMsg());
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"Detectors", "Charger"}), "(1.000, 2.000), ori=0.000(0.0\u00b0)");
  // Beside its text the value cell keeps the position as a point under PoseRole. That is what a
  // double click on the row uses to centre the view.
  EXPECT_EQ(findTreeRow(tree, {"Detectors", "Charger"})->data(1, PoseRole).toPointF(),
            QPointF(1.0, 2.0));
  EXPECT_EQ(value({"Detectors", "Rack"}), "No result");
  EXPECT_EQ(value({"Detectors", "Gate"}), "N/A");
  EXPECT_EQ(value({"Detectors", "Elevator"}), "N/A");

  quor_msgs::GateFeatures gates;
  // Names and states are matched by index. East has state 0 and is passed over, so the row names
  // west with state 2. If the states are all 0, as for the single lift below, the row reads ALL
  // UNKNOWN.
  gates.names = {"east", "west"};
  gates.states = {0, 2};
  quor_msgs::ElevatorOccupancyStatus elevator;
  elevator.names = {"lift"};
  elevator.statuses = {0};
  frame.gates = share(gates);
  frame.elevatorOccupancyStatus = share(elevator);
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"Detectors", "Gate"}), "CLOSED (2), west");
  EXPECT_EQ(value({"Detectors", "Elevator"}), "ALL UNKNOWN");
  elevator.statuses = {3};
  // The changed status is wrapped in a new message object and the frame is shown again, which is
  // how a changed detector message reaches the tree in this test.
  frame.elevatorOccupancyStatus = share(elevator);
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"Detectors", "Elevator"}), "OBSCURED (3), lift");

  // The stored position has to go together with the text. If it stayed, the row would read N/A and
  // still hold a point to centre on.
  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"Detectors", "Charger"}), "N/A");
  EXPECT_EQ(value({"Detectors", "Gate"}), "N/A");
  EXPECT_EQ(value({"Detectors", "Elevator"}), "N/A");
  EXPECT_FALSE(findTreeRow(tree, {"Detectors", "Charger"})->data(1, PoseRole).isValid());
}

TEST_F(FieldTreeTest, WheelStateRowsFollowTheLayout) {
  quor_msgs::WheelState state;
  // This field is a number and is shown as 1, unlike the true and false fields around it, which
  // read TRUE or FALSE.
  state.control_enabled = 1;
  state.self_controlled = false;
  state.control_mode = "auto";
  state.emergency_stop_pressed = true;
  state.wheels_released = true;
  struct Case {
    telvor_gui::MessageFormat format;
    const char* section;
    const char* selfControlled;
    const char* wheelsReleased;
  };
  // Each layout adds one row to the ones before: self_controlled comes with the second and
  // wheels_released with the latest. The self_controlled value is false on purpose, so that a
  // known FALSE is told apart from the N/A of a field that is absent.
  const Case cases[] = {
      {telvor_gui::kWheelStateFormatV1, "(old v1 format)", "N/A", "N/A"},
      {telvor_gui::kWheelStateFormatV2, "(old v2 format)", "FALSE", "N/A"},
      {telvor_gui::kWheelStateFormatLatest, "(latest format)", "FALSE", "TRUE"},
  };
  quor::NaviFrame frame = frameAt(1);
  frame.wheelState = share(state);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    frame.wheelStateFormat = c.format;  // the same message: the layout alone refreshes
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"/wheel_control/wheel_state"}), c.section);
    EXPECT_EQ(value({"/wheel_control/wheel_state", "control_enabled"}), "1");
    EXPECT_EQ(value({"/wheel_control/wheel_state", "self_controlled"}), c.selfControlled);
    EXPECT_EQ(value({"/wheel_control/wheel_state", "control_mode"}), "auto");
    EXPECT_EQ(value({"/wheel_control/wheel_state", "emergency stop"}), "TRUE");
    EXPECT_EQ(value({"/wheel_control/wheel_state", "wheels_released"}), c.wheelsReleased);
  }
  // A message whose layout could not be read arrives as a null pointer with the incompatible
  // format number. The heading then says so, while the rows beneath read N/A just as for a missing
  // message.
  frame.wheelState = nullptr;
  frame.wheelStateFormat = telvor_gui::kMessageFormatIncompatible;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"/wheel_control/wheel_state"}), "(incompatible format)");
  EXPECT_EQ(value({"/wheel_control/wheel_state", "control_mode"}), "N/A");
  EXPECT_EQ(value({"/wheel_control/wheel_state", "emergency stop"}), "N/A");
}

// One section of the tree serves two messages and changes its heading to match. The two messages
// are filled with different values, so each expected text also shows which one the rows were read
// from.
TEST_F(FieldTreeTest, OdomStateOrFusedSensorStateSection) {
  telvor_gui::OdomState odomState;
  odomState.slipping = true;
  odomState.collide_dir = 1;
  odomState.pushed = true;
  quor_msgs::FusedSensorState fused;
  fused.major_slipping = true;
  fused.collide_dir = 2;

  quor::NaviFrame frame = frameAt(1);
  frame.fusedSensorState = share(fused);
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(findTreeRow(tree, {"/fused_sensor_state"})->text(0), "/fused_sensor_state");
  EXPECT_EQ(value({"/fused_sensor_state", "slipping"}), "FALSE");
  EXPECT_EQ(value({"/fused_sensor_state", "major slipping"}), "TRUE");
  EXPECT_EQ(value({"/fused_sensor_state", "collide dir"}), "BACK (2)");
  EXPECT_EQ(value({"/fused_sensor_state", "pushed"}), "FALSE");

  // Both messages are in the frame from here on, and the odometry state takes the section over.
  // Under its first layout the collide direction and pushed rows read N/A although the object has
  // values for them.
  frame.odomState = share(odomState);
  frame.odomStateFormat = telvor_gui::kOdomStateFormatV1;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"/odom_state"}), "(old v1 format)");
  EXPECT_EQ(value({"/odom_state", "slipping"}), "TRUE");
  EXPECT_EQ(value({"/odom_state", "collide dir"}), "N/A");
  EXPECT_EQ(value({"/odom_state", "pushed"}), "N/A");

  for (telvor_gui::MessageFormat format :
       {telvor_gui::kOdomStateFormatV2, telvor_gui::kOdomStateFormatLatest}) {
    SCOPED_TRACE(format);
    frame.odomStateFormat = format;
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"/odom_state"}),
              format == telvor_gui::kOdomStateFormatV2 ? "(old v2 format)" : "(latest format)");
    EXPECT_EQ(value({"/odom_state", "slipping"}), "TRUE");
    // FALSE can only come from the odometry state here, because the fused message, which is still
    // in the frame, has major slipping set.
    EXPECT_EQ(value({"/odom_state", "major slipping"}), "FALSE");
    EXPECT_EQ(value({"/odom_state", "collide dir"}), "FRONT (1)");
    EXPECT_EQ(value({"/odom_state", "pushed"}), "TRUE");
  }

  // The odometry state goes away while the fused message stays the same
  // object: the section still switches back to the fused rows.
  frame.odomState = nullptr;
  frame.odomStateFormat = telvor_gui::kMessageFormatNone;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(findTreeRow(tree, {"/fused_sensor_state"})->text(0), "/fused_sensor_state");
  EXPECT_EQ(value({"/fused_sensor_state", "collide dir"}), "BACK (2)");

  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"/fused_sensor_state", "slipping"}), "N/A");
  EXPECT_EQ(value({"/fused_sensor_state", "collide dir"}), "N/A");
}

// Fills the small state sections together and shows them under pairs of layouts. The slam and
// baseboard layouts vary, while the battery, contact and robot model rows are expected to read the
// same in each case.
TEST_F(FieldTreeTest, SlamBaseboardBatteryContactAndRobotModelRows) {
  quor_msgs::SlamState slam;
  slam.state = 1;
  slam.reliable = true;
  slam.position_quality = 87;
  slam.wheel_slipping = true;
  quor_msgs::BaseboardState baseboard;
  // Currents and voltages are shown with three decimals, so 1.23456 has to round to 1.235.
  baseboard.motor_current = 1.23456f;
  baseboard.jack_current = std::nanf("");
  baseboard.lidar_power_state = 1;
  baseboard.power_button_down = false;
  sensor_msgs::BatteryState battery;
  battery.voltage = 24.5f;
  battery.current = -1.25f;
  // The percentage is a fraction of one, as sensor_msgs/BatteryState defines it, so 0.5 is shown
  // as 50.0%.
  battery.percentage = 0.5f;
  battery.power_supply_status = 2;
  std_msgs::Bool touched;
  touched.data = true;

  struct Case {
    telvor_gui::MessageFormat slamFormat;
    telvor_gui::MessageFormat baseboardFormat;
    const char* slamSection;
    const char* wheelSlipping;
    const char* baseboardSection;
    const char* jackCurrent;
  };
  // The baseboard message has one more old layout than is tested for slam, so the first slam
  // layout appears twice, once with each old baseboard layout.
  const Case cases[] = {
      {telvor_gui::kSlamStateFormatV1, telvor_gui::kBaseboardStateFormatV1, "(old v1 format)",
       "N/A", "(old v1 format)", "N/A"},
      {telvor_gui::kSlamStateFormatV1, telvor_gui::kBaseboardStateFormatV2, "(old v1 format)",
       "N/A", "(old v2 format)", "N/A"},
      {telvor_gui::kSlamStateFormatLatest, telvor_gui::kBaseboardStateFormatLatest,
       "(latest format)", "TRUE", "(latest format)", "TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slamSection);
    quor::NaviFrame frame = frameAt(1);
    frame.slamState = share(slam);
    frame.slamStateFormat = c.slamFormat;
    frame.baseboardState = share(baseboard);
    frame.baseboardStateFormat = c.baseboardFormat;
    frame.batteryState = share(battery);
    frame.batteryContactTouched = share(touched);
    frame.robotModel = telvor_test::robotModelMsg({{0.5f, 0.3f}, {-0.5f, 0.3f}, {0, -1}}, 0.75f);
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"/slam/state"}), c.slamSection);
    EXPECT_EQ(value({"/slam/state", "state"}), "SLAM (1)");
    EXPECT_EQ(value({"/slam/state", "reliable"}), "TRUE");
    EXPECT_EQ(value({"/slam/state", "position_quality"}), "87");
    EXPECT_EQ(value({"/slam/state", "relocating"}), "FALSE");
    EXPECT_EQ(value({"/slam/state", "wheel_slipping"}), c.wheelSlipping);
    EXPECT_EQ(value({"/baseboard_state"}), c.baseboardSection);
    EXPECT_EQ(value({"/baseboard_state", "motor_current"}), "1.235");
    EXPECT_EQ(value({"/baseboard_state", "jack_current"}), c.jackCurrent);
    EXPECT_EQ(value({"/baseboard_state", "lidar_power_state"}), "ON (1)");
    EXPECT_EQ(value({"/baseboard_state", "power_button_down"}), "FALSE");
    EXPECT_EQ(value({"/battery_state", "voltage"}), "24.500");
    EXPECT_EQ(value({"/battery_state", "current"}), "-1.250");
    EXPECT_EQ(value({"/battery_state", "percentage"}), "50.0%");
    EXPECT_EQ(value({"/battery_contact_touched"}), "TRUE");
    EXPECT_EQ(value({"/robot_model", "footprint"}), "3 pts");
    // A flag in the value cell says whether there is a footprint. It is true while the three
    // points are shown, and has to be false again once the frame is gone, which the last check
    // covers.
    EXPECT_TRUE(
        findTreeRow(tree, {"/robot_model", "footprint"})->data(1, Qt::UserRole + 13).toBool());
    EXPECT_EQ(value({"/robot_model", "width"}), "0.75");
  }
  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"/slam/state"}), "");
  EXPECT_EQ(value({"/slam/state", "state"}), "N/A");
  EXPECT_EQ(value({"/baseboard_state"}), "");
  EXPECT_EQ(value({"/baseboard_state", "lidar_power_state"}), "N/A");
  EXPECT_EQ(value({"/battery_state", "power_supply_status"}), "N/A");
  EXPECT_EQ(value({"/battery_contact_touched"}), "N/A");
  EXPECT_FALSE(foreground({"/battery_contact_touched"}).isValid());
  EXPECT_EQ(value({"/robot_model", "footprint"}), "N/A");
  EXPECT_FALSE(
      findTreeRow(tree, {"/robot_model", "footprint"})->data(1, Qt::UserRole + 13).toBool());
}

TEST_F(FieldTreeTest, AlertRowsListEachAlert) {
  quor_msgs::Alerts alerts;
  alerts.alerts.resize(2);
  alerts.alerts[0].code = 12;
  alerts.alerts[0].level = 2;
  alerts.alerts[0].msg = "lidar dirty";
  alerts.alerts[0].app_only = true;
  // The second alert gets a code and nothing else, and it still has to list all four rows below.
  alerts.alerts[1].code = 7;
  quor::NaviFrame frame = frameAt(1);
  frame.alerts = share(alerts);
  frame.alertsFormat = telvor_gui::kAlertsFormatLatest;
  logic->showFrame(&frame, nullptr);
  // The heading joins the codes in the order of the message, 12 and then 7, and ends with the name
  // of the layout.
  EXPECT_EQ(value({"/alerts"}), "12,7 (latest format)");
  QTreeWidgetItem* first = findTreeRow(tree, {"/alerts", "[0]"});
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isExpanded());
  EXPECT_EQ(telvor_test::childLabels(tree, first),
            (QStringList{"code", "level", "msg", "app_only"}));
  EXPECT_EQ(value({"/alerts", "[0]", "msg"}), "lidar dirty");
  // This flag is written as a number, 1, and not as the TRUE used in the other sections.
  EXPECT_EQ(value({"/alerts", "[0]", "app_only"}), "1");
  EXPECT_EQ(findTreeRow(tree, {"/alerts", "[1]"})->childCount(), 4);

  // The older layouts carry no app_only.
  const std::pair<telvor_gui::MessageFormat, const char*> olderLayouts[] = {
      {telvor_gui::kAlertsFormatV1, "12,7 (old v1 format)"},
      {telvor_gui::kAlertsFormatV2, "12,7 (old v2 format)"},
      {telvor_gui::kAlertsFormatV3, "12,7 (old v3 format)"},
  };
  for (const auto& [format, text] : olderLayouts) {
    SCOPED_TRACE(format);
    // A fresh copy of the same alerts is shared for each layout, so the section sees another
    // message object along with the other format number.
    frame.alerts = share(alerts);
    frame.alertsFormat = format;
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"/alerts"}), text);
    EXPECT_EQ(telvor_test::childLabels(tree, findTreeRow(tree, {"/alerts", "[0]"})),
              (QStringList{"code", "level", "msg"}));
    EXPECT_EQ(value({"/alerts", "[0]", "code"}), "12");
    EXPECT_EQ(value({"/alerts", "[0]", "level"}), "2");
  }

  // A message that holds no alerts is not the same as no message: the heading says No alert. and
  // keeps the layout, and the rows of the previous list are removed.
  frame.alerts = share(quor_msgs::Alerts());
  frame.alertsFormat = telvor_gui::kAlertsFormatV3;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"/alerts"}), "No alert. (old v3 format)");
  EXPECT_EQ(findTreeRow(tree, {"/alerts"})->childCount(), 0);

  // The incompatible case is also marked by colour. The null frame that follows has to remove the
  // red again and not just replace the text.
  frame.alerts.reset();
  frame.alertsFormat = telvor_gui::kMessageFormatIncompatible;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"/alerts"}), "(incompatible format)");
  EXPECT_EQ(foreground({"/alerts"}).value<QBrush>().color(), QColor(Qt::red));

  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"/alerts"}), "N/A");
  EXPECT_FALSE(foreground({"/alerts"}).isValid());
}

// The texts of a row and of every row under it, "label: value" each.
QStringList rowTexts(const QTreeWidgetItem* item) {
  // The row itself comes first, then its children in order, each followed by its own children, so
  // two trees give equal lists when their rows agree in text, order and count.
  QStringList texts{item->text(0) + QStringLiteral(": ") + item->text(1)};
  for (int i = 0; i < item->childCount(); ++i)
    texts += rowTexts(item->child(i));
  return texts;
}

// Large gates, elevator and alerts records are kept as their records and
// read when the tree shows them: it shows them as it shows them held.
TEST_F(FieldTreeTest, LargeDetectorAndAlertRecordsShowAsWhenHeldDecoded) {
  using telvor_test::layoutIdOf;
  {
    // The writer lives in a block of its own and is destroyed at its end, before the bag is opened
    // for reading below.
    telvor_test::TestBagWriter writer("families.bag");
    writer.writeAt(ros::Time(10, 0), "/detected_features/gates",
                   layoutIdOf<quor_msgs::GateFeatures>(), telvor_test::sized::namedAreas(4096));
    writer.writeAt(ros::Time(11, 0), "/detected_features/elevator_occupancy_status",
                   layoutIdOf<quor_msgs::ElevatorOccupancyStatus>(),
                   telvor_test::sized::namedAreas(4096));
    writer.writeAt(ros::Time(12, 0), "/alerts", layoutIdOf<quor_msgs::Alerts>(),
                   telvor_test::sized::alerts(4096, 12.0));
  }
  const QList<QStringList> rows = {{"Detectors", "Gate"}, {"Detectors", "Elevator"}, {"/alerts"}};
  // Shows the last frame of a bag and gathers the texts of the three sections. The null frame
  // comes first so that the rows are emptied: without it, rows left over from the other bag could
  // pass for newly written ones.
  const auto shownTexts = [&](const sp<quor::BagMaps>& bag) {
    logic->showFrame(nullptr, nullptr);
    showBagFrame(bag, bag->naviFrames().size() - 1);
    QStringList texts;
    for (const QStringList& labels : rows)
      texts += rowTexts(findTreeRow(tree, labels));
    return texts;
  };

  sp<quor::BagMaps> held = quor::BagMaps::create("families.bag");
  ASSERT_TRUE(held);
  // Three messages make two frames here. The last frame is the one that holds the gates, the
  // elevator status and the alerts together, which is why both bags are shown at their last frame.
  ASSERT_EQ(held->naviFrames().size(), 2u);
  const QStringList heldTexts = shownTexts(held);
  EXPECT_NE(value({"Detectors", "Gate"}), "N/A");
  EXPECT_NE(value({"Detectors", "Elevator"}), "N/A");
  EXPECT_TRUE(value({"/alerts"}).endsWith("(latest format)")) << value({"/alerts"}).toStdString();
  // Guards the comparison at the end, which would prove little if both sides were nearly empty.
  EXPECT_GT(heldTexts.size(), 100);

  // Its place between the two create calls matters: the first bag is loaded without it and the
  // second with it. The records were written at a size of 4096, well above the 1024 given here.
  const telvor_test::LargeRecordsFrom large(1024);
  sp<quor::BagMaps> kept = quor::BagMaps::create("families.bag");
  ASSERT_TRUE(kept);
  const quor::NaviFrame& last = kept->naviFrames().frame(1);
  ASSERT_TRUE(last.gates && last.elevatorOccupancyStatus && last.alerts);
  // This has to be checked before the frame is shown, since showing it is what makes the tree read
  // the records.
  EXPECT_FALSE(last.gates.isLoaded());
  EXPECT_FALSE(last.elevatorOccupancyStatus.isLoaded());
  EXPECT_FALSE(last.alerts.isLoaded());
  EXPECT_EQ(shownTexts(kept), heldTexts);
}

TEST_F(FieldTreeTest, AVeryLongAlertListListsItsFirstAlerts) {
  // The bound is taken from the class, so the test follows if it changes. Codes start at 1000,
  // which makes the code of row i equal to 1000 + i.
  const size_t bound = FieldTreeWidgetLogic::kMaxAlertRows;
  QStringList listedCodes;
  for (size_t i = 0; i < bound; ++i)
    listedCodes << QString::number(1000 + i);
  struct Case {
    size_t alerts;
    QString text;
  };
  // Exactly at the bound the heading is the plain list. With one alert more it begins with the
  // count of those shown and of all, and the list of codes stays the same, because the extra alert
  // is left out of the heading as well as out of the rows.
  const Case cases[] = {
      {bound, listedCodes.join(',') + " (latest format)"},
      {bound + 1, QStringLiteral("first %1 of %2 shown: %3 (latest format)")
                      .arg(bound)
                      .arg(bound + 1)
                      .arg(listedCodes.join(','))},
  };
  quor::NaviFrame frame = frameAt(1);
  frame.alertsFormat = telvor_gui::kAlertsFormatLatest;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alerts);
    quor_msgs::Alerts alerts;
    alerts.alerts.resize(c.alerts);
    for (size_t i = 0; i < c.alerts; ++i)
      alerts.alerts[i].code = int32_t(1000 + i);
    frame.alerts = share(alerts);
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"/alerts"}), c.text);
    QTreeWidgetItem* list = findTreeRow(tree, {"/alerts"});
    // The count is the bound in both cases, so the list neither stops one short at the bound nor
    // runs one over past it.
    ASSERT_EQ(list->childCount(), int(bound));
    const QString last = QStringLiteral("[%1]").arg(bound - 1);
    EXPECT_EQ(value({"/alerts", last, "code"}), QString::number(1000 + bound - 1));
  }
}

// The tree compares message objects with those shown before and skips the sections that did not
// change. Texts written by hand serve as the probe: a section that is written again overwrites its
// mark, a skipped one keeps it.
TEST_F(FieldTreeTest, OnlySectionsWhoseMessageChangedAreWritten) {
  quor::NaviFrame frame = frameAt(1);
  frame.odom = telvor_test::odometryMsg(0, 0, 0, 0.25, 0.5);
  frame.slamState = share(quor_msgs::SlamState());
  frame.slamStateFormat = telvor_gui::kSlamStateFormatLatest;
  logic->showFrame(&frame, nullptr);

  // Mark rows of both sections; only the section whose message changes may
  // lose its mark.
  QTreeWidgetItem* linear = findTreeRow(tree, {"/odom", "Linear velocity"});
  QTreeWidgetItem* slamMode = findTreeRow(tree, {"/slam/state", "state"});
  linear->setText(1, "mark");
  slamMode->setText(1, "mark");

  // Created after the marks were set, so that the signals they caused are not counted.
  QSignalSpy writes(tree.model(), &QAbstractItemModel::dataChanged);
  // A copy lies at another address but shares the message objects. No write at all shows that the
  // tree compares the contents of frames and not their addresses.
  quor::NaviFrame same = frame;
  logic->showFrame(&same, nullptr);
  EXPECT_EQ(writes.count(), 0);

  quor::NaviFrame next = frame;
  next.stamp = frame.stamp;
  // The angular velocity stays at 0.5, so its text is the same as before and gives no signal even
  // though its section is refreshed. The equal stamp likewise keeps the stamp rows quiet.
  next.odom = telvor_test::odometryMsg(0, 0, 0, 0.5, 0.5);
  logic->showFrame(&next, nullptr);
  EXPECT_EQ(linear->text(1), "0.5 m/s");
  EXPECT_EQ(slamMode->text(1), "mark");
  EXPECT_EQ(writes.count(), 1);  // only the linear velocity text
}

// These rows follow the pose in the model and not the frame: setRobotPose alone updates them, and
// showFrame is not called here.
TEST_F(FieldTreeTest, RobotPoseRowsFollowTheModel) {
  Pose3d pose;
  pose.position = {1.0, 2.0, 0.0};
  // With no roll the slope equals the pitch of 0.1 rad, or 5.73 degrees. The yaw of a quarter turn
  // gives both the heading in the top row and the Yaw row.
  pose.orientation = kivo::Quaterniond::makeWithRPY(0.0, 0.1, M_PI / 2);
  model.setRobotPose(pose);
  EXPECT_EQ(value({"Robot pose"}), "(1.000, 2.000), ori=1.571(90.0\u00b0)");
  EXPECT_EQ(value({"Robot pose", "Slope"}), "0.1000 (5.73\u00b0)");
  EXPECT_EQ(value({"Robot pose", "Roll"}), "0.0000 (0.00\u00b0)");
  EXPECT_EQ(value({"Robot pose", "Pitch"}), "0.1000 (5.73\u00b0)");
  EXPECT_EQ(value({"Robot pose", "Yaw"}), "1.5708 (90.00\u00b0)");

  // An empty Some stands for no pose. The stored point is removed along with the text, so nothing
  // is left to centre on.
  model.setRobotPose(Some<Pose3d>());
  EXPECT_EQ(value({"Robot pose"}), "N/A");
  EXPECT_FALSE(findTreeRow(tree, {"Robot pose"})->data(1, PoseRole).isValid());
  EXPECT_EQ(value({"Robot pose", "Yaw"}), "N/A");
}

TEST_F(FieldTreeTest, ValuesAndLabelsShowTheirWholeTextAsToolTip) {
  // The tree is made narrow and then shown, because the positions used below come from the real
  // layout of its rows and columns.
  tree.resize(260, 400);
  tree.show();
  Pose3d pose;
  pose.position = {-123.25, 456.5, 0.0};
  pose.orientation = kivo::Quaterniond::makeWithRPY(0.0, 0.0, -M_PI / 2);
  model.setRobotPose(pose);
  quor::NaviFrame frame = frameAt(1);
  logic->showFrame(&frame, nullptr);
  QTreeWidgetItem* own = findTreeRow(tree, {"Rel. stamp"});
  // Set by hand so that the last word can be checked: a tool tip that a cell already has must win
  // over the text of the cell.
  own->setToolTip(1, QStringLiteral("a tip of its own"));
  struct Case {
    QStringList row;
    int column;
    QString tip;
  };
  // A value cell answers with its text, a label cell with its label. The emergency stop label is
  // the exception, because it has a tool tip of its own with the field name.
  const Case cases[] = {
      {{"Robot pose"}, 1, "(-123.250, 456.500), ori=-1.571(-90.0\u00b0)"},
      {{"Abs. stamp"}, 1, value({"Abs. stamp"})},
      {{"Rel. stamp"}, 1, "a tip of its own"},
      {{"/planning/dwa_candidate_filtered_paths"}, 0, "/planning/dwa_candidate_filtered_paths"},
      {{"/wheel_control/wheel_state", "emergency stop"}, 0, "emergency_stop_pressed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.join(" > ").toStdString());
    const QRect cell = tree.visualItemRect(findTreeRow(tree, c.row));
    // The point is 10 pixels to the left or to the right of the border between the columns, so it
    // falls in the wanted column however wide the labels are.
    const QPoint at(c.column == 0 ? tree.columnWidth(0) - 10 : tree.columnWidth(0) + 10,
                    cell.center().y());
    QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    // sendEvent delivers the event before it returns, so the tool tip can be read in the next
    // statement without running an event loop.
    QApplication::sendEvent(tree.viewport(), &help);
    // If no tip is visible the text counts as empty, so a text left from an earlier case cannot
    // satisfy this one.
    EXPECT_EQ((QToolTip::isVisible() ? QToolTip::text() : QString()).toStdString(),
              c.tip.toStdString());
  }
}

TEST_F(FieldTreeTest, InANarrowTreeTheLongestLabelsGiveWayToTheUsualValues) {
  quor::NaviFrame frame = frameAt(1);
  logic->showFrame(&frame, nullptr);
  // QTreeView makes sizeHintForColumn protected, while it is public in QAbstractItemView, so the
  // call goes through a reference to the base class. The name hides the graphics view of the
  // fixture in this test.
  const QAbstractItemView& view = tree;
  const int labels = view.sizeHintForColumn(0);
  const int usual = FieldTreeWidgetLogic::usualValueWidth(tree);
  tree.show();
  struct Case {
    int viewport;
    int labelColumn;
  };
  // With 40 pixels to spare the label column has its full width and the rest goes to the values.
  // With 40 pixels too few it is the label column that shrinks by those 40, so that the usual
  // values still fit.
  const Case cases[] = {
      {labels + usual + 40, labels},       // room for both
      {labels + usual - 40, labels - 40},  // the labels give way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewport);
    // The widget is wider than its viewport by its frame and whatever else it draws around it.
    // That difference is added, so that the viewport itself gets the wanted width, and the next
    // line confirms that it did.
    tree.resize(c.viewport + tree.width() - tree.viewport()->width(), 400);
    ASSERT_EQ(tree.viewport()->width(), c.viewport);
    EXPECT_EQ(tree.columnWidth(0), c.labelColumn);
  }
}

TEST_F(FieldTreeTest, DoubleClickCentresOnTheRowPosition) {
  view.resize(200, 200);
  view.show();
  // A view can centre on a point only as far as its scene rectangle lets it scroll. This one
  // reaches 1000 units to each side, far beyond the target at (30, -20).
  scene.setSceneRect(-1000, -1000, 2000, 2000);
  quor::NaviFrame frame = frameAt(1);
  quor_msgs::DetectedFeaturesMsg chargers;
  chargers.poses.resize(1);
  chargers.poses[0].position.x = 30.0;
  chargers.poses[0].position.y = -20.0;
  chargers.poses[0].orientation.w = 1.0;
  frame.chargers = share(chargers);
  logic->showFrame(&frame, nullptr);

  QTreeWidgetItem* charger = findTreeRow(tree, {"Detectors", "Charger"});
  // The signal is emitted directly, which tests the handler without needing the position of the
  // row on the screen.
  emit tree.itemDoubleClicked(charger, 0);  // the name column holds no position
  EXPECT_FALSE(view.zoomer()->targetPoint().hasValue);
  emit tree.itemDoubleClicked(charger, 1);
  ASSERT_TRUE(view.zoomer()->targetPoint().hasValue);
  EXPECT_EQ(view.zoomer()->targetPoint().value, QPointF(30.0, -20.0));
  // The centre is allowed to be off by one unit, because the view scrolls in whole pixels.
  const QPointF centre = view.mapToScene(view.viewport()->rect().center());
  EXPECT_NEAR(centre.x(), 30.0, 1.0);
  EXPECT_NEAR(centre.y(), -20.0, 1.0);
}

TEST_F(FieldTreeTest, CheckingALinkedRowShowsItsItem) {
  auto* rect = scene.addRect(0, 0, 1, 1);
  rect->setVisible(false);
  QTreeWidgetItem* row = findTreeRow(tree, {"Paths"});
  // The graphics item is linked as an address in an unsigned integer, kept under a role of the
  // label cell. The link does not own the item: the rectangle belongs to the scene. It is set
  // before the check state, so that the change of the check finds it.
  row->setData(0, LinkedGraphicsItemRole,
               QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(rect))));
  row->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(rect->isVisible());
  row->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(rect->isVisible());
}

QStringList actionTexts(const QMenu& menu) {
  QStringList texts;
  // Separators have no useful text, so they are written as a dash, which lets a test state the
  // whole layout of a menu as one list.
  for (QAction* action : menu.actions())
    texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

TEST_F(FieldTreeTest, MoveToRowsAndTargetMarker) {
  planning_ros::MoveTo moveTo;
  moveTo.action_id = 9;
  moveTo.type = 1;
  moveTo.pos.x = 1.5;
  moveTo.pos.y = -2.0;
  moveTo.pos_valid = true;
  moveTo.ori = 0.5f;
  moveTo.ori_valid = true;
  moveTo.rack_area_id = "area";
  moveTo.target_accuracy = 0.1f;
  moveTo.detour_tolerance = 2.0f;
  // Three points, (0, 0), (3, 4) and (3, 5), with legs of 5 m and 1 m. The last one differs from
  // pos, so the marker shows which of the two was taken.
  moveTo.given_route = {0, 0, 3, 4, 3, 5};
  moveTo.disable_global_reroute = true;
  moveTo.target_no_detour_radius = 1.25f;
  moveTo.inplace_rotate = true;

  quor::NaviFrame frame = frameAt(1);
  frame.moveTo = share(moveTo);
  frame.moveToFormat = telvor_gui::kMoveToFormatLatest;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"/planning/move_to"}), "(latest format)");
  EXPECT_EQ(value({"/planning/move_to", "action_id"}), "9");
  EXPECT_EQ(value({"/planning/move_to", "pos"}), "(1.5,-2)");
  EXPECT_EQ(findTreeRow(tree, {"/planning/move_to", "pos"})->data(1, PoseRole).toPointF(),
            QPointF(1.5, -2.0));
  EXPECT_EQ(value({"/planning/move_to", "ori"}), "0.5");
  EXPECT_EQ(value({"/planning/move_to", "rack_area_id"}), "area");
  EXPECT_EQ(value({"/planning/move_to", "target_accuracy"}), "0.1");
  EXPECT_EQ(value({"/planning/move_to", "given route"}), "6m, 3pts");
  EXPECT_EQ(value({"/planning/move_to", "disable_global_reroute"}), "TRUE");
  EXPECT_EQ(value({"/planning/move_to", "target_no_detour_radius"}), "1.25");
  EXPECT_EQ(value({"/planning/move_to", "inplace_rotate"}), "TRUE");
  ASSERT_TRUE(target->pose.hasValue);
  EXPECT_EQ(target->pose.value.x, 3.0f);  // the route's last point wins over pos
  EXPECT_EQ(target->pose.value.y, 5.0f);
  // The route supplies the place of the marker and nothing else: the heading still comes from ori.
  EXPECT_EQ(target->pose.value.theta, 0.5f);

  // Layout "old v5": the later fields read N/A; an odd route is an error
  // and the marker takes pos.
  moveTo.given_route = {1, 2, 3, 4, 5};
  frame.moveTo = share(moveTo);
  frame.moveToFormat = telvor_gui::kMoveToFormatV5;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"/planning/move_to"}), "(old v5 format)");
  EXPECT_EQ(value({"/planning/move_to", "rack_area_id"}), "N/A");
  EXPECT_EQ(value({"/planning/move_to", "target_no_detour_radius"}), "N/A");
  EXPECT_EQ(value({"/planning/move_to", "disable_global_reroute"}), "N/A");
  EXPECT_FALSE(foreground({"/planning/move_to", "inplace_rotate"}).isValid());
  EXPECT_EQ(value({"/planning/move_to", "given route"}), "Error: coordinate count (5) not even.");
  EXPECT_TRUE(findTreeRow(tree, {"/planning/move_to", "given route"})
                  ->data(1, GivenRouteCodeRole)
                  .toBool());
  EXPECT_EQ(target->pose.value.x, 1.5f);

  // Neither pos nor ori in use, no route: the marker sits at (0, 0) with no
  // heading.
  moveTo.pos_valid = false;
  moveTo.ori_valid = false;
  moveTo.given_route.clear();
  frame.moveTo = share(moveTo);
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"/planning/move_to", "pos"}), "Not in use.");
  EXPECT_EQ(value({"/planning/move_to", "ori"}), "Not in use.");
  EXPECT_EQ(value({"/planning/move_to", "given route"}), "0m, 0pts");
  ASSERT_TRUE(target->pose.hasValue);
  EXPECT_EQ(target->pose.value.x, 0.0f);
  // NaN means no heading. It compares unequal to everything, itself included, hence the check with
  // isnan.
  EXPECT_TRUE(std::isnan(target->pose.value.theta));

  // A far-away target has no marker.
  moveTo.pos_valid = true;
  // The route is still empty and pos counts again, so the marker would have to go to x =
  // 2,000,000. The pose is left empty instead.
  moveTo.pos.x = 2e6;
  frame.moveTo = share(moveTo);
  logic->showFrame(&frame, nullptr);
  EXPECT_FALSE(target->pose.hasValue);

  // The heading, the rows, the copy flag and the marker are all cleared together when there is no
  // frame.
  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"/planning/move_to"}), "");
  EXPECT_EQ(value({"/planning/move_to", "given route"}), "N/A");
  EXPECT_FALSE(findTreeRow(tree, {"/planning/move_to", "given route"})
                   ->data(1, GivenRouteCodeRole)
                   .toBool());
  EXPECT_FALSE(target->pose.hasValue);
}

// Runs through the layout numbers 2 to 9 and checks from which one on each later field is shown.
// The move order itself stays the same, so the differences in text come from the layout alone.
TEST_F(FieldTreeTest, MoveToRowsOfEveryLayout) {
  planning_ros::MoveTo moveTo;
  moveTo.action_id = 3;
  moveTo.type = 0;
  moveTo.rack_area_id = "area-9";
  moveTo.disable_global_reroute = false;
  moveTo.target_no_detour_radius = 0.5f;
  moveTo.inplace_rotate = false;
  moveTo.target_accuracy = 0.25f;
  moveTo.detour_tolerance = 1.5f;
  struct Case {
    telvor_gui::MessageFormat format;
    const char* section;
    const char* rackAreaId;
    const char* disableGlobalReroute;
    const char* targetNoDetourRadius;
    const char* inplaceRotate;
  };
  // In this table old vN has the number N + 1, so 6 is old v5, and 9 is the latest. The rack area
  // appears at 7, the reroute flag and the no-detour radius at 8, and the rotation flag at 9.
  const Case cases[] = {
      {2, "(old v1 format)", "N/A", "N/A", "N/A", "N/A"},
      {3, "(old v2 format)", "N/A", "N/A", "N/A", "N/A"},
      {4, "(old v3 format)", "N/A", "N/A", "N/A", "N/A"},
      {5, "(old v4 format)", "N/A", "N/A", "N/A", "N/A"},
      {6, "(old v5 format)", "N/A", "N/A", "N/A", "N/A"},
      {7, "(old v6 format)", "area-9", "N/A", "N/A", "N/A"},
      {8, "(old v7 format)", "area-9", "FALSE", "0.5", "N/A"},
      {9, "(latest format)", "area-9", "FALSE", "0.5", "FALSE"},
  };
  quor::NaviFrame frame = frameAt(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    frame.moveTo = share(moveTo);  // a new message: the layout alone is not compared
    frame.moveToFormat = c.format;
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"/planning/move_to"}), c.section);
    EXPECT_EQ(value({"/planning/move_to", "action_id"}), "3");
    EXPECT_EQ(value({"/planning/move_to", "type"}), "NONE (0)");
    EXPECT_EQ(value({"/planning/move_to", "target_accuracy"}), "0.25");
    EXPECT_EQ(value({"/planning/move_to", "detour_tolerance"}), "1.5");
    EXPECT_EQ(value({"/planning/move_to", "rack_area_id"}), c.rackAreaId);
    EXPECT_EQ(value({"/planning/move_to", "disable_global_reroute"}), c.disableGlobalReroute);
    EXPECT_EQ(value({"/planning/move_to", "target_no_detour_radius"}), c.targetNoDetourRadius);
    EXPECT_EQ(value({"/planning/move_to", "inplace_rotate"}), c.inplaceRotate);
    // Made a std::string so that the characters are compared. Comparing two const char pointers
    // would compare addresses.
    const bool flagsShown = std::string(c.disableGlobalReroute) != "N/A";
    // A FALSE is coloured as well as a TRUE, so having a colour goes with being shown at all and
    // not with the value.
    EXPECT_EQ(foreground({"/planning/move_to", "disable_global_reroute"}).isValid(), flagsShown);
  }
}

TEST_F(FieldTreeTest, ContextMenuOffersCodeCopiesOnTheValueColumnAndCheckEntries) {
  tree.resize(600, 800);
  tree.show();
  quor::NaviFrame frame = frameAt(1);
  planning_ros::MoveTo moveTo;
  moveTo.given_route = {1.5f, 2.0f, 3.25f, 4.0f};
  frame.moveTo = share(moveTo);
  frame.moveToFormat = telvor_gui::kMoveToFormatLatest;
  frame.robotModel = telvor_test::robotModelMsg({{0.5f, 0.3f}, {-0.5f, 0.3f}}, 0.6f);
  logic->showFrame(&frame, nullptr);

  // Gives a point 5 pixels inside a cell, for either column. visualItemRect begins after the
  // indentation, so its left edge is subtracted again and the column position alone decides.
  // Scrolling comes first, because it moves the rectangle.
  auto pointOf = [&](const QStringList& labels, int column) {
    QTreeWidgetItem* item = findTreeRow(tree, labels);
    tree.scrollToItem(item);
    return tree.visualItemRect(item).topLeft() +
           QPoint(tree.columnViewportPosition(column) + 5 - tree.visualItemRect(item).left(), 5);
  };
  std::unique_ptr<QMenu> menu =
      logic->makeContextMenu(pointOf({"/planning/move_to", "given route"}, 1));
  ASSERT_TRUE(menu);
  EXPECT_EQ(actionTexts(*menu), (QStringList{"Copy value", "-", "Copy as C code"}));
  // The same row, asked on its label: the code copy belongs to the value column and must not be
  // offered here.
  menu = logic->makeContextMenu(pointOf({"/planning/move_to", "given route"}, 0));
  ASSERT_TRUE(menu);
  EXPECT_FALSE(actionTexts(*menu).contains("Copy as C code"));
  menu = logic->makeContextMenu(pointOf({"/robot_model", "footprint"}, 1));
  ASSERT_TRUE(menu);
  EXPECT_EQ(actionTexts(*menu), (QStringList{"Copy value", "-", "Copy footprint as C code"}));

  // Check entries over linked children: one of three unchecked offers all.
  QTreeWidgetItem* paths = findTreeRow(tree, {"Paths"});
  paths->setExpanded(true);
  QList<QGraphicsRectItem*> rects;
  for (int i = 0; i < 3; ++i) {
    // Links a rectangle to each of the first three paths and then checks the row. The link has to
    // be there first for the row and the rectangle to stay in step.
    QTreeWidgetItem* child = paths->child(i);
    rects.append(scene.addRect(0, 0, 1, 1));
    child->setData(
        0, LinkedGraphicsItemRole,
        QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(rects[i]))));
    child->setCheckState(0, Qt::Checked);
  }
  menu = logic->makeContextMenu(pointOf({"Paths"}, 0));
  ASSERT_TRUE(menu);
  // With the linked children all checked there is nothing left to check, so that entry is left out
  // while Uncheck all is offered.
  EXPECT_FALSE(actionTexts(*menu).contains("Check all"));
  EXPECT_TRUE(actionTexts(*menu).contains("Uncheck all"));
  paths->child(1)->setCheckState(0, Qt::Unchecked);
  menu = logic->makeContextMenu(pointOf({"Paths"}, 0));
  ASSERT_TRUE(menu);
  const QStringList texts = actionTexts(*menu);
  ASSERT_GE(texts.size(), 3);
  EXPECT_EQ(texts.mid(texts.size() - 3),
            (QStringList{"Check all", "Uncheck all", "Invert check state"}));
  // Triggered as if chosen by hand. Child 0 goes from checked to unchecked and child 1 the other
  // way, and the visibility of their rectangles has to follow, which shows that the menu works
  // through the same link as a click.
  menu->actions().last()->trigger();  // invert
  EXPECT_EQ(paths->child(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(paths->child(1)->checkState(0), Qt::Checked);
  EXPECT_FALSE(rects[0]->isVisible());
  EXPECT_TRUE(rects[1]->isVisible());
}

TEST_F(FieldTreeTest, ContextMenuEntriesPutTheirTextsOnTheClipboard) {
  using telvor_test::MoveToFields;
  using telvor_test::moveToRecord;
  using telvor_test::robotModelRecord;
  tree.resize(600, 800);
  tree.show();
  MoveToFields first;
  first.givenRoute = {1.5f, 2.0f, 3.25f, 4.0f};
  MoveToFields second;
  // The last number needs an exponent in the short form, so the expected code ends in -1e-07.
  second.givenRoute = {7.0f, 8.0f, 9.5f, 10.0f, 0.125f, -1e-7f};
  // The second footprint has five numbers, one too many for whole points. Its copy below therefore
  // holds two points, and the 5 is dropped.
  sp<quor::BagMaps> bag = telvor_test::writeNaviTestBag(
      "copies.bag",
      {{1.0, {moveToRecord(first), robotModelRecord({0.5f, 0.3f, -0.5f, 0.3f}, 0.6f)}},
       {2.0, {moveToRecord(second), robotModelRecord({1, 2, 3, 4, 5}, 0.6f)}}});
  ASSERT_TRUE(bag);
  const int firstIndex = telvor_test::lastFrameAt(*bag, 1.0);
  const int secondIndex = telvor_test::lastFrameAt(*bag, 2.0);
  ASSERT_GE(firstIndex, 0);
  ASSERT_GT(secondIndex, firstIndex);
  // The model gets the bag and its current frame, and the tree is then shown the same frame. Both
  // are needed, because the value copies take the text in the tree while the code copies take the
  // frame from the model.
  model.setBagMaps(bag);
  model.setCurrentNaviFrameIndex(firstIndex);
  showBagFrame(bag, size_t(firstIndex));

  auto pointOf = [&](const QStringList& labels, int column) {
    QTreeWidgetItem* item = findTreeRow(tree, labels);
    tree.scrollToItem(item);
    const QRect rect = tree.visualItemRect(item);
    return QPoint(tree.columnViewportPosition(column) + 5, rect.top() + 5);
  };
  // Opens the menu for a cell, triggers the entry of the given name and returns the clipboard. A
  // known text is put there beforehand, so an entry that copies nothing is told apart from one
  // that copies. A missing menu and a missing entry return texts of their own.
  auto copied = [&](const QStringList& labels, int column, const QString& entry) {
    QGuiApplication::clipboard()->setText(QStringLiteral("<untouched>"));
    std::unique_ptr<QMenu> menu = logic->makeContextMenu(pointOf(labels, column));
    if (!menu)
      return QStringLiteral("<no menu>");
    for (QAction* action : menu->actions()) {
      if (action->text() == entry) {
        action->trigger();
        return QGuiApplication::clipboard()->text();
      }
    }
    return QStringLiteral("<no entry>");
  };

  struct Case {
    QStringList row;
    int column;
    const char* entry;
    QString text;
  };
  // The two points of the route are 1.75 m apart in x and 2 m in y, which gives 2.65754 m. Copying
  // all children indents them by two spaces below the name of the section, which has no value of
  // its own.
  const Case cases[] = {
      {{"/planning/move_to", "given route"}, 1, "Copy value", "2.65754m, 2pts"},
      {{"/planning/move_to", "given route"}, 1, "Copy as C code", "{1.5, 2, 3.25, 4}"},
      {{"/robot_model", "footprint"}, 1, "Copy footprint as C code", "{{0.5,0.3}, {-0.5,0.3}}"},
      {{"/planning/move_to", "action_id"}, 0, "Copy field=value", "action_id=7"},
      {{"/planning/move_to", "action_id"}, 0, "Copy field name", "action_id"},
      {{"/robot_model"}, 0, "Copy all children", "/robot_model\n  footprint: 2 pts\n  width: 0.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(copied(c.row, c.column, c.entry), c.text);
  }

  // The code copies read the model's current frame, not the frame shown.
  model.setCurrentNaviFrameIndex(secondIndex);
  EXPECT_EQ(copied({"/planning/move_to", "given route"}, 1, "Copy as C code"),
            "{7, 8, 9.5, 10, 0.125, -1e-07}");
  EXPECT_EQ(copied({"/robot_model", "footprint"}, 1, "Copy footprint as C code"), "{{1,2}, {3,4}}");

  // Without a current frame they copy nothing.
  model.setBagMaps(nullptr);
  EXPECT_EQ(copied({"/planning/move_to", "given route"}, 1, "Copy as C code"), "<untouched>");
  EXPECT_EQ(copied({"/robot_model", "footprint"}, 1, "Copy footprint as C code"), "<untouched>");
}

TEST_F(FieldTreeTest, DwaRowsAreRebuiltOnlyForAnotherMessage) {
  visualization_msgs::MarkerArray paths;
  paths.markers.resize(2);
  paths.markers[0].header.frame_id = "odom";
  // One second before the stamp of the first frame and two before that of the second, which are
  // the ages expected in the heading.
  paths.markers[0].header.stamp = ros::Time(1700000000, 0);
  quor::NaviFrame first = frameAt(1);
  first.dwaCandidatePaths = share(paths);
  // The copy shares the marker array with the first frame, so for the tree it is the same message
  // at a later time.
  quor::NaviFrame second = first;
  second.stamp = ros::Time(1700000002, 0);

  logic->showFrame(&first, nullptr);  // no bag: no transform into the map
  QTreeWidgetItem* section = findTreeRow(tree, {"/planning/dwa_candidate_paths"});
  EXPECT_EQ(section->text(1), "count=2, TF lookup Failed, 1.0000s (0m01.00s) ago.");
  ASSERT_EQ(section->childCount(), 2);
  // Kept to compare addresses later: an equal pointer after the second frame shows that the row
  // was left in place and not rebuilt with the same text.
  QTreeWidgetItem* row = section->child(0);
  EXPECT_EQ(value({"/planning/dwa_candidate_filtered_paths"}), "N/A");
  // The rows are listed even without a transform, but none of the paths is registered for picking.
  // List 1 belongs to the candidate paths and list 0 to the filtered ones.
  EXPECT_TRUE(model.polylinePickIndex.list(1).entries.empty());

  logic->showFrame(&second, nullptr);  // the same array: only the age changes
  EXPECT_EQ(section->text(1), "count=2, TF lookup Failed, 2.0000s (0m02.00s) ago.");
  ASSERT_EQ(section->childCount(), 2);
  EXPECT_EQ(section->child(0), row);

  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(section->text(1), "N/A");
  EXPECT_EQ(section->childCount(), 0);
}

// A DWA path array of one marker per point list, in "odom", stamped at
// `seconds` after the test bag's begin.
telvor_test::NaviTestRecord dwaRecord(const char* topic, double seconds,
                                      const std::vector<std::vector<kivo::Point2>>& paths) {
  visualization_msgs::MarkerArray array;
  for (const std::vector<kivo::Point2>& path : paths) {
    visualization_msgs::Marker marker;
    marker.header.frame_id = "odom";
    // The marker stamp counts from the begin of the bag, as the record times do, so a marker shown
    // in the frame of its own second has an age of zero.
    marker.header.stamp = ros::Time(telvor_test::kNaviTestBagBegin, 0) + ros::Duration(seconds);
    marker.ns = "dwa";
    marker.color.g = 1.0f;
    // Colours in a fresh marker are zero, alpha included, which would mean a fully transparent
    // line. The alpha is therefore set along with the green.
    marker.color.a = 1.0f;
    for (const kivo::Point2& p : path) {
      geometry_msgs::Point point;
      point.x = p.x;
      point.y = p.y;
      marker.points.push_back(point);
    }
    array.markers.push_back(marker);
  }
  return {topic, telvor_test::layoutIdOf<visualization_msgs::MarkerArray>(),
          telvor_test::serializedBody(array)};
}

TEST_F(FieldTreeTest, DwaPathsOfARecordedBagAreDrawnRegisteredAndReplaced) {
  const char* candidates = "/planning/dwa_candidate_paths";
  const char* filtered = "/planning/dwa_candidate_filtered_paths";
  // "odom" lies 10 m east of "map".
  const telvor_test::NaviTestRecord transform{
      "/tf_static", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
      telvor_test::tfMessageBody({{"map", "odom", 10.0, 0.0, 0.0}}, 0, 0)};
  // The transform is recorded once, in the first group, and has to serve the later frames too. The
  // second group brings new candidates but no filtered paths, and the third brings nothing, so
  // each step below changes one thing at most.
  sp<quor::BagMaps> bag = telvor_test::writeNaviTestBag(
      "dwa.bag", {{1.0,
                   {transform, dwaRecord(candidates, 1.0, {{{0, 0}, {3, 4}}, {{0, 1}, {0, 3}}}),
                    dwaRecord(filtered, 1.0, {{{0, 0}, {3, 4}}})}},
                  {2.0, {dwaRecord(candidates, 2.0, {{{5, 5}, {6, 5}}})}},
                  {3.0, {}}});
  ASSERT_TRUE(bag);
  const int first = telvor_test::lastFrameAt(*bag, 1.0);
  const int second = telvor_test::lastFrameAt(*bag, 2.0);
  const int third = telvor_test::lastFrameAt(*bag, 3.0);
  ASSERT_TRUE(first >= 0 && second > first && third > second);
  PolylinePickIndex& index = model.polylinePickIndex;

  showBagFrame(bag, size_t(first));
  QTreeWidgetItem* candidateSection = findTreeRow(tree, {candidates});
  QTreeWidgetItem* filteredSection = findTreeRow(tree, {filtered});
  EXPECT_EQ(candidateSection->text(1), "count=2, TF lookup OK, 0.0000s (0m00.00s) ago.");
  EXPECT_EQ(filteredSection->text(1), "count=1, TF lookup OK, 0.0000s (0m00.00s) ago.");
  ASSERT_EQ(candidateSection->childCount(), 2);
  ASSERT_EQ(filteredSection->childCount(), 1);
  // From (0, 0) to (3, 4) is 5 m, and from (0, 1) to (0, 3) is 2 m. With the single filtered path
  // this makes three drawings in the group.
  EXPECT_EQ(value({candidates, "[0]", "points"}), "5m, 2pts");
  EXPECT_EQ(value({candidates, "[1]", "points"}), "2m, 2pts");
  EXPECT_EQ(dwaGroup->childItems().size(), 3);
  ASSERT_EQ(index.list(0).entries.size(), 1u);
  ASSERT_EQ(index.list(1).entries.size(), 2u);
  // The index finds rows by the points as published; the drawing is in map.
  EXPECT_EQ(index.query({1.5f, 2.0f}, 0.1f),
            (QList<QTreeWidgetItem*>{filteredSection->child(0), candidateSection->child(0)}));
  QTreeWidgetItem* filteredRow = filteredSection->child(0);
  // Turns the address kept in the label cell back into the graphics item, the reverse of how a row
  // is linked.
  auto* filteredPath = reinterpret_cast<QGraphicsItem*>(
      quintptr(filteredRow->data(0, LinkedGraphicsItemRole).toULongLong()));
  ASSERT_NE(filteredPath, nullptr);
  EXPECT_EQ(filteredPath->parentItem(), dwaGroup);
  // The path spans x from 0 to 3, so its middle at 1.5 moves to 11.5 with the 10 m of the
  // transform. The tolerance leaves room for the width of the pen.
  EXPECT_NEAR(filteredPath->sceneBoundingRect().center().x(), 11.5, 0.5);
  EXPECT_EQ(filteredRow->checkState(0), Qt::Checked);
  filteredRow->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(filteredPath->isVisible());
  filteredRow->setCheckState(0, Qt::Checked);

  // A new candidate array replaces its rows, drawings and index entries;
  // the filtered array is the same message and stays as it was.
  showBagFrame(bag, size_t(second));
  EXPECT_EQ(candidateSection->text(1), "count=1, TF lookup OK, 0.0000s (0m00.00s) ago.");
  EXPECT_EQ(filteredSection->text(1), "count=1, TF lookup OK, 1.0000s (0m01.00s) ago.");
  ASSERT_EQ(candidateSection->childCount(), 1);
  EXPECT_EQ(value({candidates, "[0]", "points"}), "1m, 2pts");
  EXPECT_EQ(filteredSection->child(0), filteredRow);
  // One new candidate and the one filtered path. A count of four would mean that the two old
  // candidate drawings had been left behind.
  EXPECT_EQ(dwaGroup->childItems().size(), 2);
  EXPECT_TRUE(dwaGroup->childItems().contains(filteredPath));
  EXPECT_EQ(index.list(0).entries.size(), 1u);
  ASSERT_EQ(index.list(1).entries.size(), 1u);
  // The old candidate lay here too, so finding just the filtered row shows that its entry has left
  // the index. This matters because the index holds row pointers, and the old row has been
  // replaced.
  EXPECT_EQ(index.query({1.5f, 2.0f}, 0.1f), (QList<QTreeWidgetItem*>{filteredRow}));
  EXPECT_EQ(index.query({5.5f, 5.0f}, 0.1f), (QList<QTreeWidgetItem*>{candidateSection->child(0)}));

  // Nothing new: nothing redrawn.
  QTreeWidgetItem* candidateRow = candidateSection->child(0);
  showBagFrame(bag, size_t(third));
  EXPECT_EQ(candidateSection->child(0), candidateRow);
  EXPECT_EQ(dwaGroup->childItems().size(), 2);

  // Without a frame the rows, the drawings and both lists of the index are emptied together, so
  // that no entry is left pointing at a removed row.
  logic->showFrame(nullptr, bag.get());
  EXPECT_EQ(candidateSection->text(1), "N/A");
  EXPECT_EQ(filteredSection->childCount(), 0);
  EXPECT_TRUE(dwaGroup->childItems().isEmpty());
  EXPECT_TRUE(index.list(0).entries.empty());
  EXPECT_TRUE(index.list(1).entries.empty());
}

TEST_F(FieldTreeTest, V2xRobotRowsListEachRobot) {
  sp<quor::RobotTrend> moving = quor::RobotTrend::make();
  moving->uid = "robot-2";
  moving->map_uid = "ab12";
  moving->radius = 0.45f;
  moving->heading = 0.0f;
  // The two points are 3 m apart in x and 4 m in y, so the trend row reads 5m. The path next to it
  // has a single point.
  moving->trend = {{1.0f, 2.0f}, {4.0f, 6.0f}};
  moving->path = {{1.0f, 2.0f}};
  moving->footprint_digest = "ff00";
  // This robot is given nothing but its idle flag. It still gets its rows, with N/A for the pose
  // and an empty trend.
  sp<quor::RobotTrend> still = quor::RobotTrend::make();
  still->idle = true;
  auto records = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
  records->push_back({ros::Time(1700000001, 500000000), moving});
  records->push_back({ros::Time(1700000002, 0), still});

  quor::NaviFrame frame = frameAt(3);
  frame.v2xRobots = records;
  logic->showFrame(&frame, nullptr);
  EXPECT_EQ(value({"V2X Robots"}), "count=2");
  QTreeWidgetItem* first = findTreeRow(tree, {"V2X Robots", "[0]"});
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isExpanded());
  EXPECT_EQ(telvor_test::childLabels(tree, first),
            (QStringList{"stamp", "idle", "uid", "map uid", "radius", "pose", "trend", "path",
                         "footprint digest"}));
  // Without a bag the begin time counts as zero.
  EXPECT_EQ(value({"V2X Robots", "[0]", "idle"}), "FALSE");
  EXPECT_EQ(value({"V2X Robots", "[0]", "uid"}), "robot-2");
  EXPECT_EQ(value({"V2X Robots", "[0]", "map uid"}), "ab12");
  EXPECT_EQ(foreground({"V2X Robots", "[0]", "map uid"}).value<QBrush>().color(),
            QColor(Qt::lightGray));  // no planning map: not on it
  EXPECT_EQ(value({"V2X Robots", "[0]", "radius"}), "0.45");
  EXPECT_EQ(value({"V2X Robots", "[0]", "pose"}), "(1.000, 2.000), ori=0.000(0.0\u00b0)");
  EXPECT_EQ(value({"V2X Robots", "[0]", "trend"}), "5m, 2 pts");
  EXPECT_EQ(value({"V2X Robots", "[0]", "trend", "[1]"}), "(4.000, 6.000)");
  EXPECT_EQ(value({"V2X Robots", "[0]", "footprint digest"}), "ff00");
  EXPECT_EQ(value({"V2X Robots", "[1]", "pose"}), "N/A");
  EXPECT_EQ(value({"V2X Robots", "[1]", "trend"}), "0m, 0 pts");

  logic->showFrame(nullptr, nullptr);
  EXPECT_EQ(value({"V2X Robots"}), "N/A");
  EXPECT_EQ(findTreeRow(tree, {"V2X Robots"})->childCount(), 0);
}

// A text of a message may be as long as the message: every row that shows
// one shows its first characters after the words that say so, and keeps
// it whole for the copies.
TEST_F(FieldTreeTest, EveryTextOfAMessageIsShownCutAndKeptWholeForTheCopies) {
  // Longer than the 4096 characters that a row shows. The same text goes into every field tested
  // here, so one expected text serves for all the rows.
  const std::string text(5000, 'x');
  quor::NaviFrame frame = frameAt(1);
  quor_msgs::Alerts alerts;
  alerts.alerts.resize(1);
  alerts.alerts[0].msg = text;
  frame.alerts = share(alerts);
  frame.alertsFormat = telvor_gui::kAlertsFormatLatest;
  quor_msgs::WheelState wheel;
  wheel.control_mode = text;
  frame.wheelState = share(wheel);
  frame.wheelStateFormat = telvor_gui::kWheelStateFormatLatest;
  planning_ros::MoveTo moveTo;
  moveTo.rack_area_id = text;
  frame.moveTo = share(moveTo);
  frame.moveToFormat = telvor_gui::kMoveToFormatLatest;
  quor_msgs::PlanningIntent intent;
  intent.target_id = text;
  intent.rack_area_id = text;
  frame.planningIntent = share(intent);
  frame.planningIntentFormat = telvor_gui::kPlanningIntentFormatLatest;
  telvor_gui::PlanningState state;
  state.map_uid = text;
  frame.planningState = share(state);
  frame.planningStateFormat = telvor_gui::kPlanningStateFormatLatest;
  telvor_gui::DetectedRackMsg rack;
  rack.rack_id = text;
  rack.header.frame_id = text;
  rack.rack_alignment = text;
  frame.racksV2 = share(rack);
  frame.racksV2Format = telvor_gui::kDetectedRackFormatLatest;
  quor_msgs::DetectedPalletMsg pallet;
  pallet.pallet_id = text;
  pallet.header.frame_id = text;
  frame.pallets = share(pallet);
  visualization_msgs::MarkerArray paths;
  paths.markers.resize(1);
  // A marker has its text shown on its own row, not on a child row, which is why the path of
  // labels for it below ends at [0].
  paths.markers[0].text = text;
  frame.dwaCandidatePaths = share(paths);
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->uid = text;
  trend->map_uid = text;
  trend->footprint_digest = text;
  frame.v2xRobots = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>(
      std::vector<quor::V2xNearbyRobotRecord>{{ros::Time(1700000001, 0), trend}});
  logic->showFrame(&frame, nullptr);

  const QString whole = QString::fromStdString(text);
  // The notice comes before the text and gives both counts, and an ellipsis marks the cut. The
  // number of characters before the ellipsis is exactly 4096.
  const QString shown = QStringLiteral("first 4096 of 5000 characters shown: %1\u2026")
                            .arg(QString(4096, QLatin1Char('x')));
  const QStringList rows[] = {
      {"/alerts", "[0]", "msg"},
      {"/wheel_control/wheel_state", "control_mode"},
      {"/planning/move_to", "rack_area_id"},
      {"/planning_intent", "target_id"},
      {"/planning_intent", "rack_area_id"},
      {"/planning_state", "map_uid"},
      {"Detectors", "Rack V2 (new)", "rack_id"},
      {"Detectors", "Rack V2 (new)", "frame_id"},
      {"Detectors", "Rack V2 (new)", "spec", "rack_alignment"},
      {"Detectors", "Pallet", "pallet_id"},
      {"Detectors", "Pallet", "frame_id"},
      {"/planning/dwa_candidate_paths", "[0]"},
      {"V2X Robots", "[0]", "uid"},
      {"V2X Robots", "[0]", "map uid"},
      {"V2X Robots", "[0]", "footprint digest"},
  };
  for (const QStringList& labels : rows) {
    SCOPED_TRACE(labels.join(" > ").toStdString());
    const QTreeWidgetItem* row = findTreeRow(tree, labels);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), shown);
    // The cut affects what is displayed and nothing more: the cell still has the 5000 characters
    // to hand out, which is what a copy needs.
    EXPECT_EQ(wholeCellText(row, 1), whole);
  }
}

TEST_F(FieldTreeTest, V2xRobotRowsListTheFirstRobotsAndPoints) {
  const size_t robots = FieldTreeWidgetLogic::kMaxV2xRobotRows;
  const size_t points = kMaxPointListRows;
  // A robot whose path runs `pathPoints` points 1 m apart along x.
  auto robot = [](size_t pathPoints) {
    // The points are 1 m apart, so a path of n points is n - 1 metres long and point i reads (i,
    // 0). That makes both the length and the last listed row easy to state.
    sp<quor::RobotTrend> trend = quor::RobotTrend::make();
    trend->trend = {{0.0f, 0.0f}};
    for (size_t i = 0; i < pathPoints; ++i)
      trend->path.push_back({float(i), 0.0f});
    return quor::V2xNearbyRobotRecord{ros::Time(1700000001, 0), trend};
  };
  struct Case {
    size_t robots;
    size_t pathPoints;
    QString robotsText;
    QString pathText;
  };
  // Past a bound the row begins with how many are shown, but the length and the count still
  // describe the whole path: one point over the bound gives a length equal to the bound in metres.
  // At the bound there is no notice and the length is one metre less.
  const Case cases[] = {
      {robots + 1, points + 1,
       QStringLiteral("first %2 of %1 shown: count=%1").arg(robots + 1).arg(robots),
       QStringLiteral("first %3 of %2 shown: %1m, %2 pts").arg(points).arg(points + 1).arg(points)},
      {robots, points, QStringLiteral("count=%1").arg(robots),
       QStringLiteral("%1m, %2 pts").arg(points - 1).arg(points)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.robots);
    auto records = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
    // The first robot alone has the long path. The others get two points each, which fills the
    // list of robots without building a great many rows.
    records->push_back(robot(c.pathPoints));
    while (records->size() < c.robots)
      records->push_back(robot(2));
    quor::NaviFrame frame = frameAt(3);
    frame.v2xRobots = records;
    logic->showFrame(&frame, nullptr);
    EXPECT_EQ(value({"V2X Robots"}), c.robotsText);
    EXPECT_EQ(findTreeRow(tree, {"V2X Robots"})->childCount(), int(robots));
    EXPECT_EQ(value({"V2X Robots", "[0]", "path"}), c.pathText);
    EXPECT_EQ(findTreeRow(tree, {"V2X Robots", "[0]", "path"})->childCount(), int(points));
    // Indices start at 0, so the last row listed is the bound minus one, and its x is that same
    // number. A list that took the wrong end of the path would show another point.
    const QString last = QStringLiteral("[%1]").arg(points - 1);
    EXPECT_EQ(value({"V2X Robots", "[0]", "path", last}),
              QStringLiteral("(%1.000, 0.000)").arg(points - 1));
  }
}

// Every row under `item`, depth first, as "label: value".
void collectRows(const QTreeWidgetItem* item, QStringList* rows) {
  for (int i = 0; i < item->childCount(); ++i) {
    // The row that is passed in is left out and its children come first, unlike rowTexts above,
    // which starts with the row itself.
    rows->append(item->child(i)->text(0) + ": " + item->child(i)->text(1));
    collectRows(item->child(i), rows);
  }
}

TEST_F(FieldTreeTest, V2xRobotsOfALoadedBagListAsTheirWholeDecodedPayloadsDo) {
  telvor_test::writeV2xPathsBag("R7_paths.bag");
  const sp<quor::BagMaps> bag = quor::BagMaps::create("R7_paths.bag");
  ASSERT_TRUE(bag);
  // Taken as a copy, so that a second frame can be made from it below which differs in its robots
  // and nothing else.
  const quor::NaviFrame loaded = bag->naviFrames().frame(bag->naviFrames().size() - 1);
  ASSERT_TRUE(loaded.v2xRobots);
  // The same frame with every payload decoded whole.
  auto decoded = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
  const std::vector<std::vector<uint8_t>> payloads = telvor_test::v2xPathPayloads();
  ASSERT_EQ(loaded.v2xRobots->size(), payloads.size());
  for (size_t i = 0; i < payloads.size(); ++i) {
    // The stamp is taken from the loaded record, since the rows show it too. Any difference
    // between the two listings then comes from how the robot was decoded.
    decoded->push_back(
        {(*loaded.v2xRobots)[i].stamp,
         quor::RobotTrend::makeWithBytes(payloads[i].data(), int32_t(payloads[i].size()))});
  }
  quor::NaviFrame whole = loaded;
  whole.v2xRobots = decoded;
  const auto rows = [this] {
    QStringList texts;
    collectRows(findTreeRow(tree, {"V2X Robots"}), &texts);
    return texts;
  };
  logic->showFrame(&whole, bag.get());
  const QStringList wholeRows = rows();
  // Empties the section between the two listings, so the second is built anew from the loaded
  // records and not compared with rows that were left standing.
  logic->showFrame(nullptr, nullptr);
  logic->showFrame(&loaded, bag.get());
  EXPECT_EQ(rows(), wholeRows);
  // The longest path a robot announces is listed to the tree's bound.
  const QString longest = value({"V2X Robots", "[1]", "path"});
  EXPECT_TRUE(
      longest.startsWith(QStringLiteral("first %1 of 32767 shown: ").arg(kMaxPointListRows)))
      << longest.toStdString();
  EXPECT_TRUE(longest.endsWith(" 32767 pts")) << longest.toStdString();
  EXPECT_EQ(value({"V2X Robots", "[2]", "uid"}), "short");
  EXPECT_TRUE(value({"V2X Robots", "[2]", "path"}).endsWith(" 300 pts"));
  EXPECT_EQ(value({"V2X Robots", "[0]", "path"}), "0m, 0 pts");
}

TEST(FieldTreeCode, CoordinatesAsCInitialisers) {
  EXPECT_EQ(givenRouteAsCode({1.5f, 2.0f, 3.25f, 4.0f}), "{1.5, 2, 3.25, 4}");
  EXPECT_EQ(givenRouteAsCode({1.5f, 2.0f, 3.25f}), "{1.5, 2, 3.25}") << "a route copies as it came";
  EXPECT_EQ(givenRouteAsCode({}), "{}");
  // The two copies treat a number without a partner differently. A route is a flat list and keeps
  // it, while a footprint is written as pairs, so the 7 in the next line is dropped.
  EXPECT_EQ(footprintAsCode({0.5f, 0.3f, -0.5f, 0.3f}), "{{0.5,0.3}, {-0.5,0.3}}");
  EXPECT_EQ(footprintAsCode({0.5f, 0.3f, 7.0f}), "{{0.5,0.3}}");
}

TEST(FieldTreeCode, CopiesOfVeryLongListsHoldTheirFirstPoints) {
  const size_t bound = kMaxCodePoints;
  // Point i is (i, -i): the last point copied reads whole.
  auto coordinates = [](size_t points, size_t extraValues) {
    // Builds whole points first and then adds the extra values, which are what makes a list odd.
    // Both coordinates carry the index of the point, so the ending of a copy tells exactly where
    // it stopped.
    std::vector<float> values;
    for (size_t i = 0; i < points; ++i)
      values.insert(values.end(), {float(i), -float(i)});
    values.insert(values.end(), extraValues, 0.5f);
    return values;
  };
  const QString lastRoutePoint = QStringLiteral(", %1, -%1}").arg(bound - 1);
  const QString lastFootprintPoint = QStringLiteral(", {%1,-%1}}").arg(bound - 1);
  // The notice counts points, not numbers, and follows the closing brace as a C comment, so the
  // copy is still a valid initialiser.
  const QString leftOut = QStringLiteral(" /* first %1 of %2 shown */").arg(bound).arg(bound + 1);
  struct Case {
    const char* why;
    QString (*copy)(const std::vector<float>&);
    std::vector<float> values;
    QString ending;
  };
  // The footprint at the bound has one number too many. It is dropped without a notice, because no
  // whole point was left out.
  const Case cases[] = {
      {"a route at the bound", givenRouteAsCode, coordinates(bound, 0), lastRoutePoint},
      {"an odd route past it", givenRouteAsCode, coordinates(bound + 1, 1),
       lastRoutePoint + leftOut},
      {"a footprint at the bound", footprintAsCode, coordinates(bound, 1), lastFootprintPoint},
      {"a footprint past it", footprintAsCode, coordinates(bound + 1, 0),
       lastFootprintPoint + leftOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const QString code = c.copy(c.values);
    EXPECT_EQ(code.right(c.ending.size()), c.ending);
    // Both forms give the same number of commas for n points: a route has 2n numbers with 2n - 1
    // commas between them, and a footprint has n inside its pairs and n - 1 between them. The
    // notice adds none.
    EXPECT_EQ(code.count(','), int(2 * bound - 1));
  }
}

TEST(FieldTreeHiddenMode, CameraImageRowShowsACappedPictureOrAnError) {
  DataCenter model;
  // Has to be set before the logic is constructed, because the rows are built there and the camera
  // row is not among the sections listed without this mode.
  model.hiddenMode = true;
  QTreeWidget tree;
  tree.setColumnCount(2);
  QGraphicsScene scene;
  GraphicsView view;
  // The group, the pick index and the target marker are null here, so these tests must not show
  // DWA paths or a move order through this object.
  FieldTreeWidgetLogic logic(nullptr, &model, &tree, &scene, &view, nullptr, nullptr, nullptr);
  QTreeWidgetItem* row = findTreeRow(tree, {"RGB image"});
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->toolTip(0), "/rgb_cameras/front/compressed");
  EXPECT_EQ(row->text(1), "N/A");

  QImage picture(800, 400, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  sensor_msgs::CompressedImage image;
  image.format = "png";
  image.data.assign(png.begin(), png.end());
  quor::NaviFrame frame = frameAt(1);
  frame.frontCameraImage = share(image);
  logic.showFrame(&frame, nullptr);
  EXPECT_EQ(row->text(1), "");
  // The picture is scaled down to fit into 320 pixels and keeps its proportions, so 800 by 400
  // becomes 320 by 160.
  EXPECT_EQ(row->data(1, Qt::DecorationRole).value<QPixmap>().size(), QSize(320, 160));

  // Twenty bytes hold the PNG signature but end inside the header chunk that follows it. The row
  // has to show the error and also lose the picture from before.
  image.data.resize(20);  // cut short
  frame.frontCameraImage = share(image);
  logic.showFrame(&frame, nullptr);
  EXPECT_EQ(row->text(1), "Error in loading image data.");
  EXPECT_TRUE(row->data(1, Qt::DecorationRole).value<QPixmap>().isNull());

  // A picture over the pixel cap is refused as a depth image is.
  image.data = telvor_test::streamedPng(8193, 8192, 0, 8, false, 1,
                                        [](int, uint8_t* row) { std::fill_n(row, 8193, 0); });
  frame.frontCameraImage = share(image);
  logic.showFrame(&frame, nullptr);
  EXPECT_EQ(row->text(1), "Error: image too large.");
  EXPECT_TRUE(row->data(1, Qt::DecorationRole).value<QPixmap>().isNull());
}

// The tree of the bag page in hidden mode, which has the "RGB image" row.
struct HiddenModeTree {
  HiddenModeTree() {
    // Set ahead of the construction of the logic below, which is what gives the tree its camera
    // row. The row is looked up once and kept, and tests assert that it was found before they use
    // it.
    model.hiddenMode = true;
    tree.setColumnCount(2);
    logic = std::make_unique<FieldTreeWidgetLogic>(nullptr, &model, &tree, &scene, &view, nullptr,
                                                   nullptr, nullptr);
    row = findTreeRow(tree, {"RGB image"});
  }
  QImage shownPicture() const {
    // Gives a null image when the cell holds no picture, so a failed picture compares equal to
    // another failed one.
    return row->data(1, Qt::DecorationRole).value<QPixmap>().toImage();
  }

  DataCenter model;
  QTreeWidget tree;
  QGraphicsScene scene;
  GraphicsView view;
  // Declared below the objects it is given, so that it is destroyed before them.
  std::unique_ptr<FieldTreeWidgetLogic> logic;
  QTreeWidgetItem* row = nullptr;
};

// A compressed PNG image of a pattern of 8-bit samples, its data deflated
// at zlib `level` (0 stores it).
boost::shared_ptr<const sensor_msgs::CompressedImage> patternPng(int width, int height,
                                                                 int colorType, int level) {
  // Two kinds of picture are made with this helper, RGB with three samples to a pixel and grey
  // with one.
  const int channels = colorType == kivo::kPngRgb ? 3 : 1;
  sensor_msgs::CompressedImage image;
  image.format = "png";
  image.data = telvor_test::streamedPng(
      width, height, colorType, 8, false, level, [width, channels](int y, uint8_t* row) {
        // The sample depends on the column, the row and the channel and wraps at 256, so that a
        // shifted or swapped picture would differ. For RGB in row 0, sample 4 is channel 1 of
        // pixel 1 and gets 3 + 80 = 83.
        for (int i = 0; i < width * channels; ++i)
          row[i] = uint8_t(i / channels * 3 + y * 5 + i % channels * 80);
      });
  return share(image);
}

// A picture is large by its compressed bytes or by its pixels, whatever
// its sides; one refused for its size (too many pixels, or a side longer
// than its decoder takes) or for its header is refused at once on the
// window's thread, where nothing of it is decoded. One whose header claims
// more than 16 Mi pixels within the bounds is decoded away from that
// thread, damaged or not.
TEST(FieldTreeHiddenMode, CameraPicturesAreLargeByTheirBytesOrTheirPixels) {
  // One grey deflates to a few kilobytes.
  const auto plain = [](int width, int height) {
    sensor_msgs::CompressedImage image;
    image.format = "png";
    image.data =
        telvor_test::streamedPng(width, height, kivo::kPngGray, 8, false, 9,
                                 [width](int, uint8_t* row) { std::fill_n(row, width, 9); });
    return image;
  };
  const auto bytes = [](size_t count) {
    sensor_msgs::CompressedImage image;
    image.format = "png";
    // These bytes are no picture at all, whatever the format says. They test the limit on the
    // compressed size on its own.
    image.data.assign(count, 'x');
    return image;
  };
  const auto claiming = [](sensor_msgs::CompressedImage image, uint32_t width, uint32_t height) {
    // Changes the size in the header and leaves the compressed data as it was. The cases can thus
    // claim huge sides without such a picture ever being made.
    image.data = kivo_test::withHeaderSize(image.data, width, height);
    return image;
  };
  const auto jpeg = [](const QByteArray& bytes) {
    sensor_msgs::CompressedImage image;
    image.format = "jpeg";
    image.data.assign(bytes.begin(), bytes.end());
    return image;
  };
  // 65,500 by 300 is 19,650,000 pixels, more than the 16,777,216 of 16 Mi.
  const QByteArray wideJpeg = telvor_test::greyJpeg(65500, 300);
  struct Case {
    const char* why;
    sensor_msgs::CompressedImage image;
    bool large;
  };
  // False covers two kinds: an ordinary picture, and one that is refused and so needs no decoding
  // elsewhere. 4096 by 4096 is exactly 16 Mi and still ordinary, and one row more is large. A
  // million columns are accepted for PNG and one more is not, while for JPEG the last accepted
  // width is 65,500. The byte limit counts from 8 MiB itself.
  const Case cases[] = {
      {"16 Mi pixels", plain(4096, 4096), false},
      {"a row more", plain(4096, 4097), true},
      {"more than 64 Mi pixels", claiming(plain(4096, 4097), 60000, 60000), false},
      {"a side libpng reads no header of", claiming(plain(4096, 4097), 7, 603979781), false},
      {"16,646,177 columns claimed, fewer than 64 Mi pixels",
       claiming(plain(4096, 4097), 16646177, 3), false},
      {"a million columns, 17 million pixels", plain(1000000, 17), true},
      {"a million and one columns, 17 million pixels", plain(1000001, 17), false},
      {"65,537 columns claimed over 16 Mi pixels, damaged", claiming(plain(100, 60), 65537, 300),
       true},
      {"a JPEG of 65,500 columns, more than 16 Mi pixels", jpeg(wideJpeg), true},
      {"a JPEG that claims 65,501 columns, more than 16 Mi pixels",
       jpeg(telvor_test::withJpegFrameSize(wideJpeg, 65501, 300)), false},
      {"a byte below 8 MiB", bytes(kLargeCameraImageBytes - 1), false},
      {"8 MiB", bytes(kLargeCameraImageBytes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(isLargeCameraImage(c.image), c.large);
  }
}

// A large picture is decoded while the window goes on handling its events
// (its timers fire), an ordinary one on the window's thread as before; the
// row shows the very picture, or the very error, either decode gives on
// this thread.
TEST(FieldTreeHiddenMode, ALargeCameraPictureDecodesWhileTheWindowHandlesItsEvents) {
  sensor_msgs::CompressedImage noPicture;
  noPicture.format = "png";
  noPicture.data.assign(kLargeCameraImageBytes, 'x');
  struct Case {
    const char* why;
    boost::shared_ptr<const sensor_msgs::CompressedImage> image;
    bool decodedAway;
    const char* error;
  };
  // The first picture has 921,600 pixels and is decoded in place. The second has 16,781,312, just
  // over the limit. The third is large by its bytes, but no header can be read from it, so it is
  // refused in place and no timer fires.
  const Case cases[] = {
      {"a camera's picture", patternPng(1280, 720, kivo::kPngRgb, 1), false, ""},
      {"over 16 Mi pixels", patternPng(4096, 4097, kivo::kPngGray, 1), true, ""},
      {"8 MiB that do not decode", share(noPicture), false, "Error in loading image data."},
  };
  HiddenModeTree page;
  ASSERT_NE(page.row, nullptr);
  int fired = 0;
  QTimer timer;
  // A timer with interval 0 fires whenever the event loop gets to run. It is started just before
  // showFrame and stopped right after, and nothing else here runs events in between, so the count
  // tells whether showFrame handled events while it worked.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
  int seconds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    quor::NaviFrame frame = frameAt(++seconds);
    frame.frontCameraImage = c.image;
    fired = 0;
    timer.start();
    page.logic->showFrame(&frame, nullptr);
    timer.stop();
    if (c.decodedAway)
      EXPECT_GT(fired, 0);
    else
      EXPECT_EQ(fired, 0);
    // The expected result is not written down but computed by decoding the same image directly, so
    // the two ways of decoding are compared with each other in both picture and error.
    const CameraPicture inline_ = cameraImageToPixmap(*c.image);
    EXPECT_EQ(page.row->text(1), c.error);
    EXPECT_EQ(inline_.error, c.error);
    EXPECT_EQ(page.shownPicture(), inline_.pixmap.toImage());
  }
}

// A frame shown by an event handled while a large picture decodes is the
// newer one: the tree keeps showing it, the older picture included.
TEST(FieldTreeHiddenMode, AFrameShownWhileAPictureDecodesStaysShown) {
  HiddenModeTree page;
  ASSERT_NE(page.row, nullptr);
  quor::NaviFrame older = frameAt(1);
  // Over the limit by one row, so its decode lets events run. With a small picture the call queued
  // below would not be reached during showFrame.
  older.frontCameraImage = patternPng(4096, 4097, kivo::kPngGray, 1);
  quor::NaviFrame newer = frameAt(2);
  newer.frontCameraImage = patternPng(200, 100, kivo::kPngRgb, 1);
  // Its page's own: a call not made goes with the page.
  QTimer::singleShot(0, page.logic.get(),
                     [&page, &newer] { page.logic->showFrame(&newer, nullptr); });
  page.logic->showFrame(&older, nullptr);
  // The outer call finishes last, yet the picture and the stamp are those of the inner one. At 200
  // by 100 the picture is under the limit of 320 and is shown at its own size.
  EXPECT_EQ(page.shownPicture().size(), QSize(200, 100));
  EXPECT_EQ(findTreeRow(page.tree, {"Abs. stamp"})->text(1), "2023-11-14 22:13:22.000");
  // What the tree shows is what it compares the next frame with.
  page.logic->showFrame(&older, nullptr);
  // The older frame counts as a change again and is written in full, because the tree remembers
  // the newer one as shown. Its picture is 320 high, and 320 * 4096 / 4097 is a little under 320,
  // which gives a width of 319.
  EXPECT_EQ(page.shownPicture().size(), QSize(319, 320));
  EXPECT_EQ(findTreeRow(page.tree, {"Abs. stamp"})->text(1), "2023-11-14 22:13:21.000");
}

}  // namespace
