#pragma once
// V2xPage: the tool-box page "V2X" of the nearby robots: the robots that the
// current frame's V2X records report and the custom robots the user places
// on the map. It mirrors the NearbyRobotCenter's list through its signals:
// every robot gets one checkable row in the list and one RobotFootprintItem
// in the shared scene, and loses both when the center removes it. The check
// box shows or hides the drawn robot and survives row updates.
//
// A bag may make a frame of thousands of V2X robots: the page lists and
// draws the first kMaxShownV2xRobots of them and says under its title how
// many it shows of all ("V2X robots: first 64 of 4000 shown"). The others
// wait in the order announced; when shown V2X robots go, the first ones
// waiting take their places at the end of the list, from the event loop:
// after the rest of the frame's changes, so that a frame dropping them all
// builds no row in vain. Custom robots are always listed besides them (the
// user places them one by one), and the center keeps every robot for the
// keep-side costmap. A robot's path is drawn through its first
// kMaxDrawnPathPoints points, and its row says so when it holds more.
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
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>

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

  // Measured on the window stepping to a frame of 4000 robots with paths of
  // 1024 points: a V2X robot costs the page about 0.15 ms and 47 KB (0.6 s
  // and 180 MB in all); with paths of 32,767 points the window went past
  // 6 GB. A busy site hears a few dozen robots within the tracker's 10 s;
  // 64, the field tree's bound of robot rows too, cost at most about 30 ms
  // and 10 MB with their paths drawn up to kMaxDrawnPathPoints.
  static constexpr size_t kMaxShownV2xRobots = 64;
  // A robot's announced path is drawn through at most this many of its
  // points, the first ones, and its row then says so. A point drawn costs
  // about 0.1 us and 36 bytes (64 robots of 32,767 points: 0.2 s and 72 MB);
  // 64 robots of 4096 points draw as many as the map does of one path
  // (RouteResultItem::kMaxShownPoses), while a robot announces a path of
  // some hundreds.
  static constexpr size_t kMaxDrawnPathPoints = 4096;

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
  // A row and a drawing for the robot; a robot announced again loses its
  // earlier ones.
  void _showRobot(const sp<DisplayRobot>& robot);
  // Shows the V2X robots left out, first ones first, while there is room.
  void _showLeftOutRobots();
  void _queueShowingLeftOutRobots();
  void _updateLeftOutNotice();
  size_t _shownV2xRobotCount() const;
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
  // The V2X robots left out (announced while kMaxShownV2xRobots were shown
  // or others waited), in the order announced, and each one's place in
  // that list by address.
  std::list<sp<DisplayRobot>> _leftOutRobots;
  std::unordered_map<quint64, std::list<sp<DisplayRobot>>::iterator> _leftOutPlaces;
  bool _showingLeftOutRobotsQueued = false;
};
