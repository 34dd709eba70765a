#include "graphics/grid_geometry.h"

#include "costmap/costmap_2d.h"

GridGeometry GridGeometry::of(const quor::Costmap2D* costmap) {
  if (costmap == nullptr)
    return GridGeometry();
  return GridGeometry{costmap->sizeX(), costmap->sizeY(), costmap->originX(), costmap->originY(),
                      costmap->resolution()};
}
