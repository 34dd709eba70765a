#pragma once
// The field-tree section of one DWA candidate-path topic
// ("/planning/dwa_candidate_paths" or "/planning/dwa_candidate_filtered_paths"):
// the section row's summary text, one child row per marker, the drawn path
// of each marker and its entry in the polyline pick index, for the first
// kMaxPaths markers and the first kMaxPathPoints points of each.
//
// The summary is written on every frame (it holds the age of the paths);
// the rows, drawn paths and pick-index entries are rebuilt only when the
// frame holds another message object. Paths are drawn, and registered, only
// when the markers' frame can be transformed into "map" at their stamp.
// Each marker row links its drawn path under Qt::UserRole + 1 and is
// checked; the path items join the DWA group and belong to the scene, but
// this section deletes them when it replaces them. A marker's text is
// shown cut when long (dialogs/cell_text.h), the row keeping the message.

#include <cstddef>
#include <vector>

#include <ros/time.h>

#include "messages/message_fwd.h"

class PolylinePickIndex;
class QGraphicsItemGroup;
class QTreeWidgetItem;
class RouteResultItem;
class TfFinder;

struct DwaPathSection {
  // At most this many markers, the first ones, are listed, drawn and
  // registered; the section row says so after the count. A marker costs
  // the step about 50 us and 4 KB, and more as the DWA group grows (4,096
  // markers: 0.4 s; 65,536: 20 s, 271 MB; 1.29M did not end within two
  // minutes); a planner samples some hundreds of paths.
  static constexpr size_t kMaxPaths = 1024;
  // A marker's path is drawn and registered through at most this many of
  // its points, the first ones; its "points" row then says so after the
  // count. A point drawn costs about 0.3 us and 30 bytes (one path of
  // 21.8M points: 6.4 s and 650 MB besides reading the message); a
  // candidate path holds some tens.
  static constexpr size_t kMaxPathPoints = 1024;

  // `tf` may be null (no bag: the lookup fails); without `group` nothing
  // is drawn, without `pickIndex` nothing is registered.
  void update(const boost::shared_ptr<const visualization_msgs::MarkerArray>& message,
              bool messageChanged, const ros::Time& frameStamp, const TfFinder* tf,
              QGraphicsItemGroup* group, PolylinePickIndex* pickIndex);

  QTreeWidgetItem* row = nullptr;
  // 0 for the filtered paths, 1 for all candidate paths.
  int pickListIndex = 0;
  std::vector<RouteResultItem*> pathItems;
};
