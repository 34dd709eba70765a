/*
 * Fills a curve from an array or a ROS parameter and interpolates it. Both ways of filling replace
 * the old points and finish in _validate(), whose x order the binary search in valueAt() relies
 * on.
 */
#include "tools/piecewise_linear_curve.h"

#include <algorithm>

#include <xmlrpcpp/XmlRpcValue.h>

namespace quor {
namespace {

// Integers are accepted too, since a parameter written as 2 rather than 2.0 arrives as TypeInt.
bool readNumber(const XmlRpc::XmlRpcValue& value, float* out) {
  // The getters are not const in xmlrpcpp; reading does not change the value.
  XmlRpc::XmlRpcValue& readable = const_cast<XmlRpc::XmlRpcValue&>(value);
  switch (readable.getType()) {
    case XmlRpc::XmlRpcValue::TypeInt:
      *out = float(int(readable));
      return true;
    case XmlRpc::XmlRpcValue::TypeDouble:
      *out = float(double(readable));
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PiecewiseLinearCurve::setPoints(const kivo::Point2* points, size_t count) {
  // A null pointer counts as zero points, giving an empty curve and a false result.
  _points.assign(points, points + (points ? count : 0));
  return _validate();
}

bool PiecewiseLinearCurve::loadFromXmlRpc(const XmlRpc::XmlRpcValue& value) {
  _points.clear();
  XmlRpc::XmlRpcValue& list = const_cast<XmlRpc::XmlRpcValue&>(value);
  if (list.getType() != XmlRpc::XmlRpcValue::TypeArray || list.size() < 1)
    return false;
  for (int i = 0; i < list.size(); ++i) {
    XmlRpc::XmlRpcValue& pair = list[i];
    kivo::Point2 point;
    if (pair.getType() != XmlRpc::XmlRpcValue::TypeArray || pair.size() != 2 ||
        !readNumber(pair[0], &point.x) || !readNumber(pair[1], &point.y))
      return false;
    _points.push_back(point);
  }
  return _validate();
}

float PiecewiseLinearCurve::valueAt(float x) const {
  if (_points.empty())
    return 0.0f;
  // The first point whose x is not below the argument.
  const auto at = std::lower_bound(_points.begin(), _points.end(), x,
                                   [](const kivo::Point2& p, float value) { return p.x < value; });
  // Past the last x the curve stays at the last y; the next test does the same before the first x.
  if (at == _points.end())
    return _points.back().y;
  if (at == _points.begin())
    return at->y;
  const kivo::Point2 a = *(at - 1);
  const kivo::Point2 b = *at;
  // Here a.x is below x and b.x is not, so the divisor is above zero even at a step. For (0,0),
  // (1,10), (1,20), (3,40), x = 1 uses the first two points and gives 10, while x = 2 uses the
  // last two and gives 20 + 20 * 1 / 2 = 30.
  return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

bool PiecewiseLinearCurve::_validate() {
  for (size_t i = 1; i < _points.size(); ++i) {
    // Equal x values pass, as they form a step; a single point passes as a constant curve.
    if (_points[i].x < _points[i - 1].x) {
      _points.clear();
      break;
    }
  }
  return !_points.empty();
}

}  // namespace quor
