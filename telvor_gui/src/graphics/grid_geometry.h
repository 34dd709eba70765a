#pragma once
// GridGeometry: where a grid of cells lies in the map: `width` × `height`
// cells (row after row, row 0 at the origin), the world position of the
// lower-left corner of cell (0, 0) in metres and the cell edge in metres.
// A resolution that is not above 0 (or not a number) means there is no
// grid. The map items take it wherever a grid arrives without a costmap or
// map message around it (search results, potential fields).

#include <cmath>
#include <cstdint>

#include "messages/message_fwd.h"

namespace quor {
class Costmap2D;
}  // namespace quor

struct GridGeometry {
  int32_t width = 0;
  int32_t height = 0;
  float originX = 0.0f;
  float originY = 0.0f;
  float resolution = 0.0f;

  // The costmap's cell counts, origin and resolution; all 0 for null.
  static GridGeometry of(const quor::Costmap2D* costmap);
  // The map message's cell counts, resolution and origin x and y narrowed
  // to float, as every map item places a map.
  static GridGeometry of(const quor_msgs::MapMsg& map);

  // A positive finite resolution and a finite origin.
  bool isValid() const {
    return resolution > 0.0f && std::isfinite(resolution) && std::isfinite(originX) &&
           std::isfinite(originY);
  }
};
