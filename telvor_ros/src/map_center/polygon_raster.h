#pragma once
// Anti-aliased drawing of a polygon into a costmap's cost bytes with
// Anti-Grain Geometry: non-zero winding, no gamma, full opacity. A cell the
// polygon covers fully becomes exactly the cost; a partly covered cell is
// blended from its old value towards the cost by its covered fraction.

#include <cstdint>

class KivoPolyline;

namespace quor {

class Costmap2D;

// True when every point of the polygon is a finite number.
bool polygonIsFinite(const KivoPolyline& polygon);

// Draws the ring (world metres; the closing edge implied) into the grid,
// row index = cell y. Polygons with a point that is not finite, or with no
// points, draw nothing; vertices far outside the grid are clipped.
void drawPolygonCoverage(const KivoPolyline& polygon, uint8_t cost, Costmap2D* grid);

}  // namespace quor
