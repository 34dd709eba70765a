/*
 * Tests two map conversions: a map image holding a PNG into an occupancy grid, and an occupancy
 * grid into a map message of grey levels. Helpers build PNG bytes and messages in memory, and some
 * PNGs are altered so that a claimed size no longer fits their contents. An image that does not
 * decode must give zeros, while a refused size must give no cells at all. Several tests also
 * measure memory, since a claimed size must not turn into an allocation.
 */
#include "messages/map_grid_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_msg.h>

#include "support/grey_png.h"
#include "support/largest_allocation.h"
#include "support/png_fixture.h"
#include "support/process_memory.h"

namespace telvor_gui {
namespace {

using telvor_test::greyPng;

// The checksum PNG puts behind each chunk, worked out bit by bit. 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const uint8_t* bytes, size_t length) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) {
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

void putBigEndian(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// The PNG with another size in its header (and a matching header checksum):
// a file that lies about its size.
std::vector<uint8_t> withClaimedSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  // In a PNG, 8 bytes of signature, 4 of length and 4 of chunk type put the width at 16 and the
  // height at 20. The checksum at 29 covers type and header data, 4 + 13 = 17 bytes from 12, so it
  // must be computed after both sizes are written.
  putBigEndian(&png[16], width);
  putBigEndian(&png[20], height);
  putBigEndian(&png[29], crc32(&png[12], 17));
  return png;
}

// The size goes into the metadata only and is not compared with the PNG here, so a test can make
// the two disagree.
quor_msgs::MapImageMsgV2 mapImage(uint32_t width, uint32_t height, std::vector<uint8_t> data,
                                  uint32_t encoding = 0) {
  quor_msgs::MapImageMsgV2 image;
  image.header.seq = 9;
  image.header.frame_id = "map";
  image.is_dynamic = true;
  image.metadata.map_load_time = ros::Time(3, 4);
  image.metadata.resolution = 0.05f;
  image.metadata.width = width;
  image.metadata.height = height;
  image.metadata.origin.position.x = -4.0;
  image.encoding = encoding;
  image.data = std::move(data);
  return image;
}

std::vector<int8_t> cells(const std::vector<int>& values) {
  return std::vector<int8_t>(values.begin(), values.end());
}

TEST(MapImageToOccupancyGrid, CopiesThePngUpsideDown) {
  // The values 128 and 255 do not fit a signed cell and come back as 128 - 256 = -128 and 255 -
  // 256 = -1.
  const auto png = greyPng({{0, 128, 255}, {40, 50, 60}});
  nav_msgs::OccupancyGrid grid;
  // Old cells of another count go in first, to show that the conversion replaces them.
  grid.data = cells({1, 2, 3});
  convertMapImageMsgV2ToOccupancyGrid(grid, mapImage(3, 2, png));
  EXPECT_EQ(grid.header.seq, 9u);
  EXPECT_EQ(grid.header.frame_id, "map");
  EXPECT_EQ(grid.info.map_load_time, ros::Time(3, 4));
  EXPECT_EQ(grid.info.resolution, 0.05f);
  EXPECT_EQ(grid.info.width, 3u);
  EXPECT_EQ(grid.info.height, 2u);
  EXPECT_EQ(grid.info.origin.position.x, -4.0);
  // Image row 0 is the grid's last row; grey values are stored as bytes.
  EXPECT_EQ(grid.data, cells({40, 50, 60, 0, -128, -1}));
}

// Anything but a PNG of exactly the announced size leaves a grid of zeros.
TEST(MapImageToOccupancyGrid, UndecodableImagesGiveZeros) {
  const auto png = greyPng({{1, 2, 3}, {4, 5, 6}});
  auto truncated = png;
  // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
  // chunk before it.
  truncated.resize(png.size() - 20);
  struct Case {
    const char* why;
    quor_msgs::MapImageMsgV2 image;
  };
  // The swapped case has 6 cells on both sides, so only comparing width and height one by one can
  // reject it. In the last case the header agrees with the metadata, but the image data is that of
  // a 2 x 1 picture.
  const Case cases[] = {
      {"encoding 1", mapImage(3, 2, png, 1)},
      {"PNG of another size",
       mapImage(3, 2, greyPng({{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}))},
      {"rows and columns swapped", mapImage(2, 3, png)},
      {"not a PNG", mapImage(3, 2, std::vector<uint8_t>(64, 0x42))},
      {"no bytes", mapImage(3, 2, {})},
      {"truncated PNG", mapImage(3, 2, truncated)},
      {"PNG header claiming 100000 x 100000", mapImage(3, 2, withClaimedSize(png, 100000, 100000))},
      {"PNG header claiming the grid's size",
       mapImage(3, 2, withClaimedSize(greyPng({{1, 2}}), 3, 2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    nav_msgs::OccupancyGrid grid;
    convertMapImageMsgV2ToOccupancyGrid(grid, c.image);
    EXPECT_EQ(grid.info.width, c.image.metadata.width);
    EXPECT_EQ(grid.data, std::vector<int8_t>(6, 0));
  }
}

// A map image claiming more cells than any map has is refused before a cell
// is allocated: the grid keeps its description and has no data.
TEST(MapImageToOccupancyGrid, RefusesHugeGridsWithoutAllocating) {
  const auto png = greyPng({{1, 2, 3}, {4, 5, 6}});
  struct Case {
    const char* why;
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> data;
  };
  // In 32 bits 4294967295 x 4294967295 would wrap to 1. The product 16385 x 16384 is 268451840 and
  // does fit, so that case is refused for its size and not for overflow.
  const Case cases[] = {
      {"metadata and PNG claim 100000 x 100000", 100000, 100000,
       withClaimedSize(png, 100000, 100000)},
      {"metadata claims 4294967295 x 4294967295", 4294967295u, 4294967295u, png},
      {"one cell past the limit", 16385, 16384, png},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Read before the conversion as the base line. Even the smallest case would need 268451840
    // one-byte cells, about four times the 64 MiB of growth allowed.
    const uint64_t before = telvor_test::peakResidentBytes();
    nav_msgs::OccupancyGrid grid;
    convertMapImageMsgV2ToOccupancyGrid(grid, mapImage(c.width, c.height, c.data));
    EXPECT_LT(telvor_test::peakResidentBytes() - before, 64u << 20);
    EXPECT_EQ(grid.info.width, c.width);
    EXPECT_EQ(grid.info.height, c.height);
    // Empty, unlike an image that fails to decode: filling in zeros would take the very memory the
    // refusal saves.
    EXPECT_TRUE(grid.data.empty());
  }
}

// A map image of a few bytes whose text chunk claims about 1.9 GiB is
// refused without the reader taking that memory.
TEST(MapImageToOccupancyGrid, ChunkClaimingGigabytesIsRefusedWithoutAllocating) {
  const auto png = greyPng({{7}});
  std::vector<uint8_t> liar(png.begin(), png.begin() + 33);  // signature and header
  // The length 0x79999999 is 2040109465 bytes, but only 4 bytes of chunk data follow.
  liar.insert(liar.end(), {0x79, 0x99, 0x99, 0x99, 't', 'E', 'X', 't', 'a', 'b', 0, 'c'});
  const uint64_t before = telvor_test::peakResidentBytes();
  nav_msgs::OccupancyGrid grid;
  convertMapImageMsgV2ToOccupancyGrid(grid, mapImage(1, 1, liar));
  EXPECT_LT(telvor_test::peakResidentBytes() - before, 64u << 20);
  EXPECT_EQ(grid.data, std::vector<int8_t>(1, 0));
}

// A map image with a chunk whose length claims more than the bytes hold
// gives zeros, and the reader takes nothing near the claim: not the 2 GiB
// it refused at once, nor the 8 MiB just under its chunk bound.
TEST(MapImageToOccupancyGrid, AChunkClaimingMoreThanItHoldsGivesZerosWithoutItsMemory) {
  const auto png = greyPng({{7}});
  const std::vector<uint8_t> held(100, 'x');
  for (bool afterImageData : {false, true}) {
    for (uint32_t claim : {0x7FFFFFF0u, 0x7FFFF0u}) {
      SCOPED_TRACE(testing::Message() << (afterImageData ? "after" : "before")
                                      << " the image data, claiming " << claim);
      const auto liar = kivo_test::withClaimedLength(
          afterImageData ? kivo_test::withChunkBeforeEnd(png, "tEXt", held)
                         : kivo_test::withChunkAfterHeader(png, "tEXt", held),
          "tEXt", claim);
      nav_msgs::OccupancyGrid grid;
      // The largest single request is measured because memory that is allocated but not touched
      // need not count as resident, and 8 MiB would also pass the 64 MiB bound used above.
      const size_t largest = kivo_test::largestAllocationDuring(
          [&] { convertMapImageMsgV2ToOccupancyGrid(grid, mapImage(1, 1, liar)); });
      EXPECT_EQ(grid.data, std::vector<int8_t>(1, 0));
      EXPECT_LT(largest, size_t(1) << 20) << "bytes in one block";
    }
  }
}

TEST(OccupancyGridToMapMsg, TurnsOccupancyIntoGreyLevels) {
  nav_msgs::OccupancyGrid grid;
  grid.header.seq = 5;
  grid.header.stamp = ros::Time(6, 7);
  grid.header.frame_id = "map";
  grid.info.map_load_time = ros::Time(8, 9);
  grid.info.resolution = 0.1f;
  grid.info.width = 2;
  grid.info.height = 2;
  grid.info.origin.position.y = 3.0;
  grid.info.origin.orientation.w = 1.0;
  grid.data = cells({-1, 0, 100, 50});
  quor_msgs::MapMsg map;
  // Set beforehand so that the check below proves the conversion clears it.
  map.metadata.is_dynamic = true;
  convertOccupancyGridToMapMsg(map, grid);
  EXPECT_EQ(map.header.seq, 5u);
  EXPECT_EQ(map.header.stamp, ros::Time(6, 7));
  EXPECT_EQ(map.header.frame_id, "map");
  EXPECT_EQ(map.metadata.map_load_time, ros::Time(8, 9));
  EXPECT_EQ(map.metadata.resolution, 0.1f);
  EXPECT_EQ(map.metadata.width, 2);
  EXPECT_EQ(map.metadata.height, 2);
  EXPECT_FALSE(map.metadata.is_dynamic);
  EXPECT_EQ(map.metadata.origin.position.y, 3.0);
  EXPECT_EQ(map.metadata.origin.orientation.w, 1.0);
  EXPECT_EQ(map.occupied_threshold, 89.0f);
  EXPECT_EQ(map.free_threshold, 180.0f);
  // Unknown grey, free white, occupied black, half way in between.
  EXPECT_EQ(map.data, (std::vector<uint8_t>{128, 254, 0, 127}));
}

TEST(OccupancyGridToMapMsg, GreyLevelOfEveryKindOfValue) {
  // Inside 0 to 100 the results match 254 x (100 - value) / 100 rounded to nearest: 2 gives 248.92
  // and so 249, 99 gives 2.54 and so 3. The values outside that range give the grey of unknown,
  // 128.
  const std::pair<int, int> cases[] = {{-128, 128}, {-2, 128},  {-1, 128}, {0, 254},
                                       {1, 251},    {2, 249},   {50, 127}, {99, 3},
                                       {100, 0},    {101, 128}, {127, 128}};
  for (const auto& [occupancy, grey] : cases) {
    SCOPED_TRACE(occupancy);
    EXPECT_EQ(occupancyToGreyLevel(int8_t(occupancy)), grey);
  }
}

TEST(OccupancyGridToMapMsg, ShortOrOversizedGridsGiveNoCells) {
  struct Case {
    const char* why;
    uint32_t width;
    uint32_t height;
    size_t cells;
  };
  // The product 65536 x 65537 is 4295032832, which 32 bits would cut to 65536. The width
  // 2147483648 is one more than an int32 can hold.
  const Case cases[] = {
      {"one cell short", 3, 2, 5},
      {"no data", 3, 2, 0},
      {"product beyond 32 bits", 65536, 65537, 16},
      {"width beyond int32", 2147483648u, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    nav_msgs::OccupancyGrid grid;
    grid.info.width = c.width;
    grid.info.height = c.height;
    grid.data.assign(c.cells, 0);
    quor_msgs::MapMsg map;
    // Stale cells must go even when the grid is refused.
    map.data = {1, 2, 3};
    convertOccupancyGridToMapMsg(map, grid);
    EXPECT_TRUE(map.data.empty());
    EXPECT_EQ(map.occupied_threshold, 89.0f);
  }
}

TEST(CheckedGridCellCount, WalksOnlyWhatTheDataHolds) {
  struct Case {
    int64_t width;
    int64_t height;
    size_t length;
    int64_t cells;
  };
  // Surplus cells are ignored (7 held, 6 walked), but a short array gives 0 and not a partial
  // count. The product of -2 and -3 is 6, which would fit in 100, so each sign matters on its own.
  // Cut to 32 bits, both 65536 x 65536 and 4294967296 would become 0.
  const Case cases[] = {{3, 2, 6, 6},         {3, 2, 7, 6},          {3, 2, 5, 0},
                        {0, 5, 0, 0},         {-1, 2, 100, 0},       {2, -1, 100, 0},
                        {-2, -3, 100, 0},     {65536, 65536, 16, 0}, {4294967296, 1, 16, 0},
                        {INT32_MAX, 1, 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.length);
    EXPECT_EQ(checkedGridCellCount(c.width, c.height, c.length), c.cells);
  }
}

}  // namespace
}  // namespace telvor_gui
