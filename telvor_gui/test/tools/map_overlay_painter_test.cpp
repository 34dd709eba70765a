/*
 * Checks how zone polygons and wall lines from a GeoJSON feature collection are painted into the
 * cells of a grey map. Each case builds a map filled with 128 and a MapInfo, runs
 * drawMapInfoOverlays, with drawPassableZones before it where both are wanted, and compares the
 * bytes, which the painters change in place. In the results 0 marks cells covered by an obstacle
 * and 255 cells covered by a passable zone, so a cell still at 128 was left alone.
 */
#include "tools/map_overlay_painter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <quor_msgs/map_msg.h>

#include "map_info/map_info.h"

namespace quor {
namespace {

// A size × size map of `resolution` metres per cell at the origin (0, 0),
// every cell grey 128.
quor_msgs::MapMsg greyMap(int size, float resolution) {
  // The orientation is the identity quaternion, so the grid axes follow the world axes and cell x
  // covers x * resolution up to (x + 1) * resolution.
  quor_msgs::MapMsg map;
  map.metadata.resolution = resolution;
  map.metadata.width = size;
  map.metadata.height = size;
  map.metadata.origin.orientation.w = 1.0;
  map.data.assign(size_t(size) * size_t(size), 128);
  return map;
}

sp<MapInfo> overlays(const std::string& features) {
  // The features go between the brackets as they are, so a caller with several must supply the
  // commas between them.
  sp<MapInfo> info = MapInfo::makeWithStringSlice(StringSlice(
      R"({"overlays": {"type": "FeatureCollection", "features": [)" + features + "]}}"));
  EXPECT_TRUE(info);
  return info;
}

std::string zone(int regionType, const std::string& ring) {
  // regionType is written as a JSON string, not a number. The ring is a bare point list, and the
  // rings used here do not repeat their first point at the end.
  return R"({"id": "z", "properties": {"regionType": ")" + std::to_string(regionType) +
         R"("}, "geometry": {"type": "Polygon", "coordinates": [)" + ring + "]}}";
}

// The map as rows of characters, top row (highest y) first: '#' for 0,
// '.' for 128, 'o' for 255.
std::vector<std::string> rows(const quor_msgs::MapMsg& map) {
  std::vector<std::string> out;
  for (int y = map.metadata.height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < map.metadata.width; ++x) {
      // The data is stored row by row from y 0: in a map 6 cells wide, cell (2, 1) is at index 1 *
      // 6 + 2 = 8.
      const uint8_t v = map.data[size_t(y) * size_t(map.metadata.width) + size_t(x)];
      // Another value becomes '?', which no expected picture contains, so an odd grey fails the
      // comparison.
      row += v == 0 ? '#' : v == 128 ? '.' : v == 255 ? 'o' : '?';
    }
    out.push_back(row);
  }
  return out;
}

TEST(MapOverlayPainter, ZonesReachingPastTheGridAreClipped) {
  // The type 12 zone comes out as 255 and the type 1 zone as 0. A corner at 1e30 is far beyond the
  // range of an int, so it has to be clipped before it can become a cell index.
  quor_msgs::MapMsg map = greyMap(6, 1.0f);
  const sp<MapInfo> info =
      overlays(zone(12, "[[-100, -100], [2.5, -100], [2.5, 3], [-100, 3]]") + ", " +
               zone(1, "[[4.2, 4.2], [1e30, 4.2], [1e30, 1e30], [4.2, 1e30]]"));
  drawPassableZones(map, *info);
  drawMapInfoOverlays(map, *info);
  // Any cell touched by a shape takes its value: x 2.5 touches column 2.
  EXPECT_EQ(rows(map), (std::vector<std::string>{
                           "....##",
                           "....##",
                           "......",
                           "ooo...",
                           "ooo...",
                           "ooo...",
                       }));
}

TEST(MapOverlayPainter, OppositeOverlappingZonesLeaveTheOverlap) {
  quor_msgs::MapMsg map = greyMap(6, 1.0f);
  // Counter-clockwise over x 0..4, clockwise over x 2..6, rows 1..3.
  const sp<MapInfo> info = overlays(zone(1, "[[0, 1], [4, 1], [4, 3], [0, 3]]") + ", " +
                                    zone(1, "[[2, 1], [2, 3], [6, 3], [6, 1]]"));
  drawMapInfoOverlays(map, *info);
  // Columns 2 and 3 lie in both zones, whose windings of +1 and -1 add up to 0 there, so the cells
  // stay at 128. Filling the zones one after the other would paint columns 0 to 5 without a gap.
  EXPECT_EQ(rows(map), (std::vector<std::string>{
                           "......",
                           "......",
                           "......",
                           "##..##",
                           "##..##",
                           "......",
                       }));
}

TEST(MapOverlayPainter, VirtualWallIsATenCentimetreBand) {
  quor_msgs::MapMsg map = greyMap(20, 0.05f);
  // The lineType 2 line is the wall; the lineType 1 line at y 0.2 must leave no mark.
  const sp<MapInfo> info = overlays(
      R"({"id": "w", "properties": {"lineType": "2"}, "geometry": {"type": "LineString",
          "coordinates": [[0.2, 0.52], [0.8, 0.52]]}},
        {"id": "t", "properties": {"lineType": "1"}, "geometry": {"type": "LineString",
          "coordinates": [[0.2, 0.2], [0.8, 0.2]]}})");
  drawPassableZones(map, *info);
  drawMapInfoOverlays(map, *info);
  // y 0.47 .. 0.57 covers rows 9, 10 and 11; square caps reach x 0.15 .. 0.85.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      // In cells of 0.05 m, y 0.47 / 0.05 = 9.4 and 0.57 / 0.05 = 11.4 give rows 9 to 11. x 0.15 /
      // 0.05 = 3 and 0.85 / 0.05 = 17 give columns 3 to 16, as the band ends on the border of
      // column 17.
      const bool wall = y >= 9 && y <= 11 && x >= 3 && x <= 16;
      EXPECT_EQ(int(map.data[size_t(y) * 20 + size_t(x)]), wall ? 0 : 128);
    }
  }
}

TEST(MapOverlayPainter, MapsThatCannotBePaintedStayAsTheyAre) {
  // At 1 m per cell this square covers the whole 4 x 4 grid, so painting even one cell would show.
  const sp<MapInfo> info = overlays(zone(1, "[[0, 0], [5, 0], [5, 5], [0, 5]]"));
  // None of these can turn metres into cells. NaN compares false with everything, so a test for
  // resolution <= 0 alone would let it through.
  for (float resolution : {0.0f, -1.0f, NAN, INFINITY}) {
    SCOPED_TRACE(resolution);
    quor_msgs::MapMsg map = greyMap(4, resolution);
    drawMapInfoOverlays(map, *info);
    EXPECT_EQ(map.data, std::vector<uint8_t>(16, 128));
  }
  // The metadata still promises 4 * 4 = 16 cells, so painting cell (3, 3), index 15, would write
  // past the end of the data.
  quor_msgs::MapMsg shortMap = greyMap(4, 1.0f);
  shortMap.data.resize(15);
  drawMapInfoOverlays(shortMap, *info);
  EXPECT_EQ(shortMap.data, std::vector<uint8_t>(15, 128));

  // A point beyond float (JSON has no NaN) leaves its shape out.
  quor_msgs::MapMsg map = greyMap(4, 1.0f);
  // 1e39 is a valid double but exceeds the largest float, about 3.4e38; the 1e30 of the clipping
  // case still fits and is painted.
  drawMapInfoOverlays(map, *overlays(zone(1, "[[0, 0], [1e39, 0], [5, 5]]")));
  EXPECT_EQ(map.data, std::vector<uint8_t>(16, 128));
}

}  // namespace
}  // namespace quor
