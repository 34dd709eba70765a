#pragma once
// PlanPage: the tool-box page "Plan". It shows the inputs of a planning run
// held by DataCenter (start, end and secondary start pose, reference route),
// starts the run, shows the planning message, lists the route results with
// their colours (each one shown or hidden on the map by its check box,
// copied, exported, reused as a user route or simplified) and overlays the
// potential field of one of the two NavFn planners.
//
// The page keeps no model: it reads DataCenter and redraws from its change
// signals; every edit goes back through DataCenter's setters. Drawn results
// and the reference route are items of the shared scene (map metres), made
// and deleted by the page; the potential item is made once and lives in the
// scene. The tunnel-costmap item belongs to the main window.
//
// Each row of the results list carries under Qt::UserRole the position of
// its drawn result in the page's result items, or -1 for a result without
// points (such a row is hidden). The check state the user gives a row is
// kept per result name ("<router>(1st)", "<router>(2nd)") and pass (the
// how-many-th result of that name): a planning run clears the results
// before it adds its own, and the next result of the same router and pass
// takes the state again. "Remove All" forgets every kept state.
//
// The potentials combo box carries the source id under Qt::UserRole: 0
// none, 1 NavFn A*, 2 NavFn Dijkstra.
//
// GUI thread only.

#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/pose2.h"
#include "object/some.h"

class DataCenter;
class ObstacleMapItem;
class PotentialMapItem;
class QColor;
class QGraphicsScene;
class QLineEdit;
class QListWidgetItem;
class QMenu;
class QPoint;
class RouteResultItem;

namespace Ui {
class PlanPage;
}  // namespace Ui

namespace planning_ros {
struct MoveTo;
}  // namespace planning_ros

class PlanPage : public QWidget {
  Q_OBJECT

 public:
  // Potential sources of the combo box (its Qt::UserRole values).
  enum PotentialSource { NoPotentials = 0, NavFnAStarPotentials = 1, NavFnDijkstraPotentials = 2 };

  // Keeps the arguments (none owned), puts a hidden potential item into the
  // scene, builds the form and follows DataCenter's planning signals. The
  // current poses and results are not read: the rows show "N/A" and
  // "Primary route result." until the first signal.
  PlanPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene,
           ObstacleMapItem* tunnelCostmapItem);
  ~PlanPage() override;

  // "N/A" for no pose; otherwise "(x,y,heading)" with the heading in
  // degrees in [0, 360) measured from the robot's forward axis, i.e. the
  // yaw minus 90 degrees (a yaw of 0 shows 270). Numbers with six
  // significant digits.
  static QString poseText(const Some<kivo::Pose2>& pose);
  // The end pose a move command asks for: its target position (narrowed to
  // floats) with the target orientation as yaw when that is in use, else a
  // NaN yaw. Empty when the command's position is not in use.
  static Some<kivo::Pose2> endPoseOfMoveTo(const planning_ros::MoveTo& moveTo);

  // "Copy" when the edit has selected text, "Select All" when the selection
  // is shorter than the text, then a separator when anything was added.
  static void addLineEditActions(QMenu* menu, QLineEdit* lineEdit);
  // Puts "x,y,heading" and one "x,y,heading" line per pose (heading in
  // degrees, not normalised) on the clipboard, without a final line break.
  static void copyShapePoints(const RouteResultItem* item);

  // The context menus, built from the state of this moment (the slots show
  // them when they hold an entry). The result menu is null when no drawn
  // result lies under `position` (list viewport coordinates).
  std::unique_ptr<QMenu> startPoseMenu();
  std::unique_ptr<QMenu> endPoseMenu();
  std::unique_ptr<QMenu> secondaryStartPoseMenu();
  std::unique_ptr<QMenu> referenceRouteMenu();
  std::unique_ptr<QMenu> resultMenu(const QPoint& position);

  // The drawn results of the last rebuild, in list order of the drawn rows.
  const std::vector<RouteResultItem*>& drawnResults() const { return resultItems; }
  RouteResultItem* drawnReferenceRoute() const { return referenceRouteItem; }
  PotentialMapItem* potentialItem() const { return potentialMapItem; }

 public slots:
  void onRouteResultListWidgetItemChanged(QListWidgetItem* item);
  void onRouteResultListCustomContextMenuRequested(const QPoint& position);
  void onPotentialSourceComboBoxCurrentIndexChanged(int index);
  void onStartPlanningActionTriggered();
  void onInvertResultSelectionActionTriggered();
  void onRemoveResultActionTriggered();
  void onStartPoseEditCustomContextMenuRequested(const QPoint& position);
  void onEndPoseEditCustomContextMenuRequested(const QPoint& position);
  void onSecondaryStartPoseEditCustomContextMenuRequested(const QPoint& position);
  void onReferenceRouteEditCustomContextMenuRequested(const QPoint& position);
  void onStartPoseChanged(Some<kivo::Pose2> pose);
  void onEndPoseChanged(Some<kivo::Pose2> pose);
  void onSecondaryStartPoseChanged(Some<kivo::Pose2> pose);
  void onReferenceRouteChanged(std::vector<kivo::Pose2> route);
  void onRoutePlanningEnded(QString message);
  void onRouteResultChanged();

 private:
  // Fills list row `row` (appended and checked when missing) for one result
  // and draws it unless it has no points.
  void setResultRow(const std::vector<kivo::Pose2>& points, int row, const QString& title,
                    const QColor& colour);
  // Shows the chosen planner's last potential field, or hides the item.
  void updatePotentialMap();
  void clearResultItems();
  // The drawn result of a list row, or null for a row without one.
  RouteResultItem* _resultItemOfRow(const QListWidgetItem* row) const;
  // A route result's name and how many results before it bear that name.
  using ResultKey = std::pair<QString, int>;
  ResultKey _resultKey(int row) const;
  enum class PoseRow { Start, End, SecondaryStart };
  // The menu of one pose row: the line edit's entries, "Clear", "Use robot
  // pose" (start rows) or the move command's target (end row), "Edit...".
  std::unique_ptr<QMenu> _poseMenu(QLineEdit* edit, PoseRow row);
  const Some<kivo::Pose2>& _pose(PoseRow row) const;
  void _setPose(PoseRow row, const Some<kivo::Pose2>& pose);
  void _showMenu(QMenu* menu, QWidget* widget, const QPoint& position);
  void _exportAsGeoJson(const RouteResultItem* item);

  std::unique_ptr<Ui::PlanPage> ui;
  DataCenter* dataCenter = nullptr;
  QGraphicsScene* scene = nullptr;
  ObstacleMapItem* tunnelCostmapItem = nullptr;
  std::vector<RouteResultItem*> resultItems;
  RouteResultItem* referenceRouteItem = nullptr;
  PotentialMapItem* potentialMapItem = nullptr;
  // The check states the user gave result rows, by result key.
  std::map<ResultKey, Qt::CheckState> _checkStates;
};
