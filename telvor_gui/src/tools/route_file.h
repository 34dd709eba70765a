#pragma once
// Route files: GeoJSON exchanged with other tools. Reading takes every line
// geometry of a FeatureCollection, a Feature or a bare LineString (each
// coordinate an [x, y] pair of numbers, metres; headings become NaN);
// writing stores one route as a Feature with a LineString geometry, without
// headings. Nothing is logged: reading reports its error text, writing its
// bool result.

#include <memory>
#include <vector>

#include "tools/route.h"

class JsonNode;
class QString;

namespace quor {

// Clears `error` and `routes`, then reads the file. False with "File
// doesn't exist.", "Failed to parse contents as JSON." (also for anything
// but a regular file, which is not read), "A coordinate in <file name> is
// beyond the float range." or "No route data found in this file." in
// `error`, and no route; true with every route found (an empty
// "coordinates" array counts as an empty route).
bool readRoutes(QString& error, const QString& path, std::vector<std::shared_ptr<Route>>& routes);

// Appends the geometry's route when its "coordinates" is an array of
// [x, y] number pairs within the float range; a geometry with any other
// element adds nothing.
void readRouteGeometry(const JsonNode& geometry, std::vector<std::shared_ptr<Route>>& routes);

// {"type": "Feature", "geometry": {"type": "LineString", "coordinates":
// [[x1, y1], ...]}} on one line, written through a temporary file that
// replaces the target when complete. False when the file cannot be written
// or a coordinate is not finite.
bool writeRoute(const Route& route, const QString& path);

}  // namespace quor
