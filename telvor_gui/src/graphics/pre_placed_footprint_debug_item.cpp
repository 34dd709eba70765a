/*
 * Shows a footprint at its pre-placed pose, with an image of the cells that exact rasterization
 * and the pre-placed footprint cover. Setters store their input, renew _prePlacer where needed,
 * then the polygon, and the image last, because it reads _prePlacer. The image is a separate
 * top-level item: its cells follow the costmap's axes, while this item turns with the pose. This
 * item therefore moves it between scenes and deletes it.
 */
#include "graphics/pre_placed_footprint_debug_item.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <climits>

#include "builders/footprint_geometry.h"
#include "collision/pre_placed_footprint.h"
#include "collision/span_rasterizer.h"
#include "costmap/costmap_2d.h"
#include "graphics/pose_item_support.h"

namespace {

// Cell values of the difference image: which footprint covers the cell.
constexpr uint8_t kPreciseCell = 1;
// The two values are separate bits, so a cell covered by both becomes 3; the results double as
// colour table indexes.
constexpr uint8_t kPrePlacedCell = 2;

// A result of 0 means that the kind has no pre-placer.
float resolutionOf(PrePlacedFootprintKind kind) {
  switch (kind) {
    case PrePlacedFootprintKind::lowRes:
      return 0.05f;
    case PrePlacedFootprintKind::highRes:
      return 0.02f;
    default:
      return 0.0f;
  }
}

}  // namespace

PrePlacedFootprintDebugItem::PrePlacedFootprintDebugItem(QGraphicsItem* parent)
    : QGraphicsPolygonItem(parent) {
  setPen(outlinePen(QColor(Qt::blue).lighter(150)));
}

PrePlacedFootprintDebugItem::~PrePlacedFootprintDebugItem() {
  // The companion is not a child item, so Qt would not delete it with this one. It is null if no
  // image was ever updated.
  delete _cellDifferenceItem;
}

void PrePlacedFootprintDebugItem::setCostmaps(
    const std::shared_ptr<const quor::Costmap2D>& lowRes,
    const std::shared_ptr<const quor::Costmap2D>& highRes) {
  _lowResCostmap = lowRes;
  _highResCostmap = highRes;
  if (updatePrePlacedPose(false))
    _updatePolygon();
  _updateCellDifference();
}

void PrePlacedFootprintDebugItem::setFootprint(const std::vector<kivo::Point2>& footprint) {
  _footprint = footprint;
  // Forced, because the resolution is unchanged here but the pre-placer was built from the old
  // footprint.
  updatePrePlacedPose(true);
  _updatePolygon();
  _updateCellDifference();
}

void PrePlacedFootprintDebugItem::setKind(PrePlacedFootprintKind kind) {
  if (kind == _kind)
    return;
  _kind = kind;
  if (updatePrePlacedPose(false))
    _updatePolygon();
  _updateCellDifference();
}

void PrePlacedFootprintDebugItem::setPose(const Some<kivo::Pose2>& pose) {
  const bool presenceChanged = pose.hasValue != _pose.hasValue;
  _pose = pose;
  // With a pre-placer the outline stands where the pre-placed footprint does, not at the true
  // pose; _pose keeps the true one.
  if (_pose.hasValue)
    placeAtPose(this, _prePlacer ? _prePlacer->toPrePlacedPose(_pose.value) : _pose.value);
  if (presenceChanged)
    _updatePolygon();
  // The image is updated even while hidden, so setShowCellDifference has only to switch
  // visibility.
  _updateCellDifference();
}

void PrePlacedFootprintDebugItem::setShowCellDifference(bool show) {
  _showCellDifference = show;
  if (_cellDifferenceItem)
    _cellDifferenceItem->setVisible(show);
}

void PrePlacedFootprintDebugItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                        QWidget* widget) {
  Q_UNUSED(option);
  Q_UNUSED(widget);
  paintPoseOutline(painter, *this, _showsFootprint());
}

QVariant PrePlacedFootprintDebugItem::itemChange(GraphicsItemChange change, const QVariant& value) {
  // Qt sends this change after the move, with the new scene as the value, or null when the item
  // was removed.
  if (change == ItemSceneHasChanged)
    moveCompanionToScene(_cellDifferenceItem, value.value<QGraphicsScene*>());
  return QGraphicsPolygonItem::itemChange(change, value);
}

bool PrePlacedFootprintDebugItem::updatePrePlacedPose(bool force) {
  const float resolution = resolutionOf(_kind);
  // Without force, a pre-placer that already fits the kind is kept, and false tells the caller
  // that the polygon can stay.
  if (!force) {
    if (resolution == 0.0f && !_prePlacer)
      return false;
    if (_prePlacer && _prePlacer->costmapResolution() == resolution)
      return false;
  }
  _prePlacer.reset();
  if (resolution > 0.0f)
    _prePlacer = std::make_unique<quor::PrePlacedFootprint>(_footprint, resolution);
  if (_prePlacer && _pose.hasValue)
    placeAtPose(this, _prePlacer->toPrePlacedPose(_pose.value));
  return true;
}

bool PrePlacedFootprintDebugItem::_showsFootprint() const {
  return _pose.hasValue && _kind != PrePlacedFootprintKind::none;
}

void PrePlacedFootprintDebugItem::_updatePolygon() {
  setPolygon(_showsFootprint() ? toPolygonF(_footprint) : QPolygonF());
}

void PrePlacedFootprintDebugItem::_updateCellDifference() {
  // Made on first use; until then setShowCellDifference only stores its flag, which is applied
  // here.
  if (!_cellDifferenceItem) {
    _cellDifferenceItem = new QGraphicsPixmapItem();
    _cellDifferenceItem->setVisible(_showCellDifference);
    moveCompanionToScene(_cellDifferenceItem, scene());
  }
  const quor::Costmap2D* costmap = nullptr;
  if (_kind == PrePlacedFootprintKind::lowRes)
    costmap = _lowResCostmap.get();
  else if (_kind == PrePlacedFootprintKind::highRes)
    costmap = _highResCostmap.get();
  // Clearing the pixmap keeps the image of an earlier pose or kind from staying on the map.
  if (!_pose.hasValue || !_prePlacer || !costmap) {
    _cellDifferenceItem->setPixmap(QPixmap());
    return;
  }

  const kivo::Pose2& pose = _pose.value;
  // The footprint's forward axis is +y, so yaw is reduced by a quarter turn, as in
  // poseItemRotation. The calc call below gets the pose unturned.
  quor::transformFootprint(pose.x, pose.y, pose.theta - 1.5707964f, _footprint, &_moved);
  quor::rasterizeFootprintSpans(&_scratch, *costmap, _moved.data(), int(_moved.size()),
                                &_preciseSpans);
  _prePlacer->calc(costmap, pose, &_prePlacedSpans);

  // The extremes start reversed, so with no cells the from values stay above the to values and the
  // check below catches it. The ends are exclusive: a span in row 4 from column 10 with length 3
  // gives rows 4 to 5 and columns 10 to 13.
  int64_t rowFrom = INT64_MAX;
  int64_t rowTo = INT64_MIN;
  int64_t columnFrom = INT64_MAX;
  int64_t columnTo = INT64_MIN;
  for (const std::vector<quor::CellSpan>* spans : {&_preciseSpans, &_prePlacedSpans}) {
    for (const quor::CellSpan& span : *spans) {
      if (span.length <= 0)
        continue;
      rowFrom = std::min<int64_t>(rowFrom, span.row);
      rowTo = std::max<int64_t>(rowTo, int64_t(span.row) + 1);
      columnFrom = std::min<int64_t>(columnFrom, span.firstColumn);
      columnTo = std::max<int64_t>(columnTo, int64_t(span.firstColumn) + span.length);
    }
  }
  if (rowFrom >= rowTo || columnFrom >= columnTo) {
    _cellDifferenceItem->setPixmap(QPixmap());
    return;
  }

  // The spans are clipped to the costmap, so the box is no larger than it.
  const int width = int(columnTo - columnFrom);
  const int height = int(rowTo - rowFrom);
  QImage image(width, height, QImage::Format_Indexed8);
  // In index order: clear for no cover, orange for the exact footprint alone, blue for the
  // pre-placed one alone, and faint grey where they agree.
  image.setColorTable({qRgba(0, 0, 0, 0), qRgba(241, 108, 35, 192), qRgba(43, 106, 153, 192),
                       qRgba(128, 128, 128, 64)});
  // A new QImage holds undefined pixels, and mark only sets bits, so the zeros must come first.
  image.fill(0);
  auto mark = [&](const std::vector<quor::CellSpan>& spans, uint8_t bit) {
    for (const quor::CellSpan& span : spans) {
      if (span.length <= 0)
        continue;
      // Spans carry costmap cells; subtracting the box's corner gives image pixels.
      uchar* line = image.scanLine(int(span.row - rowFrom));
      const int from = int(span.firstColumn - columnFrom);
      for (int i = 0; i < span.length; ++i)
        line[from + i] |= bit;
    }
  };
  mark(_preciseSpans, kPreciseCell);
  mark(_prePlacedSpans, kPrePlacedCell);
  _cellDifferenceItem->setPixmap(QPixmap::fromImage(image));
  const float resolution = costmap->resolution();
  // Puts the box's lowest corner at its world position: column 10 at 0.05 m with origin -1 gives x
  // = -0.5. Row 0 of the image is the lowest costmap row and y grows with the row, so no flip is
  // needed.
  _cellDifferenceItem->setPos(qreal(float(columnFrom) * resolution + costmap->originX()),
                              qreal(float(rowFrom) * resolution + costmap->originY()));
  // One pixel is one cell, so the scale is the cell size.
  _cellDifferenceItem->setScale(qreal(resolution));
}
