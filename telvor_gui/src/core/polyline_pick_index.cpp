/*
 * Finds the paths near a point by narrowing in three steps: the list's bounds, then each entry's
 * box, then the exact distance to the segments. Adding keeps the bounds covering all entries,
 * which lets a query skip a whole list.
 */
#include "core/polyline_pick_index.h"

#include <climits>

#include <geometry_msgs/Point.h>

#include "geometry/distance.h"

namespace {

bool isListIndex(int listIndex) {
  return listIndex >= 0 && listIndex < PolylinePickIndex::kListCount;
}

// Strict: a box that only touches the query square does not overlap it.
bool overlapsQuery(const kivo::Box2& box, kivo::Point2 point, float distance) {
  return !(point.x - distance >= box.maxX || point.y - distance >= box.maxY ||
           box.minX >= point.x + distance || box.minY >= point.y + distance);
}

// Starts at 1 because each step pairs a point with its predecessor. A distance exactly equal to
// the limit counts as near.
bool passesNear(const KivoPolyline& polyline, kivo::Point2 point, float distance) {
  for (int32_t k = 1; k < polyline.count(); ++k) {
    if (kivo::distanceToSegment(point, polyline[k - 1], polyline[k]) <= distance)
      return true;
  }
  return false;
}

}  // namespace

void PolylinePickIndex::add(int listIndex, QTreeWidgetItem* item,
                            const std::vector<geometry_msgs::Point>& points) {
  // The size limit keeps the cast to int below from overflowing.
  if (points.empty() || !isListIndex(listIndex) || points.size() > INT32_MAX)
    return;
  std::vector<kivo::Point2> planar;
  planar.reserve(points.size());
  for (const geometry_msgs::Point& p : points)
    planar.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  sp<KivoPolyline> polyline =
      KivoPolyline::make(planar.data(), static_cast<int>(planar.size()), false);
  if (!polyline)
    return;
  List& list = _lists[listIndex];
  // Copied out first, because the polyline is moved into the entry while the box is still needed
  // for the bounds.
  const kivo::Box2 box = polyline->boundingBox();
  list.entries.push_back({item, box, std::move(polyline)});
  list.bounds.expand(box);
}

void PolylinePickIndex::clearList(int listIndex) {
  if (!isListIndex(listIndex))
    return;
  // Replacing the whole list resets the bounds along with the entries, so they don't keep covering
  // dropped paths.
  _lists[listIndex] = List();
}

QList<QTreeWidgetItem*> PolylinePickIndex::query(kivo::Point2 point, float distance) const {
  QList<QTreeWidgetItem*> items;
  for (const List& list : _lists) {
    if (!overlapsQuery(list.bounds, point, distance))
      continue;
    for (const Entry& entry : list.entries) {
      if (overlapsQuery(entry.box, point, distance) && passesNear(*entry.polyline, point, distance))
        items.append(entry.item);
    }
  }
  return items;
}
