#pragma once
// V2xPage: the tool-box page "V2X" of the nearby robots: the robots that the
// current frame's V2X records report and the custom robots the user places
// on the map. It mirrors the NearbyRobotCenter's list through its signals:
// every robot gets one checkable row in the list and one RobotFootprintItem
// in the shared scene, and loses both when the center removes it. The check
// box shows or hides the drawn robot and survives row updates.
//
// Custom robots can be moved, recoloured, given another footprint kind,
// removed and tested for collisions from the row's context menu; V2X robots
// only follow the frames. The operations menu builds the keep-side costmap
// of the nearby robots (two variants), hides it and edits its parameters on
// the ROS parameter server.
//
// The page owns no robot and none of the model, scene, view and keep-side
// costmap item; the footprint items it made belong to the scene and are
// deleted with their rows. Modal questions go through Prompter. GUI thread
// only.

#include <QWidget>
#include <map>
#include <memory>

#include "core/display_robot.h"

class DataCenter;
class GraphicsView;
class NearbyRobotCenter;
class ObstacleMapItem;
class QGraphicsScene;
class QListWidgetItem;
class QMenu;
class RobotFootprintItem;

namespace Ui {
class V2xPage;
}

class V2xPage : public QWidget {
  Q_OBJECT

 public:
  struct RobotRow {
    sp<DisplayRobot> robot;  // one strong reference while listed
    RobotFootprintItem* footprintItem = nullptr;
    QListWidgetItem* listItem = nullptr;
  };

  // Lists only robots announced from now on.
  V2xPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene, GraphicsView* view,
          ObstacleMapItem* keepSideCostmapItem);
  ~V2xPage() override;

  // The robot list's context menu for `pos` (list viewport coordinates),
  // built from the state of this moment; null when it would hold no entry
  // (an empty spot, a V2X robot).
  std::unique_ptr<QMenu> makeRobotListContextMenu(const QPoint& pos);

 public slots:
  void onRobotListWidgetItemChanged(QListWidgetItem* item);
  void onRobotListWidgetCustomContextMenuRequested(const QPoint& pos);
  void onRobotListWidgetItemDoubleClicked(QListWidgetItem* item);
  void onRobotAdded(sp<DisplayRobot> robot);
  void onRobotRemoved(sp<DisplayRobot> robot);
  void onRobotChanged(DisplayRobot* robot);

 private:
  // Rebuilds the keep-side costmap (V2 when `secondVariant`), reports an
  // empty result and shows the keep-side costmap item either way.
  void updateKeepSideCostmap(bool secondVariant);
  void hideKeepSideCostmap();
  void showKeepSideCostmapParams();
  // Pose, footprint, trend, text, colour and icon of the row from its robot.
  void updateRobotRow(RobotRow& row);
  void changeFootprintKind(RobotRow& row);
  void showCollisionDetector(RobotRow& row);

  void _editPose(RobotRow& row);
  void _changeColor(RobotRow& row);
  void _confirmRemove(RobotRow& row);

  // The row a list item belongs to; null for one that belongs to no robot.
  RobotRow* _rowOf(QListWidgetItem* item);
  // The row of a robot still listed; null once it went.
  RobotRow* _rowOf(const DisplayRobot* robot);
  RobotFootprintItem* _footprintItemOf(QListWidgetItem* item);

  std::unique_ptr<Ui::V2xPage> _ui;
  DataCenter* _dataCenter = nullptr;
  NearbyRobotCenter* _nearbyRobotCenter = nullptr;
  QGraphicsScene* _scene = nullptr;
  GraphicsView* _view = nullptr;
  ObstacleMapItem* _keepSideCostmapItem = nullptr;
  // Keyed by the DisplayRobot's address, as the list items carry it.
  std::map<quint64, RobotRow> _rows;
};
