#include "graphics/route_result_item.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graphics/pose_item_support.h"

namespace {

constexpr int kPosesPerRun = 64;
// Pose marks appear at 200 pixels per metre and are fully opaque from 400.
constexpr qreal kPoseMarksFromLod = 200.0;
constexpr qreal kPoseMarksOpaqueLod = 400.0;

float routeLength(const std::vector<kivo::Pose2>& poses) {
  float length = 0.0f;
  for (size_t i = 1; i < poses.size(); ++i)
    length += hypotf(poses[i].x - poses[i - 1].x, poses[i].y - poses[i - 1].y);
  return length;
}

bool isFinitePoint(const kivo::Pose2& pose) {
  return std::isfinite(pose.x) && std::isfinite(pose.y);
}

bool overlaps(float minX, float minY, float maxX, float maxY, const QRectF& area) {
  // Closed intervals: a straight run has bounds of zero width.
  return qreal(maxX) >= area.left() && qreal(minX) <= area.right() && qreal(maxY) >= area.top() &&
         qreal(minY) <= area.bottom();
}

}  // namespace

RouteResultItem::RouteResultItem(const std::vector<kivo::Pose2>& poses, const QString& title,
                                 const QColor& color)
    : _color(color), _title(title) {
  _label = QStringLiteral("%1, %2m, %3pts")
               .arg(title, QString::number(double(routeLength(poses)), 'f', 2),
                    QString::number(qulonglong(poses.size())));
  setPen(outlinePen(color));
  setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
  if (poses.size() >= 2) {
    _poses = poses;
    QPainterPath path;
    path.reserve(int(poses.size()));
    path.moveTo(qreal(poses[0].x), qreal(poses[0].y));
    for (size_t i = 1; i < poses.size(); ++i)
      path.lineTo(qreal(poses[i].x), qreal(poses[i].y));
    setPath(path);

    const int last = int(_poses.size()) - 1;
    for (int first = 0; first < last; first += kPosesPerRun) {
      // Bounds of the finite points only; a run without one stays inverted
      // and so never meets an area.
      Run run;
      run.first = first;
      run.last = std::min(first + kPosesPerRun, last);
      run.minX = run.minY = FLT_MAX;
      run.maxX = run.maxY = -FLT_MAX;
      for (int i = first; i <= run.last; ++i) {
        const kivo::Pose2& p = _poses[size_t(i)];
        if (!isFinitePoint(p))
          continue;
        run.minX = std::min(run.minX, p.x);
        run.maxX = std::max(run.maxX, p.x);
        run.minY = std::min(run.minY, p.y);
        run.maxY = std::max(run.maxY, p.y);
      }
      _runs.push_back(run);
    }
  }
  _bounds = QGraphicsPathItem::boundingRect().adjusted(-0.01, -0.01, 0.01, 0.01);
}

RouteResultItem::~RouteResultItem() = default;

void RouteResultItem::setColor(const QColor& color) {
  _color = color;
  setPen(outlinePen(color));
}

QRectF RouteResultItem::boundingRect() const {
  return _bounds;
}

QPainterPath RouteResultItem::shape() const {
  return path();
}

void RouteResultItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                            QWidget* widget) {
  Q_UNUSED(widget);
  if (_runs.empty())
    return;
  const qreal lod = levelOfDetail(painter);
  if (!(lod > 0.0))
    return;
  // A pixel of slack around the exposed area for the cosmetic pen and the
  // antialiasing.
  const qreal slack = 2.0 / lod;
  const QRectF area = option->exposedRect.adjusted(-slack, -slack, slack, slack);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(pen());
  painter->setBrush(Qt::NoBrush);
  _paintPath(painter, area, lod);
  if (lod >= kPoseMarksFromLod)
    _paintPoseMarks(painter, area, lod);
  painter->setRenderHint(QPainter::Antialiasing, false);
}

void RouteResultItem::_paintPath(QPainter* painter, const QRectF& area, qreal levelOfDetail) {
  // A point less than a pixel (along each axis) from the last drawn one
  // moves the line by less than a pixel; dropping such points keeps a
  // zoomed-out route of many thousand poses cheap.
  const float merge = float(1.0 / levelOfDetail);
  _points.clear();
  auto flush = [&]() {
    if (_points.size() >= 2)
      painter->drawPolyline(_points.data(), int(_points.size()));
    _points.clear();
  };
  int nextFirst = -1;
  float lastX = 0.0f;
  float lastY = 0.0f;
  for (const Run& run : _runs) {
    if (!overlaps(run.minX, run.minY, run.maxX, run.maxY, area)) {
      flush();
      continue;
    }
    // A run that follows a drawn one continues its polyline from their
    // shared pose.
    const bool continues = nextFirst == run.first && !_points.empty();
    if (!continues)
      flush();
    for (int i = continues ? run.first + 1 : run.first; i <= run.last; ++i) {
      const kivo::Pose2& p = _poses[size_t(i)];
      // A point that is not a number breaks the line.
      if (!isFinitePoint(p)) {
        flush();
        continue;
      }
      if (!_points.empty() && i != run.last && std::fabs(p.x - lastX) < merge &&
          std::fabs(p.y - lastY) < merge)
        continue;
      _points.emplace_back(qreal(p.x), qreal(p.y));
      lastX = p.x;
      lastY = p.y;
    }
    nextFirst = run.last;
  }
  flush();
}

void RouteResultItem::_paintPoseMarks(QPainter* painter, const QRectF& area, qreal levelOfDetail) {
  QPen markPen = pen();
  if (levelOfDetail < kPoseMarksOpaqueLod) {
    QColor color = markPen.color();
    color.setAlphaF((levelOfDetail - kPoseMarksFromLod) /
                    (kPoseMarksOpaqueLod - kPoseMarksFromLod));
    markPen.setColor(color);
  }
  painter->setPen(markPen);
  const qreal b = std::min(0.01, 8.0 / levelOfDetail) / 1.414;
  const QRectF markArea = area.adjusted(-b, -b, b, b);
  const float quarter3 = 2.3561945f;
  _lines.clear();
  const int lastPose = int(_poses.size()) - 1;
  for (const Run& run : _runs) {
    if (!overlaps(run.minX, run.minY, run.maxX, run.maxY, markArea))
      continue;
    // Runs share their end poses; each pose is marked by the run it starts.
    const int end = run.last == lastPose ? run.last : run.last - 1;
    for (int i = run.first; i <= end; ++i) {
      const kivo::Pose2& p = _poses[size_t(i)];
      const QPointF centre(qreal(p.x), qreal(p.y));
      if (!markArea.contains(centre))
        continue;
      if (std::isnan(p.theta)) {
        painter->drawEllipse(centre, b, b);
        continue;
      }
      const qreal left = qreal(p.theta + quarter3);
      const qreal right = qreal(p.theta - quarter3);
      _lines.emplace_back(centre + b * QPointF(std::cos(left), std::sin(left)), centre);
      _lines.emplace_back(centre + b * QPointF(std::cos(right), std::sin(right)), centre);
    }
  }
  if (!_lines.empty())
    painter->drawLines(_lines.data(), int(_lines.size()));
}
