/*
 * Tests a small cache of inflated maps keyed by inflation parameters. Maps are inserted and looked
 * up with the expected cell counts, and the log lines tell a hit, a miss and a size mismatch
 * apart.
 */
#include "map_center/primary_map_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/ros_log_capture.h"

namespace quor {
namespace {

using Texts = std::vector<std::string>;

std::shared_ptr<Costmap2D> grid(int sizeX, int sizeY) {
  return std::make_shared<Costmap2D>(sizeX, sizeY, 0.05f, 0.0f, 0.0f, 0);
}

TEST(PrimaryMapCache, FindsByExactInflationValuesAndCellCountsAndLogsTheOutcome) {
  quor_test::RosLogCapture log;
  PrimaryMapCache cache;
  const InflateParams defaults;
  const InflateParams wider{0.5f, 7.0f, 0.248f};

  EXPECT_EQ(cache.find(defaults, 10, 10), nullptr);
  EXPECT_EQ(log.texts(), Texts{}) << "an empty cache finds nothing silently";

  const auto map = grid(10, 10);
  cache.insert(defaults, map);
  EXPECT_EQ(cache.find(defaults, 10, 10), map);
  EXPECT_EQ(cache.find(wider, 10, 10), nullptr);
  // Keys are compared exactly, with no tolerance: a difference in the seventh decimal is already a
  // miss.
  EXPECT_EQ(cache.find(InflateParams{0.352f, 7.0f, 0.2480001f}, 10, 10), nullptr);
  // The key matches but the map has 10 rows, not 11. Nothing is returned, and the log gives a
  // warning instead of a miss.
  EXPECT_EQ(cache.find(defaults, 10, 11), nullptr);
  EXPECT_EQ(log.texts(),
            (Texts{"INFO QuorMapCenter::_createPrimaryMap(), primary map cache hit.",
                   "INFO QuorMapCenter::_createPrimaryMap(), primary map cache miss.",
                   "INFO QuorMapCenter::_createPrimaryMap(), primary map cache miss.",
                   "WARN QuorMapCenter::_createPrimaryMap(), primary map cache result fails the "
                   "size check."}));
}

TEST(PrimaryMapCache, KeepsTheTwoNewestEntriesNewestFirst) {
  PrimaryMapCache cache;
  const InflateParams a{0.1f, 7.0f, 0.2f};
  const InflateParams b{0.2f, 7.0f, 0.2f};
  const InflateParams c{0.3f, 7.0f, 0.2f};
  // Each map has its own size, so a lookup must also pass the size that belongs to its key.
  cache.insert(a, grid(1, 1));
  cache.insert(b, grid(2, 2));
  cache.insert(c, grid(3, 3));
  // The third insert pushed out the oldest entry, the one under the first key.
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.entries().front().key, c);
  EXPECT_EQ(cache.entries().back().key, b);
  EXPECT_EQ(cache.find(a, 1, 1), nullptr);

  // A found entry keeps its place; the first equal key from the front wins.
  const auto newer = grid(2, 2);
  // An equal key may be inserted again; the lookup must then return the new map, not the earlier
  // one.
  cache.insert(b, newer);
  EXPECT_EQ(cache.find(b, 2, 2), newer);
  EXPECT_EQ(cache.entries().front().map, newer);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace quor
