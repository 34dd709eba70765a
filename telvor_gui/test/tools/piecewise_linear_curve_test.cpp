/*
 * Checks a curve given by points of ascending x, set either from an array or from a nested ROS
 * parameter list. Values between points are interpolated, those outside take the nearest end's
 * value, and an empty curve gives 0.
 */
#include "tools/piecewise_linear_curve.h"

#include <gtest/gtest.h>
#include <xmlrpcpp/XmlRpcValue.h>

namespace quor {
namespace {

XmlRpc::XmlRpcValue pairList(
    std::initializer_list<std::pair<XmlRpc::XmlRpcValue, XmlRpc::XmlRpcValue>> pairs) {
  XmlRpc::XmlRpcValue list;
  list.setSize(int(pairs.size()));
  int i = 0;
  for (const auto& p : pairs) {
    list[i].setSize(2);
    list[i][0] = p.first;
    list[i][1] = p.second;
    ++i;
  }
  return list;
}

TEST(PiecewiseLinearCurve, InterpolatesAndClampsAtTheEnds) {
  const kivo::Point2 points[] = {
      {0.0f, 0.9f}, {0.4f, 0.9f}, {0.8f, 0.85f}, {2.5f, 0.832f}, {2.5f, 0.0f}};
  PiecewiseLinearCurve curve;
  ASSERT_TRUE(curve.setPoints(points, 5));
  EXPECT_FLOAT_EQ(curve.valueAt(-1.0f), 0.9f);
  // 0.6 lies halfway between 0.4 and 0.8, so the value is halfway between 0.9 and 0.85.
  EXPECT_NEAR(curve.valueAt(0.6f), 0.875f, 1e-6f);
  // At an x shared by two points the first of them decides.
  EXPECT_FLOAT_EQ(curve.valueAt(2.5f), 0.832f);
  // Past the end the last point decides, so the second point at x = 2.5 counts here, though not at
  // 2.5 itself.
  EXPECT_FLOAT_EQ(curve.valueAt(3.0f), 0.0f);
}

TEST(PiecewiseLinearCurve, DroppingXEmptiesTheCurve) {
  const kivo::Point2 points[] = {{0.0f, 1.0f}, {2.0f, 1.0f}, {1.0f, 1.0f}};
  PiecewiseLinearCurve curve;
  // x falls from 2 to 1, which refuses the whole set, including the points before the drop.
  EXPECT_FALSE(curve.setPoints(points, 3));
  EXPECT_TRUE(curve.points().empty());
  EXPECT_FLOAT_EQ(curve.valueAt(1.0f), 0.0f);
  EXPECT_FALSE(curve.setPoints(nullptr, 0));
}

TEST(PiecewiseLinearCurve, ReadsPairsOfNumbersFromAParameter) {
  PiecewiseLinearCurve curve;
  EXPECT_TRUE(curve.loadFromXmlRpc(pairList({{0, 1.5}, {2.0, 3}})));
  // Integers and doubles may be mixed: halfway from (0, 1.5) to (2, 3) is 2.25.
  EXPECT_FLOAT_EQ(curve.valueAt(1.0f), 2.25f);

  // A bad element stops the read at once, keeping what was read before it.
  EXPECT_FALSE(curve.loadFromXmlRpc(pairList({{0, 1.0}, {"x", 2.0}, {3.0, 4.0}})));
  ASSERT_EQ(curve.points().size(), 1u);

  XmlRpc::XmlRpcValue triple;
  triple.setSize(1);
  triple[0].setSize(3);
  triple[0][0] = 1;
  triple[0][1] = 2;
  triple[0][2] = 3;
  EXPECT_FALSE(curve.loadFromXmlRpc(triple));

  XmlRpc::XmlRpcValue empty;
  empty.setSize(0);
  EXPECT_FALSE(curve.loadFromXmlRpc(empty));
  EXPECT_FALSE(curve.loadFromXmlRpc(XmlRpc::XmlRpcValue(2.0)));
  // Each pair here is readable, but x drops, so no point is kept, unlike after the bad element
  // above.
  EXPECT_FALSE(curve.loadFromXmlRpc(pairList({{2.0, 1.0}, {1.0, 1.0}})));
  EXPECT_TRUE(curve.points().empty());
}

}  // namespace
}  // namespace quor
