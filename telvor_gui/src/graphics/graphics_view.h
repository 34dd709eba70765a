#pragma once
// GraphicsView: the map view in the centre of the main window. Scene units
// are metres; the view is scaled by (1, -1) so world y grows upwards on the
// screen. Besides Qt's scrolling and hand dragging it
//   - zooms with the wheel through its GraphicsViewZoomer;
//   - shows in the status bar, on every mouse move, the cursor's screen and
//     world position and the cells under it of the planning-map costmaps
//     already built (a mouse move never builds a map);
//   - sets the end pose and plans on a double click;
//   - offers a context menu for the planning poses, nearby robots, costmap
//     gradients, the map features, lidar points and DWA paths under the
//     cursor and the voxel grid column there;
//   - in rubber-band mode (mode 2) offers fog marking for the lidar points
//     inside the dragged rectangle, or says in the status bar that it holds
//     none, or none that can take fog marks;
//   - hands the first local file dropped on it to its FileDropTarget.
//
// Items are found under the cursor by what they carry: a map feature its
// tree row's address (qulonglong) as item data key 1, a lidar point's
// square (LidarPointSquare) its tree row and, when the point can take fog
// marks, its key (lidar frame index, point index).
//
// The model, the drop target and the status bar are not owned and may stay
// unset (their features then do nothing). Menus are built by the build*
// functions, which return them, and shown through the menu runner (exec at
// the given global position unless a test replaces it). GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include <QGraphicsView>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class FileDropTarget;
class GraphicsViewModel;
class GraphicsViewZoomer;
class LidarAuxiliaryData;
class QMenu;
class QStatusBar;
class QTreeWidgetItem;

namespace quor {
class Costmap2D;
}

namespace quor_msgs {
struct VoxelGridMsg;
}

class GraphicsView : public QGraphicsView {
  Q_OBJECT

 public:
  // Hand drag: the left button scrolls the view.
  static constexpr int kHandDragMode = 1;
  // Rubber-band selection of lidar points for fog marking.
  static constexpr int kRubberBandMode = 2;

  // Runs a menu at a global screen position.
  using MenuRunner = std::function<void(QMenu& menu, const QPoint& globalPos)>;

  explicit GraphicsView(QWidget* parent = nullptr);
  ~GraphicsView() override;

  void setModel(GraphicsViewModel* model) { _model = model; }
  void setFileDropTarget(FileDropTarget* target) { _fileDropTarget = target; }
  void setStatusBar(QStatusBar* statusBar) { _statusBar = statusBar; }
  void setMenuRunner(MenuRunner runner);

  // 1 hand drag, 2 rubber band; another value is stored but keeps the drag
  // mode. Emits modeChanged when the mode changes.
  void setMode(int mode);
  int mode() const { return _mode; }
  GraphicsViewZoomer* zoomer() const { return _zoomer; }

  // The context menu for viewport position `pos`, built from the state of
  // this moment; null in rubber-band mode.
  std::unique_ptr<QMenu> buildContextMenu(const QPoint& pos);
  // The fog-mark menu for the lidar points inside the last rubber band;
  // null when the band holds no lidar point or there is no bag.
  std::unique_ptr<QMenu> buildRubberBandMenu();
  // The status line for viewport position `pos`.
  QString statusText(const QPoint& pos) const;

  // The fog mark keys of the lidar point squares that carry one, in list
  // order.
  static QList<QPoint> lidarPointKeys(const QList<QGraphicsItem*>& items);
  // "Mark as fog" / "Mark all %1 points as fog" when a point is unmarked,
  // "Clear fog mark" / "Clear all %1 fog marks" when one is marked; nothing
  // for no points or no data. The actions keep a copy of the points.
  static void addFogMarkActions(QMenu* menu, LidarAuxiliaryData* data, const QList<QPoint>& points);
  // "<layer>: (mx, my), cost" (plus ", " and the obstacle sources for a
  // lethal cell), or "<layer>: N/A" without a costmap, with a resolution not
  // above 0, or outside it.
  static QString cellValueText(const QString& layer, const quor::Costmap2D* costmap,
                               const QPointF& scenePoint);
  // The gradient lines of the static and obstacle costmaps at `scenePoint`;
  // shown in an information box by showCostmapGradients.
  QString costmapGradientsText(const QPointF& scenePoint) const;
  void showCostmapGradients(const QPointF& scenePoint);
  // The lines describing voxel column (ix, iy) of `grid`, shown in an
  // information box by showVoxelGridColumn.
  static QString voxelGridColumnText(const QPointF& scenePoint, const quor_msgs::VoxelGridMsg& grid,
                                     int ix, int iy, uint16_t columnValue);
  void showVoxelGridColumn(const QPointF& scenePoint, const quor_msgs::VoxelGridMsg& grid, int ix,
                           int iy, uint16_t columnValue);

 signals:
  void mapInfoTreeWidgetItemSelected(QTreeWidgetItem* item);
  void lidarTreeWidgetItemSelected(QTreeWidgetItem* item);
  void dwaPathTreeWidgetItemSelected(QTreeWidgetItem* item);
  void modeChanged();

 public slots:
  void onCustomContextMenuRequested(const QPoint& pos);
  void onRubberBandChanged(QRect rect, QPointF from, QPointF to);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // What the status bar says of a rubber band whose items give no fog-mark
  // menu: that it holds no lidar point, or how many that cannot take marks.
  static QString _noFogMarkMenuText(const QList<QGraphicsItem*>& items);
  void _addPlanningMenu(QMenu& menu, const QPointF& scenePoint);
  void _addVoxelGridColumnAction(QMenu& menu, const QPointF& scenePoint);

  GraphicsViewModel* _model = nullptr;
  FileDropTarget* _fileDropTarget = nullptr;
  QStatusBar* _statusBar = nullptr;
  GraphicsViewZoomer* _zoomer = nullptr;
  int _mode = kHandDragMode;
  QRect _lastRubberBandRect;
  MenuRunner _menuRunner;
};
