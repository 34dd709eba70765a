/*
 * Turns mouse, menu and drop events on the map into calls on the view's model and reports what
 * lies under the cursor. Positions arrive in viewport pixels and go through mapToScene; menu
 * actions capture the resulting scene point by value, so they act where the menu was opened.
 * Building a menu is separate from showing it: the event handlers own the built menu and run it
 * through the menu runner. A rubber-band selection passes from the band signal to the release
 * handler through one stored viewport rectangle.
 */
#include "graphics/graphics_view.h"

#include <cmath>

#include <QAction>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsItem>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStringList>
#include <QTreeWidgetItem>
#include <QUrl>

#include <quor_msgs/voxel_grid_msg.h>

#include "core/prompter.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "geometry/angle.h"
#include "graphics/file_drop_target.h"
#include "graphics/graphics_view_model.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/lidar_point_square.h"
#include "graphics/obstacle_source_text.h"
#include "graphics/status_notice.h"
#include "tools/lidar_auxiliary_data.h"
#include "tools/navi_frame.h"

namespace {

// Item data key set by the page that draws map features: the feature's row.
constexpr int kMapFeatureRowKey = 1;
// Tree row role holding a row's label in the view's menus.
constexpr int kMenuLabelRole = Qt::UserRole + 5;
// How close (metres) a DWA path must pass to the clicked point.
constexpr float kDwaPickDistance = 0.001f;
// Cells with exactly this cost get their obstacle sources added to the status line by
// cellValueText.
constexpr uint8_t kLethalCost = 254;
// The voxel heights are shown above ground; base_link sits this high.
constexpr double kBaseLinkHeight = 0.25;

// A new pose points along +y, upwards on the screen.
float defaultHeading() {
  return kivo::normalizeAnglePositive(float(M_PI / 2.0));
}

kivo::Pose2 poseAt(const QPointF& point, float yaw) {
  kivo::Pose2 pose;
  pose.x = float(point.x());
  pose.y = float(point.y());
  pose.theta = yaw;
  return pose;
}

// The pose at `point` that keeps the heading of `current` when it is set.
kivo::Pose2 poseKeepingHeading(const QPointF& point, const Some<kivo::Pose2>& current) {
  // Moving a pose that has theta 0 leaves it facing +x; a pose set for the first time gets pi/2,
  // about 1.5708.
  return poseAt(point, current ? current.value.theta : defaultHeading());
}

// The item carries the row's address as a number, and an item without the key gives null. The row
// is not owned, and buildContextMenu reads its text, so it must still exist while the item carries
// its address.
QTreeWidgetItem* featureRowOf(const QGraphicsItem* item) {
  const QVariant value = item->data(kMapFeatureRowKey);
  return value.isValid() ? reinterpret_cast<QTreeWidgetItem*>(quintptr(value.toULongLong()))
                         : nullptr;
}

// A tree row's label in the menus: its menu-label data when set, else its
// first column's text.
QString rowLabel(const QTreeWidgetItem* item) {
  const QVariant label = item->data(0, kMenuLabelRole);
  return label.isValid() ? label.toString() : item->text(0);
}

// Six significant digits: 0.1234567 becomes 0.123457 and 1234567 becomes 1.23457e+06.
QString general(double value) {
  return QString::number(value, 'g', 6);
}

}  // namespace

GraphicsView::GraphicsView(QWidget* parent) : QGraphicsView(parent) {
  // With y flipped, a smaller viewport y maps to a larger scene y, which is why a heading of pi/2
  // points up on the screen.
  scale(1, -1);
  setDragMode(QGraphicsView::ScrollHandDrag);
  // This policy makes Qt emit customContextMenuRequested, the signal connected next, instead of
  // calling contextMenuEvent.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          &GraphicsView::onCustomContextMenuRequested);
  connect(this, &QGraphicsView::rubberBandChanged, this, &GraphicsView::onRubberBandChanged);
  // mouseMoveEvent uses the zoomer without a null test, so it has to exist from construction on.
  _zoomer = new GraphicsViewZoomer(this);
  setAcceptDrops(true);
  // exec blocks until the menu closes, which lets the callers hold the menu in a local unique_ptr.
  // A replacement runner must likewise be done with the menu when it returns.
  _menuRunner = [](QMenu& menu, const QPoint& globalPos) { menu.exec(globalPos); };
}

GraphicsView::~GraphicsView() = default;

// The runner is called without a test for emptiness; an empty std::function would throw
// std::bad_function_call at the next menu.
void GraphicsView::setMenuRunner(MenuRunner runner) {
  _menuRunner = std::move(runner);
}

void GraphicsView::setMode(int mode) {
  // Returning early keeps modeChanged silent when nothing changes, so a listener that sets the
  // same mode back does not cause a loop.
  if (mode == _mode) {
    return;
  }
  // Stored before the signal goes out, so a slot that calls mode() reads the new value.
  _mode = mode;
  if (mode == kHandDragMode) {
    setDragMode(QGraphicsView::ScrollHandDrag);
  } else if (mode == kRubberBandMode) {
    setDragMode(QGraphicsView::RubberBandDrag);
  }
  emit modeChanged();
}

// --- Mouse ---

void GraphicsView::mousePressEvent(QMouseEvent* event) {
  QGraphicsView::mousePressEvent(event);
  // A new band starts: a click without dragging must not offer the points
  // of the previous band again.
  if (_mode == kRubberBandMode && event->button() == Qt::LeftButton) {
    // The empty rectangle is also invalid, which keeps mouseReleaseEvent from showing its notice
    // after a plain click.
    _lastRubberBandRect = QRect();
  }
  // A right click ends rubber-band selection; its context menu request,
  // which follows, then opens the menu as in hand-drag mode.
  if (_mode == kRubberBandMode && event->button() == Qt::RightButton) {
    // Leaving the mode here, on the press, also makes the release of this right button return
    // before the fog-mark menu.
    _mode = kHandDragMode;
    setDragMode(QGraphicsView::ScrollHandDrag);
    emit modeChanged();
  }
}

void GraphicsView::onRubberBandChanged(QRect rect, QPointF from, QPointF to) {
  Q_UNUSED(from);
  Q_UNUSED(to);
  // Qt reports a null rectangle when the drag ends: keep the last real one.
  if (rect.isValid()) {
    // The rectangle is in viewport coordinates, the ones that items(QRect) expects in the release
    // handler.
    _lastRubberBandRect = rect;
  }
}

void GraphicsView::mouseReleaseEvent(QMouseEvent* event) {
  // Qt's handler ends the band and reports a null rectangle, which onRubberBandChanged ignores, so
  // the last real rectangle is still stored when the menu is built below.
  QGraphicsView::mouseReleaseEvent(event);
  if (_mode != kRubberBandMode) {
    return;
  }
  std::unique_ptr<QMenu> menu = buildRubberBandMenu();
  if (menu && !menu->actions().isEmpty()) {
    _menuRunner(*menu, QCursor::pos());
  } else if (_lastRubberBandRect.isValid()) {
    showStatusNotice(this, _noFogMarkMenuText(items(_lastRubberBandRect, Qt::IntersectsItemShape)));
  }
}

std::unique_ptr<QMenu> GraphicsView::buildRubberBandMenu() {
  // IntersectsItemShape takes in a point as soon as the band touches its shape; it need not lie
  // wholly inside.
  const QList<QPoint> keys = lidarPointKeys(items(_lastRubberBandRect, Qt::IntersectsItemShape));
  if (keys.isEmpty() || _model == nullptr) {
    return nullptr;
  }
  LidarAuxiliaryData* data = _model->lidarAuxiliaryData();
  if (data == nullptr) {
    return nullptr;
  }
  auto menu = std::make_unique<QMenu>();
  addFogMarkActions(menu.get(), data, keys);
  return menu;
}

void GraphicsView::mouseDoubleClickEvent(QMouseEvent* event) {
  QGraphicsView::mouseDoubleClickEvent(event);
  if (_model == nullptr) {
    return;
  }
  const QPointF point = mapToScene(event->pos());
  // The old end pose supplies the heading, so a double click moves the goal without turning it. It
  // stays set even if planRoute returns false, since that result is not used.
  _model->setEndPose(poseKeepingHeading(point, _model->endPose()));
  _model->planRoute();
}

void GraphicsView::mouseMoveEvent(QMouseEvent* event) {
  // Qt's handler goes first so that a hand drag has already scrolled the view when statusText maps
  // the cursor to the scene.
  QGraphicsView::mouseMoveEvent(event);
  // Dragging the map ends zooming about a fixed target.
  if ((event->buttons() & Qt::LeftButton) != 0) {
    _zoomer->clearTargetPoint();
  }
  if (_statusBar != nullptr) {
    // A timeout of 0 leaves the message standing until another replaces it.
    _statusBar->showMessage(statusText(event->pos()), 0);
  }
}

QString GraphicsView::statusText(const QPoint& pos) const {
  const QPointF point = mapToScene(pos);
  QStringList texts;
  texts << QStringLiteral("Screen: (%1, %2)").arg(pos.x()).arg(pos.y());
  // Going through float shows the precision that poses and costmap lookups work with: a scene x of
  // 12345.67891 prints as 12345.6787, not 12345.6789.
  texts << QStringLiteral("World: (%1, %2)")
               .arg(double(float(point.x())), 0, 'f', 4)
               .arg(double(float(point.y())), 0, 'f', 4);
  RouterAtlas* atlas = _model != nullptr ? _model->routerAtlas() : nullptr;
  // Only products already built: a mouse move must never start a rebuild.
  const auto built = [atlas](RouterAtlas::Product product) {
    return atlas != nullptr ? atlas->builtCostmap(product) : nullptr;
  };
  // The pointer returned by built() is a temporary that lives to the end of this statement, so the
  // raw pointer taken from it is usable throughout cellValueText.
  texts << cellValueText(QStringLiteral("StaticMap"),
                         built(RouterAtlas::Product::inflatedStaticCostmap).get(), point);
  texts << cellValueText(QStringLiteral("LoResObsMap"),
                         built(RouterAtlas::Product::lowResObstacleCostmap).get(), point);
  texts << cellValueText(QStringLiteral("HiResObsMap"),
                         built(RouterAtlas::Product::highResObstacleCostmap).get(), point);
  // A missing keep-side costmap leaves its entry out, whereas the three planning maps above then
  // show N/A.
  if (_model != nullptr) {
    if (const std::shared_ptr<quor::Costmap2D> keepSide = _model->keepSideCostmap()) {
      texts << cellValueText(QStringLiteral("KeepSideCostmap"), keepSide.get(), point);
    }
  }
  return texts.join(QStringLiteral("; "));
}

QString GraphicsView::cellValueText(const QString& layer, const quor::Costmap2D* costmap,
                                    const QPointF& scenePoint) {
  // These are read only after worldToMap has succeeded. The tests run in order, null first and
  // then resolution, and the negated comparison also turns away a NaN resolution.
  int mx = 0;
  int my = 0;
  if (costmap == nullptr || !(costmap->resolution() > 0.0f) ||
      !costmap->worldToMap(float(scenePoint.x()), float(scenePoint.y()), &mx, &my)) {
    return layer + QStringLiteral(": N/A");
  }
  const uint8_t cost = costmap->getCost(mx, my);
  QString sources;
  if (cost == kLethalCost) {
    sources = QStringLiteral(", ") + obstacleSourceText(costmap->getAuxValue(mx, my));
  }
  // The uint8_t cost promotes to int and prints as a number: cell (12, 7) with cost 100 gives
  // "StaticMap: (12, 7), 100". The sources are filled in last, so a percent sign in them is not
  // taken for a placeholder.
  return QStringLiteral("%1: (%2, %3), %4%5").arg(layer).arg(mx).arg(my).arg(cost).arg(sources);
}

// --- Fog marks ---

QList<QPoint> GraphicsView::lidarPointKeys(const QList<QGraphicsItem*>& items) {
  QList<QPoint> keys;
  for (const QGraphicsItem* item : items) {
    // qgraphicsitem_cast compares the item's type() value and gives null for other kinds of item,
    // so the square's class needs a type value of its own.
    const auto* square = qgraphicsitem_cast<const LidarPointSquare*>(item);
    if (square != nullptr && square->takesFogMarks()) {
      keys << square->fogMarkKey();
    }
  }
  return keys;
}

QString GraphicsView::_noFogMarkMenuText(const QList<QGraphicsItem*>& items) {
  // A lidar point's square names its row; only points that can take fog
  // marks carry their key as well.
  int unmarkable = 0;
  for (const QGraphicsItem* item : items) {
    const auto* square = qgraphicsitem_cast<const LidarPointSquare*>(item);
    if (square != nullptr && !square->takesFogMarks()) {
      // Counts squares that are lidar points but carry no usable key, which separates an empty
      // band from one whose points cannot be marked.
      ++unmarkable;
    }
  }
  if (unmarkable == 0) {
    return tr("No lidar point in the rectangle.");
  }
  return tr("The %1 lidar point(s) in the rectangle cannot take fog marks: their seq repeats in "
            "their topic.")
      .arg(unmarkable);
}

void GraphicsView::addFogMarkActions(QMenu* menu, LidarAuxiliaryData* data,
                                     const QList<QPoint>& points) {
  if (menu == nullptr || data == nullptr || points.isEmpty()) {
    return;
  }
  bool anyUnmarked = false;
  bool anyMarked = false;
  for (const QPoint& point : points) {
    // The key's x is the lidar frame index and its y the point index, in the order fogMark and
    // setFogMark take them.
    if (data->fogMark(point.x(), point.y())) {
      anyMarked = true;
    } else {
      anyUnmarked = true;
    }
  }
  // The labels count the whole selection, and each action sets the whole selection. With 5 points
  // of which 2 are marked, the menu offers both "Mark all 5 points as fog" and "Clear all 5 fog
  // marks".
  const int count = points.size();
  // The points are copied, but the data is held as a bare pointer, so it must outlive the menu's
  // actions.
  const auto setAll = [data, points](bool fog) {
    for (const QPoint& point : points) {
      data->setFogMark(point.x(), point.y(), fog);
    }
  };
  if (anyUnmarked) {
    const QString label =
        count > 1 ? tr("Mark all %1 points as fog").arg(count) : tr("Mark as fog");
    // This function is static and has no receiver to name; the connection ends with the action,
    // which the menu owns.
    QObject::connect(menu->addAction(label), &QAction::triggered, [setAll] { setAll(true); });
  }
  if (anyMarked) {
    const QString label =
        count > 1 ? tr("Clear all %1 fog marks").arg(count) : tr("Clear fog mark");
    QObject::connect(menu->addAction(label), &QAction::triggered, [setAll] { setAll(false); });
  }
}

// --- Context menu ---

void GraphicsView::onCustomContextMenuRequested(const QPoint& pos) {
  std::unique_ptr<QMenu> menu = buildContextMenu(pos);
  if (menu && !menu->actions().isEmpty()) {
    // Qt gives this position relative to the viewport of a scroll area, not to the view's frame,
    // hence the viewport's own mapping.
    _menuRunner(*menu, viewport()->mapToGlobal(pos));
  }
}

std::unique_ptr<QMenu> GraphicsView::buildContextMenu(const QPoint& pos) {
  if (_mode == kRubberBandMode) {
    return nullptr;
  }
  const QPointF point = mapToScene(pos);
  auto menu = std::make_unique<QMenu>();
  _addPlanningMenu(*menu, point);

  QMenu* v2x = menu->addMenu(tr("V2X"));
  // The model is tested when the action fires rather than when the menu is built, because setModel
  // may change it in between.
  connect(v2x->addAction(tr("Add nearby robot")), &QAction::triggered, this, [this, point] {
    if (_model != nullptr) {
      _model->addCustomRobot(poseAt(point, defaultHeading()), QColor(Qt::black));
    }
  });

  connect(menu->addAction(tr("Show costmap gradients")), &QAction::triggered, this,
          [this, point] { showCostmapGradients(point); });

  // One hit test serves the feature and lidar sections. Qt returns the topmost item first, so the
  // menu rows follow the stacking order.
  const QList<QGraphicsItem*> itemsHere = items(pos);
  QList<QTreeWidgetItem*> featureRows;
  for (const QGraphicsItem* item : itemsHere) {
    if (QTreeWidgetItem* row = featureRowOf(item)) {
      featureRows << row;
    }
  }
  if (!featureRows.isEmpty()) {
    QMenu* features = menu->addMenu(tr("MapInfo features"));
    for (QTreeWidgetItem* row : featureRows) {
      const QString label = row->text(0) + QStringLiteral(": ") + row->text(1);
      connect(features->addAction(label), &QAction::triggered, this,
              [this, row] { emit mapInfoTreeWidgetItemSelected(row); });
    }
  }

  // Without fog data the whole lidar section is left out, including the entries that just select a
  // row.
  LidarAuxiliaryData* fogData = _model != nullptr ? _model->lidarAuxiliaryData() : nullptr;
  if (fogData != nullptr) {
    QList<QTreeWidgetItem*> lidarRows;
    for (const QGraphicsItem* item : itemsHere) {
      const auto* square = qgraphicsitem_cast<const LidarPointSquare*>(item);
      if (square != nullptr && square->row() != nullptr) {
        lidarRows << square->row();
      }
    }
    // Rows and keys are gathered apart because a square may have a row and yet take no fog marks.
    // With no keys, addFogMarkActions adds nothing and the section holds the row entries alone.
    const QList<QPoint> keys = lidarPointKeys(itemsHere);
    if (!lidarRows.isEmpty() || !keys.isEmpty()) {
      QMenu* lidar = menu->addMenu(tr("Lidar points"));
      addFogMarkActions(lidar, fogData, keys);
      for (QTreeWidgetItem* row : lidarRows) {
        connect(lidar->addAction(rowLabel(row)), &QAction::triggered, this,
                [this, row] { emit lidarTreeWidgetItemSelected(row); });
      }
    }
  }

  if (_model != nullptr && !_model->playing()) {
    // Like the voxel column below, paths are looked up only while playback is stopped.
    const QList<QTreeWidgetItem*> paths =
        _model->dwaPathsAt(kivo::Point2{float(point.x()), float(point.y())}, kDwaPickDistance);
    if (!paths.isEmpty()) {
      QMenu* dwa = menu->addMenu(tr("DWA paths"));
      for (QTreeWidgetItem* row : paths) {
        connect(dwa->addAction(rowLabel(row)), &QAction::triggered, this,
                [this, row] { emit dwaPathTreeWidgetItemSelected(row); });
      }
    }
    // Must stay inside this block: the function uses _model without testing it.
    _addVoxelGridColumnAction(*menu, point);
  }
  return menu;
}

void GraphicsView::_addPlanningMenu(QMenu& menu, const QPointF& point) {
  QMenu* planning = menu.addMenu(tr("Planning"));
  connect(planning->addAction(tr("Set start")), &QAction::triggered, this, [this, point] {
    if (_model != nullptr) {
      // The current start is read when the action fires, so the heading kept is the one set at
      // that moment.
      _model->setStartPose(poseKeepingHeading(point, _model->startPose()));
      _model->planRoute();
    }
  });
  connect(planning->addAction(tr("Set end")), &QAction::triggered, this, [this, point] {
    if (_model != nullptr) {
      _model->setEndPose(poseKeepingHeading(point, _model->endPose()));
      _model->planRoute();
    }
  });
  connect(planning->addAction(tr("Set secondary start")), &QAction::triggered, this, [this, point] {
    if (_model != nullptr) {
      _model->setSecondaryStartPose(poseKeepingHeading(point, _model->secondaryStartPose()));
      _model->planRoute();
    }
  });
  // Offered only if a secondary start is set while the menu is being built.
  if (_model != nullptr && _model->secondaryStartPose()) {
    connect(planning->addAction(tr("Remove secondary start")), &QAction::triggered, this, [this] {
      if (_model != nullptr) {
        // A default-constructed Some holds no pose, which is how the removal is expressed;
        // planning then runs again.
        _model->setSecondaryStartPose(Some<kivo::Pose2>());
        _model->planRoute();
      }
    });
  }
}

void GraphicsView::_addVoxelGridColumnAction(QMenu& menu, const QPointF& point) {
  const quor::NaviFrame* frame = _model->currentNaviFrame();
  if (frame == nullptr || !frame->voxelGrid1cm) {
    return;
  }
  // The action below captures this shared pointer, so the message stays alive while the menu is
  // open even if the current frame changes.
  const quor_msgs::VoxelGridMsgConstPtr grid = frame->voxelGrid1cm.load();
  const float resolution = grid->resolution;
  if (!(resolution > 0.0f) || grid->width <= 0 || grid->height <= 0) {
    return;
  }
  // Cell coordinates as fractions: with origin 1, resolution 0.5 and x 2.25, fx is 2.5 and the
  // column index 2.
  const float fx = (float(point.x()) - float(grid->origin.position.x)) / resolution;
  const float fy = (float(point.y()) - float(grid->origin.position.y)) / resolution;
  // Truncation towards zero; the range test comes first so that no value
  // outside int reaches the conversion.
  if (!(fx > -1.0f && fx < float(grid->width) && fy > -1.0f && fy < float(grid->height))) {
    // Written as a negated range, the test also ends here for NaN, which fails every comparison.
    return;
  }
  // Values between -1 and 0 become 0, so a click less than one cell outside the low edge, such as
  // fx -0.4, takes the first column.
  const int ix = int(fx);
  const int iy = int(fy);
  if (ix >= grid->width || iy >= grid->height) {
    return;
  }
  // Cells are stored row by row: with width 100, cell (2, 3) is index 302. The 64-bit product
  // matters for large grids, since 50000 * 50000 exceeds the range of int.
  const int64_t index = int64_t(ix) + int64_t(iy) * int64_t(grid->width);
  // A message may carry fewer cells than its size says.
  if (index >= int64_t(grid->data.size())) {
    return;
  }
  const uint16_t column = grid->data[size_t(index)];
  // No set bit means no obstacle voxel, so there would be no height range to show.
  if (column == 0) {
    return;
  }
  connect(
      menu.addAction(tr("Show voxel grid column")), &QAction::triggered, this,
      [this, point, grid, ix, iy, column] { showVoxelGridColumn(point, *grid, ix, iy, column); });
}

// --- Information boxes ---

QString GraphicsView::costmapGradientsText(const QPointF& scenePoint) const {
  RouterAtlas* atlas = _model != nullptr ? _model->routerAtlas() : nullptr;
  struct Layer {
    QString name;
    std::shared_ptr<quor::Costmap2D> costmap;
  };
  // These are the atlas's plain accessors, not the builtCostmap lookup that statusText has to use
  // on mouse moves. The array's shared pointers keep the maps alive through the loop.
  const Layer layers[] = {
      {QStringLiteral("StaticMap"), atlas ? atlas->inflatedStaticCostmap() : nullptr},
      {QStringLiteral("LoResObsMap"), atlas ? atlas->lowResObstacleCostmap() : nullptr},
      {QStringLiteral("HiResObsMap"), atlas ? atlas->highResObstacleCostmap() : nullptr},
  };
  QStringList lines;
  for (const Layer& layer : layers) {
    // Printed only when interpolateGradient returns true; a missing map or a failed interpolation
    // gives the N/A line.
    float gradient[2] = {0.0f, 0.0f};
    if (layer.costmap && layer.costmap->interpolateGradient(float(scenePoint.x()),
                                                            float(scenePoint.y()), gradient)) {
      // The three-string form of arg fills the placeholders in one pass, so inserted text is not
      // searched for placeholders again.
      lines << QStringLiteral("%1: (%2, %3)")
                   .arg(layer.name, general(gradient[0]), general(gradient[1]));
    } else {
      lines << layer.name + QStringLiteral(": N/A");
    }
  }
  return lines.join(QLatin1Char('\n'));
}

void GraphicsView::showCostmapGradients(const QPointF& scenePoint) {
  Prompter::instance().information(this, tr("Costmap Gradients"), costmapGradientsText(scenePoint));
}

QString GraphicsView::voxelGridColumnText(const QPointF& scenePoint,
                                          const quor_msgs::VoxelGridMsg& grid, int ix, int iy,
                                          uint16_t columnValue) {
  const double zOrigin = grid.origin.position.z;
  const double zResolution = grid.z_resolution;
  const double resolution = grid.resolution;
  QStringList lines;
  lines << QStringLiteral("Right click position: (%1, %2)")
               .arg(general(scenePoint.x()), general(scenePoint.y()));
  lines << QStringLiteral("VoxelGrid z origin: %1").arg(general(zOrigin));
  // arg fills the lowest-numbered placeholder present, so a lone %2 receives the value.
  lines << QStringLiteral("VoxelGrid z resolution: %2").arg(general(zResolution));
  // Adding 0.5 moves from the cell's corner to its middle: ix 2 at resolution 0.5 and origin 1
  // gives 2.25.
  lines << QStringLiteral("Column center: (%1, %2)")
               .arg(general((ix + 0.5) * resolution + grid.origin.position.x),
                    general((iy + 0.5) * resolution + grid.origin.position.y));
  // The binary form has no leading zeros: 12 prints as "12 (0b1100)".
  lines << QStringLiteral("Column value: %1 (0b%2)")
               .arg(columnValue)
               .arg(QString::number(columnValue, 2));
  lines << QStringLiteral("Obstacle voxel heights (above ground, assuming base_link_height=0.25):");
  // Each of the 16 bits is one voxel, lowest first, and neighbouring set bits are joined into one
  // range. For value 12 with z resolution 0.1 and z origin -0.25, bits 2 and 3 form a run and the
  // line reads [0.2, 0.4].
  int bit = 0;
  while (bit < 16) {
    if ((columnValue & (1u << bit)) == 0) {
      ++bit;
      continue;
    }
    const int first = bit;
    // The bound closes a run that reaches the top voxel: 0xFFFF ends with bit at 16 and gives a
    // single range.
    while (bit < 16 && (columnValue & (1u << bit)) != 0) {
      ++bit;
    }
    const double low = first * zResolution + zOrigin + kBaseLinkHeight;
    // The inner loop leaves bit one past the run, so this is the upper face of its last voxel, and
    // the outer loop goes on from there.
    const double high = bit * zResolution + zOrigin + kBaseLinkHeight;
    lines << QStringLiteral("    [%1, %2]").arg(general(low), general(high));
  }
  return lines.join(QLatin1Char('\n'));
}

void GraphicsView::showVoxelGridColumn(const QPointF& scenePoint,
                                       const quor_msgs::VoxelGridMsg& grid, int ix, int iy,
                                       uint16_t columnValue) {
  Prompter::instance().information(this, tr("VoxelGrid column"),
                                   voxelGridColumnText(scenePoint, grid, ix, iy, columnValue));
}

// --- Drag and drop ---

void GraphicsView::dragEnterEvent(QDragEnterEvent* event) {
  // Judged by the presence of URLs alone; whether the first one is a local file is decided in
  // dropEvent.
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    QGraphicsView::dragEnterEvent(event);
  }
}

void GraphicsView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) {
    // Qt asks again on each move, and the base handler would leave the answer to the scene's
    // items, so file drags are accepted here too.
    event->acceptProposedAction();
  } else {
    QGraphicsView::dragMoveEvent(event);
  }
}

void GraphicsView::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!mime->hasUrls()) {
    QGraphicsView::dropEvent(event);
    return;
  }
  // This local list keeps the reference `first` valid for as long as loadFile runs.
  const QList<QUrl> urls = mime->urls();
  // Returns without accepting the proposed action, as the drop has nowhere to go or names nothing.
  if (_fileDropTarget == nullptr || urls.isEmpty()) {
    return;
  }
  // Only the first file is loaded; a URL that is no local file is ignored.
  const QUrl& first = urls.first();
  if (first.isLocalFile()) {
    event->acceptProposedAction();
    _fileDropTarget->loadFile(first.toLocalFile());
  }
}
