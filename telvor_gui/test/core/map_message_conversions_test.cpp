/*
 * Checks the conversions that turn map, map image, costmap and occupancy grid messages into
 * costmaps or map messages, and the inflation of a finished costmap. Grey maps and images are
 * brought to cells of 0.05 m, and grey levels become free, lethal or unknown costs; costmap
 * messages keep their own resolution. The row order matters throughout: grids start with the row
 * at the origin, images with their top row. Unusable input gives an empty result or null,
 * depending on the function, and where there is something to report the reason goes into the error
 * text.
 */
#include "core/map_message_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include "costmap/costmap_2d.h"
#include "inflation/costmap_inflator_params.h"
#include "inflation/inflation_cost_functions.h"
#include "support/grey_png.h"
#include "support/map_grids.h"
#include "support/png_fixture.h"

namespace {

using telvor_test::greyPng;

using Rows = telvor_test::GridRows;
using telvor_test::costRows;

quor_msgs::MapMsgConstPtr mapMsg(const Rows& rows, float resolution, bool dynamic = false) {
  return telvor_test::greyMapMsg(rows, resolution, dynamic);
}

// Builds a valid image message whose PNG and metadata agree; the tests for bad input copy it and
// spoil one thing. The rows are given from the top as in a picture, the reverse of a map's order,
// and there must be at least one, since the width is read from the first.
quor_msgs::MapImageMsgV2ConstPtr mapImage(const Rows& topFirst, float resolution,
                                          bool dynamic = false) {
  auto image = boost::make_shared<quor_msgs::MapImageMsgV2>();
  image->header.seq = 7;
  image->header.frame_id = "map";
  image->is_dynamic = dynamic;
  image->metadata.map_load_time = ros::Time(11, 12);
  image->metadata.resolution = resolution;
  image->metadata.width = uint32_t(topFirst[0].size());
  image->metadata.height = uint32_t(topFirst.size());
  image->metadata.origin.position.x = -3.5;
  image->metadata.origin.position.y = 4.0;
  image->metadata.origin.orientation.w = 1.0;
  image->encoding = 5;  // not consulted
  image->data = greyPng(topFirst);
  return image;
}

TEST(CostmapFromMapMsg, ClassifiesGreyLevelsAtEveryThreshold) {
  // The values on both sides of each limit: 89/90 ends lethal, 128/129 begins free for a dynamic
  // map and 179/180 for a static one.
  const std::vector<uint8_t> greys = {0, 89, 90, 128, 129, 179, 180, 255};
  struct Case {
    const char* why;
    bool dynamic;
    std::vector<uint8_t> costs;
  };
  const Case cases[] = {
      {"static map: free from 180", false, {254, 254, 255, 255, 255, 255, 0, 0}},
      {"dynamic map: free from 129", true, {254, 254, 255, 255, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // At 0.05 m the cells are taken over one to one, so the costs line up with the grey levels.
    const auto costmap = costmapFromMapMsg(mapMsg({greys}, 0.05f, c.dynamic));
    ASSERT_TRUE(costmap);
    EXPECT_EQ(costRows(*costmap), Rows{c.costs});
    EXPECT_FALSE(costmap->hasAuxLayer());
    EXPECT_EQ(costmap->resolution(), 0.05f);
    EXPECT_EQ(costmap->originX(), 1.25f);
    // The message holds the origin in double and the costmap in float, so the expected value is
    // narrowed in the same way.
    EXPECT_EQ(costmap->originY(), float(-2.1));
    EXPECT_EQ(costmap->defaultCost(), 255);
    // The lookup table is checked for every possible byte, which also covers the values between
    // the limits.
    for (int grey = 0; grey < 256; ++grey) {
      const int expected = grey <= 89 ? 254 : grey >= (c.dynamic ? 129 : 180) ? 0 : 255;
      ASSERT_EQ(greyLevelCostTable(c.dynamic)[size_t(grey)], expected) << "grey " << grey;
    }
  }
}

TEST(CostmapFromMapMsg, UnusableMapsGiveAnEmptyCostmap) {
  // The helper returns a pointer to a const message, so a copy is made that can be changed.
  // Dropping one of its four values leaves three for 2 x 2 cells.
  auto shortMap = boost::make_shared<quor_msgs::MapMsg>(*mapMsg({{0, 0}, {0, 0}}, 0.05f));
  shortMap->data.pop_back();
  auto negative = boost::make_shared<quor_msgs::MapMsg>(*mapMsg({{0, 0}}, 0.05f));
  // A negative size counts as an empty map and is not reported, like a null message.
  negative->metadata.height = -1;
  struct Case {
    const char* why;
    quor_msgs::MapMsgConstPtr map;
    std::string error;
  };
  // In the last case 200 cells of 5 m span 1000 m, which takes 20000 cells of 0.05 m a side. That
  // makes 400 million cells, above the limit of 2^28 = 268435456, and it must be found out before
  // memory is taken for them.
  const Case cases[] = {
      {"no map", nullptr, ""},
      {"resolution 0", mapMsg({{0}}, 0.0f),
       "Map resolution 0 is not a positive number; it is not converted."},
      {"negative resolution", mapMsg({{0}}, -0.05f),
       "Map resolution -0.05 is not a positive number; it is not converted."},
      {"resolution not a number", mapMsg({{0}}, std::numeric_limits<float>::quiet_NaN()),
       "Map resolution nan is not a positive number; it is not converted."},
      {"short data", shortMap,
       "Map of 2 x 2 cells holds only 3 cell values; it is taken as empty."},
      {"negative height", negative, ""},
      {"map of 5 m cells that needs 20000 x 20000 cells",
       mapMsg(Rows(200, std::vector<uint8_t>(200)), 5.0f),
       "Map of 200 x 200 cells of 5 m would need 20000 x 20000 cells of 0.05 m, more than "
       "268435456; it is not converted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    const auto costmap = costmapFromMapMsg(c.map, &error);
    // The result is an empty costmap and never null, so the caller need not check the pointer.
    ASSERT_TRUE(costmap);
    EXPECT_EQ(costmap->cellCount(), 0);
    EXPECT_EQ(costmap->resolution(), 0.0f);
    EXPECT_EQ(error, c.error);
  }
}

// A target cell takes the value of the source cell under its centre; values are not averaged. With
// 0.07 m cells the three source cells span 0.21 m, which gives four target cells. Their centres
// divided by 0.07 are about 0.36, 1.07, 1.79 and 2.5, so they read the source cells 0, 1, 1 and 2.
TEST(CostmapFromMapMsg, ResamplesOtherResolutionsToFiveCentimetreCells) {
  struct Case {
    const char* why;
    Rows greys;
    float resolution;
    // In the 0.025 m case the centres at 0.025 m and 0.075 m fall on the border between two source
    // cells and belong to the upper one, hence columns and rows 1 and 3. In the 1e-30 m case the
    // map still gets one cell, and the huge source index is held to the last cell.
    Rows costs;
  };
  // 0 is lethal (254), 255 free (0), 100 unknown (255).
  const Case cases[] = {
      {"0.1 m: every cell a 2 x 2 block",
       {{0, 255}, {100, 0}},
       0.1f,
       {{254, 254, 0, 0}, {254, 254, 0, 0}, {255, 255, 254, 254}, {255, 255, 254, 254}}},
      {"0.15 m: 3 x 3 blocks", {{0, 255}}, 0.15f, Rows(3, {254, 254, 254, 0, 0, 0})},
      {"0.025 m: the second cell of every pair",
       {{0, 255, 0, 0}, {100, 100, 100, 100}, {255, 0, 0, 255}, {0, 0, 0, 0}},
       0.025f,
       {{255, 255}, {254, 254}}},
      {"0.07 m: the cell under each centre (0.025, 0.075, 0.125, 0.175 m)",
       {{0, 255, 100}},
       0.07f,
       {{254, 0, 0, 255}}},
      {"1e-30 m: the whole map lies under the first centre, which reads its last cell",
       {{0, 100, 255}},
       1e-30f,
       {{0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto costmap = costmapFromMapMsg(mapMsg(c.greys, c.resolution));
    ASSERT_TRUE(costmap);
    EXPECT_EQ(costmap->resolution(), 0.05f);
    EXPECT_EQ(costmap->originX(), 1.25f);
    EXPECT_EQ(costRows(*costmap), c.costs);
  }
}

TEST(MapMsgFromMapImage, TurnsEveryPixelIntoABlockOfFiveCentimetreCells) {
  // Top-left pixel 10, top-right 20, bottom-left 30, bottom-right 40.
  const auto map = mapMsgFromMapImage(mapImage({{10, 20}, {30, 40}}, 0.1f, true));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->header.seq, 7u);
  EXPECT_EQ(map->header.frame_id, "map");
  EXPECT_EQ(map->metadata.map_load_time, ros::Time(11, 12));
  // The metadata describes the result and not the image: each 0.1 m pixel becomes 2 x 2 cells, so
  // 2 x 2 pixels give 4 x 4 cells. The origin stays, as the covered area does not change.
  EXPECT_EQ(map->metadata.resolution, 0.05f);
  EXPECT_EQ(map->metadata.width, 4);
  EXPECT_EQ(map->metadata.height, 4);
  EXPECT_TRUE(map->metadata.is_dynamic);
  EXPECT_EQ(map->metadata.origin.position.x, -3.5);
  EXPECT_EQ(map->metadata.origin.position.y, 4.0);
  EXPECT_EQ(map->metadata.origin.orientation.w, 1.0);
  EXPECT_EQ(map->occupied_threshold, 89.0f);
  // The thresholds follow the dynamic flag and match the grey limits of the cost table: free from
  // 129 here, from 180 for a static map.
  EXPECT_EQ(map->free_threshold, 129.0f);
  // Row 0 at the origin: the image's bottom row first.
  const std::vector<uint8_t> expected = {30, 30, 40, 40, 30, 30, 40, 40,
                                         10, 10, 20, 20, 10, 10, 20, 20};
  EXPECT_EQ(map->data, expected);
}

TEST(MapMsgFromMapImage, CopiesAFiveCentimetreImageUpsideDown) {
  const auto map = mapMsgFromMapImage(mapImage({{1, 2, 3}, {4, 5, 6}}, 0.05f));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->metadata.width, 3);
  EXPECT_EQ(map->metadata.height, 2);
  EXPECT_FALSE(map->metadata.is_dynamic);
  EXPECT_EQ(map->free_threshold, 180.0f);
  // Nothing is resampled at this resolution; only the order of the rows is turned round.
  EXPECT_EQ(map->data, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
}

TEST(MapMsgFromMapImage, ResamplesAFinerImageInsteadOfDroppingIt) {
  // 0.02 m: 5 pixels span 0.1 m, two cells of 0.05 m, which take pixels 1
  // and 3 (the pixels under their centres at 0.025 m and 0.075 m).
  const Rows topFirst = {{0, 1, 2, 3, 4},
                         {10, 11, 12, 13, 14},
                         {20, 21, 22, 23, 24},
                         {30, 31, 32, 33, 34},
                         {40, 41, 42, 43, 44}};
  const auto map = mapMsgFromMapImage(mapImage(topFirst, 0.02f));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->metadata.width, 2);
  EXPECT_EQ(map->metadata.height, 2);
  // Map row 0 is source map row 1 = image row 3; map row 1 is image row 1.
  EXPECT_EQ(map->data, (std::vector<uint8_t>{31, 33, 11, 13}));
}

TEST(MapMsgFromMapImage, RefusesUnusableImages) {
  auto wrongSize = boost::make_shared<quor_msgs::MapImageMsgV2>(*mapImage({{1, 2}}, 0.05f));
  // The PNG is still 2 pixels wide, so the metadata no longer agrees with it.
  wrongSize->metadata.width = 3;
  auto notPng = boost::make_shared<quor_msgs::MapImageMsgV2>(*mapImage({{1, 2}}, 0.05f));
  // Ten bytes hold the 8-byte PNG signature and only half of the first chunk's length field.
  notPng->data.resize(10);
  auto huge = boost::make_shared<quor_msgs::MapImageMsgV2>(*mapImage({{1, 2}}, 0.05f));
  // The data is still the small PNG, so the expected message about the size shows that the limit
  // is checked before the picture's own size is compared.
  huge->metadata.width = 20000;
  huge->metadata.height = 20000;
  auto lyingChunk = boost::make_shared<quor_msgs::MapImageMsgV2>(*mapImage({{1, 2}}, 0.05f));
  // A proper text chunk of 100 bytes is put in first, and then its length field is made to claim
  // 0x7FFFF0 bytes, about 8 million. The decoder has to compare the claim with the bytes that are
  // left and refuse the image.
  lyingChunk->data = kivo_test::withClaimedLength(
      kivo_test::withChunkBeforeEnd(lyingChunk->data, "tEXt", std::vector<uint8_t>(100, 'x')),
      "tEXt", 0x7FFFF0);
  struct Case {
    const char* why;
    quor_msgs::MapImageMsgV2ConstPtr image;
    std::string error;
  };
  const Case cases[] = {
      {"no image", nullptr, ""},
      {"resolution 0", mapImage({{1}}, 0.0f),
       "Map image resolution 0 is not a positive number; it is not converted."},
      {"PNG of another size", wrongSize,
       "Map image is no grey PNG of 3 x 1 pixels; it is not converted."},
      {"truncated PNG", notPng, "Map image is no grey PNG of 2 x 1 pixels; it is not converted."},
      {"a chunk claiming more than the PNG holds", lyingChunk,
       "Map image is no grey PNG of 2 x 1 pixels; it is not converted."},
      {"more than 2^28 cells", huge,
       "Map image of 20000 x 20000 pixels is larger than 268435456 cells; it is not converted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    // Here a refusal gives null, unlike the conversions to a costmap, which return an empty one.
    EXPECT_FALSE(mapMsgFromMapImage(c.image, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CostmapFromCostmapMsg, SplitsEachValueIntoCostAndAuxBits) {
  auto msg = boost::make_shared<quor_msgs::CostmapMsg>();
  msg->metadata.resolution = 0.02f;
  msg->metadata.width = 2;
  msg->metadata.height = 2;
  msg->metadata.origin.position.x = -1.5;
  msg->metadata.origin.position.y = 0.3;
  // The low byte is the cost and the high byte the aux value: 0x01fe gives cost 0xfe and aux 0x01.
  // Cells run along x first, so the third value, 0x80fd, belongs to cell (0, 1).
  msg->data = {0x0000, 0x01fe, 0x80fd, 0xff12, 0x7777};  // the last is extra
  const auto costmap = costmapFromCostmapMsg(msg);
  ASSERT_TRUE(costmap);
  ASSERT_TRUE(costmap->hasAuxLayer());
  // Costmap messages are not resampled: 0.02 m stays 0.02 m.
  EXPECT_EQ(costmap->resolution(), 0.02f);
  EXPECT_EQ(costmap->originX(), -1.5f);
  EXPECT_EQ(costmap->originY(), 0.3f);
  EXPECT_EQ(costRows(*costmap), (Rows{{0x00, 0xfe}, {0xfd, 0x12}}));
  EXPECT_EQ(costmap->getAuxValue(0, 0), 0x00);
  EXPECT_EQ(costmap->getAuxValue(1, 0), 0x01);
  EXPECT_EQ(costmap->getAuxValue(0, 1), 0x80);
  EXPECT_EQ(costmap->getAuxValue(1, 1), 0xff);

  // No message gives null, whereas a message with unusable content gives an empty costmap and a
  // reason.
  EXPECT_FALSE(costmapFromCostmapMsg(nullptr));
  msg->data.resize(3);
  std::string error;
  const auto shortCostmap = costmapFromCostmapMsg(msg, &error);
  ASSERT_TRUE(shortCostmap);
  EXPECT_EQ(shortCostmap->cellCount(), 0);
  EXPECT_EQ(error, "Costmap of 2 x 2 cells holds only 3 cell values; it is taken as empty.");
  // With four values again the data is complete, so the resolution is the only thing left to
  // refuse. The new reason must replace the one still in the string.
  msg->data.resize(4);
  msg->metadata.resolution = 0.0f;
  const auto noResolution = costmapFromCostmapMsg(msg, &error);
  ASSERT_TRUE(noResolution);
  EXPECT_EQ(noResolution->cellCount(), 0);
  EXPECT_EQ(error, "Costmap resolution 0 is not a positive number; it is not converted.");
}

TEST(CostmapFromOccupancyGrid, CopiesOccupancyBytesAsCosts) {
  auto grid = boost::make_shared<nav_msgs::OccupancyGrid>();
  grid->info.resolution = 0.05f;
  grid->info.width = 3;
  grid->info.height = 1;
  grid->info.origin.position.x = 2.0;
  // The signed bytes are taken over bit by bit: -1 becomes 255, the unknown cost. The 100 stays
  // 100 and is not scaled to the lethal 254.
  grid->data = {-1, 0, 100};
  const auto costmap = costmapFromOccupancyGrid(grid);
  ASSERT_TRUE(costmap);
  // No aux layer: it would only hold zeros, a byte a cell.
  EXPECT_FALSE(costmap->hasAuxLayer());
  EXPECT_EQ(costRows(*costmap), (Rows{{255, 0, 100}}));
  // Reading the aux value without an aux layer is allowed and gives 0.
  EXPECT_EQ(costmap->getAuxValue(0, 0), 0);
  EXPECT_EQ(costmap->originX(), 2.0f);

  EXPECT_FALSE(costmapFromOccupancyGrid(nullptr));
  // Two rows of three need six values, and the grid still holds three.
  grid->info.height = 2;
  std::string error;
  const auto shortCostmap = costmapFromOccupancyGrid(grid, &error);
  ASSERT_TRUE(shortCostmap);
  EXPECT_EQ(shortCostmap->cellCount(), 0);
  EXPECT_EQ(error, "Occupancy grid of 3 x 2 cells holds only 3 cell values; it is taken as empty.");
}

TEST(InflateCostmapInPlace, UsesTheCostmapsOwnResolution) {
  // One row with a single lethal cell at x = 0, so cell x lies x * 0.05 m away from it.
  quor::Costmap2D costmap(9, 1, 0.05f, 0.0f, 0.0f, 0);
  costmap.setCost(0, 0, 254);
  quor::CostmapInflatorParams params;
  params.resolution = 7.0f;  // replaced by the costmap's 0.05 m
  // In cells the radii are 6 for the inflation and 2 for the inscribed part. Cells 1 and 2
  // therefore get 253, cells 3 to 6 the falling costs and cells 7 and 8 keep 0.
  params.inflationRadius = 0.3f;
  params.inscribedRadius = 0.1f;
  params.costScalingFactor = 10.0f;
  inflateCostmapInPlace(&costmap, params);
  // 253 within 0.1 m, then 252 exp(-10 (d - 0.1)) up to 0.3 m, 0 beyond.
  std::vector<uint8_t> costs;
  for (int x = 0; x < 9; ++x) {
    costs.push_back(costmap.getCost(x, 0));
  }
  // The rule takes distances in cells and needs the true cell size to turn them into metres, so
  // the 7 m given above must be replaced before it is used. Cell 3 is then 0.15 m away, and 252
  // exp(-0.5) is about 153.
  params.resolution = 0.05f;
  const auto rule = [&params](float cells) { return quor::builtInInflationCost(cells, params); };
  EXPECT_EQ(costs, (std::vector<uint8_t>{254, 253, 253, rule(3), rule(4), rule(5), rule(6), 0, 0}));
  // Makes sure that the cost at the edge of the radius, about 252 exp(-2) = 34, can be told from
  // the zeros beyond; otherwise the comparison could not show where inflation ends.
  EXPECT_GT(rule(6), 0);
}

}  // namespace
