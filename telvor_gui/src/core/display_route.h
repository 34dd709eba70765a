#pragma once
// DisplayRoute: a route drawn on the map, in map coordinates (metres,
// headings in radians), with the title the pages and the map show and its
// drawing colour. The model's user routes and the results of a planning run
// are display routes; pages and graphics items share them through `sp`, so
// a route removed from the model lives on while an item still holds it.
//
// A new route has no points, an empty name and an invalid colour. Equality
// is identity (KivoObject's isEqual). GUI thread only.

#include <QColor>
#include <QMetaType>
#include <QString>
#include <vector>

#include "geometry/pose2.h"
#include "object/kivo_object.h"

class DisplayRoute : public KivoObject {
 public:
  static sp<DisplayRoute> make() { return kivo::makeObject<DisplayRoute>(); }

  std::vector<kivo::Pose2> points;
  QString name;
  QColor colour;

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  DisplayRoute() = default;
};

Q_DECLARE_METATYPE(sp<DisplayRoute>)
