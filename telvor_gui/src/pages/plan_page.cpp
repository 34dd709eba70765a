/*
 * Runs the planning tab as a loop around DataCenter: menu entries and actions call its setters or
 * planRoute, and the signals coming back refill the line edits, the message, the results list and
 * the scene. A change of the results throws away the drawn routes and rebuilds rows and drawings
 * together, linked by the index a row holds into resultItems. Check states survive that rebuild
 * because they are kept by name and pass instead of by row. The potential overlay is refreshed
 * after a new choice in the combo box and after a change of the results.
 */
#include "pages/plan_page.h"

#include <QClipboard>
#include <QColor>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStringList>
#include <cmath>
#include <limits>
#include <memory>

#include <planning_ros/move_to.h>

#include "core/data_center.h"
#include "core/prompter.h"
#include "core/route_utilities.h"
#include "dialogs/pose_edit_dialog.h"
#include "dialogs/tree_helpers.h"
#include "geometry/angle.h"
#include "graphics/grid_geometry.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/potential_map_item.h"
#include "graphics/route_result_item.h"
#include "graphics/status_notice.h"
#include "planner_api/planner_debug_info.h"
#include "tools/navi_frame.h"
#include "tools/route.h"
#include "tools/route_file.h"
#include "ui_plan_page.h"

namespace {

// Degrees per radian, 180 / pi: the quarter turn below, 1.5707964, comes out as 90.
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kQuarterTurn = 1.5707964f;

// Six significant digits, not six decimals: 12.3456789 gives "12.3457", while 1234567 no longer
// fits and turns into "1.23457e+06".
QString number(double value) {
  return QString::number(value, 'g', 6);
}

}  // namespace

PlanPage::PlanPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene,
                   ObstacleMapItem* tunnelCostmapItem)
    : QWidget(parent),
      ui(std::make_unique<Ui::PlanPage>()),
      dataCenter(dataCenter),
      scene(scene),
      tunnelCostmapItem(tunnelCostmapItem) {
  // Made before the signals are connected because updatePotentialMap uses the pointer without a
  // null check. It is hidden before it enters the scene, so nothing is drawn until there is a
  // field to show; from addItem on the scene owns it.
  potentialMapItem = new PotentialMapItem();
  potentialMapItem->hide();
  scene->addItem(potentialMapItem);

  ui->setupUi(this);
  connect(ui->startPlanningAction, &QAction::triggered, this,
          &PlanPage::onStartPlanningActionTriggered);
  connect(ui->invertResultSelectionAction, &QAction::triggered, this,
          &PlanPage::onInvertResultSelectionActionTriggered);
  connect(ui->removeAllResultsAction, &QAction::triggered, this,
          &PlanPage::onRemoveResultActionTriggered);
  connect(ui->startPoseEdit, &QWidget::customContextMenuRequested, this,
          &PlanPage::onStartPoseEditCustomContextMenuRequested);
  connect(ui->endPoseEdit, &QWidget::customContextMenuRequested, this,
          &PlanPage::onEndPoseEditCustomContextMenuRequested);
  connect(ui->secondaryStartPoseEdit, &QWidget::customContextMenuRequested, this,
          &PlanPage::onSecondaryStartPoseEditCustomContextMenuRequested);
  connect(ui->referenceRouteEdit, &QWidget::customContextMenuRequested, this,
          &PlanPage::onReferenceRouteEditCustomContextMenuRequested);
  connect(ui->potentialSourceComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &PlanPage::onPotentialSourceComboBoxCurrentIndexChanged);
  connect(ui->routeResultListWidget, &QListWidget::itemChanged, this,
          &PlanPage::onRouteResultListWidgetItemChanged);
  connect(ui->routeResultListWidget, &QWidget::customContextMenuRequested, this,
          &PlanPage::onRouteResultListCustomContextMenuRequested);

  {
    // The combo box is already connected, and adding the first entry to an empty box moves its
    // index from -1 to 0, which would run the slot during construction. With signals blocked,
    // "None" becomes the choice silently, in step with the hidden potential item.
    const QSignalBlocker blocker(ui->potentialSourceComboBox);
    ui->potentialSourceComboBox->clear();
    ui->potentialSourceComboBox->addItem(tr("None"), int(NoPotentials));
    ui->potentialSourceComboBox->addItem(tr("NavFn A*"), int(NavFnAStarPotentials));
    ui->potentialSourceComboBox->addItem(tr("NavFn Dijkstra"), int(NavFnDijkstraPotentials));
  }

  connect(dataCenter, &DataCenter::startPoseChanged, this, &PlanPage::onStartPoseChanged);
  connect(dataCenter, &DataCenter::endPoseChanged, this, &PlanPage::onEndPoseChanged);
  connect(dataCenter, &DataCenter::secondaryStartPoseChanged, this,
          &PlanPage::onSecondaryStartPoseChanged);
  connect(dataCenter, &DataCenter::referenceRouteChanged, this, &PlanPage::onReferenceRouteChanged);
  connect(dataCenter, &DataCenter::routePlanningEnded, this, &PlanPage::onRoutePlanningEnded);
  connect(dataCenter, &DataCenter::routeResultChanged, this, &PlanPage::onRouteResultChanged);
}

// The drawn items belong to the scene, which outlives the page.
PlanPage::~PlanPage() = default;

QString PlanPage::poseText(const Some<kivo::Pose2>& pose) {
  if (!pose) {
    return QStringLiteral("N/A");
  }
  // A yaw of pi minus the quarter turn leaves 1.5708 and shows 90. A yaw of 0 gives -1.5708, which
  // normalising lifts to 4.71239, shown as 270.
  const float heading =
      kivo::normalizeAnglePositive(pose.value.theta - kQuarterTurn) * kRadiansToDegrees;
  return QStringLiteral("(%1,%2,%3)")
      .arg(number(pose.value.x), number(pose.value.y), number(heading));
}

Some<kivo::Pose2> PlanPage::endPoseOfMoveTo(const planning_ros::MoveTo& moveTo) {
  if (!moveTo.pos_valid) {
    return Some<kivo::Pose2>();
  }
  // NaN marks a command without an orientation; a 0 here would read as a real direction.
  const float yaw = moveTo.ori_valid ? moveTo.ori : std::numeric_limits<float>::quiet_NaN();
  return Some<kivo::Pose2>(kivo::Pose2{float(moveTo.pos.x), float(moveTo.pos.y), yaw});
}

void PlanPage::addLineEditActions(QMenu* menu, QLineEdit* lineEdit) {
  if (lineEdit->hasSelectedText()) {
    menu->addAction(QStringLiteral("Copy"), lineEdit, &QLineEdit::copy);
  }
  // With "N/A" in the edit and "N/" selected, 2 < 3 offers both entries. An empty edit compares 0
  // < 0 and gets neither, hence no separator either.
  if (lineEdit->selectedText().size() < lineEdit->text().size()) {
    menu->addAction(QStringLiteral("Select All"), lineEdit, &QLineEdit::selectAll);
  }
  if (!menu->actions().isEmpty()) {
    menu->addSeparator();
  }
}

void PlanPage::copyShapePoints(const RouteResultItem* item) {
  QStringList lines{QStringLiteral("x,y,heading")};
  for (const kivo::Pose2& pose : item->poses()) {
    // The plain yaw is converted here, without the quarter turn that poseText subtracts: a yaw of
    // 0 is copied as 0 but shown as 270 in a pose row, so the two headings differ by 90 degrees.
    lines << QStringLiteral("%1,%2,%3")
                 .arg(number(pose.x), number(pose.y), number(pose.theta * kRadiansToDegrees));
  }
  QGuiApplication::clipboard()->setText(lines.join('\n'));
}

std::unique_ptr<QMenu> PlanPage::startPoseMenu() {
  return _poseMenu(ui->startPoseEdit, PoseRow::Start);
}

std::unique_ptr<QMenu> PlanPage::endPoseMenu() {
  return _poseMenu(ui->endPoseEdit, PoseRow::End);
}

std::unique_ptr<QMenu> PlanPage::secondaryStartPoseMenu() {
  return _poseMenu(ui->secondaryStartPoseEdit, PoseRow::SecondaryStart);
}

// The menu is a child of the page and also held by the returned pointer. The caller's pointer
// normally deletes it first, and a QObject leaves its parent's child list when destroyed, so it is
// not deleted twice.
std::unique_ptr<QMenu> PlanPage::_poseMenu(QLineEdit* edit, PoseRow row) {
  auto menu = std::make_unique<QMenu>(this);
  addLineEditActions(menu.get(), edit);
  if (_pose(row)) {
    menu->addAction(tr("Clear"), this, [this, row] { _setPose(row, Some<kivo::Pose2>{}); });
  }
  if (row == PoseRow::End) {
    // The end pose may come from the move command of the current frame.
    const quor::NaviFrame* frame = dataCenter->currentNaviFrame();
    // Both the frame and its move command may be absent. The target is captured by value, so the
    // entry sets the pose it was offered for even if the current frame changes while the menu is
    // open.
    const Some<kivo::Pose2> target =
        frame != nullptr && frame->moveTo ? endPoseOfMoveTo(*frame->moveTo) : Some<kivo::Pose2>{};
    if (target) {
      menu->addAction(tr("Use end pose from `/planning/move_to` msg."), this,
                      [this, target] { dataCenter->setEndPose(target); });
    }
  } else if (dataCenter->robotPose2) {
    // Unlike the move target above, the robot pose is read when the entry is chosen, not when the
    // menu is built.
    menu->addAction(tr("Use robot pose"), this,
                    [this, row] { _setPose(row, dataCenter->robotPose2); });
  }
  // An empty answer from the dialog leaves the pose as it was; removing a pose is the job of
  // "Clear".
  menu->addAction(tr("Edit..."), this, [this, row] {
    const Some<kivo::Pose2> edited = PoseEditDialog::edit(_pose(row), this);
    if (edited) {
      _setPose(row, edited);
    }
  });
  return menu;
}

// Returns a reference into DataCenter, so the value changes with the next setter call; copy it to
// keep it longer. The last enumerator breaks out to the final return, which gives the function a
// result on each path without a default case.
const Some<kivo::Pose2>& PlanPage::_pose(PoseRow row) const {
  switch (row) {
    case PoseRow::Start:
      return dataCenter->startPose;
    case PoseRow::End:
      return dataCenter->endPose;
    case PoseRow::SecondaryStart:
      break;
  }
  return dataCenter->secondaryStartPose;
}

// The line edits are not touched here: their text follows from DataCenter's change signals, so
// poses set elsewhere show up the same way.
void PlanPage::_setPose(PoseRow row, const Some<kivo::Pose2>& pose) {
  switch (row) {
    case PoseRow::Start:
      dataCenter->setStartPose(pose);
      return;
    case PoseRow::End:
      dataCenter->setEndPose(pose);
      return;
    case PoseRow::SecondaryStart:
      dataCenter->setSecondaryStartPose(pose);
      return;
  }
}

// Without a reference route the menu stays empty, and the slot then shows nothing.
std::unique_ptr<QMenu> PlanPage::referenceRouteMenu() {
  auto menu = std::make_unique<QMenu>(this);
  if (!dataCenter->referenceRoute.empty()) {
    menu->addAction(tr("Reset"), this,
                    [this] { dataCenter->setReferenceRoute(std::vector<kivo::Pose2>()); });
  }
  return menu;
}

std::unique_ptr<QMenu> PlanPage::resultMenu(const QPoint& position) {
  // itemAt gives null for a click below the last row, which _resultItemOfRow passes on as null.
  RouteResultItem* item = _resultItemOfRow(ui->routeResultListWidget->itemAt(position));
  if (item == nullptr) {
    return nullptr;
  }
  auto menu = std::make_unique<QMenu>(this);
  menu->addAction(tr("Copy shape points"), this, [item] { copyShapePoints(item); });
  menu->addAction(tr("Export as GeoJSON..."), this, [this, item] { _exportAsGeoJson(item); });
  // The tunnel radius is read when the entry is chosen, so the costmap follows the options of that
  // moment, not those the route was planned with.
  menu->addAction(tr("Show tunnel costmap"), this, [this, item] {
    if (tunnelCostmapItem != nullptr) {
      tunnelCostmapItem->setCostmap(
          makeTunnelCostmap(item->poses(), dataCenter->planningOptions.tunnelRadius));
    }
  });
  // The route goes into the list in black under the name "Result"; "Simplify" hands on the
  // result's own title and colour instead.
  menu->addAction(tr("Add to route list"), this, [this, item] {
    dataCenter->addRoute(item->poses(), QStringLiteral("Result"), QColor(Qt::black));
  });
  menu->addAction(tr("Simplify"), this, [this, item] {
    dataCenter->addSimplifiedRoute(item->poses(), item->title(), item->color());
  });
  return menu;
}

// Runs for a click on the check box and also for setCheckState in the invert action, which is how
// inverting reaches both the drawings and the kept states.
void PlanPage::onRouteResultListWidgetItemChanged(QListWidgetItem* item) {
  RouteResultItem* drawn = _resultItemOfRow(item);
  if (drawn != nullptr) {
    drawn->setVisible(item->checkState() == Qt::Checked);
  }
  const int row = ui->routeResultListWidget->row(item);
  // _resultKey indexes routeResults without a check of its own, so the row must be tested first;
  // the list can still have its old length until onRouteResultChanged has run.
  if (row >= 0 && size_t(row) < dataCenter->routeResults.size()) {
    _checkStates[_resultKey(row)] = item->checkState();
  }
}

void PlanPage::onRouteResultListCustomContextMenuRequested(const QPoint& position) {
  const std::unique_ptr<QMenu> menu = resultMenu(position);
  // A scroll area reports this position relative to its viewport, so the viewport, not the list
  // widget, must do the mapping to the screen.
  _showMenu(menu.get(), ui->routeResultListWidget->viewport(), position);
}

void PlanPage::onPotentialSourceComboBoxCurrentIndexChanged(int) {
  // On a map of tens of millions of cells and more the model keeps only
  // the field on show.
  const int source = ui->potentialSourceComboBox->currentData(Qt::UserRole).toInt();
  dataCenter->setShownFieldPlanner(source == NavFnAStarPotentials ? QStringLiteral("nav_fn_a_star")
                                   : source == NavFnDijkstraPotentials
                                       ? QStringLiteral("nav_fn_dijkstra")
                                       : QString());
  updatePotentialMap();
}

void PlanPage::onStartPlanningActionTriggered() {
  // The outcome arrives through routePlanningEnded and routeResultChanged.
  dataCenter->planRoute();
}

void PlanPage::onInvertResultSelectionActionTriggered() {
  QListWidget* list = ui->routeResultListWidget;
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    // Hidden rows stand for results without points. Flipping one would store a check state that
    // the user never saw under its name and pass.
    if (item->isHidden()) {
      continue;
    }
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

void PlanPage::onRemoveResultActionTriggered() {
  if (dataCenter->routeResults.empty()) {
    return;
  }
  const int answer = Prompter::instance().messageBox(
      this, Prompter::BoxKind::Question, tr("Confirm removal"), tr("Remove all route results?"),
      prompter_buttons::kYes | prompter_buttons::kNo, prompter_buttons::kNo);
  if (answer != prompter_buttons::kNo) {
    // Without this a route that was unchecked before the removal would come back hidden with the
    // next result of the same name and pass.
    _checkStates.clear();
    dataCenter->clearRouteResults();
  }
}

void PlanPage::onStartPoseEditCustomContextMenuRequested(const QPoint& position) {
  const std::unique_ptr<QMenu> menu = startPoseMenu();
  _showMenu(menu.get(), ui->startPoseEdit, position);
}

void PlanPage::onEndPoseEditCustomContextMenuRequested(const QPoint& position) {
  const std::unique_ptr<QMenu> menu = endPoseMenu();
  _showMenu(menu.get(), ui->endPoseEdit, position);
}

void PlanPage::onSecondaryStartPoseEditCustomContextMenuRequested(const QPoint& position) {
  const std::unique_ptr<QMenu> menu = secondaryStartPoseMenu();
  _showMenu(menu.get(), ui->secondaryStartPoseEdit, position);
}

void PlanPage::onReferenceRouteEditCustomContextMenuRequested(const QPoint& position) {
  const std::unique_ptr<QMenu> menu = referenceRouteMenu();
  _showMenu(menu.get(), ui->referenceRouteEdit, position);
}

void PlanPage::onStartPoseChanged(Some<kivo::Pose2> pose) {
  ui->startPoseEdit->setText(poseText(pose));
}

void PlanPage::onEndPoseChanged(Some<kivo::Pose2> pose) {
  ui->endPoseEdit->setText(poseText(pose));
}

void PlanPage::onSecondaryStartPoseChanged(Some<kivo::Pose2> pose) {
  ui->secondaryStartPoseEdit->setText(poseText(pose));
}

void PlanPage::onReferenceRouteChanged(std::vector<kivo::Pose2> route) {
  // Deleting a graphics item also takes it out of its scene. The pointer is then set to null
  // because the empty-route path returns without a new item, and the next change would otherwise
  // delete the old one again.
  delete referenceRouteItem;
  referenceRouteItem = nullptr;
  if (route.empty()) {
    // The second stage then follows the first stage's path.
    ui->referenceRouteEdit->setText(tr("Primary route result."));
    ui->referenceRouteEdit->setStyleSheet(QStringLiteral("color: black"));
    return;
  }
  referenceRouteItem = new RouteResultItem(route, tr("Reference route"), QColor(Qt::red));
  scene->addItem(referenceRouteItem);
  ui->referenceRouteEdit->setText(tr("Custom route."));
  ui->referenceRouteEdit->setStyleSheet(QStringLiteral("color: red"));
}

void PlanPage::onRoutePlanningEnded(QString message) {
  ui->planningMessageTextEdit->setText(message);
}

void PlanPage::onRouteResultChanged() {
  clearResultItems();
  QListWidget* list = ui->routeResultListWidget;
  {
    // Rows are filled here; their drawings follow the check state below.
    const QSignalBlocker blocker(list);
    const std::vector<sp<DisplayRoute>>& results = dataCenter->routeResults;
    for (size_t i = 0; i < results.size(); ++i) {
      setResultRow(results[i]->points, int(i), results[i]->name, results[i]->colour);
    }
    // Rows left over from a longer list are removed from the end: with 5 rows and 3 results, rows
    // 4 and 3 go. takeItem hands over ownership, so the item must be deleted here.
    while (list->count() > int(results.size())) {
      delete list->takeItem(list->count() - 1);
    }
  }
  updatePotentialMap();
}

void PlanPage::setResultRow(const std::vector<kivo::Pose2>& points, int row, const QString& title,
                            const QColor& colour) {
  QListWidget* list = ui->routeResultListWidget;
  QListWidgetItem* item = list->item(row);
  if (item == nullptr) {
    item = new QListWidgetItem(list);
    item->setCheckState(Qt::Checked);
  }
  // The kept state is applied before the drawing is made, since the drawing's visibility is taken
  // from the check box further down.
  const auto kept = _checkStates.find(_resultKey(row));
  if (kept != _checkStates.end()) {
    item->setCheckState(kept->second);
  }
  // The row stays in the list, only hidden, so that list rows and routeResults keep the same
  // numbering, on which _resultKey relies.
  if (points.empty()) {
    item->setHidden(true);
    item->setData(Qt::UserRole, -1);
    return;
  }
  auto* drawn = new RouteResultItem(points, title, colour);
  // Taken before the push_back below, so the size is the index the new item will get. If the
  // second of three results has no points, the rows hold 0, -1 and 1.
  item->setData(Qt::UserRole, int(resultItems.size()));
  item->setHidden(false);
  item->setText(drawn->label());
  // The whole label also where a narrow tool box cuts the row.
  item->setToolTip(drawn->label());
  QPixmap swatch(16, 16);
  swatch.fill(drawn->color());
  item->setIcon(QIcon(swatch));
  // Set directly because the list's signals are blocked during a rebuild and the itemChanged slot
  // does not run.
  drawn->setVisible(item->checkState() == Qt::Checked);
  resultItems.push_back(drawn);
  scene->addItem(drawn);
}

void PlanPage::updatePotentialMap() {
  bool isInt = false;
  const int source = ui->potentialSourceComboBox->currentData(Qt::UserRole).toInt(&isInt);
  // A combo box without a current entry yields an invalid value; the overlay is then left as it
  // is.
  if (!isInt) {
    return;
  }
  sp<quor::PlannerDebugInfo> info;
  if (source == NavFnAStarPotentials) {
    info = dataCenter->aStarDebugInfo;
  } else if (source == NavFnDijkstraPotentials) {
    info = dataCenter->dijkstraDebugInfo;
  }
  if (!info) {
    potentialMapItem->hide();
    return;
  }
  GridGeometry geometry;
  // Capped before the cast, as a larger unsigned value would not fit int32_t: 3000000000 becomes
  // 2147483647.
  geometry.width = int32_t(std::min<uint32_t>(info->width, std::numeric_limits<int32_t>::max()));
  geometry.height = int32_t(std::min<uint32_t>(info->height, std::numeric_limits<int32_t>::max()));
  geometry.originX = info->originX;
  geometry.originY = info->originY;
  geometry.resolution = info->resolution;
  // The item shares the field where the planner left it instead of copying
  // it: the record stays alive for as long as the item holds its values.
  const std::vector<float>* values = &info->potential;
  // The deleter frees nothing because the vector is a member of the record. Its captured copy of
  // `info` is what holds the record.
  potentialMapItem->setPotentials(
      PotentialMapItem::Values(values, [info](const std::vector<float>*) {}), geometry);
  potentialMapItem->show();
}

void PlanPage::clearResultItems() {
  for (RouteResultItem* item : resultItems) {
    delete item;
  }
  resultItems.clear();
}

RouteResultItem* PlanPage::_resultItemOfRow(const QListWidgetItem* row) const {
  if (row == nullptr) {
    return nullptr;
  }
  bool isInt = false;
  const int index = row->data(Qt::UserRole).toInt(&isInt);
  // The index is checked against resultItems because rows keep their old numbers between
  // clearResultItems and the refill.
  if (!isInt || index < 0 || size_t(index) >= resultItems.size()) {
    return nullptr;
  }
  return resultItems[size_t(index)];
}

// For results named A, B, A, row 2 gives (A, 1) and row 0 gives (A, 0). Results without points
// count too. `row` must be a valid index into routeResults.
PlanPage::ResultKey PlanPage::_resultKey(int row) const {
  const std::vector<sp<DisplayRoute>>& results = dataCenter->routeResults;
  const QString& name = results[size_t(row)]->name;
  int pass = 0;
  for (int i = 0; i < row; ++i) {
    if (results[size_t(i)]->name == name) {
      ++pass;
    }
  }
  return {name, pass};
}

void PlanPage::_showMenu(QMenu* menu, QWidget* widget, const QPoint& position) {
  popUpMenuIfAny(menu, widget->mapToGlobal(position));
}

void PlanPage::_exportAsGeoJson(const RouteResultItem* item) {
  const QString title = tr("Export path as GeoJSON");
  const QString path = Prompter::instance().saveFileName(this, title, QStringLiteral("."),
                                                         tr("GeoJSON (*.geojson)"));
  // An empty path means the dialog was cancelled, so no warning is shown.
  if (path.isEmpty()) {
    return;
  }
  quor::Route route;
  route.points = item->poses();
  if (!quor::writeRoute(route, path)) {
    Prompter::instance().warning(this, title, tr("Error in exporting path as GeoJSON."));
    return;
  }
  showFileWrittenNotice(this, path);
}
