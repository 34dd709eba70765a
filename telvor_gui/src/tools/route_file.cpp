#include "tools/route_file.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include "json_node/json_node.h"

namespace quor {

void readRouteGeometry(const JsonNode& geometry, std::vector<std::shared_ptr<Route>>& routes) {
  const JsonNode coordinates = geometry.get("coordinates");
  if (!coordinates.isArray())
    return;
  auto route = std::make_shared<Route>();
  const int count = coordinates.size();
  route->points.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const JsonNode pair = coordinates.at(i);
    const Some<float> x = pair.at(0).floatValue();
    const Some<float> y = pair.at(1).floatValue();
    if (!pair.isArray() || pair.size() != 2 || !x || !y)
      return;
    route->points.push_back(kivo::Pose2{x.value, y.value, std::numeric_limits<float>::quiet_NaN()});
  }
  routes.push_back(std::move(route));
}

bool readRoutes(QString& error, const QString& path, std::vector<std::shared_ptr<Route>>& routes) {
  error.clear();
  routes.clear();
  if (!QFileInfo::exists(path)) {
    error = QStringLiteral("File doesn't exist.");
    return false;
  }
  const QByteArray localPath = QFile::encodeName(path);
  const JsonNode root = JsonNode::makeWithContentsOfFile(
      StringSlice(localPath.constData(), size_t(localPath.size())));
  if (!root) {
    error = QStringLiteral("Failed to parse contents as JSON.");
    return false;
  }

  const Some<const char*> type = root.get("type").stringValue();
  if (!type) {
    readRouteGeometry(root.get("geometry"), routes);
  } else if (std::strcmp(type.value, "FeatureCollection") == 0) {
    const JsonNode features = root.get("features");
    for (int i = 0; i < features.size(); ++i)
      readRouteGeometry(features.at(i).get("geometry"), routes);
  } else if (std::strcmp(type.value, "Feature") == 0) {
    readRouteGeometry(root.get("geometry"), routes);
  } else if (std::strcmp(type.value, "LineString") == 0) {
    readRouteGeometry(root, routes);
  }

  if (routes.empty()) {
    error = QStringLiteral("No route data found in this file.");
    return false;
  }
  return true;
}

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
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  if (file.write(bytes.data(), qint64(bytes.length())) != qint64(bytes.length()))
    return false;
  return file.commit();
}

}  // namespace quor
