#pragma once
// Footprint: a robot's outline polygon in its own frame (metres, y along
// the heading) with the extents of its bounding box.

#include <cstdint>
#include <vector>

#include "geometry/point2.h"

namespace XmlRpc {
class XmlRpcValue;
}

struct Footprint {
  std::vector<kivo::Point2> points;
  float size_x = 0.0f;  // largest x minus smallest x
  float size_y = 0.0f;  // largest y minus smallest y

  // False, and nothing changed, for fewer than 3 points.
  bool setPoints(const kivo::Point2* points, int32_t count);
  // Reads a list parameter [[x, y], ...] of at least 3 points whose
  // coordinates are ints or doubles. The points are cleared first and
  // appended one by one: a bad element ends the call with false and keeps
  // the points before it. The size is updated only on success.
  bool setFromXmlRpc(const XmlRpc::XmlRpcValue& value);
  void updateSize();
};
