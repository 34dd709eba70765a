#pragma once
// MainWindow: the program's one top-level window, where the model meets the
// screen. It builds its form (tool box of pages beside the map view, menus,
// a tool bar of layer toggles, a status bar), owns the one graphics scene
// and fills it with the map, costmap, point, pose and footprint items in a
// fixed order that is also their drawing order (no item sets a z value),
// creates the tool-box pages and the dashboard, loads static maps and bags
// and keeps the items in step with the model's change signals.
//
// Contract with the model: the DataCenter pointer stays valid for the
// window's whole life and the model outlives the window. The layer toggles
// start from the display options and are copied back into them when the
// window is destroyed; closing the window stores the current tool-box
// page, and closing a shown window its size, place and tool-box width. The
// model writes the settings file at its own teardown. Closing during a bag
// load cancels the load and closes the window once the load has returned.
//
// Destruction order matters: the scene (and with it every item, the pages'
// included) goes before the child widgets, so pages never touch their items
// in their destructors.
//
// GUI thread only. Scene units are metres, world y up.

#include <QGraphicsScene>
#include <QMainWindow>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/window_placement.h"
#include "dialogs/closed_during_work.h"
#include "geometry/pose2.h"
#include "graphics/file_drop_target.h"
#include "object/some.h"

class Dashboard;
class DataCenter;
class DataCenterViewModel;
class MapPage;
class NarrowPassageMarkItem;
class ObstacleMapItem;
class PalletItem;
class PlanPointItem;
class PointCloud2Item;
class PrePlacedFootprintDebugItem;
class QCloseEvent;
class QColor;
class QDragEnterEvent;
class QDropEvent;
class QGraphicsItemGroup;
class RobotAntiFogMarginItem;
class RobotDimension;
class RobotFootprintItem;
class RobotFovCostmapItem;
class RobotFovItem;
class RouteResultItem;
class StaticMapItem;
class VoxelGridItem;
class ZeroStaticCostZoneItem;

namespace quor {
struct NaviFrame;
}

namespace quor_msgs {
struct Path2D;
}

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow, public FileDropTarget, public ClosedDuringWork {
  Q_OBJECT

 public:
  // `dataCenter` is not owned and must outlive the window.
  explicit MainWindow(DataCenter* dataCenter, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Opens a static map (path ending in ".json") or a bag (".bag"), both
  // suffixes exact; any other path is ignored. Failures are shown in a
  // warning and leave everything loaded as it was.
  void loadFile(const QString& path) override;

  // Where a first start (no placement stored) puts the window on a screen
  // whose available area is `available`.
  WindowPlacement firstStartPlacementOn(const QRect& available) const;

  // Closed during a work, the window leaves the screen at once unless it
  // will ask about unsaved fog marks before it closes.
  bool leavesScreenAtOnce() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void onLoadMapActionTriggered();
  // The File, Planning, Settings, Tools and Help handlers live in
  // main_window_tools.cpp and main_window_exports.cpp.
  void onSaveStaticMapAsActionTriggered();
  void onExportObstacleMapActionTriggered();
  void onSaveMapAsBlackWhiteImageActionTriggered();
  void onExportBaseLinkLidarPointsActionTriggered();
  void onCopyPlanActionTriggered();
  void onPastePlanActionTriggered();
  void onPreferencesActionTriggered();
  void onCollisionDetectorActionTriggered();
  void onNarrowPassageFinderActionTriggered();
  void onDynamicWaitingPoseFinderActionTriggered();
  void onRouteLateralMinCostCollectorActionTriggered();
  void onShowRosMasterInfoActionTriggered();
  void onAboutActionTriggered();

  void onExitActionTriggered();

  void onShowMapInfoActionTriggered(bool checked);
  void onShowCellBorderActionTriggered(bool checked);
  void onShowStaticMapActionTriggered(bool checked);
  void onShowZeroStaticCostZoneActionTriggered(bool checked);
  void onShowLowResCellBorderActionTriggered(bool checked);
  void onShowLowResObstacleMapActionTriggered(bool checked);
  void onShowHighResCellBorderActionTriggered(bool checked);
  void onShowHighResObstacleMapActionTriggered(bool checked);
  void onShowHighResVoxelGridActionTriggered(bool checked);
  void onShowScanMatchedPoints2ActionTriggered(bool checked);
  void onShowHorizontalLaser2dPoints2ActionTriggered(bool checked);
  void onShowMoveToTargetActionTriggered(bool checked);
  void onShowTrackedPosesActionTriggered(bool checked);
  void onShowFootprintActionTriggered(bool checked);
  void onShowPrimaryPathActionTriggered(bool checked);
  void onShowPathActionTriggered(bool checked);
  void onShowLocalPathActionTriggered(bool checked);
  void onShowGivenRouteActionTriggered(bool checked);
  void onShowDetectedRackV2ActionTriggered(bool checked);
  void onShowDetectedPalletActionTriggered(bool checked);
  void onShowDwaCandidatePathsActionTriggered(bool checked);
  void onShowDashboardActionTriggered(bool checked);
  void onShowTunnelCostmapActionTriggered(bool checked);
  void onShowPathwayCostmapActionTriggered(bool checked);
  void onShowNarrowPassageMarkActionTriggered(bool checked);
  void onStartPlanningActionTriggered();
  void onZoomToRobotActionTriggered();

  void onStartPoseChanged(Some<kivo::Pose2> pose);
  void onEndPoseChanged(Some<kivo::Pose2> pose);
  void onSecondaryStartPoseChanged(Some<kivo::Pose2> pose);
  void onCurrentNaviFrameIndexChanged();
  void onRobotPoseChanged();
  void onPathwayChanged();
  void onKeepSideCostmapChanged();
  void onRecentFilesChanged();
  // The open bag's file changed on disk: the user is told once.
  void onBagFileChanged();
  void onMapInfoTreeWidgetItemSelected();
  void onLidarTreeWidgetItemSelected();
  void onDwaPathTreeWidgetItemSelected();
  void onRobotFootprintChanged(RobotDimension* dimension);
  void onRobotFovChanged(RobotDimension* dimension);

 private:
  void setupScene();
  void setupPages();
  void arrangeToolBoxPages(bool restoreCurrent);
  void restoreViewActions();
  void saveViewActions();
  void updateRecentFilesMenu();
  // The window's size, place and tool-box width: as stored at the last
  // close, or the first-start placement (main_window_placement.cpp).
  void _restorePlacement();
  void _savePlacement();
  WindowPlacement _placementOn(const WindowPlacement& stored, const QRect& available) const;
  // Loading steps; each reports its own failure and returns false.
  bool loadStaticMap(const QString& path);
  bool loadBag(const QString& path);
  void updateTrackedPoses();

  // Frame refresh.
  void updateRobotItems(const Some<kivo::Pose2>& pose);
  void updateChargerCurve();
  void updateDetectedRack(const quor::NaviFrame& frame);
  void updateDetectedPallet(const quor::NaviFrame& frame);
  // Says in the status bar which items of the frame (null: none) show only
  // the first elements of their message, or takes that note away once a
  // frame shows every element.
  void _noteShownParts(const quor::NaviFrame* frame);
  // Replaces the item in `slot` by a route of the message's poses, the
  // first ones of a very long path (null when the message is null or holds
  // none).
  void updatePathItem(RouteResultItem*& slot, const quor_msgs::Path2D* message, const QColor& color,
                      const QString& title, bool visible);
  // Deletes the item and makes the pointer null.
  void deleteItem(RouteResultItem*& item);
  // Hands the model's inflation parameters to the planning-map cache and
  // shows the static costmap inflated with them.
  void _applyAtlasParams();

  std::unique_ptr<Ui::MainWindow> ui;
  DataCenter* dataCenter;
  std::unique_ptr<DataCenterViewModel> viewModel;
  QString lastDirectory;
  std::vector<QWidget*> pages;
  MapPage* mapPage = nullptr;
  QWidget* lidarPage = nullptr;
  QWidget* bagPage = nullptr;
  QGraphicsScene scene;

  // The scene items, null while an item does not exist.
  StaticMapItem* staticMapItem = nullptr;
  ZeroStaticCostZoneItem* zeroStaticCostZoneItem = nullptr;
  ObstacleMapItem* lowResObstacleMapItem = nullptr;
  ObstacleMapItem* highResObstacleMapItem = nullptr;
  NarrowPassageMarkItem* narrowPassageMarkItem = nullptr;
  VoxelGridItem* lowResVoxelGridItem = nullptr;
  VoxelGridItem* highResVoxelGridItem = nullptr;
  QGraphicsItemGroup* mapInfoGroup = nullptr;
  PlanPointItem* startPoseItem = nullptr;
  PlanPointItem* endPoseItem = nullptr;
  PlanPointItem* secondaryStartPoseItem = nullptr;
  RouteResultItem* trackedPosesItem = nullptr;
  PointCloud2Item* pointCloudItem = nullptr;
  PlanPointItem* moveToTargetItem = nullptr;
  PlanPointItem* chargerItem = nullptr;
  PlanPointItem* rackPoseItem = nullptr;
  RouteResultItem* curveToChargerItem = nullptr;
  PlanPointItem* waitingPoseItem = nullptr;
  RobotFootprintItem* robotFootprintItem = nullptr;
  PrePlacedFootprintDebugItem* prePlacedFootprintItem = nullptr;
  RouteResultItem* primaryPathItem = nullptr;
  RouteResultItem* pathItem = nullptr;
  RouteResultItem* localPathItem = nullptr;
  ObstacleMapItem* tunnelCostmapItem = nullptr;
  ObstacleMapItem* pathwayCostmapItem = nullptr;
  ObstacleMapItem* keepSideCostmapItem = nullptr;
  RouteResultItem* givenRouteItem = nullptr;
  RobotFovItem* robotFovItem = nullptr;
  RobotFovCostmapItem* robotFovCostmapItem = nullptr;
  RobotAntiFogMarginItem* antiFogMarginItem = nullptr;
  QGraphicsItemGroup* laserPointsGroup = nullptr;
  QGraphicsItemGroup* dwaPathsGroup = nullptr;
  RobotFootprintItem* detectedRackItem = nullptr;
  PalletItem* palletItem = nullptr;

  Dashboard* dashboard = nullptr;

  // What the frame-made items were last built from. A frame step that
  // keeps a message keeps its item: on real sites most topics change far
  // less often than frames, and stepping must stay immediate. Holding the
  // messages keeps their addresses from being reused.
  boost::shared_ptr<const void> lastPrimaryPath;
  boost::shared_ptr<const void> lastPath;
  boost::shared_ptr<const void> lastLocalPath;
  boost::shared_ptr<const void> lastMoveTo;
  boost::shared_ptr<const void> lastCloud;
};
