#pragma once
// The span rasteriser: turns a footprint polygon, already moved to its pose
// (world metres), into the row spans of the grid cells it covers.
//
// The polygon's outline is walked cell by cell (the segment cell walk of the
// costmap builders); every row's span then reaches from its leftmost to its
// rightmost outline cell, so a concave polygon's notches count as covered.
// That is the footprint test the collision detector wants: a robot cannot
// slip an obstacle into a notch of its own outline.
//
// The rasterisers never fail: a polygon entirely outside the grid gives no
// spans, and so do a resolution that is not positive or a vertex that is
// not a finite number. Scratch vectors are the caller's, so repeated calls
// allocate nothing once they have grown.

#include <vector>

#include "collision/cell_span.h"
#include "geometry/point2.h"

namespace quor {

class Costmap2D;

// Replaces out by the outline cells of the closed polygon, in cells of the
// grid given by origin and resolution. Each vertex cell occurs once; the
// closing edge from the last vertex back to the first is included. A single
// point (or no point) gives an empty outline.
void tracePolygonOutline(float originX, float originY, float resolution, const kivo::Point2* points,
                         int count, std::vector<kivo::Point2i>* out);

// Replaces out by the polygon's spans in the grid's cells, sorted by row and
// clipped to the grid (rows outside are left out, spans are shortened at
// the left and right borders). The scratch vector receives the outline.
void rasterizeFootprintSpans(std::vector<kivo::Point2i>* scratch, const Costmap2D& grid,
                             const kivo::Point2* points, int count, std::vector<CellSpan>* out);

// The same for a grid given by origin and resolution only, without clipping.
void rasterizeSpansUnclipped(std::vector<kivo::Point2i>* scratch, float originX, float originY,
                             float resolution, const kivo::Point2* points, int count,
                             std::vector<CellSpan>* out);

}  // namespace quor
