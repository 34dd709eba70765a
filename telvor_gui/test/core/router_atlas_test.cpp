#include "core/router_atlas.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include "core/map_message_conversions.h"
#include "costmap/costmap_2d.h"
#include "image/png_codec.h"
#include "map_info/map_info.h"
#include "polyline/kivo_polyline.h"
#include "progress/work_progress.h"
#include "support/grey_png.h"
#include "support/map_grids.h"

namespace {

using Product = RouterAtlas::Product;
using telvor_test::costRows;
using telvor_test::GridRows;

constexpr uint8_t kWhite = 255;

// A white 20 x 20 map of 0.05 m cells at the origin (0, 0), with one black
// cell at (5, 5).
boost::shared_ptr<quor_msgs::MapMsg> roomMap() {
  auto map = telvor_test::greyMapMsg(GridRows(20, std::vector<uint8_t>(20, kWhite)), 0.05f);
  map->metadata.origin.position.x = 0.0;
  map->metadata.origin.position.y = 0.0;
  map->data[5 * 20 + 5] = 0;
  return map;
}

// Map info whose overlays hold one no-passing zone over cells 10 to 13 of
// columns and rows (0.5 m to 0.7 m, inside the cells' borders).
quor_msgs::MapInfoConstPtr noPassingZone() {
  auto info = boost::make_shared<quor_msgs::MapInfo>();
  info->overlays =
      R"({"name": "room", "overlays": {"type": "FeatureCollection", "features": [)"
      R"({"id": "z", "properties": {"regionType": "1"}, "geometry": {"type": "Polygon", )"
      R"("coordinates": [[[0.51, 0.51], [0.51, 0.69], [0.69, 0.69], [0.69, 0.51]]]}}]}})";
  return info;
}

// The no-passing zone's overlays followed by spaces up to `bytes` bytes: a
// text of that length that parses as cheaply as the short one.
quor_msgs::MapInfoConstPtr paddedNoPassingZone(uint64_t bytes) {
  auto info = boost::make_shared<quor_msgs::MapInfo>(*noPassingZone());
  info->overlays.resize(bytes, ' ');
  return info;
}

quor_msgs::MapImageMsgV2ConstPtr mapImage() {
  auto image = boost::make_shared<quor_msgs::MapImageMsgV2>();
  image->metadata.resolution = 0.1f;
  image->metadata.width = 2;
  image->metadata.height = 2;
  image->data = telvor_test::greyPng({{0, 255}, {255, 255}});
  return image;
}

// Obstacles of `size` x `size` cells at `origin`, one lethal cell at (1, 1).
quor_msgs::CostmapMsgConstPtr obstacles(int size, float resolution, double origin) {
  auto costmap = boost::make_shared<quor_msgs::CostmapMsg>();
  costmap->metadata.resolution = resolution;
  costmap->metadata.width = size;
  costmap->metadata.height = size;
  costmap->metadata.origin.position.x = origin;
  costmap->metadata.origin.position.y = origin;
  costmap->data.assign(size_t(size * size), 0);
  costmap->data[size_t(size + 1)] = 254;
  return costmap;
}

RouterAtlas::OccupancyGridConstPtr obstacleGrid() {
  auto grid = boost::make_shared<nav_msgs::OccupancyGrid>();
  grid->info.resolution = 0.05f;
  grid->info.width = 2;
  grid->info.height = 2;
  grid->data = {0, 100, -1, 0};
  return grid;
}

// Reads every product, so that each dirty one is rebuilt.
void readAll(RouterAtlas& atlas) {
  atlas.rawStaticMap();
  atlas.staticMap();
  atlas.lowResObstacleCostmap();
  atlas.highResObstacleCostmap();
  atlas.staticCostmap();
  atlas.inflatedStaticCostmap();
  atlas.combinedCostmap();
  atlas.inflatedRawStaticCostmap();
  atlas.alignedObstacleCostmap();
  atlas.mapInfo();
}

const Product kProducts[] = {
    Product::rawStaticMap,           Product::staticMap,
    Product::lowResObstacleCostmap,  Product::highResObstacleCostmap,
    Product::staticCostmap,          Product::inflatedStaticCostmap,
    Product::combinedCostmap,        Product::inflatedRawStaticCostmap,
    Product::alignedObstacleCostmap, Product::mapInfo,
};

std::set<Product> rebuiltBy(RouterAtlas& atlas, const std::function<void(RouterAtlas&)>& action) {
  readAll(atlas);
  std::vector<int> before;
  for (Product product : kProducts) {
    before.push_back(atlas.buildCount(product));
  }
  action(atlas);
  readAll(atlas);
  std::set<Product> rebuilt;
  for (size_t i = 0; i < before.size(); ++i) {
    const int builds = atlas.buildCount(kProducts[i]) - before[i];
    if (builds > 0) {
      rebuilt.insert(kProducts[i]);
    }
  }
  return rebuilt;
}

TEST(RouterAtlas, StartsEmptyAndClearsToEmptyCostmaps) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  EXPECT_FALSE(atlas->rawStaticMap());
  EXPECT_FALSE(atlas->staticMap());
  EXPECT_FALSE(atlas->lowResObstacleCostmap());
  EXPECT_FALSE(atlas->highResObstacleCostmap());
  EXPECT_FALSE(atlas->staticCostmap());
  EXPECT_FALSE(atlas->inflatedStaticCostmap());
  EXPECT_FALSE(atlas->combinedCostmap());
  EXPECT_FALSE(atlas->inflatedRawStaticCostmap());
  EXPECT_FALSE(atlas->alignedObstacleCostmap());
  EXPECT_FALSE(atlas->mapInfo());
  EXPECT_EQ(atlas->params().inflationRadius, 0.6f);
  EXPECT_EQ(atlas->params().inscribedRadius, 0.248f);
  EXPECT_EQ(atlas->params().costScalingFactor, 7.0f);

  atlas->setStaticMap(roomMap());
  atlas->setLowResCostmap(obstacles(4, 0.05f, 0.0));
  readAll(*atlas);
  atlas->clear();
  for (const RouterAtlas::CostmapPtr& costmap :
       {atlas->staticCostmap(), atlas->inflatedStaticCostmap(), atlas->combinedCostmap(),
        atlas->inflatedRawStaticCostmap()}) {
    ASSERT_TRUE(costmap);
    EXPECT_EQ(costmap->cellCount(), 0);
    EXPECT_EQ(costmap->resolution(), 0.0f);
  }
  EXPECT_FALSE(atlas->rawStaticMap());
  EXPECT_FALSE(atlas->staticMap());
  EXPECT_FALSE(atlas->lowResObstacleCostmap());
  EXPECT_FALSE(atlas->highResObstacleCostmap());
  EXPECT_FALSE(atlas->alignedObstacleCostmap());
  EXPECT_FALSE(atlas->mapInfo());
}

TEST(RouterAtlas, RebuildsOnlyWhatASetterChanged) {
  const std::set<Product> staticChain = {Product::staticMap, Product::staticCostmap,
                                         Product::inflatedStaticCostmap, Product::combinedCostmap,
                                         Product::alignedObstacleCostmap};
  const std::set<Product> lowRes = {Product::lowResObstacleCostmap, Product::combinedCostmap,
                                    Product::alignedObstacleCostmap};
  const auto plus = [](std::set<Product> a, const std::set<Product>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* why;
    bool withStaticMap;
    bool withRawStaticMap;
    std::function<void(RouterAtlas&)> action;
    std::set<Product> rebuilt;
  };
  quor::CostmapInflatorParams wider;
  wider.resolution = 0.05f;
  wider.inflationRadius = 0.7f;
  wider.inscribedRadius = 0.248f;
  wider.costScalingFactor = 7.0f;
  quor::CostmapInflatorParams otherResolution = wider;
  otherResolution.inflationRadius = 0.6f;
  otherResolution.resolution = 0.1f;
  const auto grid = obstacleGrid();
  const auto lowResMsg = obstacles(4, 0.05f, 0.0);

  const Case cases[] = {
      {"new static map", true, true, [](RouterAtlas& a) { a.setStaticMap(roomMap()); },
       staticChain},
      {"the same static map",
       true,
       true,
       [](RouterAtlas& a) { a.setStaticMap(a.staticMap()); },
       {}},
      {"static map removed", true, true, [](RouterAtlas& a) { a.setStaticMap(nullptr); },
       staticChain},
      {"map info beside a static map",
       true,
       true,
       [](RouterAtlas& a) { a.setMapInfo(noPassingZone()); },
       {Product::mapInfo}},
      {"map info without a static map", false, true,
       [](RouterAtlas& a) { a.setMapInfo(noPassingZone()); },
       plus(staticChain, {Product::mapInfo})},
      {"raw static map beside a static map",
       true,
       true,
       [](RouterAtlas& a) { a.setRawStaticMap(roomMap()); },
       {Product::rawStaticMap, Product::inflatedRawStaticCostmap}},
      {"raw static map without a static map", false, true,
       [](RouterAtlas& a) { a.setRawStaticMap(roomMap()); },
       plus(staticChain, {Product::rawStaticMap, Product::inflatedRawStaticCostmap})},
      {"map image beside a raw static map",
       false,
       true,
       [](RouterAtlas& a) { a.setMapImage(mapImage()); },
       {}},
      {"map image beside a static map only",
       true,
       false,
       [](RouterAtlas& a) { a.setMapImage(mapImage()); },
       {Product::rawStaticMap, Product::inflatedRawStaticCostmap}},
      {"map image alone", false, false, [](RouterAtlas& a) { a.setMapImage(mapImage()); },
       plus(staticChain, {Product::rawStaticMap, Product::inflatedRawStaticCostmap})},
      {"new low-resolution costmap", true, true,
       [](RouterAtlas& a) { a.setLowResCostmap(obstacles(4, 0.05f, 0.1)); }, lowRes},
      {"the same low-resolution costmap",
       true,
       true,
       [lowResMsg](RouterAtlas& a) { a.setLowResCostmap(lowResMsg); },
       {}},
      {"a low-resolution grid in place of the costmap", true, true,
       [grid](RouterAtlas& a) { a.setLowResObstacleGrid(grid); }, lowRes},
      {"the same low-resolution grid again", true, true,
       [grid](RouterAtlas& a) {
         a.setLowResObstacleGrid(grid);
         a.combinedCostmap();
         a.setLowResObstacleGrid(grid);
       },
       lowRes},
      {"new high-resolution costmap",
       true,
       true,
       [](RouterAtlas& a) { a.setHighResCostmap(obstacles(4, 0.02f, 0.0)); },
       {Product::highResObstacleCostmap}},
      {"high-resolution grid",
       true,
       true,
       [grid](RouterAtlas& a) { a.setHighResObstacleGrid(grid); },
       {Product::highResObstacleCostmap}},
      {"wider inflation",
       true,
       true,
       [wider](RouterAtlas& a) { a.setParams(wider); },
       {Product::inflatedStaticCostmap, Product::combinedCostmap, Product::inflatedRawStaticCostmap,
        Product::alignedObstacleCostmap}},
      {"the same radii at another resolution",
       true,
       true,
       [otherResolution](RouterAtlas& a) { a.setParams(otherResolution); },
       {}},
      {"clear",
       true,
       true,
       [](RouterAtlas& a) { a.clear(); },
       {Product::rawStaticMap, Product::staticMap, Product::lowResObstacleCostmap,
        Product::highResObstacleCostmap, Product::staticCostmap, Product::inflatedStaticCostmap,
        Product::combinedCostmap, Product::inflatedRawStaticCostmap,
        Product::alignedObstacleCostmap, Product::mapInfo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    sp<RouterAtlas> atlas = RouterAtlas::create();
    // The feeding order of a frame.
    atlas->setHighResCostmap(obstacles(4, 0.02f, 0.0));
    atlas->setLowResCostmap(lowResMsg);
    if (c.withStaticMap) {
      atlas->setStaticMap(roomMap());
    }
    atlas->setMapInfo(noPassingZone());
    if (c.withRawStaticMap) {
      atlas->setRawStaticMap(roomMap());
    }
    EXPECT_EQ(rebuiltBy(*atlas, c.action), c.rebuilt);
  }
}

TEST(RouterAtlas, PaintsTheOverlaysIntoTheRawStaticMapOnlyWithoutAStaticMap) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  const auto raw = roomMap();
  atlas->setRawStaticMap(raw);
  EXPECT_EQ(atlas->staticMap(), raw) << "no overlays yet: the raw map itself";

  atlas->setMapInfo(noPassingZone());
  ASSERT_TRUE(atlas->mapInfo());
  EXPECT_EQ(atlas->mapInfo()->polygons.size(), 1u);
  const quor_msgs::MapMsgConstPtr painted = atlas->staticMap();
  ASSERT_TRUE(painted);
  EXPECT_NE(painted, raw);
  EXPECT_EQ(painted->metadata.width, 20);
  EXPECT_EQ(painted->data[10 * 20 + 10], 0) << "inside the no-passing zone";
  EXPECT_EQ(painted->data[13 * 20 + 13], 0);
  EXPECT_EQ(painted->data[14 * 20 + 14], kWhite) << "outside it";
  EXPECT_EQ(raw->data[10 * 20 + 10], kWhite) << "the raw map is not touched";
  EXPECT_EQ(atlas->staticCostmap()->getCost(10, 10), 254);
  EXPECT_EQ(atlas->staticCostmap()->getCost(15, 15), 0);

  const auto map = roomMap();
  atlas->setStaticMap(map);
  atlas->setMapInfo(noPassingZone());
  EXPECT_EQ(atlas->staticMap(), map) << "a static map message is taken as it is";
  EXPECT_EQ(atlas->staticCostmap()->getCost(10, 10), 0);
}

// Overlays longer than the bound are not parsed: no overlays, the reason
// in words, nothing painted into the map. Overlays of the bound's length
// parse as any others, and so do ordinary ones given after a refusal.
TEST(RouterAtlas, OverlaysLongerThanTheBoundAreNotParsedAndSayWhy) {
  const uint64_t bound = RouterAtlas::kMaxMapInfoBytes;
  EXPECT_EQ(bound, uint64_t(16) << 20);
  const struct {
    uint64_t bytes;
    std::string refusal;
  } cases[] = {
      {bound, ""},
      {bound + 1,
       "Map info of 16,777,217 bytes is too large to plan with (at most 16,777,216 bytes); its "
       "overlays are not read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    sp<RouterAtlas> atlas = RouterAtlas::create();
    const auto raw = roomMap();
    atlas->setRawStaticMap(raw);
    atlas->setMapInfo(paddedNoPassingZone(c.bytes));
    EXPECT_EQ(atlas->refusal(Product::mapInfo), "") << "not built yet";
    const sp<quor::MapInfo> info = atlas->mapInfo();
    EXPECT_EQ(atlas->refusal(Product::mapInfo), c.refusal);
    EXPECT_EQ(atlas->buildCount(Product::mapInfo), 1);
    if (c.refusal.empty()) {
      ASSERT_TRUE(info);
      EXPECT_EQ(info->polygons.size(), 1u);
      EXPECT_EQ(atlas->staticMap()->data[10 * 20 + 10], 0) << "the zone is painted";
    } else {
      EXPECT_FALSE(info);
      EXPECT_EQ(atlas->staticMap(), raw) << "nothing to paint";
    }

    atlas->setMapInfo(noPassingZone());
    EXPECT_EQ(atlas->refusal(Product::mapInfo), "") << "not built yet";
    ASSERT_TRUE(atlas->mapInfo());
    EXPECT_EQ(atlas->mapInfo()->polygons.size(), 1u);
    EXPECT_EQ(atlas->refusal(Product::mapInfo), "");
  }
}

TEST(RouterAtlas, TakesTheRawStaticMapOverTheMapImage) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setMapImage(mapImage());
  const quor_msgs::MapMsgConstPtr fromImage = atlas->rawStaticMap();
  ASSERT_TRUE(fromImage);
  EXPECT_EQ(fromImage->metadata.width, 4);
  EXPECT_EQ(fromImage->data[2 * 4 + 0], 0) << "the image's top-left pixel, map rows 2 and 3";
  EXPECT_EQ(atlas->staticMap(), fromImage);

  const auto raw = roomMap();
  atlas->setRawStaticMap(raw);
  atlas->setMapImage(mapImage());
  EXPECT_EQ(atlas->rawStaticMap(), raw);
  EXPECT_EQ(atlas->inflatedRawStaticCostmap()->sizeX(), 20);
}

TEST(RouterAtlas, MergesTheObstaclesIntoTheInflatedStaticCostmap) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setStaticMap(roomMap());
  // Obstacles over cells 16 to 23 of the 20-cell map: their lethal cell
  // lies at (17, 17), their last four columns beyond the map.
  atlas->setLowResCostmap(obstacles(8, 0.05f, 0.8));

  const RouterAtlas::CostmapPtr inflated = atlas->inflatedStaticCostmap();
  EXPECT_EQ(inflated->getCost(5, 5), 254);
  EXPECT_EQ(inflated->getCost(6, 5), 253) << "within the inscribed radius";
  EXPECT_EQ(inflated->getCost(17, 17), 0);

  const RouterAtlas::CostmapPtr combined = atlas->combinedCostmap();
  EXPECT_EQ(combined->sizeX(), 20);
  EXPECT_EQ(combined->getCost(17, 17), 254);
  EXPECT_EQ(combined->getCost(5, 5), 254);
  EXPECT_EQ(inflated->getCost(17, 17), 0) << "the inflated static costmap is not changed";

  const RouterAtlas::CostmapPtr aligned = atlas->alignedObstacleCostmap();
  ASSERT_EQ(aligned->sizeX(), 8);
  EXPECT_EQ(aligned->originX(), 0.8f);
  EXPECT_EQ(aligned->getCost(1, 1), 254) << "the obstacle";
  EXPECT_EQ(aligned->getCost(0, 0), 0) << "free on both";
  EXPECT_EQ(aligned->getCost(5, 5), 255) << "beyond the static map";

  // A product handed out stays as it was when the cache replaces it.
  atlas->setLowResCostmap(obstacles(8, 0.05f, 0.0));
  EXPECT_NE(atlas->combinedCostmap(), combined);
  EXPECT_EQ(combined->getCost(17, 17), 254);
  EXPECT_EQ(atlas->combinedCostmap()->getCost(17, 17), 0);
}

// A site's aligned map (here: of the lowered limit's cells and more) is held
// only while a caller holds it, then made again when asked for; a smaller
// one, and the obstacle map handed out as it is, are kept.
TEST(RouterAtlas, HoldsALargeAlignedObstacleCostmapOnlyWhileItIsUsed) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setStaticMap(roomMap());
  atlas->setLowResCostmap(obstacles(8, 0.05f, 0.8));
  const auto builds = [&] { return atlas->buildCount(Product::alignedObstacleCostmap); };

  atlas->largeProductCells = 65;
  std::weak_ptr<quor::Costmap2D> kept = atlas->alignedObstacleCostmap();
  EXPECT_FALSE(kept.expired()) << "64 cells: kept";
  EXPECT_EQ(atlas->alignedObstacleCostmap(), kept.lock());

  atlas->largeProductCells = 64;
  atlas->setLowResCostmap(obstacles(8, 0.05f, 0.8));
  RouterAtlas::CostmapPtr used = atlas->alignedObstacleCostmap();
  const int built = builds();
  EXPECT_EQ(atlas->alignedObstacleCostmap(), used) << "the same while used";
  EXPECT_EQ(atlas->builtCostmap(Product::alignedObstacleCostmap), used);
  const std::weak_ptr<quor::Costmap2D> let = used;
  used.reset();
  EXPECT_TRUE(let.expired()) << "the atlas does not hold it";
  EXPECT_FALSE(atlas->builtCostmap(Product::alignedObstacleCostmap));
  const RouterAtlas::CostmapPtr again = atlas->alignedObstacleCostmap();
  ASSERT_TRUE(again);
  EXPECT_EQ(builds(), built + 1);
  EXPECT_EQ(again->getCost(1, 1), 254);
  EXPECT_EQ(again->getCost(5, 5), 255);

  // Without a static map the obstacle map itself is handed out: it is
  // held anyway, and kept.
  atlas->setStaticMap(nullptr);
  atlas->setRawStaticMap(nullptr);
  atlas->setLowResCostmap(obstacles(8, 0.05f, 0.8));
  kept = atlas->alignedObstacleCostmap();
  EXPECT_EQ(kept.lock(), atlas->lowResObstacleCostmap());
  const int builtOnce = builds();
  EXPECT_EQ(atlas->alignedObstacleCostmap(), kept.lock());
  EXPECT_EQ(builds(), builtOnce);
}

TEST(RouterAtlas, HandsOutTheObstacleCostmapItselfWhenThereIsNothingToMergeWith) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setLowResCostmap(obstacles(4, 0.05f, 0.0));
  const RouterAtlas::CostmapPtr obstacleCostmap = atlas->lowResObstacleCostmap();
  ASSERT_TRUE(obstacleCostmap);
  EXPECT_EQ(atlas->combinedCostmap(), obstacleCostmap);
  EXPECT_EQ(atlas->alignedObstacleCostmap(), obstacleCostmap);

  // Obstacles of another resolution are not merged.
  atlas->setStaticMap(roomMap());
  atlas->setLowResCostmap(obstacles(4, 0.1f, 0.0));
  const RouterAtlas::CostmapPtr coarse = atlas->lowResObstacleCostmap();
  EXPECT_EQ(atlas->alignedObstacleCostmap(), coarse);
  const RouterAtlas::CostmapPtr combined = atlas->combinedCostmap();
  EXPECT_NE(combined, atlas->inflatedStaticCostmap());
  EXPECT_EQ(costRows(*combined), costRows(*atlas->inflatedStaticCostmap()));
}

TEST(RouterAtlas, ComparesInputsByIdentityAndKeepsThem) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  auto map = roomMap();
  const quor_msgs::MapMsg* address = map.get();
  atlas->setStaticMap(map);
  map.reset();
  // The cache holds the message: no new message can take its address.
  EXPECT_EQ(atlas->staticMap().get(), address);
  EXPECT_EQ(atlas->staticMap()->data.size(), 400u);

  // An equal copy is another message: the chain is rebuilt.
  const int builds = atlas->buildCount(Product::staticCostmap);
  atlas->staticCostmap();
  atlas->setStaticMap(boost::make_shared<quor_msgs::MapMsg>(*atlas->staticMap()));
  atlas->staticCostmap();
  EXPECT_EQ(atlas->buildCount(Product::staticCostmap), builds + 2);
}

// Why a map made no costmap stays with the product built of it, and goes
// when the product waits for a rebuild of another input.
TEST(RouterAtlas, ARefusalSaysWhyAMapMadeNoCostmapUntilTheProductIsRebuilt) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  // 2 x 2 cells of 1638.4 m would be 65536 x 65536 planning cells of 5 cm.
  auto huge = boost::make_shared<quor_msgs::MapMsg>(*roomMap());
  huge->metadata.resolution = 1638.4f;
  huge->metadata.width = 2;
  huge->metadata.height = 2;
  huge->data.resize(4);
  const std::string refusal =
      "Map of 2 x 2 cells of 1638.4 m would need 65536 x 65536 cells of 0.05 m, more than "
      "268435456; it is not converted.";
  atlas->setStaticMap(huge);
  EXPECT_EQ(atlas->refusal(Product::staticCostmap), "") << "not built yet";
  EXPECT_EQ(atlas->inflatedStaticCostmap()->cellCount(), 0);
  EXPECT_EQ(atlas->refusal(Product::inflatedStaticCostmap), refusal);
  EXPECT_EQ(atlas->staticCostmap()->cellCount(), 0);
  EXPECT_EQ(atlas->refusal(Product::staticCostmap), refusal);

  atlas->setStaticMap(roomMap());
  EXPECT_EQ(atlas->refusal(Product::staticCostmap), "");
  EXPECT_EQ(atlas->refusal(Product::inflatedStaticCostmap), "");
  EXPECT_GT(atlas->inflatedStaticCostmap()->cellCount(), 0);
  EXPECT_EQ(atlas->refusal(Product::inflatedStaticCostmap), "");
}

// Asks the work to stop at its first report, and counts the reports.
// Counts the reports it hears and answers each with `Answer` (false asks
// the build to stop).
template <bool Answer>
class ReportCounter : public kivo::WorkProgress {
 public:
  bool onWorkProgress(uint64_t, uint64_t) override {
    ++reports;
    return Answer;
  }
  int reports = 0;
};
using StopAtFirstReport = ReportCounter<false>;
using HearEveryReport = ReportCounter<true>;

// Every product that inflates the static map, asked for while an inflation
// is told to stop: none is built or kept, the stop is heard once, and the
// product is built whole when next asked for without a stop.
TEST(RouterAtlas, AStoppedInflationKeepsNothingAndIsBuiltAgainWhenNextAskedFor) {
  using Getter = RouterAtlas::CostmapPtr (RouterAtlas::*)();
  const struct {
    Product product;
    Getter get;
  } cases[] = {
      {Product::inflatedStaticCostmap, &RouterAtlas::inflatedStaticCostmap},
      {Product::combinedCostmap, &RouterAtlas::combinedCostmap},
      {Product::alignedObstacleCostmap, &RouterAtlas::alignedObstacleCostmap},
      {Product::inflatedRawStaticCostmap, &RouterAtlas::inflatedRawStaticCostmap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.product));
    sp<RouterAtlas> unwatched = RouterAtlas::create();
    sp<RouterAtlas> atlas = RouterAtlas::create();
    for (RouterAtlas* each : {unwatched.get(), atlas.get()}) {
      each->setRawStaticMap(roomMap());
      each->setLowResCostmap(obstacles(4, 0.05f, 0.0));
    }
    StopAtFirstReport stop;
    atlas->setBuildProgress(&stop);
    EXPECT_FALSE(((*atlas).*c.get)());
    EXPECT_TRUE(atlas->buildStopped());
    EXPECT_EQ(stop.reports, 1);
    EXPECT_FALSE(atlas->builtCostmap(c.product));
    // Asked again under the same stop: nothing more runs.
    EXPECT_FALSE(((*atlas).*c.get)());
    EXPECT_EQ(stop.reports, 1);

    atlas->setBuildProgress(nullptr);
    EXPECT_FALSE(atlas->buildStopped());
    const RouterAtlas::CostmapPtr built = ((*atlas).*c.get)();
    ASSERT_TRUE(built);
    const RouterAtlas::CostmapPtr expected = ((*unwatched).*c.get)();
    ASSERT_EQ(built->cellCount(), expected->cellCount());
    EXPECT_TRUE(std::equal(built->costs(), built->costs() + built->cellCount(), expected->costs()));
    EXPECT_EQ(atlas->builtCostmap(c.product), built);
  }
}

// A site map of more than eight million cells inflates while the window
// handles its events (its timers fire) into the cells the plain inflation
// makes; a small map, or a build whose progress a tool shows (it hears its
// reports on this thread), inflates as it always did.
TEST(RouterAtlas, ALargeStaticMapInflatesWhileTheWindowHandlesItsEvents) {
  const auto map = [](int side) {
    auto grid = telvor_test::greyMapMsg(GridRows(side, std::vector<uint8_t>(side, kWhite)), 0.05f);
    // Obstacles all over: the inflation takes long enough for the window's
    // events to come round.
    for (size_t i = 0; i < grid->data.size(); i += 31)
      grid->data[i] = 0;
    return grid;
  };
  const quor_msgs::MapMsgConstPtr large = map(2900);
  ASSERT_GE(large->data.size(), size_t(8) << 20);
  const quor_msgs::MapMsgConstPtr small = map(400);
  const struct {
    quor_msgs::MapMsgConstPtr map;
    bool toolProgress;
    bool eventsHandled;
  } cases[] = {{large, false, true}, {large, true, false}, {small, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map->data.size() << " " << c.toolProgress);
    sp<RouterAtlas> atlas = RouterAtlas::create();
    atlas->setStaticMap(c.map);
    HearEveryReport progress;
    if (c.toolProgress)
      atlas->setBuildProgress(&progress);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    const RouterAtlas::CostmapPtr inflated = atlas->inflatedStaticCostmap();
    timer.stop();
    atlas->setBuildProgress(nullptr);
    EXPECT_EQ(ticks > 0, c.eventsHandled);
    EXPECT_EQ(progress.reports > 0, c.toolProgress);
    ASSERT_TRUE(inflated);
    const RouterAtlas::CostmapPtr expected = atlas->makeInflatedCostmap(c.map, nullptr);
    ASSERT_EQ(inflated->cellCount(), expected->cellCount());
    EXPECT_TRUE(std::equal(inflated->costs(), inflated->costs() + inflated->cellCount(),
                           expected->costs()));
    EXPECT_EQ(atlas->buildCount(Product::inflatedStaticCostmap), 1);
  }
}

// With the inflated map already built, the merges of the obstacles report
// and stop as the inflation does; a merge over more cells than one band is
// the merge of the whole grid at once.
TEST(RouterAtlas, TheObstacleMergesReportAndStopAndMatchTheWholeMerge) {
  // 2100 x 2100 cells: more than one band of rows.
  auto grid = boost::make_shared<quor_msgs::CostmapMsg>(*obstacles(2100, 0.05f, -0.3));
  for (size_t i = 0; i < grid->data.size(); i += 4099)
    grid->data[i] = uint8_t(i % 256);
  sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setRawStaticMap(roomMap());
  atlas->setLowResCostmap(grid);
  const RouterAtlas::CostmapPtr inflated = atlas->inflatedStaticCostmap();
  const RouterAtlas::CostmapPtr lowRes = atlas->lowResObstacleCostmap();
  using Getter = RouterAtlas::CostmapPtr (RouterAtlas::*)();
  const struct {
    Product product;
    Getter get;
    quor::Costmap2D expected;
  } cases[] = {
      {Product::combinedCostmap, &RouterAtlas::combinedCostmap, quor::Costmap2D(*inflated)},
      {Product::alignedObstacleCostmap, &RouterAtlas::alignedObstacleCostmap,
       quor::Costmap2D(*inflated, 2100, 2100, -0.3f, -0.3f, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.product));
    StopAtFirstReport stop;
    atlas->setBuildProgress(&stop);
    EXPECT_FALSE(((*atlas).*c.get)());
    EXPECT_EQ(stop.reports, 1);
    EXPECT_FALSE(atlas->builtCostmap(c.product));

    atlas->setBuildProgress(nullptr);
    const RouterAtlas::CostmapPtr built = ((*atlas).*c.get)();
    ASSERT_TRUE(built);
    quor::Costmap2D expected = c.expected;
    lowRes->mergeInto(expected, {0, 0, expected.sizeX(), expected.sizeY()},
                      quor::Costmap2D::kMergeObstaclesOverUnknown);
    ASSERT_EQ(built->cellCount(), expected.cellCount());
    EXPECT_EQ(built->originX(), expected.originX());
    EXPECT_TRUE(std::equal(built->costs(), built->costs() + built->cellCount(), expected.costs()));
    ASSERT_EQ(built->hasAuxLayer(), expected.hasAuxLayer());
    if (built->hasAuxLayer()) {
      EXPECT_TRUE(std::equal(built->auxValues(), built->auxValues() + built->cellCount(),
                             expected.auxValues()));
    }
  }
}

TEST(RouterAtlas, InflatesAMapWithItsParameters) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  const RouterAtlas::CostmapPtr empty = atlas->makeInflatedCostmap(nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->cellCount(), 0);

  const RouterAtlas::CostmapPtr inflated = atlas->makeInflatedCostmap(roomMap());
  EXPECT_EQ(inflated->getCost(5, 5), 254);
  EXPECT_EQ(inflated->getCost(9, 5), 253) << "0.2 m: within the 0.248 m inscribed radius";
  EXPECT_EQ(inflated->getCost(10, 5), 248) << "0.25 m: 252 exp(-7 (0.25 - 0.248))";
  EXPECT_EQ(inflated->getCost(18, 5), 0) << "0.65 m: beyond the 0.6 m inflation radius";
  EXPECT_GT(inflated->getCost(15, 5), 0);
  EXPECT_LT(inflated->getCost(15, 5), 253);
}

}  // namespace

TEST(RouterAtlas, HandsOutBuiltCostmapsWithoutBuilding) {
  sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setStaticMap(roomMap());
  atlas->setLowResCostmap(obstacles(4, 0.05f, 0.0));
  using Product = RouterAtlas::Product;
  EXPECT_FALSE(atlas->builtCostmap(Product::inflatedStaticCostmap));
  EXPECT_FALSE(atlas->builtCostmap(Product::lowResObstacleCostmap));
  EXPECT_EQ(atlas->buildCount(Product::inflatedStaticCostmap), 0);

  const RouterAtlas::CostmapPtr inflated = atlas->inflatedStaticCostmap();
  EXPECT_EQ(atlas->builtCostmap(Product::inflatedStaticCostmap), inflated);
  EXPECT_EQ(atlas->builtCostmap(Product::staticCostmap), atlas->staticCostmap());
  EXPECT_FALSE(atlas->builtCostmap(Product::lowResObstacleCostmap));
  EXPECT_FALSE(atlas->builtCostmap(Product::staticMap));

  // A new input makes the product wait for its rebuild again.
  atlas->setStaticMap(roomMap());
  EXPECT_FALSE(atlas->builtCostmap(Product::inflatedStaticCostmap));
  EXPECT_EQ(atlas->buildCount(Product::inflatedStaticCostmap), 1);
}

namespace {

// A side × side costmap message whose cells all differ in their low or
// high byte along a row.
quor_msgs::CostmapMsgConstPtr patternedObstacles(int side) {
  auto costmap = boost::make_shared<quor_msgs::CostmapMsg>();
  costmap->metadata.resolution = 0.05f;
  costmap->metadata.width = side;
  costmap->metadata.height = side;
  costmap->data.resize(size_t(side) * size_t(side));
  for (size_t i = 0; i < costmap->data.size(); ++i) {
    costmap->data[i] = uint16_t(i * 7);
  }
  return costmap;
}

// A grid of tens of millions of cells converts while the window handles its
// events (its timers fire) into the costmap an ordinary conversion makes; a
// grid given meanwhile is the one the atlas then hands out.
TEST(RouterAtlas, ALargeObstacleGridConvertsWhileTheWindowHandlesItsEvents) {
  const int side = 6000;
  const quor_msgs::CostmapMsgConstPtr large = patternedObstacles(side);
  const quor_msgs::CostmapMsgConstPtr small = obstacles(4, 0.05f, 0.0);
  for (const bool replacedMeanwhile : {false, true}) {
    SCOPED_TRACE(replacedMeanwhile);
    sp<RouterAtlas> atlas = RouterAtlas::create();
    atlas->setHighResCostmap(large);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++ticks == 1 && replacedMeanwhile) {
        atlas->setHighResCostmap(small);
      }
    });
    timer.start();
    const RouterAtlas::CostmapPtr costmap = atlas->highResObstacleCostmap();
    timer.stop();
    EXPECT_GT(ticks, 0);
    ASSERT_TRUE(costmap);
    EXPECT_EQ(atlas->buildCount(Product::highResObstacleCostmap), replacedMeanwhile ? 2 : 1);
    EXPECT_EQ(atlas->builtCostmap(Product::highResObstacleCostmap), costmap);
    if (replacedMeanwhile) {
      EXPECT_EQ(costmap->sizeX(), 4);
      EXPECT_EQ(costmap->getCost(1, 1), 254);
      continue;
    }
    ASSERT_EQ(costmap->sizeX(), side);
    ASSERT_EQ(costmap->sizeY(), side);
    for (const size_t cell : {size_t(0), size_t(side) * 1234 + 567, large->data.size() - 1}) {
      SCOPED_TRACE(cell);
      EXPECT_EQ(costmap->costs()[cell], uint8_t(large->data[cell] & 0xffu));
      EXPECT_EQ(costmap->auxValues()[cell], uint8_t(large->data[cell] >> 8));
    }
  }
}

// A map image of millions of cells, patterned so that its PNG decodes in a
// good part of a second.
quor_msgs::MapImageMsgV2ConstPtr patternedMapImage(int side) {
  auto image = boost::make_shared<quor_msgs::MapImageMsgV2>();
  image->metadata.resolution = 0.05f;
  image->metadata.width = uint32_t(side);
  image->metadata.height = uint32_t(side);
  std::vector<uint8_t> pixels(size_t(side) * size_t(side));
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint8_t((i * 7) ^ (i >> 9));
  }
  EXPECT_TRUE(kivo::writeGrayPng(side, side, pixels.data(), &image->data, false));
  return image;
}

// A map image of millions of cells decodes while the window handles its
// events (its timers fire) into the map an ordinary conversion makes; an
// image given meanwhile is the one the atlas then hands out. A small image
// decodes as it always did, with no events handled.
TEST(RouterAtlas, ALargeMapImageDecodesWhileTheWindowHandlesItsEvents) {
  const quor_msgs::MapImageMsgV2ConstPtr large = patternedMapImage(3000);
  const quor_msgs::MapImageMsgV2ConstPtr small = mapImage();
  const quor_msgs::MapMsgConstPtr expected = mapMsgFromMapImage(large, nullptr);
  ASSERT_TRUE(expected);
  const struct {
    quor_msgs::MapImageMsgV2ConstPtr image;
    bool replacedMeanwhile;
    bool eventsHandled;
  } cases[] = {{large, false, true}, {large, true, true}, {small, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.image->metadata.width << " " << c.replacedMeanwhile);
    sp<RouterAtlas> atlas = RouterAtlas::create();
    atlas->setMapImage(c.image);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++ticks == 1 && c.replacedMeanwhile) {
        atlas->setMapImage(small);
      }
    });
    timer.start();
    const quor_msgs::MapMsgConstPtr map = atlas->rawStaticMap();
    timer.stop();
    EXPECT_EQ(ticks > 0, c.eventsHandled);
    ASSERT_TRUE(map);
    EXPECT_EQ(atlas->rawStaticMap(), map);
    EXPECT_EQ(atlas->buildCount(Product::rawStaticMap), c.replacedMeanwhile ? 2 : 1);
    if (c.image == small || c.replacedMeanwhile) {
      EXPECT_EQ(map->metadata.width, 4u);
      continue;
    }
    EXPECT_EQ(map->metadata.width, expected->metadata.width);
    EXPECT_EQ(map->metadata.height, expected->metadata.height);
    EXPECT_TRUE(map->data == expected->data);
  }
}

// Overlays of `zones` small no-passing zones in a row: 20000 of them are
// over 3 MB, which take a good part of a second to parse.
quor_msgs::MapInfoConstPtr manyZones(int zones) {
  auto info = boost::make_shared<quor_msgs::MapInfo>();
  info->overlays = R"({"name": "site", "overlays": {"type": "FeatureCollection", "features": [)";
  for (int i = 0; i < zones; ++i) {
    const std::string x0 = std::to_string(0.01 * (i % 1000));
    const std::string x1 = std::to_string(0.01 * (i % 1000) + 0.005);
    const std::string y0 = std::to_string(0.01 * (i / 1000));
    const std::string y1 = std::to_string(0.01 * (i / 1000) + 0.005);
    info->overlays += (i ? "," : "") + std::string(R"({"id": "z)") + std::to_string(i) +
                      R"(", "properties": {"regionType": "1"}, "geometry": {"type": "Polygon", )"
                      R"("coordinates": [[[)" +
                      x0 + ", " + y0 + "], [" + x0 + ", " + y1 + "], [" + x1 + ", " + y1 + "], [" +
                      x1 + ", " + y0 + "]]]}}";
  }
  info->overlays += "]}}";
  return info;
}

// Overlays of megabytes parse while the window handles its events (its
// timers fire) into what an ordinary parse makes; a message given
// meanwhile is the one the atlas then hands out. Short overlays parse as
// they always did, with no events handled.
TEST(RouterAtlas, LongOverlaysParseWhileTheWindowHandlesItsEvents) {
  constexpr int kZones = 20000;
  const quor_msgs::MapInfoConstPtr large = manyZones(kZones);
  ASSERT_GT(large->overlays.size(), size_t(3) << 20);
  const quor_msgs::MapInfoConstPtr small = noPassingZone();
  const struct {
    quor_msgs::MapInfoConstPtr info;
    bool replacedMeanwhile;
    bool eventsHandled;
  } cases[] = {{large, false, true}, {large, true, true}, {small, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.info->overlays.size() << " " << c.replacedMeanwhile);
    sp<RouterAtlas> atlas = RouterAtlas::create();
    atlas->setMapInfo(c.info);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++ticks == 1 && c.replacedMeanwhile) {
        atlas->setMapInfo(small);
      }
    });
    timer.start();
    const sp<quor::MapInfo> info = atlas->mapInfo();
    timer.stop();
    EXPECT_EQ(ticks > 0, c.eventsHandled);
    ASSERT_TRUE(info);
    EXPECT_EQ(atlas->mapInfo(), info);
    EXPECT_EQ(atlas->buildCount(Product::mapInfo), c.replacedMeanwhile ? 2 : 1);
    const bool isLarge = c.info == large && !c.replacedMeanwhile;
    ASSERT_EQ(info->polygons.size(), isLarge ? size_t(kZones) : 1u);
    const sp<KivoPolyline>& last = info->polygons.back().area;
    ASSERT_TRUE(last);
    ASSERT_EQ(last->count(), 4);
    EXPECT_NEAR((*last)[2].x, isLarge ? 9.995f : 0.69f, 1e-5f);
  }
}

}  // namespace
