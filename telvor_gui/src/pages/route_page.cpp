/*
 * Keeps a checkable list, the drawn routes in a graphics scene and a map of entries in step with
 * the routes a DataCenter announces. Commands that add or remove a route only call DataCenter; its
 * routeAdded and routeRemoved signals then lead to the slots that create or delete the list item,
 * the scene item and the map entry together. The route's address, stored in the list item and used
 * as the map key, ties the three, so a handler that gets a list item first looks its entry up. The
 * context menu offers route actions over an entry and frame actions elsewhere.
 */
#include "pages/route_page.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QStringList>

#include "core/data_center.h"
#include "core/prompter.h"
#include "core/route_utilities.h"
#include "core/shown_part.h"
#include "dialogs/cell_text.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/route_result_item.h"
#include "graphics/status_notice.h"
#include "messages/given_route.h"
#include "pages/color_icon.h"
#include "quor_msgs/path2d.h"
#include "tools/navi_frame.h"
#include "tools/route.h"
#include "tools/route_file.h"
#include "ui_route_page.h"

namespace {

// Qt leaves the roles from UserRole on to applications, so the address does not collide with the
// item's text, icon or check state.
constexpr int kRouteAddressRole = Qt::UserRole;
// 180 / pi, used for the copied headings: 1.5707964 rad gives 90.
constexpr float kDegreesPerRadian = 57.295776f;
const char* const kGeoJsonFilter = "GeoJSON (*.geojson)";

// An integer fits both a QVariant and an ordered map key. It serves as an identity and is not
// turned back into a pointer here. The entry's strong reference keeps the route alive, so its
// address cannot be taken by another route while it is listed.
quint64 addressOf(const DisplayRoute* route) {
  return quint64(reinterpret_cast<quintptr>(route));
}

// The text of a route's entry: what is left out first, where the entry is
// not cut by the list's edge, then `label` (cut when long).
QString entryText(const QString& label, size_t shown, size_t total) {
  // With 3 of 5 points shown the count text and ": " precede the label; with 5 of 5, or a total of
  // 0, the label stands alone.
  return shown < total ? firstShownText(shown, total) + QStringLiteral(": ") + cellText(label)
                       : cellText(label);
}
}  // namespace

// dataCenter and scene must not be null, as they are used unchecked; view and tunnelCostmapItem
// may be, and are tested before use. setupUi() has to run first, because the connections below
// read the actions and the list it creates.
RoutePage::RoutePage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene,
                     QGraphicsView* view, ObstacleMapItem* tunnelCostmapItem)
    : QWidget(parent),
      _ui(new Ui::RoutePage),
      _dataCenter(dataCenter),
      _scene(scene),
      _view(view),
      _tunnelCostmapItem(tunnelCostmapItem) {
  _ui->setupUi(this);

  connect(_ui->addRouteAction, &QAction::triggered, this, &RoutePage::onAddRouteActionTriggered);
  connect(_ui->removeRouteAction, &QAction::triggered, this,
          &RoutePage::onRemoveRouteActionTriggered);
  connect(_ui->routeSelectAllAction, &QAction::triggered, this,
          &RoutePage::onRouteSelectAllActionTriggered);
  connect(_ui->routeSelectNoneAction, &QAction::triggered, this,
          &RoutePage::onRouteSelectNoneActionTriggered);
  connect(_ui->routeInvertSelectionAction, &QAction::triggered, this,
          &RoutePage::onRouteInvertSelectionActionTriggered);
  connect(_ui->routeListWidget, &QListWidget::itemChanged, this,
          &RoutePage::onRouteListWidgetItemChanged);
  connect(_ui->routeListWidget, &QWidget::customContextMenuRequested, this,
          &RoutePage::onRouteListWidgetCustomContextMenuRequested);
  connect(_ui->routeListWidget, &QListWidget::itemDoubleClicked, this,
          &RoutePage::onRouteListWidgetItemDoubleClicked);

  // These two connections are the only way entries come and go; the add and remove actions rely on
  // them to see their result in the list.
  connect(_dataCenter, &DataCenter::routeAdded, this, &RoutePage::onRouteAdded);
  connect(_dataCenter, &DataCenter::routeRemoved, this, &RoutePage::onRouteRemoved);
}

// Defined here because deleting the Ui object needs its complete type, which the header only
// declares.
RoutePage::~RoutePage() = default;

// Accepts null, which itemAt() gives for a spot without an item. The pointer returned points into
// a std::map, so it stays valid while other entries come and go, until its own entry is erased.
RoutePage::RouteListEntry* RoutePage::_entryOf(QListWidgetItem* listItem) {
  if (listItem == nullptr)
    return nullptr;
  const QVariant address = listItem->data(kRouteAddressRole);
  if (!address.isValid())
    return nullptr;
  auto found = _entries.find(address.toULongLong());
  return found == _entries.end() ? nullptr : &found->second;
}

// The pointer is only made into a key, not dereferenced, so a route that is already gone may be
// asked for.
RoutePage::RouteListEntry* RoutePage::_entryOf(const DisplayRoute* route) {
  auto found = _entries.find(addressOf(route));
  return found == _entries.end() ? nullptr : &found->second;
}

// Makes the drawn item, the list item and the map entry for one route; a null route is ignored.
// `shown` is bounded by the points the route holds, while `total` comes from pointCount(), so a
// route kept only in part is still labelled with its full length.
void RoutePage::onRouteAdded(sp<DisplayRoute> route) {
  if (!route)
    return;
  const size_t total = route->pointCount();
  const size_t shown = std::min(route->points.size(), RouteResultItem::kMaxShownPoses);
  // Only a route longer than the drawing limit has its leading part copied out; otherwise the item
  // gets the route's points as they are.
  auto* item = shown < route->points.size()
                   ? new RouteResultItem(std::vector<kivo::Pose2>(route->points.begin(),
                                                                  route->points.begin() + shown),
                                         route->name, route->colour)
                   : new RouteResultItem(route->points, route->name, route->colour);
  // The scene takes ownership of the item. Deleting the item later also takes it out of the scene.
  _scene->addItem(item);

  // Filled before it joins the list, so that no itemChanged reaches the
  // page for an entry that is not in the map yet.
  auto* listItem = new QListWidgetItem(entryText(item->label(), shown, total));
  // Giving the item a check state is also what makes its check box appear; the route starts
  // checked to match its visible item.
  listItem->setCheckState(Qt::Checked);
  listItem->setData(kRouteAddressRole, addressOf(route.get()));
  listItem->setIcon(colorIcon(route->colour));

  RouteListEntry& entry = _entries[addressOf(route.get())];
  entry.route = route;
  entry.item = item;
  entry.listItem = listItem;
  _ui->routeListWidget->addItem(listItem);
}

// A route that is not listed is ignored. That covers null too: its key 0 is never entered, since
// onRouteAdded returns early on null.
void RoutePage::onRouteRemoved(sp<DisplayRoute> route) {
  auto found = _entries.find(addressOf(route.get()));
  if (found == _entries.end())
    return;
  // Copied before the erase, which would otherwise destroy the pointers still needed below. With
  // the entry already out of the map, a signal sent during the deletions finds nothing to act on.
  // The copy also holds the route until the end of the method.
  RouteListEntry entry = found->second;
  _entries.erase(found);
  // The destructors detach both items, the one from its list widget and the other from its scene,
  // so no separate removal is needed.
  delete entry.listItem;
  delete entry.item;
}

// itemChanged also comes for a new text or icon, as after a change of title or colour. Applying
// the current check state again then changes nothing.
void RoutePage::onRouteListWidgetItemChanged(QListWidgetItem* listItem) {
  if (RouteListEntry* entry = _entryOf(listItem))
    entry->item->setVisible(listItem->checkState() == Qt::Checked);
}

// Touches only the check marks; each one that really changes sends itemChanged, and that slot
// shows the drawn item.
void RoutePage::onRouteSelectAllActionTriggered() {
  for (int row = 0; row < _ui->routeListWidget->count(); ++row)
    _ui->routeListWidget->item(row)->setCheckState(Qt::Checked);
}

void RoutePage::onRouteSelectNoneActionTriggered() {
  for (int row = 0; row < _ui->routeListWidget->count(); ++row)
    _ui->routeListWidget->item(row)->setCheckState(Qt::Unchecked);
}

// Works row by row: checked, unchecked, checked becomes unchecked, checked, unchecked. Visibility
// follows through itemChanged.
void RoutePage::onRouteInvertSelectionActionTriggered() {
  for (int row = 0; row < _ui->routeListWidget->count(); ++row) {
    QListWidgetItem* listItem = _ui->routeListWidget->item(row);
    listItem->setCheckState(listItem->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

// Zooms so that the whole route fits the view, with the same scale in both directions so that its
// shape is not distorted.
void RoutePage::onRouteListWidgetItemDoubleClicked(QListWidgetItem* listItem) {
  RouteListEntry* entry = _entryOf(listItem);
  if (entry == nullptr || _view == nullptr)
    return;
  _view->centerOn(entry->item);
  _view->fitInView(entry->item, Qt::KeepAspectRatio);
}

// Reads routes from a file the user picks and hands them to DataCenter; an empty path ends it
// without a message. The list is not touched here, since the entries arrive through onRouteAdded.
void RoutePage::onAddRouteActionTriggered() {
  const QString path =
      Prompter::instance().openFileName(this, tr("Load Route GeoJSON"), ".", tr(kGeoJsonFilter));
  if (path.isEmpty())
    return;
  QString error;
  std::vector<std::shared_ptr<quor::Route>> routes;
  // On failure the method stops before any route is added and shows the reader's error text with
  // the path.
  if (!quor::readRoutes(error, path, routes)) {
    Prompter::instance().warning(
        this, tr("Load Route GeoJSON"),
        tr("Fail to load route from file: %1\nError message: %2").arg(path, error));
    return;
  }
  // The file name without its directories titles every route of the file: three routes in
  // "/maps/a.geojson" give three entries "a.geojson".
  const QString title = QFileInfo(path).fileName();
  for (const std::shared_ptr<quor::Route>& route : routes)
    _dataCenter->addRoute(route->points, title, Qt::black);
}

// Acts on the selected rows, not the checked ones. An empty list ends it silently, whereas a list
// without a selection gets a message.
void RoutePage::onRemoveRouteActionTriggered() {
  QListWidget* list = _ui->routeListWidget;
  if (list->count() == 0)
    return;
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) {
    Prompter::instance().information(this, tr("Remove routes"), tr("No route selected."));
    return;
  }
  if (!Prompter::instance().askYesNo(this, tr("Confirm removal"),
                                     tr("Remove all selected routes?")))
    return;
  // Collected first: each removal deletes its list entry.
  std::vector<sp<DisplayRoute>> routes;
  // The vector holds strong references, so the routes outlive their entries. The pointers in
  // `selected` must not be used once the removals below begin.
  for (QListWidgetItem* listItem : selected) {
    if (RouteListEntry* entry = _entryOf(listItem))
      routes.push_back(entry->route);
  }
  for (const sp<DisplayRoute>& route : routes)
    _dataCenter->removeRoute(route);
}

// exec() returns only when the menu closes, so a chosen action runs while the menu still exists;
// it is destroyed at the end of this method.
void RoutePage::onRouteListWidgetCustomContextMenuRequested(const QPoint& pos) {
  std::unique_ptr<QMenu> menu = makeRouteListContextMenu(pos);
  if (menu)
    menu->exec(_ui->routeListWidget->viewport()->mapToGlobal(pos));
}

// An entry under `pos` gets the route actions; any other spot gets the frame actions, or no menu
// when the frame offers none.
std::unique_ptr<QMenu> RoutePage::makeRouteListContextMenu(const QPoint& pos) {
  auto menu = std::make_unique<QMenu>(this);
  if (RouteListEntry* entry = _entryOf(_ui->routeListWidget->itemAt(pos))) {
    _addRouteEntryActions(*menu, entry->route);
  } else if (!_addFrameActions(*menu)) {
    return nullptr;
  }
  return menu;
}

void RoutePage::_addRouteEntryActions(QMenu& menu, const sp<DisplayRoute>& route) {
  // Each action looks its entry up when triggered: the route may have been
  // removed in the meantime, and then the action does nothing.
  const DisplayRoute* key = route.get();
  // Wraps `work` in a slot without arguments that runs it on the entry found at that moment. It
  // captures the raw address, not the shared pointer, so an open menu does not keep a removed
  // route alive.
  const auto onEntry = [this, key](auto&& work) {
    return [this, key, work] {
      if (RouteListEntry* entry = _entryOf(key))
        work(*entry);
    };
  };
  connect(menu.addAction(tr("Copy shape points")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) { copyShapePoints(entry.item); }));
  connect(menu.addAction(tr("Export as GeoJSON...")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) { _exportRoute(entry.item); }));
  connect(menu.addAction(tr("Show tunnel costmap")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) { _showTunnelCostmap(entry.item); }));
  connect(menu.addAction(tr("Generate pathway costmap")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) {
            _dataCenter->generatePathwayCostmap(entry.item->poses());
          }));
  connect(menu.addAction(tr("Set as reference route")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) {
            _dataCenter->setReferenceRoute(entry.item->poses());
          }));
  connect(menu.addAction(tr("Change color...")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) { _changeColor(entry); }));
  connect(menu.addAction(tr("Change title...")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) { _changeTitle(entry); }));
  connect(menu.addAction(tr("Simplify")), &QAction::triggered, this,
          onEntry([this](RouteListEntry& entry) {
            // Copies: the new route's arrival adds entries to the map.
            const std::vector<kivo::Pose2> points = entry.item->poses();
            const QString title = entry.item->title();
            const QColor color = entry.item->color();
            _dataCenter->addSimplifiedRoute(points, title, color);
          }));
}

// Returns false without a current frame, or when the frame has neither a path nor a usable given
// route; the caller then drops the menu.
bool RoutePage::_addFrameActions(QMenu& menu) {
  const quor::NaviFrame* frame = _dataCenter->currentNaviFrame();
  if (frame == nullptr)
    return false;
  // The messages of the frame at this moment: a frame change while the menu
  // is open does not change what is added.
  // Both routes are converted when added, and only as far as the page
  // draws them: a route of tens of millions of points is neither copied for
  // a menu that may be dismissed nor kept whole where only its first part is
  // drawn and used.
  const size_t kept = RouteResultItem::kMaxShownPoses;
  // The lambda holds its own shared pointer to the message, so the points can still be read after
  // the frame has moved on.
  if (boost::shared_ptr<const quor_msgs::Path2D> path = frame->path) {
    connect(menu.addAction(tr("Add current path as route.")), &QAction::triggered, this,
            [this, path, kept] {
              const size_t total = path->points.size();
              std::vector<kivo::Pose2> points;
              points.reserve(std::min(total, kept));
              for (size_t i = 0; i < total && i < kept; ++i)
                points.push_back({path->points[i].x, path->points[i].y, path->points[i].yaw});
              // Must be computed before std::move empties `points`. With a limit of 3, a path of 5
              // gives 3 points and 2 left out.
              const size_t leftOut = total - points.size();
              _dataCenter->addRoute(std::move(points), "/path", Qt::black, leftOut);
            });
  }
  boost::shared_ptr<const planning_ros::MoveTo> moveTo = frame->moveTo;
  std::vector<kivo::Pose2> firstPoint;
  // Converting at most one point is a cheap test of whether the message yields a route at all; the
  // point itself is not used.
  if (moveTo && telvor_gui::routeCoordinatesToPoints(moveTo.get(), firstPoint, 1)) {
    connect(menu.addAction(tr("Add current given route.")), &QAction::triggered, this,
            [this, moveTo, kept] {
              std::vector<kivo::Pose2> givenRoute;
              telvor_gui::routeCoordinatesToPoints(moveTo.get(), givenRoute, kept);
              // The message's full count less what was converted, again taken before the vector is
              // moved away.
              const size_t leftOut =
                  telvor_gui::givenRoutePointCount(moveTo.get()) - givenRoute.size();
              _dataCenter->addRoute(std::move(givenRoute), "Given route", Qt::black, leftOut);
            });
  }
  // Empty when neither of the two actions above was added.
  return !menu.actions().isEmpty();
}

void RoutePage::copyShapePoints(const RouteResultItem* item) {
  QStringList lines{"x,y,heading"};
  for (const kivo::Pose2& pose : item->poses()) {
    // Six significant digits each: the pose (1.5, -2, 1.5707964 rad) becomes "1.5,-2,90", and
    // 12345.678 becomes "12345.7".
    lines << QString("%1,%2,%3")
                 .arg(QString::number(pose.x, 'g', 6), QString::number(pose.y, 'g', 6),
                      QString::number(pose.theta * kDegreesPerRadian, 'g', 6));
  }
  QGuiApplication::clipboard()->setText(lines.join('\n'));
}

void RoutePage::_exportRoute(const RouteResultItem* item) {
  const QString path = Prompter::instance().saveFileName(this, tr("Export path as GeoJSON"), ".",
                                                         tr(kGeoJsonFilter));
  if (path.isEmpty())
    return;
  // Only the points are filled in; the title and colour shown on the page are not handed to the
  // writer.
  quor::Route route;
  route.points = item->poses();
  if (!quor::writeRoute(route, path)) {
    Prompter::instance().warning(this, tr("Export path as GeoJSON"),
                                 tr("Error in exporting path as GeoJSON."));
    return;
  }
  showFileWrittenNotice(this, path);
}

// Reads the radius at the time of the call, so a later change of the option needs the action to be
// run again.
void RoutePage::_showTunnelCostmap(const RouteResultItem* item) {
  // Null for a route without points: the shared item then shows nothing.
  const std::shared_ptr<const quor::Costmap2D> tunnel =
      makeTunnelCostmap(item->poses(), _dataCenter->planningOptions.tunnelRadius);
  if (_tunnelCostmapItem != nullptr)
    _tunnelCostmapItem->setCostmap(tunnel);
}

// An invalid colour leaves the entry as it was. A valid one goes to both the drawn item and the
// list icon, which would otherwise disagree.
void RoutePage::_changeColor(RouteListEntry& entry) {
  const QColor color = Prompter::instance().color(this, entry.item->color(), QString());
  if (!color.isValid())
    return;
  entry.item->setColor(color);
  entry.listItem->setIcon(colorIcon(color));
}

// `title` goes in as the current title and comes back as the user's text; when the prompt returns
// false nothing is changed.
void RoutePage::_changeTitle(RouteListEntry& entry) {
  QString title = entry.item->title();
  if (!Prompter::instance().text(this, tr("Route title"), tr("Change title to:"), title))
    return;
  entry.item->setTitle(title);
  // Builds the count prefix anew, as replacing the text would lose it. An entry without a route
  // passes a total of 0 and so gets no prefix.
  entry.listItem->setText(
      entryText(title, entry.item->poses().size(), entry.route ? entry.route->pointCount() : 0));
}
