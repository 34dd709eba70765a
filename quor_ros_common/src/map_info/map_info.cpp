/*
 * Turns a map document into the lists of feature records that MapInfo holds. A text is walked
 * first and, when sound, parsed one feature at a time, while a file is parsed as one tree; both
 * ways meet in _parseJsonData. There a pass over the features fills the lists and sets aside
 * charging zones, patrol paths and elevator devices. Only after that pass are chargers, rack areas
 * and elevators joined with what lies inside them, so a zone may come before or after its points
 * in the document. parseScratch carries values from the pass to the joining and lives only as long
 * as the parse.
 */
#include "map_info/map_info.h"

#include <ros/console.h>

#include <cctype>
#include <cstring>
#include <utility>

#include "codec/base64.h"
#include "digest/md5.h"
#include "json_node/json_node.h"
#include "map_info/decimal_text.h"
#include "map_info/feature_prefix.h"
#include "map_info/map_geometry.h"

namespace quor {

namespace {

// Degrees to radians, as the stored maps were converted.
constexpr float kDegreesToRadians = 0.017453292f;

// A node without a string value reads as the empty slice, so optional text members need no test at
// the call.
StringSlice stringOrEmpty(const JsonNode& node) {
  Some<const char*> text = node.stringValue();
  return text ? StringSlice(text.value) : StringSlice();
}

float numberOrZero(const JsonNode& node) {
  return node.floatValue().valueOr(0.0f);
}

// A point element [x, y]; anything else reads as (0, 0).
kivo::Point2 readPoint(const JsonNode& element) {
  if (!element.asArray())
    return kivo::Point2{0.0f, 0.0f};
  return kivo::Point2{numberOrZero(element.at(0)), numberOrZero(element.at(1))};
}

StringSlice lowerCaseMd5(const StringSlice& text) {
  Md5 md5;
  md5.init();
  md5.update(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.length()));
  md5.finalize();
  char hex[33];
  md5.hexDigest(hex);
  // The cast matters where char is signed: tolower is undefined for negative values other than
  // EOF.
  for (char& c : hex)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return StringSlice(hex, 32);
}

// Packed little-endian float pairs in Base64; nothing unless the text
// decodes to a whole number of 8-byte points.
std::vector<kivo::Point2> decodeMatchPoints(const char* text) {
  std::vector<kivo::Point2> points;
  size_t length = std::strlen(text);
  size_t capacity = kivo::base64DecodedLength(text, length);
  if (capacity == 0)
    return points;
  std::vector<uint8_t> bytes(capacity);
  // The capacity only sizes the buffer; the count returned here decides how much of it is used.
  // Sixteen decoded bytes make two points, while twelve make none.
  size_t decoded = kivo::base64Decode(text, length, bytes.data());
  if (decoded == 0 || decoded % 8 != 0)
    return points;
  points.resize(decoded / 8);
  for (size_t i = 0; i < points.size(); ++i) {
    uint32_t x = 0, y = 0;
    // Going from byte 3 down to byte 0 leaves the first byte lowest, whatever the byte order of
    // the machine. The bytes 00 00 80 3F become 0x3F800000, which is 1.0f.
    for (int b = 3; b >= 0; --b) {
      x = (x << 8) | bytes[i * 8 + size_t(b)];
      y = (y << 8) | bytes[i * 8 + 4 + size_t(b)];
    }
    std::memcpy(&points[i].x, &x, 4);
    std::memcpy(&points[i].y, &y, 4);
  }
  return points;
}

bool samePoint(const kivo::Point2& a, const kivo::Point2& b) {
  return a.x == b.x && a.y == b.y;
}

// A null area contains nothing, so callers may pass a record whose area was never set.
bool containsPoint(const sp<KivoPolyline>& area, kivo::Point2 p) {
  return area && area->contains(p);
}

// A path without points counts as inside.
bool containsAll(const sp<KivoPolyline>& area, const sp<KivoPolyline>& path) {
  // Only the path's own points are tested, not the segments between them. A null path has a count
  // of 0 and passes like an empty one.
  int32_t count = path ? path->count() : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!containsPoint(area, (*path)[i]))
      return false;
  }
  return true;
}

}  // namespace

// Parses the feature anew at each call, so that its values need to live only as long as the
// returned node is in use. The index must be below the number of spans, and a span's end is one
// past its last byte.
JsonNode MapInfo::FeatureTexts::feature(size_t index) const {
  const TextSpan& span = (*spans)[index];
  // A feature that is no object has no member, parsed or not.
  if (text[span.begin] != '{')
    return JsonNode();
  return JsonNode::makeWithStringSlice(
      StringSlice::makeUnowned(text + span.begin, int32_t(span.end - span.begin), false));
}

MapInfo::~MapInfo() {
  delete parseScratch;
}

sp<MapInfo> MapInfo::makeWithStringSlice(const StringSlice& text) {
  return makeWithStringSlice(text, nullptr);
}

// A refused document gives null rather than a partly filled object.
sp<MapInfo> MapInfo::makeWithStringSlice(const StringSlice& text, JsonParseError* error) {
  sp<MapInfo> info = kivo::makeObject<MapInfo>();
  if (!info->_parseText(text, error))
    return nullptr;
  return info;
}

// The file is parsed as a whole and its features are read from that tree, without the walk that
// _parseText makes.
sp<MapInfo> MapInfo::makeWithFile(const StringSlice& path) {
  JsonNode document = JsonNode::makeWithContentsOfFile(path);
  sp<MapInfo> info = kivo::makeObject<MapInfo>();
  if (!info->_parseJsonData(document))
    return nullptr;
  return info;
}

// Fills this object instead of a new one. The result is false only when the document is refused;
// single features that fail do not change it.
bool MapInfo::parseStringSlice(const StringSlice& text) {
  return _parseText(text, nullptr);
}

bool MapInfo::parseFile(const StringSlice& path) {
  return _parseJsonData(JsonNode::makeWithContentsOfFile(path));
}

// The document is walked first, without building a value. One the parser
// takes is then parsed without its features, and each feature alone: the
// same values, but a few of them at a time in memory the heap already has,
// where the whole document's values take about fifteen times its length.
// The parser reads a document it refuses whole, to say why.
bool MapInfo::_parseText(const StringSlice& text, JsonParseError* error) {
  const char* bytes = text.data() ? text.data() : "";
  const size_t size = size_t(text.length());
  const MapFeaturePrefix walk = mapFeatureSpans(bytes, size, 0);
  if (!walk.sound)
    return _parseJsonData(JsonNode::makeWithStringSlice(text, error));
  // The skeleton, the walk and the caller's text are all referred to by pointer from here on. They
  // must outlive the call of _parseJsonData, which is why the first two are named locals.
  const std::string skeleton = textWithout(bytes, size, walk.leftOut);
  const FeatureTexts features{bytes, &walk.featureSpans};
  return _parseJsonData(
      JsonNode::makeWithStringSlice(
          StringSlice::makeUnowned(skeleton.data(), int32_t(skeleton.size()), true), error),
      &features);
}

// Reads the features from texts when it is given and from the document itself otherwise. The
// result tells whether the document was JSON at all, not whether it held usable features.
bool MapInfo::_parseJsonData(const JsonNode& document, const FeatureTexts* texts) {
  if (document.isNull()) {
    ROS_INFO("map info ``overlays`` is not json");
    return false;
  }
  Some<const char*> nameText = document.get("name").stringValue();
  if (nameText)
    name = StringSlice(nameText.value);
  // uidMd5 is set together with uid, so the two stay in step; without a uid in the document both
  // keep the values they had.
  Some<const char*> uidText = document.get("uid").stringValue();
  if (uidText) {
    uid = StringSlice(uidText.value);
    uidMd5 = lowerCaseMd5(uid);
  }

  // A document without a feature array is still a success, but it leaves here before any list is
  // touched or joined.
  JsonNode features = document.get("overlays").get("features").asArray();
  if (features.isNull())
    return true;

  chargers.clear();
  // The scratch lives exactly as long as this parse, also when it unwinds.
  struct ScratchScope {
    MapInfo* info;
    explicit ScratchScope(MapInfo* owner) : info(owner) { info->parseScratch = new ParseScratch; }
    ~ScratchScope() {
      delete info->parseScratch;
      info->parseScratch = nullptr;
    }
  } scratchScope(this);
  // Both lists are used up by the joining below: a zone or path is removed once it is taken, while
  // polygons and polylines keep their own records of it.
  std::vector<MapPolygon> chargingZones;
  std::vector<MapPolyline> patrolPaths;

  // With texts the spans give the count, because the skeleton was parsed without the features and
  // its array serves only for the test above.
  const int count = texts ? int(texts->spans->size()) : int(features.size());
  for (int i = 0; i < count; ++i) {
    JsonNode feature = texts ? texts->feature(size_t(i)) : features.at(i);
    Some<const char*> idText = feature.get("id").stringValue();
    JsonNode properties = feature.get("properties");
    JsonNode geometry = feature.get("geometry");
    Some<const char*> geometryText = geometry.get("type").stringValue();
    if (!geometryText) {
      ROS_ERROR("geometry ``type`` has no value!");
      // Without a geometry type there is no way to choose a reader, so the feature is left out. A
      // missing id, by contrast, only warns, and the feature goes on with an empty one.
      continue;
    }
    if (!idText)
      ROS_WARN("``id`` has no value!");
    StringSlice id = idText ? StringSlice(idText.value) : StringSlice("");

    // A failed feature is simply missing from the lists.
    switch (parseGeometryType(geometryText.value)) {
      case GeometryType::point: {
        Some<const char*> typeText = properties.get("type").stringValue();
        if (!typeText) {
          ROS_WARN("``type`` has no value!");
          continue;
        }
        // The cast keeps numbers that have no enumerator, since the enumeration has a fixed
        // underlying type. Such a point still gets its record in pois with the number unchanged.
        _parseMapPoint(geometry, properties, MapPoiType(decimalTextToInt(typeText.value)), id,
                       &chargers);
        break;
      }
      case GeometryType::lineString: {
        Some<const char*> typeText = properties.get("lineType").stringValue();
        if (!typeText) {
          ROS_WARN("``lineType`` has no value!");
          continue;
        }
        _parseMapPolyline(geometry, MapPolylineType(decimalTextToInt(typeText.value)),
                          &patrolPaths);
        break;
      }
      case GeometryType::polygon: {
        Some<const char*> typeText = properties.get("regionType").stringValue();
        if (!typeText) {
          ROS_WARN("``regionType`` has no value!");
          continue;
        }
        _parseMapPolygon(geometry, properties, MapPolygonType(decimalTextToInt(typeText.value)), id,
                         &chargingZones);
        break;
      }
      default:
        ROS_WARN("geometry ``type`` <%s> is not support!", geometryText.value);
        continue;
    }
  }

  // These steps need the complete lists. Run inside the loop, they would miss zones and points
  // that come later in the document.
  _linkFeatureAreas(&chargingZones);
  _linkRackAreas(&patrolPaths);
  _buildElevators();
  // Must come before the scope ends and deletes the scratch. The assignment replaces the barcodes
  // of an earlier parse.
  barcodes = std::move(parseScratch->barcodes);
  return true;
}

// Adds one record to pois for each point whose coordinates are an array, and for some types a
// second record in a list of its own. parseScratch must exist, as elevators and barcodes are put
// there.
bool MapInfo::_parseMapPoint(const JsonNode& geometry, const JsonNode& properties, MapPoiType type,
                             const StringSlice& id, std::vector<ChargerFeatureGeo>* chargerList) {
  JsonNode coordinates = geometry.get("coordinates").asArray();
  if (coordinates.isNull()) {
    ROS_ERROR("point ``coordinates`` has no value!");
    return false;
  }
  float x = numberOrZero(coordinates.at(0));
  float y = numberOrZero(coordinates.at(1));

  // The yaw may be a text or a number, in degrees either way: "90" and 90 both become about 1.5708
  // radians. Without either it is 0.
  JsonNode yawNode = properties.get("yaw");
  float yawDegrees = 0.0f;
  if (Some<const char*> yawText = yawNode.stringValue())
    yawDegrees = float(decimalTextToDouble(yawText.value));
  else
    yawDegrees = numberOrZero(yawNode);
  kivo::Pose2 pose{x, y, yawDegrees * kDegreesToRadians};

  pois.push_back(MapPoi{});
  // The reference stays valid because nothing more is added to pois before this method returns.
  MapPoi& poi = pois.back();
  poi.id = id;
  poi.type = int32_t(type);
  poi.pose = pose;
  if (Some<const char*> text = properties.get("matchPoints").stringValue())
    poi.matchPoints = decodeMatchPoints(text.value);
  // Without a number the field keeps its NaN, so an orientation of 0 remains distinct from none.
  if (Some<float> degrees = properties.get("dockOrientation").floatValue())
    poi.dockOrientation = degrees.value * kDegreesToRadians;
  if (Some<const char*> text = properties.get("dockMoveDirection").stringValue())
    poi.dockMoveDirection = int32_t(parseDockMoveDirection(text.value));
  poi.barcodeId = stringOrEmpty(properties.get("barcodeId"));
  poi.rollerMac = stringOrEmpty(properties.get("rollerMac"));
  if (Some<const char*> text = properties.get("preferredRobotAlignDirection").stringValue())
    poi.preferredRobotAlignDirection = int32_t(parseRobotAlignDirection(text.value));
  if (Some<const char*> text = properties.get("dockViaDirection").stringValue())
    poi.dockViaDirection = int32_t(parseRobotAlignDirection(text.value));
  poi.enforcePullOut = properties.get("enforcePullOut").boolValue().valueOr(false);
  // The relative pose is set only when there is a barcode id, an orientation and a position of
  // exactly two elements; otherwise it stays empty instead of being filled with zeros.
  if (!poi.barcodeId.isEmpty()) {
    Some<float> degrees = properties.get("barcodeRelativeOri").floatValue();
    JsonNode position = properties.get("barcodeRelativePos").asArray();
    if (degrees && !position.isNull() && position.size() == 2) {
      poi.barcodeRelativePose =
          kivo::Pose2{numberOrZero(position.at(0)), numberOrZero(position.at(1)),
                      degrees.value * kDegreesToRadians};
    }
  }

  switch (type) {
    case MapPoiType::charingPile:
      // The area stays null until _linkFeatureAreas, which finds a zone or makes a rectangle.
      chargerList->push_back(
          ChargerFeatureGeo{id, stringOrEmpty(properties.get("name")), pose, nullptr, false});
      break;
    case MapPoiType::rackPoint:
      rackPoints.push_back(RackPointFeatureGeo{id, pose, poi.dockMoveDirection,
                                               poi.preferredRobotAlignDirection,
                                               poi.dockViaDirection, poi.enforcePullOut});
      break;
    case MapPoiType::cabinet:
      cabinetPoses.push_back(pose);
      break;
    case MapPoiType::elevator: {
      StringSlice deviceId = stringOrEmpty(properties.get("deviceId"));
      // The device is matched to its elevator zone by position in _buildElevators, as the zone may
      // not have been read yet.
      parseScratch->devicePoints.push_back(DevicePoint{kivo::Point2{x, y}, deviceId});
      Some<const char*> enableDoor = properties.get("enableDoor").stringValue();
      // Only the text "0" turns the door off; a missing member, another text or a number leaves it
      // enabled.
      if (enableDoor && std::strcmp(enableDoor.value, "0") == 0)
        parseScratch->disabledDoorIds.push_back(deviceId);
      break;
    }
    case MapPoiType::barcode:
      parseScratch->barcodes.emplace_back(stringOrEmpty(properties.get("name")), poi.barcodeId,
                                          pose);
      break;
    default:
      break;
  }
  return true;
}

bool MapInfo::_parseMapPolyline(const JsonNode& geometry, MapPolylineType type,
                                std::vector<MapPolyline>* patrolPaths) {
  JsonNode coordinates = geometry.get("coordinates").asArray();
  if (coordinates.isNull()) {
    ROS_ERROR("lineString ``coordinates`` has no value!");
    return false;
  }
  std::vector<kivo::Point2> points;
  size_t count = coordinates.size();
  points.reserve(count);
  for (size_t i = 0; i < count; ++i)
    points.push_back(readPoint(coordinates.at(int(i))));
  // The record in polylines and the one in patrolPaths share this polyline, so a rack area's path
  // is the same object as the line feature's.
  MapPolyline line{int32_t(type), KivoPolyline::make(points.data(), int32_t(points.size()), false)};
  polylines.push_back(line);
  if (type == MapPolylineType::patrolPath)
    patrolPaths->push_back(line);
  return true;
}

// Each ring becomes a polygon of its own with the feature's type and speed limit; no ring is
// treated as a hole in another. A ring that is no array is skipped and the others are still read.
bool MapInfo::_parseMapPolygon(const JsonNode& geometry, const JsonNode& properties,
                               MapPolygonType type, const StringSlice& id,
                               std::vector<MapPolygon>* chargingZones) {
  JsonNode coordinates = geometry.get("coordinates").asArray();
  if (coordinates.isNull()) {
    ROS_ERROR("polygon ``coordinates`` has no value!");
    return false;
  }
  Some<float> speedLimit = properties.get("speed").floatValue();
  int ringCount = int(coordinates.size());
  for (int i = 0; i < ringCount; ++i) {
    JsonNode ring = coordinates.at(i).asArray();
    if (ring.isNull()) {
      ROS_ERROR("polygon ``coordinates`` element[%d] has no value!", i);
      continue;
    }
    std::vector<kivo::Point2> points;
    int pointCount = int(ring.size());
    points.reserve(size_t(pointCount));
    for (int j = 0; j < pointCount; ++j) {
      kivo::Point2 point = readPoint(ring.at(j));
      // Repeated points collapse; a ring given closed keeps its closing point.
      if (points.empty() || !samePoint(points.back(), point))
        points.push_back(point);
    }
    MapPolygon polygon{int32_t(type),
                       KivoPolyline::make(points.data(), int32_t(points.size()), true), speedLimit};
    polygons.push_back(polygon);
    // A speed makes a speed zone of a polygon of any type, while slow-moving and slope zones are
    // listed even without one; their speedLimit is then empty.
    if (speedLimit || type == MapPolygonType::slowMovingZone || type == MapPolygonType::slopeZone)
      speedZones.push_back(polygon);

    // Shares the area but leaves the speed limit out, for the derived records, in which that field
    // stays empty.
    MapPolygon plain{int32_t(type), polygon.area, Some<float>()};
    switch (type) {
      case MapPolygonType::chargingZone:
        chargingZones->push_back(polygon);
        break;
      case MapPolygonType::rackZone: {
        RackAreaFeatureGeo area;
        static_cast<MapPolygon&>(area) = plain;
        // The id belongs to the feature, so rack areas made from several rings of one feature
        // carry the same id.
        area.id = id;
        rackAreas.push_back(std::move(area));
        break;
      }
      case MapPolygonType::depthRestrictedZone: {
        DepthRestrictedZoneGeo zone;
        static_cast<MapPolygon&>(zone) = plain;
        JsonNode obstacleType = properties.get("obstacleType");
        // Accepts the decimal text as well as a plain integer; anything else gives 0.
        if (Some<const char*> text = obstacleType.stringValue())
          zone.obstacleType = decimalTextToInt(text.value);
        else
          zone.obstacleType = obstacleType.int32Value().valueOr(0);
        depthRestrictedZones.push_back(std::move(zone));
        break;
      }
      case MapPolygonType::dynamicZone:
        dynamicZones.push_back(polygon);
        break;
      default:
        break;
    }

    if (type == MapPolygonType::autoGateZone || type == MapPolygonType::autoDoorZone) {
      Some<const char*> mac = properties.get("mac").stringValue();
      // Without a "mac" there is no device to address, so the zone stays in polygons but gets no
      // record in iotAreas.
      if (mac) {
        Some<const char*> subtypeText = properties.get("subtype").stringValue();
        IotAreaFeatureGeo area;
        static_cast<MapPolygon&>(area) = plain;
        area.name = stringOrEmpty(properties.get("name"));
        area.deviceId = StringSlice(mac.value);
        // A missing subtype reads as "auto_door", the same value that an unknown text gives.
        area.subtype = int32_t(
            parseIotAreaSubtype(StringSlice(subtypeText ? subtypeText.value : "auto_door")));
        iotAreas.push_back(std::move(area));
      }
    }
  }
  // True once the coordinates are an array, even when every ring was refused.
  return true;
}

void MapInfo::_linkFeatureAreas(std::vector<MapPolygon>* chargingZones) {
  for (ChargerFeatureGeo& charger : chargers) {
    kivo::Point2 position{charger.pose.x, charger.pose.y};
    // One zone serves one charger: the first in document order takes it.
    for (auto zone = chargingZones->begin(); zone != chargingZones->end(); ++zone) {
      if (containsPoint(zone->area, position)) {
        charger.area = zone->area;
        // Erasing invalidates the iterator, so the loop must be left at once. The area lives on
        // through the charger's reference.
        chargingZones->erase(zone);
        break;
      }
    }
    // Runs for every charger, with or without a zone. A zone of another shape is replaced here,
    // yet it stays taken and is not offered to the next charger.
    _ensureChargerArea(&charger);
  }
}

void MapInfo::_ensureChargerArea(ChargerFeatureGeo* charger) {
  // Only a closed rectangle of five points is taken as the charger's area.
  if (charger->area && charger->area->count() == 5)
    return;
  std::vector<kivo::Point2> corners;
  makeDefaultChargerArea(charger->pose, &corners);
  charger->area = KivoPolyline::make(corners.data(), int32_t(corners.size()), true);
  // Tells readers that the area was computed from the pose and does not come from the document.
  charger->areaGenerated = true;
}

void MapInfo::_linkRackAreas(std::vector<MapPolyline>* patrolPaths) {
  // Works on a copy, so rackPoints keeps every point while each one goes to the first area that
  // contains it.
  std::vector<RackPointFeatureGeo> unassigned = rackPoints;
  for (RackAreaFeatureGeo& area : rackAreas) {
    for (auto point = unassigned.begin(); point != unassigned.end();) {
      if (containsPoint(area.area, kivo::Point2{point->pose.x, point->pose.y})) {
        area.rackPoints.push_back(*point);
        // erase gives the iterator to the next point, so only the other branch advances.
        point = unassigned.erase(point);
      } else {
        ++point;
      }
    }
    // A path found outside this area is dropped, not offered to later areas.
    while (!patrolPaths->empty()) {
      // The path is held by its own reference before its entry is erased. With paths A, B and C
      // and an area that holds only B, A is dropped, B is taken and C is left for the next area.
      sp<KivoPolyline> path = patrolPaths->front().polyline;
      patrolPaths->erase(patrolPaths->begin());
      if (containsAll(area.area, path)) {
        area.path = path;
        break;
      }
    }
  }
}

// Builds the list afresh from the elevator zones in polygons and needs parseScratch for the
// devices. Unlike racks and charging zones, device points are not used up, so overlapping zones
// may share one.
void MapInfo::_buildElevators() {
  elevators.clear();
  for (const MapPolygon& polygon : polygons) {
    if (polygon.type != int32_t(MapPolygonType::elevatorZone) || !polygon.area ||
        !polygon.area->isClosed())
      continue;
    ElevatorFeatureGeo elevator;
    elevator.type = polygon.type;
    elevator.area = polygon.area;
    const DevicePoint* device = nullptr;
    for (const DevicePoint& candidate : parseScratch->devicePoints) {
      if (polygon.area->contains(candidate.position)) {
        // Pointing into the scratch is sound because devicePoints does not change during this
        // method. The first point in document order wins.
        device = &candidate;
        break;
      }
    }
    if (device) {
      elevator.standPoint = device->position;
      elevator.deviceId = device->deviceId;
    } else {
      // Without a device inside, the stand point falls back to the middle of the zone and deviceId
      // stays empty.
      elevator.standPoint = polygon.area->centroid();
    }
    elevator.detectionEnabled = true;
    // The match is by device id, not by position, so one disabled point turns detection off in
    // every elevator zone that has the same id.
    for (const StringSlice& disabled : parseScratch->disabledDoorIds) {
      if (disabled.equals(elevator.deviceId)) {
        elevator.detectionEnabled = false;
        break;
      }
    }
    elevators.push_back(std::move(elevator));
  }
}

}  // namespace quor
