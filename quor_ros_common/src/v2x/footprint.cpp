/*
 * Fills an outline from an array or from a parameter list, then derives the bounding box extents
 * from its points. Code that changes points directly must call updateSize afterwards, since the
 * extents are stored and not computed on reading.
 */
#include "v2x/footprint.h"

#include <xmlrpcpp/XmlRpcValue.h>

#include <algorithm>

namespace {

// The type is checked before converting, because XmlRpcValue throws on a mismatch. A whole number
// such as 1 arrives as an int, hence both cases.
bool readCoordinate(XmlRpc::XmlRpcValue& value, float* out) {
  if (value.getType() == XmlRpc::XmlRpcValue::TypeInt) {
    *out = float(int(value));
    return true;
  }
  if (value.getType() == XmlRpc::XmlRpcValue::TypeDouble) {
    *out = float(double(value));
    return true;
  }
  return false;
}

}  // namespace

bool Footprint::setPoints(const kivo::Point2* source, int32_t count) {
  if (!source || count < 3)
    return false;
  points.assign(source, source + count);
  updateSize();
  return true;
}

bool Footprint::setFromXmlRpc(const XmlRpc::XmlRpcValue& constValue) {
  // XmlRpcValue's accessors are not const; reading does not change it.
  XmlRpc::XmlRpcValue value = constValue;
  if (value.getType() != XmlRpc::XmlRpcValue::TypeArray || value.size() < 3)
    return false;
  points.clear();
  for (int i = 0; i < value.size(); ++i) {
    XmlRpc::XmlRpcValue& element = value[i];
    if (element.getType() != XmlRpc::XmlRpcValue::TypeArray || element.size() != 2)
      return false;
    kivo::Point2 point{};
    if (!readCoordinate(element[0], &point.x) || !readCoordinate(element[1], &point.y))
      return false;
    points.push_back(point);
  }
  updateSize();
  return true;
}

void Footprint::updateSize() {
  if (points.empty()) {
    size_x = 0.0f;
    size_y = 0.0f;
    return;
  }
  // Starting from the first point keeps the origin out of the box: x values 2, 3 and 5 give size_x
  // 3, not 5.
  float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (const kivo::Point2& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  size_x = maxX - minX;
  size_y = maxY - minY;
}
