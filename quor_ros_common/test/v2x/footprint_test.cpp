/*
 * Checks how an outline and its size are set from an array of points or from an XML-RPC list of
 * coordinate pairs. Both ways need at least three points and set size_x and size_y to the extent
 * along each axis. A list is read point by point, so a bad element leaves the points before it in
 * place, while a list that is too short is refused before the old points are touched.
 */
#include "v2x/footprint.h"

#include <gtest/gtest.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include <vector>

namespace {

XmlRpc::XmlRpcValue pointValue(XmlRpc::XmlRpcValue x, XmlRpc::XmlRpcValue y) {
  XmlRpc::XmlRpcValue point;
  // setSize turns the value into an array; x and y keep their own types, so a pair can mix an int
  // with a double.
  point.setSize(2);
  point[0] = x;
  point[1] = y;
  return point;
}

TEST(Footprint, SetPointsNeedsThreeAndUpdatesTheSize) {
  Footprint footprint;
  const kivo::Point2 two[] = {{0, 0}, {1, 1}};
  EXPECT_FALSE(footprint.setPoints(two, 2));
  EXPECT_TRUE(footprint.points.empty());
  const kivo::Point2 outline[] = {{-0.3f, -0.4f}, {0.3f, -0.4f}, {0.3f, 0.5f}, {-0.3f, 0.5f}};
  ASSERT_TRUE(footprint.setPoints(outline, 4));
  EXPECT_EQ(footprint.points.size(), 4u);
  EXPECT_FLOAT_EQ(footprint.size_x, 0.6f);
  EXPECT_FLOAT_EQ(footprint.size_y, 0.9f);
}

TEST(Footprint, ReadsAListParameterOfIntsAndDoubles) {
  XmlRpc::XmlRpcValue list;
  list.setSize(3);
  list[0] = pointValue(-1, -0.5);
  list[1] = pointValue(1.5, -0.5);
  list[2] = pointValue(0, 2);
  Footprint footprint;
  ASSERT_TRUE(footprint.setFromXmlRpc(list));
  EXPECT_EQ(footprint.points,
            (std::vector<kivo::Point2>{{-1.0f, -0.5f}, {1.5f, -0.5f}, {0.0f, 2.0f}}));
  // x runs from -1 to 1.5 and y from -0.5 to 2.
  EXPECT_FLOAT_EQ(footprint.size_x, 2.5f);
  EXPECT_FLOAT_EQ(footprint.size_y, 2.5f);
}

TEST(Footprint, BadListParametersKeepThePointsBeforeTheBadElement) {
  Footprint footprint;
  const kivo::Point2 outline[] = {{0, 0}, {1, 0}, {1, 1}};
  ASSERT_TRUE(footprint.setPoints(outline, 3));

  XmlRpc::XmlRpcValue list;
  list.setSize(4);
  list[0] = pointValue(1, 1);
  list[1] = pointValue(2, 2);
  // The text coordinate stops the reading here, so the valid fourth pair is not stored.
  list[2] = pointValue(3, std::string("x"));
  list[3] = pointValue(4, 4);
  EXPECT_FALSE(footprint.setFromXmlRpc(list));
  EXPECT_EQ(footprint.points, (std::vector<kivo::Point2>{{1, 1}, {2, 2}}));
  EXPECT_FLOAT_EQ(footprint.size_x, 1.0f) << "the size stays that of the earlier outline";

  XmlRpc::XmlRpcValue triple;
  triple.setSize(3);
  triple[0] = pointValue(0, 0);
  triple[1] = pointValue(1, 0);
  XmlRpc::XmlRpcValue three;
  // An element with three numbers is no pair, even though each number is valid.
  three.setSize(3);
  three[0] = 1;
  three[1] = 1;
  three[2] = 1;
  triple[2] = three;
  EXPECT_FALSE(footprint.setFromXmlRpc(triple));
  EXPECT_EQ(footprint.points.size(), 2u);

  XmlRpc::XmlRpcValue shortList;
  shortList.setSize(2);
  shortList[0] = pointValue(0, 0);
  shortList[1] = pointValue(1, 0);
  EXPECT_FALSE(footprint.setFromXmlRpc(shortList));
  // This value is the integer 3, not a list of three.
  EXPECT_FALSE(footprint.setFromXmlRpc(XmlRpc::XmlRpcValue(3)));
  EXPECT_EQ(footprint.points.size(), 2u) << "refused before clearing";
}

}  // namespace
