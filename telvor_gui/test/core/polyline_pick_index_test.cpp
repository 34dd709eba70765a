/*
 * Checks an index that finds the tree items whose polylines pass close to a point. Paths are added
 * to one of two lists, each with its own bounds and entries, and a query goes through both lists.
 * The fixture supplies four items and an empty index; path() turns coordinate pairs into message
 * points. The tests cover ignored input, bounds, result order, hits at the edge of the query
 * square, and copying.
 */
#include "core/polyline_pick_index.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include <geometry_msgs/Point.h>
#include <gtest/gtest.h>
#include <QTreeWidgetItem>

namespace {

std::vector<geometry_msgs::Point> path(std::initializer_list<std::pair<double, double>> xy) {
  std::vector<geometry_msgs::Point> points;
  for (const auto& p : xy) {
    geometry_msgs::Point point;
    point.x = p.first;
    point.y = p.second;
    point.z = 5.0;  // dropped
    points.push_back(point);
  }
  return points;
}

// Half the side of the query square, not its full width.
constexpr float kPickDistance = 0.001f;

class PolylinePickIndexTest : public testing::Test {
 protected:
  // The items serve as identities only. They are members of the fixture, so the index may keep
  // pointers to them but must not delete them.
  QTreeWidgetItem a, b, c, d;
  PolylinePickIndex index;
};

TEST_F(PolylinePickIndexTest, EmptyIndexAndClearedListsFindNothing) {
  EXPECT_TRUE(index.query({0.0f, 0.0f}, kPickDistance).isEmpty());
  EXPECT_TRUE(index.list(0).bounds.isEmpty());

  // The two paths cross at the origin, one in each list, so a single query there has to look into
  // both.
  index.add(0, &a, path({{-1, 0}, {1, 0}}));
  index.add(1, &b, path({{0, -1}, {0, 1}}));
  ASSERT_EQ(index.query({0.0f, 0.0f}, kPickDistance), (QList<QTreeWidgetItem*>{&a, &b}));

  // Clearing must also reset the bounds, and must leave the other list alone.
  index.clearList(0);
  EXPECT_EQ(index.query({0.0f, 0.0f}, kPickDistance), QList<QTreeWidgetItem*>{&b});
  EXPECT_TRUE(index.list(0).bounds.isEmpty());
  index.clearList(1);
  EXPECT_TRUE(index.query({0.0f, 0.0f}, kPickDistance).isEmpty());
  EXPECT_TRUE(index.list(1).entries.empty());
}

TEST_F(PolylinePickIndexTest, AddIgnoresOtherListIndexesAndEmptyPaths) {
  // Lists are numbered 0 and 1. Other numbers are ignored by add and clearList alike, and so is a
  // path without points.
  index.add(2, &a, path({{-1, 0}, {1, 0}}));
  index.add(-1, &a, path({{-1, 0}, {1, 0}}));
  index.add(0, &a, {});
  index.clearList(2);
  index.clearList(-1);
  EXPECT_TRUE(index.list(0).entries.empty());
  EXPECT_TRUE(index.list(1).entries.empty());
  EXPECT_TRUE(index.query({0.0f, 0.0f}, kPickDistance).isEmpty());
}

TEST_F(PolylinePickIndexTest, BoundsGrowWithEveryEntry) {
  index.add(1, &a, path({{1, 2}, {3, -4}}));
  index.add(1, &b, path({{-5, 0.5}, {0, 6}}));
  // The order is least x, least y, greatest x, greatest y. The boxes (1, -4, 3, 2) and (-5, 0.5,
  // 0, 6) together give (-5, -4, 3, 6).
  const kivo::Box2 expected{-5.0f, -4.0f, 3.0f, 6.0f};
  EXPECT_EQ(index.list(1).bounds, expected);
  EXPECT_EQ(index.list(1).entries[0].box, (kivo::Box2{1.0f, -4.0f, 3.0f, 2.0f}));
  EXPECT_EQ(index.list(1).entries[1].polyline->count(), 2);
  EXPECT_FALSE(index.list(1).entries[1].polyline->isClosed());
}

TEST_F(PolylinePickIndexTest, ResultListsListZeroFirstThenEntryOrder) {
  index.add(1, &a, path({{-1, 0}, {1, 0}}));
  index.add(1, &b, path({{5, 5}, {6, 6}}));  // elsewhere
  index.add(1, &c, path({{0, -1}, {0, 1}}));
  index.add(0, &d, path({{-1, -1}, {1, 1}}));
  index.add(0, &a, path({{1, -1}, {-1, 1}}));
  // List 0 comes first although it was filled last. Item a appears twice because it has an entry
  // in each list: results are per entry, and b's path is too far away.
  EXPECT_EQ(index.query({0.0f, 0.0f}, kPickDistance), (QList<QTreeWidgetItem*>{&d, &a, &a, &c}));
}

TEST_F(PolylinePickIndexTest, FindsSegmentEndsAndListsACrossingPathOnce) {
  struct Case {
    const char* why;
    kivo::Point2 point;
    float distance;
    bool found;
  };
  // A path that crosses itself at (1, 1) and ends at (2, 0).
  index.add(0, &a, path({{0, 0}, {2, 2}, {2, 0}, {0, 2}}));
  // The path's box runs from (0, 0) to (2, 2), so the last two points lie inside it and
  // overlapping boxes alone must not count as a hit. For (1, 0.2) and 0.1 the square covers y from
  // 0.1 to 0.3, while the path passes x = 1 at y = 1.
  const Case cases[] = {
      {"start point", {0.0f, 0.0f}, kPickDistance, true},
      {"end point", {0.0f, 2.0f}, kPickDistance, true},
      {"corner", {2.0f, 0.0f}, kPickDistance, true},
      {"crossing", {1.0f, 1.0f}, kPickDistance, true},
      {"just off a segment", {1.0f, 1.5f + 0.002f}, kPickDistance, false},
      {"inside the box, away from the path", {1.0f, 0.2f}, 0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const QList<QTreeWidgetItem*> items = index.query(c.point, c.distance);
    // Two segments meet at the crossing, yet their common entry gives the item once.
    EXPECT_EQ(items, c.found ? QList<QTreeWidgetItem*>{&a} : QList<QTreeWidgetItem*>{});
  }
}

TEST_F(PolylinePickIndexTest, BoxesThatOnlyTouchTheQuerySquareDoNotOverlap) {
  // A flat path: its box has no height. A query square whose lower edge lies
  // on it only touches; one a hair lower overlaps.
  index.add(0, &a, path({{0, 0}, {2, 0}}));
  // The square covers y from 0 to 0.5 and touches the path at 0. With 0.375 it starts at -0.125
  // and overlaps. These fractions are exact in float, so touching really is equality.
  EXPECT_TRUE(index.query({1.0f, 0.25f}, 0.25f).isEmpty());
  EXPECT_EQ(index.query({1.0f, 0.25f}, 0.375f), QList<QTreeWidgetItem*>{&a});
  EXPECT_EQ(index.query({1.0f, 0.125f}, 0.25f), QList<QTreeWidgetItem*>{&a});
  // The same beyond an end: the square's left edge on the box's right edge.
  EXPECT_TRUE(index.query({2.25f, 0.0f}, 0.25f).isEmpty());
  EXPECT_EQ(index.query({2.125f, 0.0f}, 0.25f), QList<QTreeWidgetItem*>{&a});
}

TEST_F(PolylinePickIndexTest, APathOfOnePointNeverMatches) {
  index.add(0, &a, path({{1, 1}}));
  // The entry is stored all the same. The query square from 0.5 to 1.5 surrounds the point, but a
  // single point has no segment to hit.
  EXPECT_EQ(index.list(0).entries.size(), 1u);
  EXPECT_TRUE(index.query({1.0f, 1.0f}, 0.5f).isEmpty());
}

TEST_F(PolylinePickIndexTest, CopiesKeepTheirOwnLists) {
  index.add(0, &a, path({{-1, 0}, {1, 0}}));
  // Entries reach their polyline through a pointer, so the copy must stay usable after the source
  // has dropped its entries.
  const PolylinePickIndex copy = index;
  index.clearList(0);
  EXPECT_EQ(copy.query({0.0f, 0.0f}, kPickDistance), QList<QTreeWidgetItem*>{&a});
}

}  // namespace
