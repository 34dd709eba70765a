#pragma once
// The field-tree section of one DWA candidate-path topic
// ("/planning/dwa_candidate_paths" or "/planning/dwa_candidate_filtered_paths"):
// the section row's summary text, one child row per marker, the drawn path
// of each marker and its entry in the polyline pick index.
//
// The summary is written on every frame (it holds the age of the paths);
// the rows, drawn paths and pick-index entries are rebuilt only when the
// frame holds another message object. Paths are drawn, and registered, only
// when the markers' frame can be transformed into "map" at their stamp.
// Each marker row links its drawn path under Qt::UserRole + 1 and is
// checked; the path items join the DWA group and belong to the scene, but
// this section deletes them when it replaces them.

#include <vector>

#include <ros/time.h>

#include "messages/message_fwd.h"

class PolylinePickIndex;
class QGraphicsItemGroup;
class QTreeWidgetItem;
class RouteResultItem;
class TfFinder;

struct DwaPathSection {
  // `tf` may be null (no bag: the lookup fails); without `group` nothing
  // is drawn, without `pickIndex` nothing is registered.
  void update(const visualization_msgs::MarkerArray* message, bool messageChanged,
              const ros::Time& frameStamp, const TfFinder* tf, QGraphicsItemGroup* group,
              PolylinePickIndex* pickIndex);

  QTreeWidgetItem* row = nullptr;
  // 0 for the filtered paths, 1 for all candidate paths.
  int pickListIndex = 0;
  std::vector<RouteResultItem*> pathItems;
};
