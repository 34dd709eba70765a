/*
 * Tests the shared center that derives maps and map features from one input record. A test sets a
 * record, asks for the primary map, the secondary costmap, the static sub-costmap or the feature
 * set, and compares cells or pointers. Pointer equality shows that a product was reused, and weak
 * pointers show whether the center still holds it. The center lives as long as someone holds it,
 * so each test takes its own reference first.
 */
#include "map_center/quor_map_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "map_center/map_utils.h"
#include "map_info/map_enums.h"
#include "support/grids.h"
#include "support/map_documents.h"
#include "support/ros_log_capture.h"

namespace quor {
namespace {

using Texts = std::vector<std::string>;

// Records the notifications in the order they came.
class RecordingListener : public MapCenterListener {
 public:
  void onMapCenterChanged(MapCenter* center) override { events.push_back("changed"); }
  void onCustomDataChanged(MapCenter* center, std::shared_ptr<Costmap2D> obstacleCostmap) override {
    events.push_back("data");
    // Only the address is kept, for comparing identity; recording does not extend the costmap's
    // life.
    obstacles.push_back(obstacleCostmap.get());
  }
  std::vector<std::string> events;
  std::vector<const Costmap2D*> obstacles;
};

// Copies the costs, so a snapshot taken earlier reveals any later write to the grid.
std::vector<uint8_t> cells(const Costmap2D& grid) {
  return std::vector<uint8_t>(grid.costs(), grid.costs() + grid.cellCount());
}

// Each call makes a new record. That matters because the center treats a new record as new input
// even when its contents are equal.
std::shared_ptr<MapCenter::CustomData> input(std::shared_ptr<Costmap2D> staticMap,
                                             std::shared_ptr<Costmap2D> obstacles = nullptr) {
  auto data = std::make_shared<MapCenter::CustomData>();
  data->staticCostmap = std::move(staticMap);
  data->obstacleCostmap = std::move(obstacles);
  return data;
}

// The single lethal cell gives inflation a source, so the primary map differs from the static one.
std::shared_ptr<Costmap2D> roomWithPillar() {
  auto map = std::make_shared<Costmap2D>(40, 40, 0.05f, 0.0f, 0.0f, 0);
  map->setCost(20, 20, 254);
  return map;
}

TEST(QuorMapCenter, OneInstanceLivesWhileAnyoneHoldsIt) {
  quor_test::RosLogCapture log;
  {
    sp<QuorMapCenter> a = QuorMapCenter::sharedInstance();
    sp<QuorMapCenter> b = QuorMapCenter::sharedInstance();
    EXPECT_EQ(a, b);
    // Only the two local pointers count: the center keeps no strong reference to itself, otherwise
    // it would never be destroyed.
    EXPECT_EQ(a->strongCount(), 2);
    EXPECT_EQ(log.texts(), Texts{"INFO MapCenter, ctor()"});
    a.reset();
    EXPECT_EQ(log.texts().size(), 1u);
  }
  EXPECT_EQ(log.texts(), (Texts{"INFO MapCenter, ctor()", "INFO MapCenter, dtor()"}));
  // Once the last holder is gone, the next request constructs a new center, as the extra ctor line
  // shows.
  sp<QuorMapCenter> fresh = QuorMapCenter::sharedInstance();
  EXPECT_EQ(fresh->strongCount(), 1);
  EXPECT_EQ(log.texts().back(), "INFO MapCenter, ctor()");
}

TEST(QuorMapCenter, WithoutInputEveryMapIsEmpty) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  EXPECT_FALSE(center->primaryMap());
  EXPECT_FALSE(center->getPrimaryMap());
  EXPECT_FALSE(center->secondaryCostmap());
  EXPECT_FALSE(center->staticSubCostmap());
  sp<MapFeatureSet> features = center->mapFeatureSet();
  // Unlike the maps, the feature set is present without input and merely has empty lists.
  ASSERT_TRUE(features);
  EXPECT_TRUE(features->virtualWalls.empty());
  EXPECT_TRUE(features->noPassingZones.empty());
}

TEST(QuorMapCenter, PrimaryMapIsTheInflatedCopyBuiltOncePerInput) {
  quor_test::RosLogCapture log;
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  RecordingListener listener;
  center->addListener(&listener);
  const auto staticMap = roomWithPillar();
  const std::vector<uint8_t> before = cells(*staticMap);
  auto data = input(staticMap);
  data->inflateParams = InflateParams{0.2f, 5.0f, 0.1f};
  center->setCustomData(data);
  EXPECT_EQ(listener.events, (Texts{"changed", "data"}));

  const auto primary = center->getPrimaryMap();
  ASSERT_TRUE(primary);
  // The reference result is a separate copy inflated by the same helper with the same parameters.
  Costmap2D expected(*staticMap);
  MapUtils::inflateCostmap(data->inflateParams, &expected);
  EXPECT_EQ(cells(*primary), cells(expected));
  EXPECT_EQ(cells(*staticMap), before) << "the program's map is never written";
  EXPECT_EQ(center->primaryMap(), primary) << "built once";
  EXPECT_EQ(center->primaryMapCacheSize(), 1u);
  EXPECT_TRUE(log.textsStartingWith("INFO QuorMapCenter::").empty() &&
              log.textsStartingWith("WARN QuorMapCenter::").empty())
      << "a build after a new input finds the cache empty and says nothing";

  // The same record again changes nothing and tells no one.
  center->setCustomData(data);
  // The count stays at the two events of the first call.
  EXPECT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(center->primaryMap(), primary);

  // A new record with equal contents rebuilds.
  center->setCustomData(std::make_shared<MapCenter::CustomData>(*data));
  const auto rebuilt = center->primaryMap();
  EXPECT_NE(rebuilt, primary);
  EXPECT_EQ(cells(*rebuilt), cells(*primary));
  EXPECT_EQ(center->primaryMapCacheSize(), 1u);
  // The listener is a local that is destroyed before the center pointer, so it has to be
  // unregistered while it still exists.
  center->removeListener(&listener);
}

// A new record lets go of every map built from the last one at once, before
// anything is built from the new one.
TEST(QuorMapCenter, ANewInputLetsGoOfTheMapsBuiltFromTheLast) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  const auto obstacles = std::make_shared<Costmap2D>(20, 20, 0.05f, 0.5f, 0.5f, 0);
  center->setCustomData(input(roomWithPillar(), obstacles));
  // The returned shared pointers are temporaries that end with this statement. A map that has not
  // expired afterwards is therefore held by the center itself.
  std::weak_ptr<Costmap2D> built[] = {center->primaryMap(), center->secondaryCostmap(),
                                      center->staticSubCostmap()};
  for (const std::weak_ptr<Costmap2D>& map : built)
    ASSERT_FALSE(map.expired());
  center->setCustomData(input(roomWithPillar(), obstacles));
  for (size_t i = 0; i < std::size(built); ++i) {
    SCOPED_TRACE(i);
    // Nothing has been requested since the new record was set, so the release comes from setting
    // it, not from a later rebuild.
    EXPECT_TRUE(built[i].expired());
  }
  center->setCustomData(nullptr);
}

TEST(QuorMapCenter, ListenersAreToldInOrderAndRemovedOnceEach) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  RecordingListener listener;
  center->addListener(&listener);
  // Registering twice is allowed and doubles the notifications.
  center->addListener(&listener);
  const auto obstacles = std::make_shared<Costmap2D>(4, 4, 0.05f, 0.0f, 0.0f, 0);
  center->setCustomData(input(nullptr, obstacles));
  // Every listener hears "changed" before any hears "data"; the two kinds are not interleaved per
  // listener.
  EXPECT_EQ(listener.events, (Texts{"changed", "changed", "data", "data"}));
  EXPECT_EQ(listener.obstacles, (std::vector<const Costmap2D*>{obstacles.get(), obstacles.get()}));
  center->removeListener(&listener);
  center->setCustomData(nullptr);
  // One removal takes away one of the two registrations, so this input adds a single pair: 4 + 2 =
  // 6.
  EXPECT_EQ(listener.events.size(), 6u) << "still registered once";
  // A null record is announced too, with a null obstacle costmap.
  EXPECT_EQ(listener.obstacles.back(), nullptr);
  center->removeListener(&listener);
  // Removing a listener that is no longer registered must do nothing.
  center->removeListener(&listener);
  center->setCustomData(input(nullptr));
  EXPECT_EQ(listener.events.size(), 6u);
}

TEST(QuorMapCenter, SecondaryCostmapMergesObstaclesOfTheSameResolution) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  // The top row comes first, so the unknown cell is (3, 0). The obstacle grid has two rows and
  // covers only y = 0 and 1.
  auto staticMap = quor_test::gridFromRows({"....",  //
                                            "....",  //
                                            "...?"},
                                           0.05f);
  auto obstacles = quor_test::gridFromRows({"#...",  //
                                            ".5.#"},
                                           0.05f);
  center->setCustomData(input(staticMap, obstacles));
  // The static map has no lethal cell, so inflation leaves it as it is.
  const auto primary = center->primaryMap();
  const auto secondary = center->secondaryCostmap();
  ASSERT_TRUE(secondary);
  // The merge goes into a grid of its own, so obstacles do not reach the primary map.
  EXPECT_NE(secondary, primary);
  EXPECT_EQ(secondary->getCost(0, 1), 254);
  EXPECT_EQ(secondary->getCost(3, 0), 254) << "a lethal obstacle takes an unknown cell";
  EXPECT_EQ(secondary->getCost(1, 0), 50);
  EXPECT_EQ(cells(*primary), cells(*staticMap)) << "no source in the static map";

  // Another resolution is not merged.
  auto coarse = std::make_shared<Costmap2D>(*obstacles);
  // The cells are now 0.1 m against 0.05 m in the static map.
  coarse->resizeMap(2, 2, 0.1f, 0.0f, 0.0f);
  coarse->setCost(0, 0, 254);
  center->setCustomData(input(staticMap, coarse));
  EXPECT_EQ(cells(*center->secondaryCostmap()), cells(*center->primaryMap()));
  EXPECT_EQ(center->staticSubCostmap(), coarse) << "the obstacle map itself, not a copy";
}

TEST(QuorMapCenter, StaticSubCostmapIsThePrimaryWindowUnderTheObstacles) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  auto staticMap = quor_test::gridFromRows({"1234",  //
                                            "5678"},
                                           1.0f);
  // Three cells from x = 2.4 (snapped to 2) to past the map's right edge.
  auto obstacles = quor_test::gridFromRows({"..#",  //
                                            "...",  //
                                            "i.."},
                                           1.0f, 2.4f, 0.0f);
  auto data = input(staticMap, obstacles);
  // Zero radii keep inflation from changing the costs, so the expected values can be read straight
  // off the two drawings.
  data->inflateParams = InflateParams{0.0f, 7.0f, 0.0f};
  center->setCustomData(data);
  const auto sub = center->staticSubCostmap();
  ASSERT_TRUE(sub);
  // The window starts on a cell border of the static map, not at the obstacles' own 2.4.
  EXPECT_EQ(sub->originX(), 2.0f);
  EXPECT_EQ(sub->sizeX(), 3);
  EXPECT_EQ(sub->sizeY(), 3);
  // Window columns 0 to 2 are map columns 2 to 4, and column 4 is past the edge. The costs under
  // free obstacle cells stay as they are, unknown included, while the inscribed cell replaces 70
  // and the lethal one replaces unknown.
  const std::vector<std::vector<int>> expected = {
      {253, 80, 255},   // row 0: an inscribed obstacle cell over a 70
      {30, 40, 255},    // row 1
      {255, 255, 254},  // row 2: above the map, only the lethal cell
  };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(sub->getCost(x, y), expected[size_t(y)][size_t(x)]);
    }
  }

  center->setCustomData(input(nullptr, obstacles));
  EXPECT_FALSE(center->primaryMap());
  EXPECT_FALSE(center->secondaryCostmap());
  // Without a static map there is nothing to cut, and the obstacle map itself is handed out.
  EXPECT_EQ(center->staticSubCostmap(), obstacles);
  center->setCustomData(input(staticMap));
  // Without obstacles there is no window to define, even though a static map is set.
  EXPECT_FALSE(center->staticSubCostmap());
}

// A site's window (here: of the lowered limit's cells and more) is held only
// while a caller holds it, then cut again when asked for; the obstacle map
// handed out as it is stays held as the input it is.
TEST(QuorMapCenter, HoldsALargeStaticSubCostmapOnlyWhileItIsUsed) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  // Restores the limit when the test ends, also after a failed ASSERT. It is declared after the
  // center pointer and so is destroyed first, while the center is still alive.
  struct PutBack {
    QuorMapCenter* center;
    ~PutBack() { center->largeProductCells = CostmapHold::kLargeCells; }
  } putBack{center.get()};
  const auto obstacles = std::make_shared<Costmap2D>(20, 20, 0.05f, 0.5f, 0.5f, 0);
  obstacles->setCost(3, 4, 254);

  // The window has 20 * 20 = 400 cells, one below this limit.
  center->largeProductCells = 401;
  center->setCustomData(input(roomWithPillar(), obstacles));
  std::weak_ptr<Costmap2D> sub = center->staticSubCostmap();
  EXPECT_FALSE(sub.expired()) << "400 cells: kept";

  // Reaching the limit is enough to count as large, so the same 400 cells are no longer kept.
  center->largeProductCells = 400;
  center->setCustomData(input(roomWithPillar(), obstacles));
  std::shared_ptr<Costmap2D> used = center->staticSubCostmap();
  ASSERT_TRUE(used);
  ASSERT_NE(used, obstacles);
  EXPECT_EQ(center->staticSubCostmap(), used) << "the same while used";
  // Copied before the window is released, since the grid cut later can only be compared by
  // content.
  const std::vector<uint8_t> first = cells(*used);
  sub = used;
  // Dropping the last outside reference has to destroy the grid, as the center may only watch it.
  used.reset();
  EXPECT_TRUE(sub.expired()) << "the center does not hold it";
  const std::shared_ptr<Costmap2D> again = center->staticSubCostmap();
  ASSERT_TRUE(again);
  EXPECT_EQ(cells(*again), first);
  EXPECT_EQ(again->getCost(3, 4), 254);

  center->setCustomData(input(nullptr, obstacles));
  sub = center->staticSubCostmap();
  // The center's input record still owns this grid, so the limit does not apply to it.
  EXPECT_EQ(sub.lock(), obstacles);
  center->setCustomData(nullptr);
}

TEST(QuorMapCenter, PathwaysRaiseFreeSpaceAwayFromThemTowards192) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  // The map measures 10 m by 5 m. The pathway at y = 2.5 runs along row 50, from column 20 to 180.
  auto staticMap = std::make_shared<Costmap2D>(200, 100, 0.05f, 0.0f, 0.0f, 0);
  staticMap->setCost(100, 2, 100);
  staticMap->setCost(150, 2, 254);
  staticMap->setCost(20, 60, 30);
  auto data = input(staticMap);
  // With zero radii the lethal cell spreads nothing, so raised costs come from the pathway alone.
  data->inflateParams = InflateParams{0.0f, 7.0f, 0.0f};
  const kivo::Point2 line[] = {{1.0f, 2.5f}, {9.0f, 2.5f}};
  data->pathways.push_back(KivoPolyline::make(line, 2, false));
  center->setCustomData(data);
  const auto primary = center->primaryMap();
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->getCost(100, 50), 0) << "on the pathway";
  // Row 60 is about half a metre from the pathway, near enough for the cost to stay unchanged.
  EXPECT_EQ(primary->getCost(20, 60), 30) << "within 1 m of the pathway";
  EXPECT_EQ(primary->getCost(100, 3), 192) << "free, more than 2 m away";
  // The room left below 252 is 252 - 100 = 152, and 192/252 of it is added: 115.8, cut to 115. The
  // result is higher than the 192 of free cells but stays below the inscribed cost of 253.
  EXPECT_EQ(primary->getCost(100, 2), 215) << "100 + 152 * 252 * 192 / 63504";
  // Lethal cells are not altered by the distance from a pathway.
  EXPECT_EQ(primary->getCost(150, 2), 254);
  // Between 1 m and 2 m the cost lies strictly between the two plateaus; the test does not fix its
  // exact value.
  const int rising = primary->getCost(100, 20);  // 1.5 m away
  EXPECT_GT(rising, 0);
  EXPECT_LT(rising, 192);

  // Without pathways the primary map is the inflated static map exactly.
  data = input(staticMap);
  data->inflateParams = InflateParams{0.0f, 7.0f, 0.0f};
  center->setCustomData(data);
  EXPECT_EQ(cells(*center->primaryMap()), cells(*staticMap));
}

TEST(QuorMapCenter, TarPitsAreBurntIntoThePrimaryMapButNotOverUnknown) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  auto staticMap = std::make_shared<Costmap2D>(40, 40, 0.05f, 0.0f, 0.0f, 0);
  // This cell is inside the pit, which spans cells 10 to 19 both ways (0.5 / 0.05 to 1 / 0.05), so
  // it would be overwritten if unknown were not spared.
  staticMap->setCost(15, 15, 255);
  auto data = input(staticMap);
  data->mapInfo = quor_test::mapInfoWith({quor_test::polygonFeature(
      int(MapPolygonType::tarPit), "[[0.5,0.5],[1,0.5],[1,1],[0.5,1],[0.5,0.5]]")});
  center->setCustomData(data);
  const auto primary = center->primaryMap();
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->getCost(12, 12), 128) << "the default tar-pit cost";
  EXPECT_EQ(primary->getCost(15, 15), 255);
  // Column 9 is the first one outside the pit, where the cost has started to fall.
  const int beside = primary->getCost(9, 12);
  EXPECT_GT(beside, 0);
  EXPECT_LT(beside, 128);
  EXPECT_EQ(primary->getCost(30, 30), 0) << "beyond the 0.25 m fall";
  // A tar pit acts through the primary map only and is not listed among the no-passing zones.
  EXPECT_EQ(center->mapFeatureSet()->noPassingZones.size(), 0u);
}

TEST(QuorMapCenter, FeatureSetComesFromTheInputsOverlays) {
  sp<QuorMapCenter> center = QuorMapCenter::sharedInstance();
  // No static map is needed, as the features depend on the overlays alone.
  auto data = input(nullptr);
  data->mapInfo = quor_test::mapInfoWith(
      {quor_test::lineFeature(int(MapPolylineType::virtualWall), "[[0,0],[1,0]]"),
       quor_test::polygonFeature(int(MapPolygonType::noPassingZone), "[[0,0],[1,0],[1,1],[0,0]]")});
  center->setCustomData(data);
  sp<MapFeatureSet> features = center->mapFeatureSet();
  ASSERT_TRUE(features);
  EXPECT_EQ(features->virtualWalls.size(), 1u);
  EXPECT_EQ(features->noPassingZones.size(), 1u);
  EXPECT_EQ(center->mapFeatureSet(), features) << "built once per input";
  // A record without overlays must not leave the previous features in place.
  center->setCustomData(input(nullptr));
  EXPECT_TRUE(center->mapFeatureSet()->virtualWalls.empty());
}

}  // namespace
}  // namespace quor
