#include "graphics/grid_geometry.h"

#include "costmap/costmap_2d.h"
#include "quor_msgs/map_msg.h"

GridGeometry GridGeometry::of(const quor::Costmap2D* costmap) {
  if (costmap == nullptr)
    return GridGeometry();
  return GridGeometry{costmap->sizeX(), costmap->sizeY(), costmap->originX(), costmap->originY(),
                      costmap->resolution()};
}

GridGeometry GridGeometry::of(const quor_msgs::MapMsg& map) {
  // Out of line: GCC 12 at -O3 has been seen to hand the caller the double
  // origin in place of its float, which places the map off its cells.
  return GridGeometry{map.metadata.width, map.metadata.height,
                      float(map.metadata.origin.position.x), float(map.metadata.origin.position.y),
                      map.metadata.resolution};
}
