// The helpers every GUI test uses to find what it checks and to build what
// it shows: tree rows by their labels, scene items by kind, in-memory
// frames and messages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <geometry_msgs/PoseStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/robot_model.h>
#include <sensor_msgs/PointCloud2.h>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTreeWidget>

#include "messages/planning_state.h"
#include "messages/planning_state_family.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/tree_rows.h"

namespace {

using telvor_test::childLabels;
using telvor_test::countSceneItems;
using telvor_test::countSceneItemsOfType;
using telvor_test::findTreeRow;
using telvor_test::sceneItemsBottomToTop;
using telvor_test::Visibility;

// Two siblings share the label "move_state" and differ only in their second column, so the lookup
// has to match on the first column and return the earlier sibling. Each element of a path names
// one level, starting with the top-level rows.
TEST(QtTestSupport, FindsTreeRowsByTheirLabelPath) {
  QTreeWidget tree;
  auto* state = new QTreeWidgetItem(&tree, {"Planning state"});
  auto* move = new QTreeWidgetItem(state, {"move_state", "MOVING (2)"});
  auto* twin = new QTreeWidgetItem(state, {"move_state", "second"});
  auto* odom = new QTreeWidgetItem(&tree, {"Odometry"});
  auto* x = new QTreeWidgetItem(odom, {"x"});

  EXPECT_EQ(findTreeRow(tree, {"Planning state", "move_state"}), move) << "the first match";
  EXPECT_EQ(findTreeRow(tree, {"Odometry", "x"}), x);
  EXPECT_EQ(findTreeRow(tree, {"Odometry"}), odom);
  // Starting from a row, the path begins with that row's children; its own label is not part of
  // it.
  EXPECT_EQ(findTreeRow(*state, {"move_state"}), move);
  EXPECT_EQ(findTreeRow(tree, {"Odometry", "move_state"}), nullptr);
  EXPECT_EQ(findTreeRow(tree, {"x"}), nullptr) << "paths start at the top";
  // An empty path names no row and gives null, just as a path without a match does.
  EXPECT_EQ(findTreeRow(tree, {}), nullptr);
  EXPECT_EQ(childLabels(tree), (QStringList{"Planning state", "Odometry"}));
  // A label shared by two children is listed twice, so the list's length equals the child count.
  EXPECT_EQ(childLabels(tree, state), (QStringList{"move_state", "move_state"}));
  (void)twin;
}

TEST(QtTestSupport, CountsSceneItemsByKindAndVisibility) {
  QGraphicsScene scene;
  QGraphicsRectItem* first = scene.addRect(0, 0, 1, 1);
  scene.addEllipse(0, 0, 1, 1);
  QGraphicsRectItem* hidden = scene.addRect(0, 0, 2, 2);
  hidden->setVisible(false);
  // Giving the parent in the constructor puts the item into the parent's scene as well, so it is
  // counted without an addItem call.
  auto* child = new QGraphicsRectItem(0, 0, 1, 1, hidden);  // hidden with its parent
  QGraphicsRectItem* last = scene.addRect(0, 0, 3, 3);

  // The four are first, hidden, child and last. Hiding one parent takes two of them out of the
  // visible count, because Qt hides children along with their parent.
  EXPECT_EQ(countSceneItems<QGraphicsRectItem>(scene), 4);
  EXPECT_EQ(countSceneItems<QGraphicsRectItem>(scene, Visibility::VisibleOnly), 2);
  // Counting by a base class takes in its subclasses: the four rectangles plus the ellipse make
  // five.
  EXPECT_EQ(countSceneItems<QAbstractGraphicsShapeItem>(scene), 5);
  EXPECT_EQ(countSceneItems<QGraphicsPathItem>(scene), 0);
  EXPECT_EQ(countSceneItemsOfType(scene, QGraphicsEllipseItem::Type), 1);
  EXPECT_EQ(countSceneItemsOfType(scene, QGraphicsRectItem::Type, Visibility::VisibleOnly), 2);
  // Siblings of equal z stack in the order they were added, and a child lies directly above its
  // parent, which puts child between hidden and last.
  EXPECT_EQ(sceneItemsBottomToTop<QGraphicsRectItem>(scene),
            (QList<QGraphicsRectItem*>{first, hidden, child, last}));
}

TEST(QtTestSupport, FrameSequenceKeepsEachTopicsLastMessageAndTime) {
  using quor::NaviFrame;
  // The base time is added to each frameAt offset: 100 s plus 0.5 s gives the stamp (100,
  // 500000000). The offsets used here have exact binary values, so the stamps can be compared for
  // equality.
  telvor_test::NaviFrameSequence sequence(ros::Time(100, 0));
  telvor_gui::PlanningState state;
  state.move_state = 2;
  const auto pose = telvor_test::poseStampedMsg(1.0, 2.0, M_PI / 2);
  sequence.frameAt(0.5)
      .put(&NaviFrame::trackedPose, "/tracked_pose", pose)
      .put(&NaviFrame::planningState, &NaviFrame::planningStateFormat, "/planning_state",
           telvor_test::share(state), telvor_gui::kPlanningStateFormatLatest);
  // Only the pose is put into the second frame. Its planning state, format and topic time must
  // come from the frame before.
  sequence.frameAt(1.25).put(&NaviFrame::trackedPose, "/tracked_pose",
                             telvor_test::poseStampedMsg(3.0, 4.0, 0.0));

  const std::vector<NaviFrame>& frames = sequence.frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].stamp, ros::Time(100, 500000000));
  EXPECT_EQ(frames[1].stamp, ros::Time(101, 250000000));
  EXPECT_EQ(frames[1].relativeStamp, 1.25);
  // This compares pointers: the frame holds the very message that was put in, not an equal copy.
  EXPECT_EQ(frames[0].trackedPose, pose);
  EXPECT_EQ(frames[1].trackedPose->pose.position.x, 3.0);
  EXPECT_EQ(frames[1].planningState, frames[0].planningState) << "shared until a new message";
  EXPECT_EQ(frames[1].planningState->move_state, 2);
  EXPECT_EQ(frames[1].planningStateFormat, telvor_gui::kPlanningStateFormatLatest);
  // A message carried over keeps the time at which it was put, 100.5 s, and does not take on the
  // later frame's 101.25 s.
  EXPECT_EQ(frames[1].topicStamps.get("/planning_state"), ros::Time(100, 500000000));
  EXPECT_EQ(frames[1].topicStamps.get("/tracked_pose"), ros::Time(101, 250000000));
  // The second pose replaces the entry of its topic, so three puts on two topics leave two stamps.
  EXPECT_EQ(frames[1].topicStamps.size(), 2u);
  // A yaw of pi/2 about the vertical axis gives z = sin(pi/4) and w = cos(pi/4), both about
  // 0.7071.
  EXPECT_NEAR(pose->pose.orientation.z, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(pose->pose.orientation.w, std::sqrt(0.5), 1e-12);
}

TEST(QtTestSupport, MessageBuildersLayOutTheirCellsAndPoints) {
  const auto cloud = telvor_test::pointCloudMsg(
      {{1.0f, 2.0f, 0.5f, 0.01f, 0.25f}, {-1.0f, 0.0f, 0.0f, 0.02f, 1.0f}}, 7, ros::Time(5, 0));
  EXPECT_EQ(cloud->header.seq, 7u);
  EXPECT_EQ(cloud->width * cloud->height, 2u);
  // Two points of five 4-byte floats make 40 bytes, so the second point starts at byte 20. This
  // has to hold before the memcpy below reads bytes 20 to 39.
  ASSERT_EQ(cloud->data.size(), 40u);
  float second[5];
  std::memcpy(second, cloud->data.data() + 20, sizeof(second));
  EXPECT_EQ(std::vector<float>(second, second + 5),
            (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.02f, 1.0f}));
  ASSERT_EQ(cloud->fields.size(), 5u);
  EXPECT_EQ(cloud->fields[3].name, "time");
  // Four floats come before the fifth field: 4 * 4 = 16 bytes.
  EXPECT_EQ(cloud->fields[4].offset, 16u);

  // Each inner list is one row, so two lists of three give width 3 and height 2, and the cells are
  // stored row after row.
  const auto costmap = telvor_test::costmapMsg({{1, 2, 3}, {4, 5, 6}}, 0.05f, 1.0, -2.0);
  EXPECT_EQ(costmap->metadata.width, 3);
  EXPECT_EQ(costmap->metadata.height, 2);
  EXPECT_EQ(costmap->data, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(costmap->metadata.origin.position.y, -2.0);

  const auto grid = telvor_test::occupancyGridMsg({{-1, 0}, {100, 50}}, 0.1f, 0.0, 0.0);
  EXPECT_EQ(grid->info.width, 2u);
  EXPECT_EQ(grid->data, (std::vector<int8_t>{-1, 0, 100, 50}));

  const auto model = telvor_test::robotModelMsg({{0.3f, 0.2f}, {-0.3f, 0.2f}}, 0.4f);
  // The corners are flattened into one list, two floats for each corner in the order given.
  EXPECT_EQ(model->footprint, (std::vector<float>{0.3f, 0.2f, -0.3f, 0.2f}));

  const auto path = telvor_test::path2dMsg({{1.0f, 2.0f, 0.5f}});
  ASSERT_EQ(path->points.size(), 1u);
  EXPECT_EQ(path->points[0].yaw, 0.5f);
}

}  // namespace
