#pragma once
// BagPage: the tool-box page "Bag". It moves through the navigation frames
// of the open bag (frame number and count, stepping, jumping to a typed
// frame number, the slider, playing through the model's FramePlayer),
// shows the current frame in the field tree, hands the frame's map info,
// V2X robots and nearby-robot footprints to the NearbyRobotCenter, and
// carries the bag tools: the snapshot bag of the current frame, rqt_bag,
// the bag information, the /rosout dump, the move tasks, the V2X message
// lists and two text reports.
//
// The page keeps no model: every slot reads the current bag and frame
// index from DataCenter when it runs, and the current frame changes only
// through DataCenter. Its widgets follow only the refresh run on
// DataCenter::currentNaviFrameIndexChanged; the constructor leaves the
// form's states until the first such signal. Frame numbers shown to the
// user are 1-based: frame number n is index n - 1.
//
// GUI thread only. Nothing passed to the constructor is owned.

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_adaptor.h"

class DataCenter;
class FieldTreeWidgetLogic;
class GraphicsView;
class PlanPointItem;
class QGraphicsItemGroup;
class QGraphicsScene;
class QIntValidator;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class BagPage;
}  // namespace Ui

namespace quor {
class NaviFrameStore;
}  // namespace quor

class BagPage : public QWidget {
  Q_OBJECT

 public:
  // Builds the form and the more-actions menu, sets the frame number
  // validator, builds the field tree (into `scene`, with the view, the
  // DWA path group and the move-to target marker, all belonging to the
  // main window) and follows the model's frame index, the frame player and
  // the view's DWA path selection.
  BagPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene, GraphicsView* view,
          QGraphicsItemGroup* dwaPathsGroup, PlanPointItem* moveToTargetItem);
  ~BagPage() override;

  // The more-actions menu (the menu of the more-actions button).
  QMenu* moreActionsMenu() const { return _moreActionsMenu; }

  // The default target of the /rosout dump of the bag at `bagPath` (bytes
  // as given): its absolute folder, "/", its complete base name and ".log"
  // (/data/run.2.bag gives /data/run.2.log).
  static QString rosoutDumpPath(const std::string& bagPath);

  // The table of the low-resolution costmap's origin and its drift from the
  // 0.05 m grid: the line "t,x,y,drift_x,drift_y", then one line per
  // distinct "/costmap/low_res" message at the first frame that carries it:
  // t the frame's seconds from the bag begin and the drifts in the general
  // format (6 significant digits), x and y the origin in metres with six
  // decimals. Lines joined by "\n", none after the last.
  static QString lowResCostmapOriginDriftText(const quor::NaviFrameStore& frames);

 public slots:
  // Frame navigation (bag_page.cpp).
  void onNaviFrameSliderValueChanged(int value);
  void onGoToPreviousFrameButtonClicked();
  void onGoToNextFrameButtonClicked();
  void onGoToFrameButtonClicked();
  void onGoToEndFrameButtonClicked();
  void onGoToBeginFrameButtonClicked();
  // Bag tools (bag_page_tools.cpp).
  void onFrameSnapshotButtonClicked();
  // Frame navigation.
  void onFramePlayButtonClicked();
  // Bag tools.
  void onStartRqtBagButtonClicked();
  void onShowInfoActionTriggered();
  void onDumpRosOutActionTriggered();
  void onShowMoveTaskListActionTriggered();
  void onShowV2xInboundMessageListActionTriggered();
  void onShowV2xOutboundMessageListActionTriggered();
  void onShowViewportBlockedPeriodActionTriggered();
  void onShowLowResCostmapOriginDriftActionTriggered();
  // Model, player and view signals.
  void onCurrentNaviFrameIndexChanged();
  void onFramePlayerPlayingStateChanged(bool playing);
  void onFramePlayerFrameIndexChanged(int index, FrameKind kind);
  void onDwaPathTreeWidgetItemSelected(QTreeWidgetItem* item);

 private:
  // The one road by which the page changes the current frame: nothing
  // without a bag or for an index outside the frames; otherwise the player
  // is stopped when `stopPlayer` is set, the model's navigation index moves
  // to `index` and its lidar index to that frame's stamp.
  void _goToFrame(int index, bool stopPlayer);
  int _frameCount() const;
  void _buildMoreActionsMenu();

  std::unique_ptr<Ui::BagPage> _ui;
  DataCenter* _dataCenter;
  QGraphicsScene* _scene;
  QIntValidator* _frameIndexValidator = nullptr;
  FieldTreeWidgetLogic* _fieldTreeWidgetLogic = nullptr;
  QMenu* _moreActionsMenu = nullptr;
};
