/*
 * Checks how map overlays are sorted into virtual walls and no-passing zones. Overlays parsed from
 * a small document go through one update, and a second update without overlays must clear the
 * result.
 */
#include "map_center/map_feature_set.h"

#include <gtest/gtest.h>

#include "map_info/map_enums.h"
#include "support/map_documents.h"

namespace quor {
namespace {

using quor_test::lineFeature;
using quor_test::polygonFeature;

TEST(MapFeatureSet, GathersVirtualWallsAndNoPassingZonesWithTheirBounds) {
  sp<MapInfo> info = quor_test::mapInfoWith({
      lineFeature(int(MapPolylineType::virtualWall), "[[0,0],[1,0]]"),
      lineFeature(int(MapPolylineType::guideLine), "[[5,5],[6,6]]"),
      polygonFeature(int(MapPolygonType::noPassingZone), "[[2,3],[4,3],[3,5],[2,3]]"),
      polygonFeature(int(MapPolygonType::slowMovingZone), "[[7,7],[8,7],[8,8],[7,7]]"),
      lineFeature(int(MapPolylineType::virtualWall), "[[-2,1],[-2,4],[-1,4]]"),
  });
  ASSERT_TRUE(info);
  sp<MapFeatureSet> set = MapFeatureSet::make();
  ASSERT_TRUE(set->update(info.get()));

  ASSERT_EQ(set->virtualWalls.size(), 2u);
  // The wall from (0,0) to (1,0) is grown by 0.05 on each side, which gives even a flat line a box
  // with some height.
  EXPECT_EQ(set->virtualWalls[0].bounds, (kivo::Box2{-0.05f, -0.05f, 1.05f, 0.05f}));
  EXPECT_EQ(set->virtualWalls[1].bounds, (kivo::Box2{-2.05f, 0.95f, -0.95f, 4.05f}));
  ASSERT_EQ(set->noPassingZones.size(), 1u);
  // Zone bounds are the plain extent of the ring, with no such margin.
  EXPECT_EQ(set->noPassingZones[0].bounds, (kivo::Box2{2, 3, 4, 5}));

  // Shapes are shared with the overlays, not copied.
  EXPECT_EQ(set->virtualWalls[0].shape, info->polylines[0].polyline);
  EXPECT_EQ(set->noPassingZones[0].shape, info->polygons[0].area);

  // A second update replaces both lists; no overlays empties them.
  ASSERT_TRUE(set->update(nullptr));
  EXPECT_TRUE(set->virtualWalls.empty());
  EXPECT_TRUE(set->noPassingZones.empty());
  // Only the overlay's own reference remains, so clearing the lists released the shared shape.
  EXPECT_EQ(info->polylines[0].polyline->strongCount(), 1);
}

}  // namespace
}  // namespace quor
