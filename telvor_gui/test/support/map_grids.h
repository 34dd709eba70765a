#pragma once
// Small map messages and costmaps written as rows, for the tests of the map
// conversions and the planning-map cache.

#include <cstdint>
#include <vector>

#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include "costmap/costmap_2d.h"

namespace telvor_test {

using GridRows = std::vector<std::vector<uint8_t>>;

// A map message of grey levels, row 0 at the origin (1.25, -2.1).
inline boost::shared_ptr<quor_msgs::MapMsg> greyMapMsg(const GridRows& rows, float resolution,
                                                       bool dynamic = false) {
  auto map = boost::make_shared<quor_msgs::MapMsg>();
  map->metadata.resolution = resolution;
  map->metadata.width = rows.empty() ? 0 : int32_t(rows[0].size());
  map->metadata.height = int32_t(rows.size());
  map->metadata.is_dynamic = dynamic;
  map->metadata.origin.position.x = 1.25;
  map->metadata.origin.position.y = -2.1;
  map->metadata.origin.orientation.w = 1.0;
  for (const auto& row : rows) {
    map->data.insert(map->data.end(), row.begin(), row.end());
  }
  return map;
}

// A costmap message of width x height cells at (originX, originY), all of
// cost 0; callers set the cells they need.
inline boost::shared_ptr<quor_msgs::CostmapMsg> freeCostmapMsg(int width, int height,
                                                               float resolution,
                                                               double originX = 0.0,
                                                               double originY = 0.0) {
  auto costmap = boost::make_shared<quor_msgs::CostmapMsg>();
  costmap->metadata.resolution = resolution;
  costmap->metadata.width = width;
  costmap->metadata.height = height;
  costmap->metadata.origin.position.x = originX;
  costmap->metadata.origin.position.y = originY;
  costmap->data.assign(size_t(width) * size_t(height), 0);
  return costmap;
}

// The costs of a costmap as rows, row 0 at the origin.
inline GridRows costRows(const quor::Costmap2D& costmap) {
  GridRows rows(size_t(costmap.sizeY()));
  for (int y = 0; y < costmap.sizeY(); ++y) {
    for (int x = 0; x < costmap.sizeX(); ++x) {
      rows[size_t(y)].push_back(costmap.getCost(x, y));
    }
  }
  return rows;
}

// A `side` x `side` map at 0.05 m, origin (0, 0), for benchmarks: an
// unknown border 8 cells wide around rooms of free space walled every 64
// cells (3.2 m); with `doorWidth` above 0 each wall leaves that many cells
// open at the start of every room, so the rooms join into one region.
inline boost::shared_ptr<quor_msgs::MapMsg> roomsMapMsg(int side, int doorWidth = 0) {
  auto map = boost::make_shared<quor_msgs::MapMsg>();
  map->metadata.resolution = 0.05f;
  map->metadata.width = side;
  map->metadata.height = side;
  map->metadata.origin.orientation.w = 1.0;
  map->data.resize(size_t(side) * size_t(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint8_t grey = 254;
      if (x < 8 || y < 8 || x >= side - 8 || y >= side - 8) {
        grey = 128;
      } else if ((x % 64 == 0 && y % 64 >= doorWidth) || (y % 64 == 0 && x % 64 >= doorWidth)) {
        grey = 0;
      }
      map->data[size_t(y) * size_t(side) + size_t(x)] = grey;
    }
  }
  return map;
}

}  // namespace telvor_test
