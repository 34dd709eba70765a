// The main window's scene following the current navigation frame, on
// in-memory frames handed to the model as a bag's frames.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <cmath>
#include <functional>
#include <memory>

#include <geometry_msgs/Pose.h>
#include <nav_msgs/OccupancyGrid.h>
#include <planning_ros/move_to.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <sensor_msgs/PointCloud2.h>

#include "core/data_center.h"
#include "core/option_enums.h"
#include "core/robot_dimension.h"
#include "core/settings_file.h"
#include "dialogs/dashboard.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/pallet_item.h"
#include "graphics/plan_point_item.h"
#include "graphics/point_cloud2_item.h"
#include "graphics/robot_footprint_item.h"
#include "graphics/robot_fov_item.h"
#include "graphics/route_result_item.h"
#include "graphics/status_notice.h"
#include "graphics/voxel_grid_item.h"
#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "support/map_grids.h"
#include "support/qt/navi_frames.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"

namespace {

using telvor_test::NaviFrameSequence;
using telvor_test::share;

// A bag whose navigation frames are `frames` (the file itself is empty).
sp<quor::BagMaps> bagWithFrames(const std::vector<quor::NaviFrame>& frames) {
  { telvor_test::TestBagWriter writer("frames.bag"); }
  // The writer's block has ended, so the file is complete when it is opened. A bag that could not
  // be made comes back as null, and the callers assert on that before they use it.
  sp<quor::BagMaps> bag = quor::BagMaps::create("frames.bag");
  if (bag)
    bag->setNaviFrames(quor::NaviFrameStore(frames));
  return bag;
}

// path2dMsg gives a shared message that may not be changed, so it is copied, coloured and shared
// again. The tests pass white and yellow to see how light colours are drawn.
boost::shared_ptr<const quor_msgs::Path2D> coloredPath(const std::vector<kivo::Pose2>& points,
                                                       float r, float g, float b) {
  quor_msgs::Path2D path = *telvor_test::path2dMsg(points);
  path.color.r = r;
  path.color.g = g;
  path.color.b = b;
  path.color.a = 1;
  return share(path);
}

// The data holds width x height x layer_count values, here 2 x 2 x 1 with the first and the last
// cell occupied. The quaternion needs w = 1 to mean no rotation; left at zero it would not be a
// rotation at all.
boost::shared_ptr<const quor_msgs::VoxelGridMsg> voxelGrid() {
  quor_msgs::VoxelGridMsg grid;
  grid.resolution = 0.05f;
  grid.z_resolution = 0.05f;
  grid.width = 2;
  grid.height = 2;
  grid.layer_count = 1;
  grid.origin.orientation.w = 1;
  grid.data = {1, 0, 0, 1};
  return share(grid);
}

// A 1000-column grid of `occupied` occupied columns, every other column of
// its rows.
boost::shared_ptr<const quor_msgs::VoxelGridMsg> voxelGridOf(size_t occupied) {
  quor_msgs::VoxelGridMsg grid = *voxelGrid();
  grid.width = 1000;
  // The occupied cells lie at the even indexes up to 2 * (occupied - 1), so twice the count in
  // cells is needed, rounded up to full rows of 1000. For 500 that is 1999 / 1000 = 1 row, for 501
  // it is 2001 / 1000 = 2 rows. The width is even, so neighbouring cells in a row are never both
  // occupied.
  grid.height = int32_t((2 * occupied + 999) / 1000);
  grid.data.assign(size_t(grid.width) * size_t(grid.height), 0);
  for (size_t k = 0; k < occupied; ++k)
    grid.data[2 * k] = 1;
  return share(grid);
}

// A path of `count` poses 1 cm apart along x.
std::vector<kivo::Pose2> straightPoses(size_t count) {
  std::vector<kivo::Pose2> poses(count);
  // x is computed as 0.01f * float(i), and the tests repeat this expression for the last pose they
  // expect, so they can compare the floats exactly.
  for (size_t i = 0; i < count; ++i)
    poses[i] = {0.01f * float(i), 0.0f, 0.0f};
  return poses;
}

// One pose without rotation. A message with no poses, used elsewhere in this file, means that
// nothing was detected.
boost::shared_ptr<const quor_msgs::DetectedFeaturesMsg> features(double x, double y) {
  quor_msgs::DetectedFeaturesMsg message;
  geometry_msgs::Pose pose;
  pose.position.x = x;
  pose.position.y = y;
  pose.orientation.w = 1;
  message.poses.push_back(pose);
  return share(message);
}

// The size is fixed at 1 x 2 m and is filled in whether the rack is detected or not. The tests
// expect it as a footprint with corners at ±0.5 and ±1 around the rack's pose.
boost::shared_ptr<const telvor_gui::DetectedRackMsg> rack(const char* frameId, bool detected,
                                                          float x, float y, float yaw) {
  telvor_gui::DetectedRackMsg message;
  message.header.frame_id = frameId;
  message.rack_detected = detected;
  message.rack.pose.x = x;
  message.rack.pose.y = y;
  message.rack.pose.yaw = yaw;
  message.rack.width = 1.0f;
  message.rack.height = 2.0f;
  return share(message);
}

// The frame id decides whether the pose is taken as it stands ("map") or follows the robot
// ("base_link"). The size is set even for a pallet that is not detected, because the item is
// expected to take it over.
boost::shared_ptr<const quor_msgs::DetectedPalletMsg> pallet(const char* frameId, bool detected) {
  quor_msgs::DetectedPalletMsg message;
  message.header.frame_id = frameId;
  message.detected = detected;
  message.pose.x = 1;
  message.pose.y = 0;
  message.size.width = 1.2f;
  message.size.depth = 0.8f;
  return share(message);
}

// The route is a flat list of x, y pairs: {1, 2, 3, 4} makes two poses, while {1, 2, 3} has a
// number left over and counts as no route.
boost::shared_ptr<const planning_ros::MoveTo> moveTo(std::vector<float> route) {
  planning_ros::MoveTo message;
  message.given_route = std::move(route);
  return share(message);
}

// The robot at (x, y) with heading `yaw`, set without a frame change.
Some<Pose3d> robotAt(double x, double y, double yaw) {
  Pose3d pose;
  pose.position = kivo::Vec3d{x, y, 0};
  // A turn about z as a quaternion takes half the angle: yaw π/2 gives z = w = 0.7071, yaw π gives
  // z = 1 and w = 0.
  pose.orientation = kivo::Quaterniond{0, 0, std::sin(yaw / 2), std::cos(yaw / 2)};
  return pose;
}

// The frames go straight into the model and no file dialog takes part. As the window points to the
// model it is declared after it and destroyed first; the prompter outlives both.
struct MainWindowFrames : testing::Test {
  telvor_test::ScriptedPrompter prompter;
  DataCenter model;
  std::unique_ptr<MainWindow> window{new MainWindow(&model)};

  QGraphicsScene& scene() const { return *window->findChild<GraphicsView*>()->scene(); }
  // Routes by title, bottom to top.
  QList<RouteResultItem*> routes(const QString& title) const {
    QList<RouteResultItem*> found;
    for (RouteResultItem* item : telvor_test::sceneItemsBottomToTop<RouteResultItem>(scene())) {
      if (item->title() == title)
        found << item;
    }
    return found;
  }
  // Null means that there is no such route, which some tests expect. More than one is reported as
  // a failure here, so each lookup also checks that a rebuilt item did not leave its predecessor
  // in the scene.
  RouteResultItem* route(const QString& title) const {
    const QList<RouteResultItem*> found = routes(title);
    EXPECT_LE(found.size(), 1) << title.toStdString();
    return found.value(0);
  }
  // Items of a type are told apart by their place from the bottom of the scene, so the indexes in
  // this file depend on the stacking order: footprint 0 is the robot and 1 the rack, voxel grid 0
  // is the 5 cm one and 1 the 1 cm one. An index out of range gives null.
  template <class Item>
  Item* item(int index) const {
    return telvor_test::sceneItemsBottomToTop<Item>(scene()).value(index);
  }
  RobotFootprintItem* robotFootprint() const { return item<RobotFootprintItem>(0); }
  RobotFootprintItem* detectedRack() const { return item<RobotFootprintItem>(1); }
  // Plan points are told apart by colour: dark green is the start, dark yellow the secondary
  // start, red the end, dark red the charger and dark magenta the rack pose.
  PlanPointItem* planPoint(const QColor& color) const {
    for (PlanPointItem* point : telvor_test::sceneItemsBottomToTop<PlanPointItem>(scene())) {
      if (point->color == color)
        return point;
    }
    return nullptr;
  }
  // Handing over the bag selects frame 0, or index -1 when it has no frames, and fills the scene
  // before the call returns. A failed assertion leaves this helper only, not the test that called
  // it.
  void load(const NaviFrameSequence& frames) {
    sp<quor::BagMaps> bag = bagWithFrames(frames.frames());
    ASSERT_TRUE(bag);
    model.setBagMaps(bag);
  }
};

TEST_F(MainWindowFrames, WithoutFramesTheRobotStandsAtTheOriginAndNothingElseShows) {
  EXPECT_FALSE(robotFootprint()->pose().hasValue) << "no bag: no robot";

  // An empty sequence still makes a bag. This differs from having no bag: the robot is now drawn,
  // at the origin.
  load(NaviFrameSequence());
  ASSERT_EQ(model.currentNaviFrameIndex, -1);
  const Some<kivo::Pose2>& pose = robotFootprint()->pose();
  ASSERT_TRUE(pose.hasValue);
  EXPECT_EQ(pose.value.x, 0.0f);
  EXPECT_EQ(pose.value.y, 0.0f);
  // This is 3π/2 radians as a float, the heading the robot is drawn with when no frame gives it a
  // pose.
  EXPECT_EQ(pose.value.theta, 4.712389f);
  EXPECT_TRUE(robotFootprint()->isVisible());
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene()), 0);
  EXPECT_TRUE(window->findChild<Dashboard*>()->text().isEmpty());
}

// The index signal with an index at the frame count: the frame items are
// emptied as for a bag without frames; the given route stays.
TEST_F(MainWindowFrames, AnIndexPastTheLastFrameEmptiesTheFrameItems) {
  // The frame fills many kinds of frame item at once, and several are asserted to be filled before
  // the index changes, so that finding them empty afterwards means something.
  NaviFrameSequence frames;
  frames.frameAt(0.0)
      .put(&quor::NaviFrame::path, "/path", telvor_test::path2dMsg({{0, 0, 0}, {1, 0, 0}}))
      .put(&quor::NaviFrame::highResCostmap, "/costmap/high_res",
           telvor_test::costmapMsg({{0, 100}, {100, 0}}, 0.02f, 0, 0))
      .put(&quor::NaviFrame::lowResCostmap, "/costmap/low_res",
           telvor_test::costmapMsg({{0, 100}, {100, 0}}, 0.05f, 0, 0))
      .put(&quor::NaviFrame::voxelGrid5cm, "/voxel_grid/5cm/1hz", voxelGrid())
      .put(&quor::NaviFrame::scanMatchedPoints, "/scan_matched_points2",
           telvor_test::pointCloudMsg({{1, 0, 0, 0, 1}}, 1, ros::Time(1)))
      .put(&quor::NaviFrame::chargers, &quor::NaviFrame::chargersFormat,
           "/detected_features/chargers", features(3, 0), telvor_gui::MessageFormat(1))
      .put(&quor::NaviFrame::racks, "/detected_features/racks", features(7, 8))
      .put(&quor::NaviFrame::racksV2, "/detected_features/racks_v2", rack("map", true, 4, 5, 0))
      .put(&quor::NaviFrame::pallets, "/detected_features/pallets", pallet("map", true))
      .put(&quor::NaviFrame::moveTo, "/planning/move_to", moveTo({1, 2, 3, 4}));
  load(frames);
  // The two rack topics feed different items: the pose (7, 8) from "racks" goes to this plan
  // point, while the rack from "racks_v2" goes to the footprint item checked further down.
  PlanPointItem* rackPose = planPoint(Qt::darkMagenta);
  ASSERT_TRUE(rackPose->pose.hasValue);
  EXPECT_EQ(rackPose->pose.value.x, 7.0f);
  EXPECT_EQ(rackPose->pose.value.y, 8.0f);
  const QList<ObstacleMapItem*> obstacleMaps =
      telvor_test::sceneItemsBottomToTop<ObstacleMapItem>(scene());
  ASSERT_FALSE(obstacleMaps[0]->boundingRect().isEmpty());
  ASSERT_FALSE(obstacleMaps[1]->boundingRect().isEmpty());
  VoxelGridItem* lowResGrid = item<VoxelGridItem>(0);
  ASSERT_FALSE(lowResGrid->rects().empty());
  ASSERT_FALSE(window->findChild<Dashboard*>()->text().isEmpty());

  // The index is written and the signal sent by hand, without the setter. With a single frame,
  // index 1 equals the frame count and is the first value past the end.
  model.currentNaviFrameIndex = 1;
  emit model.currentNaviFrameIndexChanged(1);

  const Some<kivo::Pose2>& robot = robotFootprint()->pose();
  ASSERT_TRUE(robot.hasValue);
  EXPECT_EQ(robot.value.x, 0.0f);
  EXPECT_EQ(robot.value.theta, 4.712389f);
  EXPECT_EQ(route("/path"), nullptr);
  EXPECT_NE(route("Given route"), nullptr) << "left as it was";
  EXPECT_TRUE(obstacleMaps[0]->boundingRect().isEmpty());
  EXPECT_TRUE(obstacleMaps[1]->boundingRect().isEmpty());
  EXPECT_TRUE(lowResGrid->rects().empty());
  EXPECT_TRUE(item<PointCloud2Item>(0)->points().empty());
  EXPECT_FALSE(planPoint(Qt::darkRed)->pose.hasValue);
  EXPECT_FALSE(rackPose->pose.hasValue);
  EXPECT_FALSE(detectedRack()->pose().hasValue);
  EXPECT_FALSE(item<PalletItem>(0)->pose().hasValue);
  EXPECT_TRUE(window->findChild<Dashboard*>()->text().isEmpty());
}

TEST_F(MainWindowFrames, RackDetectionsOfEitherLayout) {
  NaviFrameSequence frames;
  frames.frameAt(0.0).put(&quor::NaviFrame::racksV2, "/detected_features/racks_v2",
                          rack("map", false, 4, 5, 0));
  frames.frameAt(1.0);
  frames.frameAt(2.0);
  // A frame carries the last message of a topic on from the frame before it, so frames 1 and 2
  // still hold the rack of frame 0. The list is edited by hand to take it out, leaving frame 1
  // with the old layout alone and frame 2 with neither.
  std::vector<quor::NaviFrame> list = frames.frames();
  telvor_gui::DetectedRackMsgV1 old;
  old.rack_in_map.pose.x = 2;
  old.rack_in_map.pose.y = 3;
  old.rack_in_map.pose.yaw = 0.25f;
  old.rack_in_map.width = 3;
  old.rack_in_map.height = 4;
  // A value far from the map pose: if the base_link rack were drawn in place of the map one, x
  // would come out near 99 and not as 2.
  old.rack_in_base_link.pose.x = 99;
  list[1].racksV2.reset();
  list[1].racksV2Old = share(old);
  list[2].racksV2.reset();
  sp<quor::BagMaps> bag = bagWithFrames(list);
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);

  EXPECT_FALSE(detectedRack()->pose().hasValue) << "not detected: not drawn";
  EXPECT_EQ(detectedRack()->footprint(),
            std::vector<kivo::Point2>({{0.5f, 1}, {-0.5f, 1}, {-0.5f, -1}, {0.5f, -1}}))
      << "but its size is taken";

  model.setCurrentNaviFrameIndex(1);
  ASSERT_TRUE(detectedRack()->pose().hasValue);
  EXPECT_EQ(detectedRack()->pose().value.x, 2.0f);
  EXPECT_EQ(detectedRack()->pose().value.y, 3.0f);
  EXPECT_EQ(detectedRack()->pose().value.theta, 0.25f);
  // Half of 3 and half of 4 give the corners at ±1.5 and ±2, so the old layout sets the size as
  // well as the pose.
  EXPECT_EQ(detectedRack()->footprint(),
            std::vector<kivo::Point2>({{1.5f, 2}, {-1.5f, 2}, {-1.5f, -2}, {1.5f, -2}}));

  model.setCurrentNaviFrameIndex(2);
  EXPECT_FALSE(detectedRack()->pose().hasValue);
  EXPECT_EQ(detectedRack()->footprint().size(), 4u) << "the footprint stays as it was";
}

TEST_F(MainWindowFrames, StepsRebuildOnlyTheItemsWhoseMessageChanged) {
  NaviFrameSequence frames;
  frames.frameAt(0.0)
      .put(&quor::NaviFrame::path, "/path", telvor_test::path2dMsg({{0, 0, 0}, {1, 0, 0}}))
      .put(&quor::NaviFrame::primaryPath, "/primary_path",
           telvor_test::path2dMsg({{0, 0, 0}, {0, 1, 0}}))
      .put(&quor::NaviFrame::localPath, "/local_path", coloredPath({{0, 0, 0}, {0, 2, 0}}, 1, 1, 1))
      .put(&quor::NaviFrame::voxelGrid1cm, "/voxel_grid/1cm/1hz", voxelGrid())
      .put(&quor::NaviFrame::scanMatchedPoints, "/scan_matched_points2",
           telvor_test::pointCloudMsg({{1, 0, 0, 0, 1}}, 1, ros::Time(1)))
      .put(&quor::NaviFrame::moveTo, "/planning/move_to", moveTo({1, 2, 3, 4}));
  // Only "/path" gets a new message here. The other topics keep the message of frame 0, and their
  // items are expected to stay the same objects.
  frames.frameAt(1.0).put(&quor::NaviFrame::path, "/path",
                          telvor_test::path2dMsg({{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  frames.frameAt(2.0)
      .put(&quor::NaviFrame::path, "/path", telvor_test::path2dMsg({}))
      .put(&quor::NaviFrame::localPath, "/local_path", coloredPath({{0, 0, 0}, {0, 2, 0}}, 1, 1, 0))
      .put(&quor::NaviFrame::semanticPoints, "/semantic_points",
           telvor_test::pointCloudMsg({{5, 5, 0, 0, 1}, {6, 6, 0, 0, 1}}, 2, ros::Time(3)))
      .put(&quor::NaviFrame::moveTo, "/planning/move_to", moveTo({1, 2, 3}));
  load(frames);

  RouteResultItem* path = route("/path");
  RouteResultItem* primary = route("/primary_path");
  RouteResultItem* local = route("/local_path");
  RouteResultItem* given = route("Given route");
  ASSERT_TRUE(path && primary && local && given);
  EXPECT_EQ(path->color(), QColor(Qt::magenta));
  EXPECT_TRUE(path->isVisible());
  EXPECT_EQ(primary->color(), QColor(Qt::darkYellow));
  EXPECT_FALSE(primary->isVisible()) << "\"Show /primary_path\" is off by default";
  // White has 255 in each channel and is drawn with 127, about half. Yellow in the last frame
  // becomes (127, 127, 0) in the same way.
  EXPECT_EQ(local->color().rgb(), qRgb(127, 127, 127)) << "white is drawn grey";
  EXPECT_EQ(given->color(), QColor(Qt::blue));
  EXPECT_EQ(given->poses().size(), 2u);
  VoxelGridItem* highResGrid = item<VoxelGridItem>(1);
  ASSERT_TRUE(highResGrid);
  // The counter tells whether the grid was converted again, which its rectangles could not show,
  // as they would look the same. It has to stay at 1 through the steps to frames 1 and 2.
  EXPECT_EQ(highResGrid->conversionCount(), 1);
  PointCloud2Item* cloud = item<PointCloud2Item>(0);
  ASSERT_EQ(cloud->points().size(), 1u);

  // Only "/path" changes: its item is made anew, the others stay.
  model.setCurrentNaviFrameIndex(1);
  // The new item is not compared with the old pointer, since a new object may get the address of
  // the deleted one. Its three poses, against two before, show that it was rebuilt.
  EXPECT_NE(route("/path"), nullptr);
  EXPECT_EQ(route("/path")->poses().size(), 3u);
  EXPECT_EQ(route("/primary_path"), primary);
  EXPECT_EQ(route("/local_path"), local);
  EXPECT_EQ(route("Given route"), given);
  EXPECT_EQ(highResGrid->conversionCount(), 1);
  EXPECT_EQ(cloud->points().size(), 1u);
  EXPECT_EQ(routes("/path").size(), 1);

  // An empty path removes its item; yellow is drawn dark yellow; the
  // semantic points win over the scan-matched ones; an odd route is none.
  model.setCurrentNaviFrameIndex(2);
  EXPECT_EQ(route("/path"), nullptr);
  ASSERT_TRUE(route("/local_path"));
  EXPECT_EQ(route("/local_path")->color().rgb(), qRgb(127, 127, 0));
  EXPECT_EQ(route("Given route"), nullptr);
  EXPECT_EQ(cloud->points().size(), 2u);
  EXPECT_EQ(highResGrid->conversionCount(), 1);

  // Back to the first frame: its messages are other than the last ones.
  model.setCurrentNaviFrameIndex(0);
  // A count of one says both that the route came back and that no second item was left behind. The
  // cloud returns to its single point, because frame 0 has no semantic points to take precedence.
  EXPECT_EQ(routes("/path").size(), 1);
  EXPECT_EQ(routes("Given route").size(), 1);
  EXPECT_EQ(cloud->points().size(), 1u);

  // Toggles reach the items made by the refresh.
  window->findChild<QAction*>(QStringLiteral("showPathAction"))->trigger();
  EXPECT_FALSE(route("/path")->isVisible());
  // Frame 1 has another "/path" message, so this step makes a new item. It has to take its
  // visibility from the action that was just switched off.
  model.setCurrentNaviFrameIndex(1);
  EXPECT_FALSE(route("/path")->isVisible());
}

// Messages as large as a bag can hold: each item draws its first elements
// up to its bound, and the status bar says what was left out for as long
// as the frame shows such a part; a note of something else is left alone.
TEST_F(MainWindowFrames, ItemsOfVeryLargeMessagesShowTheirFirstElementsAndTheStatusBarSaysSo) {
  // The bounds are read from the classes that apply them, so the test follows when a bound is
  // changed.
  const size_t poses = RouteResultItem::kMaxShownPoses;
  const size_t points = PointCloud2Item::kMaxShownPoints;
  const size_t columns = VoxelGridItem::kMaxShownColumns;
  const size_t corners = RobotDimension::kMaxFootprintPoints;
  // Each pose adds two numbers, x and a fixed y of 1, so the list describes one pose more than can
  // be shown.
  std::vector<float> givenRoute;
  for (const kivo::Pose2& pose : straightPoses(poses + 1)) {
    givenRoute.push_back(pose.x);
    givenRoute.push_back(1.0f);
  }
  NaviFrameSequence frames;
  // Every message in this frame is one element past its bound, and every one in the next frame is
  // exactly at it, which puts both sides of each limit to the test.
  frames.frameAt(0.0)
      .put(&quor::NaviFrame::path, "/path", telvor_test::path2dMsg(straightPoses(poses + 1)))
      .put(&quor::NaviFrame::moveTo, "/planning/move_to", moveTo(givenRoute))
      .put(&quor::NaviFrame::scanMatchedPoints, "/scan_matched_points2",
           telvor_test::pointCloudMsg(std::vector<telvor_test::CloudPoint>(points + 1), 1,
                                      ros::Time(1)))
      .put(&quor::NaviFrame::voxelGrid1cm, "/voxel_grid/1cm/1hz", voxelGridOf(columns + 1))
      .put(&quor::NaviFrame::robotModel, "/robot_model",
           telvor_test::robotModelMsg(std::vector<kivo::Point2>(corners + 1, {0.5f, 0.5f}), 1.0f));
  frames.frameAt(1.0)
      .put(&quor::NaviFrame::path, "/path", telvor_test::path2dMsg(straightPoses(poses)))
      .put(&quor::NaviFrame::moveTo, "/planning/move_to", moveTo({1, 2, 3, 4}))
      .put(
          &quor::NaviFrame::scanMatchedPoints, "/scan_matched_points2",
          telvor_test::pointCloudMsg(std::vector<telvor_test::CloudPoint>(points), 2, ros::Time(2)))
      .put(&quor::NaviFrame::voxelGrid1cm, "/voxel_grid/1cm/1hz", voxelGridOf(columns))
      .put(&quor::NaviFrame::robotModel, "/robot_model",
           telvor_test::robotModelMsg(std::vector<kivo::Point2>(corners, {0.5f, 0.5f}), 1.0f));
  load(frames);
  const auto notice = [this] {
    const QLabel* label = statusNoticeLabel(window.get());
    return label != nullptr ? label->toolTip() : QString();
  };

  ASSERT_TRUE(route("/path"));
  ASSERT_EQ(route("/path")->poses().size(), poses);
  // The last pose shown has index poses - 1, so the route is cut at the end and not thinned out
  // along its length.
  EXPECT_EQ(route("/path")->poses().back().x, 0.01f * float(poses - 1));
  ASSERT_TRUE(route("Given route"));
  ASSERT_EQ(route("Given route")->poses().size(), poses);
  EXPECT_EQ(route("Given route")->poses().back().x, 0.01f * float(poses - 1));
  EXPECT_EQ(item<PointCloud2Item>(0)->points().size(), points);
  EXPECT_EQ(item<VoxelGridItem>(1)->rects().size(), columns);
  EXPECT_EQ(model.robotDimension.footprint().size(), corners);
  // The parts come in a fixed order, joined by "; ". Each arg() call replaces all places with the
  // lowest number still open, so the first one fills in %1 for both routes.
  const QString leftOut =
      QStringLiteral(
          "/path: first %1 of %2 shown; Given route: first %1 of %2 shown; "
          "/scan_matched_points2: first %3 of %4 shown; /voxel_grid/1cm/1hz: first %5 of %6 "
          "shown; /robot_model footprint: first %7 of %8 shown")
          .arg(poses)
          .arg(poses + 1)
          .arg(points)
          .arg(points + 1)
          .arg(columns)
          .arg(columns + 1)
          .arg(corners)
          .arg(corners + 1);
  EXPECT_EQ(notice(), leftOut);

  // At the bounds everything shows, and the note goes.
  model.setCurrentNaviFrameIndex(1);
  EXPECT_EQ(route("/path")->poses().size(), poses);
  EXPECT_EQ(item<PointCloud2Item>(0)->points().size(), points);
  EXPECT_EQ(item<VoxelGridItem>(1)->rects().size(), columns);
  EXPECT_EQ(notice(), "");

  model.setCurrentNaviFrameIndex(0);
  EXPECT_EQ(notice(), leftOut);
  // This note does not come from the frame. The step to frame 1 ends the frame's own note, but it
  // must not wipe text that something else has put there since.
  showStatusNotice(window.get(), QStringLiteral("Wrote /tmp/map.png"));
  model.setCurrentNaviFrameIndex(1);
  EXPECT_EQ(notice(), "Wrote /tmp/map.png");
}

// Each part of a frame that may be too large to draw whole is named by
// itself while its message is one element past the bound, and not at the
// bound; the footprint only while it is taken from "/robot_model".
TEST_F(MainWindowFrames, EachPartPastItsBoundIsNamedByItself) {
  const size_t poses = RouteResultItem::kMaxShownPoses;
  const size_t columns = VoxelGridItem::kMaxShownColumns;
  const size_t corners = RobotDimension::kMaxFootprintPoints;
  using Put = std::function<void(NaviFrameSequence&, size_t extra)>;
  // Makes a function that fills one path topic. The inner lambda copies the member pointer, the
  // topic and the count, because it is kept in the table and called after this call has returned.
  const auto path = [poses](boost::shared_ptr<const quor_msgs::Path2D> quor::NaviFrame::*member,
                            const char* topic) -> Put {
    return [=](NaviFrameSequence& frames, size_t extra) {
      frames.put(member, topic, telvor_test::path2dMsg(straightPoses(poses + extra)));
    };
  };
  // The same for the voxel topics. It needs a lambda of its own because these members have another
  // type, a lazy message in place of a shared pointer.
  const auto voxels = [columns](quor::LazyMessage<quor_msgs::VoxelGridMsg> quor::NaviFrame::*member,
                                const char* topic) -> Put {
    return [=](NaviFrameSequence& frames, size_t extra) {
      frames.put(member, topic, voxelGridOf(columns + extra));
    };
  };
  const Put footprint = [corners](NaviFrameSequence& frames, size_t extra) {
    frames.put(
        &quor::NaviFrame::robotModel, "/robot_model",
        telvor_test::robotModelMsg(std::vector<kivo::Point2>(corners + extra, {0.5f, 0.5f}), 1.0f));
  };
  // The placeholders are filled one at a time, first the topic, then the number shown and then the
  // full count, which is always one more.
  const QString first = QStringLiteral("%1: first %2 of %3 shown");
  struct Case {
    const char* why;
    Put put;
    // Tells whether the footprint is taken from "/robot_model". The last two cases use the same
    // frames and differ in this value alone, so the note has to depend on it.
    bool footprintFromRobotModel;
    QString notice;
  };
  const Case cases[] = {
      {"/path", path(&quor::NaviFrame::path, "/path"), true,
       first.arg("/path").arg(poses).arg(poses + 1)},
      {"/primary_path", path(&quor::NaviFrame::primaryPath, "/primary_path"), true,
       first.arg("/primary_path").arg(poses).arg(poses + 1)},
      {"/local_path", path(&quor::NaviFrame::localPath, "/local_path"), true,
       first.arg("/local_path").arg(poses).arg(poses + 1)},
      {"1 cm voxels", voxels(&quor::NaviFrame::voxelGrid1cm, "/voxel_grid/1cm/1hz"), true,
       first.arg("/voxel_grid/1cm/1hz").arg(columns).arg(columns + 1)},
      {"5 cm voxels", voxels(&quor::NaviFrame::voxelGrid5cm, "/voxel_grid/5cm/1hz"), true,
       first.arg("/voxel_grid/5cm/1hz").arg(columns).arg(columns + 1)},
      {"footprint taken from /robot_model", footprint, true,
       first.arg("/robot_model footprint").arg(corners).arg(corners + 1)},
      {"footprint not taken from /robot_model", footprint, false, ""},
  };
  const auto notice = [this] {
    const QLabel* label = statusNoticeLabel(window.get());
    return label != nullptr ? label->toolTip() : QString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The option is written straight into the model before the bag is loaded, so the refresh made
    // by the load already sees it. Each case sets it, so none inherits the value of the one
    // before.
    model.displayOptions.useFootprintFromRobotModelTopic = c.footprintFromRobotModel;
    NaviFrameSequence frames;
    // Frame 0 holds one element too many and frame 1 exactly the bound, so the step between them
    // has to make the note go.
    c.put(frames.frameAt(0.0), 1);
    c.put(frames.frameAt(1.0), 0);
    load(frames);
    ASSERT_EQ(model.currentNaviFrameIndex, 0);
    EXPECT_EQ(notice(), c.notice);
    model.setCurrentNaviFrameIndex(1);
    EXPECT_EQ(notice(), "");
  }
}

// Maps the planning-map cache cannot turn into costmaps (a grid larger than
// a planning map may be, one shorter than its size, a resolution that is
// no number of metres): the view shows none of them, and while the frame
// holds them the status bar names each with the reason.
TEST_F(MainWindowFrames, MapsTooLargeOrBrokenToShowAreNamedInTheStatusBar) {
  // 2 x 2 cells of 1638.4 m would be 65536 x 65536 planning cells of 5 cm.
  quor_msgs::MapMsg huge;
  huge.metadata.resolution = 1638.4f;
  huge.metadata.width = 2;
  huge.metadata.height = 2;
  huge.data.assign(4, 254);
  // The grid says 2 x 2 cells but holds three values once the last one is dropped. The helper's
  // message is copied first, because the shared one may not be changed.
  auto shortGrid = *telvor_test::occupancyGridMsg({{0, 100}, {0, 0}}, 0.05f, 0, 0);
  shortGrid.data.pop_back();
  NaviFrameSequence frames;
  frames.frameAt(0.0)
      .put(&quor::NaviFrame::staticMap, "/map", share(huge))
      .put(&quor::NaviFrame::highResCostmap, "/costmap/high_res",
           telvor_test::costmapMsg({{0, 254}}, -1.0f, 0, 0))
      .put(&quor::NaviFrame::lowResObstacleGrid, "/maps/5cm/1hz", share(shortGrid));
  frames.frameAt(1.0)
      .put(&quor::NaviFrame::staticMap, "/map",
           share(*telvor_test::greyMapMsg({{254, 254}, {254, 254}}, 0.05f)))
      .put(&quor::NaviFrame::highResCostmap, "/costmap/high_res",
           telvor_test::costmapMsg({{0, 254}}, 0.05f, 0, 0))
      .put(&quor::NaviFrame::lowResObstacleGrid, "/maps/5cm/1hz",
           telvor_test::occupancyGridMsg({{0, 100}, {0, 0}}, 0.05f, 0, 0));
  load(frames);
  const auto notice = [this] {
    const QLabel* label = statusNoticeLabel(window.get());
    return label != nullptr ? label->toolTip() : QString();
  };
  // The note keeps its own order, with the costmap first, then the obstacle grid and the static
  // map last, whichever was put into the frame first. Each part gives the topic and the reason its
  // map was not converted.
  EXPECT_EQ(notice(),
            "/costmap/high_res: Costmap resolution -1 is not a positive number; it is not "
            "converted; /maps/5cm/1hz: Occupancy grid of 2 x 2 cells holds only 3 cell values; "
            "it is taken as empty; /map: Map of 2 x 2 cells of 1638.4 m would need 65536 x 65536 "
            "cells of 0.05 m, more than 268435456; it is not converted");

  // The same three topics now hold well-formed maps, so the note has to go without another bag
  // being loaded.
  model.setCurrentNaviFrameIndex(1);
  EXPECT_EQ(notice(), "");
}

TEST_F(MainWindowFrames, BaseLinkDetectionsFollowTheRobotAndMapOnesStayPut) {
  NaviFrameSequence frames;
  frames.frameAt(0.0)
      .put(&quor::NaviFrame::racksV2, "/detected_features/racks_v2",
           rack("base_link", true, 1, 0, 3.1415927f))
      .put(&quor::NaviFrame::pallets, "/detected_features/pallets", pallet("base_link", true));
  frames.frameAt(1.0)
      .put(&quor::NaviFrame::racksV2, "/detected_features/racks_v2", rack("map", true, 4, 5, 0.5f))
      .put(&quor::NaviFrame::pallets, "/detected_features/pallets", pallet("map", false));
  load(frames);
  // Neither frame holds a robot pose, so at first there is nothing to move the base_link
  // detections by and their pose is taken as a map pose.
  EXPECT_FALSE(model.robotPose2.hasValue);
  ASSERT_TRUE(detectedRack()->pose().hasValue);
  EXPECT_EQ(detectedRack()->pose().value.x, 1.0f) << "without a robot pose: as given";
  EXPECT_EQ(detectedRack()->footprint(),
            std::vector<kivo::Point2>({{0.5f, 1}, {-0.5f, 1}, {-0.5f, -1}, {0.5f, -1}}));

  // A robot at yaw π/2 looks along the map's x axis: base_link is the map
  // frame moved to the robot, and a yaw of π comes out as -π.
  model.setRobotPose(robotAt(10, 20, 1.5707964));
  // The result is a copy, so it has to be fetched again after each change of the robot pose. Here
  // the rack at (1, 0) is shifted by (10, 20) without a turn and lands on (11, 20).
  Some<kivo::Pose2> moved = detectedRack()->pose();
  ASSERT_TRUE(moved.hasValue);
  EXPECT_FLOAT_EQ(moved.value.x, 11);
  EXPECT_FLOAT_EQ(moved.value.y, 20);
  EXPECT_FLOAT_EQ(moved.value.theta, -3.1415927f);
  PalletItem* palletItem = item<PalletItem>(0);
  ASSERT_TRUE(palletItem->pose().hasValue);
  EXPECT_FLOAT_EQ(palletItem->pose().value.x, 11);

  // Turned by a quarter: base_link x points along the map's y.
  model.setRobotPose(robotAt(10, 20, 3.1415927));
  moved = detectedRack()->pose();
  // The turn is the robot's yaw less π/2, so for yaw π the offset (1, 0) becomes (0, 1) and the
  // rack lies at (10, 21). Sine and cosine leave small remainders, hence a tolerance.
  EXPECT_NEAR(moved.value.x, 10, 1e-5);
  EXPECT_NEAR(moved.value.y, 21, 1e-5);

  // In the map frame the rack stays where it is when the robot moves; a
  // pallet not detected is not drawn, but its size is taken.
  model.setCurrentNaviFrameIndex(1);
  // The robot moves after the frame has changed, so this also checks that a new robot pose leaves
  // a rack given in the map frame where it is.
  model.setRobotPose(robotAt(-3, -3, 0.3));
  ASSERT_TRUE(detectedRack()->pose().hasValue);
  EXPECT_EQ(detectedRack()->pose().value.x, 4.0f);
  EXPECT_EQ(detectedRack()->pose().value.y, 5.0f);
  EXPECT_EQ(detectedRack()->pose().value.theta, 0.5f);
  EXPECT_FALSE(palletItem->pose().hasValue);
  EXPECT_EQ(palletItem->size().width, 1.2f);
  EXPECT_EQ(palletItem->size().depth, 0.8f);
}

TEST_F(MainWindowFrames, ChargerCurveFollowsTheOptionTheChargerAndTheRobot) {
  NaviFrameSequence frames;
  frames.frameAt(0.0).put(&quor::NaviFrame::chargers, &quor::NaviFrame::chargersFormat,
                          "/detected_features/chargers", features(3, 0),
                          telvor_gui::MessageFormat(1));
  // This frame needs a message without poses. Leaving the topic out would carry the charger of
  // frame 0 on and the curve would stay.
  frames.frameAt(1.0).put(&quor::NaviFrame::chargers, &quor::NaviFrame::chargersFormat,
                          "/detected_features/chargers", share(quor_msgs::DetectedFeaturesMsg()),
                          telvor_gui::MessageFormat(1));
  load(frames);
  PlanPointItem* charger = planPoint(Qt::darkRed);
  ASSERT_TRUE(charger && charger->pose.hasValue);
  EXPECT_EQ(charger->pose.value.x, 3.0f);

  // The robot and the charger are both known now, so the option alone decides that no curve is
  // drawn.
  model.setRobotPose(robotAt(0, 0, 0));
  EXPECT_EQ(route("curveToCharger"), nullptr) << "the option is off by default";

  DisplayOptions options = model.displayOptions;
  options.showCurveConnectingRobotAndCharger = true;
  options.connectingCurvePointInterval = 0.5f;
  model.setDisplayOptions(options);
  // The robot is moved after the option is set, and the curve is looked for after that, so the new
  // pose is where the curve has to start.
  model.setRobotPose(robotAt(0, 1, 0));
  RouteResultItem* curve = route("curveToCharger");
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->color(), QColor(Qt::darkCyan));
  // From (0, 1) to (3, 0) is about 3.16 m in a straight line, so with points 0.5 m apart there
  // must be more than the two ends. The exact number is left open.
  ASSERT_GE(curve->poses().size(), 3u);
  EXPECT_FLOAT_EQ(curve->poses().front().x, 0);
  EXPECT_FLOAT_EQ(curve->poses().front().y, 1);
  EXPECT_FLOAT_EQ(curve->poses().back().x, 3);
  EXPECT_FLOAT_EQ(curve->poses().back().y, 0);
  EXPECT_FLOAT_EQ(curve->poses().back().theta, 3.1415927f) << "onto the charger backwards";

  model.setCurrentNaviFrameIndex(1);
  EXPECT_EQ(route("curveToCharger"), nullptr) << "no charger in this frame: the curve goes";
  EXPECT_FALSE(charger->pose.hasValue);
}

TEST_F(MainWindowFrames, PlanningPosesAndTheRobotsShapeReachTheirItems) {
  // No bag is loaded in this test: the planning poses and the robot's shape have to reach their
  // items through the model alone.
  model.setStartPose(kivo::Pose2{1, 2, 0.5f});
  PlanPointItem* start = planPoint(Qt::darkGreen);
  ASSERT_TRUE(start->pose.hasValue);
  EXPECT_EQ(start->pose.value.y, 2.0f);
  model.setSecondaryStartPose(kivo::Pose2{5, 6, 0});
  EXPECT_EQ(planPoint(Qt::darkYellow)->pose.value.x, 5.0f);
  // An empty value takes the pose away, and the plan point itself stays in the scene without one.
  model.setEndPose({});
  EXPECT_FALSE(planPoint(Qt::red)->pose.hasValue);

  const std::vector<kivo::Point2> square = {
      {0.4f, 0.4f}, {-0.4f, 0.4f}, {-0.4f, -0.4f}, {0.4f, -0.4f}};
  model.robotDimension.setFootprint(square);
  EXPECT_EQ(robotFootprint()->footprint(), square);

  RobotFovItem* fov = item<RobotFovItem>(0);
  ASSERT_TRUE(fov);
  // A copy of the polygon before the change. The assertion below makes sure that the expanded view
  // differs from it, or the item would pass without having been updated.
  const std::vector<kivo::Point2> normal = fov->fovPolygon();
  model.robotDimension.setFovKind(FovKind::expanded);
  ASSERT_NE(model.robotDimension.fov(), normal);
  EXPECT_EQ(fov->fovPolygon(), model.robotDimension.fov());
  model.robotDimension.setFovKind(FovKind::none);
  EXPECT_TRUE(fov->fovPolygon().empty());
}

TEST_F(MainWindowFrames, ZoomToRobotReachesSeventyFivePixelsPerMetreAndCentres) {
  GraphicsView* view = window->findChild<GraphicsView*>();
  view->resize(400, 300);
  // A view scrolls no further than its scene rectangle, so this has to be wide enough for both
  // robot positions to reach the centre. At 75 pixels per metre the 400 pixel view covers little
  // more than 5 m.
  scene().setSceneRect(-100, -100, 200, 200);
  model.setRobotPose(robotAt(12, -7, 0));
  QAction* zoom = window->findChild<QAction*>(QStringLiteral("zoomToRobotAction"));
  zoom->trigger();
  EXPECT_NEAR(view->transform().m11(), 75, 1e-9);
  // The vertical scale is negative because y points up on the map and down on the screen.
  EXPECT_NEAR(view->transform().m22(), -75, 1e-9);
  const QPointF centre = view->mapToScene(view->viewport()->rect().center());
  // Scrolling goes by whole pixels, and one pixel at this zoom is 1/75 m or about 0.013 m, so the
  // centre can only be close to the robot; 0.05 m allows for a few pixels.
  EXPECT_NEAR(centre.x(), 12, 0.05);
  EXPECT_NEAR(centre.y(), -7, 0.05);

  // Doubles the scale from 75 to 150 pixels per metre, nearer than the action's own zoom, which
  // then has to keep it and only move the centre to the robot's new place.
  view->scale(2, 2);
  model.setRobotPose(robotAt(-20, 30, 0));
  zoom->trigger();
  EXPECT_NEAR(view->transform().m11(), 150, 1e-9) << "closer than 75: only centred";
  const QPointF moved = view->mapToScene(view->viewport()->rect().center());
  EXPECT_NEAR(moved.x(), -20, 0.05);
  EXPECT_NEAR(moved.y(), 30, 0.05);
}

}  // namespace
