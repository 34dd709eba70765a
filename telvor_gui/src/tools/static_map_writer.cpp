#include "tools/static_map_writer.h"

#include <jansson.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <boost/shared_ptr.hpp>

#include "image/png_codec.h"
#include "json_node/json_node.h"
#include "messages/map_grid_conversions.h"

namespace quor {
namespace {

// A JSON string of bag or file text; invalid UTF-8 sequences become U+FFFD
// instead of losing the member.
JsonNode jsonText(const std::string& text) {
  const QByteArray utf8 = QString::fromUtf8(text.data(), int(text.size())).toUtf8();
  return JsonNode::makeString(utf8.constData(), size_t(utf8.size()));
}

// A threshold as the integer the file holds (toward zero); values beyond
// int32 are clamped.
int64_t thresholdInteger(float value) {
  const double truncated = std::trunc(double(value));
  if (truncated < double(INT32_MIN))
    return INT32_MIN;
  if (truncated > double(INT32_MAX))
    return INT32_MAX;
  return int64_t(truncated);
}

// The JSON text of the pair, or false when the map cannot be described.
bool makeJsonText(const quor_msgs::MapMsg& map, const quor_msgs::MapInfo& mapInfo,
                  bool includeOverlays, const QString& imagePath, std::string* text) {
  const double resolution = double(map.metadata.resolution);
  const double originX = map.metadata.origin.position.x;
  const double originY = map.metadata.origin.position.y;
  if (!std::isfinite(resolution) || !std::isfinite(originX) || !std::isfinite(originY) ||
      !std::isfinite(map.occupied_threshold) || !std::isfinite(map.free_threshold))
    return false;

  JsonNode root = JsonNode::makeObject();
  root.set("name", jsonText(mapInfo.name));
  root.set("uid", jsonText(mapInfo.uid));
  root.set("map_version", JsonNode::makeInteger(mapInfo.map_version));
  root.set("overlays_version", JsonNode::makeInteger(mapInfo.overlays_version));
  const QByteArray imageName = QFileInfo(imagePath).fileName().toUtf8();
  root.set("image", JsonNode::makeString(imageName.constData(), size_t(imageName.size())));
  root.set("resolution", JsonNode::makeReal(resolution));
  JsonNode origin = JsonNode::makeArray();
  origin.append(JsonNode::makeReal(originX));
  origin.append(JsonNode::makeReal(originY));
  // The loader reads a yaw, but the map's rotation is never written.
  origin.append(JsonNode::makeReal(0.0));
  root.set("origin", origin);
  root.set("negate", JsonNode::makeInteger(0));
  root.set("occupied_thresh", JsonNode::makeInteger(thresholdInteger(map.occupied_threshold)));
  root.set("free_thresh", JsonNode::makeInteger(thresholdInteger(map.free_threshold)));
  if (includeOverlays) {
    const JsonNode overlays =
        JsonNode::makeWithStringSlice(StringSlice(mapInfo.overlays)).get("overlays");
    if (overlays)
      root.set("overlays", overlays);
  } else {
    root.set("overlays", JsonNode::makeObject());
  }

  const sp<KivoString> dumped = root.dumpString(JSON_REAL_PRECISION(7));
  if (!dumped)
    return false;
  *text = StringSlice(dumped).toStdString();
  return true;
}

// The PNG bytes of the map, top row = the map's last row.
bool makePngBytes(const quor_msgs::MapMsg& map, std::vector<uint8_t>* bytes) {
  const int64_t cells =
      telvor_gui::checkedGridCellCount(map.metadata.width, map.metadata.height, map.data.size());
  if (cells <= 0)
    return false;
  return kivo::writeGrayPng(map.metadata.width, map.metadata.height, map.data.data(), bytes,
                            /*bottomRowFirst=*/true);
}

// A file being written: a temporary beside the target, renamed by commit.
class PendingFile {
 public:
  explicit PendingFile(const QString& path) : _file(path) {}
  bool write(const char* bytes, size_t size) {
    return _file.open(QIODevice::WriteOnly) && _file.write(bytes, qint64(size)) == qint64(size);
  }
  bool commit() { return _file.commit(); }

 private:
  QSaveFile _file;  // discarded unless committed
};

}  // namespace

bool writeStaticMapJson(const quor_msgs::MapMsgConstPtr& map,
                        const quor_msgs::MapInfoConstPtr& mapInfo, bool includeOverlays,
                        const QString& jsonPath, const QString& imagePath) {
  std::string text;
  if (!map || !mapInfo || !makeJsonText(*map, *mapInfo, includeOverlays, imagePath, &text))
    return false;
  PendingFile file(jsonPath);
  return file.write(text.data(), text.size()) && file.commit();
}

bool writeStaticMapPng(const quor_msgs::MapMsgConstPtr& map, const QString& imagePath) {
  std::vector<uint8_t> bytes;
  if (!map || !makePngBytes(*map, &bytes))
    return false;
  PendingFile file(imagePath);
  return file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) && file.commit();
}

bool saveStaticMap(const quor_msgs::MapMsgConstPtr& map, const quor_msgs::MapInfoConstPtr& mapInfo,
                   bool includeOverlays, const QString& path) {
  if (!map || !mapInfo || path.isEmpty())
    return false;
  const QString base =
      path.endsWith(QStringLiteral(".json"), Qt::CaseSensitive) ? path.chopped(5) : path;
  const QString jsonPath = base + QStringLiteral(".json");
  const QString imagePath = base + QStringLiteral(".png");

  // Both files are made and written in full before either replaces
  // anything: a pair is never left half old, half new.
  std::string text;
  std::vector<uint8_t> bytes;
  if (!makeJsonText(*map, *mapInfo, includeOverlays, imagePath, &text) ||
      !makePngBytes(*map, &bytes))
    return false;
  PendingFile json(jsonPath);
  PendingFile image(imagePath);
  if (!json.write(text.data(), text.size()) ||
      !image.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
    return false;
  return json.commit() && image.commit();
}

}  // namespace quor
