#pragma once
// PolylinePickIndex: which drawn paths pass through a point of the map. The
// field tree draws the DWA candidate paths of the current frame and fills
// the index, one entry per path with its tree item; the map view's context
// menu asks for the items of the paths at the clicked point.
//
// Two lists: list 0 holds the paths of "/planning/dwa_candidate_filtered_paths",
// list 1 those of "/planning/dwa_candidate_paths". Each list is emptied as a
// whole when its message changes, so it holds one message's paths at a
// time. Points are in map metres. The tree items are not owned (the tree
// owns them); the polylines are. A plain value; GUI thread only.

#include <array>
#include <vector>

#include <QList>

#include "geometry/box2.h"
#include "geometry/point2.h"
#include "messages/message_fwd.h"
#include "object/sp.h"
#include "polyline/kivo_polyline.h"

class QTreeWidgetItem;

class PolylinePickIndex {
 public:
  static constexpr int kListCount = 2;

  struct Entry {
    QTreeWidgetItem* item = nullptr;
    // Bounding box of the polyline.
    kivo::Box2 box;
    // Open polyline of the path's points.
    sp<KivoPolyline> polyline;
  };

  struct List {
    // Union of the entries' boxes; the empty box for no entries, so an empty
    // list overlaps nothing.
    kivo::Box2 bounds;
    std::vector<Entry> entries;
  };

  // Appends a path to a list (x and y narrowed to float, z dropped). Nothing
  // happens for no points or a list index other than 0 and 1.
  void add(int listIndex, QTreeWidgetItem* item, const std::vector<geometry_msgs::Point>& points);
  // Drops every entry of a list; nothing happens for an index other than 0
  // and 1.
  void clearList(int listIndex);

  // The items of the paths that pass within `distance` of `point`: the
  // matching entries of list 0 in the order they were added, then those of
  // list 1. An entry is listed at most once, however often its path passes;
  // an item added twice is listed once per matching entry. Only entries
  // whose box overlaps the query square [point ± distance] are tested, and
  // boxes that merely touch the square do not overlap it. A path of one
  // point has no segment and never matches.
  QList<QTreeWidgetItem*> query(kivo::Point2 point, float distance) const;

  // The list at index 0 or 1 (other indexes are not valid).
  const List& list(int listIndex) const { return _lists[listIndex]; }

 private:
  std::array<List, kListCount> _lists;
};
