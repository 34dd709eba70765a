#pragma once
// DisplayRoute: a route drawn on the map, in map coordinates (metres,
// headings in radians), with the title the pages and the map show and its
// drawing colour. The model's user routes and the results of a planning run
// are display routes; pages and graphics items share them through `sp`, so
// a route removed from the model lives on while an item still holds it.
//
// A new route has no points (none left out), an empty name and an invalid colour. Equality
// is identity (KivoObject's isEqual). GUI thread only.

#include <QColor>
#include <QMetaType>
#include <QString>
#include <cstddef>
#include <vector>

#include "geometry/pose2.h"
#include "object/kivo_object.h"

class DisplayRoute : public KivoObject {
 public:
  static sp<DisplayRoute> make() { return kivo::makeObject<DisplayRoute>(); }

  std::vector<kivo::Pose2> points;
  // Points of the route past `points`, for a route of millions of points
  // kept only as far as the map draws it; 0 for a route kept whole.
  size_t pointsLeftOut = 0;
  QString name;
  QColor colour;

  // The points the route has, kept or not.
  size_t pointCount() const { return points.size() + pointsLeftOut; }

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  DisplayRoute() = default;
};

Q_DECLARE_METATYPE(sp<DisplayRoute>)
