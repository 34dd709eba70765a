#pragma once
// PiecewiseLinearCurve: y(x) given by (x, y) points with x never decreasing,
// linear between neighbouring points and clamped to the end values outside
// them. Equal neighbouring x values make a step; at the shared x the first
// of the two points decides. The lidar page reads its distance curves from
// list-valued ROS parameters ([[x, y], ...]).

#include <cstddef>
#include <vector>

#include "geometry/point2.h"

namespace XmlRpc {
class XmlRpcValue;
}  // namespace XmlRpc

namespace quor {

class PiecewiseLinearCurve {
 public:
  // Replaces the points, then validates: a curve whose x drops anywhere is
  // emptied. True when points remain.
  bool setPoints(const kivo::Point2* points, size_t count);
  // Reads an array of [x, y] pairs of ints or doubles. An element that is
  // not such a pair returns false at once, keeping the pairs read before it
  // unvalidated; otherwise the result of the validation.
  bool loadFromXmlRpc(const XmlRpc::XmlRpcValue& value);

  // 0 for an empty curve.
  float valueAt(float x) const;

  const std::vector<kivo::Point2>& points() const { return _points; }

 private:
  bool _validate();

  std::vector<kivo::Point2> _points;
};

}  // namespace quor
