/*
 * Turns one marker array into a summary text, child rows, drawn paths and pick entries. update()
 * writes the summary first, and its TF lookup for the first marker also decides whether the
 * rebuilt rows get a drawn path. When the message has changed, the old rows, pick entries and path
 * items go before new ones are made, so the three stay in step.
 */
#include "pages/dwa_path_section.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsItemGroup>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cmath>

#include <visualization_msgs/MarkerArray.h>

#include "core/polyline_pick_index.h"
#include "core/route_utilities.h"
#include "dialogs/cell_text.h"
#include "dialogs/tree_helpers.h"
#include "graphics/route_result_item.h"
#include "pages/field_tree_rows.h"
#include "pages/field_tree_widget_logic.h"
#include "tools/tf_finder.h"
#include "tools/time_text.h"

using namespace field_tree;

namespace {

// The tests are for exact values: (1, 1, 1) becomes mid grey and (1, 1, 0) a dark yellow, while
// (1, 1, 0.1) keeps its colour. Alpha passes through unchanged.
QColor markerColor(const std_msgs::ColorRGBA& c) {
  float r = c.r;
  float g = c.g;
  float b = c.b;
  // Pure white and pure yellow hardly show on the map: draw them darker.
  if (r == 1.0f && g == 1.0f && b == 1.0f) {
    r = g = b = 0.5f;
  } else if (r == 1.0f && g == 1.0f && b == 0.0f) {
    r = g = 0.5f;
  }
  // The negated test sends NaN to 0 along with zero and negative values, since casting NaN to int
  // is undefined. Within the range the fraction is cut: 0.5 gives 127.5 and so 127.
  auto component = [](float v) {
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
      return 0;
    return scaled >= 255.0f ? 255 : static_cast<int>(scaled);
  };
  return QColor(component(r), component(g), component(b), component(c.a));
}

// Measures in the x-y plane over the whole list, also the points past kMaxPathPoints that are not
// drawn. Fewer than two points give 0.
double markerLength(const std::vector<geometry_msgs::Point>& points) {
  double length = 0.0;
  for (size_t i = 1; i < points.size(); ++i)
    length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  return length;
}

}  // namespace

void DwaPathSection::update(const boost::shared_ptr<const visualization_msgs::MarkerArray>& message,
                            bool messageChanged, const ros::Time& frameStamp, const TfFinder* tf,
                            QGraphicsItemGroup* group, PolylinePickIndex* pickIndex) {
  bool lookedUp = false;
  Transform3f transform;
  QString text;
  const size_t total = message ? message->markers.size() : 0;
  const size_t shown = std::min(total, kMaxPaths);
  if (!message) {
    text = notAvailable();
  } else if (message->markers.empty()) {
    text = QStringLiteral("count=0");
  } else {
    const visualization_msgs::Marker& first = message->markers.front();
    // One lookup serves the whole array: the frame and stamp of the first marker stand for those
    // of the others.
    lookedUp =
        tf && tf->lookupTransform3f(first.header.stamp, first.header.frame_id, "map", transform);
    text = leftOutPrefix(shown, total) +
           QStringLiteral("count=%1, TF lookup %2")
               .arg(total)
               .arg(lookedUp ? QStringLiteral("OK") : QStringLiteral("Failed"));
    // Both stamps become signed before the subtraction, so paths stamped later than the frame give
    // a negative age instead of a huge unsigned one.
    const int64_t ageNanoseconds = static_cast<int64_t>(frameStamp.toNSec()) -
                                   static_cast<int64_t>(first.header.stamp.toNSec());
    text += QStringLiteral(", %1 ago.").arg(quor::formatDurationSeconds(ageNanoseconds * 1e-9));
  }
  row->setText(1, text);
  if (!messageChanged)
    return;

  // The rows go first because they hold the addresses of the path items deleted below.
  clearTreeWidgetItemChildren(row);
  if (pickIndex)
    pickIndex->clearList(pickListIndex);
  // Deleting a graphics item also takes it out of its group and scene, so only the list of
  // pointers is left to empty.
  for (RouteResultItem* item : pathItems)
    delete item;
  pathItems.clear();
  if (!message)
    return;

  for (size_t i = 0; i < shown; ++i) {
    const visualization_msgs::Marker& marker = message->markers[i];
    const QColor color = markerColor(marker.color);
    auto* markerRow = new QTreeWidgetItem(row, QStringList{QStringLiteral("[%1]").arg(i)});
    setCellText(markerRow, 1, sharedText(message, marker.text));
    markerRow->setForeground(0, QBrush(color));
    markerRow->setToolTip(0, QString::number(color.lightness()));
    markerRow->setToolTip(1, markerRow->text(1));
    const bool drawn = lookedUp && group;
    const size_t drawnPoints = std::min(marker.points.size(), kMaxPathPoints);
    addRow(markerRow, QStringLiteral("points"),
           (drawn ? leftOutPrefix(drawnPoints, marker.points.size()) : QString()) +
               QStringLiteral("%1m, %2pts")
                   .arg(lengthText(markerLength(marker.points)))
                   .arg(marker.points.size()));
    if (!drawn)
      continue;

    std::vector<kivo::Point2> points;
    points.reserve(drawnPoints);
    for (size_t j = 0; j < drawnPoints; ++j) {
      const geometry_msgs::Point& p = marker.points[j];
      // The path is flattened: z goes in as 0, and only x and y of the result are used.
      const kivo::Vec3T<float> rotated = transform.rotation.rotate(
          kivo::Vec3T<float>{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f});
      points.push_back(
          kivo::Point2{rotated.x + transform.translation.x, rotated.y + transform.translation.y});
    }
    std::vector<kivo::Pose2> poses;
    posesFromPoints(poses, points);
    auto* item = new RouteResultItem(poses, cellText(sharedText(message, marker.ns)), color);
    group->addToGroup(item);
    pathItems.push_back(item);
    markerRow->setCheckState(0, Qt::Checked);
    markerRow->setData(
        0, LinkedGraphicsItemRole,
        QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(item))));
    item->setVisible(true);
    if (pickIndex) {
      // Picking must not reach past the drawn part, so a cut path is registered with the same
      // first points that were drawn.
      if (drawnPoints < marker.points.size()) {
        pickIndex->add(pickListIndex, markerRow,
                       std::vector<geometry_msgs::Point>(marker.points.begin(),
                                                         marker.points.begin() + drawnPoints));
      } else {
        pickIndex->add(pickListIndex, markerRow, marker.points);
      }
    }
  }
}
