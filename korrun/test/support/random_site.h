#pragma once
// A site of random racks, rooms and corridors, for checks that two ways of
// one search agree on grids nobody drew by hand: lethal blocks with aisles
// of random widths (many of them narrow passages for a robot of 0.35 to
// 1 m), bands of inscribed cells, unknown patches, single lethal cells and
// free cells of random low costs; walls along some of the borders only, so
// that the grid's own border counts too. The same seed gives the same grid.

#include <cstdint>

#include "costmap/costmap_2d.h"

namespace quor {
namespace test {

Costmap2D randomSite(int sizeX, int sizeY, uint32_t seed, float resolution = 0.05f);

}  // namespace test
}  // namespace quor
