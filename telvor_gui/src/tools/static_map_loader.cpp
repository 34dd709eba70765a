#include "tools/static_map_loader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>

#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <ros/console.h>
#include <ros/duration.h>
#include <ros/init.h>
#include <ros/time.h>
#include <QFileInfo>
#include <QString>
#include <boost/make_shared.hpp>

#include "geometry/quaternion.h"
#include "image/kivo_image_u8.h"
#include "image/png_codec.h"
#include "json_node/json_node.h"
#include "map_info/map_info.h"
#include "messages/map_grid_conversions.h"
#include "tools/map_overlay_painter.h"
#include "tools/output_path_guard.h"
#include "tools/regular_file.h"

namespace quor {
namespace {

constexpr const char* kMapFrameId = "map";

// Waits for a valid clock when ROS runs on simulated time: up to ten sleeps
// of 0.1 s wall time, one second in all. The map is loaded whatever the
// result; the stamp is then whatever the clock gives.
bool _waitSimulationTime() {
  if (!ros::Time::isSimTime())
    return true;
  ROS_INFO("In simulation time, wait for time to become valid.");
  for (int i = 0; i < 10 && ros::ok(); ++i) {
    if (ros::Time::isValid())
      break;
    ros::WallDuration(0.1).sleep();
  }
  if (ros::Time::isValid())
    return true;
  ROS_ERROR("Wait simulation time failed");
  return false;
}

// Why the user's file at `path` cannot be read, or empty when it is a
// regular file that may be tried.
std::string unreadableFileReason(const std::string& path) {
  const QString file = localFilePath(path);
  if (!QFileInfo::exists(file))
    return "the file does not exist";
  if (!isRegularFile(file))
    return "it is not a regular file";
  return std::string();
}

// The size the PNG file claims in its header, read before anything is
// decoded so that a small file claiming a huge image costs nothing. False,
// with the reason, when the file cannot be opened or does not start like a
// PNG.
bool readPngFileSize(const char* path, int* width, int* height, std::string* reason) {
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *reason = errno != 0 ? std::strerror(errno) : "it cannot be opened";
    return false;
  }
  uint8_t header[64];
  file.read(reinterpret_cast<char*>(header), sizeof(header));
  if (!kivo::readPngHeaderSize(header, size_t(file.gcount()), width, height)) {
    *reason = "it is not a PNG image";
    return false;
  }
  return true;
}

// A real or integer member narrowed to float; absent otherwise.
Some<float> floatMember(const JsonNode& root, const char* key) {
  return root.get(key).floatValue();
}

}  // namespace

void StaticMapLoader::_fail(const std::string& reason) {
  reset();
  errorText = reason;
}

void StaticMapLoader::_refuse(const std::string& reason) {
  ROS_ERROR("%s", reason.c_str());
  _fail(reason);
}

void StaticMapLoader::reset() {
  errorText.clear();
  mapMsg.reset();
  mapInfoMsg.reset();
  rawMapMsg.reset();
  _map.reset();
  _rawMap.reset();
  _mapInfo.reset();
}

bool StaticMapLoader::loadFromJson(const std::string& jsonPath) {
  reset();
  const std::string unreadable = unreadableFileReason(jsonPath);
  const JsonNode root =
      unreadable.empty() ? JsonNode::makeWithContentsOfFile(StringSlice(jsonPath)) : JsonNode();
  if (!root) {
    ROS_ERROR("Map_server could not open %s.", jsonPath.c_str());
    _fail(unreadable.empty() ? "The file cannot be read or is not valid JSON."
                             : "The map file cannot be read: " + unreadable + ".");
    return false;
  }

  // A resolution that is not a positive finite number would give a map of
  // no size or of infinite size: refused like a missing one.
  const Some<float> resolution = floatMember(root, "resolution");
  if (!resolution || !std::isfinite(resolution.value) || !(resolution.value > 0.0f)) {
    _refuse("The map does not contain a resolution tag or it is invalid.");
    return false;
  }
  const Some<int> occupiedThreshold = root.get("occupied_thresh").intValue();
  if (!occupiedThreshold) {
    _refuse("The map does not contain an occupied_thresh tag or it is invalid.");
    return false;
  }
  const Some<int> freeThreshold = root.get("free_thresh").intValue();
  if (!freeThreshold) {
    _refuse("The map does not contain a free_thresh tag or it is invalid.");
    return false;
  }
  const JsonNode originNode = root.get("origin");
  double origin[3] = {0.0, 0.0, 0.0};
  bool originValid = originNode.isArray() && originNode.size() == 3;
  for (int i = 0; originValid && i < 3; ++i) {
    // An element that is not a number counts as 0; one beyond float does
    // not fit the map's single-precision arithmetic and is refused.
    origin[i] = double(originNode.at(i).floatValue().valueOr(0.0f));
    originValid = std::isfinite(origin[i]);
  }
  if (!originValid) {
    _refuse("The map does not contain an origin tag or it is invalid.");
    return false;
  }
  const Some<const char*> image = root.get("image").stringValue();
  if (!image || image.value[0] == '\0') {
    _refuse("The image tag cannot be an empty string.");
    return false;
  }

  std::string imagePath = image.value;
  if (imagePath[0] != '/') {
    const size_t slash = jsonPath.rfind('/');
    if (slash != std::string::npos)
      imagePath = jsonPath.substr(0, slash + 1) + imagePath;
  }

  JsonNode description = JsonNode::makeObject();
  for (const char* key : {"name", "overlays"}) {
    const JsonNode member = root.get(key);
    if (member)
      description.set(key, member);
  }

  if (!_loadMapMsgFromValues(imagePath, resolution.value, origin, description))
    return false;
  _map->occupied_threshold = float(occupiedThreshold.value);
  _map->free_threshold = float(freeThreshold.value);
  _rawMap->occupied_threshold = float(occupiedThreshold.value);
  _rawMap->free_threshold = float(freeThreshold.value);
  // The map's identity, as the writer stores it, so that a map saved again
  // keeps it; a file without it gives the empty defaults.
  _mapInfo->uid = root.get("uid").stringValue().valueOr("");
  _mapInfo->map_version = root.get("map_version").intValue().valueOr(0);
  _mapInfo->overlays_version = root.get("overlays_version").intValue().valueOr(0);
  mapMsg = _map;
  rawMapMsg = _rawMap;
  mapInfoMsg = _mapInfo;
  _map.reset();
  _rawMap.reset();
  _mapInfo.reset();
  return true;
}

bool StaticMapLoader::_loadMapMsgFromValues(const std::string& imagePath, double resolution,
                                            const double origin[3], const JsonNode& description) {
  ROS_INFO("Loading map from image \"%s\"", imagePath.c_str());
  try {
    if (!_loadMapMsgsFromFile(imagePath.c_str(), resolution, origin, description, kMapFrameId))
      return false;
    _mapInfo = makeMapInfoMsg(_map, description);
    return true;
  } catch (const std::exception& e) {
    // The clock's own errors, and storage for a large image that cannot
    // be had: the load fails, the program goes on.
    _refuse(e.what());
    return false;
  }
}

bool StaticMapLoader::_loadMapMsgsFromFile(const char* imagePath, double resolution,
                                           const double origin[3], const JsonNode& description,
                                           const char* frameId) {
  // Only a regular file is opened; its header tells the size before the
  // pixels are decoded.
  std::string reason = unreadableFileReason(imagePath);
  int claimedWidth = 0;
  int claimedHeight = 0;
  if (reason.empty() && readPngFileSize(imagePath, &claimedWidth, &claimedHeight, &reason) &&
      int64_t(claimedWidth) * int64_t(claimedHeight) > telvor_gui::kMaxMapImageCells) {
    _refuse("The image \"" + std::string(imagePath) + "\" of " + std::to_string(claimedWidth) +
            " x " + std::to_string(claimedHeight) + " pixels is too large for a map.");
    return false;
  }
  sp<KivoImageU8> image =
      reason.empty() ? KivoImageU8::makeWithPngFile(StringSlice(imagePath)) : nullptr;
  if (!image) {
    ROS_ERROR_STREAM("failed to open image file " << imagePath);
    if (reason.empty())
      reason = "it is not an 8-bit grey PNG image, or it is damaged";
    _fail("Cannot read the map image \"" + std::string(imagePath) + "\": " + reason + ".");
    return false;
  }

  auto map = boost::make_shared<quor_msgs::MapMsg>();
  const int32_t width = image->width();
  const int32_t height = image->height();
  map->metadata.resolution = float(resolution);
  map->metadata.width = width;
  map->metadata.height = height;
  map->metadata.is_dynamic = false;
  map->metadata.origin.position.x = double(float(origin[0]));
  map->metadata.origin.position.y = double(float(origin[1]));
  map->metadata.origin.position.z = 0.0;
  const kivo::Quaternion rotation = kivo::Quaternion::makeWithRPY(0.0f, 0.0f, float(origin[2]));
  map->metadata.origin.orientation.x = double(rotation.x);
  map->metadata.origin.orientation.y = double(rotation.y);
  map->metadata.origin.orientation.z = double(rotation.z);
  map->metadata.origin.orientation.w = double(rotation.w);
  // Cell row 0 lies at the origin: the image's bottom row.
  map->data.resize(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(&map->data[size_t(y) * size_t(width)], image->row(height - 1 - y), size_t(width));
  image.reset();

  _waitSimulationTime();
  map->metadata.map_load_time = ros::Time::now();
  map->header.seq = 0;
  map->header.frame_id = frameId;
  map->header.stamp = ros::Time::now();
  _map = map;
  _rawMap = map;

  // A description without "overlays" is no map info: nothing is painted
  // and the raw map stays the map.
  if (description.get("overlays")) {
    const sp<MapInfo> info = MapInfo::makeWithStringSlice(description.dump(0));
    if (info) {
      drawPassableZones(*map, *info);
      _rawMap = boost::make_shared<quor_msgs::MapMsg>(*map);
      drawMapInfoOverlays(*map, *info);
    }
  }

  ROS_INFO("Map loaded %d x %d @ %.2lf m/cell", int(width), int(height), resolution);
  return true;
}

boost::shared_ptr<quor_msgs::MapInfo> makeMapInfoMsg(const quor_msgs::MapMsgConstPtr& map,
                                                     const JsonNode& description) {
  if (!map)
    return nullptr;
  auto info = boost::make_shared<quor_msgs::MapInfo>();
  info->map_load_time = map->metadata.map_load_time;
  const Some<const char*> name = description.get("name").stringValue();
  if (name)
    info->name = name.value;
  info->map_version = 0;
  info->overlays_version = 0;
  info->resolution = map->metadata.resolution;
  info->width = map->metadata.width;
  info->height = map->metadata.height;
  info->origin = map->metadata.origin;
  info->overlays = description ? description.dump(0).toStdString() : std::string("{}");
  return info;
}

}  // namespace quor
