/*
 * Turns GeoJSON into routes and a route back into GeoJSON. Reading first gathers the candidate
 * geometry nodes from whichever root form the file has, then passes each to one shared geometry
 * reader, whose result decides whether the file goes on or fails as a whole. Writing builds the
 * JSON tree from the coordinates outwards and touches the disk only once the text is complete.
 */
#include "tools/route_file.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include "json_node/json_node.h"
#include "tools/regular_file.h"

namespace quor {

namespace {

// Abandoned costs only the one geometry; OutOfRange makes readRoutes give up the whole file.
enum class GeometryRead { Added, Abandoned, OutOfRange };

GeometryRead readGeometry(const JsonNode& geometry, std::vector<std::shared_ptr<Route>>& routes) {
  const JsonNode coordinates = geometry.get("coordinates");
  if (!coordinates.isArray())
    return GeometryRead::Abandoned;
  // Filled apart from `routes` and appended after the last pair, so a bad pair midway leaves
  // `routes` as it was.
  auto route = std::make_shared<Route>();
  const int count = coordinates.size();
  route->points.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const JsonNode pair = coordinates.at(i);
    const Some<double> x = pair.at(0).doubleValue();
    const Some<double> y = pair.at(1).doubleValue();
    // Exactly two numbers are needed: [1, 2, 0] abandons the whole geometry, not just that point.
    if (!pair.isArray() || pair.size() != 2 || !x || !y)
      return GeometryRead::Abandoned;
    // Beyond float a coordinate would become an infinite point.
    const float maxFloat = std::numeric_limits<float>::max();
    // The largest float is about 3.4e38, so a coordinate of 1e39 stops here.
    if (!(std::fabs(x.value) <= maxFloat && std::fabs(y.value) <= maxFloat))
      return GeometryRead::OutOfRange;
    route->points.push_back(
        kivo::Pose2{float(x.value), float(y.value), std::numeric_limits<float>::quiet_NaN()});
  }
  routes.push_back(std::move(route));
  return GeometryRead::Added;
}

}  // namespace

void readRouteGeometry(const JsonNode& geometry, std::vector<std::shared_ptr<Route>>& routes) {
  // The result is dropped: a caller sees an out-of-range geometry and a malformed one alike, as
  // nothing appended.
  readGeometry(geometry, routes);
}

bool readRoutes(QString& error, const QString& path, std::vector<std::shared_ptr<Route>>& routes) {
  error.clear();
  routes.clear();
  if (!QFileInfo::exists(path)) {
    error = QStringLiteral("File doesn't exist.");
    return false;
  }
  // Anything but a regular file (a folder, a pipe that might never end) is
  // not read at all.
  const QByteArray localPath = QFile::encodeName(path);
  const JsonNode root = isRegularFile(path) ? JsonNode::makeWithContentsOfFile(StringSlice(
                                                  localPath.constData(), size_t(localPath.size())))
                                            : JsonNode();
  if (!root) {
    error = QStringLiteral("Failed to parse contents as JSON.");
    return false;
  }

  std::vector<JsonNode> geometries;
  const Some<const char*> type = root.get("type").stringValue();
  // Without a string "type" the root is treated like a Feature. A type matching no branch, such as
  // "Point", leaves the list empty and ends in the "No route data" error.
  if (!type) {
    geometries.push_back(root.get("geometry"));
  } else if (std::strcmp(type.value, "FeatureCollection") == 0) {
    const JsonNode features = root.get("features");
    for (int i = 0; i < features.size(); ++i)
      geometries.push_back(features.at(i).get("geometry"));
  } else if (std::strcmp(type.value, "Feature") == 0) {
    geometries.push_back(root.get("geometry"));
  } else if (std::strcmp(type.value, "LineString") == 0) {
    geometries.push_back(root);
  }
  for (const JsonNode& geometry : geometries) {
    // Routes already read from earlier geometries are dropped too; abandoned ones are passed over
    // silently.
    if (readGeometry(geometry, routes) == GeometryRead::OutOfRange) {
      routes.clear();
      error = QStringLiteral("A coordinate in %1 is beyond the float range.")
                  .arg(QFileInfo(path).fileName());
      return false;
    }
  }

  if (routes.empty()) {
    error = QStringLiteral("No route data found in this file.");
    return false;
  }
  return true;
}

// A route without points is written with an empty "coordinates" array, which readRoutes takes back
// as an empty route.
bool writeRoute(const Route& route, const QString& path) {
  JsonNode coordinates = JsonNode::makeArray();
  for (const kivo::Pose2& point : route.points) {
    // JSON has no NaN or infinity: such a route cannot be stored.
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
      return false;
    JsonNode pair = JsonNode::makeArray();
    pair.append(JsonNode::makeReal(double(point.x)));
    pair.append(JsonNode::makeReal(double(point.y)));
    coordinates.append(pair);
  }
  JsonNode geometry = JsonNode::makeObject();
  geometry.set("type", JsonNode::makeString("LineString"));
  geometry.set("coordinates", coordinates);
  JsonNode feature = JsonNode::makeObject();
  feature.set("type", JsonNode::makeString("Feature"));
  feature.set("geometry", geometry);
  const sp<KivoString> text = feature.dumpString(0);
  if (!text)
    return false;

  const StringSlice bytes(text);
  // Until commit() the target keeps its old contents; returning early discards the temporary file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  if (file.write(bytes.data(), qint64(bytes.length())) != qint64(bytes.length()))
    return false;
  return file.commit();
}

}  // namespace quor
