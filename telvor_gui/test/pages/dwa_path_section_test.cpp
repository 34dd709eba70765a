/*
 * Feeds arrays of path markers to a section of a field tree and checks the three places each
 * update must keep in step: rows in the tree, drawn items under a graphics group, and polylines in
 * a pick index. A fixture supplies the tree, scene, index and a transform read back from a small
 * bag, and each test calls the section's update and inspects the results. Drawn points are
 * expected in "map", while the index answers in the coordinates of the message. Further tests
 * cover failed lookups, empty input and the limits on paths and points.
 */
#include "pages/dwa_path_section.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <rosbag/message_instance.h>
#include <tf2_msgs/TFMessage.h>
#include <visualization_msgs/MarkerArray.h>

#include "core/polyline_pick_index.h"
#include "graphics/route_result_item.h"
#include "pages/field_tree_widget_logic.h"
#include "support/qt/navi_frames.h"
#include "support/raw_message.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/tf_finder.h"

namespace {

using telvor_test::share;

// Builds a path whose points are given in `frame`. The stamp is fixed because the ages expected in
// the row texts are measured from it, so changing it breaks those texts.
visualization_msgs::Marker marker(const char* ns, const char* text, float r, float g, float b,
                                  std::vector<std::pair<double, double>> points,
                                  const char* frame = "odom") {
  visualization_msgs::Marker m;
  m.header.frame_id = frame;
  m.header.stamp = ros::Time(1700000000, 0);
  m.ns = ns;
  m.text = text;
  m.color.r = r;
  m.color.g = g;
  m.color.b = b;
  m.color.a = 1.0f;
  for (const auto& p : points) {
    geometry_msgs::Point point;
    point.x = p.first;
    point.y = p.second;
    m.points.push_back(point);
  }
  return m;
}

// Members are destroyed in reverse order, so the section goes before the finder, index, scene and
// tree it works on. The scene takes ownership of the group, which is why the fixture never deletes
// it.
class DwaPathSectionTest : public ::testing::Test {
 protected:
  DwaPathSectionTest() {
    tree.setColumnCount(2);
    // Built with the tree as parent, so the tree owns the row and the section only points to it.
    section.row = new QTreeWidgetItem(&tree, QStringList{"/planning/dwa_candidate_paths", ""});
    // A list other than 0, so a test can tell that entries land in the configured list and not in
    // the first one.
    section.pickListIndex = 1;
    scene.addItem(group);
    // "odom" sits 10 m east of "map", turned a quarter turn.
    {
      // The inner scope ends the writer before the reader opens the same file.
      telvor_test::TestBagWriter writer("tf.bag");
      writer.write("/tf_static", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
                   telvor_test::tfMessageBody({{"map", "odom", 10.0, 0.0, M_PI / 2}}, 0, 0));
    }
    telvor_test::TestBagReader reader("tf.bag");
    for (const rosbag::MessageInstance& record : reader.records())
      tf.addMessage(record);
    paths.markers = {marker("left", "best", 1, 1, 1, {{0, 0}, {3, 4}}),
                     marker("right", "", 1, 1, 0, {{1, 0}, {1, 1}, {2, 1}}),
                     marker("far", "slow", 0.2f, 0.4f, 0.6f, {{0, 0}, {0, 2}})};
  }

  QTreeWidget tree;
  QGraphicsScene scene;
  QGraphicsItemGroup* group = new QGraphicsItemGroup;
  PolylinePickIndex index;
  TfFinder tf;
  DwaPathSection section;
  visualization_msgs::MarkerArray paths;
  // Half a second past 1700000002, against markers stamped 1700000000, which gives the "2.5000s
  // (0m02.50s) ago." expected below.
  const ros::Time frameStamp{1700000002, 500000000};
};

TEST_F(DwaPathSectionTest, ListsDrawsAndRegistersEachPath) {
  section.update(share(paths), true, frameStamp, &tf, group, &index);
  EXPECT_EQ(section.row->text(1), "count=3, TF lookup OK, 2.5000s (0m02.50s) ago.");
  ASSERT_EQ(section.row->childCount(), 3);
  QTreeWidgetItem* first = section.row->child(0);
  EXPECT_EQ(first->text(0), "[0]");
  EXPECT_EQ(first->text(1), "best");
  EXPECT_EQ(first->toolTip(1), "best");
  EXPECT_EQ(first->foreground(0).color(), QColor(127, 127, 127));  // white drawn grey
  EXPECT_EQ(first->toolTip(0), QString::number(QColor(127, 127, 127).lightness()));
  // Yellow is darkened as white is: each 255 becomes 127 and the 0 stays.
  EXPECT_EQ(section.row->child(1)->foreground(0).color(), QColor(127, 127, 0));
  EXPECT_EQ(first->child(0)->text(0), "points");
  // The length is summed along the path: one 3-4-5 segment gives 5m here, and two segments of 1 m
  // give the 2m below.
  EXPECT_EQ(first->child(0)->text(1), "5m, 2pts");
  EXPECT_EQ(section.row->child(1)->child(0)->text(1), "2m, 3pts");
  EXPECT_EQ(first->checkState(0), Qt::Checked);

  ASSERT_EQ(section.pathItems.size(), 3u);
  RouteResultItem* drawn = section.pathItems[0];
  EXPECT_EQ(drawn->parentItem(), group);
  EXPECT_TRUE(drawn->isVisible());
  EXPECT_EQ(drawn->title(), "left");
  // The row carries the address of its drawn item as an integer, which links the two without a
  // lookup.
  EXPECT_EQ(first->data(0, LinkedGraphicsItemRole).toULongLong(),
            static_cast<qulonglong>(reinterpret_cast<quintptr>(drawn)));
  // (3, 4) in odom is (10 - 4, 3) in map.
  ASSERT_EQ(drawn->poses().size(), 2u);
  EXPECT_NEAR(drawn->poses()[1].x, 6.0f, 1e-4);
  EXPECT_NEAR(drawn->poses()[1].y, 3.0f, 1e-4);

  // The index holds the points as published, not transformed.
  EXPECT_EQ(index.list(1).entries.size(), 3u);
  EXPECT_TRUE(index.list(0).entries.empty());
  // (1.5, 2) is the midpoint of the first path in odom; the other two pass 1 m and 1.5 m away,
  // well outside the 0.1 radius.
  EXPECT_EQ(index.query({1.5f, 2.0f}, 0.1f), QList<QTreeWidgetItem*>{first});

  // The same message again: only the text is written.
  section.update(share(paths), false, ros::Time(1700000003, 0), &tf, group, &index);
  EXPECT_EQ(section.row->text(1), "count=3, TF lookup OK, 3.0000s (0m03.00s) ago.");
  EXPECT_EQ(section.pathItems[0], drawn);

  // No message: rows, drawn paths and index entries go.
  section.update(nullptr, true, frameStamp, &tf, group, &index);
  EXPECT_EQ(section.row->text(1), "N/A");
  EXPECT_EQ(section.row->childCount(), 0);
  EXPECT_TRUE(section.pathItems.empty());
  EXPECT_TRUE(group->childItems().isEmpty());
  EXPECT_TRUE(index.list(1).entries.empty());
}

TEST_F(DwaPathSectionTest, AFailedLookupListsRowsWithoutDrawing) {
  for (auto& m : paths.markers)
    m.header.frame_id = "nowhere";
  section.update(share(paths), true, frameStamp, &tf, group, &index);
  EXPECT_EQ(section.row->text(1), "count=3, TF lookup Failed, 2.5000s (0m02.50s) ago.");
  ASSERT_EQ(section.row->childCount(), 3);
  // Without a drawn item there is nothing to show or hide, so the row holds no check state at all,
  // not an unchecked one.
  EXPECT_FALSE(section.row->child(0)->data(0, Qt::CheckStateRole).isValid());
  EXPECT_TRUE(section.pathItems.empty());
  EXPECT_TRUE(index.list(1).entries.empty());

  // A null finder must read the same as a frame the finder doesn't know.
  section.update(share(paths), true, frameStamp, nullptr, group, &index);  // no bag
  EXPECT_EQ(section.row->text(1), "count=3, TF lookup Failed, 2.5000s (0m02.50s) ago.");

  // An empty array is told apart from a null message: "count=0" with no lookup result or age, not
  // "N/A".
  visualization_msgs::MarkerArray none;
  section.update(share(none), true, frameStamp, &tf, group, &index);
  EXPECT_EQ(section.row->text(1), "count=0");
  EXPECT_EQ(section.row->childCount(), 0);
}

// `count` markers "m0", "m1", ... each from (0, i) to (1, i) in odom.
std::vector<visualization_msgs::Marker> parallelMarkers(size_t count) {
  std::vector<visualization_msgs::Marker> markers;
  for (size_t i = 0; i < count; ++i) {
    const double y = double(i);
    markers.push_back(marker(("m" + std::to_string(i)).c_str(), "", 0, 0, 1, {{0, y}, {1, y}}));
  }
  return markers;
}

TEST_F(DwaPathSectionTest, AVeryLargeArrayListsDrawsAndRegistersItsFirstPaths) {
  const size_t bound = DwaPathSection::kMaxPaths;
  struct Case {
    size_t markers;
    QString text;
  };
  // One path over the limit, then exactly at it. Both cases update the same section, so the counts
  // below also show that the second update replaces the first one's rows, items and entries
  // instead of adding to them.
  const Case cases[] = {
      {bound + 1, QStringLiteral("first %2 of %1 shown: count=%1, TF lookup OK, 2.5000s (0m02.50s) "
                                 "ago.")
                      .arg(bound + 1)
                      .arg(bound)},
      {bound, QStringLiteral("count=%1, TF lookup OK, 2.5000s (0m02.50s) ago.").arg(bound)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markers);
    paths.markers = parallelMarkers(c.markers);
    section.update(share(paths), true, frameStamp, &tf, group, &index);
    EXPECT_EQ(section.row->text(1), c.text);
    ASSERT_EQ(section.row->childCount(), int(bound));
    EXPECT_EQ(section.row->child(int(bound) - 1)->text(0), QStringLiteral("[%1]").arg(bound - 1));
    ASSERT_EQ(section.pathItems.size(), bound);
    EXPECT_EQ(section.pathItems.back()->title(), QStringLiteral("m%1").arg(bound - 1));
    EXPECT_EQ(group->childItems().size(), int(bound));
    EXPECT_EQ(index.list(1).entries.size(), bound);
    // The last marker listed is found where it was published; one left out
    // is not.
    const float lastListed = float(bound - 1);
    EXPECT_EQ(index.query({0.5f, lastListed}, 0.1f),
              QList<QTreeWidgetItem*>{section.row->child(int(bound) - 1)});
    // With one marker over the limit, the left-out path lies exactly at this y; in the other case
    // no marker is there.
    EXPECT_TRUE(index.query({0.5f, lastListed + 1.0f}, 0.1f).isEmpty());
  }
}

TEST_F(DwaPathSectionTest, AVeryLongPathIsDrawnAndRegisteredThroughItsFirstPoints) {
  const size_t bound = DwaPathSection::kMaxPathPoints;
  // Points 0.01 m apart along x in odom.
  auto longMarker = [](size_t points) {
    std::vector<std::pair<double, double>> line;
    for (size_t i = 0; i < points; ++i)
      line.push_back({0.01 * double(i), 0.0});
    return marker("long", "", 0, 1, 0, line);
  };
  struct Case {
    size_t points;
    const char* frame;
    const char* pointsText;
    // Points expected in the drawn item and in the index; 0 means no item at all.
    size_t drawn;
  };
  // The text measures the whole path even when drawing stops early: 1025 points make 1024 steps of
  // 0.01 m, so 10.24m, and 1024 points make 10.23m.
  const Case cases[] = {
      {bound + 1, "odom", "first 1024 of 1025 shown: 10.24m, 1025pts", bound},
      {bound, "odom", "10.23m, 1024pts", bound},
      {bound + 1, "nowhere", "10.24m, 1025pts", 0},  // nothing drawn, nothing left out
  };
  // Stops the build if the limit changes, since the literal texts would no longer match it.
  static_assert(DwaPathSection::kMaxPathPoints == 1024, "the texts above count 1024 points");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " points in " + c.frame);
    paths.markers = {longMarker(c.points)};
    paths.markers[0].header.frame_id = c.frame;
    section.update(share(paths), true, frameStamp, &tf, group, &index);
    EXPECT_EQ(section.row->child(0)->child(0)->text(1), c.pointsText);
    if (c.drawn == 0) {
      EXPECT_TRUE(section.pathItems.empty());
      continue;
    }
    ASSERT_EQ(section.pathItems.size(), 1u);
    EXPECT_EQ(section.pathItems[0]->poses().size(), c.drawn);
    ASSERT_EQ(index.list(1).entries.size(), 1u);
    EXPECT_EQ(index.list(1).entries[0].polyline->count(), int(c.drawn));
    // The end of the drawn part is found; a left-out last point is not.
    const float lastDrawn = 0.01f * float(c.drawn - 1);
    EXPECT_EQ(index.query({lastDrawn, 0.0f}, 0.001f).size(), 1);
    // For 1025 points this asks at x = 10.24, 0.01 m past the drawn end at 10.23 and so beyond the
    // 0.001 radius. For 1024 points it is the drawn end itself and is found.
    EXPECT_EQ(index.query({0.01f * float(c.points - 1), 0.0f}, 0.001f).size(),
              c.points == c.drawn ? 1 : 0);
  }
}

}  // namespace
