#pragma once
// RoutePage: the tool-box page "Route" that lists the user's routes. Every
// route DataCenter announces with routeAdded gets one checkable entry in the
// list and one RouteResultItem in the shared scene; routeRemoved takes both
// away again. The route list itself belongs to DataCenter: routes enter
// through DataCenter::addRoute (loaded GeoJSON files, the current frame's
// path or given route, simplified copies) and leave through
// DataCenter::removeRoute.
//
// Per route the page shows or hides it, fits the view on it, copies its
// points, exports it as GeoJSON, shows its tunnel costmap in the tunnel
// costmap item shared with the planning page, adds it to the pathway
// costmap, makes it the reference route, changes its colour or title and
// adds a simplified copy. Colour and title changes live in the drawn item
// and the list entry only; the DisplayRoute keeps its own, and every action
// works on the drawn item's copy of points, title and colour.
//
// A route can be far longer than any recording's path (one added from a
// path message of tens of millions of poses): the item then draws only its
// first poses, the list entry says how many of all, and the actions work on
// those drawn poses. A route added from the current frame is therefore kept
// only as far as it is drawn, with the count of the points left out.
//
// None of the model, scene, view and tunnel costmap item is owned; the drawn
// items stay in the scene when the page goes. Modal questions go through
// Prompter. GUI thread only.

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "core/display_route.h"

class DataCenter;
class ObstacleMapItem;
class QGraphicsScene;
class QGraphicsView;
class QListWidgetItem;
class QMenu;
class RouteResultItem;

namespace Ui {
class RoutePage;
}

class RoutePage : public QWidget {
  Q_OBJECT

 public:
  struct RouteListEntry {
    sp<DisplayRoute> route;  // one strong reference, as announced
    RouteResultItem* item = nullptr;
    QListWidgetItem* listItem = nullptr;
  };

  // Lists only routes announced from now on: the main window makes the page
  // before any route exists.
  RoutePage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene, QGraphicsView* view,
            ObstacleMapItem* tunnelCostmapItem);
  ~RoutePage() override;

  // The list's context menu for `pos` (list viewport coordinates), built
  // from the state of this moment; null when it would hold no entry.
  std::unique_ptr<QMenu> makeRouteListContextMenu(const QPoint& pos);

 public slots:
  void onAddRouteActionTriggered();
  void onRemoveRouteActionTriggered();
  void onRouteSelectAllActionTriggered();
  void onRouteSelectNoneActionTriggered();
  void onRouteInvertSelectionActionTriggered();
  void onRouteListWidgetItemChanged(QListWidgetItem* entry);
  void onRouteListWidgetCustomContextMenuRequested(const QPoint& pos);
  void onRouteListWidgetItemDoubleClicked(QListWidgetItem* entry);
  void onRouteAdded(sp<DisplayRoute> route);
  void onRouteRemoved(sp<DisplayRoute> route);

 private:
  // "x,y,heading" and one "x,y,degrees" line per drawn point to the
  // clipboard.
  void copyShapePoints(const RouteResultItem* item);

  // The entry a list item belongs to; null for one that belongs to no route.
  RouteListEntry* _entryOf(QListWidgetItem* listItem);
  // The entry of a route still listed; null once it was removed.
  RouteListEntry* _entryOf(const DisplayRoute* route);
  void _addRouteEntryActions(QMenu& menu, const sp<DisplayRoute>& route);
  bool _addFrameActions(QMenu& menu);
  void _exportRoute(const RouteResultItem* item);
  // The tunnel costmap around the drawn points (the planning option
  // tunnelRadius), replacing what the shared tunnel costmap item shows.
  void _showTunnelCostmap(const RouteResultItem* item);
  void _changeColor(RouteListEntry& entry);
  void _changeTitle(RouteListEntry& entry);

  std::unique_ptr<Ui::RoutePage> _ui;
  DataCenter* _dataCenter = nullptr;
  QGraphicsScene* _scene = nullptr;
  QGraphicsView* _view = nullptr;
  ObstacleMapItem* _tunnelCostmapItem = nullptr;
  // Keyed by the DisplayRoute's address, as the list items carry it.
  std::map<quint64, RouteListEntry> _entries;
};
