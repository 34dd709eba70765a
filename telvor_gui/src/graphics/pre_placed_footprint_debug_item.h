#pragma once
// PrePlacedFootprintDebugItem: shows where the collision checker believes
// the robot is. The planner tests footprints snapped to a quarter cell and a
// 2-degree heading bin (quor::PrePlacedFootprint); this item draws the
// robot's footprint at that snapped pose, and, when asked, an image of the
// obstacle-costmap cells that the precise footprint and the snapped one
// cover: orange for precise only, blue for snapped only, grey for both.
//
// The kind chooses the costmap: lowRes the 5 cm low-resolution obstacle
// costmap, highRes the 2 cm high-resolution one, none shows nothing. The
// footprint is in the robot frame (metres, +y forward); the item is placed
// at the snapped pose and turned by yaw - 90 degrees. The cell-difference
// image is a top-level pixmap item of the same scene (cells, row 0 at the
// costmap origin, scaled by the resolution), owned by this item and deleted
// with it. GUI thread only.

#include <QGraphicsPolygonItem>
#include <memory>
#include <vector>

#include "collision/cell_span.h"
#include "core/option_enums.h"
#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "object/some.h"

class QGraphicsPixmapItem;

namespace quor {
class Costmap2D;
class PrePlacedFootprint;
}  // namespace quor

class PrePlacedFootprintDebugItem : public QGraphicsPolygonItem {
 public:
  explicit PrePlacedFootprintDebugItem(QGraphicsItem* parent = nullptr);
  ~PrePlacedFootprintDebugItem() override;
  PrePlacedFootprintDebugItem(const PrePlacedFootprintDebugItem&) = delete;
  PrePlacedFootprintDebugItem& operator=(const PrePlacedFootprintDebugItem&) = delete;

  // The low- (5 cm) and high-resolution (2 cm) obstacle costmaps; either may
  // be null.
  void setCostmaps(const std::shared_ptr<const quor::Costmap2D>& lowRes,
                   const std::shared_ptr<const quor::Costmap2D>& highRes);
  void setFootprint(const std::vector<kivo::Point2>& footprint);
  // Nothing when unchanged.
  void setKind(PrePlacedFootprintKind kind);
  // The precise robot pose; the item is placed at its snapped form.
  void setPose(const Some<kivo::Pose2>& pose);
  // Shows or hides the cell-difference image.
  void setShowCellDifference(bool show);

  PrePlacedFootprintKind kind() const { return _kind; }
  const Some<kivo::Pose2>& pose() const { return _pose; }
  bool showCellDifference() const { return _showCellDifference; }
  // Null until the cell difference is first built.
  QGraphicsPixmapItem* cellDifferenceItem() const { return _cellDifferenceItem; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget = nullptr) override;

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

 private:
  // Makes the pre-placer for the kind's resolution anew when it changed (or
  // always when forced) and places the item at the snapped pose. True when
  // the polygon must be rebuilt.
  bool updatePrePlacedPose(bool force);
  void _updatePolygon();
  void _updateCellDifference();
  bool _showsFootprint() const;

  std::unique_ptr<quor::PrePlacedFootprint> _prePlacer;
  std::vector<kivo::Point2i> _scratch;
  std::vector<quor::CellSpan> _preciseSpans;
  std::vector<quor::CellSpan> _prePlacedSpans;
  std::vector<kivo::Point2> _moved;
  std::shared_ptr<const quor::Costmap2D> _lowResCostmap;
  std::shared_ptr<const quor::Costmap2D> _highResCostmap;
  std::vector<kivo::Point2> _footprint;
  Some<kivo::Pose2> _pose;
  PrePlacedFootprintKind _kind = PrePlacedFootprintKind::none;
  bool _showCellDifference = false;
  QGraphicsPixmapItem* _cellDifferenceItem = nullptr;
};
