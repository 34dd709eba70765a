#pragma once
// PotentialMapItem: the potential field of the last NavFn planning run,
// from blue at the lowest reached potential to red at the highest; cells
// the search never reached (value exactly 1e10) are clear. From 80 pixels
// per cell the picture gives way to each visible reached cell's value,
// with 2 decimals, in the cell's colour.
//
// Item coordinates are cells of the searched grid.
//
// The values are shared with whoever filled them (the planner's debug
// record), never copied: a field of a whole site's map is tens of megabytes
// and the plan page hands it over after every planning run. The item keeps
// them alive while it shows them and reads them again when it writes cell
// values at high zoom; an owner that changes them calls setPotentials again
// (until then the texts follow the new values, never past their end).
//
// GUI thread only; owned by the scene.

#include <memory>
#include <vector>

#include "graphics/grid_geometry.h"
#include "graphics/grid_pixmap_item.h"

class PotentialMapItem : public GridPixmapItem {
 public:
  explicit PotentialMapItem(QGraphicsItem* parent = nullptr);

  using Values = std::shared_ptr<const std::vector<float>>;

  // Values row after row, width × height of the geometry. A geometry whose
  // resolution is not above 0 shows nothing and lets go of the values. No
  // values, fewer values than cells (a short grid), or no reached value,
  // show nothing. Values that are not finite count as unreached.
  void setPotentials(Values values, const GridGeometry& geometry);

  // The values shown; null when nothing is shown.
  const Values& potentials() const { return _values; }

  // The colour of a value given the reached range (opaque purple when the
  // range is a single value).
  static QRgb colorOf(float value, float minimum, float maximum);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  bool _isReached(size_t index) const;

  int32_t _width = 0;
  int32_t _height = 0;
  Values _values;
  float _minimum = 0.0f;
  float _maximum = -1.0f;
};
