// Compiled without the shift-base check of the sanitizer build: AGG's
// scanline sweep shifts negative coverage sums left, which is the arithmetic
// shift on every supported compiler and defined from C++20 on.
#include "tools/map_overlay_painter.h"

#include <agg_basics.h>
#include <agg_color_gray.h>
#include <agg_conv_stroke.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>

#include <cmath>
#include <cstdint>

#include <quor_msgs/map_msg.h>

#include "map_info/map_enums.h"
#include "map_info/map_info.h"
#include "messages/map_grid_conversions.h"
#include "polyline/kivo_polyline.h"

namespace quor {
namespace {

constexpr uint8_t kPassableValue = 255;
constexpr uint8_t kBlockedValue = 0;
constexpr double kVirtualWallWidth = 0.1;  // metres
constexpr double kVirtualWallMiterLimit = 2.0;

using PixelFormat = agg::pixfmt_gray8;
// Clipping in double keeps vertices far outside the grid out of AGG's
// fixed-point range.
using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

// World metres to cells of one map.
struct CellTransform {
  float originX = 0.0f;
  float originY = 0.0f;
  float resolution = 1.0f;

  kivo::Point2 toCell(const kivo::Point2& world) const {
    return {(world.x - originX) / resolution, (world.y - originY) / resolution};
  }
};

// False when any point lies at no finite cell (a non-finite coordinate, or
// one that overflows float on the way to cells).
bool hasFiniteCells(const KivoPolyline& polyline, const CellTransform& transform) {
  for (int32_t i = 0; i < polyline.count(); ++i) {
    const kivo::Point2 cell = transform.toCell(polyline[i]);
    if (!std::isfinite(cell.x) || !std::isfinite(cell.y))
      return false;
  }
  return true;
}

// A polyline's points in cell space as an AGG vertex source: the first point
// a move-to, every further one a line-to.
class CellPolylineSource {
 public:
  CellPolylineSource(const KivoPolyline& polyline, const CellTransform& transform)
      : _polyline(polyline), _transform(transform) {}

  void rewind(unsigned) { _index = 0; }
  unsigned vertex(double* x, double* y) {
    if (_index >= _polyline.count())
      return agg::path_cmd_stop;
    const kivo::Point2 cell = _transform.toCell(_polyline[_index]);
    *x = cell.x;
    *y = cell.y;
    return _index++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
  }

 private:
  const KivoPolyline& _polyline;
  const CellTransform& _transform;
  int32_t _index = 0;
};

// The map's cells as an AGG canvas, or nothing for a map that cannot be
// painted.
class MapCanvas {
 public:
  explicit MapCanvas(quor_msgs::MapMsg& map) {
    const float resolution = map.metadata.resolution;
    const int64_t cells =
        telvor_gui::checkedGridCellCount(map.metadata.width, map.metadata.height, map.data.size());
    if (cells <= 0 || !std::isfinite(resolution) || !(resolution > 0.0f))
      return;
    _width = map.metadata.width;
    _height = map.metadata.height;
    _buffer.attach(map.data.data(), unsigned(_width), unsigned(_height), _width);
    _transform.originX = float(map.metadata.origin.position.x);
    _transform.originY = float(map.metadata.origin.position.y);
    _transform.resolution = resolution;
    _valid = true;
  }

  bool valid() const { return _valid; }
  const CellTransform& transform() const { return _transform; }

  void resetRasterizer(Rasterizer* rasterizer) const {
    rasterizer->reset();
    rasterizer->filling_rule(agg::fill_non_zero);
    // A margin of one cell: clipping there never changes what a shape
    // covers inside the grid.
    rasterizer->clip_box(-1.0, -1.0, double(_width) + 1.0, double(_height) + 1.0);
  }

  void addPolygon(Rasterizer* rasterizer, const KivoPolyline& polygon) const {
    if (polygon.count() < 1 || !hasFiniteCells(polygon, _transform))
      return;
    for (int32_t i = 0; i < polygon.count(); ++i) {
      const kivo::Point2 cell = _transform.toCell(polygon[i]);
      if (i == 0)
        rasterizer->move_to_d(cell.x, cell.y);
      else
        rasterizer->line_to_d(cell.x, cell.y);
    }
  }

  // Every cell the rasterizer's shapes touch takes the value, unblended.
  void render(Rasterizer* rasterizer, uint8_t value) {
    PixelFormat pixels(_buffer);
    agg::renderer_base<PixelFormat> renderer(pixels);
    renderer.clip_box(0, 0, _width - 1, _height - 1);
    agg::scanline_bin scanline;
    agg::render_scanlines_bin_solid(*rasterizer, scanline, renderer,
                                    agg::gray8(agg::int8u(value), 255));
  }

 private:
  agg::rendering_buffer _buffer;
  CellTransform _transform;
  int _width = 0;
  int _height = 0;
  bool _valid = false;
};

void fillPolygonsOfType(quor_msgs::MapMsg& map, const MapInfo& mapInfo, MapPolygonType type,
                        uint8_t value) {
  MapCanvas canvas(map);
  if (!canvas.valid())
    return;
  Rasterizer rasterizer;
  canvas.resetRasterizer(&rasterizer);
  for (const MapPolygon& polygon : mapInfo.polygons) {
    if (polygon.type == int32_t(type) && polygon.area)
      canvas.addPolygon(&rasterizer, *polygon.area);
  }
  canvas.render(&rasterizer, value);
}

}  // namespace

void drawPassableZones(quor_msgs::MapMsg& map, const MapInfo& mapInfo) {
  fillPolygonsOfType(map, mapInfo, MapPolygonType::passableZone, kPassableValue);
}

void drawMapInfoOverlays(quor_msgs::MapMsg& map, const MapInfo& mapInfo) {
  fillPolygonsOfType(map, mapInfo, MapPolygonType::noPassingZone, kBlockedValue);

  MapCanvas canvas(map);
  if (!canvas.valid())
    return;
  Rasterizer rasterizer;
  canvas.resetRasterizer(&rasterizer);
  const double width = kVirtualWallWidth / double(canvas.transform().resolution);
  for (const MapPolyline& line : mapInfo.polylines) {
    if (line.type != int32_t(MapPolylineType::virtualWall) || !line.polyline ||
        line.polyline->count() < 1 || !hasFiniteCells(*line.polyline, canvas.transform()))
      continue;
    CellPolylineSource source(*line.polyline, canvas.transform());
    agg::conv_stroke<CellPolylineSource> stroke(source);
    stroke.width(width);
    stroke.line_cap(agg::square_cap);
    stroke.line_join(agg::miter_join);
    stroke.miter_limit(kVirtualWallMiterLimit);
    rasterizer.add_path(stroke);
  }
  canvas.render(&rasterizer, kBlockedValue);
}

}  // namespace quor
