#include "graphics/point_cloud2_item.h"

#include <sensor_msgs/PointCloud2.h>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/pose_item_support.h"

namespace {

// The largest square side in metres; 8 pixels at high zoom.
constexpr qreal kSquareSide = 0.05;
constexpr qreal kSquarePixels = 8.0;
// Lines go to the painter in batches of this many.
constexpr size_t kBatch = 4096;

// The x and y of the first `limit` points of the cloud, or nothing for a
// malformed one; returns how many points the cloud holds.
size_t readCloudPoints(const sensor_msgs::PointCloud2& cloud, size_t limit,
                       std::vector<kivo::Point2>* out) {
  const sensor_msgs::PointField* xField = nullptr;
  for (const sensor_msgs::PointField& field : cloud.fields) {
    if (field.name == "x") {
      xField = &field;
      break;
    }
  }
  const uint64_t step = cloud.point_step;
  // Below 8 bytes a point cannot hold x and y, and a step of 0 would never
  // advance.
  if (!xField || step < 8)
    return 0;
  const uint64_t size = cloud.data.size();
  // The cloud's own point count must fit in its data (64-bit arithmetic: a
  // lying header must not wrap around).
  const uint64_t declared = uint64_t(cloud.width) * uint64_t(cloud.height);
  if (declared > size / step)
    return 0;
  const uint64_t first = xField->offset;
  const uint64_t total = first + 8 <= size ? (size - first - 8) / step + 1 : 0;
  const uint64_t count = std::min<uint64_t>(total, limit);
  const uint8_t* data = cloud.data.data();
  out->reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) {
    float xy[2];
    std::memcpy(xy, data + first + i * step, sizeof(xy));
    if (std::isfinite(xy[0]) && std::isfinite(xy[1]))
      out->push_back({xy[0], xy[1]});
  }
  return size_t(total);
}

}  // namespace

PointCloud2Item::PointCloud2Item(QGraphicsItem* parent) : QGraphicsItem(parent) {
  setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
}

PointCloud2Item::~PointCloud2Item() = default;

void PointCloud2Item::setCloud(const boost::shared_ptr<const sensor_msgs::PointCloud2>& cloud) {
  _points.clear();
  _cloudPointCount = cloud ? readCloudPoints(*cloud, kMaxShownPoints, &_points) : 0;
  _cloudRect = CloudRect();
  for (const kivo::Point2& p : _points)
    _cloudRect.include(p.x, p.y);
  _updateBounds();
}

void PointCloud2Item::setRobotPose(const Some<kivo::Pose2>& pose) {
  if (pose == _robotPose)
    return;
  _robotPose = pose;
  // The bounds hold the robot: while the cloud stays the same from frame
  // to frame, the robot moves on, and lines to a robot outside the bounds
  // would be clipped or leave trails.
  _updateBounds();
}

void PointCloud2Item::CloudRect::include(float x, float y) {
  if (empty) {
    minX = maxX = x;
    minY = maxY = y;
    empty = false;
    return;
  }
  minX = std::min(minX, x);
  maxX = std::max(maxX, x);
  minY = std::min(minY, y);
  maxY = std::max(maxY, y);
}

void PointCloud2Item::_updateBounds() {
  prepareGeometryChange();
  CloudRect rect = _cloudRect;
  if (_robotPose.hasValue && std::isfinite(_robotPose.value.x) && std::isfinite(_robotPose.value.y))
    rect.include(_robotPose.value.x, _robotPose.value.y);
  _hasBounds = !rect.empty;
  _pointsRect = _hasBounds ? QRectF(QPointF(qreal(rect.minX), qreal(rect.minY)),
                                    QPointF(qreal(rect.maxX), qreal(rect.maxY)))
                           : QRectF();
  update();
}

void PointCloud2Item::setShowConnectingLines(bool show) {
  if (show == _showConnectingLines)
    return;
  _showConnectingLines = show;
  update();
}

QRectF PointCloud2Item::boundingRect() const {
  if (!_hasBounds)
    return QRectF();
  const qreal half = kSquareSide / 2.0;
  return _pointsRect.adjusted(-half, -half, half, half);
}

void PointCloud2Item::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                            QWidget* widget) {
  Q_UNUSED(widget);
  if (_points.empty())
    return;
  const qreal lod = levelOfDetail(painter);
  if (!(lod > 0.0))
    return;
  const qreal side = std::min(kSquareSide, kSquarePixels / lod);
  const qreal half = side / 2.0;
  const qreal slack = 2.0 / lod + half;
  const QRectF area = option->exposedRect.adjusted(-slack, -slack, slack, slack);

  QPen pen = painter->pen();
  pen.setCosmetic(true);
  pen.setColor(QColor(32, 32, 32));
  QBrush brush = painter->brush();
  brush.setStyle(Qt::SolidPattern);
  brush.setColor(Qt::green);
  painter->setPen(pen);
  painter->setBrush(brush);

  // The lines go first, so that every square lies on top of them.
  if (_showConnectingLines && _robotPose.hasValue) {
    const QPointF robot(qreal(_robotPose.value.x), qreal(_robotPose.value.y));
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, true);
    _lines.clear();
    for (const kivo::Point2& p : _points) {
      const QPointF point(qreal(p.x), qreal(p.y));
      // Cheap reject of lines whose box misses the exposed area.
      if (std::max(robot.x(), point.x()) < area.left() ||
          std::min(robot.x(), point.x()) > area.right() ||
          std::max(robot.y(), point.y()) < area.top() ||
          std::min(robot.y(), point.y()) > area.bottom())
        continue;
      _lines.emplace_back(robot, point);
      if (_lines.size() == kBatch) {
        painter->drawLines(_lines.data(), int(_lines.size()));
        _lines.clear();
      }
    }
    if (!_lines.empty())
      painter->drawLines(_lines.data(), int(_lines.size()));
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
  }

  _squares.begin(painter, side, pen, brush);
  const qreal left = area.left();
  const qreal right = area.right();
  const qreal top = area.top();
  const qreal bottom = area.bottom();
  for (const kivo::Point2& p : _points) {
    const qreal x = qreal(p.x);
    const qreal y = qreal(p.y);
    if (x >= left && x <= right && y >= top && y <= bottom)
      _squares.add(x, y);
  }
  _squares.end();
}
