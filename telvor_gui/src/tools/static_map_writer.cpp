#include "tools/static_map_writer.h"

#include <jansson.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <boost/shared_ptr.hpp>

#include "image/png_codec.h"
#include "json_node/json_node.h"
#include "messages/map_grid_conversions.h"
#include "tools/regular_file.h"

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

// Maps of more cells than this (a site of 580 m square at 0.05 m) are
// encoded quickly rather than small: the thorough encoding takes about
// 13 ns a cell, 7 s for the largest map, to save a few megabytes. Every
// ordinary map stays below and is written as it always was.
constexpr int64_t kQuickPngCells = int64_t(1) << 27;

// The PNG bytes of the map, top row = the map's last row.
bool makePngBytes(const quor_msgs::MapMsg& map, std::vector<uint8_t>* bytes,
                  kivo::WorkProgress* progress = nullptr) {
  const int64_t cells =
      telvor_gui::checkedGridCellCount(map.metadata.width, map.metadata.height, map.data.size());
  if (cells <= 0)
    return false;
  const kivo::PngEffort effort =
      cells > kQuickPngCells ? kivo::PngEffort::Quick : kivo::PngEffort::Thorough;
  return kivo::writeGrayPng(map.metadata.width, map.metadata.height, map.data.data(), bytes,
                            /*bottomRowFirst=*/true, progress, effort);
}

// A file's new contents, written in full to a temporary file beside the
// target before the target is replaced by a rename; the temporary is
// removed unless it was moved into place. A link as target is followed, so
// the file it names is replaced, as with any other save.
class StagedFile {
 public:
  explicit StagedFile(const QString& target) : _target(target) {
    const QFileInfo info(target);
    if (info.isSymLink())
      _target = info.symLinkTarget();
  }
  ~StagedFile() {
    if (!_temporary.isEmpty())
      QFile::remove(_temporary);
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool write(const char* bytes, size_t size) {
    const QFileInfo target(_target);
    QFile file;
    for (int attempt = 0; attempt < 16 && _temporary.isEmpty(); ++attempt) {
      const QString name = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QLatin1Char('.') +
                           QString::number(QRandomGenerator::global()->generate(), 36);
      file.setFileName(name);
      // Unbuffered: a short write (a full disk) shows in write()'s count.
      if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        _temporary = name;
      else if (!file.exists())
        return false;  // the folder cannot take the file
    }
    if (_temporary.isEmpty())
      return false;
    // A replaced file keeps who may read it.
    if (target.exists())
      file.setPermissions(target.permissions());
    return file.write(bytes, qint64(size)) == qint64(size);
  }

  // The file replaced: the target, or the file its link names.
  const QString& target() const { return _target; }

  bool moveIntoPlace() {
    if (_temporary.isEmpty() || std::rename(QFile::encodeName(_temporary).constData(),
                                            QFile::encodeName(_target).constData()) != 0)
      return false;
    _temporary.clear();
    return true;
  }

 private:
  QString _target;
  QString _temporary;
};

// Stages a copy of the regular file at `path`, to be put back later.
bool stageCopyOf(const QString& path, StagedFile& copy) {
  QFile file(path);
  if (!isRegularFile(path) || !file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = file.readAll();
  return file.error() == QFileDevice::NoError &&
         copy.write(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

bool writeStaticMapJson(const quor_msgs::MapMsgConstPtr& map,
                        const quor_msgs::MapInfoConstPtr& mapInfo, bool includeOverlays,
                        const QString& jsonPath, const QString& imagePath) {
  std::string text;
  if (!map || !mapInfo || !makeJsonText(*map, *mapInfo, includeOverlays, imagePath, &text))
    return false;
  StagedFile file(jsonPath);
  return file.write(text.data(), text.size()) && file.moveIntoPlace();
}

bool writeStaticMapPng(const quor_msgs::MapMsgConstPtr& map, const QString& imagePath) {
  std::vector<uint8_t> bytes;
  if (!map || !makePngBytes(*map, &bytes))
    return false;
  StagedFile file(imagePath);
  return file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) &&
         file.moveIntoPlace();
}

bool saveStaticMap(const quor_msgs::MapMsgConstPtr& map, const quor_msgs::MapInfoConstPtr& mapInfo,
                   bool includeOverlays, const QString& path, kivo::WorkProgress* progress) {
  if (!map || !mapInfo || path.isEmpty())
    return false;
  const QString base =
      path.endsWith(QStringLiteral(".json"), Qt::CaseSensitive) ? path.chopped(5) : path;
  const QString jsonPath = base + QStringLiteral(".json");
  const QString imagePath = base + QStringLiteral(".png");

  // Both files are made and written in full before either replaces
  // anything, and the previous description is kept aside until the image
  // is in place too: a pair is never left half old, half new.
  std::string text;
  std::vector<uint8_t> bytes;
  if (!makeJsonText(*map, *mapInfo, includeOverlays, imagePath, &text) ||
      !makePngBytes(*map, &bytes, progress))
    return false;
  StagedFile json(jsonPath);
  StagedFile image(imagePath);
  if (!json.write(text.data(), text.size()) ||
      !image.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
    return false;
  StagedFile previous(jsonPath);
  const bool hadPrevious = QFileInfo::exists(jsonPath);
  if (hadPrevious && !stageCopyOf(jsonPath, previous))
    return false;
  if (!json.moveIntoPlace())
    return false;
  if (!image.moveIntoPlace()) {
    if (hadPrevious)
      previous.moveIntoPlace();
    else
      QFile::remove(json.target());
    return false;
  }
  return true;
}

}  // namespace quor
