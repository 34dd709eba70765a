// Compiled without the shift-base check of the sanitizer build: AGG's
// scanline sweep shifts negative coverage sums left, which is the arithmetic
// shift on every supported compiler and defined from C++20 on.
#include "map_center/polygon_raster.h"

#include <agg_basics.h>
#include <agg_color_gray.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <cmath>

#include "costmap/costmap_2d.h"
#include "polyline/kivo_polyline.h"

namespace quor {

bool polygonIsFinite(const KivoPolyline& polygon) {
  for (int32_t i = 0; i < polygon.count(); ++i) {
    if (!std::isfinite(polygon[i].x) || !std::isfinite(polygon[i].y))
      return false;
  }
  return true;
}

void drawPolygonCoverage(const KivoPolyline& polygon, uint8_t cost, Costmap2D* grid) {
  const int sizeX = grid->sizeX();
  const int sizeY = grid->sizeY();
  if (!grid->costs() || sizeX <= 0 || sizeY <= 0 || polygon.count() < 1 ||
      !polygonIsFinite(polygon) || !(grid->resolution() > 0.0f))
    return;

  using PixelFormat = agg::pixfmt_gray8;
  agg::rendering_buffer buffer(grid->costs(), unsigned(sizeX), unsigned(sizeY), sizeX);
  PixelFormat pixels(buffer);
  agg::renderer_base<PixelFormat> renderer(pixels);
  renderer.clip_box(0, 0, sizeX - 1, sizeY - 1);
  // Clipping in double keeps vertices far outside the grid out of AGG's
  // fixed-point range; the clip rectangle lies a cell beyond the grid, so it
  // never changes a covered fraction inside it.
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
  rasterizer.filling_rule(agg::fill_non_zero);
  rasterizer.gamma(agg::gamma_none());
  rasterizer.clip_box(-1.0, -1.0, double(sizeX) + 1.0, double(sizeY) + 1.0);

  // Vertices in cells: (world - origin) * k, k = 1 / resolution rounded to
  // float once, so all polygons of a grid scale alike.
  const float k = float(1.0 / double(grid->resolution()));
  const float originX = grid->originX();
  const float originY = grid->originY();
  for (int32_t i = 0; i < polygon.count(); ++i) {
    const float x = (polygon[i].x - originX) * k;
    const float y = (polygon[i].y - originY) * k;
    if (i == 0)
      rasterizer.move_to_d(x, y);
    else
      rasterizer.line_to_d(x, y);
  }
  agg::scanline_u8 scanline;
  agg::render_scanlines_aa_solid(rasterizer, scanline, renderer, agg::gray8(cost, 255));
}

}  // namespace quor
