/*
 * Keeps the robot list and the map drawing in step with the NearbyRobotCenter. A robot announced
 * by robotAdded either gets a row and a footprint item or joins the waiting list; robotChanged
 * refreshes its row, and robotRemoved frees it and may queue the waiting robots for showing. Edits
 * from the context menu act on the robot or the center and leave the row to the center's signals.
 * The robot's address ties list items, rows and waiting places together, and a robot is either in
 * _rows or waiting, not both.
 */
#include "pages/v2x_page.h"

#include <vector>

#include <QAction>
#include <QComboBox>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/nearby_robot_center.h"
#include "core/option_enums.h"
#include "core/prompter.h"
#include "core/router_atlas.h"
#include "core/shown_part.h"
#include "dialogs/cell_text.h"
#include "dialogs/collision_detector_result_dialog.h"
#include "dialogs/keep_side_costmap_params_dialog.h"
#include "dialogs/pose_edit_dialog.h"
#include "graphics/graphics_view.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/robot_footprint_item.h"
#include "pages/color_icon.h"
#include "ui_v2x_page.h"

namespace {

constexpr int kRobotAddressRole = Qt::UserRole;

// The footprint kinds a custom robot can take, by key text: the robot
// models fremo to merro.
constexpr int kFirstOfferedKind = int(FootprintKind::fremo);
// The last kind is offered too: changeFootprintKind walks the enum's integer values from first to
// last, so a kind added between them appears in its list.
constexpr int kLastOfferedKind = int(FootprintKind::merro);

// The number serves as a lookup key and is not turned back into a pointer, so a key kept after its
// robot went can still be looked up.
quint64 addressOf(const DisplayRobot* robot) {
  return quint64(reinterpret_cast<quintptr>(robot));
}

// Builds the row's text, with what the drawing leaves out in front. A path of 5000 points, for
// example, exceeds the 4096 drawn, so the row starts with the "path" note, then ": " and the usual
// text.
QString rowText(const DisplayRobot& robot) {
  const kivo::Pose2& pose = robot.pose();
  const QString text = QString("%1 (%2,%3), ori=%4, uid=%5")
                           .arg(cellText(robot.name()), QString::number(double(pose.x), 'f', 3),
                                QString::number(double(pose.y), 'f', 3),
                                QString::number(double(pose.theta), 'f', 3), cellText(robot.uid()));
  // What is left out comes first, where the row is not cut by the list's
  // edge. The center cut a footprint of too many points to its first ones.
  QStringList leftOut;
  const size_t shown = robot.footprint().size();
  const size_t total = robot.announcedFootprintPointCount();
  if (shown < total)
    leftOut << QStringLiteral("footprint ") + firstShownText(shown, total);
  // A robot may have no trend yet; it then counts as having no path and gets no note.
  const size_t pathPoints = robot.trend() ? robot.trend()->pathCount() : 0;
  if (pathPoints > V2xPage::kMaxDrawnPathPoints)
    leftOut << QStringLiteral("path ") + firstShownText(V2xPage::kMaxDrawnPathPoints, pathPoints);
  return leftOut.isEmpty() ? text
                           : leftOut.join(QStringLiteral(", ")) + QStringLiteral(": ") + text;
}

}  // namespace

V2xPage::V2xPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene, GraphicsView* view,
                 ObstacleMapItem* keepSideCostmapItem)
    : QWidget(parent),
      _ui(new Ui::V2xPage),
      _dataCenter(dataCenter),
      _nearbyRobotCenter(dataCenter != nullptr ? dataCenter->nearbyRobotCenter : nullptr),
      _scene(scene),
      _view(view),
      _keepSideCostmapItem(keepSideCostmapItem) {
  // Must come first: it creates the label, tool bar, action and list that the lines below use.
  _ui->setupUi(this);
  // Shown only while V2X robots are left out.
  _ui->leftOutLabel->hide();

  // The operations menu opens at the first click: the action does nothing
  // of its own.
  if (auto* button =
          qobject_cast<QToolButton*>(_ui->v2xToolBar->widgetForAction(_ui->operationsAction)))
    button->setPopupMode(QToolButton::InstantPopup);

  auto* operations = new QMenu(this);
  connect(operations->addAction(tr("Update and show keep side costmap")), &QAction::triggered, this,
          [this] { updateKeepSideCostmap(false); });
  connect(operations->addAction(tr("Update and show keep side costmap V2")), &QAction::triggered,
          this, [this] { updateKeepSideCostmap(true); });
  connect(operations->addAction(tr("Hide keep side costmap")), &QAction::triggered, this,
          &V2xPage::hideKeepSideCostmap);
  connect(operations->addAction(tr("Params...")), &QAction::triggered, this,
          &V2xPage::showKeepSideCostmapParams);
  // QAction::setMenu does not take ownership; the menu is freed as a child of the page.
  _ui->operationsAction->setMenu(operations);

  connect(_ui->robotListWidget, &QListWidget::itemChanged, this,
          &V2xPage::onRobotListWidgetItemChanged);
  connect(_ui->robotListWidget, &QWidget::customContextMenuRequested, this,
          &V2xPage::onRobotListWidgetCustomContextMenuRequested);
  connect(_ui->robotListWidget, &QListWidget::itemDoubleClicked, this,
          &V2xPage::onRobotListWidgetItemDoubleClicked);

  // Without a center no robot is ever announced, so the list stays empty, and the slots that use
  // the center check it for null.
  if (_nearbyRobotCenter != nullptr) {
    connect(_nearbyRobotCenter, &NearbyRobotCenter::robotAdded, this, &V2xPage::onRobotAdded);
    connect(_nearbyRobotCenter, &NearbyRobotCenter::robotRemoved, this, &V2xPage::onRobotRemoved);
    connect(_nearbyRobotCenter, &NearbyRobotCenter::robotChanged, this, &V2xPage::onRobotChanged);
  }
}

// Defined here, where ui_v2x_page.h makes Ui::V2xPage a complete type; the unique_ptr in the
// header could not delete it otherwise.
V2xPage::~V2xPage() = default;

// The pointer returned goes into a std::map, so it survives other rows being added or erased, but
// not the erasing of its own row.
V2xPage::RobotRow* V2xPage::_rowOf(QListWidgetItem* item) {
  if (item == nullptr)
    return nullptr;
  const QVariant address = item->data(kRobotAddressRole);
  if (!address.isValid())
    return nullptr;
  auto found = _rows.find(address.toULongLong());
  return found == _rows.end() ? nullptr : &found->second;
}

V2xPage::RobotRow* V2xPage::_rowOf(const DisplayRobot* robot) {
  auto found = _rows.find(addressOf(robot));
  return found == _rows.end() ? nullptr : &found->second;
}

RobotFootprintItem* V2xPage::_footprintItemOf(QListWidgetItem* item) {
  RobotRow* row = _rowOf(item);
  return row != nullptr ? row->footprintItem : nullptr;
}

void V2xPage::onRobotAdded(sp<DisplayRobot> robot) {
  if (!robot)
    return;
  const quint64 address = addressOf(robot.get());
  // Announced again while left out: it keeps its place among those waiting.
  if (_leftOutPlaces.count(address) != 0)
    return;
  // A robot that already has a row is not new: announced again it is shown again, even at the
  // limit. Custom robots pass here as well.
  const bool newV2xRobot = robot->kind() == DisplayRobotKind::v2x && _rows.count(address) == 0;
  // Behind any robot already waiting, so the shown ones stay the first
  // announced.
  if (newV2xRobot && (!_leftOutRobots.empty() || _shownV2xRobotCount() >= kMaxShownV2xRobots)) {
    // Iterators of a std::list stay valid while other elements come and go, so the stored place
    // lets onRobotRemoved take a robot out of the middle without a search.
    _leftOutPlaces[address] = _leftOutRobots.insert(_leftOutRobots.end(), robot);
    _updateLeftOutNotice();
    return;
  }
  _showRobot(robot);
}

void V2xPage::_showRobot(const sp<DisplayRobot>& robot) {
  auto* footprintItem = new RobotFootprintItem;
  footprintItem->setFootprint(robot->footprint());
  // The scene takes ownership of the item; deleting the item later also takes it out of the scene.
  _scene->addItem(footprintItem);

  // Checked before it joins the list, so the robot starts shown without an
  // itemChanged for a row that is not stored yet.
  auto* listItem = new QListWidgetItem;
  listItem->setCheckState(Qt::Checked);
  listItem->setData(kRobotAddressRole, addressOf(robot.get()));
  _ui->robotListWidget->addItem(listItem);

  // Creates an empty row for a new address; a robot already set in it means this one was shown
  // before.
  RobotRow& row = _rows[addressOf(robot.get())];
  if (row.robot) {
    // The same robot announced again: its earlier drawing and entry go.
    delete row.listItem;
    delete row.footprintItem;
  }
  // All three fields are set before updateRobotRow, whose text and icon changes emit itemChanged
  // and lead back to this row through _footprintItemOf.
  row.robot = robot;
  row.footprintItem = footprintItem;
  row.listItem = listItem;
  updateRobotRow(row);
}

void V2xPage::onRobotRemoved(sp<DisplayRobot> robot) {
  const quint64 address = addressOf(robot.get());
  const auto waiting = _leftOutPlaces.find(address);
  if (waiting != _leftOutPlaces.end()) {
    // The list element goes first, because its iterator is read from the map entry erased next.
    _leftOutRobots.erase(waiting->second);
    _leftOutPlaces.erase(waiting);
    _updateLeftOutNotice();
    return;
  }
  auto found = _rows.find(address);
  if (found == _rows.end())
    return;
  // The copy keeps the robot and both item pointers after the map entry is gone, so a lookup made
  // while the items are deleted finds no row.
  RobotRow row = found->second;
  _rows.erase(found);
  delete row.listItem;
  delete row.footprintItem;
  // The removal of a custom robot gets here too; _showLeftOutRobots then finds no room freed and
  // shows none.
  if (!_leftOutRobots.empty())
    _queueShowingLeftOutRobots();
}

// The flag merges the removals of one frame into a single queued call. With the page as context
// object, Qt drops the call if the page is destroyed first.
void V2xPage::_queueShowingLeftOutRobots() {
  if (_showingLeftOutRobotsQueued)
    return;
  _showingLeftOutRobotsQueued = true;
  // After the frame's other changes: a frame that drops every robot must
  // not first show the ones waiting, one by one.
  QMetaObject::invokeMethod(
      this, [this] { _showLeftOutRobots(); }, Qt::QueuedConnection);
}

void V2xPage::_showLeftOutRobots() {
  _showingLeftOutRobotsQueued = false;
  // The shown robots are counted once and then tracked by the loop, since each pass adds one V2X
  // row. With 60 shown and 10 waiting, four passes fill the 64 places and six robots go on
  // waiting.
  for (size_t shown = _shownV2xRobotCount(); shown < kMaxShownV2xRobots && !_leftOutRobots.empty();
       ++shown) {
    // A copy, not a reference: pop_front destroys the list's element before _showRobot uses the
    // robot.
    const sp<DisplayRobot> robot = _leftOutRobots.front();
    _leftOutPlaces.erase(addressOf(robot.get()));
    _leftOutRobots.pop_front();
    _showRobot(robot);
  }
  _updateLeftOutNotice();
}

void V2xPage::_updateLeftOutNotice() {
  if (_leftOutRobots.empty()) {
    _ui->leftOutLabel->hide();
    return;
  }
  // The total is the V2X robots shown plus those waiting, so 64 shown and 6 waiting read as 64 of
  // 70. Custom robots are not counted.
  const size_t shown = _shownV2xRobotCount();
  _ui->leftOutLabel->setText(
      tr("V2X robots: %1").arg(firstShownText(shown, shown + _leftOutRobots.size())));
  _ui->leftOutLabel->show();
}

size_t V2xPage::_shownV2xRobotCount() const {
  size_t count = 0;
  for (const auto& entry : _rows) {
    if (entry.second.robot->kind() == DisplayRobotKind::v2x)
      ++count;
  }
  return count;
}

// A change to a robot still waiting finds no row and is ignored; _showRobot reads its state of
// that moment when its turn comes.
void V2xPage::onRobotChanged(DisplayRobot* robot) {
  if (RobotRow* row = _rowOf(robot))
    updateRobotRow(*row);
}

void V2xPage::updateRobotRow(RobotRow& row) {
  const DisplayRobot& robot = *row.robot;
  row.footprintItem->setPose(robot.pose());
  row.footprintItem->setFootprint(robot.footprint());
  // Without a trend these setters are skipped, and the item keeps the trend points, path and
  // radius it had.
  if (const sp<quor::RobotTrend>& trend = robot.trend()) {
    row.footprintItem->setTrendPoints(trend->trend);
    row.footprintItem->setPathPoints(trend->pathPoints(kMaxDrawnPathPoints));
    row.footprintItem->setRadius(trend->radius);
  }
  row.listItem->setText(rowText(robot));
  row.footprintItem->setColor(robot.color());
  row.listItem->setIcon(colorIcon(robot.color()));
}

// Qt emits itemChanged for text and icon changes as well as for the check box. Each time
// visibility is taken anew from the check state, which is how a hidden robot stays hidden through
// updates.
void V2xPage::onRobotListWidgetItemChanged(QListWidgetItem* item) {
  if (RobotFootprintItem* footprintItem = _footprintItemOf(item))
    footprintItem->setVisible(item->checkState() == Qt::Checked);
}

void V2xPage::onRobotListWidgetItemDoubleClicked(QListWidgetItem* item) {
  RobotFootprintItem* footprintItem = _footprintItemOf(item);
  if (footprintItem == nullptr || _view == nullptr)
    return;
  // The item has no parent item, so its pos() used below is already in scene coordinates.
  _view->centerOn(footprintItem);
  // Later wheel zooming keeps the robot in place.
  _view->zoomer()->setTargetPoint(footprintItem->pos());
}

void V2xPage::onRobotListWidgetCustomContextMenuRequested(const QPoint& pos) {
  std::unique_ptr<QMenu> menu = makeRobotListContextMenu(pos);
  if (menu)
    menu->exec(_ui->robotListWidget->viewport()->mapToGlobal(pos));
}

std::unique_ptr<QMenu> V2xPage::makeRobotListContextMenu(const QPoint& pos) {
  RobotRow* row = _rowOf(_ui->robotListWidget->itemAt(pos));
  // V2X robots follow the frames; only the user's own robots are edited.
  if (row == nullptr || row->robot->kind() != DisplayRobotKind::custom)
    return nullptr;

  auto menu = std::make_unique<QMenu>();
  // Each entry looks its row up when triggered: the robot may have gone in
  // the meantime, and then the entry does nothing.
  const DisplayRobot* key = row->robot.get();
  // Wraps an action so that it runs on the row found by address at that moment; `key` is only
  // compared, not dereferenced.
  const auto onRow = [this, key](auto&& work) {
    return [this, key, work] {
      if (RobotRow* current = _rowOf(key))
        work(*current);
    };
  };
  connect(menu->addAction(tr("Edit pose...")), &QAction::triggered, this,
          onRow([this](RobotRow& current) { _editPose(current); }));
  connect(menu->addAction(tr("Change color...")), &QAction::triggered, this,
          onRow([this](RobotRow& current) { _changeColor(current); }));
  connect(menu->addAction(tr("Change footprint kind...")), &QAction::triggered, this,
          onRow([this](RobotRow& current) { changeFootprintKind(current); }));
  connect(menu->addAction(tr("Remove")), &QAction::triggered, this,
          onRow([this](RobotRow& current) { _confirmRemove(current); }));
  connect(menu->addAction(tr("CollisionDetector...")), &QAction::triggered, this,
          onRow([this](RobotRow& current) { showCollisionDetector(current); }));
  return menu;
}

void V2xPage::_editPose(RobotRow& row) {
  const Some<kivo::Pose2> pose = PoseEditDialog::edit(row.robot->pose(), this);
  // A pose set on the robot comes back through robotChanged.
  if (pose)
    row.robot->setPose(pose.value);
}

void V2xPage::_changeColor(RobotRow& row) {
  const QColor color = Prompter::instance().color(this, row.robot->color(), QString());
  if (color.isValid())
    row.robot->setColor(color);
}

void V2xPage::changeFootprintKind(RobotRow& row) {
  QStringList kinds;
  int current = -1;
  for (int value = kFirstOfferedKind; value <= kLastOfferedKind; ++value) {
    // The size before the append is the index this kind is about to get: a match on the third kind
    // offered gives 2.
    if (FootprintKind(value) == row.robot->footprintKind())
      current = kinds.size();
    kinds << footprintKindText(FootprintKind(value));
  }

  QInputDialog dialog(this);
  dialog.setWindowTitle(tr("Change footprint kind"));
  dialog.setLabelText(tr("Footprint Kind:"));
  dialog.setComboBoxItems(kinds);
  dialog.setComboBoxEditable(false);
  if (current >= 0) {
    dialog.setTextValue(kinds[current]);
  } else if (auto* combo = dialog.findChild<QComboBox*>()) {
    // A kind outside the list (a polygon given point by point) preselects
    // nothing rather than pretending the robot were the first model.
    combo->setCurrentIndex(-1);
  }
  if (Prompter::instance().exec(dialog) != QDialog::Accepted)
    return;
  const QString text = dialog.textValue();
  // Accepting with nothing preselected and nothing chosen gives an empty text, and the robot keeps
  // its kind.
  if (text.isEmpty())
    return;
  // The choice comes back as text, so footprintKindFromText has to reverse footprintKindText for
  // each kind offered.
  row.robot->setFootprintKind(footprintKindFromText(text.toUtf8().constData()));
}

void V2xPage::_confirmRemove(RobotRow& row) {
  if (!Prompter::instance().askYesNo(this, tr("Confirm robot remove"),
                                     tr("Remove `%1` ?").arg(row.listItem->text())))
    return;
  // Held here: the center's robotRemoved drops the row and its reference.
  const sp<DisplayRobot> robot = row.robot;
  // The row may be erased during this call, so `row` must not be used after it.
  if (_nearbyRobotCenter != nullptr)
    _nearbyRobotCenter->removeRobot(robot);
}

void V2xPage::showCollisionDetector(RobotRow& row) {
  CollisionDetectorResultDialog::Input input;
  input.pose = row.robot->pose();
  input.footprintKind = int32_t(row.robot->footprintKind());
  input.footprint = row.robot->footprint();
  // Without a router atlas the two costmaps keep the defaults of Input.
  if (_dataCenter != nullptr && _dataCenter->routerAtlas) {
    input.lowResCostmap = _dataCenter->routerAtlas->lowResObstacleCostmap();
    input.highResCostmap = _dataCenter->routerAtlas->highResObstacleCostmap();
  }
  // What the checks built goes when the dialog does.
  const HeapReleaseScope releaseAtEnd;
  // Declared after the release scope, so it is destroyed before it: locals go in reverse order.
  // wasCancelled is asked before exec, so a dialog cancelled while being constructed is not shown.
  CollisionDetectorResultDialog dialog(input, this);
  if (!dialog.wasCancelled())
    Prompter::instance().exec(dialog);
}

void V2xPage::updateKeepSideCostmap(bool secondVariant) {
  if (_nearbyRobotCenter == nullptr)
    return;
  _nearbyRobotCenter->updateKeepSideCostmap(secondVariant);
  if (!_nearbyRobotCenter->keepSideCostmap())
    Prompter::instance().information(this, tr("Update keep side costmap"),
                                     tr("No keep side costmap generated."));
  // Only visibility changes here; the costmap itself is not handed to the item by this page.
  if (_keepSideCostmapItem != nullptr)
    _keepSideCostmapItem->setVisible(true);
}

void V2xPage::hideKeepSideCostmap() {
  if (_keepSideCostmapItem != nullptr)
    _keepSideCostmapItem->setVisible(false);
}

void V2xPage::showKeepSideCostmapParams() {
  KeepSideCostmapParamsDialog dialog(this);
  // The dialog's result is not used, and closing it does not rebuild the costmap; that takes
  // another update from the operations menu.
  Prompter::instance().exec(dialog);
}
